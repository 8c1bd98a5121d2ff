/*
 * Wraps a description map in a node whose one behaviour over time is a countdown. Creation copies
 * the map and caches typed fields from it. Entering the scene schedules update, which adds up
 * frame times and clears the active flag once the duration is reached.
 */
#include "kit/ParticleSystem.h"

#include "kit/FileUtils.h"
#include "kit/PropertyList.h"

namespace kit {

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
  ParticleSystem* p =
      createWithDictionary(plist::mapFromString(FileUtils::getInstance()->getStringFromFile(plistFile)));
  if (p) p->sourceFile_ = plistFile;
  return p;
}

ParticleSystem* ParticleSystem::createWithDictionary(const ValueMap& description) {
  if (description.empty()) return nullptr;
  auto* p = new ParticleSystem();
  p->initWithDictionary(description);
  p->autorelease();
  return p;
}

bool ParticleSystem::initWithDictionary(const ValueMap& description) {
  parameters_ = description;
  // An absent duration means endless; an explicit 0 stops at the first update.
  duration_ = getParameter("duration").isNull() ? kDurationInfinity : getParameter("duration").asFloat();
  totalParticles_ = getParameter("maxParticles").asInt();
  textureFile_ = getParameter("textureFileName").asString();
  return true;
}

std::string ParticleSystem::getDescription() const {
  return "<ParticleSystem | tag = " + std::to_string(getTag()) + " file = " + sourceFile_ + ">";
}

const Value& ParticleSystem::getParameter(const std::string& key) const {
  auto it = parameters_.find(key);
  return it == parameters_.end() ? Value::Null : it->second;
}

void ParticleSystem::stopSystem() { active_ = false; }

void ParticleSystem::resetSystem() {
  active_ = true;
  elapsed_ = 0;
}

void ParticleSystem::onEnter() {
  Node::onEnter();
  // The elapsed time is not reset here, so a system that re-enters continues its countdown.
  scheduleUpdate();
}

void ParticleSystem::update(float dt) {
  if (!active_ || duration_ == kDurationInfinity) return;
  elapsed_ += dt;
  // With duration 1 and frames of 0.4, the third update reaches 1.2 and stops it.
  if (elapsed_ >= duration_) stopSystem();
}

}  // namespace kit
