/*
 * Reads the tips table, keeps one weight per tip id, and draws a tip by handing those weights and
 * the caller's generator to the ratio helper; pick has nothing to draw until load has succeeded.
 */
#include "shell/ZDSceneTips.h"

#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"

ZDSceneTips::ZDSceneTips() = default;
ZDSceneTips::~ZDSceneTips() = default;

bool ZDSceneTips::load() {
  auto table = std::make_unique<QMCSVData>("MstTips.csv");
  // Cleared before the load is tested, so a failed reload leaves no weights without a table.
  weights_.clear();
  if (table->loadFailed) {
    table_.reset();
    return false;
  }
  for (const auto& row : table->getDataAll()) {
    const int id = qm_stoir(qm_mvss(row, "id", ""), 0);
    const int weight = qm_stoir(qm_mvss(row, "比重", ""), 0);
    weights_.emplace(id, weight);
  }
  table_ = std::move(table);
  return true;
}

bool ZDSceneTips::pick(std::mt19937& generator, std::string& title, std::string& body) const {
  if (!table_ || weights_.empty()) return false;
  const std::string id = qm_itos(qm_getTargetByRatioData(weights_, generator));
  title = table_->getVal(id, "タイトル");
  body = table_->getVal(id, "内容");
  return true;
}

unsigned zdsh_randomSeed() {
  std::random_device device("default");
  return device();
}
