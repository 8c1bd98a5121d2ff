// The display-name checks of the title's name window.
#include <gtest/gtest.h>

#include "shell/ZDSceneTitle.h"

namespace {

struct NameCase {
  const char* name;
  const char* refusal;  // "" when the name passes
};

class DisplayNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DisplayNameTest, RefusesByCodePoint) {
  EXPECT_EQ(zdsh_checkDisplayName(GetParam().name), GetParam().refusal) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, DisplayNameTest,
    ::testing::Values(
        // lengths in characters, not bytes
        NameCase{"a", "s131"}, NameCase{"ab", ""}, NameCase{"abcdefgh", ""}, NameCase{"abcdefghi", "s131"},
        NameCase{"", "s131"}, NameCase{"ほ", "s131"}, NameCase{"ほり", ""}, NameCase{"ほりおほりおほり", ""},
        NameCase{"ほりおほりおほりお", "s131"},
        // Japanese names whose UTF-8 form holds the bytes 0x80 and 0xC2 pass
        NameCase{"耀", "s131"} /* U+8000: 3 bytes, length 1 */, NameCase{"耀一", ""}, NameCase{"さくら", ""},
        NameCase{"あ\xE3\x82\x80", ""} /* U+3080 */, NameCase{"ÂÂ", ""} /* U+00C2 */,
        // the ASCII punctuation but "-" and "_", and the code point U+0080
        NameCase{"ab!", "s145"}, NameCase{"a.b", "s145"}, NameCase{"a/b", "s145"}, NameCase{"a~b", "s145"},
        NameCase{"a\"b", "s145"}, NameCase{"a@b", "s145"}, NameCase{"ほり\xC2\x80", "s145"},
        NameCase{"a-b", ""}, NameCase{"a_b", ""}, NameCase{"a b", ""},
        // a punctuation character is refused before the length
        NameCase{"!", "s145"}));

}  // namespace
