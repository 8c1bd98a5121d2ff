/*
 * Checks how request text becomes fields, from a path or from a form body. A path gives its first
 * three segments as the endpoint and the rest as key and value pairs, or no result at all; a form
 * body gives its fields directly. Both decode percent escapes, but only a form turns "+" into a
 * blank.
 */
#include <gtest/gtest.h>

#include "server/RequestPath.h"

using qmserver::Fields;
using qmserver::RequestPath;

namespace {

TEST(RequestPathTest, ReadsTheEndpointAndDecodedPiecesKeepingEmptyValues) {
  struct Case {
    const char* target;
    const char* endpoint;
    // Excludes the query: "seq/1?x=1" gives seq "1" and no x.
    Fields pieces;
  } cases[] = {
      {"/usr/appver/do/app_id/proj7/ver/12/plt/android",
       "/usr/appver/do",
       {{"app_id", "proj7"}, {"ver", "12"}, {"plt", "android"}}},
      {"/usr/add/do/name/a%20b%7E/uid//seq/0", "/usr/add/do", {{"name", "a b~"}, {"uid", ""}, {"seq", "0"}}},
      // An encoded slash stays inside its value; "+" in a path is a plus.
      {"/fri/request/do/to_user_id/1%2F2+3", "/fri/request/do", {{"to_user_id", "1/2+3"}}},
      {"/usr/add/do/name/%E5%90%8D/seq/1?x=1", "/usr/add/do", {{"name", "\xE5\x90\x8D"}, {"seq", "1"}}},
      // A broken escape is kept as it is.
      {"/usr/add/do/name/100%", "/usr/add/do", {{"name", "100%"}}},
      {"/usr/add/do/name/%zz", "/usr/add/do", {{"name", "%zz"}}},
      {"/usr/sync/do", "/usr/sync/do", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto p = RequestPath::parse(c.target);
    // Ends the test on a refused target, as the lines below read the result.
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->endpoint, c.endpoint);
    EXPECT_EQ(p->pieces, c.pieces);
  }
}

TEST(RequestPathTest, RefusesPathsWithoutAnEndpointOrWithAKeyWithoutValue) {
  // In the last target k takes v and k2 is left over, which refuses the whole path.
  for (const char* target : {"", "usr/add/do", "/usr/add", "/usr/add/do/name", "/a/b/do/k/v/k2"}) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(RequestPath::parse(target).has_value());
  }
}

TEST(RequestPathTest, FormBodiesDecodeAsStandardForms) {
  struct Case {
    const char* body;
    // "p=&&d" gives p and d empty values, and nothing for the gap between the ampersands.
    Fields fields;
  } cases[] = {
      {"ids=1%2C2&c=1", {{"ids", "1,2"}, {"c", "1"}}},
      {"q=a+b%2Bc", {{"q", "a b+c"}}},
      // A store receipt and a Base64 signature, percent-encoded by the client.
      {"purchase_data=%7B%22orderId%22%3A%22x%22%7D&signature=ab%2B%2Fc%3D%3D",
       {{"purchase_data", "{\"orderId\":\"x\"}"}, {"signature", "ab+/c=="}}},
      {"p=&&d", {{"p", ""}, {"d", ""}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(qmserver::parseFormBody(c.body), c.fields);
  }
}

}  // namespace
