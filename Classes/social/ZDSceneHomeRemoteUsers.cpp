// Another player's record as the server sends it: checked and completed
// before any list, picture or hand-over uses it.
#include "home/ZDSceneHome.h"
#include "social/ZDHelperRules.h"

bool ZDSceneHome::addExDataToRemoteUserData(TextMap& record) { return ZDHelperRules::completeRemoteRecord(record); }
