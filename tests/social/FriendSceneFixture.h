#pragma once
// Fixture for the friend screens: the home scene fixture with the home's
// friend, request and follow data emptied around each test, the player
// known to the loopback server, and the home entered.
#include <string>

#include "shell/ZDSceneNodes.h"
#include "tests/support/home/HomeSceneFixture.h"

namespace qmtest {

class FriendSceneTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    HomeSceneTest::SetUp();
    clearFriendStatics();
    me = seedServerPlayer(0);
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(0.3);
  }
  void TearDown() override {
    clearFriendStatics();
    HomeSceneTest::TearDown();
  }

  // A node of the windows loaded so far, and its text.
  kit::Node* node(const std::string& name) { return zdsh_findNode(home->windowNodeNameMap, name); }
  std::string text(const std::string& name) {
    auto* label = dynamic_cast<kit::ui::Text*>(node(name));
    return label ? label->getString() : "(none)";
  }
  // The small box's text once it shows, then closes it.
  std::string nextBox() {
    if (!waitUntil([this] { return boxShown(home); })) return "(no box)";
    const std::string shown = boxText(home);
    closeBox(home);
    return shown;
  }

  int64_t me = 0;
  ZDSceneHome* home = nullptr;
};

}  // namespace qmtest
