/*
 * Text helpers: number conversion with defaults, splitting and trimming, POSIX regular
 * expressions, URL coding, header parsing and reversible scrambling. They keep no state between
 * calls except a process-wide table of compiled patterns, which a mutex guards. Larger helpers are
 * built from the small ones: header parsing uses replace and split, and URL decoding uses the hex
 * conversion. The encoder and decoder of the scrambling must draw from the same random sequence in
 * the same order, so they have to change together.
 */
#include <regex.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <random>
#include <sstream>
#include <unordered_map>

#include "foundation/utils/QMUtilsText.h"

namespace {

template <class T>
T readNumber(const std::string& text, T def) {
  std::istringstream in(text);
  T value{};
  // Leading white space is skipped and trailing text ignored: "12abc" reads as 12. Empty text,
  // text without a number and a value out of range for T give the default.
  if (!(in >> value)) return def;
  return value;
}

// The cast matters: std::isspace is undefined for negative values, which bytes above 0x7F have
// where char is signed.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // A character that is no hex digit counts as 0, so callers that must tell the two apart test
  // with isHex first, as escapeAt does.
  return 0;
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Whether text[i] begins a valid escape; its byte goes to `byte`.
bool escapeAt(const std::string& text, size_t i, char& byte) {
  if (text[i] != '%' || i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))
    return false;
  byte = qm_hexToChar(text[i + 1], text[i + 2]);
  return true;
}

constexpr uint32_t kXorIntMask = 0x5A3C96E1u;

}  // namespace

// --- conversions -----------------------------------------------------------------------

int qm_stoir(const std::string& text, int def) { return readNumber<int>(text, def); }
int64_t qm_stoi64r(const std::string& text, int64_t def) { return readNumber<int64_t>(text, def); }
float qm_stofr(const std::string& text, float def) { return readNumber<float>(text, def); }

std::string qm_itos(int value) { return std::to_string(value); }
std::string qm_timetos(time_t value) { return std::to_string(static_cast<long long>(value)); }
std::string qm_i64tos(int64_t value) { return std::to_string(value); }

bool qm_stob(const std::string& text) { return !(text.empty() || text == "0"); }

std::string qm_zerofill(int width, int value) {
  std::string digits = qm_itos(value);
  // The cast to int keeps the comparison signed, so a negative width adds nothing. Width 5 and
  // value 42 give "00042"; digits beyond the width are kept.
  if (width > static_cast<int>(digits.size())) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::string qm_makeMMSS(int seconds) {
  // Minutes are not split into hours: 125 gives "02:05" and 3725 gives "62:05".
  return qm_zerofill(2, seconds / 60) + ":" + qm_zerofill(2, seconds % 60);
}

// For n = 345 this holds with a = 3 and b = 4; the last digit is ignored.
bool qm_checkNumberGroup(int n, int a, int b) { return a == n / 100 && b == (n % 100) / 10; }

// Tests the characters and not their order, so "1-2" matches as well; empty text does not.
bool qm_is_numeric(const std::string& text) { return qm_isMatchByRegex(text, "^[-.0-9]+$"); }

// --- text operations -------------------------------------------------------------------

bool qm_startsWith(const std::string& prefix, const std::string& text) {
  // A text shorter than the prefix compares unequal, and an empty prefix matches any text.
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string qm_strReplace(const std::string& text, const std::string& from, const std::string& to) {
  // An empty `from` would be found at each position and the loop below would not end.
  if (from.empty()) return text;
  std::string out = text;
  size_t pos = 0;
  while ((pos = out.find(from, pos)) != std::string::npos) {
    out.replace(pos, from.size(), to);
    // Steps over the inserted text, so replacing "a" with "aa" does not find its own output again.
    pos += to.size();
  }
  return out;
}

int qm_strlenWithUTF8(const std::string& text) {
  int count = 0;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the character: below 0x80 one byte, below 0xE0 two, below
    // 0xF0 three, otherwise four. A character cut off at the end still counts as one.
    i += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    ++count;
  }
  return count;
}

void qm_ltrim(std::string& text) {
  text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), isSpace));
}

void qm_rtrim(std::string& text) {
  // base() points just behind the last character that is not a space; for text of spaces alone it
  // is the beginning, and all is erased.
  text.erase(std::find_if_not(text.rbegin(), text.rend(), isSpace).base(), text.end());
}

void qm_trim(std::string& text) {
  qm_rtrim(text);
  qm_ltrim(text);
}

// Gives at least one piece: "" yields one empty piece and "a,,b" yields three, the middle one
// empty. qm_splitLast relies on this when it calls back().
std::vector<std::string> qm_split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    if (end == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string qm_splitLast(const std::string& text, char separator) { return qm_split(text, separator).back(); }

bool qm_isMatchByRegex(const std::string& text, const std::string& pattern) {
  std::vector<std::string> unused;
  return qm_isMatchByRegex(text, pattern, 0, unused);
}

namespace {

// Patterns compiled once: callers match against a few fixed patterns, often
// in loops over layouts. Bounded: past kMaxPatterns a pattern is compiled
// for the one match and freed again.
class CompiledPatterns {
 public:
  static constexpr size_t kMaxPatterns = 64;

  // Runs regexec with the compiled pattern; false when it does not compile
  // or does not match.
  bool match(const std::string& pattern, const char* text, std::vector<regmatch_t>& groups) {
    // Held during the match as well, so matches from several threads run one after another.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = compiled_.find(pattern);
    if (it == compiled_.end()) {
      regex_t re;
      // A pattern that does not compile is not remembered and is compiled again on the next call.
      if (regcomp(&re, pattern.c_str(), REG_EXTENDED) != 0) return false;
      if (compiled_.size() >= kMaxPatterns) {
        const bool matched = exec(re, text, groups);
        regfree(&re);
        return matched;
      }
      // The table's copy takes over the compiled data, so `re` must not be freed on this path.
      it = compiled_.emplace(pattern, re).first;
    }
    return exec(it->second, text, groups);
  }

 private:
  static bool exec(const regex_t& re, const char* text, std::vector<regmatch_t>& groups) {
    return regexec(&re, text, groups.size(), groups.empty() ? nullptr : groups.data(), 0) == 0;
  }
  std::mutex mutex_;
  std::unordered_map<std::string, regex_t> compiled_;
};

// Never destroyed: matches may come from other objects' destructors at exit.
CompiledPatterns& compiledPatterns() {
  static CompiledPatterns* patterns = new CompiledPatterns();
  return *patterns;
}

}  // namespace

// n counts the whole match too, so 3 asks for the match and two groups. When nothing matches,
// `matches` keeps its old content.
bool qm_isMatchByRegex(const std::string& text, const std::string& pattern, int n,
                       std::vector<std::string>& matches) {
  std::vector<regmatch_t> groups(static_cast<size_t>(std::max(n, 0)));
  if (!compiledPatterns().match(pattern, text.c_str(), groups)) return false;
  matches.clear();
  for (const regmatch_t& g : groups)
    if (g.rm_so >= 0) matches.push_back(text.substr(g.rm_so, g.rm_eo - g.rm_so));
  return true;
}

// --- URL coding and headers --------------------------------------------------------------

std::string qm_urlEncode(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      // The high half of the byte comes first: a space, 0x20, becomes "%20".
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out;
}

std::string qm_urlDecorde(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char byte = 0;
    if (text[i] == '+') {
      out += ' ';
      ++i;
    } else if (escapeAt(text, i, byte)) {
      i += 3;
      // An escaped line break becomes a space, and the pair "%0D%0A" becomes a single one:
      // "a%0D%0Ab" gives "a b". A "%" that begins no valid escape is copied as it stands.
      if (byte == '\r' || byte == '\n') {
        out += ' ';
        char next = 0;
        if (byte == '\r' && i < text.size() && escapeAt(text, i, next) && next == '\n') i += 3;
      } else {
        out += byte;
      }
    } else {
      out += text[i++];
    }
  }
  return out;
}

char qm_hexToChar(char high, char low) { return static_cast<char>(hexValue(high) * 16 + hexValue(low)); }

QMStringMap qm_parseHttpHeaders(const std::string& rawHeaders) {
  const std::string unified = qm_strReplace(qm_strReplace(rawHeaders, "\r\n", "\n"), "\r", "\n");
  QMStringMap headers;
  for (const std::string& line : qm_split(unified, '\n')) {
    const std::vector<std::string> parts = qm_split(line, ':');
    // A status line has no colon and is skipped, as is a line whose value holds a further colon,
    // since it splits into three parts.
    if (parts.size() != 2) continue;
    std::string value = parts[1];
    // Removes inner spaces too: "text/html; charset=utf-8" is stored as "text/html;charset=utf-8".
    value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
    headers.emplace(parts[0], value);  // the first line of a name wins
  }
  return headers;
}

// --- scrambling ----------------------------------------------------------------------------

std::vector<unsigned char> qm_encodeStrByXOR(const std::string& text, uint32_t& seed) {
  std::random_device device;
  // Handed back to the caller, who must keep it with the bytes; decoding needs the same seed.
  seed = device();
  std::mt19937 stream(seed);
  std::vector<unsigned char> bytes;
  bytes.reserve(text.size());
  for (char c : text) bytes.push_back(static_cast<unsigned char>(c) ^ static_cast<unsigned char>(stream() % 255));
  return bytes;
}

std::string qm_decodeStrByXOR(const std::vector<unsigned char>& bytes, uint32_t seed) {
  std::mt19937 stream(seed);
  std::string text;
  text.reserve(bytes.size());
  // One draw per byte with the same modulus as the encoder. XOR with the same value twice restores
  // the byte, and std::mt19937 yields the same sequence for a seed on each platform.
  for (unsigned char b : bytes) text += static_cast<char>(b ^ static_cast<unsigned char>(stream() % 255));
  return text;
}

// Its own inverse: a second call gives the value back. Changing the mask makes values stored in
// this form unreadable.
int qm_xorInt(int value) { return static_cast<int>(static_cast<uint32_t>(value) ^ kXorIntMask); }
