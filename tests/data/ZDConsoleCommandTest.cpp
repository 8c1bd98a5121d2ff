/*
 * Sends command lines through a client of the shared console and checks both the reply and the
 * user data left behind. SetUp writes the tool table, registers the commands and connects the
 * client; TearDown lets go of the client before it stops the console. A test sets a document,
 * sends a line and then reads the store. The tests that change tools reopen the store first, so
 * they see what was saved and not just what was in memory.
 */
#include "data/ZDConsoleCommand.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DataRulesFixture.h"
#include "kit/Console.h"
#include "tests/support/ConsoleClient.h"

namespace {

using Strings = ZDUserData::StringList;

class ZDConsoleCommandTest : public qmtest::DataRulesTest {
 protected:
  void SetUp() override {
    DataRulesTest::SetUp();
    // The skip returns from SetUp before the client exists; TearDown still runs, and resetting the
    // empty pointer does nothing.
    if (!kit::Console::isAvailable()) GTEST_SKIP() << "production build: the console never listens";
    // The returned table object is dropped at once; what matters is the file, which stays in the
    // temporary folder on the search path.
    table("MstTool.csv", "id,名前\n7010,つるはし\n7020,いいつるはし\n8010,フォーク\n");
    ZDConsoleCommand::getInstance()->addEssentialCommands();
    client = qmtest::ConsoleClient::startSharedConsole();
    ASSERT_TRUE(client);
  }
  void TearDown() override {
    client.reset();
    kit::Console::getInstance()->stop();
    DataRulesTest::TearDown();
  }

  std::string documentText() const { return picojson::value(store->getRawUserData()).serialize(); }

  std::unique_ptr<qmtest::ConsoleClient> client;
};

TEST_F(ZDConsoleCommandTest, RegistersTheThreeCommandsOnce) {
  // SetUp has already registered the commands, so this second call shows that repeating it adds no
  // duplicate names.
  ZDConsoleCommand::getInstance()->addEssentialCommands();
  EXPECT_EQ(kit::Console::getInstance()->getCommandNames(), (Strings{"addTool", "dumpUserData", "removeTool"}));
  EXPECT_EQ(client->command("help"),
            "help: lists the commands\n"
            "addTool: 採掘具を追加 Args: [採掘具ID, 強化レベル]\n"
            "dumpUserData: ユーザデータをJSON文字列で出力\n"
            "removeTool: 採掘具を削除 Args: [採掘具ID]\n");
}

TEST_F(ZDConsoleCommandTest, DumpUserDataRepliesTheDocumentOnOneLine) {
  document(R"({"name":"ほり","coin":120})");
  const std::string reply = client->command("dumpUserData");
  EXPECT_EQ(reply, documentText() + "\n");
  EXPECT_EQ(reply.find('\n'), reply.size() - 1);
  EXPECT_NE(reply.find(R"("name":"ほり")"), std::string::npos);
}

TEST_F(ZDConsoleCommandTest, ADocumentBeyondTheBufferIsCutBetweenCharacters) {
  std::string name;
  // Each "あ" takes three bytes in UTF-8, so the name alone is 1,050,000 bytes long.
  for (int i = 0; i < 350000; ++i) name += "あ";
  store->setString("name", name);
  const std::string reply = client->command("dumpUserData");
  ASSERT_LE(reply.size(), ZDConsoleCommand::kReplyBufferSize - 1);
  // Cutting back to a whole three-byte character loses at most two bytes, so the reply ends up 1
  // to 3 bytes short of the buffer size.
  ASSERT_GT(reply.size(), ZDConsoleCommand::kReplyBufferSize - 4);
  EXPECT_EQ(documentText().compare(0, reply.size(), reply), 0);
  // The text before the name is ASCII, so a whole character ends where every
  // "あ" ends: on a multiple of three bytes after the name's opening quote.
  const size_t nameStart = reply.find("\"name\":\"") + 8;
  EXPECT_EQ((reply.size() - nameStart) % 3, 0u);
}

TEST_F(ZDConsoleCommandTest, AddToolStoresTheToolAndItsClampedLevel) {
  struct Case {
    std::string tuningRows;
    std::string line;
    std::string level;  // "" : no level entry
  };
  // With the tuning row a level of 99 is capped at 10; without the row the cap is 1. A missing,
  // zero or negative level still adds the tool but writes no level.
  const Case cases[] = {
      {"採掘具最大強化レベル,10\n", "addTool 7020 99", "10"},
      {"", "addTool 7020 99", "1"},
      {"採掘具最大強化レベル,10\n", "addTool 7020 5", "5"},
      {"採掘具最大強化レベル,10\n", "addTool 7020", ""},
      {"採掘具最大強化レベル,10\n", "addTool 7020 0", ""},
      {"採掘具最大強化レベル,10\n", "addTool 7020 -3", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tuningRows + c.line);
    // The document is set anew for each case, because the previous one saved tool 7020 into it.
    document(R"({"tools":["7010"],"toolSets":["7010","","",""],"toolLv":{"7010":"3"}})");
    tuning(c.tuningRows);
    EXPECT_EQ(client->command(c.line), "OK\n");
    ASSERT_TRUE(openStore()) << "the command saved";
    EXPECT_EQ(store->getArray("tools"), (Strings{"7010", "7020"}));
    // The new tool goes into the first empty place of the tool set, here index 1.
    EXPECT_EQ(store->getArray("toolSets"), (Strings{"7010", "7020", "", ""}));
    ZDUserData::StringMap levels{{"7010", "3"}};
    if (!c.level.empty()) levels["7020"] = c.level;
    EXPECT_EQ(store->getDictionary("toolLv"), levels);
  }
}

TEST_F(ZDConsoleCommandTest, IdsTheToolTableLacksChangeNothing) {
  document(R"({"tools":["7010"],"toolSets":["7010","","",""],"toolLv":{"7010":"3"}})");
  const std::string before = documentText();
  const char* lines[] = {"addTool 9999 5", "addTool", "removeTool 9999", "removeTool"};
  for (const char* line : lines) {
    // The reply is "OK" even when nothing was done, so only the unchanged document tells the
    // outcome.
    EXPECT_EQ(client->command(line), "OK\n") << line;
    EXPECT_EQ(documentText(), before) << line;
  }
}

TEST_F(ZDConsoleCommandTest, RemoveToolLeavesTheToolSetEntry) {
  document(R"({"tools":["7010","8010","7010"],"toolSets":["8010","7010","",""],)"
           R"("toolLv":{"7010":"3","8010":"2"}})");
  EXPECT_EQ(client->command("removeTool 7010"), "OK\n");
  ASSERT_TRUE(openStore()) << "the command saved";
  // Both copies of 7010 go, and so does its level entry below.
  EXPECT_EQ(store->getArray("tools"), Strings{"8010"});
  EXPECT_EQ(store->getArray("toolSets"), (Strings{"8010", "7010", "", ""}));
  EXPECT_EQ(store->getDictionary("toolLv"), (ZDUserData::StringMap{{"8010", "2"}}));
}

}  // namespace
