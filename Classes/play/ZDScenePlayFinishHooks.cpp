// Stand-ins for the finish of the dig and the recover chance, which belong
// to their own features: until those exist, a dig that ends early (the
// escape skill, the give-up, a time over declined) stays where it is, and
// the recover chance offers nothing.
#include "play/ZDScenePlay.h"

void ZDScenePlay::doFinish(const std::string&) {}

void ZDScenePlay::showRecoverChance(const std::string&, std::function<void()>) {}
