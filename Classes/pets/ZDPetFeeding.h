#pragma once
// The rules of feeding a pet, apart from the feed pane that shows them: the
// experience a food gives, the levels a gain crosses, the hunger display's
// figures, the gauge preview while a food hovers over the pet, the medicine
// refill and the reminder's delay.
#include <string>

class QMCSVData;
class ZDMstPet;

// The experience the food (a jewel's player-item id) gives the pet: its
// feeding experience, times "好物のえさやり経験値倍率" when the jewel is the
// pet's favourite. Shown and added as its whole part.
float zdpf_getFoodExp(const QMCSVData* mineralTable, const ZDMstPet* pets, const std::string& userPetId,
                      const std::string& playerItemId);

// The entries of the pet experience table, from the level of `oldExp` on,
// that `newExp` reaches: the levels a gain crossed.
int zdpf_countLevelsCrossed(int oldExp, int newExp);

// The hunger icon's suffix for n feeds: "01" full, "03" none, "02" between.
std::string zdpf_hungerIconSuffix(int numFeed);
// The hunger gauge's percent for n feeds, truncated: (10 - n) / 10 x 100.
int zdpf_hungerPercent(int numFeed);
// The satiety gauge's texture for the percent.
std::string zdpf_satietyGaugeImage(int percent);

// The back gauge's percent while a food of `foodExp` hovers over a pet of
// experience `exp` at `level` with `numFeed` feeds, after `hoverTime`
// seconds: it grows from the present progress to the progress after the
// feed over half a second. 0 when the level's two bounds are equal (the top
// level), so that nothing divides by zero.
float zdpf_previewPercent(int numFeed, int level, int exp, int foodExp, float hoverTime);

// Pet medicine: five feeds more, at most the full count, and one medicine
// used. False and nothing changed when the pet has no feed entry.
bool zdpf_usePetMedicine(const std::string& userPetId);

// Seconds until the reminder after a feed that left `numFeed` feeds: 15
// minutes for each missing feed, at least one.
int zdpf_feedReminderDelay(int numFeed);
