// The battle tutorial of the tutorial battle field: its script runs on the
// play tutorial's runner, with six commands of the battle's own that limit
// the cells a route may use, hold the battle's waits until the script
// releases them, and send the script's events.
#include <memory>
#include <string>

#include "ZDGameCommon.h"
#include "battle/ZDScenePlayBattle.h"
#include "foundation/QMUtils.h"
#include "foundation/scenario/ZDScenarioManager.h"
#include "foundation/services/QMGameEvent.h"
#include "shell/ZDSceneNodes.h"

namespace {

const char* const kTutorialFieldId = "200000";

}  // namespace

void ZDScenePlay::ImplBattle::doTutorialFieldIfNeeded(const std::string& fieldId) {
  if (fieldId != kTutorialFieldId) return;
  auto manager = std::unique_ptr<ZDScenarioManager>(scene->createPlayTutorialCommonSenarioManager());
  doActionOverload(manager.get());
  doLoadTutorialFile(manager.get(), "ScenarioBattleTutorial_" + fieldId + ".xml");
  if (!manager->hasSteps()) return;
  ZDScenarioManager* running = manager.release();
  scene->tutorialRunners.insert(running);
  running->run([this, running] { scene->endTutorial(running); });
}

void ZDScenePlay::ImplBattle::doActionOverload(ZDScenarioManager* manager) {
  auto put = [](const std::string& name, TutorialCommand command) {
    ZDScenePlay::actionsForPlayTutorial.erase(name);
    ZDScenePlay::actionsForPlayTutorial.emplace(name, std::move(command));
  };
  put("custom_touchFO", [manager](const QMStringMap&) { manager->nextAction(); });
  put("custom_enableDTR", [this, manager](const QMStringMap& p) {
    isDTREnabled = true;
    dtrCells.clear();
    const std::string points = qm_mvss(p, "pts", "");
    if (!points.empty()) {
      for (const std::string& pair : qm_split(points, ':')) {
        const std::vector<std::string> parts = qm_split(pair, ',');
        if (parts.size() != 2) continue;
        dtrCells.emplace_back(float(qm_stoir(parts[0], 0)), float(qm_stoir(parts[1], 0)));
      }
    }
    manager->nextAction();
  });
  put("custom_disableDTR", [this, manager](const QMStringMap&) {
    isDTREnabled = false;
    dtrCells.clear();
    manager->nextAction();
  });
  put("custom_enableWaitForTutorial", [this, manager](const QMStringMap&) {
    isWaitForTutorial = true;
    manager->nextAction();
  });
  put("custom_disableWaitForTutorial", [this, manager](const QMStringMap&) {
    isWaitForTutorial = false;
    manager->nextAction();
  });
  put("custom_sendGameEvent", [manager](const QMStringMap& p) {
    // The script is the game's own data from the digest-checked archive.
    if (QMGameEvent* bus = QMGameEvent::getInstance()) bus->sendEvent(qm_mvss(p, "e", ""), nullptr);
    manager->nextAction();
  });
}

void ZDScenePlay::ImplBattle::doLoadTutorialFile(ZDScenarioManager* manager, const std::string& file) {
  if (!manager) return;
  if (zdsh_debugSwitch("zipデータを利用しない")) {
    manager->loadFromXMLFile(file);
    return;
  }
  manager->loadFromXMLFileOfZip(zd_getArchiveFilepath(ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01), file,
                                zd_getArchivePassword());
}
