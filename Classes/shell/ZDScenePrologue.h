#pragma once
// The story scene between the title and the first tutorial dig: it plays the
// script "ScenarioPrologue.xml" over its layout and, on the tap after the
// script's end, hands the tutorial loadout to the dig.
#include <memory>

#include "foundation/ui/XTLayer.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDSceneHelperWidgets.h"

class ZDScenarioManager;

class ZDScenePrologue : public XTLayer {
 public:
  static kit::Scene* scene();
  static ZDScenePrologue* create();
  ~ZDScenePrologue() override;
  void onEnter() override;

  ZDScenarioManager* getScenario() const { return scenario.get(); }
  const WidgetNameMap& getWidgets() const { return widgets; }

 private:
  template <class Layer>
  friend Layer* zdsh_createLayer(const std::string& name);
  ZDScenePrologue();
  void onCustomAction(const std::string& name);
  void onScriptEnd();

  WidgetNameMap widgets;
  std::unique_ptr<ZDScenarioManager> scenario;
};
