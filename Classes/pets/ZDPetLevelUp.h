#pragma once
// The rules behind a pet's level-up panel and its awakening rolls.
#include <random>
#include <string>
#include <vector>

class QMCSVData;
class ZDMstPet;

// The random engine of the awakening rolls, seeded once per process.
std::mt19937& zdpl_kakuseiEngine();

// The effect lines of a level-up from level `before` to `after`: for each of
// the four slots whose effect differs, "s094" + an ideographic space + the
// new effect's name when the slot opens, else the old name, an arrow and the
// new name. Lines of opened slots come first. A changed effect inherits the
// old one's awakening count, which is written and saved at once, so that the
// count survives whatever happens to the roll after the panel.
std::vector<std::string> zdpl_levelUpKoukaLines(const ZDMstPet* pets, const QMCSVData* koukaTable,
                                                const std::string& userPetId, int before, int after);
