// The news popup, which lists either the news or the presents waiting for
// the player, its scroll arrows, the taking of a present from the server,
// and the news detail with its read mark and an attached crystal present.
#include <algorithm>
#include <cmath>

#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMPositionSwitchingMotionDirector.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionInterval.h"
#include "kit/ui/Button.h"
#include "kit/ui/ListView.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Text.h"
#include "shell/ZDSceneHelperConnecting.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneNodes.h"
#include "shell/ZDServerCrystals.h"
#include "shell/ZDServerDefaultRequest.h"
#include "shell/ZDServerPresents.h"

namespace {

constexpr int kNewsDirectorTag = 331203;
// Five rows of 120 fill one page of 600.
constexpr float kNewsPage = 600;
constexpr float kNewsRow = 120;

void sendEvent(const char* name) {
  if (QMGameEvent::isInstanceCreated()) QMGameEvent::getInstance()->sendEvent(name);
}

std::string field(const ZDSceneHome::TextMap& record, const std::string& key) {
  auto found = record.find(key);
  return found == record.end() ? "" : found->second;
}

// Fades out and in forever from full opacity.
void blinkForever(kit::Node* node, float half) {
  // Running actions are stopped first, so drawing the list again does not stack a second blink on
  // the same node. A cycle takes twice `half`: 0.5 gives one second, 2.0 gives four.
  node->stopAllActions();
  node->setOpacity(255);
  node->runAction(kit::RepeatForever::create(
      kit::Sequence::create(kit::FadeOut::create(half), kit::FadeIn::create(half))));
}

}  // namespace

// Rebuilds the list for one kind: "news" lists news, another value lists presents, made of the
// waiting appliesData followed by unread news with a present attached. Taps are then routed
// through a fresh motion director to tapNewsRow.
void ZDSceneHome::drawNews(const std::string& kind) {
  auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_home_news_list");
  if (!list) return;
  const bool news = kind == "news";
  zdsh_setNodeText(zdsh_widget(widgetNameMap, "g_home_news_title"), QMStrings::getString(news ? "s072" : "s073"));
  kit::ui::Widget* notice = zdsh_widget(widgetNameMap, "g_home_news_notice");
  zdsh_setNodeText(notice, QMStrings::getString(news ? "s074" : "s075"));

  list->removeAllItems();
  // These maps tie list rows back to their records for the tap test. The widgets belong to the
  // list, so the pointers hold until it is emptied.
  std::unordered_map<std::string, kit::ui::Widget*> newsRows;
  std::unordered_map<std::string, kit::ui::Widget*> presentRows;
  auto addRow = [list]() {
    list->pushBackDefaultItem();
    return list->getItems().empty() ? nullptr : list->getItems().back();
  };

  if (!news) {
    for (const TextMap& present : appliesData) {
      kit::ui::Widget* row = addRow();
      if (!row) continue;
      presentRows[field(present, "id")] = row;
      std::string title = field(present, "title");
      // A present without a title is named by its parts, for instance "12_coin_0_50" for id 12,
      // type coin, t_id 0 and num 50.
      if (title.empty())
        title = field(present, "id") + "_" + field(present, "type") + "_" + field(present, "t_id") + "_" +
                field(present, "num");
      zdsh_setNodeText(row->getChildByName("title"), title);
    }
  }

  const std::vector<std::string> read = ZDUserData::getInstance()->getReadNews();
  for (size_t i = 0; i < newsData.size(); ++i) {
    const TextMap& record = newsData[i];
    const bool hasPresent = field(record, "present_id") != "0";
    const bool isRead = std::find(read.begin(), read.end(), field(record, "id")) != read.end();
    // The news list takes read and unread news alike but leaves out those with a banner or a
    // present. A record with present_id "7" shows among the presents while unread, and after it is
    // marked read it shows in neither list.
    const bool listed = news ? !hasPresent && field(record, "banner_imagenames").empty() : hasPresent && !isRead;
    if (!listed) continue;
    kit::ui::Widget* row = addRow();
    if (!row) continue;
    // The key is the position in newsData, not the news id; tapNewsRow turns it back into an
    // index.
    newsRows[qm_itos(static_cast<int>(i))] = row;
    if (kit::Node* icon = row->getChildByName("newicon")) {
      icon->stopAllActions();
      if (news && !isRead) {
        blinkForever(icon, 0.5f);
        icon->setVisible(true);
      } else {
        icon->setVisible(false);
      }
    }
    zdsh_setNodeText(row->getChildByName("title"), field(record, "title"));
    zdsh_setNodeText(row->getChildByName("day"), field(record, "input_date"));
  }

  const size_t rows = list->getItems().size();
  qm_safeSetVisible(notice, rows == 0);
  // Rounded up to whole pages: 7 rows need 840, which is 1.4 pages, so the height is 1200; 5 rows
  // give 600, and max keeps an empty list at 600.
  const float height =
      std::max(kNewsPage, static_cast<float>(std::ceil(rows * kNewsRow / kNewsPage)) * kNewsPage);
  list->setContentSize(kit::Size(list->getContentSize().width, height));
  // With the anchor at the top left and y at the page height, the first row stays at the top and
  // extra pages grow downwards.
  list->setAnchorPoint(kit::Vec2(0, 1));
  list->setPosition(kit::Vec2(0, kNewsPage));

  // The director of the previous drawing goes first; left in place, it would answer the same taps
  // with old row pointers.
  qm_safeRemoveChildByTag(this, kNewsDirectorTag);
  QMPositionSwitchingMotionDirector* director = QMPositionSwitchingMotionDirector::create();
  director->setTag(kNewsDirectorTag);
  addChild(director);
  director->setup(list, QMPositionSwitchingMotionDirector::VERTICAL, kNewsPage);
  director->onTap = [this, newsRows, presentRows, kind](const kit::Vec2& point) {
    tapNewsRow(point, newsRows, presentRows, kind);
  };
  director->onPageChanged = [this](QMPositionSwitchingMotionDirector* changed) { drawNewsArrows(changed); };
  drawNewsArrows(director);
  for (const char* name : {"g_home_news_arrow_up", "g_home_news_arrow_down"})
    if (kit::Node* arrow = zdsh_widget(widgetNameMap, name)) blinkForever(arrow, 2.0f);

  qm_setTouchBeganCallback(zdsh_widget(widgetNameMap, "g_stso_home_news_btn_back"), [this] {
    sendEvent("GAME_EVENT_BTN_CANCEL");
    // The rows are removed after the popup has finished hiding, so they do not vanish while it is
    // still on screen.
    hideWidget(page("ニュース"), "ニュース消える", [this] {
      if (auto* rows = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_home_news_list")) rows->removeAllItems();
    });
    kit::ui::Widget* detail = page("ニュース詳細");
    if (detail && detail->isVisible()) hideWidget(detail, "ニュース詳細消える");
  });
}

void ZDSceneHome::drawNewsArrows(QMPositionSwitchingMotionDirector* director) {
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_home_news_arrow_up"), !director->isTop());
  qm_safeSetVisible(zdsh_widget(widgetNameMap, "g_home_news_arrow_down"), !director->isBottom());
}

void ZDSceneHome::tapNewsRow(const kit::Vec2& point, const std::unordered_map<std::string, kit::ui::Widget*>& newsRows,
                             const std::unordered_map<std::string, kit::ui::Widget*>& presentRows,
                             const std::string& kind) {
  for (const auto& [presentId, row] : presentRows) {
    if (!qm_hitTestWithScreenPos(row, point)) continue;
    takePresent(presentId, kind);
  }
  for (const auto& [indexText, row] : newsRows) {
    if (!qm_hitTestWithScreenPos(row, point)) continue;
    const int index = qm_stoir(indexText, 0);
    // newsData may have been replaced since the rows were drawn, so an index outside it is
    // ignored.
    if (index < 0 || index >= static_cast<int>(newsData.size())) continue;
    sendEvent("GAME_EVENT_BTN_OK");
    auto hideDetail = [this](const std::string&) { hideWidget(page("ニュース詳細"), "ニュース詳細消える"); };
    auto onConfirm = [this, kind, hideDetail](const std::string& id) {
      zdsh_drawStatusbar(widgetNameMap);
      if (kind != "present") {
        hideDetail(id);
        return;
      }
      // In the present list the detail stays open behind the box. Once the box is answered the
      // list is drawn again, and as the news was marked read before onConfirm ran, its row is
      // gone.
      zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s116"), QMStrings::getString("s020"),
                          [this, kind, token = liveness.token()](bool) {
                            if (!token.alive()) return;
                            hideWidget(page("ニュース詳細"), "ニュース詳細消える");
                            drawNews(kind);
                            showWidget(page("ニュース"), "ニュース出現");
                          });
    };
    drawNewsDetail(newsData[index], onConfirm, hideDetail);
    showWidget(page("ニュース詳細"), "ニュース詳細出現");
  }
}

// Takes a present in two requests: this one returns the contents, which are granted on the device,
// and zdsh_appliesConsumeRequest then follows up. The popup is redrawn after the closing message
// box.
void ZDSceneHome::takePresent(const std::string& presentId, const std::string& kind) {
  zdsh_showConnecting(widgetNameMap);
  zdsh_defaultHttpRequestArgs args;
  args.method = "POST";
  args.path = "/usr/applies/do";
  args.params = {{"id", presentId}};
  args.scene = liveness.token();
  zdsh_defaultHttpRequest(widgetNameMap, args, [this, presentId, kind](const picojson::object& root) {
    auto applies = root.find("applies");
    // A present already taken (a second tap sent the take twice) comes back
    // without its contents: nothing is granted again.
    if (applies == root.end()) {
      zdsh_hideConnecting(widgetNameMap);
      return;
    }
    if (applies->second.is<picojson::object>()) appliesRemoteUserItemsByJSON(applies->second.get<picojson::object>());
    appliesData.erase(std::remove_if(appliesData.begin(), appliesData.end(),
                                     [&presentId](const TextMap& present) { return field(present, "id") == presentId; }),
                      appliesData.end());
    ZDUserData* user = ZDUserData::getInstance();
    // The id is stored along with the granted items before the consume request starts, so a take
    // whose second request does not finish is still on record. A repeated id is kept once.
    std::vector<std::string> pending = user->getData()->getArray("uncommit_apply_ids");
    pending.push_back(presentId);
    user->getData()->setArray("uncommit_apply_ids", qm_vector_unique(pending));
    user->saveInBackground([] {});
    zdsh_appliesConsumeRequest(
        widgetNameMap,
        [this, kind] {
          zdsh_drawStatusbar(widgetNameMap);
          drawBadgeNumPresent();
          zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s116"), QMStrings::getString("s020"),
                              [this, kind, token = liveness.token()](bool) {
                                if (!token.alive()) return;
                                drawNews(kind);
                                showWidget(page("ニュース"), "ニュース出現");
                              });
        },
        liveness.token());
  });
}

void ZDSceneHome::drawNewsDetail(const TextMap& record, std::function<void(const std::string&)> onConfirm,
                                 std::function<void(const std::string&)> onClose) {
  kit::ui::Widget* panel = zdsh_widget(widgetNameMap, "g_home_news_detail");
  if (!panel) return;
  zdsh_setNodeText(panel->getChildByName("title"), field(record, "title"));

  if (auto* scroll = panel->getChildByName<kit::ui::ScrollView>("sv")) {
    kit::ui::Layout* inner = scroll->getInnerContainer();
    // The panel is reused between news, so the previous text has to go or the two would overlap.
    qm_safeRemoveChildByName(inner, "body", true);
    kit::ui::Text* body = kit::ui::Text::create(field(record, "body"), ZDGameCommon::FONT_NAME, 20);
    body->setName("body");
    body->setTextColor(ZDGameCommon::COLOR_TEXT_DARK_BROWN_1);
    // Nothing is rendered here, so the natural height is the body's lines at
    // the font's line height.
    const std::string& text = body->getString();
    // One line more than there are line breaks: 40 lines give 40 * 20 * 1.2 = 960. A text shorter
    // than the view takes the view's height.
    const float lines = 1.0f + static_cast<float>(std::count(text.begin(), text.end(), '\n'));
    const kit::Size view = scroll->getContentSize();
    const float height = std::max(lines * 20.0f * 1.2f, view.height);
    body->setContentSize(kit::Size(view.width - 40, height));
    body->setAnchorPoint(kit::Vec2(0, 0));
    body->setPosition(kit::Vec2(20, 0));
    inner->addChild(body);
    // The inner container takes the body's size, its top at the view's top,
    // so a long body scrolls and the text starts at the top.
    scroll->setInnerContainerSize(body->getContentSize());
    // A body of 960 in a view of 400 is placed at -560, which brings its top edge to 400; a body
    // as high as the view is placed at 0.
    inner->setPosition(kit::Vec2(0, view.height - height));
  }

  const std::string id = field(record, "id");
  const std::string presentId = field(record, "present_id");
  const bool hasPresent = presentId != "0";
  kit::Node* close = panel->getChildByName("stso_btn_close");
  // Without a present the confirm button is the way to close, so the close button is hidden and
  // confirm sits in the centre; with one, confirm moves 114 to the right.
  qm_safeSetVisible(close, hasPresent);
  qm_setTapCallback(close, [onClose, id] {
    if (onClose) onClose(id);
  });
  auto* confirm = panel->getChildByName<kit::ui::Button>("stso_btn_confirm");
  if (!confirm) return;
  confirm->setPositionX(qm_getNodeLocalCenterPt(panel).x + (hasPresent ? 114 : 0));
  confirm->setTitleText(QMStrings::getString(hasPresent ? "s029" : "s030"));
  qm_setTouchBeganCallback(confirm, [this, hasPresent, presentId, id, onConfirm] {
    sendEvent(hasPresent ? "GAME_EVENT_BTN_OK" : "GAME_EVENT_BTN_CANCEL");
    // The news is marked read first, so the badge and whatever onConfirm redraws already count it
    // as read.
    auto markRead = [this, id, onConfirm] {
      ZDUserData* user = ZDUserData::getInstance();
      user->addReadNews(id);
      user->saveInBackground([] {});
      drawBadgeNumPresent();
      if (onConfirm) onConfirm(id);
    };
    if (!hasPresent) {
      markRead();
      return;
    }
    // With a present attached the news is marked read from this callback and not at the press.
    // Until it runs, the news stays unread and remains in the present list, where it can be opened
    // again.
    zdsh_diaIncSequence(
        widgetNameMap, presentId,
        [this, markRead] {
          zdsh_drawStatusbar(widgetNameMap);
          markRead();
        },
        liveness.token());
  });
}
