/*
 * Covers reading kit objects (strings, arrays, dictionaries and nodes) as texts, numbers, truth
 * values, lists and maps, and building kit dictionaries from value maps and property list text.
 * Objects are made by the kit's create functions and stay in the autorelease pool for the length
 * of a test, so the tests use raw pointers and the fixture empties the pool afterwards. The
 * dictionary builders are checked with the same readers that the earlier tests establish, so a
 * broken reader also fails the later tests.
 */
#include <gtest/gtest.h>

#include "foundation/QMUtils.h"
#include "kit/Node.h"

namespace {

using Texts = std::vector<std::string>;

class QMUtilsKitObjectTest : public ::testing::Test {
 protected:
  // Emptying the pool after each test releases what the test created; raw pointers to those
  // objects are not valid beyond this point.
  void TearDown() override { kit::AutoreleasePool::instance().clear(); }
  // Null entries are passed on to addObject as they are, which lets a test place a null in the
  // middle of an array.
  static kit::Array* arrayOf(std::initializer_list<kit::Ref*> objects) {
    kit::Array* a = kit::Array::create();
    for (kit::Ref* o : objects) a->addObject(o);
    return a;
  }
};

TEST_F(QMUtilsKitObjectTest, ScalarReadsOfEachKind) {
  // One object read in three ways. The string "false" is true here, unlike in the JSON readers,
  // and its number is 0, so truth is not simply a non-zero number. Containers and nodes share the
  // text "object", arrays included, and count as 0 and false.
  struct Case {
    kit::Ref* object;
    const char* text;
    int number;
    bool truth;
  } cases[] = {
      {nullptr, "undefined", 0, false},
      {kit::String::create("12abc"), "12abc", 12, true},
      {kit::String::create("0"), "0", 0, false},
      {kit::String::create(""), "", 0, false},
      {kit::String::create("false"), "false", 0, true},
      {kit::Array::create(), "object", 0, false},
      {kit::Dictionary::create(), "object", 0, false},
      {kit::Node::create(), "object", 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qm_getStringFromKitObject(c.object), c.text);
    EXPECT_EQ(qm_getIntFromKitObject(c.object), c.number) << c.text;
    EXPECT_EQ(qm_getBoolFromKitObject(c.object), c.truth) << c.text;
  }
}

TEST_F(QMUtilsKitObjectTest, ArraysStopAtTheFirstNullElement) {
  // The null at index 2 ends the reading, so "z" after it is lost. Read as a map, the array uses
  // its positions as keys: "0" and "1".
  kit::Array* a = arrayOf({kit::String::create("a"), kit::Dictionary::create(), nullptr, kit::String::create("z")});
  EXPECT_EQ(qm_getStringArrayFromKitObject(a), (Texts{"a", "object"}));
  const QMStringMap expected{{"0", "a"}, {"1", "object"}};
  EXPECT_EQ(qm_getStringUnorderedMapFromKitObject(a), expected);
}

TEST_F(QMUtilsKitObjectTest, DictionariesReadInKeyListOrder) {
  kit::Dictionary* d = kit::Dictionary::create();
  // The keys go in out of alphabetical order on purpose: sorted by key, the list would read "2",
  // "object", "1", while the expected one follows the order of insertion.
  d->setObject(kit::String::create("1"), "zeta");
  d->setObject(kit::String::create("2"), "alpha");
  d->setObject(kit::Array::create(), "mid");
  EXPECT_EQ(qm_getStringArrayFromKitObject(d), (Texts{"1", "2", "object"}));
  const QMStringMap expected{{"zeta", "1"}, {"alpha", "2"}, {"mid", "object"}};
  EXPECT_EQ(qm_getStringUnorderedMapFromKitObject(d), expected);
  // A plain string is not treated as a list with one element, and null is accepted; both give an
  // empty result.
  EXPECT_TRUE(qm_getStringArrayFromKitObject(kit::String::create("x")).empty());
  EXPECT_TRUE(qm_getStringUnorderedMapFromKitObject(nullptr).empty());
}

TEST_F(QMUtilsKitObjectTest, DictionaryFromValueMapKeepsTheStructure) {
  // Maps and lists are nested in each other so that the conversion has to recurse both ways: a map
  // in a map, a map in a list and a list in a list.
  kit::ValueMap inner{{"n", kit::Value(5)}, {"on", kit::Value(false)}};
  kit::ValueMap map{
      {"text", kit::Value("t")},
      {"real", kit::Value(0.5)},
      {"map", kit::Value(inner)},
      {"list", kit::Value(kit::ValueVector{kit::Value("a"), kit::Value(kit::ValueMap{{"k", kit::Value("v")}}),
                                           kit::Value(kit::ValueVector{kit::Value(1)})})},
  };
  kit::Dictionary* d = qm_createDictionaryFromValueMap(map);
  // The fatal checks in this test guard the lookups and pointer uses that follow; a wrong count or
  // type would otherwise end the whole program.
  ASSERT_EQ(d->count(), 4u);
  EXPECT_EQ(qm_getStringFromKitObject(d->objectForKey("text")), "t");
  EXPECT_EQ(qm_getStringFromKitObject(d->objectForKey("real")), "0.5");
  // The casts prove the kind of object made: a value map must become a kit Dictionary and a value
  // vector a kit Array, not a text.
  auto* m = dynamic_cast<kit::Dictionary*>(d->objectForKey("map"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(qm_getStringUnorderedMapFromKitObject(m), (QMStringMap{{"n", "5"}, {"on", "false"}}));
  auto* l = dynamic_cast<kit::Array*>(d->objectForKey("list"));
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->count(), 3u);
  EXPECT_EQ(qm_getStringFromKitObject(l->getObjectAtIndex(0)), "a");
  auto* nestedMap = dynamic_cast<kit::Dictionary*>(l->getObjectAtIndex(1));
  ASSERT_NE(nestedMap, nullptr);
  EXPECT_EQ(qm_getStringFromKitObject(nestedMap->objectForKey("k")), "v");
  auto* nestedList = dynamic_cast<kit::Array*>(l->getObjectAtIndex(2));
  ASSERT_NE(nestedList, nullptr);
  EXPECT_EQ(qm_getStringArrayFromKitObject(nestedList), (Texts{"1"}));
}

TEST_F(QMUtilsKitObjectTest, DictionaryFromPropertyListText) {
  // Integers and booleans in the property list arrive as texts, so 3 is read back as "3" and the
  // true element as "true".
  const std::string plist =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<plist version=\"1.0\"><dict>"
      "<key>Japanese</key><dict><key>s013</key><string>通信エラー</string><key>n</key><integer>3</integer></dict>"
      "<key>flag</key><true/>"
      "</dict></plist>";
  kit::Dictionary* d = qm_createDictionaryFromContent(plist);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(qm_getStringFromKitObject(d->objectForKey("flag")), "true");
  auto* japanese = dynamic_cast<kit::Dictionary*>(d->objectForKey("Japanese"));
  ASSERT_NE(japanese, nullptr);
  EXPECT_EQ(qm_getStringUnorderedMapFromKitObject(japanese), (QMStringMap{{"s013", "通信エラー"}, {"n", "3"}}));

  // The dictionary is autoreleased: a holder keeps it past the pool.
  kit::RefPtr<kit::Dictionary> held(d);
  kit::AutoreleasePool::instance().clear();
  EXPECT_EQ(held->count(), 2u);
}

// Null stands for several cases: empty text, text that breaks off, an array at the root, text that
// is not a property list, and a well-formed but empty dictionary. A caller has to check for null
// even when the content is valid.
TEST_F(QMUtilsKitObjectTest, DictionaryFromContentIsNullWhenNothingIsRead) {
  for (const char* text : {"", "<plist><dict><key>a</key>", "<plist><array><string>a</string></array></plist>",
                           "<plist><dict></dict></plist>", "{\"json\":1}"})
    EXPECT_EQ(qm_createDictionaryFromContent(text), nullptr) << text;
}

}  // namespace
