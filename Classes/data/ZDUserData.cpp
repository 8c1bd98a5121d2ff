/*
 * Reads and changes the player's saved document: hearts, coins, items, tools and several id lists,
 * each kept under a text key of one user-data store. A change to a dictionary or list fetches it
 * as a local copy, edits that copy and hands it back with setDictionary or setArray; without that
 * last call the edit is lost. Numbers inside dictionaries are decimal texts, and a missing entry
 * reads as 0. createInstance has to run before getInstance, and saving is a separate step that the
 * caller starts with saveInBackground once its changes are done.
 */
#include "data/ZDUserData.h"

#include <algorithm>
#include <set>

#include "ZDGameCommon.h"
#include "data/ZDUserDataHelpers.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/services/QMUserDataLocal.h"
#include "kit/Log.h"

std::unique_ptr<ZDUserData> ZDUserData::instance;

namespace {

const std::string kEmpty;

// Takes out all copies of the text. std::remove only moves the kept elements forward, so erase
// must cut off the tail. The text must not refer to an element of the list itself, because
// elements are moved while it is still being compared.
void removeAll(std::vector<std::string>& list, const std::string& text) {
  list.erase(std::remove(list.begin(), list.end(), text), list.end());
}

}  // namespace

// The 10 is a starting bucket count for the awakening cache, not a limit on its entries.
ZDUserData::ZDUserData(IQMUserData* userData) : store(userData), kakuseiCache(10) {}

// The old instance is destroyed before the new one is built, so pointers to it and references into
// its awakening cache are dead after this call.
ZDUserData* ZDUserData::createInstance(IQMUserData* userData) {
  instance.reset();
  instance.reset(new ZDUserData(userData));
  return instance.get();
}

ZDUserData* ZDUserData::getInstance() {
  if (!instance) {
    kit::log("%s", "[QMAssert]\nyou must call createInstance() first.");
    return nullptr;
  }
  return instance.get();
}

// --- the document -------------------------------------------------------------------

unsigned char* ZDUserData::getFileData(size_t* size) {
  // Zeroed first, so that a caller who gets null because the store is of another kind also reads a
  // size of 0.
  if (size) *size = 0;
  auto* local = dynamic_cast<QMUserDataLocal*>(store);
  if (!local) return nullptr;
  return local->getFileData(size);
}

bool ZDUserData::writeToFile(const unsigned char* bytes, size_t length) {
  return store->writeToFile(bytes, length);
}

// Either debug switch skips the store altogether, and the callback then runs inside this call,
// before it returns. Callers must therefore be ready for both an immediate and a later callback.
void ZDUserData::saveInBackground(std::function<void()> callback) {
  if (QMDebugConfig::isCreated()) {
    QMDebugConfig* debug = QMDebugConfig::getInstance();
    if (debug->getBool("ユーザデータを保存しない") || debug->getBool("バンドルされたユーザデータを使用する")) {
      if (callback) callback();
      return;
    }
  }
  // An empty std::function throws when called, so a callback that does nothing stands in for a
  // missing one.
  store->saveInBackground(callback ? callback : [] {});
}

void ZDUserData::overrideDictonaryValue(const std::string& dictionaryKey, const std::string& entryKey,
                                        const std::string& value) {
  StringMap dictionary = store->getDictionary(dictionaryKey);
  // emplace leaves an existing key untouched, so the old entry has to go first or the new value
  // would be ignored.
  dictionary.erase(entryKey);
  dictionary.emplace(entryKey, value);
  store->setDictionary(dictionaryKey, dictionary);
}

// --- the player ---------------------------------------------------------------------

int64_t ZDUserData::getPlayerExp() { return store->getInt64("exp"); }
int64_t ZDUserData::getScore() { return store->getInt64("score"); }
// Stored as given: unlike coins and crystals, the score has no limits applied here.
void ZDUserData::setScore(int64_t score) { store->setInt64("score", score); }
int ZDUserData::getNumHeart() { return store->getInt("heart"); }
int ZDUserData::getMaxHeart() { return store->getInt("maxHeart"); }

void ZDUserData::increaseHeart(int delta) {
  const int maxHeart = getMaxHeart();
  const int hearts = zdud::clamp(static_cast<int64_t>(getNumHeart()) + delta, 0, maxHeart);
  // The stamp is the time the refill counts from. With a maximum of 5, going from 5 to 4 starts
  // the wait now, while going from 4 to 3 leaves the stamp alone, so the time already waited is
  // not lost.
  if (delta > 0 || hearts == maxHeart - 1) {
    store->setString("last_heart_recovered_ts", qm_i64tos(zdud::now()));
  }
  store->setInt("heart", hearts);
}

int ZDUserData::getCoin() { return store->getInt("coin"); }

void ZDUserData::increaseCoin(int delta) {
  // The sum is formed in 64 bits, so a large delta cannot overflow before the clamp. Spending more
  // than is held ends at 0 without an error, so callers must check the balance first.
  store->setInt("coin", zdud::clamp(static_cast<int64_t>(getCoin()) + delta, 0, ZDGameCommon::MAX_COIN));
}

int ZDUserData::getDia() { return store->getInt("dia"); }
void ZDUserData::setDia(int value) { store->setInt("dia", zdud::clamp(value, 0, ZDGameCommon::MAX_DIA)); }
int ZDUserData::getConnectionSequence() { return store->getInt("connection_seq"); }

void ZDUserData::updateConnectionSequence() {
  // The sequence starts again at 0 once it would leave the int range.
  const int64_t next = static_cast<int64_t>(getConnectionSequence()) + 1;
  // A stored 2147483647 gives 2147483648, which is above the limit and becomes 0; a negative
  // result is also replaced by 0.
  store->setInt("connection_seq", next > zdud::kIntMax || next < 0 ? 0 : static_cast<int>(next));
}

std::string ZDUserData::getUserNumber() { return store->getString("userid"); }
void ZDUserData::setUserNumber(const std::string& number) { store->setString("userid", number); }
std::string ZDUserData::getUserIdentifier() { return store->getString("uuid"); }
void ZDUserData::setUserIdentifier(const std::string& identifier) { store->setString("uuid", identifier); }
std::string ZDUserData::getName() { return store->getString("name"); }
void ZDUserData::setName(const std::string& name) { store->setString("name", name); }
int ZDUserData::getNumPitAvailable() { return store->getInt("num_pit_avl"); }

void ZDUserData::setNumPitAvailable(int n) {
  store->setInt("num_pit_avl", zdud::clamp(n, 0, ZDGameCommon::MAX_NUM_PIT_AVL));
}

int ZDUserData::getUserQuestLevel() { return store->getInt("qlv"); }
void ZDUserData::setUserQuestLevel(int level) { store->setInt("qlv", level); }
// Falls back to 1, not 0, when no usable seed is stored.
int64_t ZDUserData::getGachaSeed() { return qm_stoi64r(store->getString("gacha_seed"), 1); }
// The seed is the current time in whole seconds, so two updates within one second give the same
// seed.
void ZDUserData::updateGachaSeed() { store->setString("gacha_seed", qm_i64tos(zdud::now())); }

bool zdsh_checkNGWord(const std::string&) { return true; }

// --- items --------------------------------------------------------------------------

const ZDUserData::StringMap& ZDUserData::getPlayerItemSets() {
  // Gives the returned reference something lasting to point to when there is no local store. The
  // lookup goes to the QMUserDataLocal singleton and not to the member store, because this method
  // is static.
  static const StringMap none;
  QMUserDataLocal* local = QMUserDataLocal::getInstance();
  return local ? local->getDictionary("items") : none;
}

int ZDUserData::getNumPlayerItem(const std::string& itemId) {
  return qm_stoir(qm_mvss(store->getDictionary("items"), itemId, kEmpty), 0);
}

// Tests for the entry, not its count: an item used up to "0" still counts as gained, so entries
// must not be erased when the stock runs out.
bool ZDUserData::isGainedOnce(const std::string& itemId) { return store->getDictionary("items").count(itemId) > 0; }

void ZDUserData::increasePlayerItem(const std::string& itemId, int delta) {
  StringMap items = store->getDictionary("items");
  const int64_t held = qm_stoir(qm_mvss(items, itemId, kEmpty), 0);
  items[itemId] = qm_itos(zdud::clamp(held + delta, 0, ZDGameCommon::MAX_NUM_ITEM));
  store->setDictionary("items", items);
  // "total_num" adds up what was received and never goes down here. It takes the full delta even
  // when the stock is clamped: with the stock already at MAX_NUM_ITEM, a gain of 5 leaves the
  // stock as it is and raises the total by 5.
  if (delta > 0) {
    StringMap totals = store->getDictionary("total_num");
    const int64_t total = qm_stoi64r(qm_mvss(totals, itemId, kEmpty), 0);
    totals[itemId] = qm_i64tos(total + delta);
    store->setDictionary("total_num", totals);
  }
}

ZDUserData::ItemList ZDUserData::getPlayerItemsOrderedById() {
  const StringMap& items = store->getDictionary("items");
  ItemList list(items.begin(), items.end());
  // The ids compare as text, so "10000" comes before "1001". Without the sort the order would be
  // that of the hash map.
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return list;
}

// Both bounds belong to the range. An id that is not a number reads as 0 and drops out, as the
// ranges used here start at 1000.
ZDUserData::ItemList ZDUserData::itemsInRange(int low, int high) {
  ItemList list = getPlayerItemsOrderedById();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const auto& item) {
                              const int id = qm_stoir(item.first, 0);
                              return id < low || id > high;
                            }),
             list.end());
  return list;
}

ZDUserData::ItemList ZDUserData::getUserKousekiList() { return itemsInRange(1000, 1999); }
ZDUserData::ItemList ZDUserData::getUserMineralList() { return itemsInRange(1000, 3999); }

// Cuts the quality digit off each id and collects the rest in a set, which removes repeats and
// sorts by number: "1051", "1052" and "1030" give "103", "105". Counts are not looked at, so an
// item used up to "0" still yields its mineral.
ZDUserData::StringList ZDUserData::getKousekiIdsGainedOnce(bool allMinerals) {
  std::set<int> ids;
  for (const auto& item : allMinerals ? getUserMineralList() : getUserKousekiList()) {
    if (item.first.size() == 4) ids.insert(qm_stoir(item.first.substr(0, 3), 0));
  }
  StringList list;
  for (int id : ids) list.push_back(qm_itos(id));
  return list;
}

// --- tools --------------------------------------------------------------------------

ZDUserData::StringList ZDUserData::getToolIds() { return store->getArray("tools"); }
ZDUserData::StringList ZDUserData::getToolSetIds(int) { return store->getArray("toolSets"); }

void ZDUserData::setToolIdToToolSet(const std::string& toolId, int, int slot) {
  StringList sets = store->getArray("toolSets");
  // A slot outside the stored array is ignored; the array is not made longer.
  if (slot < 0 || slot >= static_cast<int>(sets.size())) return;
  sets[slot] = toolId;
  store->setArray("toolSets", sets);
}

int ZDUserData::getToolLv(const std::string& toolId) {
  return qm_stoir(qm_mvss(store->getDictionary("toolLv"), toolId, kEmpty), 0);
}

// Ids that read as 0 and tools already owned are ignored. A new tool is also put into the first
// empty slot, but only while the number of owned tools, this one included, is within
// MAX_NUM_FIELD_TOOL.
void ZDUserData::addTool(const std::string& toolId) {
  if (qm_stoir(toolId, 0) == 0) return;
  StringList tools = store->getArray("tools");
  if (qm_vector_contains(tools, toolId)) return;
  tools.push_back(toolId);
  // Written before the slot search, because the returns below must not lose the new tool.
  store->setArray("tools", tools);
  if (tools.size() > static_cast<size_t>(ZDGameCommon::MAX_NUM_FIELD_TOOL)) return;
  StringList sets = store->getArray("toolSets");
  const size_t slots = std::min(sets.size(), static_cast<size_t>(ZDGameCommon::MAX_NUM_FIELD_TOOL));
  for (size_t i = 0; i < slots; ++i) {
    if (sets[i].empty()) {
      sets[i] = toolId;
      store->setArray("toolSets", sets);
      return;
    }
  }
}

void ZDUserData::removeTool(const std::string& toolId) {
  StringList tools = store->getArray("tools");
  removeAll(tools, toolId);
  store->setArray("tools", tools);
  // The level goes with the tool, so the same tool added again starts at level 0.
  StringMap levels = store->getDictionary("toolLv");
  levels.erase(toolId);
  store->setDictionary("toolLv", levels);
  StringList sets = store->getArray("toolSets");
  const size_t slots = std::min(sets.size(), static_cast<size_t>(ZDGameCommon::MAX_NUM_FIELD_TOOL));
  for (size_t i = 0; i < slots; ++i) {
    // The slot is blanked and not erased, so the other tools keep their positions.
    if (sets[i] == toolId) sets[i] = "";
  }
  store->setArray("toolSets", sets);
}

// --- lists --------------------------------------------------------------------------

ZDUserData::StringList ZDUserData::getFollow() { return store->getArray("follow"); }

// Appends without looking for an earlier entry; removeFollow takes out every copy.
void ZDUserData::addFollow(const std::string& userNumber) {
  StringList follow = store->getArray("follow");
  follow.push_back(userNumber);
  store->setArray("follow", follow);
}

void ZDUserData::removeFollow(const std::string& userNumber) {
  StringList follow = store->getArray("follow");
  removeAll(follow, userNumber);
  store->setArray("follow", follow);
}

ZDUserData::StringList ZDUserData::getReceipts() { return store->getArray("receipts"); }

void ZDUserData::addReceipt(const std::string& receipt) {
  if (receipt.empty()) return;
  StringList receipts = store->getArray("receipts");
  receipts.push_back(receipt);
  // Passing the list through qm_vector_unique keeps a receipt that is reported twice from being
  // listed twice.
  store->setArray("receipts", qm_vector_unique(receipts));
}

void ZDUserData::removeReceipt(const std::string& receipt) {
  StringList receipts = store->getArray("receipts");
  removeAll(receipts, receipt);
  store->setArray("receipts", receipts);
}

ZDUserData::StringList ZDUserData::getReadNews() { return store->getArray("news"); }

void ZDUserData::addReadNews(const std::string& newsId) {
  StringList news = store->getArray("news");
  // The entry at the front, the oldest, makes room before the new one is appended: 100 ids become
  // 99 and then 100 again.
  if (news.size() >= 100) news.erase(news.begin());
  news.push_back(newsId);
  store->setArray("news", qm_vector_unique(news));
}

ZDUserData::StringMap ZDUserData::getUncommits() { return store->getDictionary("uncommits"); }

// A second call with the same key replaces the value; it does not add to it.
void ZDUserData::addUncommit(const std::string& key, int value) {
  StringMap uncommits = store->getDictionary("uncommits");
  uncommits[key] = qm_itos(value);
  store->setDictionary("uncommits", uncommits);
}

void ZDUserData::removeUncommit(const std::string& key) {
  StringMap uncommits = store->getDictionary("uncommits");
  // The dictionary is written back only if the key was there.
  if (uncommits.erase(key) > 0) store->setDictionary("uncommits", uncommits);
}
