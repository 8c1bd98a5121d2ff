#pragma once
// The dig's field on screen: the generated map, the field objects of the
// floors materialised so far (25 per floor, in cell order) placed in the
// field node, and the darkness drawn over them.
//
// Layers of the field node (z-order): 0 the background tiles, 1 the objects'
// drawables, 2 their shadows, 3 their effect armatures. The cell in column c
// and global row r sits at (48 + 96c, -48 - 96r).
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kit/Geometry.h"
#include "kit/Node.h"
#include "play/ZDFieldGenerator.h"
#include "play/ZDFieldObject.h"

class ZDPlayField {
 public:
  // The field node is not owned; the objects are, and are deleted with the field.
  ZDPlayField(ZDFieldSources sources, kit::Node* fieldNode);
  ~ZDPlayField();
  ZDPlayField(const ZDPlayField&) = delete;
  ZDPlayField& operator=(const ZDPlayField&) = delete;

  const ZDFieldGenerator& getGenerator() const { return generator; }
  kit::Node* getFieldNode() const { return fieldNode; }

  // Generates the whole field (see ZDFieldGenerator::makeFieldMapData).
  void makeFieldMapData(std::mt19937& rng);
  // Creates and places the objects of one floor; floors go in order 0, 1, 2, ...
  void setupObject(int floor, std::mt19937& rng);
  // The object's game values: hidden state, durability, stamina per stroke, level.
  void setFieldObjectProperty(ZDFieldObject* object, int id, int underId, int floor);
  // Swaps the object of a cell for a new one of newId in the old one's place;
  // route cells that pointed at the old object point at the new one, dented.
  void replaceFieldObject(int index, int newId, int floor, std::vector<ZDFieldObject*>& routeObjects);

  static int getKaisouByFieldObjectIndex(int index) { return index / 25; }
  // The object of the column and global row; null outside the materialised cells.
  ZDFieldObject* getFieldObjectByPoint(int col, int row) const;
  // The position of a cell in the field node.
  static kit::Vec2 cellPosition(int col, int row);

  // Shadows of the floor above, the floor and the first row of the floor
  // below, by distance from the light point (column, global row).
  void drawShadow(const kit::Vec2& point, int floor, int range, bool flag);
  // Shadows of the current floor lit from the route's first cell, or from the
  // middle of the top row when there is no route.
  void drawShadowOnCurrentKaisou(const std::vector<kit::Vec2>& routeCells);
  // The two background layers darkened in steps by the light range.
  void drawBgDarkness(int level, bool animate, kit::Node* back, kit::Node* front);

  ZDFieldMap map;
  std::vector<ZDFieldObject*> fieldObjects;
  int currentFloor = 0;
  // Whether the light skill covers a floor; none does without a skill.
  std::function<bool(int)> skillIsLight;

 private:
  int extraLight() const;

  ZDFieldGenerator generator;
  kit::Node* fieldNode;
};
