/*
 * Pins down how JSON text is read into picojson values, how those values turn into texts, numbers,
 * truth values, lists and maps, and how an object is written back as text. Most tests send a
 * literal through parsed() and hand the value to one reader, so a wrong literal shows up as a
 * parse failure. The number and truth readers are expected to agree with the text form, which is
 * why the table of text forms is the base for the tests after it. Parsing reports 0 for success
 * and 1 for failure.
 */
#include <gtest/gtest.h>

#include "foundation/QMUtils.h"

namespace {

// picojson::parse returns an error text that is empty on success. A failure is recorded without
// ending the test, so the caller still gets a value and carries on.
picojson::value parsed(const std::string& text) {
  picojson::value v;
  EXPECT_EQ(picojson::parse(v, text), "") << text;
  return v;
}

TEST(QMUtilsJsonTest, ParsingKeepsTheOutputUnlessTheTopLevelFits) {
  picojson::object obj{{"old", picojson::value("x")}};
  // Valid JSON of the wrong kind fails just like broken text: both return 1 and leave "old" in
  // place.
  EXPECT_EQ(qm_parseJSON(obj, "[1,2]"), 1);
  EXPECT_EQ(qm_parseJSON(obj, "{broken"), 1);
  EXPECT_EQ(obj.count("old"), 1u);
  // A successful read replaces the content instead of merging into it, so "old" is gone and "a" is
  // there.
  EXPECT_EQ(qm_parseJSON(obj, "{\"a\":1}"), 0);
  EXPECT_EQ(obj.count("old"), 0u);
  EXPECT_EQ(obj.count("a"), 1u);

  picojson::array arr{picojson::value("x")};
  EXPECT_EQ(qm_parseJSON(arr, "{\"a\":1}"), 1);
  EXPECT_EQ(arr.size(), 1u);
  EXPECT_EQ(qm_parseJSON(arr, "[1,2,3]"), 0);
  EXPECT_EQ(arr.size(), 3u);

  // Failure has no signal here: an array at the top level and an empty text both give an empty
  // object, the same as "{}" would.
  EXPECT_TRUE(qm_strToJson("[1]").empty());
  EXPECT_TRUE(qm_strToJson("").empty());
  EXPECT_EQ(qm_strToJson("{\"res_code\":\"510\"}").at("res_code").get<std::string>(), "510");
}

// picojson throws for numbers beyond the double range; the readers must take
// such a text as not JSON (and keep the output) instead of ending the program.
TEST(QMUtilsJsonTest, NumbersBeyondTheDoubleRangeAreNotJSON) {
  // The largest double is about 1.8e308, so 2e308 is already out of range. The texts put such a
  // number at the top level, in an array and deep inside an object, since one bad number anywhere
  // must spoil the whole text.
  for (const char* text : {"{\"a\":1e999}", "{\"a\":-1e400}", "{\"a\":[1,{\"b\":2e308}]}",
                           "[1e999]", "[0,-1e999]", "1e999"}) {
    picojson::object obj{{"old", picojson::value("x")}};
    picojson::array arr{picojson::value("x")};
    EXPECT_EQ(qm_parseJSON(obj, text), 1) << text;
    EXPECT_EQ(qm_parseJSON(arr, text), 1) << text;
    EXPECT_EQ(obj.count("old"), 1u) << text;
    EXPECT_EQ(arr.size(), 1u) << text;
    EXPECT_TRUE(qm_strToJson(text).empty()) << text;
  }
  picojson::object obj;
  EXPECT_EQ(qm_parseJSON(obj, "{\"a\":1.7e308}"), 0);  // the largest doubles still read
}

TEST(QMUtilsJsonTest, TextFormsOfEveryKind) {
  // Doubles show up to 17 significant digits, so 0.1 reveals its rounding as 0.10000000000000001,
  // while 3.0 loses its fraction. 1e16 has exactly 17 digits and stays plain; 1e17, checked after
  // the loop, needs 18 and takes the exponent form.
  struct Case {
    const char* json;
    const char* text;
  } cases[] = {
      {"\"abc\"", "abc"},
      {"true", "true"},
      {"false", "false"},
      {"null", "undefined"},
      {"3", "3"},
      {"-42", "-42"},
      {"3.0", "3"},
      {"2.5", "2.5"},
      {"0.1", "0.10000000000000001"},
      {"1e300", "1.0000000000000001e+300"},
      {"9007199254740991.0", "9007199254740991"},
      {"9007199254740992.0", "9007199254740992"},
      {"1e16", "10000000000000000"},
      {"12345678901234567", "12345678901234567"},  // a 64-bit integer keeps its digits
      {"-9223372036854775807", "-9223372036854775807"},
      {"[1]", "array"},
      {"{}", "object"},
  };
  for (const auto& c : cases) EXPECT_EQ(qm_getStringFromJSONValue(parsed(c.json)), c.text) << c.json;
  EXPECT_EQ(qm_getStringFromJSONValue(picojson::value()), "undefined");
  EXPECT_EQ(qm_getStringFromJSONValue(picojson::value(1e17)), "1e+17");  // integral, but beyond 2^53
}

TEST(QMUtilsJsonTest, NumbersAndTruthReadThroughTheTextForm) {
  // Leading digits count and the rest is dropped: "12x" gives 12 and "7.9" gives 7. The text
  // "true" has no leading digits and gives 0, although its truth value is true.
  EXPECT_EQ(qm_getIntFromJSONValue(parsed("\"12x\"")), 12);
  EXPECT_EQ(qm_getIntFromJSONValue(parsed("7.9")), 7);
  EXPECT_EQ(qm_getIntFromJSONValue(parsed("true")), 0);
  // The number does not fit a 32-bit int, and the result is 0, not a clamped or wrapped value.
  EXPECT_EQ(qm_getIntFromJSONValue(parsed("99999999999")), 0);
  EXPECT_EQ(qm_getInt64FromJSONValue(parsed("\"9000000000123\"")), 9000000000123LL);
  // This value lies above 2^53. A detour through a double would round it to 1234567890123456768,
  // so the digits must come from the integer itself.
  EXPECT_EQ(qm_getInt64FromJSONValue(parsed("1234567890123456789")), 1234567890123456789LL);

  // Three spellings of "false" count as false, but "fAlse" below does not, so this is no general
  // comparison without case. 0.5 is true although its integer reading would be 0, and empty
  // containers are true because their texts are "array" and "object".
  for (const char* no : {"\"false\"", "\"FALSE\"", "\"False\"", "\"null\"", "null", "\"undefined\"", "0",
                         "\"0\"", "\"\"", "false"})
    EXPECT_FALSE(qm_getBoolFromJSONValue(parsed(no))) << no;
  for (const char* yes : {"true", "1", "\"no\"", "\"fAlse\"", "[]", "{}", "0.5"})
    EXPECT_TRUE(qm_getBoolFromJSONValue(parsed(yes))) << yes;
}

TEST(QMUtilsJsonTest, ListsAndMapsOfTexts) {
  // A null element keeps its place as "undefined", so positions in the result still match those in
  // the JSON list. Nested containers shrink to the name of their kind.
  EXPECT_EQ(qm_getStringArrayFromJSONValue(parsed("[\"a\", 1, null, [2], true]")),
            (std::vector<std::string>{"a", "1", "undefined", "array", "true"}));
  EXPECT_TRUE(qm_getStringArrayFromJSONValue(parsed("{\"a\":1}")).empty());

  const QMStringMap expected{{"a", "1"}, {"b", "x"}, {"c", "object"}};
  EXPECT_EQ(qm_getStringUnorderedMapFromJSONValue(parsed("{\"a\":1,\"b\":\"x\",\"c\":{}}")), expected);
  EXPECT_TRUE(qm_getStringUnorderedMapFromJSONValue(parsed("[1]")).empty());
}

TEST(QMUtilsJsonTest, MemberLookups) {
  // The object is const, so looking up a missing key cannot add it. A missing member reads as an
  // empty text through qm_toStr and as a null value through qm_mapAt.
  const picojson::object obj = qm_strToJson("{\"code\":0,\"name\":\"x\",\"list\":[1]}");
  EXPECT_EQ(qm_toStr(obj, "code"), "0");
  EXPECT_EQ(qm_toStr(obj, "list"), "array");
  EXPECT_EQ(qm_toStr(obj, "missing"), "");
  EXPECT_EQ(qm_mapAt(obj, "name").get<std::string>(), "x");
  EXPECT_TRUE(qm_mapAt(obj, "missing").is<picojson::null>());
}

// The stored document's text: what it parses back to is the document, and
// without '/', DEL or other control characters in its strings it is the
// text picojson writes.
TEST(QMUtilsJsonTest, SerialisedObjectsParseBackToThemselves) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string json;
    // When false, only the round trip is checked, because the escapes may differ from those
    // picojson writes.
    bool sameAsPicojson;
  } cases[] = {
      {"empty", "{}", true},
      {"kinds", R"({"a":null,"b":true,"c":false,"d":"x","e":[],"f":{}})", true},
      {"keys in order", R"({"b":1,"a":2,"c":{"z":1,"y":2}})", true},
      {"64-bit integers", R"({"max":9223372036854775807,"min":-9223372036854775808,"zero":0})", true},
      {"doubles", R"({"a":0.1,"b":-2.5,"c":1e+300,"d":4503599627370496.5,"e":3.0})", true},
      {"escapes", R"({"q\"b\\":"\"\\\b\f\n\r\t"})", true},
      {"control characters", R"({"c":"\u0001\u001f"})", false},
      {"NUL inside", R"({"n":"a\u0000b"})", true},
      {"text beyond ASCII", R"({"名前":"ポチ\u00e9"})", true},
      {"slash and DEL", "{\"p\":\"a/b\x7f\"}", false},
      {"nested", R"({"pets":{"10000":"lv:1","10001":"lv:2"},"list":[1,"2",[3,{"x":null}]]})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const picojson::value v = parsed(c.json);
    // Reading the value as an object below is valid only for this type, so a mismatch has to end
    // the test here.
    ASSERT_TRUE(v.is<picojson::object>());
    const std::string text = qm_serializeJSON(v.get<picojson::object>());
    // Before the comparison: comparing reads 64-bit integers as doubles.
    const std::string picojsonText = v.serialize();
    if (c.sameAsPicojson) {
      EXPECT_EQ(text, picojsonText);
    }
    // Since equality sees 64-bit integers as doubles, a last digit lost from 9223372036854775807
    // would pass here; the text comparison above is what catches it.
    EXPECT_EQ(parsed(text), v) << text;
  }
}

}  // namespace
