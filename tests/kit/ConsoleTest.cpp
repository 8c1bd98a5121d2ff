/*
 * Runs a real console on a local port and talks to it through client connections. Lines arrive
 * over a socket and are cut at line ends, while the commands themselves run on the main thread and
 * reply through the socket number they are given. The fixture registers an "echo" command that
 * records its calls, then listens before each test. Builds without a console skip these tests and
 * check instead that listening is refused.
 */
#include "kit/Console.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/ConsoleClient.h"
#include "tests/support/KitTestFixture.h"

namespace {

using qmtest::ConsoleClient;

class ConsoleTest : public qmtest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (!kit::Console::isAvailable()) GTEST_SKIP() << "production build: the console never listens";
    // "echo" replies its argument text in brackets and notes where it ran.
    ASSERT_TRUE(console.addCommand({"echo", "replies its arguments", [this](int socket, const std::string& args) {
                                      // The callback writes to members of the fixture without a
                                      // lock, which relies on commands running on the test's own
                                      // thread.
                                      calls.push_back(args);
                                      ranOnMainThread = std::this_thread::get_id() == mainThread;
                                      kit::Console::sendText(socket, "[" + args + "]\n");
                                    }}));
    kit::Console::Settings settings;
    // Port 0 lets the system choose a free port, so test runs do not collide; getPort then tells
    // the clients where to connect.
    settings.port = 0;
    ASSERT_TRUE(console.listen(settings));
    ASSERT_GT(console.getPort(), 0);
  }

  kit::Console console;
  std::vector<std::string> calls;
  // Taken when the fixture is built, on the thread that also runs the test body.
  std::thread::id mainThread = std::this_thread::get_id();
  bool ranOnMainThread = false;
};

TEST(ConsoleBuildTest, AProductionBuildNeverListens) {
  // The reverse of the skip in the fixture, so one of the two sides runs in either kind of build.
  if (kit::Console::isAvailable()) GTEST_SKIP() << "development build";
  kit::Console console;
  kit::Console::Settings settings;
  settings.port = 0;
  EXPECT_FALSE(console.listen(settings));
  EXPECT_FALSE(console.isListening());
}

TEST(ConsoleSettingsTest, ListensOnTheLoopbackAddressByDefault) {
  // The loopback address accepts connections from the same machine only; reaching the console from
  // elsewhere needs an explicit setting.
  EXPECT_EQ(kit::Console::Settings().address, "127.0.0.1");
}

TEST_F(ConsoleTest, CommandsGetTheirArgumentTextOnTheMainThread) {
  ConsoleClient client(console.getPort());
  ASSERT_TRUE(client.ready());
  // Blanks before the name and at both ends of the arguments are cut, including the carriage
  // return some clients send, but those inside stay: "  echo \t a  b  \r" passes on "a  b". An
  // empty line gets no reply, and an unknown command is named by its first word only.
  const std::pair<std::string, std::string> cases[] = {
      {"echo a b", "[a b]\n"},
      {"  echo \t a  b  \r", "[a  b]\n"},
      {"echo", "[]\n"},
      {"", ""},
      {"nothing here", "unknown command: nothing\n"},
  };
  for (const auto& [line, reply] : cases) {
    EXPECT_EQ(client.command(line), reply) << line;
  }
  // Three calls for five lines: the empty line and the unknown command never reach a callback.
  EXPECT_EQ(calls, (std::vector<std::string>{"a b", "a  b", ""}));
  EXPECT_TRUE(ranOnMainThread);
}

TEST_F(ConsoleTest, HelpListsEveryCommandWithItsHelpText) {
  ConsoleClient client(console.getPort());
  ASSERT_TRUE(client.ready());
  // "help" is built in and comes first, although the test never added it.
  EXPECT_EQ(client.command("help"), "help: lists the commands\necho: replies its arguments\n");
}

TEST_F(ConsoleTest, CommandNamesThatCannotBeTypedAreRefused) {
  auto callback = [](int, const std::string&) {};
  EXPECT_FALSE(console.addCommand({"", "h", callback}));
  EXPECT_FALSE(console.addCommand({"two words", "h", callback}));
  // The name of the built-in command is taken and cannot be replaced.
  EXPECT_FALSE(console.addCommand({"help", "h", callback}));
  EXPECT_FALSE(console.addCommand({"none", "h", nullptr}));
  // None of the refused commands left a trace, and the built-in "help" is not part of this list.
  EXPECT_EQ(console.getCommandNames(), std::vector<std::string>{"echo"});
}

TEST_F(ConsoleTest, LinesAreCutAtLineEndsWhateverTheChunks) {
  ConsoleClient client(console.getPort());
  ASSERT_TRUE(client.ready());
  // The first line is split in the middle of its command name, and the second send carries its
  // rest together with a whole further line. Two replies must come back, in order.
  ASSERT_TRUE(client.sendRaw("ec"));
  ASSERT_TRUE(client.sendRaw("ho one\necho two\n"));
  EXPECT_EQ(client.readReply(), "[one]\n");
  EXPECT_EQ(client.readReply(), "[two]\n");
}

TEST_F(ConsoleTest, EachConnectionIsItsOwnClient) {
  ConsoleClient first(console.getPort());
  ConsoleClient second(console.getPort());
  ASSERT_TRUE(first.ready());
  ASSERT_TRUE(second.ready());
  // The later connection speaks first, so replies sent to the wrong client would show.
  EXPECT_EQ(second.command("echo 2"), "[2]\n");
  EXPECT_EQ(first.command("echo 1"), "[1]\n");
}

TEST_F(ConsoleTest, AnEndlessLineEndsItsConnection) {
  ConsoleClient client(console.getPort());
  ASSERT_TRUE(client.ready());
  // One character more than allowed and no line end, so the console cannot just wait for the rest.
  ASSERT_TRUE(client.sendRaw(std::string(kit::Console::kMaxLineLength + 1, 'x')));
  EXPECT_TRUE(client.waitClosed());
  // Only the offending connection is closed; the console goes on accepting others.
  ConsoleClient next(console.getPort());
  EXPECT_TRUE(next.ready());
}

TEST_F(ConsoleTest, StopClosesConnectionsAndDropsQueuedCommands) {
  ConsoleClient client(console.getPort());
  ASSERT_TRUE(client.ready());
  ASSERT_TRUE(client.sendRaw("echo late\n"));
  // Let the console's thread read the line before stopping.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  console.stop();
  EXPECT_FALSE(console.isListening());
  EXPECT_EQ(console.getPort(), 0);
  EXPECT_TRUE(client.waitClosed());
  // Commands run on the main thread, which only slept between sending and stopping. The line was
  // therefore still waiting, and stop has to discard it.
  EXPECT_TRUE(calls.empty());
  kit::Console::Settings settings;
  settings.port = 0;
  EXPECT_TRUE(console.listen(settings)) << "a stopped console can listen again";
}

TEST_F(ConsoleTest, ListenRefusesASecondStartAndABadAddress) {
  // The fixture's console is already listening, so a second start is refused.
  EXPECT_FALSE(console.listen());
  kit::Console other;
  // Only a numeric IPv4 address is accepted: a host name, an IPv6 address, a part above 255 and an
  // empty text all fail.
  const char* addresses[] = {"localhost", "::1", "127.0.0.256", ""};
  for (const char* address : addresses) {
    kit::Console::Settings settings;
    settings.address = address;
    settings.port = 0;
    EXPECT_FALSE(other.listen(settings)) << address;
  }
  kit::Console::Settings taken;
  // This port is held by the fixture's console, so binding to it must fail and be reported.
  taken.port = console.getPort();
  EXPECT_FALSE(other.listen(taken));
}

}  // namespace
