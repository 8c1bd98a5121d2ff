// The full profile of a followed player (or of the player): name, score,
// last play and leader pet, the titles of honour and the statues with the
// day of the player's life they were reached on, and the unfollow button.
// The player's own profile is made on the device from the user data.
#include <algorithm>
#include <ctime>

#include "data/ZDPlayerItem.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "foundation/services/QMGameEvent.h"
#include "foundation/services/QMStrings.h"
#include "foundation/ui/QMUITapHelper.h"
#include "home/ZDSceneHome.h"
#include "kit/ui/ListView.h"
#include "shell/ZDSceneHelperMessageBox.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"
#include "shell/ZDSceneNodes.h"
#include "social/ZDHelperRules.h"

namespace {

using TextMap = ZDSceneHome::TextMap;

const char* const kPage = "ユーザ詳細";
const kit::Color3B kStripe(245, 233, 194);

// A missing key reads as an empty text, so an incomplete record leaves a label blank instead of
// failing.
std::string field(const TextMap& record, const std::string& key) {
  auto found = record.find(key);
  return found == record.end() ? "" : found->second;
}

// A time of the play information: a number, or a decimal text.
int64_t timeOf(const picojson::value& value) {
  // The fraction of a JSON number is cut off. Texts take the path below, which is also how the
  // player's own created_ts arrives from ownProfile.
  if (value.is<double>()) return static_cast<int64_t>(value.get<double>());
  return qm_stoi64r(value.is<std::string>() ? value.get<std::string>() : value.to_str(), 0);
}

// The pointer leads into info and is valid only as long as that object lives unchanged. Null
// stands for both a missing key and a value of another type, and callers treat it as "no entries".
const picojson::object* objectAt(const picojson::object& info, const std::string& key) {
  auto found = info.find(key);
  return found != info.end() && found->second.is<picojson::object>() ? &found->second.get<picojson::object>()
                                                                     : nullptr;
}

// "s230" for the registration day, else "s231" with the day of the player's
// life (the second day is 2).
std::string dayText(int64_t reached, int64_t created) {
  // Counts full spans of 86400 seconds since registration, not calendar days. 86399 seconds later
  // gives 0 and so "s230"; 90000 seconds later gives 1, shown as day 2. A time before registration
  // also ends up as "s230".
  const int64_t days = (reached - created) / 86400;
  if (days > 0) return qm_strReplace(QMStrings::getString("s231"), "__days__", qm_i64tos(days + 1));
  return QMStrings::getString("s230");
}

void stripe(kit::Node* panel, bool shown) {
  // A null panel or a panel without a "bg" child is accepted and nothing is coloured.
  kit::Node* bg = panel ? panel->getChildByName("bg") : nullptr;
  qm_safeSetVisible(bg, shown);
  if (bg) bg->setColor(kStripe);
}

// The player's own follow record and play information.
std::pair<TextMap, picojson::object> ownProfile() {
  ZDUserData* user = ZDUserData::getInstance();
  const std::vector<std::string> party = user->getCurrentPetSetIds();
  TextMap record = {{"n", user->getName()},
                    {"s", qm_i64tos(user->getScore())},
                    {"u", qm_getDateStrByFormat(qm_getTimestamp(), "%Y-%m-%d")},
                    {"p", party.empty() || party[0].empty() ? "" : user->getPetIdFromUserPetId(party[0])}};
  picojson::object info;
  for (const char* name : {"titles", "symbols"}) {
    picojson::object entries;
    for (const auto& [key, value] : user->getData()->getDictionary(name)) entries[key] = picojson::value(value);
    info[name] = picojson::value(entries);
  }
  info["created_ts"] = picojson::value(user->getData()->getString("created_ts"));
  return {record, info};
}

}  // namespace

// Fills the page for one player and rewires its buttons. A player without a stored record or play
// information still gets a page: the labels are blank, and the two lists stay empty with their
// messages shown.
void ZDSceneHome::drawUserDetail(const std::string& userId) {
  ZDUserData* user = ZDUserData::getInstance();
  const bool own = userId == user->getUserNumber();
  TextMap record;
  picojson::object info;
  if (own) {
    std::tie(record, info) = ownProfile();
  } else {
    // count comes first because operator[] would add an empty record for an unknown id.
    if (followData.count(userId)) record = followData[userId];
    if (followDataPlayInfoJson.count(userId)) info = followDataPlayInfoJson[userId];
  }
  auto infoAt = info.find("created_ts");
  // The starting point for the day texts of both lists below.
  const int64_t created = infoAt == info.end() ? 0 : timeOf(infoAt->second);
  auto widget = [this](const char* name) { return zdsh_widget(widgetNameMap, name); };

  zdsh_setNodeText(widget("g_userdetail_name"), field(record, "n"));
  zdsh_setNodeText(widget("g_userdetail_id"), "ID:" + userId);
  zdsh_setNodeText(widget("g_userdetail_score"), field(record, "s"));
  const std::string lastPlay = field(record, "u");
  // Keeps the date part of a longer text: "2024-03-17 08:15:00" is shown as "2024-03-17".
  zdsh_setNodeText(widget("g_userdetail_lastplay"), lastPlay.size() > 10 ? lastPlay.substr(0, 10) : lastPlay);
  // The pet id becomes a file name: only a decimal one is looked for.
  const std::string pet = field(record, "p");
  if (!ZDHelperRules::isDecimal(pet)) {
    zdsh_setImage(widget("g_userdetail_petimg"), "pet_s_none.png", kit::ui::ImageView::TextureResType::LOCAL, false);
  } else {
    zdsh_setPetImage(widget("g_userdetail_petimg"), pet, "small");
    qm_safeSetVisible(widget("g_userdetail_petimg"), true);
  }

  // Titles: the highest first, each with the day it was reached.
  if (auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_userdetail_titlelist")) {
    list->removeAllItems();
    const picojson::object* titles = objectAt(info, "titles");
    const std::vector<QMCSVData::Row> rows = mstTitle ? mstTitle->getDataAll() : std::vector<QMCSVData::Row>();
    // Walks the title table from its last row to its first, so "highest first" rests on the table
    // being in ascending order. The test comes before the decrement: three rows give i = 2, 1, 0.
    // Without titles the loop does not start.
    for (size_t i = rows.size(); titles && i-- > 0;) {
      auto reached = titles->find(qm_mvss(rows[i], "id", ""));
      // Titles the player has not reached are passed over before a list item is made for them.
      if (reached == titles->end()) continue;
      kit::Node* panel = qm_pushAndGetListModel(list);
      panel = panel ? panel->getChildByName("Panel") : nullptr;
      if (!panel) continue;
      stripe(panel, i % 2 == 0);
      zdsh_setTextForScore(mstTitle.get(), panel->getChildByName("title"),
                           qm_stoi64r(qm_mvss(rows[i], "スコア", ""), 0));
      zdsh_setNodeText(panel->getChildByName("days"), dayText(timeOf(reached->second), created));
    }
    // The message takes the place of an empty list, so it is set after the loop has filled it.
    qm_safeSetVisible(widget("g_userdetail_msg1"), list->getItems().empty());
    zdsh_setupVerticalListUsingQMSmd(list, kit::Vec2(0, 0), 200, 50, "smd");
  }

  // Statues: newest first, one a completion time.
  if (auto* list = zdsh_widgetAs<kit::ui::ListView>(widgetNameMap, "g_userdetail_symbollist")) {
    list->removeAllItems();
    std::vector<std::pair<std::string, int64_t>> statues;
    if (const picojson::object* symbols = objectAt(info, "symbols"))
      for (const auto& [id, time] : *symbols) statues.emplace_back(id, timeOf(time));
    // unique below compares neighbours only, so equal times must stand next to each other first.
    // The stable sort keeps the id order of the JSON map among them, and the lowest id of a shared
    // time is the one that stays: 10101 at 500, 10201 at 700 and 10202 at 700 become 10201, then
    // 10101.
    std::stable_sort(statues.begin(), statues.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    statues.erase(std::unique(statues.begin(), statues.end(),
                              [](const auto& a, const auto& b) { return a.second == b.second; }),
                  statues.end());
    int filled = 0;
    for (const auto& [id, time] : statues) {
      kit::Node* panel = qm_pushAndGetListModel(list);
      panel = panel ? panel->getChildByName("Panel") : nullptr;
      // The id names a picture: only five digits fill the item.
      if (!panel || id.size() != 5 || !ZDHelperRules::isDecimal(id)) continue;
      // Counts just the statues that passed the check above, so skipped ids do not shift the
      // alternation of the stripes.
      stripe(panel, filled++ % 2 == 0);
      zdsh_setImage(panel->getChildByName("icon"), zddh_getSymbolImageName(id),
                    kit::ui::ImageView::TextureResType::LOCAL, false);
      // The first three digits are the key in the statue table and the last two are the level:
      // "10203" looks up the name of "102" and puts the prefix of level 3 before it. Without the
      // table the name is left empty and the prefix stands alone.
      const std::string name = mstSymbol ? mstSymbol->getVal(id.substr(0, 3), "名前") : "";
      zdsh_setNodeText(panel->getChildByName("title"), zddh_getSymbolNamePrefixByLevel(qm_stoir(id.substr(3, 2), 0)) + name);
      zdsh_setNodeText(panel->getChildByName("days"), dayText(time, created));
    }
    qm_safeSetVisible(widget("g_userdetail_msg2"), list->getItems().empty());
    zdsh_setupVerticalListUsingQMSmd(list, kit::Vec2(0, 0), 200, 50, "smd");
  }

  qm_setTapCallback(widget("g_stso_userdetail_btn_close"), [this] { closeUserDetail(); });
  kit::ui::Widget* remove = widget("g_stso_userdetail_btn_remove");
  // The player's own profile has nobody to unfollow.
  zdsh_setBtnEnable(remove, !own);
  // Holds its own copy of userId, because the tap comes long after the reference passed to
  // drawUserDetail may have ended.
  qm_setTapCallback(remove, [this, userId] {
    QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_OK");
    askThenDo("", "s132", "s025", [this, userId] {
      // The follow is taken out of the user data and saved before the sync starts. The ranking is
      // redrawn and the message shown from the sync's callback, so both come after it, and closing
      // the message closes the profile.
      ZDUserData::getInstance()->removeFollow(userId);
      ZDUserData::getInstance()->saveInBackground([] {});
      syncFollows([this] {
        drawRankingList("follow");
        zdsh_showMessageBox(widgetNameMap, QMStrings::getString("s133"),
                            zdsh_MessageBoxCloseCallback([this](bool) { closeUserDetail(); }));
      });
    });
  });
}

// Reached from the close button and from the message after an unfollow, so the cancel event is
// sent in both cases.
void ZDSceneHome::closeUserDetail() {
  QMGameEvent::getInstance()->sendEvent("GAME_EVENT_BTN_CANCEL");
  // The ranking page is made visible before the profile starts to hide, so that it is already
  // there underneath.
  qm_safeSetVisible(page("名声ランキング"), true);
  hideWidget(page(kPage), "ユーザ詳細消える");
}
