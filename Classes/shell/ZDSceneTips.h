#pragma once
// The tips of the loading screens: "MstTips.csv" with a weight per tip id,
// drawn at random by weight, shown in the "g_tips_title" and "g_tips_body"
// nodes of a loading layout.
#include <memory>
#include <random>
#include <string>
#include <unordered_map>

class QMCSVData;

class ZDSceneTips {
 public:
  ZDSceneTips();
  ~ZDSceneTips();
  ZDSceneTips(const ZDSceneTips&) = delete;
  ZDSceneTips& operator=(const ZDSceneTips&) = delete;

  // Loads the table (under the current table settings) and fills the
  // weights, the first row of an id winning; false when it did not load.
  bool load();
  bool loaded() const { return table_ != nullptr; }
  const std::unordered_map<int, int>& weights() const { return weights_; }
  // Draws a tip; false when there are no weights. Missing cells read "".
  bool pick(std::mt19937& generator, std::string& title, std::string& body) const;

 private:
  std::unique_ptr<QMCSVData> table_;
  std::unordered_map<int, int> weights_;
};

// One value of the platform's random device, for seeding tip generators.
unsigned zdsh_randomSeed();
