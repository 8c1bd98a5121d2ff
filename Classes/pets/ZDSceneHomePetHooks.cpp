// The pet screens that the built ones call but that are still to come:
// the fusion partners, the food panes
// of the pet detail and the collection book. Until they are built each does
// nothing, so the screens that call them run their own steps around them.
#include "home/ZDSceneHome.h"

void ZDSceneHome::drawPetGouseiList(const std::string&) {}
void ZDSceneHome::drawFeedInfo(const std::string&) {}
void ZDSceneHome::drawPetFeed(const std::string&, const std::string&, const std::string&, Callback, Callback) {}
void ZDSceneHome::drawPetItemList(const std::string&) {}
void ZDSceneHome::drawPetFeedQualityButtons(const std::string&) {}
void ZDSceneHome::showPetCollectionTypeList() {}
