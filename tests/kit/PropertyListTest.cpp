/*
 * Feeds property list text to the plist functions and compares the ValueMap or ValueVector that
 * comes back. The cases wrap a body in the usual header and root element, then parse it from a
 * string, from a buffer with a length, or from files in a temporary folder. Failure is expected to
 * show as an empty container, so the bad inputs are checked with empty() and not through an error
 * code.
 */
#include <gtest/gtest.h>

#include "kit/PropertyList.h"
#include "tests/support/KitTestFixture.h"

using namespace kit;

namespace {

const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// Shares its name with the namespace in plist::mapFromString. Both can be used side by side
// because a name before :: is looked up among namespaces and types only, which passes over this
// function.
std::string plist(const std::string& body) {
  return std::string(kHeader) + "<plist version=\"1.0\">" + body + "</plist>";
}

TEST(PropertyListTest, ReadsEveryKindNestedInADict) {
  const std::string text = plist(
      "<dict>"
      "<key>name</key><string>日本語 text</string>"
      "<key>empty</key><string/>"
      "<key>count</key><integer>-12</integer>"
      "<key>ratio</key><real>0.25</real>"
      "<key>on</key><true/>"
      "<key>off</key><false/>"
      "<key>list</key><array><string>a</string><integer>2</integer><dict><key>x</key><string>y</string></dict></array>"
      "<key>inner</key><dict><key>Japanese</key><dict><key>s001</key><string>はい</string></dict></dict>"
      "</dict>");
  ValueMap m = plist::mapFromString(text);
  // Eight counts the top-level keys only; the entries inside list and inner belong to their own
  // containers.
  ASSERT_EQ(m.size(), 8u);
  EXPECT_EQ(m["name"], Value("日本語 text"));
  EXPECT_EQ(m["empty"], Value(""));
  EXPECT_EQ(m["count"], Value(-12));
  EXPECT_EQ(m["ratio"], Value(0.25));
  EXPECT_EQ(m["on"], Value(true));
  EXPECT_EQ(m["off"], Value(false));
  const ValueVector& list = m["list"].asValueVector();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], Value("a"));
  EXPECT_EQ(list[1], Value(2));
  EXPECT_EQ(list[2].asValueMap().at("x"), Value("y"));
  EXPECT_EQ(m["inner"].asValueMap().at("Japanese").asValueMap().at("s001"), Value("はい"));
}

TEST(PropertyListTest, SkipsUnknownElementsAndKeysWithoutValues) {
  ValueMap m = plist::mapFromString(plist(
      "<dict><key>lonely</key><key>a</key><string>1</string>"
      "<key>d</key><data>AAAA</data><key>b</key><integer>2</integer>"
      "<key>b</key><integer>3</integer><key>tail</key></dict>"));
  // Five different keys go in and two stay: lonely is followed by another key, d has an element of
  // no known kind, and tail ends the dict. The key b comes twice and the later value, 3, wins.
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m["a"], Value("1"));
  EXPECT_EQ(m["b"], Value(3));
}

TEST(PropertyListTest, BadInputGivesAnEmptyResult) {
  const std::string cases[] = {
      "",
      "not xml at all",
      plist("<dict><key>a</key><string>1</string>"),  // unclosed
      "<plist><dict><key>a</key><string>1</dict></plist>",
      plist("<array><string>a</string></array>"),  // root is not a dict
      plist(""),
  };
  // The text is printed on failure because the cases have no names.
  for (const auto& text : cases) EXPECT_TRUE(plist::mapFromString(text).empty()) << text;
  EXPECT_TRUE(plist::mapFromBuffer(nullptr, 10).empty());
}

TEST(PropertyListTest, ReadsOnlyTheGivenLengthOfABuffer) {
  const std::string text = plist("<dict><key>a</key><string>1</string></dict>");
  // The tail is broken markup, so a parser that read on past text.size() would not see a
  // well-formed document.
  std::string padded = text + "garbage<<<";
  EXPECT_EQ(plist::mapFromBuffer(padded.data(), text.size()).size(), 1u);
}

TEST(PropertyListTest, ReadsArraysAndFiles) {
  auto dir = qmtest::makeTempDir();
  qmtest::writeFile(dir / "a.plist", plist("<array><string>x</string><true/></array>"));
  qmtest::writeFile(dir / "d.plist", plist("<dict><key>k</key><real>2</real></dict>"));
  ValueVector v = plist::vectorFromFile((dir / "a.plist").string());
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1], Value(true));
  EXPECT_EQ(plist::mapFromFile((dir / "d.plist").string())["k"], Value(2.0));
  EXPECT_TRUE(plist::mapFromFile((dir / "missing.plist").string()).empty());
  // The mirror of the array root above: a dict read as a vector gives nothing, not a vector of its
  // values.
  EXPECT_TRUE(plist::vectorFromFile((dir / "d.plist").string()).empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
