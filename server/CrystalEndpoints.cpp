// Crystal spending ("checkonly", "modefy"), crystals and medals of a
// present, and store receipts. The answers are lists:
//   dec      [result, con_seq, message, dia]
//   inc      [result, con_seq, present id, dia, medals]
//   purchase [result, con_seq, crystals credited, dia]
// Every count answered is the one stored.
// Each answer's con_seq is the request's own sequence (checkSequence), so
// the client's own advances, after answers and between requests, stay in
// step; a request behind the last sequence seen is refused.
#include <algorithm>

#include "ZDGameCommon.h"
#include "server/Endpoints.h"

namespace qmserver {

namespace {

std::string str(int64_t v) { return std::to_string(v); }

// held + added kept within 0 to cap, whatever the two (a present's count
// comes from its grant), without overflow.
int64_t cappedSum(int64_t held, int64_t added, int64_t cap) {
  held = std::clamp<int64_t>(held, 0, cap);
  added = std::clamp<int64_t>(added, 0, cap);
  return std::min(cap, held + added);
}

void spend(Player& p, int64_t num) {
  // Free crystals go first; the bought part only when they run out.
  const int64_t free = p.dia - p.diaPaid;
  const int64_t fromPaid = std::max<int64_t>(0, num - free);
  p.diaPaid -= fromPaid;
  p.dia -= num;
}

Answer decrease(Call& call) {
  Player& p = *call.player;
  const std::string type = call.path.piece("type");
  const auto num = parseInteger(call.path.piece("num"));
  const std::string ts = call.path.piece("ts");
  if ((type != "checkonly" && type != "modefy") || !num || *num <= 0 || ts.empty() ||
      !withinLimits(call, {{"ts", kMaxSpendingKeyBytes}}))
    return badRequest();

  const Sequence sequence = checkSequence(call);
  const int64_t seq = sequence.answer;
  if (!sequence.accepted) return listAnswer({"1", str(seq), "0", str(p.dia)}, call.shortenData);
  if (type == "modefy") {
    // A spending sent again under the same key is taken once: the repeat is
    // answered as taken, with its own sequence, so a client that lost the
    // first answer catches up even after advancing its sequence meanwhile.
    if (auto done = call.store.spending(p.uuid, ts))
      return listAnswer({"0", str(seq), str(done->num), str(p.dia)}, call.shortenData);
  }
  if (p.dia < *num || call.switches.refuseSpending()) return listAnswer({"1", str(seq), "0", str(p.dia)}, call.shortenData);

  if (type == "modefy") {
    spend(p, *num);
    call.store.addSpending(p.uuid, ts, Spending{*num, seq});
    call.store.savePlayer(p);
  }
  return listAnswer({"0", str(seq), str(*num), str(p.dia)}, call.shortenData);
}

Answer increase(Call& call) {
  Player& p = *call.player;
  const std::string id = call.path.piece("present_id");
  const auto presentId = parseInteger(id);
  auto present = presentId ? call.store.present(p.number, *presentId) : std::nullopt;
  const Sequence sequence = checkSequence(call);
  const int64_t seq = sequence.answer;
  if (!present || !sequence.accepted) return listAnswer({"1", str(seq), id, str(p.dia), "0"}, call.shortenData);

  // A present's crystals and medals are kept up to their caps, as the game
  // keeps its own; the answer's medals are those added to the count kept.
  int64_t medals = 0;
  if (present->type == "item" && present->targetId == "10") {
    p.dia = cappedSum(p.dia, present->num, kMaxDia);
  } else if (present->type == "item" &&
             present->targetId == std::to_string(ZDGameCommon::ID_PLAYER_ITEM_GACHA_MEDAL)) {
    const int64_t held = p.medals;
    p.medals = cappedSum(held, present->num, ZDGameCommon::MAX_NUM_ITEM);
    medals = std::max<int64_t>(0, p.medals - held);
  }
  call.store.removePresent(p.number, present->id);
  call.store.savePlayer(p);
  return listAnswer({"0", str(seq), id, str(p.dia), str(medals)}, call.shortenData);
}

// The crystals of a store product, 0 for an unknown one.
int64_t productCrystals(const std::string& productId) {
  const auto& ids = ZDGameCommon::INAPP_PRODUCT_IDS;
  for (size_t i = 0; i < ids.size() && i < ZDGameCommon::INAPP_NUM_DIA.size(); ++i)
    if (ids[i] == productId) return ZDGameCommon::INAPP_NUM_DIA[i];
  return 0;
}

// Result 0 credits the receipt whole, 1 refuses a receipt that names no
// known product, 2 refuses one already credited; all three are final (the
// client then drops the receipt). 3 refuses a receipt whose crystals do not
// all fit under kMaxDia: it is not marked credited, and the client keeps it
// and sends it again on its next pass, when it is credited once the player
// has spent enough to make room.
Answer purchase(Call& call) {
  Player& p = *call.player;
  if (!withinLimits(call, {{"purchase_data", kMaxReceiptBytes}})) return badRequest();
  const std::string data = call.value("purchase_data");
  auto receipt = parseObject(data);
  int64_t crystals = 0;
  std::string key;
  if (receipt) {
    auto product = receipt->find("productId");
    if (product != receipt->end() && product->second.is<std::string>())
      crystals = productCrystals(product->second.get<std::string>());
    auto order = receipt->find("orderId");
    key = order != receipt->end() && order->second.is<std::string>()
              ? "order:" + order->second.get<std::string>()
              : "data:" + data;
  }
  // A receipt is credited whatever the sequence: the store has charged for
  // it, and it is credited once by its key.
  const int64_t seq = checkSequence(call).answer;
  if (crystals <= 0) return listAnswer({"1", str(seq), "0", str(p.dia)}, call.shortenData);
  if (call.store.receiptCredited(key))
    return listAnswer({"2", str(seq), "0", str(p.dia)}, call.shortenData);
  if (crystals > kMaxDia - p.dia) return listAnswer({"3", str(seq), "0", str(p.dia)}, call.shortenData);
  p.dia += crystals;
  p.diaPaid += crystals;
  call.store.addCreditedReceipt(key, p.number, crystals);
  call.store.savePlayer(p);
  return listAnswer({"0", str(seq), str(crystals), str(p.dia)}, call.shortenData);
}

}  // namespace

void addCrystalEndpoints(EndpointTable& table) {
  table["/dia/dec/do"] = {"GET", true, &decrease};
  table["/dia/inc/do"] = {"GET", true, &increase};
  table["/dia/purchaseandroid/do"] = {"POST", true, &purchase};
}

}  // namespace qmserver
