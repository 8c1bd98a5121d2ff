/*
 * Checks the reference-counted containers and strings, and then the Value type that holds plain
 * data by copy. Objects from create() start with one reference owned by the autorelease pool, and
 * a container adds its own for as long as it holds them. Clearing the pool ends the first kind,
 * which is why an object that must survive needs a container or a retain.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "kit/DataObjects.h"
#include "kit/Value.h"

using namespace kit;

namespace {

// Drains the pool after each test so that autoreleased objects go away.
class DataObjectsTest : public ::testing::Test {
 protected:
  void TearDown() override { AutoreleasePool::instance().clear(); }
};

TEST_F(DataObjectsTest, ArrayRetainsItsElementsAndKeepsNullSlots) {
  String* s = String::create("a");
  Array* a = Array::create();
  a->addObject(s);
  a->addObject(nullptr);
  // One reference belongs to the pool and one to the array.
  EXPECT_EQ(s->getReferenceCount(), 2u);
  EXPECT_EQ(a->count(), 2u);
  EXPECT_EQ(a->getObjectAtIndex(0), s);
  EXPECT_EQ(a->getObjectAtIndex(1), nullptr);
  // An index past the end gives null just like a stored null, so only count() tells the two apart.
  EXPECT_EQ(a->getObjectAtIndex(5), nullptr);
  a->removeAllObjects();
  EXPECT_EQ(s->getReferenceCount(), 1u);
}

TEST_F(DataObjectsTest, DictionaryKeepsFirstSetOrderAndReleasesReplacedObjects) {
  Dictionary* d = Dictionary::create();
  String* first = String::create("1");  // one reference, held by the pool
  d->setObject(first, "b");
  EXPECT_EQ(first->getReferenceCount(), 2u);
  d->setObject(String::create("2"), "a");
  d->setObject(String::create("3"), "b");  // replaces, keeps its place
  // Replacing gave back the dictionary's reference, leaving the one of the pool.
  EXPECT_EQ(first->getReferenceCount(), 1u);

  ASSERT_EQ(d->allKeys(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(static_cast<String*>(d->objectForKey("b"))->getString(), "3");
  EXPECT_EQ(d->objectForKey("zz"), nullptr);

  d->removeObjectForKey("b");
  EXPECT_EQ(d->allKeys(), (std::vector<std::string>{"a"}));
  // Setting null removes the key and does not store an empty entry, unlike the array, which keeps
  // a null slot.
  d->setObject(nullptr, "a");
  EXPECT_EQ(d->count(), 0u);
}

TEST_F(DataObjectsTest, ObjectsHeldByAContainerOutliveThePool) {
  Dictionary* d = Dictionary::create();
  // The dictionary is owned by the pool too; without this reference, clearing the pool would
  // destroy it together with its content.
  d->retain();
  d->setObject(String::create("kept"), "k");
  AutoreleasePool::instance().clear();
  ASSERT_NE(d->objectForKey("k"), nullptr);
  EXPECT_EQ(static_cast<String*>(d->objectForKey("k"))->getString(), "kept");
  d->release();
}

TEST(ValueTest, TextFormsOfTheScalarKinds) {
  // Whole reals lose their fraction, so 3.0 reads "3" and cannot be told from an integer
  // afterwards. The large negative number does not fit in 32 bits. Containers have no text form
  // and read as empty.
  struct Case {
    Value value;
    std::string text;
  } cases[] = {
      {Value(), ""},
      {Value(42), "42"},
      {Value(int64_t{-9000000000}), "-9000000000"},
      {Value(1.5), "1.5"},
      {Value(0.1), "0.1"},
      {Value(3.0), "3"},
      {Value(true), "true"},
      {Value(false), "false"},
      {Value("x y"), "x y"},
      {Value(ValueVector{Value(1)}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.asString(), c.text) << c.text;
}

TEST(ValueTest, TextsReadAsNumbersAndBooleans) {
  // Blanks in front are skipped and reading stops at the first character that is not part of a
  // number; a text without digits gives 0.
  EXPECT_EQ(Value(" 12abc").asInt(), 12);
  EXPECT_EQ(Value("abc").asInt(), 0);
  EXPECT_DOUBLE_EQ(Value("2.5e1").asDouble(), 25.0);
  EXPECT_FALSE(Value("0").asBool());
  EXPECT_FALSE(Value("false").asBool());
  EXPECT_FALSE(Value("").asBool());
  // Beyond the three false texts above, a word like this one counts as true.
  EXPECT_TRUE(Value("yes").asBool());
  // The fraction is cut off, not rounded.
  EXPECT_EQ(Value(2.9).asInt(), 2);
}

TEST(ValueTest, RealsOutsideTheIntegerRangeReadAsItsEnds) {
  // Converting a real outside the range of an integer is undefined in C++, so such values have to
  // be limited first. 9.3e18 lies just above the largest 64-bit value, about 9.22e18, and gives
  // that largest value; not-a-number gives 0.
  struct Case {
    double real;
    int64_t whole;
  } cases[] = {
      {1e300, INT64_MAX},
      {-1e300, INT64_MIN},
      {9.3e18, INT64_MAX},
      {std::nan(""), 0},
      {-2.9, -2},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(c.real).asInt64(), c.whole) << c.real;
}

TEST(ValueTest, CopiesAreDeepAndWrongKindsReadEmpty) {
  ValueMap inner{{"k", Value("v")}};
  Value a(ValueMap{{"m", Value(inner)}});
  Value b = a;
  EXPECT_EQ(a, b);
  Value moved = std::move(b);
  // Moving leaves the source as a null value, which this test relies on.
  EXPECT_TRUE(b.isNull());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(moved.asValueMap().at("m").asValueMap().at("k").asString(), "v");
  // Asking for the wrong kind gives an empty container and no error, so callers cannot tell it
  // from a real empty one.
  EXPECT_TRUE(Value("text").asValueMap().empty());
  EXPECT_TRUE(Value(1).asValueVector().empty());
}

}  // namespace
