#pragma once
// What the field screens share about a field's rewards: the columns of the
// three time-attack medals, and the name and count text of a reward item.
#include <string>
#include <vector>

class ZDSceneHome;

// One time-attack medal: its bit, the columns of its reward and of its
// threshold ("" for the time limit's medal) and its picture.
struct ZDFieldMedal {
  int bit;
  const char* rewardIdColumn;
  const char* rewardCountColumn;
  const char* thresholdColumn;
  const char* picture;
};
// The medals in the order 1, 2, 4.
const std::vector<ZDFieldMedal>& zdmine_fieldMedals();

// A reward's name and count: coins ("20") are named by their count followed
// by the text "s060", tools and pets by their masters' "名前", other items
// by "MstPlayerItem" or else "MstBlock". Coins and tools show no count; a
// pet keeps its count only with petCountKept.
struct ZDRewardName {
  std::string name;
  std::string count;
};
ZDRewardName zdmine_rewardName(const ZDSceneHome& home, const std::string& itemId, const std::string& count,
                               bool petCountKept);
