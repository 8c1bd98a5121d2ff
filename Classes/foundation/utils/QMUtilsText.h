#pragma once
// Number and text conversions and text operations: parsing numbers with a
// default, padding, trimming, splitting, regular expressions, URL coding,
// header parsing and in-memory scrambling. Unreadable input reads as the
// caller's default.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/utils/QMStringMap.h"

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
