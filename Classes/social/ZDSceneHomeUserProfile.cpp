// The small profile popup of another player (a friend, a visitor, the
// helper of the last dig, or the player): the player's figures, leader pet
// and tool, and one button that sends a friend request or removes the
// friend; and the look-up of a player on the server by user number.
// User numbers go into request paths and pet ids into picture names, so a
// record whose ids are not decimal is not shown.
#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMStrings.h"
#include "home/ZDSceneHome.h"
#include "kit/Node.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDServerDefaultRequest.h"
#include "social/ZDHelperRules.h"

namespace {

using TextMap = ZDSceneHome::TextMap;

const char* const kWindow = "Ui_UserSimpleDetail";

std::string field(const TextMap& record, const std::string& key) {
  auto found = record.find(key);
  return found == record.end() ? "" : found->second;
}

std::string text(const char* id) { return QMStrings::getString(id); }

// The record's ids end up in paths and file names: the user number must be
// decimal, and so must the leader pet when there is one.
bool showableRecord(const TextMap& record) {
  const std::string pet = field(record, "leader_pet_id");
  return ZDHelperRules::isDecimal(field(record, "user_id")) && (pet.empty() || ZDHelperRules::isDecimal(pet));
}

}  // namespace

void ZDSceneHome::onEnterUser() {}

void ZDSceneHome::getUserDataAndShowSimpleDetail(const std::string& userId) {
  if (!ZDHelperRules::isDecimal(userId)) {
    // Never sent: it ends as a communication error would.
    zdsh_showMessageBox(widgetNameMap, text("s013"), zdsh_MessageBoxCloseCallback());
    return;
  }
  zdsh_showConnecting(widgetNameMap);
  zdsh_defaultHttpRequestArgs args;
  args.path = "/fri/getinfo/do";
  args.params["user_id"] = userId;
  args.scene = liveness.token();
  zdsh_defaultHttpRequest(widgetNameMap, args, [this, userId](const picojson::object& root) {
    zdsh_hideConnecting(widgetNameMap);
    auto data = root.find("data");
    if (data == root.end() || !data->second.is<picojson::object>()) return;
    TextMap record = qm_getStringUnorderedMapFromJSONValue(data->second);
    // A player without a leader pet is still shown, with its figures only.
    addExDataToRemoteUserData(&record);
    showUserSimpleDetail(friendData.count(userId) ? "friends" : "visitor", record);
  });
}

void ZDSceneHome::showUserSimpleDetail(const std::string& mode, const TextMap& record) {
  if (!showableRecord(record)) return;
  createWindowToNodeIfEmpty(page(kWindow), kWindow);
  std::shared_ptr<QMUIWindow> window = getUi(kWindow);
  if (!window) return;
  auto node = [this](const char* name) { return zdsh_findNode(windowNodeNameMap, name); };
  if (!window->isShowOnce()) {
    window->setDefalutHandlers(QMUIWindow::FIRST_SHOW, [this, node] {
      zdsh_setTapNegative(node("g_usersimpledetail_btn_close"), [this] {
        if (std::shared_ptr<QMUIWindow> shown = getUi(kWindow)) shown->hide();
      });
    });
  }
  window->setDefalutHandlers(QMUIWindow::WILL_SHOW, [this, node, mode, record] {
    const std::string userId = field(record, "user_id");
    zdsh_setNodeText(node("g_usersimpledetail_id"), "ID:" + userId);
    zdsh_setNodeText(node("g_usersimpledetail_name"), field(record, "name"));
    zdsh_setNodeText(node("g_usersimpledetail_score"), field(record, "score"));
    zdsh_setTextForScore(mstTitle.get(), node("g_usersimpledetail_title"), qm_stoi64r(field(record, "score"), 0));
    const std::string updated = field(record, "updated");
    if (updated.size() > 15)
      zdsh_setNodeText(node("g_usersimpledetail_login"), qm_strReplace(updated.substr(5, 11), "-", "/"));
    kit::Node* pet = node("g_usersimpledetail_pet");
    zdsh_setPetImage(pet, field(record, "leader_pet_id"), "small");
    zdsh_addIconsToPetThumbFromData(pet, record);
    if (kit::Node* tool = node("g_usersimpledetail_tool")) {
      tool->removeAllChildren();
      std::string toolId = field(record, "leader_tool_id");
      if (toolId == "0") toolId = "7010";
      if (kit::Node* sprite = zdsh_createToolSprite(toolId)) {
        const kit::Size size = tool->getContentSize();
        sprite->setPosition(kit::Vec2(size.width / 2, size.height / 2));
        tool->addChild(sprite);
      }
    }
    qm_safeSetVisible(node("g_usersimpledetail_msg"), mode == "visitor_helper");
    zdsh_setNodeText(node("g_usersimpledetail_msg_label"),
                     text(static_cast<int>(friendData.size()) < ZDGameCommon::MAX_NUM_FRIENDS / 2 ? "s190" : "s191"));
    kit::Node* action = node("g_usersimpledetail_btn_do");
    const bool visitor = mode == "visitor_helper" || mode == "visitor";
    zdsh_setNodeText(action, text(visitor ? "s055" : "s050"));
    if (visitor) {
      zdsh_setTapPositive(action, [this, userId] { confirmSendFriendRequest(userId); });
    } else {
      zdsh_setTapPositive(action, [this, userId] { confirmRemoveFriend(userId); });
    }
    zdsh_setBtnEnable(action, userId != ZDUserData::getInstance()->getUserNumber());
  });
  window->show();
}

void ZDSceneHome::hideUserSimpleDetail() {
  if (std::shared_ptr<QMUIWindow> window = getUi(kWindow)) window->hide();
}

void ZDSceneHome::confirmSendFriendRequest(const std::string& userId) {
  if (static_cast<int>(friendData.size()) >= ZDGameCommon::MAX_NUM_FRIENDS) {
    zdsh_showMessageBox(widgetNameMap,
                        qm_strReplace(text("s187"), "__n__", qm_itos(ZDGameCommon::MAX_NUM_FRIENDS)),
                        zdsh_MessageBoxCloseCallback());
    return;
  }
  askThenDo("", "s304", "s023", [this, userId] { sendFriendRequest(userId, [this] { hideUserSimpleDetail(); }); });
}

void ZDSceneHome::confirmRemoveFriend(const std::string& userId) {
  askThenDo("s001", "s306", "s023", [this, userId] {
    removeFriend(userId, [this] {
      hideUserSimpleDetail();
      // Only an open friend list is redrawn: refreshing shows the window.
      std::shared_ptr<QMUIWindow> list = getUi("Ui_FriendList");
      if (list && list->getVirtualRender() && list->getVirtualRender()->isVisible()) refreshFriendWindow("Ui_FriendList");
    });
  });
}
