#pragma once
// The chance to capture the boss of the field just cleared, offered once
// when the home is entered after the dig: the window with the boss and the
// chance, the roll, the new pet and the records of the user data. The
// home owns the object; it holds only the home's pointer and the random
// engine of the roll.
#include <functional>
#include <random>
#include <string>

#include "home/ZDSceneHome.h"
#include "kit/Ref.h"
#include "kit/armature/Armature.h"

class ZDSceneHome::ImplCapture {
 public:
  explicit ImplCapture(ZDSceneHome* scene) : scene(scene) {}

  // Shows the chance for the field of "lastClearedFieldId"; done when the
  // window has closed. Nothing (and no done) without a field or its boss.
  void showCaptureChallenge(std::function<void()> done);
  // The roll: true on success, with the new pet's user pet id in
  // userPetId ("" otherwise). Clears "lastClearedFieldId" and saves
  // whenever there was a boss to roll for.
  bool doCaptureChallenge(std::string& userPetId);

  ZDSceneHome* scene;
  std::mt19937 engine;  // seeded 5489
  // The capture armature of the open window, held until it closes.
  kit::RefPtr<kit::armature::Armature> armature;

 private:
  // The boss id of the field, "" when either is empty.
  std::string bossOf(const std::string& fieldId) const;
  void tryCapture();
  void giveUp(std::function<void()> done);
  void close(std::function<void()> done);
  kit::ui::Widget* widget(const std::string& name) const;
};
