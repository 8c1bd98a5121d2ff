/*
 * Keeps the player's progress in string maps, each under its own key in the store. Changes either
 * read a map, edit the copy and write it back whole, or replace one entry through
 * overrideDictonaryValue. Counts and bit masks are held as decimal text and read through
 * dictionaryInt. Daily records carry the date text from today(), so a record from another day
 * stops matching without a separate reset. Collection items and medals share one number per field
 * with their reward bits, which orFieldBits adds to.
 */
#include <algorithm>

#include "ZDGameCommon.h"
#include "data/ZDUserData.h"
#include "data/ZDUserDataHelpers.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMDebugConfig.h"

namespace {

// Lives as long as the program, so a reference to a lookup's result, as in isFlag, stays valid
// even if the fallback itself comes back.
const std::string kEmpty;

std::string today() { return qm_getYYYYMMDDFromTimestamp(static_cast<time_t>(zdud::now())); }

// The "received" bit of a time-attack medal's reward.
int medalRewardBit(int medalBit) {
  if (medalBit == ZDGameCommon::ID_TIMEATTACK_MEDAL_2) return 16;
  if (medalBit == ZDGameCommon::ID_TIMEATTACK_MEDAL_3) return 32;
  // Every value other than medals 2 and 3 ends here, so an unrecognised medal shares reward bit 8.
  return 8;
}

// The same number as the fallback in medalRewardBit, without a clash: this one goes into
// "collectionItems", that one into "timeattackMedals".
const int kCollectionRewardBit = 8;

}  // namespace

// --- flags --------------------------------------------------------------------------

bool ZDUserData::isFlag(const std::string& name) {
  // A name outside USER_FLAGS reads as off, even if the store or the debug settings hold a value
  // for it.
  if (!ZDGameCommon::USER_FLAGS.count(name)) return false;
  if (QMDebugConfig::isCreated()) {
    QMDebugConfig* debug = QMDebugConfig::getInstance();
    // An override needs both the general switch and an entry for this flag; without either, the
    // stored value decides.
    if (debug->getBool("フラグ上書き") && debug->hasKey("flag_" + name)) return debug->getBool("flag_" + name);
  }
  const std::string& value = qm_mvss(store->getDictionary("flags"), name, kEmpty);
  return !value.empty() && value != "0";
}

void ZDUserData::setFlag(const std::string& name, bool on) {
  if (!ZDGameCommon::USER_FLAGS.count(name)) return;
  StringMap flags = store->getDictionary("flags");
  if (on) {
    flags[name] = "1";
  } else {
    // Off is kept as a missing entry; isFlag reads that the same as an empty text or "0".
    flags.erase(name);
  }
  store->setDictionary("flags", flags);
}

// --- quests -------------------------------------------------------------------------

void ZDUserData::addClearedQuestId(const std::string& questId) {
  // Text that does not read as a number falls back to 0, so it is refused together with "0" and
  // the empty id.
  if (questId.empty() || qm_stoir(questId, 0) == 0) return;
  overrideDictonaryValue("clearedQuestIds", questId, qm_i64tos(zdud::now()));
}

ZDUserData::StringList ZDUserData::getClearedQuestIds() {
  StringList ids;
  for (const auto& entry : store->getDictionary("clearedQuestIds")) ids.push_back(entry.first);
  // The order is that of text, not of numbers: "10" comes before "9".
  std::sort(ids.begin(), ids.end());
  return ids;
}

ZDUserData::StringMap ZDUserData::getDailyQuestData() { return store->getDictionary("dailyquest"); }

void ZDUserData::increaseQuestDailyValue(const std::string& dailyQuestId, int delta) {
  const std::string date = today();
  StringMap daily = store->getDictionary("dailyquest");
  // The sum is made in 64 bits and clamped before it is stored, so it cannot wrap. With 3 stored
  // for today, a delta of 2 gives 5; with 3 stored under another date, it gives 2.
  int64_t value = delta;
  if (qm_mvss(daily, dailyQuestId + "_date", kEmpty) == date) {
    value += qm_stoir(qm_mvss(daily, dailyQuestId + "_val", kEmpty), 0);
  }
  daily[dailyQuestId + "_date"] = date;
  daily[dailyQuestId + "_val"] = qm_itos(zdud::clamp(value, zdud::kIntMin, zdud::kIntMax));
  store->setDictionary("dailyquest", daily);
}

void ZDUserData::setGainedQuestDailyRewards(const std::string& dailyQuestId) {
  const std::string date = today();
  StringMap daily = store->getDictionary("dailyquest");
  daily[dailyQuestId + "_gained"] = date;
  daily[dailyQuestId + "_date"] = date;
  store->setDictionary("dailyquest", daily);
}

bool ZDUserData::isGainedQuestDailyRewards(const std::string& dailyQuestId) {
  const std::string date = today();
  const StringMap& daily = store->getDictionary("dailyquest");
  // Both stamps must be today's. When increaseQuestDailyValue opens a new day it renews only
  // "_date", so the older "_gained" no longer counts.
  return qm_mvss(daily, dailyQuestId + "_date", kEmpty) == date &&
         qm_mvss(daily, dailyQuestId + "_gained", kEmpty) == date;
}

ZDUserData::StringMap ZDUserData::getEnabledExtraDailyIdx() { return store->getDictionary("enabledExtraDailyIdx"); }

void ZDUserData::addExtraDailyAvailable(int position) {
  overrideDictonaryValue("enabledExtraDailyIdx", qm_itos(position), "1");
}

// --- collections and medals ---------------------------------------------------------

int ZDUserData::dictionaryInt(const std::string& dictionaryKey, const std::string& fieldId) {
  return qm_stoir(qm_mvss(store->getDictionary(dictionaryKey), fieldId, kEmpty), 0);
}

void ZDUserData::orFieldBits(const std::string& dictionaryKey, const std::string& fieldId, int bits) {
  // Field ids that are not numbers are dropped silently, as is "-1", which equals the fallback.
  // Unlike quest ids, "0" is accepted.
  if (qm_stoir(fieldId, -1) == -1) return;
  // Bits are only ever added: a stored 1 with bits 8 becomes 9, and repeating the call leaves 9.
  overrideDictonaryValue(dictionaryKey, fieldId, qm_itos(dictionaryInt(dictionaryKey, fieldId) | bits));
}

bool ZDUserData::hasCollectionItem(const std::string& fieldId, int itemBit) {
  return (itemBit & dictionaryInt("collectionItems", fieldId)) > 0;
}

// Returned in item order; a field with no entry reads as 0 and so yields all three bits.
std::vector<int> ZDUserData::getUnknownCollectionIds(const std::string& fieldId) {
  std::vector<int> unknown;
  for (int bit : {ZDGameCommon::ID_COLLECTION_ITEM_1, ZDGameCommon::ID_COLLECTION_ITEM_2,
                  ZDGameCommon::ID_COLLECTION_ITEM_3}) {
    if (!hasCollectionItem(fieldId, bit)) unknown.push_back(bit);
  }
  return unknown;
}

bool ZDUserData::isReceivedCollectionItemRewards(const std::string& fieldId) {
  return (dictionaryInt("collectionItems", fieldId) & kCollectionRewardBit) != 0;
}

void ZDUserData::addCollectionItem(const std::string& fieldId, int itemBit) {
  orFieldBits("collectionItems", fieldId, itemBit);
}

void ZDUserData::setReceivedCollectionItemRewards(const std::string& fieldId) {
  orFieldBits("collectionItems", fieldId, kCollectionRewardBit);
}

bool ZDUserData::hasTimeAttackMedal(const std::string& fieldId, int medalBit) {
  return (medalBit & dictionaryInt("timeattackMedals", fieldId)) > 0;
}

bool ZDUserData::isReceivedTimeAttackRewards(const std::string& fieldId, int medalBit) {
  // Looks only at the reward bit; whether the medal itself is held is a separate question for
  // hasTimeAttackMedal.
  return (dictionaryInt("timeattackMedals", fieldId) & medalRewardBit(medalBit)) != 0;
}

void ZDUserData::addTimeAttackMedal(const std::string& fieldId, int medalBit) {
  orFieldBits("timeattackMedals", fieldId, medalBit);
}

void ZDUserData::setReceivedTimeAttackMedalRewards(const std::string& fieldId, int medalBit) {
  orFieldBits("timeattackMedals", fieldId, medalRewardBit(medalBit));
}

// --- statues, pits and gacha tickets -------------------------------------------------

ZDUserData::StringMap ZDUserData::getSymbolData() { return store->getDictionary("symbols"); }

void ZDUserData::addSymbol(const std::string& symbolId) {
  // Keeps the time of the first addition; a repeat must not replace it.
  if (store->getDictionary("symbols").count(symbolId)) return;
  overrideDictonaryValue("symbols", symbolId, qm_i64tos(zdud::now()));
}

void ZDUserData::increaseNumPitUsed(const std::string& pitKey, int n) {
  // Widened before adding, so a large n cannot overflow int ahead of the clamp.
  const int64_t used = static_cast<int64_t>(dictionaryInt("pit_num_used", pitKey)) + n;
  overrideDictonaryValue("pit_num_used", pitKey, qm_itos(zdud::clamp(used, zdud::kIntMin, zdud::kIntMax)));
}

int ZDUserData::rareUpQuantity(const std::string& dictionaryKey, const std::string& a, const std::string& b) {
  // The two parts form one key, "12" and "3" giving "12_3"; increaseRareUp has to build it the
  // same way.
  return dictionaryInt(dictionaryKey, a + "_" + b);
}

void ZDUserData::increaseRareUp(const std::string& dictionaryKey, const std::string& a, const std::string& b,
                                int n) {
  const std::string key = a + "_" + b;
  const int64_t quantity = static_cast<int64_t>(rareUpQuantity(dictionaryKey, a, b)) + n;
  StringMap tickets = store->getDictionary(dictionaryKey);
  // Used-up tickets lose their entry, which then reads as 0: 2 held with n = -5 gives -3, and the
  // key is erased.
  if (quantity < 1) {
    tickets.erase(key);
  } else {
    tickets[key] = qm_itos(zdud::clamp(quantity, 1, zdud::kIntMax));
  }
  store->setDictionary(dictionaryKey, tickets);
}

int ZDUserData::getQuantityGachaRareUpNormal(const std::string& a, const std::string& b) {
  return rareUpQuantity("gacha_perup_n", a, b);
}

int ZDUserData::getQuantityGachaRareUpGreat(const std::string& a, const std::string& b) {
  return rareUpQuantity("gacha_perup_g", a, b);
}

void ZDUserData::increaseQuantityGachaRareUpNormal(const std::string& a, const std::string& b, int n) {
  increaseRareUp("gacha_perup_n", a, b, n);
}

void ZDUserData::increaseQuantityGachaRareUpGreat(const std::string& a, const std::string& b, int n) {
  increaseRareUp("gacha_perup_g", a, b, n);
}
