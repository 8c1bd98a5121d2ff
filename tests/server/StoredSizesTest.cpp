// What a player may store: each field up to what the game writes, with
// room to spare; a request with a larger value is refused whole.
#include <gmock/gmock.h>

#include <chrono>
#include <iostream>

#include "ServerTestFixture.h"
#include "server/Endpoints.h"

using namespace qmtest;

namespace {

class StoredSizesTest : public GameServerTest {
 protected:
  // A POST whose form body carries its values as they are, bytes the form
  // decoding reads as its own ("%", "&", "=", "+") escaped: a value of
  // megabytes stays within the body limit.
  ServerReply postUnescaped(const std::string& endpoint, const Pieces& fields, const std::string& uid) {
    const std::string path = endpoint + commonPath(uid, 0);
    std::string body;
    for (const auto& [k, v] : fields) {
      if (!body.empty()) body += "&";
      body += k + "=";
      for (char c : v) {
        if (c == '%' || c == '&' || c == '=' || c == '+') {
          char escaped[4];
          std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
          body += escaped;
        } else {
          body += c;
        }
      }
    }
    const std::string signature = sign(signingText("POST", path, fields));
    return raw("POST", path, body, &signature);
  }
};

// Each stored field at its limit is stored; one byte past it, the whole
// request is refused (400) and nothing of it is stored, not even the
// fields within their limits that came with it.
TEST_F(StoredSizesTest, EachFieldIsStoredUpToItsLimitAndARequestPastItChangesNothing) {
  using qmserver::Player;
  struct Case {
    const char* endpoint;
    const char* field;
    size_t limit;
    std::string Player::*stored;
    Pieces with;  // the other fields the request carries
  } cases[] = {
      {"/usr/update/do", "score", qmserver::kMaxNumberTextBytes, &Player::score, {{"qlv", "7"}}},
      {"/usr/update/do", "qlv", qmserver::kMaxNumberTextBytes, &Player::questLevel, {{"score", "7"}}},
      {"/usr/update/do", "data", qmserver::kMaxPlayDataBytes, &Player::playData, {{"score", "7"}}},
      {"/usr/update/do", "leader_pet_id", qmserver::kMaxNumberTextBytes, &Player::leaderPetId, {{"score", "7"}}},
      {"/usr/update/do", "leader_pet_data", qmserver::kMaxPetDataBytes, &Player::leaderPetData, {{"score", "7"}}},
      {"/usr/update/do", "leader_tool_id", qmserver::kMaxNumberTextBytes, &Player::leaderToolId, {{"score", "7"}}},
      {"/usr/update/do", "leader_tool_data", qmserver::kMaxToolDataBytes, &Player::leaderToolData,
       {{"score", "7"}}},
      {"/fri/otomo/do", "leader_pet_data", qmserver::kMaxPetDataBytes, &Player::leaderPetData, {{"score", "7"}}},
      {"/fri/otomo/do", "data", qmserver::kMaxPlayDataBytes, &Player::playData, {{"score", "7"}}},
      {"/usr/sync/do", "q", qmserver::kMaxNumberTextBytes, &Player::questLevel, {{"s", "7"}}},
      {"/usr/sync/do", "s", qmserver::kMaxNumberTextBytes, &Player::score, {{"q", "7"}}},
      {"/usr/sync/do", "p", qmserver::kMaxNumberTextBytes, &Player::leaderPetId, {{"s", "7"}}},
      {"/usr/sync/do", "pd", qmserver::kMaxPetDataBytes, &Player::leaderPetData, {{"p", "10001"}, {"s", "7"}}},
      {"/usr/sync/do", "t", qmserver::kMaxNumberTextBytes, &Player::leaderToolId, {{"s", "7"}}},
      {"/usr/sync/do", "td", qmserver::kMaxToolDataBytes, &Player::leaderToolData, {{"t", "8010"}, {"s", "7"}}},
      {"/usr/sync/do", "data", qmserver::kMaxPlayDataBytes, &Player::playData, {{"s", "7"}}},
  };
  auto owner = registerPlayer("owner");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.endpoint) + " " + c.field);
    auto p = registerPlayer("p");
    // The fields that came with it carry "7" with the value that fits and
    // "8" with the one past the limit.
    auto send = [&](const std::string& value, const char* mark) {
      Pieces fields = c.with;
      for (auto& [k, v] : fields)
        if (v == "7") v = mark;
      fields.emplace_back(c.field, value);
      if (std::string(c.endpoint) == "/fri/otomo/do") fields.emplace_back("friend_user_id", std::to_string(owner.number));
      return post(c.endpoint, fields, p.uuid, 0);
    };
    const std::string fits(c.limit, 'a');
    ASSERT_EQ(send(fits, "7").status, 200);
    const Player kept = player(p.uuid);
    EXPECT_TRUE(kept.*(c.stored) == fits);
    size_t companions = 0;
    server->withStore([&](qmserver::PlayerStore& s) { companions = s.companionsOf(owner.number).size(); });

    ServerReply refused = send(std::string(c.limit + 1, 'b'), "8");
    EXPECT_EQ(refused.status, 400);
    const Player after = player(p.uuid);
    EXPECT_TRUE(after.*(c.stored) == fits);
    EXPECT_EQ(after.score, kept.score);
    EXPECT_EQ(after.questLevel, kept.questLevel);
    EXPECT_EQ(after.leaderPetId, kept.leaderPetId);
    EXPECT_EQ(after.leaderToolId, kept.leaderToolId);
    EXPECT_EQ(after.updated, kept.updated);
    server->withStore([&](qmserver::PlayerStore& s) { EXPECT_EQ(s.companionsOf(owner.number).size(), companions); });
  }
}

// The other texts a player stores: the name of a registration, a crystal
// spending's key, a store receipt and a granted present's texts.
TEST_F(StoredSizesTest, NamesSpendingKeysReceiptsAndPresentTextsHaveLimitsToo) {
  const std::string name(qmserver::kMaxNameBytes, 'n');
  EXPECT_EQ(get("/usr/add/do", {{"name", name}}, "", 0).status, 200);
  EXPECT_EQ(get("/usr/add/do", {{"name", name + "n"}}, "", 0).status, 400);
  server->withStore([&](qmserver::PlayerStore& s) {
    ASSERT_EQ(s.players().size(), 1u);
    EXPECT_EQ(s.players()[0].name, name);
  });

  auto p = registerPlayer("p", 10);
  auto spend = [&](const std::string& ts) {
    return get("/dia/dec/do", {}, p.uuid, 0, {{"type", "modefy"}, {"num", "1"}, {"ts", ts}});
  };
  EXPECT_EQ(spend(std::string(qmserver::kMaxSpendingKeyBytes, '1')).status, 200);
  EXPECT_EQ(spend(std::string(qmserver::kMaxSpendingKeyBytes + 1, '2')).status, 400);
  EXPECT_EQ(player(p.uuid).dia, 9);

  // A receipt of a known product, padded to the size asked for.
  auto receipt = [](const std::string& order, size_t size) {
    std::string r = "{\"orderId\":\"" + order + "\",\"productId\":\"dia12\",\"pad\":\"\"}";
    r.insert(r.size() - 2, std::string(size - r.size(), 'x'));
    return r;
  };
  auto purchase = [&](const std::string& data) {
    return post("/dia/purchaseandroid/do", {{"purchase_data", data}, {"signature", "s"}}, p.uuid, 0);
  };
  const int64_t before = player(p.uuid).dia;
  EXPECT_EQ(purchase(receipt("o2", qmserver::kMaxReceiptBytes + 1)).status, 400);
  EXPECT_EQ(player(p.uuid).dia, before);
  ServerReply credited = purchase(receipt("o1", qmserver::kMaxReceiptBytes));
  ASSERT_EQ(credited.status, 200);
  EXPECT_EQ(credited.list().at(0), "0");
  EXPECT_GT(player(p.uuid).dia, before);

  auto grant = [&](const char* field, size_t size) {
    Pieces pieces = {{"type", "item"}, {"t_id", "1001"}, {"num", "1"}, {"title", "ore"}};
    for (auto& [k, v] : pieces)
      if (k == field) v = std::string(size, 'g');
    return get("/usr/appliesupd/do", pieces, p.uuid, 0);
  };
  for (const char* field : {"type", "t_id", "title"}) {
    SCOPED_TRACE(field);
    size_t presents = 0;
    server->withStore([&](qmserver::PlayerStore& s) { presents = s.presents(p.number).size(); });
    EXPECT_EQ(grant(field, qmserver::kMaxPresentTextBytes).status, 200);
    EXPECT_EQ(grant(field, qmserver::kMaxPresentTextBytes + 1).status, 400);
    server->withStore([&](qmserver::PlayerStore& s) { EXPECT_EQ(s.presents(p.number).size(), presents + 1); });
  }
}

// Ten players who lend a pet and a tool of 1.9 MB of control characters
// (six bytes each in JSON) are refused, so a visitor list stays small.
TEST_F(StoredSizesTest, LendersOfMegabytesAreRefusedAndTheVisitorListStaysSmall) {
  auto me = registerPlayer("me");
  const std::string control(950 * 1000, '\x01');
  for (int i = 0; i < 10; ++i) {
    auto lender = registerPlayer("l" + std::to_string(i));
    const Pieces lent = {{"leader_pet_id", "10001"},
                         {"leader_pet_data", control},
                         {"leader_tool_id", "8010"},
                         {"leader_tool_data", control}};
    EXPECT_EQ(postUnescaped("/usr/update/do", lent, lender.uuid).status, 400) << i;
  }
  auto honest = registerPlayer("honest");
  ASSERT_EQ(post("/usr/update/do", {{"leader_pet_id", "10001"}, {"leader_pet_data", R"({"e":"5"})"}}, honest.uuid, 0)
                .status,
            200);
  const auto began = std::chrono::steady_clock::now();
  ServerReply list = get("/fri/vstlist/do", {{"listid", "0"}}, me.uuid, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  ASSERT_EQ(list.status, 200);
  std::cout << "visitor list of " << list.json()["list"].get<picojson::array>().size() << " players: "
            << list.body.size() << " bytes in " << seconds << " s\n";
  EXPECT_LT(list.body.size(), 64u * 1024);
  EXPECT_EQ(list.json()["list"].get<picojson::array>().size(), 1u);
}

}  // namespace
