#pragma once
// The title: the start button and a small menu. A new player is asked for a
// display name, agrees to the terms and is registered with the server; a
// registered player starts at once, to the home once the first tutorial dig
// is done, else to the prologue. The menu shows the player's number and the
// app and data versions and offers the backup of the user data, the restore
// with a backup password and the contact page.
#include <string>
#include <unordered_map>

#include "kit/Scene.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneLiveness.h"

namespace kit::ui {
class EditBox;
}

// 0 when the name passes every check, else the id of the text that refuses
// it: "s145" a forbidden character, "s131" a length outside 2 to 8
// characters, "s129" a forbidden word.
std::string zdsh_checkDisplayName(const std::string& name);

class ZDSceneTitle : public kit::Layer {
 public:
  static kit::Scene* scene();
  static ZDSceneTitle* create();
  ~ZDSceneTitle() override;
  void onEnter() override;

  void goNext();
  void drawBackupSuccess(const std::string& password);
  void drawRestoreInput();

  const WidgetNameMap& getWidgets() const { return widgets; }
  kit::ui::Widget* panel(const std::string& name) const;

 private:
  template <class Layer>
  friend Layer* zdsh_createLayer(const std::string& name);
  ZDSceneTitle() = default;
  kit::ui::Widget* widget(const std::string& name) const;
  kit::ui::EditBox* makeEditBox(const std::string& frame);
  void openNameWindow();
  void checkName();
  void onRegistered(bool ok, int code, const std::string& first, const std::string& second);
  void openMenu();
  void backup();
  void restore();
  void showPanel(const std::string& name);
  void hidePanel(const std::string& name);
  void showBox(const std::string& title, const std::string& message);

  WidgetNameMap widgets;
  std::unordered_map<std::string, kit::ui::Widget*> panels;
  std::string layoutName = "SceneTitleUi_001";
  std::string layoutFile = "SceneTitleUi_001.ExportJson";
  bool started = false;
  ZDSceneLiveness liveness;
};
