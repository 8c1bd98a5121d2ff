#pragma once
// The game's typed view of the player's saved document. Every operation goes
// straight to the user-data store; nothing is copied or saved here. Callers
// change what they need and then call saveInBackground once.
//
// Limits are kept by clamping, silently: coins 0 to MAX_COIN, crystals 0 to
// MAX_DIA, each item 0 to MAX_NUM_ITEM, pit digs and feeds 0 to 10, hearts 0
// to "maxHeart". Sums are formed in 64 bits before they are clamped.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/ZDPlayData.h"
#include "foundation/services/IQMUserData.h"

class ZDUserData {
 public:
  using StringList = std::vector<std::string>;
  using StringMap = std::unordered_map<std::string, std::string>;
  using ItemList = std::vector<std::pair<std::string, std::string>>;

  // Replaces any earlier instance (and its cache) by one over the store,
  // which is not owned.
  static ZDUserData* createInstance(IQMUserData* store);
  // The instance, or null after the library's assertion line.
  static ZDUserData* getInstance();

  // --- the document -----------------------------------------------------------------
  IQMUserData* getData() const { return store; }
  // The user file's bytes as stored when the store is the local file store;
  // the caller frees them with delete[]. Null (size 0) otherwise.
  unsigned char* getFileData(size_t* size);
  bool writeToFile(const unsigned char* bytes, size_t length);
  // Saves the whole document, then calls the callback. With the debug
  // switches that keep the user data unsaved the callback is called at once.
  void saveInBackground(std::function<void()> callback);
  void overrideDictonaryValue(const std::string& dictionaryKey, const std::string& entryKey,
                              const std::string& value);

  // --- the player -------------------------------------------------------------------
  int64_t getPlayerExp();
  int64_t getScore();
  void setScore(int64_t score);
  int getNumHeart();
  int getMaxHeart();
  // Gains restart the heart refill; so does the first heart spent from a
  // full stock.
  void increaseHeart(int delta);
  int getCoin();
  void increaseCoin(int delta);
  int getDia();
  void setDia(int value);
  int getConnectionSequence();
  void updateConnectionSequence();
  std::string getUserNumber();
  void setUserNumber(const std::string& number);
  std::string getUserIdentifier();
  void setUserIdentifier(const std::string& identifier);
  std::string getName();
  void setName(const std::string& name);
  int getNumPitAvailable();
  void setNumPitAvailable(int n);
  int getUserQuestLevel();
  void setUserQuestLevel(int level);
  int64_t getGachaSeed();
  void updateGachaSeed();

  // --- items ------------------------------------------------------------------------
  // The "items" dictionary of the store singleton.
  static const StringMap& getPlayerItemSets();
  int getNumPlayerItem(const std::string& itemId);
  bool isGainedOnce(const std::string& itemId);
  void increasePlayerItem(const std::string& itemId, int delta);
  // (id, count text) pairs sorted by id as text.
  ItemList getPlayerItemsOrderedById();
  ItemList getUserKousekiList();
  ItemList getUserMineralList();
  // Three-digit mineral ids held in any quality, numerically ascending.
  StringList getKousekiIdsGainedOnce(bool allMinerals);

  // --- tools ------------------------------------------------------------------------
  StringList getToolIds();
  // There is one tool set; the index is not used.
  StringList getToolSetIds(int setIndex);
  void setToolIdToToolSet(const std::string& toolId, int setIndex, int slot);
  int getToolLv(const std::string& toolId);
  void addTool(const std::string& toolId);
  void removeTool(const std::string& toolId);

  // --- lists ------------------------------------------------------------------------
  StringList getFollow();
  void addFollow(const std::string& userNumber);
  void removeFollow(const std::string& userNumber);
  StringList getReceipts();
  void addReceipt(const std::string& receipt);
  void removeReceipt(const std::string& receipt);
  StringList getReadNews();
  void addReadNews(const std::string& newsId);
  StringMap getUncommits();
  void addUncommit(const std::string& key, int value);
  void removeUncommit(const std::string& key);

  // --- pets -------------------------------------------------------------------------
  StringList getUserPetIdsAll();
  std::string getPetIdFromUserPetId(const std::string& userPetId);
  int getPetExp(const std::string& userPetId);
  // The new experience, stopped at the amount that reaches the level cap;
  // 0 and no change for a pet without experience entry.
  int increasePetExp(const std::string& userPetId, int delta);
  int getPetMaxLv(const std::string& userPetId);
  void setPetMaxLv(const std::string& userPetId, int level);
  int getPetGrowRank(const std::string& userPetId);
  int getPetKakuseiRank(const std::string& userPetId);
  // A pet without a count gets a full one written.
  int getPetNumFeed(const std::string& userPetId);
  void decreaseNumFeed(const std::string& userPetId);
  // The parsed awakening record. The reference stays valid for the life of
  // the instance and always shows the pet's map as last read or written
  // here; it is read again whenever the stored record changed.
  const ZDPetKakuseiData& getPetKakuseiData(const std::string& userPetId);
  void setPetKakuseiData(const std::string& userPetId, const ZDPetKakuseiData& data);
  // Awakening counts summed with each effect group counted once.
  int getNumTotalKakusei(const std::string& userPetId);
  static int getNumTotalKakusei(const ZDPetKakuseiData& data);
  // Ranks outside 1 to 6 are drawn from the tuning weights. The new user pet
  // id, or "" when the species is no number.
  std::string addPet(const std::string& petId, const std::string& type, int growRank, int kakuseiRank);
  std::string addPet(const std::string& petId, const std::string& type);
  bool removePet(const std::string& userPetId);
  void removePets(const StringList& userPetIds);
  int getPetCurrentSetIndex();
  void setCurrentPetSetIndex(int index);
  StringList getPetSetIds(int setIndex);
  StringList getCurrentPetSetIds();
  int getPetIdx(const std::string& userPetId);
  void setUserPetIdToPetSet(const std::string& userPetId, int setIndex, int slot);

  // --- progress records ---------------------------------------------------------------
  bool isFlag(const std::string& name);
  void setFlag(const std::string& name, bool on);
  void addClearedQuestId(const std::string& questId);
  StringList getClearedQuestIds();
  StringMap getDailyQuestData();
  void increaseQuestDailyValue(const std::string& dailyQuestId, int delta);
  void setGainedQuestDailyRewards(const std::string& dailyQuestId);
  bool isGainedQuestDailyRewards(const std::string& dailyQuestId);
  StringMap getEnabledExtraDailyIdx();
  void addExtraDailyAvailable(int position);
  bool hasCollectionItem(const std::string& fieldId, int itemBit);
  std::vector<int> getUnknownCollectionIds(const std::string& fieldId);
  bool isReceivedCollectionItemRewards(const std::string& fieldId);
  void addCollectionItem(const std::string& fieldId, int itemBit);
  void setReceivedCollectionItemRewards(const std::string& fieldId);
  bool hasTimeAttackMedal(const std::string& fieldId, int medalBit);
  bool isReceivedTimeAttackRewards(const std::string& fieldId, int medalBit);
  void addTimeAttackMedal(const std::string& fieldId, int medalBit);
  void setReceivedTimeAttackMedalRewards(const std::string& fieldId, int medalBit);
  StringMap getSymbolData();
  void addSymbol(const std::string& symbolId);
  void increaseNumPitUsed(const std::string& pitKey, int n);
  int getQuantityGachaRareUpNormal(const std::string& a, const std::string& b);
  int getQuantityGachaRareUpGreat(const std::string& a, const std::string& b);
  void increaseQuantityGachaRareUpNormal(const std::string& a, const std::string& b, int n);
  void increaseQuantityGachaRareUpGreat(const std::string& a, const std::string& b, int n);

  // --- refill over time -----------------------------------------------------------------
  // Units added since the stored refill time; a clock set back by more than
  // three days freezes the stock and tells the player.
  int heartRecovery();
  int pitAvlRecovery();
  void petNumFeedRecovery();

 private:
  explicit ZDUserData(IQMUserData* store);

  struct KakuseiCacheEntry {
    std::string record;  // the stored text the map was parsed from
    ZDPetKakuseiData data;
  };

  // The number under the entry key of a dictionary, 0 when missing.
  int dictionaryInt(const std::string& dictionaryKey, const std::string& entryKey);
  // Adds bits to a field's bit set; nothing when the field id is no number.
  void orFieldBits(const std::string& dictionaryKey, const std::string& fieldId, int bits);
  int rareUpQuantity(const std::string& dictionaryKey, const std::string& a, const std::string& b);
  void increaseRareUp(const std::string& dictionaryKey, const std::string& a, const std::string& b, int n);
  int refill(const std::string& countKey, int limit, const std::string& timeKey, int intervalMinutes);
  ItemList itemsInRange(int low, int high);
  // Brings every cached awakening map in line with the stored records, in place.
  void refreshKakuseiCache();

  IQMUserData* store;
  std::unordered_map<std::string, KakuseiCacheEntry> kakuseiCache;

  static std::unique_ptr<ZDUserData> instance;
};

// The forbidden-word check of a new player name; every text passes.
bool zdsh_checkNGWord(const std::string& name);
