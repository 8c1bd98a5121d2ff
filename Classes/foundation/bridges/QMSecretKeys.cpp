/*
 * Derives keys by XORing bytes of table entries with bytes of the mask, then writes the result as
 * hexadecimal text or as letters and digits. The signing key picks its table entry by a hash of
 * the message, while the other two use fixed entries. Every builder checks the material first,
 * which is what allows the fixed indexes. The results depend on the arguments alone, and nothing
 * is cached.
 */
#include "foundation/bridges/QMSecretKeys.h"

#include <cstdint>

#include "kit/Hex.h"

namespace {

// The highest fixed entry used below is 47, so 48 entries are the least that will do; offset 79
// likewise needs 80 bytes per entry.
constexpr size_t kMinEntries = 48;
constexpr size_t kMinEntryBytes = 80;

bool usable(const std::vector<std::string>& table, const std::string& mask) {
  if (table.size() < kMinEntries || mask.empty()) return false;
  for (const auto& e : table)
    if (e.size() < kMinEntryBytes) return false;
  return true;
}

// Offsets past the end wrap round, so the string must not be empty; usable() ensures that.
uint8_t byteAt(const std::string& s, size_t i) { return static_cast<uint8_t>(s[i % s.size()]); }

// 32-bit FNV-1a. The multiplication is meant to wrap, and the unsigned bytes keep the result the
// same whether char is signed or not.
uint32_t fnv1a(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

}  // namespace

std::string qm_makeSecretKeyForSignature(const std::string& message,
                                         const std::vector<std::string>& keyTable,
                                         const std::string& mask) {
  if (!usable(keyTable, mask)) return "";
  // The table's size takes part in the choice, so adding entries changes the keys. Index 2 reads
  // the mask from byte 22 to byte 53.
  const size_t index = fnv1a(message) % keyTable.size();
  const std::string& entry = keyTable[index];
  std::string key(32, '\0');
  for (size_t k = 0; k < key.size(); ++k)
    key[k] = static_cast<char>(byteAt(entry, k) ^ byteAt(entry, k + 40) ^ byteAt(mask, index * 11 + k));
  return kit::toHex(key);
}

std::string qm_makeSecretKeyForAES(const std::vector<std::string>& keyTable, const std::string& mask) {
  if (!usable(keyTable, mask)) return "";
  const std::string& a = keyTable[11];
  const std::string& b = keyTable[47];
  std::string key(32, '\0');
  // The second entry is read backwards: k = 0 combines bytes 0 and 79 with mask byte 211, k = 31
  // bytes 31 and 48 with mask byte 242.
  for (size_t k = 0; k < key.size(); ++k)
    key[k] = static_cast<char>(byteAt(a, k) ^ byteAt(b, 79 - k) ^ byteAt(mask, 211 + k));
  return kit::toHex(key);
}

std::string qm_makeSecretKeyForZipEncryption(const std::vector<std::string>& keyTable,
                                             const std::string& mask) {
  if (!usable(keyTable, mask)) return "";
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::string& a = keyTable[5];
  std::string password(20, '\0');
  // An XOR result of 200 gives 200 % 62 = 14, the letter O. The last character uses entry byte 57
  // and mask byte 452.
  for (size_t k = 0; k < password.size(); ++k)
    password[k] = alphabet[(byteAt(a, k * 3) ^ byteAt(mask, 433 + k)) % 62];
  return password;
}
