/*
 * Checks the text to be signed for a request: method, host, path and query on four lines, with
 * encoded values and sorted items. The parameters come in an unordered map, so the order in the
 * result is the function's own work.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "foundation/bridges/QMSignatureText.h"

namespace {

using Params = std::unordered_map<std::string, std::string>;

// Without parameters the third line break stays, so the text ends in an empty fourth line. Values
// are encoded byte by byte: "日" is E6 97 A5 in UTF-8 and becomes "%E6%97%A5", while the space in
// the name "a b" stays as it is.
TEST(QMSignatureTextTest, BuildsFourLinesWithTheEncodedQuery) {
  struct Case {
    const char* what;
    std::string method;
    Params params;
    std::string expected;
  } cases[] = {
      {"space and tilde", "GET", {{"to_user_id", "a b~c"}}, "GET\nh.example\n/fri/request/do\nto_user_id=a%20b%7Ec"},
      {"no parameters", "POST", {}, "POST\nh.example\n/fri/request/do\n"},
      {"names sort", "GET", {{"b", "2"}, {"a", "1"}}, "GET\nh.example\n/fri/request/do\na=1&b=2"},
      // Whole items sort by bytes: "=" (0x3D) is above the digits and below
      // the letters and "_", so "a1=" comes before "a=", and "a=" before "ab=".
      {"prefix before letters", "GET", {{"ab", "x"}, {"a", "x"}}, "GET\nh.example\n/fri/request/do\na=x&ab=x"},
      {"prefix before underscore", "GET", {{"a_b", "x"}, {"a", "x"}},
       "GET\nh.example\n/fri/request/do\na=x&a_b=x"},
      {"digit before prefix", "GET", {{"a", "x"}, {"a1", "x"}}, "GET\nh.example\n/fri/request/do\na1=x&a=x"},
      {"dash and dot before prefix", "GET", {{"a", "x"}, {"a-b", "x"}, {"a.b", "x"}},
       "GET\nh.example\n/fri/request/do\na-b=x&a.b=x&a=x"},
      {"names are not encoded", "GET", {{"a b", "日"}}, "GET\nh.example\n/fri/request/do\na b=%E6%97%A5"},
      {"unreserved stay", "GET", {{"v", "AZaz09-._"}}, "GET\nh.example\n/fri/request/do\nv=AZaz09-._"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qm_makeHttpRequestMessageForSignature(c.method, "h.example", "/fri/request/do", c.params),
              c.expected)
        << c.what;
}

// The method is compared exactly: lower case "get" and "POST " with its trailing space both give
// the empty text.
TEST(QMSignatureTextTest, OnlyGetAndPostAreSigned) {
  for (const char* method : {"PUT", "get", "", "DELETE", "POST "})
    EXPECT_EQ(qm_makeHttpRequestMessageForSignature(method, "h", "/p", {{"a", "1"}}), "") << method;
}

}  // namespace
