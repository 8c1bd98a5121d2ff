// The members that other features of the home fill in: the home page's
// drawing, news, rankings, score and badges, the home pets, the
// pet screens, the mines and progression screens, and the social and gacha
// screens. Until those features are built, each member here does nothing
// (a test gives false, a new node is empty), so the home's own roads can
// call them in their places.
#include "home/ZDSceneHome.h"
#include "kit/Node.h"


// --- mines and progression

// --- social and gacha
