#include <gtest/gtest.h>

#include <string>

#include "kit/JsonText.h"
#include "tests/support/KitTestFixture.h"

namespace {

TEST(JsonTextTest, NumbersBeyondTheDoubleRangeAreNotJson) {
  struct Case {
    const char* text;
    bool json;
  } cases[] = {
      {"{\"a\":1}", true},       {"[1e308]", true},      {"{\"a\":1e999}", false},
      {"[-1e400]", false},       {"{\"a\":[{\"b\":1e999}]}", false},
      {"{a", false},             {"", false},
  };
  for (const auto& c : cases) {
    picojson::value v;
    EXPECT_EQ(kit::parseJsonText(c.text, v), c.json) << c.text;
    if (!c.json) {
      EXPECT_TRUE(v.is<picojson::null>()) << c.text;
    }
  }
}

// picojson stops after the first value; what follows it must be white space
// only, or the text is not JSON. picojson's lenient numbers stay accepted.
TEST(JsonTextTest, TextAfterTheValueIsNotJson) {
  struct Case {
    std::string text;
    bool json;
  } cases[] = {
      {"[1]x", false},           {"{}}", false},             {"[1]]", false},
      {"\"abc\" garbage", false}, {"1 2", false},           {"{} {}", false},
      {std::string("[1]\0", 4), false}, {"true false", false}, {"null,", false},
      {"[] //", false},          {"{\"a\":1}\n#", false},    {"\"a\"\"b\"", false},
      {"[1]\f", false},          {" [1] \t\r\n", true},      {"{}\n", true},
      {"\"abc\"", true},         {"-01", true},              {"[2.e3]", true},
      {"0", true},
  };
  for (const auto& c : cases) {
    picojson::value v;
    EXPECT_EQ(kit::parseJsonText(c.text, v), c.json) << c.text;
    if (!c.json) {
      EXPECT_TRUE(v.is<picojson::null>()) << c.text;
    }
  }
}

}  // namespace
