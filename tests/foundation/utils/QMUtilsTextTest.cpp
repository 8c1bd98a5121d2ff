/*
 * Pins the text helpers to exact results: number parsing and formatting, trimming, splitting,
 * regex search, URL coding, header parsing and XOR scrambling. Most tests walk a table of inputs
 * and expected outputs and stream the input into the failure message, so a broken row can be
 * found. The tables lean on edge cases such as empty text, cut-off escapes, overflow and broken
 * patterns, since callers get a fallback value there and no exception. The regex and XOR tests
 * also check behaviour across repeated calls.
 */
#include <gtest/gtest.h>

#include <climits>

#include "foundation/QMUtils.h"

namespace {

using Pieces = std::vector<std::string>;

TEST(QMUtilsConversionTest, NumbersReadAsAStreamReadsThem) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {" 42", 42}, {"4a", 4}, {"", 7}, {"abc", 7}, {"12345678901", 7}, {"-12", -12},
      {"+3", 3},   {"-", 7},  {"\t\n5", 5}, {"2147483647", INT_MAX}, {"1.9", 1}, {"0x10", 0},
  };
  // The fallback 7 comes back when no digits can be read and also on overflow: 12345678901 gives
  // 7, not INT_MAX. Reading stops at the first character that does not fit, so "4a" is 4 and
  // "0x10" is 0.
  for (const auto& c : cases) EXPECT_EQ(qm_stoir(c.text, 7), c.expected) << '"' << c.text << '"';

  EXPECT_EQ(qm_stoi64r("9000000000123", -1), 9000000000123LL);
  EXPECT_EQ(qm_stoi64r("99999999999999999999", -1), -1);
  EXPECT_EQ(qm_stoi64r("x", -1), -1);
  EXPECT_FLOAT_EQ(qm_stofr(" 2.5e2px", 0), 250.0f);
  EXPECT_FLOAT_EQ(qm_stofr("-.5", 0), -0.5f);
  EXPECT_FLOAT_EQ(qm_stofr("none", 1.5f), 1.5f);
}

TEST(QMUtilsConversionTest, NumbersToText) {
  EXPECT_EQ(qm_itos(-305), "-305");
  EXPECT_EQ(qm_itos(0), "0");
  EXPECT_EQ(qm_i64tos(-9000000000123LL), "-9000000000123");
  EXPECT_EQ(qm_timetos(static_cast<time_t>(1700000000)), "1700000000");

  struct Fill {
    int width, value;
    const char* expected;
  } fills[] = {{2, 5, "05"}, {2, 123, "123"}, {4, 0, "0000"}, {0, 7, "7"}, {3, -5, "0-5"}};
  // The width covers the whole text and the zeros go in front of the sign, so -5 in width 3 is
  // "0-5". A longer number is not cut.
  for (const auto& f : fills) EXPECT_EQ(qm_zerofill(f.width, f.value), f.expected) << f.width << "," << f.value;

  EXPECT_EQ(qm_makeMMSS(59), "00:59");
  EXPECT_EQ(qm_makeMMSS(61), "01:01");
  // Minutes do not roll over into hours: 6000 / 60 is 100.
  EXPECT_EQ(qm_makeMMSS(6000), "100:00");
}

TEST(QMUtilsConversionTest, TruthNumberGroupsAndNumericTexts) {
  // The words are not interpreted. "false" and "00" count as true because they are neither empty
  // nor exactly "0".
  EXPECT_TRUE(qm_stob("false"));
  EXPECT_TRUE(qm_stob("00"));
  EXPECT_FALSE(qm_stob("0"));
  EXPECT_FALSE(qm_stob(""));

  EXPECT_TRUE(qm_checkNumberGroup(123, 1, 2));
  // 1 and 3 both occur in 123 but are not neighbours, so the pair does not match.
  EXPECT_FALSE(qm_checkNumberGroup(123, 1, 3));
  EXPECT_TRUE(qm_checkNumberGroup(409, 4, 0));

  // The characters are checked, not the form of a number, which is why ".." passes while an
  // exponent or a leading space fails.
  for (const char* yes : {"12", "-1.5", "..", "0"}) EXPECT_TRUE(qm_is_numeric(yes)) << yes;
  for (const char* no : {"", "1e5", " 1", "12a"}) EXPECT_FALSE(qm_is_numeric(no)) << no;
}

TEST(QMUtilsTextTest, PrefixAndReplace) {
  // The prefix is the first argument and the text the second. Swapped arguments still compile, as
  // the next check shows.
  EXPECT_TRUE(qm_startsWith("GAME_", "GAME_EVENT_A"));
  EXPECT_FALSE(qm_startsWith("GAME_EVENT_A", "GAME_"));
  EXPECT_TRUE(qm_startsWith("", "x"));

  // Inserted text is not searched again. Otherwise a replacement that contains the search text
  // would never end.
  EXPECT_EQ(qm_strReplace("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(qm_strReplace("__n__ of __n__", "__n__", "3"), "3 of 3");
  // An empty search text matches nothing and leaves the input as it is.
  EXPECT_EQ(qm_strReplace("abc", "", "x"), "abc");
  EXPECT_EQ(qm_strReplace("abab", "ab", ""), "");
}

TEST(QMUtilsTextTest, CharacterCountByLeadBytes) {
  EXPECT_EQ(qm_strlenWithUTF8(""), 0);
  EXPECT_EQ(qm_strlenWithUTF8("abc"), 3);
  EXPECT_EQ(qm_strlenWithUTF8("é日本😀"), 4);  // two, three, three and four bytes
  EXPECT_EQ(qm_strlenWithUTF8("\xE6\x97"), 1);  // a cut character still counts once
}

TEST(QMUtilsTextTest, Trimming) {
  struct Case {
    void (*fn)(std::string&);
    const char* in;
    const char* out;
  } cases[] = {
      {qm_ltrim, " \t a b \n", "a b \n"},
      {qm_rtrim, " \t a b \n", " \t a b"},
      {qm_trim, " \t a b \n", "a b"},
      {qm_trim, " \r\v\f ", ""},
      {qm_trim, "", ""},
  };
  for (const auto& c : cases) {
    // The trimmers edit the string in place, so each row works on its own copy.
    std::string s = c.in;
    c.fn(s);
    EXPECT_EQ(s, c.out) << '"' << c.in << '"';
  }
}

TEST(QMUtilsTextTest, SplitKeepsEmptyPieces) {
  struct Case {
    const char* text;
    Pieces pieces;
  } cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a,b", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {",", {"", ""}},
  };
  // The number of pieces is the number of separators plus one, so "a," gives two pieces and empty
  // text gives one empty piece.
  for (const auto& c : cases) EXPECT_EQ(qm_split(c.text, ','), c.pieces) << '"' << c.text << '"';
  EXPECT_EQ(qm_splitLast("arc/data/file.csv", '/'), "file.csv");
  EXPECT_EQ(qm_splitLast("dir/", '/'), "");
  EXPECT_EQ(qm_splitLast("plain", '/'), "plain");
}

TEST(QMUtilsTextTest, RegexMatchesAnywhereAndCollectsGroups) {
  EXPECT_TRUE(qm_isMatchByRegex("btn_ptcl_fire", "ptcl_"));
  EXPECT_FALSE(qm_isMatchByRegex("button", "^ptcl"));
  // A pattern that does not compile answers false and lets no exception out.
  EXPECT_FALSE(qm_isMatchByRegex("anything", "(unclosed"));

  Pieces groups{"old"};
  ASSERT_TRUE(qm_isMatchByRegex("img_ptcl_fire", "(^|_)ptcl_(.+)($|_)", 3, groups));
  // The list is replaced, so "old" is gone. The count 3 includes the whole match, which comes
  // first, and the pattern's third group falls outside it.
  EXPECT_EQ(groups, (Pieces{"_ptcl_fire", "_", "fire"}));

  // A group that takes no part is skipped.
  ASSERT_TRUE(qm_isMatchByRegex("ab", "a(x)?(b)", 3, groups));
  EXPECT_EQ(groups, (Pieces{"ab", "b"}));

  // No match leaves the list alone; n limits the groups.
  EXPECT_FALSE(qm_isMatchByRegex("zzz", "(a)", 2, groups));
  EXPECT_EQ(groups, (Pieces{"ab", "b"}));
  ASSERT_TRUE(qm_isMatchByRegex("key=value", "(.*)=(.*)", 1, groups));
  EXPECT_EQ(groups, (Pieces{"key=value"}));
}

// Patterns are compiled once and kept: a kept pattern answers each text on
// its own, a broken one stays broken, and patterns past those kept still
// match as they should.
TEST(QMUtilsTextTest, RegexAnswersStayRightAcrossRepeatsAndManyPatterns) {
  // The first round meets the patterns fresh, and the later rounds must get the same answers from
  // what was kept, including for the broken one.
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(qm_isMatchByRegex("s123", "^s[0-9]+$"));
    EXPECT_FALSE(qm_isMatchByRegex("s12x", "^s[0-9]+$"));
    EXPECT_FALSE(qm_isMatchByRegex("s1", "(unclosed"));
  }
  for (int i = 0; i < 200; ++i) {
    const std::string pattern = "^id" + std::to_string(i) + "_(.*)$";
    Pieces groups;
    ASSERT_TRUE(qm_isMatchByRegex("id" + std::to_string(i) + "_tail", pattern, 2, groups)) << pattern;
    EXPECT_EQ(groups, (Pieces{"id" + std::to_string(i) + "_tail", "tail"}));
    // The text carries the next number, so a pattern mixed up with its neighbour would show:
    // "id1_tail" must not match "^id0_(.*)$".
    EXPECT_FALSE(qm_isMatchByRegex("id" + std::to_string(i + 1) + "_tail", pattern)) << pattern;
  }
}

TEST(QMUtilsTextTest, UrlEncoding) {
  EXPECT_EQ(qm_urlEncode(""), "");
  // A space becomes %20 and not "+", while "~", "-", "." and "_" stay as they are.
  EXPECT_EQ(qm_urlEncode("a b~c-d.e_f"), "a%20b~c-d.e_f");
  EXPECT_EQ(qm_urlEncode("/+=&?"), "%2F%2B%3D%26%3F");
  // The character is three bytes in UTF-8, and each byte gets its own escape.
  EXPECT_EQ(qm_urlEncode("日"), "%E6%97%A5");
}

TEST(QMUtilsTextTest, UrlDecoding) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"a+b", "a b"},
      {"%41%62", "Ab"},
      {"%e6%97%a5", "日"},
      {"x%0D%0Ay", "x y"},
      {"x%0d%0ay", "x y"},
      {"x%0Ay", "x y"},
      {"x%0Dy", "x y"},
      {"x%0A%0Dy", "x  y"},  // LF then CR: two spaces
      {"100%", "100%"},
      {"1%4", "1%4"},
      {"%zz+", "%zz "},
      {"%%41", "%A"},
  };
  // A CR LF pair collapses to one space, while LF CR gives two. An escape without two hex digits
  // stays as text: in "%%41" the first "%" is kept and "%41" becomes "A".
  for (const auto& c : cases) EXPECT_EQ(qm_urlDecorde(c.in), c.out) << c.in;
  EXPECT_EQ(qm_urlDecorde(qm_urlEncode("name=日本 & co~")), "name=日本 & co~");
}

TEST(QMUtilsTextTest, HexDigitsInEitherCase) {
  EXPECT_EQ(qm_hexToChar('4', '1'), 'A');
  // The cast matters where char is signed, since the byte 0xFF would then compare as -1.
  EXPECT_EQ(static_cast<unsigned char>(qm_hexToChar('f', 'F')), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(qm_hexToChar('a', '0')), 0xA0);
}

TEST(QMUtilsTextTest, HttpHeadersKeepOnlyLinesWithOneColon) {
  const std::string raw =
      "HTTP/1.1 200 OK\r\n"
      "Signature: abc def\r\n"
      "Date: Mon, 01 Jan 2024 10:00:00 GMT\r\n"
      "Content-Type:text/html\r"
      "Md5 : x y z\n"
      "Signature: second\r\n"
      "Location: http://example.com/\r\n"
      "\r\n";
  // The raw text mixes CRLF, lone CR and lone LF as line ends. The status line has no colon, and
  // Date and Location have more than one, so these lines drop out. The first Signature wins over
  // the second. Spaces are removed from values but not from names, hence the key "Md5 ".
  const QMStringMap headers = qm_parseHttpHeaders(raw);
  const QMStringMap expected{{"Signature", "abcdef"}, {"Content-Type", "text/html"}, {"Md5 ", "xyz"}};
  EXPECT_EQ(headers, expected);
  EXPECT_TRUE(qm_parseHttpHeaders("").empty());
}

TEST(QMUtilsTextTest, XorScramblingRoundTripsAndHidesTheText) {
  const std::string text = "secret 日本 \x01\xff";
  uint32_t seed1 = 0, seed2 = 0;
  // The encoder writes the seed it used into the second argument. The bytes can be read back only
  // with that seed, so the two belong together.
  const auto a = qm_encodeStrByXOR(text, seed1);
  const auto b = qm_encodeStrByXOR(text, seed2);
  ASSERT_EQ(a.size(), text.size());
  EXPECT_EQ(qm_decodeStrByXOR(a, seed1), text);
  EXPECT_EQ(qm_decodeStrByXOR(b, seed2), text);
  EXPECT_NE(std::string(a.begin(), a.end()), text);
  EXPECT_TRUE(qm_encodeStrByXOR("", seed1).empty());
}

TEST(QMUtilsTextTest, XorStreamIsTheGeneratorModulo255) {
  // The stream is fixed by the seed, so stored scrambles stay readable.
  std::mt19937 gen(12345u);
  std::vector<unsigned char> bytes;
  // Each byte takes one draw in order, reduced to 0..254. The standard fixes the output of mt19937
  // for a given seed, so the expected bytes are the same on every platform.
  for (char c : std::string("AB")) bytes.push_back(static_cast<unsigned char>(c) ^ (gen() % 255));
  EXPECT_EQ(qm_decodeStrByXOR(bytes, 12345u), "AB");
}

TEST(QMUtilsTextTest, XorIntIsItsOwnInverse) {
  for (int v : {0, 1, -1, 123456, INT_MAX, INT_MIN}) EXPECT_EQ(qm_xorInt(qm_xorInt(v)), v);
  // A key of zero would also pass the round trips above. This shows that the value really changes.
  EXPECT_NE(qm_xorInt(100), 100);
}

}  // namespace
