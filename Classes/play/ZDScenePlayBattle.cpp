/*
 * Passes the scene's battle calls on to the ImplBattle that the scene holds between
 * createImplBattle and deleteImplBattle. Outside that span a call is dropped together with its
 * continuation, and the two queries answer 1 and 0. The ImplBattle methods return the same two
 * values, so a caller gets the same answer whether or not a battle object exists.
 */
#include "play/ZDScenePlayBattle.h"

#include <memory>

void ZDScenePlay::ImplBattle::startBattle(std::function<void()>) {}
void ZDScenePlay::ImplBattle::doTouch(const std::string&, const kit::Vec2&) {}
void ZDScenePlay::ImplBattle::doActiveSkill(std::function<void()>) {}
void ZDScenePlay::ImplBattle::showPetList() {}
void ZDScenePlay::ImplBattle::setupTutorial() {}
int ZDScenePlay::ImplBattle::getBossDefeatRank() const { return 1; }
int ZDScenePlay::ImplBattle::getUsedSkillPointForActiveSkill() const { return 0; }

// A second call replaces the held battle, and reset on an empty holder does nothing, so deleting
// twice is harmless.
void ZDScenePlay::createImplBattle() { implBattle = std::make_unique<ImplBattle>(this); }
void ZDScenePlay::deleteImplBattle() { implBattle.reset(); }

void ZDScenePlay::startBattle(std::function<void()> done) {
  if (implBattle) implBattle->startBattle(std::move(done));
}
void ZDScenePlay::doBattleTouch(const std::string& phase, const kit::Vec2& point) {
  if (implBattle) implBattle->doTouch(phase, point);
}
void ZDScenePlay::doBattleActiveSkill(std::function<void()> done) {
  if (implBattle) implBattle->doActiveSkill(std::move(done));
}
void ZDScenePlay::showBattlePetList() {
  if (implBattle) implBattle->showPetList();
}
void ZDScenePlay::setupBattleTutorial() {
  if (implBattle) implBattle->setupTutorial();
}
int ZDScenePlay::getBossDefeatRank() { return implBattle ? implBattle->getBossDefeatRank() : 1; }
int ZDScenePlay::getUsedSkillPointForActiveSkill() {
  return implBattle ? implBattle->getUsedSkillPointForActiveSkill() : 0;
}
