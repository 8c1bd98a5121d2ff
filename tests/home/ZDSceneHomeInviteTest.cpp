/*
 * The invite window is opened, its confirm button is tapped, and the share that goes out is read
 * from the recorded platform calls. The outcome of a share reaches the scene as a game event,
 * which the tests send themselves; the reward is granted on that event and not on the tap. What is
 * granted comes from the static inviteData, and the day it counts for from the static
 * serverTimestamp, so both are set before the window opens. The day of the last reward is kept in
 * the user data and decides whether a further share asks first and pays nothing.
 */
#include <ctime>
#include <string>
#include <vector>

#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUIWindow.h"
#include "kit/ui/Layout.h"
#include "platform/HostJavaSide.h"
#include "shell/ZDSceneNodes.h"
#include "HomeSceneFixture.h"

namespace qmtest {
namespace {

// 2026-03-10 12:00 and a day later, by the server's clock.
const int32_t kDay1 = 1773144000;
const int32_t kDay2 = kDay1 + 24 * 3600;

// The share text and the stored day of the last reward use this same format, so both are checked
// against it.
std::string day(int32_t t) { return qm_getDateStrByFormat(t, "%y%m%d"); }

class ZDSceneHomeInviteTest : public HomeSceneTest {
 protected:
  void SetUp() override {
    // Filled before the base SetUp() runs, so that the fixture can take the entries up. The layout
    // needs just the nodes that the tests look up by name, and the CSV gives items 5000 and 7 the
    // names expected in the window.
    extraEntries = {
        {"Ui_InviteMessageConf.csb",
         "QCSB" + std::string(R"({"widget":{"class":"Layout","name":"root","size":[540,960],"children":[)"
                              R"({"class":"Layout","name":"window","size":[540,960],"children":[)"
                              R"({"class":"Button","name":"g_invconf_confirm","position":[100,100],"size":[80,60]},)"
                              R"({"class":"Button","name":"g_invconf_cancel","position":[300,100],"size":[80,60]},)"
                              R"({"class":"ImageView","name":"g_invconf_reward_ic","position":[100,400]},)"
                              R"({"class":"Text","name":"g_invconf_reward_name","position":[200,400]},)"
                              R"({"class":"Text","name":"g_invconf_reward_num","position":[300,400]}]}]}})")},
        {"MstPlayerItem.csv", "id,名前\n5000,ガチャメダル\n7,おくすり\n"},
    };
    HomeSceneTest::SetUp();
    // The texts as their ids, but the share text with its two fields.
    std::string texts = "<key>s020</key><string>とじる</string>"
                        "<key>s315</key><string>ID __id__ day __s__</string>";
    for (const char* id : {"s004", "s024", "s025", "s060", "s316", "s317", "s318"})
      texts += std::string("<key>") + id + "</key><string>" + id + "</string>";
    writeFile(tempDir() / "InviteTexts.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Japanese</key><dict>" +
                  texts + "</dict></dict></plist>");
    ASSERT_TRUE(QMStrings::loadDataFromFile((tempDir() / "InviteTexts.plist").string()));
    registerPlayer();
    home = enterHome();
    ASSERT_NE(home, nullptr);
    advance(0.5);
    // A test starts with no invite data, which means the default reward, and on the first day. The
    // rewards window is added last because it needs the entered scene.
    ZDSceneHome::inviteData.clear();
    ZDSceneHome::serverTimestamp = kDay1;
    addRewardWindow();
  }
  void TearDown() override {
    ZDSceneHome::inviteData.clear();
    HomeSceneTest::TearDown();
  }
  // The shared rewards window the home layout would hold.
  void addRewardWindow() {
    // The window starts hidden, so its being visible later proves that the scene opened it. The
    // scene takes it as a child, and the two map entries make it and its panel reachable by name.
    auto* window = kit::ui::Layout::create();
    window->setVisible(false);
    auto* panel = kit::ui::Layout::create();
    for (const char* name : {"num", "name", "title"}) {
      auto* text = kit::ui::Text::create();
      text->setName(name);
      panel->addChild(text);
    }
    window->addChild(panel);
    home->addChild(window);
    home->widgetNameMap["g_reward_window"] = window;
    home->widgetNameMap["g_reward_window_panel"] = panel;
  }
  kit::Node* node(const char* name) { return zdsh_findNode(home->windowNodeNameMap, name); }
  // A node that is missing or is no text reads as "", just like an empty label.
  std::string text(const char* name) {
    auto* label = dynamic_cast<kit::ui::Text*>(node(name));
    return label ? label->getString() : "";
  }
  // A window that was not built yet counts as not shown.
  bool windowShown() {
    std::shared_ptr<QMUIWindow> window = home->getUi("Ui_InviteMessageConf");
    return window && window->getVirtualRender()->isVisible();
  }
  // Stops before the outcome is known: the share has gone out, or a box is asking first when the
  // day was already rewarded. reportShare() supplies the outcome.
  void openAndConfirm() {
    home->showTweetConf();
    advance(0.5);
    tap(dynamic_cast<kit::ui::Widget*>(node("g_invconf_confirm")));
    advance(0.1);
  }
  // Calls pile up over a test, so the size counts the shares so far. An entry is the text and the
  // image name joined by '|'.
  std::vector<std::string> tweets() {
    std::vector<std::string> texts;
    for (const auto& call : qmhost::recordedCalls("QMPlatformUtils", "tweet"))
      texts.push_back(call.args.at(0) + "|" + call.args.at(1));
    return texts;
  }
  void reportShare(bool success) {
    QMGameEvent::getInstance()->sendEvent(success ? "GAME_EVENT_INVITE_TWEET_SUCCESS"
                                                  : "GAME_EVENT_INVITE_TWEET_FAILED");
    advance(0.5);
  }
  kit::ui::Widget* rewardWindow() { return home->widgetNameMap["g_reward_window"]; }
  std::string rewardNum() {
    return static_cast<kit::ui::Text*>(home->widgetNameMap["g_reward_window_panel"]->getChildByName("num"))
        ->getString();
  }
  ZDUserData* userData() { return ZDUserData::getInstance(); }
  // A string that was not stored reads as "undefined"; it is turned into "" to mean that no day
  // was rewarded yet.
  std::string lastDay() {
    const std::string last = userData()->getData()->getString("last_tweet_reward_datestr");
    return last == "undefined" ? "" : last;
  }

  ZDSceneHome* home = nullptr;
};

TEST_F(ZDSceneHomeInviteTest, TheWindowShowsTheRewardOfTheInviteData) {
  struct Case {
    ZDSceneHome::TextMap data;
    std::string name, num;
  };
  // Without data the reward is 5 of item 5000, and without a type it is the item of "pitemId".
  // Coins take their name from text "s060", crystals have none, and a number that does not parse,
  // such as "abc", counts as 0.
  const Case cases[] = {
      {{}, "ガチャメダル", "x5"},
      {{{"num", "3"}, {"pitemId", "7"}}, "おくすり", "x3"},
      {{{"num", "12"}, {"type", "coin"}}, "s060", "x12"},
      {{{"num", "abc"}, {"type", "dia"}}, "", "x0"},
  };
  for (const Case& c : cases) {
    ZDSceneHome::inviteData = c.data;
    home->showTweetConf();
    advance(0.5);
    EXPECT_TRUE(windowShown());
    EXPECT_EQ(text("g_invconf_reward_name"), c.name);
    EXPECT_EQ(text("g_invconf_reward_num"), c.num);
    // Cancelling closes the window, so the next case opens it anew with its own data.
    tap(dynamic_cast<kit::ui::Widget*>(node("g_invconf_cancel")));
    advance(0.5);
    EXPECT_FALSE(windowShown());
  }
}

TEST_F(ZDSceneHomeInviteTest, ASuccessfulShareGrantsTheRewardOncePerServerDay) {
  // The amount held beforehand is the base, so the checks do not depend on what a new player owns.
  const int medals = userData()->getNumPlayerItem("5000");
  openAndConfirm();
  EXPECT_EQ(tweets(), std::vector<std::string>{"ID 1001 day " + day(kDay1) + "|OrbitDelver_OGP.jpg"});

  reportShare(true);
  EXPECT_FALSE(windowShown());
  EXPECT_EQ(userData()->getNumPlayerItem("5000"), medals + 5);
  EXPECT_EQ(lastDay(), day(kDay1));
  ASSERT_TRUE(boxShown(home));
  EXPECT_FALSE(rewardWindow()->isVisible());
  // The result box comes first and the rewards window follows when it closes.
  closeBox(home);
  EXPECT_TRUE(rewardWindow()->isVisible());
  EXPECT_EQ(rewardNum(), "x5");
  // Hidden by hand, so that the later check on the unrewarded share is not met by this window.
  rewardWindow()->setVisible(false);

  // The same day: asked first; cancelling shares nothing.
  openAndConfirm();
  ASSERT_TRUE(boxShown(home));
  EXPECT_EQ(boxText(home), "s318");
  // Cancelling the question leaves the invite window open, which is why confirm can be tapped
  // again without opening it.
  closeBox(home, true);
  EXPECT_EQ(tweets().size(), 1u);
  // Going on shares, and the reported success grants nothing.
  tap(dynamic_cast<kit::ui::Widget*>(node("g_invconf_confirm")));
  advance(0.1);
  ASSERT_TRUE(boxShown(home));
  tap(box(home)->getChildByName<kit::ui::Button>("stso_btn_ok_red"));
  advance(0.3);
  // The cancelled attempt added no call, so the first share and this one make two.
  EXPECT_EQ(tweets().size(), 2u);
  reportShare(true);
  EXPECT_EQ(userData()->getNumPlayerItem("5000"), medals + 5);
  ASSERT_TRUE(boxShown(home));
  closeBox(home);
  EXPECT_FALSE(rewardWindow()->isVisible());

  // After midnight by the server's clock the share is rewarded again.
  ZDSceneHome::serverTimestamp = kDay2;
  openAndConfirm();
  EXPECT_FALSE(boxShown(home));
  reportShare(true);
  // Two rewarded shares of 5 give 10; the one between them added nothing.
  EXPECT_EQ(userData()->getNumPlayerItem("5000"), medals + 10);
  EXPECT_EQ(lastDay(), day(kDay2));
}

TEST_F(ZDSceneHomeInviteTest, CoinsAreAddedAndCrystalsOnlyRecordTheDay) {
  // The reward row is the presents' rewards list, which announces itself.
  int rewardEvents = 0;
  // The listener holds a reference to a local variable, so it is removed by its tag before the
  // test ends.
  QMGameEvent::getInstance()->addListener("GAME_EVENT_GET_REWARD", "InviteTest", [&rewardEvents](void*) { ++rewardEvents; });
  ZDSceneHome::inviteData = {{"num", "7"}, {"type", "coin"}};
  const int coins = userData()->getCoin();
  openAndConfirm();
  reportShare(true);
  EXPECT_EQ(userData()->getCoin(), coins + 7);
  closeBox(home);
  EXPECT_TRUE(rewardWindow()->isVisible());
  EXPECT_EQ(rewardNum(), "x7");
  EXPECT_EQ(rewardEvents, 1);
  rewardWindow()->setVisible(false);

  // Still on the first day, confirm would ask first and the share would grant nothing, so the
  // clock moves on a day.
  ZDSceneHome::serverTimestamp = kDay2;
  ZDSceneHome::inviteData = {{"num", "50"}, {"type", "dia"}};
  const int crystals = userData()->getDia();
  openAndConfirm();
  reportShare(true);
  // The crystal count on the device stays as it was, yet the day is recorded as rewarded and the
  // list still shows the row.
  EXPECT_EQ(userData()->getDia(), crystals);
  EXPECT_EQ(userData()->getCoin(), coins + 7);
  EXPECT_EQ(lastDay(), day(kDay2));
  ASSERT_TRUE(boxShown(home));
  closeBox(home);
  // The list shows the crystals' row without picture or name.
  EXPECT_TRUE(rewardWindow()->isVisible());
  EXPECT_EQ(rewardNum(), "x50");
  EXPECT_EQ(static_cast<kit::ui::Text*>(home->widgetNameMap["g_reward_window_panel"]->getChildByName("name"))->getString(),
            "");
  EXPECT_EQ(rewardEvents, 2);
  QMGameEvent::getInstance()->removeListenerByTag("InviteTest");
}

TEST_F(ZDSceneHomeInviteTest, AFailedShareKeepsTheWindowOpenAndGrantsNothing) {
  const int medals = userData()->getNumPlayerItem("5000");
  openAndConfirm();
  // A failure records no day, so it does not use up the day's reward, and the window stays open
  // under the message.
  reportShare(false);
  EXPECT_TRUE(windowShown());
  ASSERT_TRUE(boxShown(home));
  EXPECT_EQ(boxText(home), "s317");
  EXPECT_EQ(userData()->getNumPlayerItem("5000"), medals);
  EXPECT_EQ(lastDay(), "");
}

}  // namespace
}  // namespace qmtest
