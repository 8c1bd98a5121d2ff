#include <gtest/gtest.h>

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

}  // namespace
