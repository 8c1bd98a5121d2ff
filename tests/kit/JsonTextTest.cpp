#include <gtest/gtest.h>

#include <string>

#include "kit/JsonText.h"
#include "tests/support/KitTestFixture.h"

namespace {

struct Case {
  std::string text;
  bool json;  // whether the text is JSON
};

// A text that is not JSON leaves the value null.
template <size_t N>
void expectJson(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    picojson::value v;
    EXPECT_EQ(kit::parseJsonText(c.text, v), c.json) << c.text;
    if (!c.json) {
      EXPECT_TRUE(v.is<picojson::null>()) << c.text;
    }
  }
}

TEST(JsonTextTest, NumbersBeyondTheDoubleRangeAreNotJson) {
  const Case cases[] = {
      {"{\"a\":1}", true},       {"[1e308]", true},      {"{\"a\":1e999}", false},
      {"[-1e400]", false},       {"{\"a\":[{\"b\":1e999}]}", false},
      {"{a", false},             {"", false},
  };
  expectJson(cases);
}

// picojson stops after the first value; what follows it must be white space
// only, or the text is not JSON.
TEST(JsonTextTest, TextAfterTheValueIsNotJson) {
  const Case cases[] = {
      {"[1]x", false},           {"{}}", false},             {"[1]]", false},
      {"\"abc\" garbage", false}, {"1 2", false},           {"{} {}", false},
      {std::string("[1]\0", 4), false}, {"true false", false}, {"null,", false},
      {"[] //", false},          {"{\"a\":1}\n#", false},    {"\"a\"\"b\"", false},
      {"[1]\f", false},          {" [1] \t\r\n", true},      {"{}\n", true},
      {"\"abc\"", true},         {"0", true},
  };
  expectJson(cases);
}

// Numbers follow JSON's grammar (RFC 8259), not strtod's: picojson alone
// takes every one of the refused texts below.
TEST(JsonTextTest, NumbersFollowTheJsonGrammar) {
  const Case cases[] = {
      // refused: leading zeros, a bare point, a missing integer part, an
      // empty exponent
      {"[-01]", false},          {"[012]", false},           {"[-012]", false},
      {"[00]", false},           {"[2.]", false},            {"[-2.]", false},
      {"[2.e3]", false},         {"[2.e+3]", false},         {"[2.e-3]", false},
      {"[0.e1]", false},         {"[-.123]", false},         {"{\"a\":1.}", false},
      {"-01", false},            {"[1e]", false},            {"[1e+]", false},
      {"[1.5e]", false},         {"[-]", false},             {"[--1]", false},
      {"[1-2]", false},          {"[1e5e5]", false},         {"[1.2.3]", false},
      {"[0-1]", false},          {"[0e+-1]", false},
      // accepted: the grammar's every part
      {"[0]", true},             {"[-0]", true},             {"[0.5]", true},
      {"[-0.0]", true},          {"[10]", true},             {"[123e65]", true},
      {"[1E22]", true},          {"[1E-2]", true},           {"[1e+2]", true},
      {"[0e1]", true},           {"[0E+1]", true},           {"[-123.456e-789]", true},
      {"[20e1]", true},           {"[-9223372036854775808]", true},
      {"[1,-2,3.25e1]", true},   {"{\"a\":[0,{\"b\":-1}]}", true},
      // the words and strings around numbers are not numbers
      {"[true,1,false,null]", true},  {"[\"01\", \"2.\", \"-.5\"]", true},
      {"{\"e\":1e1,\"E-0\":2}", true}, {"[\"\\\"01\"]", true},
  };
  expectJson(cases);
}

}  // namespace
