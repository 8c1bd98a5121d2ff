// The friend menu and its two lists: the friends and the friend requests
// received, drawn by one list builder, with the dialogs behind a request's
// accept and deny buttons and the list's delete-all button. A list is
// rebuilt only when its data changed (or to drop the "new" marks it showed).
#include <algorithm>
#include <unordered_set>

#include "ZDGameCommon.h"
#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMScrollMotionDirector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionInterval.h"
#include "kit/ui/ListView.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"

namespace {

using TextMap = ZDSceneHome::TextMap;

// Each opening here runs through setUpFriendWindow, which creates the window if needed, binds its
// buttons with the first showing and redraws what changes in the handler run before a showing.
// Both lists read the home's friend data, build rows with createUserList when their dirty flag is
// set, and end in finishFriendListShowing, which empties the set of new users and redraws the
// badges. Accept and deny go from a question box to the request methods, whose answer updates that
// data; the callback from afterFriendRequestAnswered then hides and reopens the request window so
// that it draws itself again.
const char* const kMenu = "Ui_FriendMenu";
const char* const kList = "Ui_FriendList";
const char* const kRequests = "Ui_FriendRequestList";

// Looks a key up without inserting it, so it works on const records, and a missing key reads as
// "".
std::string field(const TextMap& record, const std::string& key) {
  auto found = record.find(key);
  return found == record.end() ? "" : found->second;
}

}  // namespace

// Opens the window called name inside the page of the same name, and returns null without showing
// anything when it could not be created. The handlers have to be in place before showMenu starts
// the showing. onFirstShow is dropped when the window has been shown before, so work needed at
// each opening belongs in onWillShow.
std::shared_ptr<QMUIWindow> ZDSceneHome::setUpFriendWindow(const std::string& name, Callback onFirstShow,
                                                           Callback onWillShow) {
  createWindowToNodeIfEmpty(page(name), name);
  std::shared_ptr<QMUIWindow> window = getUi(name);
  if (!window) return nullptr;
  // Animations and first-show bindings are set only until the window has been shown once; later
  // calls keep them.
  if (!window->isShowOnce()) {
    window->setShowingActionType("SlideFromBottom");
    window->setHidingActionType("SlideFromBottom");
    window->setDefalutHandlers(QMUIWindow::FIRST_SHOW, std::move(onFirstShow));
  }
  // Set on each call, unlike the first-show handler, because two callers may open one window with
  // different drawing: showFriendPetAndTool and showFriendPetTool do so.
  window->setDefalutHandlers(QMUIWindow::WILL_SHOW, std::move(onWillShow));
  showMenu(name);
  return window;
}

// Finds the window's node under its page, where setUpFriendWindow created it, or null when there
// is no page. The list code starts its search here because both lists use the same inner names,
// "window" and "Ui_Model_UserList".
kit::Node* ZDSceneHome::friendWindowRoot(const std::string& name) {
  kit::ui::Widget* holder = page(name);
  return holder ? holder->getChildByName(name) : nullptr;
}

void ZDSceneHome::showFriendMenu() {
  setUpFriendWindow(
      kMenu,
      [this] {
        // The names are looked up when the handler runs, not when it is registered.
        auto node = [this](const char* name) { return zdsh_findNode(windowNodeNameMap, name); };
        zdsh_setTapPositive(node("g_friendmenu_btn_friendlist"), [this] { showFriendList(); });
        zdsh_setTapPositive(node("g_friendmenu_btn_friendrequests"), [this] { showFriendRequests(); });
        zdsh_setTapPositive(node("g_friendmenu_btn_pettool"), [this] { showFriendPetAndTool(); });
        zdsh_setTapPositive(node("g_friendmenu_btn_search"), [this] {
          drawUserIdInput("friend");
          showWidget(page("UserID入力"), "UserID入力出現");
        });
        zdsh_setTapPositive(node("g_friendmenu_btn_my"), [this] {
          getUserDataAndShowSimpleDetail(ZDUserData::getInstance()->getUserNumber());
        });
        kit::Node* invite = node("g_friendmenu_btn_invite");
        zdsh_setTapPositive(invite, [this] { showTweetConf(); });
        qm_safeSetVisible(invite, enableInvite);
        auto label = inviteData.find("btn_label");
        // Without a "btn_label" in inviteData the button keeps the text of its layout.
        if (invite && label != inviteData.end()) zdsh_setNodeText(invite, label->second);
        zdsh_setTapNegative(node("g_friendmenu_btn_back"), [this] { showPrevMenu(); });
      },
      [this] {
        // The counts are read at each showing, so a badge goes away after its list has been seen:
        // three new friends show 3, and once the friend list has emptied the set the badge is
        // hidden.
        const std::pair<const char*, size_t> badges[] = {
            {"g_friendmenu_num_new_friends", newFriendUsers.size()},
            {"g_friendmenu_num_new_requests", newRequestUsers.size()},
        };
        for (const auto& [name, count] : badges) {
          kit::Node* badge = zdsh_findNode(windowNodeNameMap, name);
          zdsh_setupBadgeIcon(badge, static_cast<int>(count), true, kit::Vec2(0, 0));
          qm_safeSetVisible(badge, count > 0);
        }
      });
}

void ZDSceneHome::showFriendList() {
  setUpFriendWindow(
      kList,
      [this] {
        qm_setupListModel(friendWindowRoot(kList));
        zdsh_setTapNegative(zdsh_findNode(windowNodeNameMap, "g_friendlist_btn_back"), [this] { showPrevMenu(); });
      },
      [this] {
        if (friendListDirty) {
          std::vector<TextMap> rows;
          // The id vector gives the order of the rows, and friendData only supplies the records.
          // An id with no record, or with an empty one, gets no row.
          for (const std::string& id : friendUserIdOrderByCreated) {
            auto found = friendData.find(id);
            if (found != friendData.end() && !found->second.empty()) rows.push_back(found->second);
          }
          createUserList("friends", qm_getWidgetChildByName(friendWindowRoot(kList), {"window", "Ui_Model_UserList"}),
                         rows, [this](const std::string& userId) {
                           zdsh_playSE("SE_001");
                           showUserSimpleDetail("friend", friendData[userId]);
                         });
          // Must run before finishFriendListShowing empties the set. With two new friends the flag
          // stays true, so the next opening rebuilds the rows without their marks; that opening
          // finds the set empty and clears the flag, and the one after it reuses the rows.
          friendListDirty = !newFriendUsers.empty();
        }
        finishFriendListShowing("g_friendlist", "g_friendlist_num_friends", friendData.size(),
                                ZDGameCommon::MAX_NUM_FRIENDS, newFriendUsers);
      });
}

void ZDSceneHome::showFriendRequests() {
  setUpFriendWindow(
      kRequests,
      [this] {
        // Done once per window; createUserList later takes its rows from this model through
        // qm_pushAndGetListModel.
        qm_setupListModel(friendWindowRoot(kRequests));
        // The button's state is that of the first showing only.
        auto* deleteAll = dynamic_cast<kit::ui::Widget*>(zdsh_findNode(windowNodeNameMap, "g_reqlist_btn_delete_all"));
        if (deleteAll) {
          deleteAll->setBright(!friendRequestData.empty());
          deleteAll->setTouchEnabled(!friendRequestData.empty());
        }
        qm_setTapCallback(deleteAll, [this] { confirmDenyAllFriendRequests(); });
        zdsh_setTapNegative(zdsh_findNode(windowNodeNameMap, "g_reqlist_btn_back"), [this] { showPrevMenu(); });
      },
      [this] {
        // Same cycle as in the friend list: rows that carried "new" marks are rebuilt once more at
        // the next opening. The rows get an empty tap action, since a request is answered by its
        // own buttons.
        if (friendRequestListDirty) {
          createUserList("request",
                         qm_getWidgetChildByName(friendWindowRoot(kRequests), {"window", "Ui_Model_UserList"}),
                         friendRequestData, [](const std::string&) {});
          friendRequestListDirty = !newRequestUsers.empty();
        }
        finishFriendListShowing("g_reqlist", "g_reqlist_num", friendRequestData.size(),
                                ZDGameCommon::MAX_NUM_FRIEND_REQUESTS, newRequestUsers);
      });
}

// Common end of both lists' showing. A count of 3 with a limit of 50 would read "3/50", and the
// "_msg" node appears only for a count of 0. newUsers is a reference to the home's own set, so
// clearing it here marks these users as seen everywhere.
void ZDSceneHome::finishFriendListShowing(const std::string& prefix, const std::string& countName, size_t count,
                                          int limit, std::unordered_set<std::string>& newUsers) {
  zdsh_setNodeText(zdsh_findNode(windowNodeNameMap, countName), qm_itos(static_cast<int>(count)) + "/" + qm_itos(limit));
  qm_safeSetVisible(zdsh_findNode(windowNodeNameMap, prefix + "_msg"), count == 0);
  for (const char* part : {"_label_order", "_btn_order", "_bg_order"})
    qm_safeSetVisible(zdsh_findNode(windowNodeNameMap, prefix + part), false);
  // Remembered before the clear; the badges are drawn after it, so that they no longer count the
  // users just shown.
  const bool hadNew = !newUsers.empty();
  newUsers.clear();
  if (hadNew) drawGMenuHomeBadge();
  drawBadgeNumFriendMenu();
}

// Fills the list under parent with one row per record, then attaches the scroll director that
// handles taps and hides rows out of sight. kind is "friends" or "request" and decides which parts
// of the shared row are visible. Existing rows are removed first, so a call replaces the whole
// list.
void ZDSceneHome::createUserList(const std::string& kind, kit::Node* parent, const std::vector<TextMap>& rows,
                                 std::function<void(const std::string&)> onTap) {
  auto* list = dynamic_cast<kit::ui::ListView*>(qm_getWidgetChildByName(parent, {"listframe", "list"}));
  if (!list) return;
  list->removeAllItems();

  // Gives for example "240307" for 7 March 2024. The keys of "to_take_friend_user_ids" and the
  // "datestr" of otomoData are compared with this text, so the three must keep one format.
  const std::string today = qm_getDateStrByFormat(static_cast<time_t>(qm_getTimestamp()), "%y%m%d");
  std::unordered_set<std::string> tookAlong, tookMine;
  const QMStringMap taken = ZDUserData::getInstance()->getData()->getDictionary("to_take_friend_user_ids");
  auto day = taken.find(today);
  if (day != taken.end() && !day->second.empty())
    for (const std::string& id : qm_split(day->second, ',')) tookAlong.insert(id);
  for (const TextMap& otomo : otomoData)
    if (field(otomo, "datestr") == today) tookMine.insert(field(otomo, "to_user_id"));

  const bool friends = kind == "friends", requests = kind == "request";
  std::vector<std::pair<std::string, kit::ui::Widget*>> items;
  for (const TextMap& record : rows) {
    kit::ui::Widget* item = qm_pushAndGetListModel(list);
    // Skipped records leave no entry in items, so each id there stays paired with its own row for
    // the hit test.
    if (!item) continue;
    const std::string userId = field(record, "user_id");
    items.emplace_back(userId, item);
    auto child = [item](const char* name) { return item->getChildByName(name); };
    zdsh_setNodeText(child("id"), "ID:" + userId);
    zdsh_setNodeText(child("name"), field(record, "name"));
    zdsh_setNodeText(child("score"), field(record, "score"));
    zdsh_setTextForScore(mstTitle.get(), child("syougou"), qm_stoi64r(field(record, "score"), 0));
    const std::string updated = field(record, "updated");
    // Takes month to minute: "2024-03-07 12:34:56" gives "03-07 12:34", shown as "03/07 12:34".
    // The cut needs 5 + 11 = 16 characters, hence the length test.
    if (updated.size() > 15) zdsh_setNodeText(child("login"), qm_strReplace(updated.substr(5, 11), "-", "/"));
    kit::Node* toolFrame = child("toolname_frame");
    qm_safeSetVisible(toolFrame, friends);
    if (friends && toolFrame)
      zdsh_setNodeText(toolFrame->getChildByName("toolname"),
                       zddh_getToolName(field(record, "leader_tool_id"), qm_stoir(field(record, "leaderToolLv"), 0),
                                        mstTool.get()));
    qm_safeSetVisible(child("arigataito_to"), friends && tookAlong.count(userId));
    qm_safeSetVisible(child("arigataito_by"), friends && tookMine.count(userId));
    zdsh_setPetImage(child("pet"), field(record, "leader_pet_id"), "small");
    zdsh_addIconsToPetThumbFromData(child("pet"), record);
    if (kit::Node* tool = child("tool_f2")) {
      tool->removeAllChildren();
      std::string toolId = field(record, "leader_tool_id");
      // Tool "0" is drawn with the picture of "7010", as in drawFriendToolFrame. The replacement
      // is local to the picture; the name above is looked up with the id as stored.
      if (toolId == "0") toolId = "7010";
      if (kit::Node* sprite = zdsh_createToolSprite(toolId)) {
        sprite->setPosition(kit::Vec2(50, 50));
        tool->addChild(sprite);
      }
    }
    if (kit::Node* mark = child("new")) {
      // Stopping first keeps two blinks from running over each other. The mark fades out and in
      // over one second, and each kind of list asks only its own set of new users.
      mark->stopAllActions();
      mark->setVisible((requests && newRequestUsers.count(userId)) || (friends && newFriendUsers.count(userId)));
      mark->runAction(kit::RepeatForever::create(
          kit::Sequence::create({kit::FadeOut::create(0.5f), kit::FadeIn::create(0.5f)})));
    }
    qm_safeSetVisible(child("btn_accept"), requests);
    qm_safeSetVisible(child("btn_deny"), requests);
    if (requests) {
      // This is the id of the request, not the user id. The buttons keep a copy because the record
      // may belong to friendRequestData, which the answer to a request replaces.
      const std::string requestId = field(record, "id");
      zdsh_setTapPositive(child("btn_accept"), [this, requestId] { confirmAcceptFriendRequest(requestId); });
      zdsh_setTapPositive(child("btn_deny"), [this, requestId] { confirmDenyFriendRequest(requestId); });
    }
  }

  QMScrollMotionDirector* director = zdsh_setupVerticalListUsingQMSmd(list, kit::Vec2(0, 0), 600, 222, "smd");
  if (!director) return;
  // The ids and row pointers are copied into the callback, as it runs long after this method has
  // returned. A tap that hits no row calls nothing.
  director->onTap = [items, onTap](const kit::Vec2& point) {
    for (const auto& [userId, item] : items)
      if (qm_hitTestWithScreenPos(item, point) && onTap) onTap(userId);
  };
  // The director belongs to the list, so the list outlives the callback.
  director->onMove = [list] {
    for (kit::ui::Widget* item : list->getItems()) {
      // A row is visible while its origin lies strictly between 0 and 890 in world height: 889
      // shows it, 890 hides it.
      const float y = item->convertToWorldSpace(kit::Vec2(0, 0)).y;
      item->setVisible(y > 0 && y < 890);
    }
  };
}

// What the request list does once a request was answered.
ZDSceneHome::Callback ZDSceneHome::afterFriendRequestAnswered() {
  // Runs when the outcome box closes; friendshipRequest has by then put any lists from the answer
  // into the home's data, so badges and rows are drawn from the new state.
  return [this] {
    drawBadgeNumFriendMenu();
    drawGMenuHomeBadge();
    refreshFriendWindow(kRequests);
  };
}

// Hides the window and shows it again, because its content is drawn only in the handler run before
// a showing. The listener is for one hide only; a lasting one would reopen the window whenever the
// player left it.
void ZDSceneHome::refreshFriendWindow(const std::string& name) {
  std::shared_ptr<QMUIWindow> window = getUi(name);
  if (!window) return;
  // The window stores this listener, so a shared pointer in it would make the window keep itself
  // alive.
  std::weak_ptr<QMUIWindow> weak = window;
  window->addOnceListener(QMUIWindow::DID_HIDE, [weak] {
    if (auto shown = weak.lock()) shown->show();
  }, 0);
  window->hide();
}

void ZDSceneHome::confirmAcceptFriendRequest(const std::string& requestId) {
  // A full friend list is told at once, without asking or sending. The server may still answer
  // "friend_countover", which acceptOutcome turns into its own message.
  if (static_cast<int>(friendData.size()) >= ZDGameCommon::MAX_NUM_FRIENDS) {
    zdsh_showMessageBox(widgetNameMap,
                        qm_strReplace(QMStrings::getString("s188"), "__n__", qm_itos(ZDGameCommon::MAX_NUM_FRIENDS)),
                        zdsh_MessageBoxCloseCallback());
    return;
  }
  askThenDo("", "s179", "s023", [this, requestId] { acceptFriendRequest(requestId, afterFriendRequestAnswered()); });
}

void ZDSceneHome::confirmDenyFriendRequest(const std::string& requestId) {
  // The request method takes a list, so a single denial goes as a list of one.
  askThenDo("", "s180", "s023", [this, requestId] { denyFriendRequest({requestId}, afterFriendRequestAnswered()); });
}

void ZDSceneHome::confirmDenyAllFriendRequests() {
  askThenDo("", "s183", "s025", [this] {
    std::vector<std::string> ids;
    // The ids are gathered after the OK, so they are those of the requests held at that moment.
    // denyFriendRequest joins them into one request and leaves out ids that are not decimal.
    for (const TextMap& record : friendRequestData) ids.push_back(field(record, "id"));
    denyFriendRequest(ids, afterFriendRequestAnswered());
  });
}

// The request starts once the box has gone: an answer that came while the
// box was still hiding would have its outcome box hidden with it.
void ZDSceneHome::askThenDo(const std::string& titleId, const std::string& messageId, const std::string& cancelId,
                            Callback onOk) {
  zdsh_MessageBoxParameter box;
  // An empty titleId leaves the box's title as the parameter's default.
  if (!titleId.empty()) box.title = QMStrings::getString(titleId);
  box.message = QMStrings::getString(messageId);
  box.okLabel = QMStrings::getString("s024");
  box.redOk = true;
  box.cancelLabel = QMStrings::getString(cancelId);
  zdsh_showMessageBox(widgetNameMap, box, [onOk](bool cancelled) {
    if (!cancelled && onOk) onOk();
  });
}
