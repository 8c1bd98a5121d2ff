// The title against the loopback server: registration of a new player with
// its refusals, the start of a registered one, the backup and the restore.
#include <gmock/gmock.h>

#include "StartUpFixture.h"
#include "data/ZDUserData.h"
#include "kit/ui/CheckBox.h"
#include "kit/ui/EditBox.h"
#include "shell/ZDSceneTitle.h"

using namespace qmtest;
using ::testing::HasSubstr;

namespace {

// Drives the title through widgets found by name, as a player would. An ASSERT inside a helper
// returns from that helper alone, so the calling test goes on after a failed one and its later
// checks may fail too.
class TitleTest : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    startToTitle();
    steps(0.5);
  }
  // Null as soon as the current layer is not the title, so panel() may be called through it only
  // while the title is the running scene.
  ZDSceneTitle* title() const { return dynamic_cast<ZDSceneTitle*>(layer()); }
  kit::Node* widget(const std::string& name) const { return find(layer(), name); }
  // The frame named here is the parent; the edit box itself is its descendant named "editbox". The
  // text is set directly, without a tap or keyboard.
  void type(const std::string& frame, const std::string& text) {
    auto* box = dynamic_cast<kit::ui::EditBox*>(find(widget(frame), "editbox"));
    ASSERT_NE(box, nullptr) << frame;
    box->setText(text);
  }
  // Taps the widget and lets a box that it opens finish its show.
  void tapAndSettle(const std::string& name) {
    ASSERT_TRUE(shown(widget(name))) << name;
    tapNode(widget(name));
    steps(0.3);
  }
  void waitForBox() { ASSERT_TRUE(runUntil([] { return visibleBox() != nullptr; })); steps(0.3); }
  // Closes the box with OK and waits until it is gone (or shows the next message).
  void closeBox() {
    // Both are taken before the tap, because one box can stay up and change its text for the next
    // message. Two messages in a row with the same text in the same box would look like no change,
    // and the wait would run out.
    kit::Node* box = visibleBox();
    const std::string message = boxMessage();
    ASSERT_TRUE(tapBoxOk());
    ASSERT_TRUE(runUntil([box, message] { return !shown(box) || boxMessage() != message; }));
  }
  // Fills and confirms the name window as a new player.
  void enterName(const std::string& name, bool agree) {
    // After a refusal the window is still open, so a second call types into it instead of tapping
    // the start button again.
    if (!shown(title()->panel("名前入力"))) tapAndSettle("g_stso_title_btn_start");
    ASSERT_TRUE(shown(title()->panel("名前入力")));
    type("g_title_text_name", name);
    // The tap toggles the box, so agree gives ticked terms only if the box was unticked before the
    // call.
    if (agree) tapAndSettle("g_title_chk_kiyaku");
    tapAndSettle("g_stso_title_btn_name_confirm");
  }
  // Returns once the s130 confirmation is closed. The outcome of the registration comes later, and
  // the caller has to wait for it.
  void registerAs(const std::string& name) {
    enterName(name, true);
    waitForBox();
    ASSERT_EQ(boxMessage(), text("s130"));
    closeBox();
  }
};

TEST_F(TitleTest, RefusedNamesAndUntickedTermsSendNothing) {
  // The third name has two characters and would pass the name check, so its s148 comes from the
  // terms left unticked.
  for (const auto& [name, agree, refusal] : std::vector<std::tuple<std::string, bool, std::string>>{
           {"a", true, "s131"}, {"ab!", true, "s145"}, {"ほり", false, "s148"}}) {
    SCOPED_TRACE(name);
    enterName(name, agree);
    waitForBox();
    EXPECT_EQ(boxTitle(), text("s001"));
    EXPECT_EQ(boxMessage(), text(refusal));
    closeBox();
    if (agree) tapAndSettle("g_title_chk_kiyaku");  // untick for the next case
  }
  EXPECT_EQ(server->requestCount("/usr/add/do"), 0);
}

TEST_F(TitleTest, RegistrationStoresThePlayerFollowsTheOnesBeforeAndGoesToThePrologue) {
  // The twelve players added here get the numbers 1 to 12, so the new one becomes 13. The follow
  // list then holds the ten just before it, newest first: 12 down to 3, without 2 and 1.
  server->withStore([](qmserver::PlayerStore& store) {
    for (int i = 0; i < 12; ++i) store.addPlayer("先輩", 0);
  });
  registerAs("ほりお");
  ASSERT_TRUE(runUntil([this] { return onScene("ZDSceneBridge"); }));
  ZDUserData* user = ZDUserData::getInstance();
  EXPECT_EQ(user->getName(), "ほりお");
  EXPECT_EQ(user->getUserNumber(), "13");
  EXPECT_FALSE(user->getUserIdentifier().empty());
  EXPECT_FALSE(user->getData()->getString("created_ts").empty());
  EXPECT_EQ(user->getData()->getArray("follow"),
            (std::vector<std::string>{"12", "11", "10", "9", "8", "7", "6", "5", "4", "3"}));
  ASSERT_TRUE(runUntil([this] { return onScene("ZDScenePrologue"); }, 5));
}

TEST_F(TitleTest, MaintenanceDuringRegistrationShowsItsEnd) {
  server->switches().set(qmserver::Fault::Maintenance, {"/usr/add/do", 1});
  registerAs("ほりお");
  // Waits for the title s003 and not just for a visible box, since another box would otherwise end
  // the wait too early.
  ASSERT_TRUE(runUntil([] { return visibleBox() && boxTitle() == QMStrings::getString("s003"); }));
  EXPECT_THAT(boxMessage(), HasSubstr(server->switches().maintenanceEnd()));
  // The failed registration must leave no identifier behind, and the scene must still be the
  // title.
  EXPECT_TRUE(ZDUserData::getInstance()->getUserIdentifier().empty());
  EXPECT_EQ(sceneName(), "ZDSceneTitle");
}

// Starts each test as a registered player on a fresh title. The player is made through the name
// window, not seeded, so the stored data is what a registration leaves.
class RegisteredTitleTest : public TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    registerAs("ほりお");
    // The prologue is reached only after the registration was answered, so the title is replaced
    // when the player is already stored.
    ASSERT_TRUE(runUntil([this] { return onScene("ZDScenePrologue"); }));
    replaceScene(ZDSceneTitle::scene());
    ASSERT_TRUE(runUntil([this] { return onScene("ZDSceneTitle"); }));
    steps(0.5);
  }
  // Stops at the first box without closing it, so that a test can check its message. The menu is
  // opened only when it is not up yet.
  void backup() {
    if (!shown(title()->panel("メニュー"))) tapAndSettle("g_stso_title_btn_ext1");
    tapAndSettle("g_stso_title_btn_backup");
    waitForBox();
  }
  // Both confirmations with OK; the password of the backup.
  std::string backupConfirmed() {
    backup();
    closeBox();
    waitForBox();
    closeBox();
    // EXPECT and not ASSERT, because the function returns a value and a fatal assertion needs a
    // void one. After a failure the returned password may be empty.
    EXPECT_TRUE(runUntil([this] { return shown(title()->panel("バックアップ完了")); }));
    return ZDUserData::getInstance()->getData()->getString("backup_password");
  }
  // The result panel's close, confirmed.
  void closeBackupResult() {
    tapAndSettle("g_stso_title_btn_backup_close");
    waitForBox();
    EXPECT_EQ(boxMessage(), text("s159"));
    closeBox();
    ASSERT_TRUE(runUntil([this] { return !shown(title()->panel("バックアップ完了")); }));
  }
};

TEST_F(RegisteredTitleTest, TheMenuShowsTheNumberAndTheVersions) {
  tapAndSettle("g_stso_title_btn_ext1");
  EXPECT_EQ(textOf(widget("g_title_menu_user_id")), "UserID: " + ZDUserData::getInstance()->getUserNumber());
  EXPECT_EQ(textOf(widget("g_title_appver")), "AppVer: 12");
  EXPECT_EQ(textOf(widget("g_title_dataver")), "DataVer: 2");  // the downloaded manifest's
}

TEST_F(RegisteredTitleTest, ABackupShowsItsPasswordAndThenKeepsThisDeviceFromStarting) {
  backup();
  EXPECT_EQ(boxMessage(), text("s157"));
  closeBox();
  waitForBox();
  EXPECT_EQ(boxMessage(), text("s158"));
  closeBox();
  ASSERT_TRUE(runUntil([this] { return shown(title()->panel("バックアップ完了")); }));
  // Read from the user data while the result panel is up, to compare with the label that the menu
  // shows afterwards.
  const std::string password = ZDUserData::getInstance()->getData()->getString("backup_password");
  ASSERT_FALSE(password.empty());
  closeBackupResult();
  EXPECT_EQ(textOf(widget("g_stso_title_backup_password")), password);
  EXPECT_EQ(textOf(widget("g_title_backup_message")), text("s164"));

  // The backup again shows the same password; the start is refused.
  backup();
  EXPECT_EQ(boxMessage(), QMStrings::getString("s165", {"__str__", password}));
  closeBox();
  tapAndSettle("g_stso_title_btn_close");
  ASSERT_TRUE(runUntil([this] { return !shown(title()->panel("メニュー")); }));
  tapAndSettle("g_stso_title_btn_start");
  waitForBox();
  EXPECT_EQ(boxMessage(), text("s163"));
  closeBox();
  // Two more seconds of frames give a wrongly allowed start the time to leave the title before the
  // scene is checked.
  steps(2);
  EXPECT_EQ(sceneName(), "ZDSceneTitle");
}

TEST_F(RegisteredTitleTest, RestoreChecksThePasswordThenRestartsOnTheRestoredData) {
  // A backup of this player to restore later.
  const std::string password = backupConfirmed();
  closeBackupResult();

  tapAndSettle("g_stso_title_btn_restore");
  // The space and the "#" are refused on the device with s160. The third password has an allowed
  // form, so it is sent and the server's refusal shows as s162; that is the single request counted
  // below.
  for (const auto& [typed, refusal] : std::vector<std::pair<std::string, std::string>>{
           {"ab c", "s160"}, {"no#symbols", "s160"}, {"unknownPassword1", "s162"}}) {
    SCOPED_TRACE(typed);
    type("g_title_text_restore_password", typed);
    tapAndSettle("g_stso_title_btn_go_restore");
    waitForBox();
    EXPECT_EQ(boxMessage(), text(refusal));
    closeBox();
  }
  EXPECT_EQ(server->requestCount("/usr/getodud/do"), 1);  // the local refusals sent nothing
  type("g_title_text_restore_password", password);
  tapAndSettle("g_stso_title_btn_go_restore");
  waitForBox();
  EXPECT_EQ(boxMessage(), text("s161"));
  closeBox();
  ASSERT_TRUE(runUntil([this] { return onScene("ZDSceneSplashScreen"); }));
}

}  // namespace
