#pragma once
// Particle systems made from a ".plist" description. Nothing is emitted or
// drawn: a system keeps the description's parameters and whether it is
// running. It starts active; a system with a duration other than -1 stops by
// itself once that many seconds have passed while it is in the scene graph.
#include <string>

#include "kit/Node.h"
#include "kit/Value.h"

namespace kit {

class ParticleSystem : public Node {
 public:
  static constexpr float kDurationInfinity = -1;

  // Reads the description through the search paths; null when the file is
  // missing or holds no dict.
  static ParticleSystem* create(const std::string& plistFile);
  // From a description already read; null for an empty map.
  static ParticleSystem* createWithDictionary(const ValueMap& description);
  std::string getDescription() const override;

  const std::string& getSourceFile() const { return sourceFile_; }
  // A parameter of the description as read ("duration", "maxParticles", ...).
  const Value& getParameter(const std::string& key) const;
  const ValueMap& getParameters() const { return parameters_; }
  float getDuration() const { return duration_; }
  int getTotalParticles() const { return totalParticles_; }
  const std::string& getTextureFileName() const { return textureFile_; }

  bool isActive() const { return active_; }
  void stopSystem();
  // Starts again from the beginning.
  void resetSystem();

  void onEnter() override;
  void update(float dt) override;

 protected:
  ParticleSystem() = default;

 private:
  bool initWithDictionary(const ValueMap& description);
  ValueMap parameters_;
  std::string sourceFile_, textureFile_;
  float duration_ = kDurationInfinity;
  int totalParticles_ = 0;
  bool active_ = true;
  double elapsed_ = 0;
};

// The kind the layouts and helpers create; the same system.
using ParticleSystemQuad = ParticleSystem;

}  // namespace kit
