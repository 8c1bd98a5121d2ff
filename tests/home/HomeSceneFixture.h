#pragma once
// The home scene fixture lives with the support of the feature folders above
// the home (tests/support/home/), which use it too.
#include "tests/support/home/HomeSceneFixture.h"
