#pragma once
// The boss battle that ends some fields. The dig owns one and reaches it
// through the operations below; the battle itself is not here yet, so each
// of them does nothing (a continuation it is given is not called, since no
// battle starts or ends).
#include <functional>
#include <string>

#include "kit/Geometry.h"
#include "play/ZDScenePlay.h"

class ZDScenePlay::ImplBattle {
 public:
  // The scene is the back-pointer through which the battle reaches the dig.
  explicit ImplBattle(ZDScenePlay* scene) : scene(scene) {}
  ImplBattle(const ImplBattle&) = delete;
  ImplBattle& operator=(const ImplBattle&) = delete;

  void startBattle(std::function<void()> done);
  void doTouch(const std::string& phase, const kit::Vec2& point);
  void doActiveSkill(std::function<void()> done);
  void showPetList();
  void setupTutorial();
  // The rank of a won battle: 4, 2 or 1.
  int getBossDefeatRank() const;
  int getUsedSkillPointForActiveSkill() const;

  ZDScenePlay* getScene() const { return scene; }

 private:
  ZDScenePlay* scene;
};
