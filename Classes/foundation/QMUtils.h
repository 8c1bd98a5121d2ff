#pragma once
// The library's small free functions: number and text conversions, text
// operations, URL coding, header parsing, in-memory scrambling, local time and
// dates, JSON value readers, readers of the kit's data objects, maps and
// lists, weighted picks, and one-off callbacks on the scheduler.
//
// Missing or unreadable input never fails: it reads as the caller's default
// or as the neutral value that each function names.
#include <picojson.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/DataObjects.h"
#include "kit/Value.h"

namespace kit {
class Node;
}

using QMStringMap = std::unordered_map<std::string, std::string>;

// --- number and text conversions -------------------------------------------------

// The number at the start of the text as a stream extraction reads it
// (leading white space, optional sign, digits up to the first other
// character); the default when none can be read or it does not fit.
int qm_stoir(const std::string& text, int def);
int64_t qm_stoi64r(const std::string& text, int64_t def);
// The same for a float (decimal point and exponent accepted).
float qm_stofr(const std::string& text, float def);
std::string qm_itos(int value);
std::string qm_timetos(time_t value);
std::string qm_i64tos(int64_t value);
// False for "" and "0" only ("false" is true).
bool qm_stob(const std::string& text);
// The decimal text with "0" put in front up to the width; never cut.
std::string qm_zerofill(int width, int value);
// "MM:SS" with two digits each; minutes are not capped.
std::string qm_makeMMSS(int seconds);
// True when a is the hundreds and b the tens digit of the three-digit n.
bool qm_checkNumberGroup(int n, int a, int b);
// True when the text is made only of "-", "." and digits (and not empty).
bool qm_is_numeric(const std::string& text);

// --- text operations -----------------------------------------------------------------

bool qm_startsWith(const std::string& prefix, const std::string& text);
// Every occurrence of from replaced by to, left to right, going on after the
// inserted text; an empty from leaves the text unchanged.
std::string qm_strReplace(const std::string& text, const std::string& from, const std::string& to);
// Characters of UTF-8 text, counted by their lead bytes.
int qm_strlenWithUTF8(const std::string& text);
void qm_ltrim(std::string& text);
void qm_rtrim(std::string& text);
void qm_trim(std::string& text);
// The pieces between the separators, empty pieces kept; at least one piece.
std::vector<std::string> qm_split(const std::string& text, char separator);
std::string qm_splitLast(const std::string& text, char separator);
// POSIX extended regular expression, matched anywhere in the text; a pattern
// that does not compile matches nothing.
bool qm_isMatchByRegex(const std::string& text, const std::string& pattern);
// The same; on a match `matches` becomes the texts of the first n groups
// (group 0 is the whole match) that took part; untouched otherwise.
bool qm_isMatchByRegex(const std::string& text, const std::string& pattern, int n,
                       std::vector<std::string>& matches);
// Every byte but A-Z a-z 0-9 - . _ ~ as "%" and two upper-case hex digits.
std::string qm_urlEncode(const std::string& text);
// "+" as a space, valid "%XX" escapes as their byte; the escapes of CR, LF
// and CR followed by LF as one space; any other "%" copied as is.
std::string qm_urlDecorde(const std::string& text);
// The byte spelt by two hexadecimal digits of either case.
char qm_hexToChar(char high, char low);
// Header name to value of the lines with exactly one ":"; spaces are removed
// from the value, names are kept as they are, the first line of a name wins.
QMStringMap qm_parseHttpHeaders(const std::string& rawHeaders);
// Scrambles the text with a stream drawn from a fresh random seed, which is
// stored in `seed`; qm_decodeStrByXOR with that seed gives the text back.
std::vector<unsigned char> qm_encodeStrByXOR(const std::string& text, uint32_t& seed);
std::string qm_decodeStrByXOR(const std::vector<unsigned char>& bytes, uint32_t seed);
// The value XORed with a fixed mask; applying it twice gives the value back.
int qm_xorInt(int value);

// --- time and dates (local time; "now" is kit::clock) --------------------------------

int qm_getTimestamp();
int64_t qm_millisecondNow();
int64_t qm_microsecondNow();
// The current local time with the fields of the "YYYYMMDDHHMISS" text
// (padded with "0" to 14 characters) put in; year capped at 2037, daylight
// saving off. Fields are not range-checked: mktime normalises them.
struct tm qm_getTimeFromYYYYMMDDHHMISS(const std::string& text);
// True when now is at or after the local time of the "YYYYMMDDHHMISS" text.
bool qm_isOlderThanNow(const std::string& text);
// "YYYYMMDD" of the local date; "" when the time cannot be converted.
std::string qm_getYYYYMMDDFromTimestamp(time_t time);
// strftime of the local time, at most 99 characters; "" when the time cannot
// be converted or the result does not fit.
std::string qm_getDateStrByFormat(time_t time, const std::string& format);
// The time of the local time that strptime reads (unset fields zero,
// daylight saving off); 0 when the text does not fit the format.
time_t qm_getTimestampFromStrByFormat(const std::string& text, const std::string& format);
// 0 for Sunday to 6 for Saturday; month 1-12.
int qm_getDayOfWeek(int year, int month, int day);
// The day's kanji, "日" to "土".
std::string qm_getDayStrOfWeek(int year, int month, int day);
std::string qm_getDayStrOfWeek(time_t time);
// True when the local date of the time is not today's.
bool qm_isOneDayCourse(time_t time);

// --- JSON values ---------------------------------------------------------------------

// The object the text holds; empty when the top level is not an object.
picojson::object qm_strToJson(const std::string& text);
// 0 and `out` replaced when the top level is an object (array); 1 and `out`
// untouched otherwise.
int qm_parseJSON(picojson::object& out, const std::string& text);
int qm_parseJSON(picojson::array& out, const std::string& text);
// The text form: a string as is, "true" / "false", an integral number below
// 2^53 without decimals, a 64-bit integer in exact decimal, any other number
// with 17 significant digits, "array", "object", "undefined" for null.
std::string qm_getStringFromJSONValue(const picojson::value& value);
int qm_getIntFromJSONValue(const picojson::value& value);
int64_t qm_getInt64FromJSONValue(const picojson::value& value);
// False when the text form is "false", "FALSE", "False", "null",
// "undefined", "0" or ""; true otherwise.
bool qm_getBoolFromJSONValue(const picojson::value& value);
std::vector<std::string> qm_getStringArrayFromJSONValue(const picojson::value& value);
QMStringMap qm_getStringUnorderedMapFromJSONValue(const picojson::value& value);
// The text form of the member; "" when absent.
std::string qm_toStr(const picojson::object& object, const std::string& key);
// A copy of the member; a JSON null when absent.
picojson::value qm_mapAt(const picojson::object& object, const char* key);

// --- the kit's data objects ----------------------------------------------------------

// A text object's text; "undefined" for null, "object" for other kinds.
std::string qm_getStringFromKitObject(kit::Ref* object);
int qm_getIntFromKitObject(kit::Ref* object);
// A text object is false when "" or "0"; null and other kinds are false.
bool qm_getBoolFromKitObject(kit::Ref* object);
// An array's element texts up to the first null element, or a dictionary's
// value texts in the order of its keys; empty for anything else.
std::vector<std::string> qm_getStringArrayFromKitObject(kit::Ref* object);
// A dictionary's keys to their value texts, or an array's indexes ("0", "1",
// ...) to its element texts up to the first null element.
QMStringMap qm_getStringUnorderedMapFromKitObject(kit::Ref* object);
// New autoreleased objects with the same structure: maps become
// dictionaries, lists arrays, and every other value a text object holding its
// text form.
kit::Dictionary* qm_createDictionaryFromValueMap(const kit::ValueMap& map);
kit::Array* qm_createArrayFromValueVector(const kit::ValueVector& vector);
// A new autoreleased dictionary from the text of an XML property list whose
// root is a dict; null when the text yields nothing.
kit::Dictionary* qm_createDictionaryFromContent(const std::string& content);

// --- maps and lists ------------------------------------------------------------------

// A copy of the value; "" (an empty map) when absent.
std::string qm_mapAt(const QMStringMap& map, const std::string& key);
QMStringMap qm_mapAt(const std::unordered_map<std::string, QMStringMap>& map, const std::string& key);
// The value under the key, or `def` (by reference: keep it alive) when absent.
const std::string& qm_mvss(const QMStringMap& map, const std::string& key, const std::string& def);
// The same with the map by pointer; a null map gives `def`.
const std::string& qm_mvpss(const QMStringMap* map, const std::string& key, const std::string& def);
bool qm_vector_contains(const std::vector<std::string>& list, const std::string& text);
// The distinct texts in ascending byte order.
std::vector<std::string> qm_vector_unique(const std::vector<std::string>& list);
// Sorts rows by their value under the key (a missing value counts as "" or
// 0): numerically by qm_stoir(value, 0) or by byte order; not stable.
void qm_getSortedByKeyname(std::vector<QMStringMap>& rows, const std::string& key, bool descending,
                           bool numeric = false);
void qm_getSortedByKeyname(std::vector<std::unordered_map<std::string, int>>& rows, const std::string& key,
                           bool descending);
// Sorts pairs by their first text the same way.
void qm_getSortedByKeyname(std::vector<std::pair<std::string, std::string>>& pairs, bool descending,
                           bool numeric);
// A key picked with probability proportional to its weight. Entries with a
// weight of 0 or below take no part. One number r = generator() mod (sum of
// the positive weights) is drawn; the entries are walked in ascending order
// of key, and the first whose running sum of weights exceeds r is picked.
// Returns 0 without drawing when no weight is positive.
int qm_getTargetByRatioData(const std::unordered_map<int, int>& weights, std::mt19937& generator);

// --- files and scheduling ------------------------------------------------------------

// The kit's writable folder, ending in "/".
std::string qm_getWritablePath();
// A new scheduler key, "qmUKeyForSchedule" followed by a process-wide counter.
std::string qm_getUKeyForSchedule();
// Runs the callback once in the next frame, on an empty carrier node added to
// the parent (the running scene when null); removing the parent first
// cancels it. With neither a parent nor a running scene it logs and does
// nothing.
void qm_doNextFrame(std::function<void()> callback, kit::Node* parent = nullptr);
// The same, once after the given seconds.
void qm_delay(float seconds, std::function<void()> callback, kit::Node* parent = nullptr);
