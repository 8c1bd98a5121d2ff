#pragma once
// The loading scene every change between the big scenes goes through. It
// shows the logo and a loading icon and then replaces itself by the scene of
// its type; for the dig and the home it first shows a tip, builds the next
// scene and, when the player touched the screen meanwhile, waits for one
// more tap so that the tip can be read.
//
// The dig and the home stand above this library: the layer that holds them
// registers their makers (setSceneMaker) at start-up. A type without a maker
// leaves the bridge on screen, like a type outside the table.
#include <functional>
#include <string>
#include <unordered_map>

#include "foundation/ui/QMUIWindowManager.h"
#include "kit/Scene.h"
#include "shell/ZDSceneNodes.h"

class ZDSceneBridge : public kit::Layer {
 public:
  enum SCENE_TYPE : int {
    SCENE_TYPE_SPLASH = 0,
    SCENE_TYPE_PROLOGUE = 1,
    SCENE_TYPE_PLAY = 2,
    SCENE_TYPE_TITLE = 3,
    SCENE_TYPE_HOME = 4,
  };
  using SceneMaker = std::function<kit::Scene*()>;

  static kit::Scene* scene(int type);
  static ZDSceneBridge* create();
  ~ZDSceneBridge() override;

  virtual int getNextScene() const { return nextScene; }
  virtual void setNextScene(int type) { nextScene = type; }

  // The maker of the scene of a type (the dig and the home); an empty maker
  // removes it. Makers of the splash, prologue and title are built in.
  static void setSceneMaker(int type, SceneMaker maker);
  // The scene of the type, built now; null for a type without a scene.
  static kit::Scene* makeScene(int type);
  // Forgets the tips table, its weights and the generator's seed.
  static void resetTips();
  // Seeds the tips' generator now: the next tips are the draws of that seed,
  // one after another, and the first tip takes no seed of its own.
  static void seedTips(unsigned seed);

  void onEnterTransitionDidFinish() override;
  bool init() override;

 private:
  template <class Layer>
  friend Layer* zdsh_createLayer(const std::string& name);
  ZDSceneBridge() = default;
  void showTip();
  void switchScene();
  void waitForTap();

  int nextScene = 0;
  QMUIWindowManager windowManager;
  std::unordered_map<std::string, kit::Node*> nodeNames;
  kit::Scene* nextSceneObject = nullptr;
  kit::Node* logo = nullptr;
  kit::Node* icon = nullptr;
};
