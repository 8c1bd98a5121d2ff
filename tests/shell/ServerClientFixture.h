#pragma once
// The server client's fixtures live in the shared scene support, where the
// scenes' tests reach them too.
#include "tests/support/shell/ServerClientFixture.h"
