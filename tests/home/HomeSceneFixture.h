#pragma once
// The home scene fixture lives with the test support of the home's layer.
#include "tests/support/home/HomeSceneFixture.h"
