#pragma once
// A process-wide cache of collision-body definitions read from property
// lists made with a shape editor (layout in docs/kit-formats.md). Areas,
// masses and moments of inertia are worked out once, when a file is added;
// afterwards every request for a name builds a fresh dynamic body of circle
// and polygon shapes that weigh nothing themselves, so the body keeps the
// definition's mass and moment.
//
// Entries that cannot be read are passed over: a body whose value is no
// dictionary or has no list "fixtures", a fixture that is no dictionary, a
// circle without a positive finite radius, a polygon of fewer than three
// points, and any number that is not finite. A fixture type other than
// "POLYGON" and "CIRCLE" keeps its mass but builds no shape. Main thread only.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/Geometry.h"

namespace kit {

class PhysicsBody;

class PEShapeCache {
 public:
  enum FixtureType { POLYGON = 0, CIRCLE = 1 };

  struct Polygon {
    std::vector<Vec2> vertices;
    int numVertices = 0;
    // Signed: positive when the vertices run clockwise.
    float area = 0;
    // The polygon's share of its fixture's mass.
    float mass = 0;
    float momentum = 0;
  };

  struct FixtureData {
    int fixtureType = -1;  // POLYGON, CIRCLE, or -1 for a type that builds nothing
    float mass = 0;
    float elasticity = 0;
    float friction = 0;
    Vec2 surfaceVelocity;  // kept, not used
    int collisionType = 0; // kept, not used
    int group = 0;
    int layers = 0;        // kept, not used
    float area = 0;
    float momentum = 0;
    bool isSensor = false; // kept, not used
    Vec2 center;           // a circle's position; (0, 0) for polygons
    float radius = 0;
    std::vector<Polygon> polygons;
  };

  struct BodyDef {
    // The position offset of every body built from the definition.
    Vec2 anchorPoint;
    std::vector<FixtureData> fixtures;
    float mass = 0;      // the fixtures' masses added
    float momentum = 0;  // the fixtures' moments added
  };

  static PEShapeCache* getInstance();

  // Adds one definition per entry of the file's "bodies"; a name already
  // held is replaced. The file is read through the file utilities; a file
  // that cannot be read adds nothing. Always true.
  bool addBodysWithFile(const std::string& file);
  // Removes the names the file's "bodies" lists; other names stay. Always true.
  bool removeBodysWithFile(const std::string& file);
  void removeAllBodys();

  // A new dynamic body built from the definition (autoreleased; the node it
  // is attached to owns it), or null when the cache has no such name.
  PhysicsBody* getPhysicsBodyByName(const std::string& name) const;
  // The definition, or null.
  const BodyDef* getBodyDef(const std::string& name) const;
  size_t size() const { return bodyDefs_.size(); }

 private:
  PEShapeCache() = default;
  std::unordered_map<std::string, std::unique_ptr<BodyDef>> bodyDefs_;
};

}  // namespace kit
