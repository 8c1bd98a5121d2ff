/*
 * Checks how console replies are cut to a buffer and how the moveto command moves nodes of the
 * scene. The reply tests call the formatter directly and need no console. The command tests
 * register the commands, start the shared console and send it lines through a client, then compare
 * the reply and the positions of two nested nodes.
 */
#include "foundation/services/QMConsoleCommand.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/utils/QMUtilsNode.h"
#include "kit/Console.h"
#include "tests/support/ConsoleClient.h"
#include "tests/support/SceneTestFixture.h"

namespace {

// bufferSize includes one byte for the closing NUL, so reply and suffix together give at most
// bufferSize - 1 bytes; a size of 0 gives nothing.
struct ReplyCase {
  std::string reply;
  std::string suffix;
  size_t bufferSize;
  std::string expected;
};

TEST(QMConsoleCommandReplyTest, LongRepliesAreCutAtACharacterBoundary) {
  const std::string a = "\xE3\x81\x82";           // three bytes
  const std::string emoji = "\xF0\x9F\x98\x80";   // four bytes
  // "a" and a three-byte character need four bytes, so a buffer of 5 keeps both, while 4 would
  // split the character and leaves "a". The suffix gets only the room that is left: six bytes in a
  // buffer of 7 push it out. A NUL ends the reply but not the suffix. Stray \x80 bytes belong to
  // no character, so they are cut at the byte limit.
  const ReplyCase cases[] = {
      {"abc", "", QMConsoleCommand::kReplyBufferSize, "abc"},
      {"abcdef", "", 4, "abc"},
      {"a" + a, "", 5, "a" + a},
      {"a" + a, "", 4, "a"},
      {"a" + a, "", 3, "a"},
      {"ab" + emoji, "", 6, "ab"},
      {"ab" + emoji, "", 7, "ab" + emoji},
      {a + a, "\n", 7, a + a},
      {a, "\n", 5, a + "\n"},
      {std::string("a\0b", 3), "\n", 10, "a\n"},
      {std::string(5, '\x80'), "", 4, std::string(3, '\x80')},
      {"abc", "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply + " / " + std::to_string(c.bufferSize));
    EXPECT_EQ(QMConsoleCommand::formatReply(c.reply, c.suffix, c.bufferSize), c.expected);
  }
}

TEST(QMConsoleCommandReplyTest, TheLibraryBufferHoldsSixteenThousandThreeHundredEightyFiveBytes) {
  const std::string reply(20000, 'x');
  EXPECT_EQ(QMConsoleCommand::formatReply(reply, "", QMConsoleCommand::kReplyBufferSize).size(), 16385u);
}

class QMConsoleCommandTest : public qmtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The skip leaves SetUp at once with client and the nodes still null. TearDown runs all the
    // same and must cope with that.
    if (!kit::Console::isAvailable()) GTEST_SKIP() << "production build: the console never listens";
    QMConsoleCommand::getInstance()->addEssentialCommands();
    client = qmtest::ConsoleClient::startSharedConsole();
    ASSERT_TRUE(client);
    outer = qm_createEmptyNode("panel");
    inner = qm_createEmptyNode("button");
    outer->addChild(inner);
    scene->addChild(outer);
    // The cases of the moveto test count on these starting points.
    outer->setPosition(1, 1);
    inner->setPosition(2, 2);
  }
  void TearDown() override {
    // The client is closed before the console it talks to is stopped.
    client.reset();
    kit::Console::getInstance()->stop();
    SceneTest::TearDown();
  }

  std::unique_ptr<qmtest::ConsoleClient> client;
  kit::Node* outer = nullptr;
  kit::Node* inner = nullptr;
};

TEST_F(QMConsoleCommandTest, RegistersMoveToOnce) {
  // SetUp has already made this call once; a second registration would show as another moveto line
  // in the help text.
  QMConsoleCommand::getInstance()->addEssentialCommands();
  EXPECT_TRUE(QMConsoleCommand::getInstance()->isRegistered());
  EXPECT_EQ(client->command("help"),
            "help: lists the commands\nmoveto: move target node [childname:childname:...] [x] [y]\n");
}

TEST_F(QMConsoleCommandTest, MoveToMovesTheNodeAlongThePath) {
  struct Case {
    std::string line;
    std::string reply;
    kit::Vec2 outer;
    kit::Vec2 inner;
  };
  // Positions carry over from case to case, so the order matters. Only missing arguments are
  // answered with "invalid args"; a path that leads to no node moves nothing and says nothing. A
  // path starts at the scene's children, so "button" alone is not found although panel holds it.
  // Words that are no numbers read as 0.
  const Case cases[] = {
      {"moveto panel 10 20", "", {10, 20}, {2, 2}},
      {"moveto panel:button 3.5 -4", "", {10, 20}, {3.5f, -4}},
      // Repeated blanks give empty arguments: x reads "" as 0, y is the 5.
      {"moveto panel  5 6", "", {0, 5}, {3.5f, -4}},
      {"moveto panel 7", "invalid args", {0, 5}, {3.5f, -4}},
      {"moveto", "invalid args", {0, 5}, {3.5f, -4}},
      {"moveto missing 1 2", "", {0, 5}, {3.5f, -4}},
      {"moveto button 1 2", "", {0, 5}, {3.5f, -4}},
      {"moveto panel:missing 1 2", "", {0, 5}, {3.5f, -4}},
      {"moveto panel x y", "", {0, 0}, {3.5f, -4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(client->command(c.line), c.reply);
    EXPECT_EQ(outer->getPosition(), c.outer);
    EXPECT_EQ(inner->getPosition(), c.inner);
  }
}

}  // namespace
