/*
 * Loads the key material from a JSON file and keeps one process-wide copy of it. readFile decodes
 * and checks every entry before it hands over a result. deployment fills a shared slot on its
 * first call, and reloadDeployment empties that slot so that the next call reads again. Those two
 * take the same mutex around the slot; readFile takes none and can be used on its own.
 */
#include "foundation/bridges/QMKeyMaterial.h"

#include "kit/JsonText.h"

#include <picojson.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "foundation/bridges/QMAppConfig.h"
#include "kit/Log.h"

namespace {

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit; both letter cases count, so
// 'b' and 'B' give 11.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text must have exactly two digits per expected byte, and out changes only on success. "7f"
// becomes 7 * 16 + 15 = 127.
bool fromHex(const picojson::value& v, size_t bytes, std::string& out) {
  if (!v.is<std::string>()) return false;
  const std::string& hex = v.get<std::string>();
  if (hex.size() != bytes * 2) return false;
  std::string raw(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) {
    int hi = hexDigit(hex[2 * i]);
    int lo = hexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    raw[i] = static_cast<char>(hi * 16 + lo);
  }
  out.swap(raw);
  return true;
}

// Always returns false, so a failed check can set its reason and leave in one statement.
bool fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

std::mutex& deploymentMutex() {
  static std::mutex m;
  return m;
}

// Callers must hold deploymentMutex while they use the slot.
std::unique_ptr<QMKeyMaterial>& deploymentSlot() {
  static std::unique_ptr<QMKeyMaterial> slot;
  return slot;
}

}  // namespace

bool QMKeyMaterial::readFile(const std::string& path, QMKeyMaterial& out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(error, "the key file cannot be opened");
  std::ostringstream ss;
  ss << in.rdbuf();
  picojson::value root;
  if (!kit::parseJsonText(ss.str(), root) || !root.is<picojson::object>())
    return fail(error, "the key file is not a JSON object");
  const auto& o = root.get<picojson::object>();
  auto table = o.find("key_array_2");
  auto mask = o.find("xor_key");
  auto store = o.find("store_key_table");
  if (table == o.end() || mask == o.end() || store == o.end())
    return fail(error, "the key file lacks an entry");
  if (!table->second.is<picojson::array>() ||
      table->second.get<picojson::array>().size() != kTableEntries)
    return fail(error, "key_array_2 must hold 60 entries");
  // Filled apart from out, so a bad entry halfway leaves the caller's object as it was.
  QMKeyMaterial m;
  for (const auto& entry : table->second.get<picojson::array>()) {
    std::string raw;
    if (!fromHex(entry, kTableEntryBytes, raw)) return fail(error, "key_array_2 entry of wrong form");
    m.keyArray2.push_back(std::move(raw));
  }
  if (!fromHex(mask->second, kMaskBytes, m.xorKey)) return fail(error, "xor_key of wrong form");
  if (!fromHex(store->second, kStoreKeyBytes, m.storeKeyTable))
    return fail(error, "store_key_table of wrong form");
  out = std::move(m);
  return true;
}

const QMKeyMaterial& QMKeyMaterial::deployment() {
  std::lock_guard<std::mutex> lock(deploymentMutex());
  auto& slot = deploymentSlot();
  if (!slot) {
    // The slot is filled before the file is read. After a failure it holds an empty object, so
    // later calls neither read nor log again until a reload.
    slot = std::make_unique<QMKeyMaterial>();
    std::string path = QMAppConfig::current().keyFile;
    std::string error;
    if (path.empty()) {
      kit::log("QMKeyMaterial: no key file is configured");
    } else if (!readFile(path, *slot, &error)) {
      kit::log("QMKeyMaterial: key file not usable (%s)", error.c_str());
    }
  }
  return *slot;
}

void QMKeyMaterial::reloadDeployment() {
  std::lock_guard<std::mutex> lock(deploymentMutex());
  // References handed out earlier stay valid.
  static std::vector<std::unique_ptr<QMKeyMaterial>> earlier;
  // Only the owning pointer moves, so the object keeps its address. Each reload of a filled slot
  // keeps one more copy until the process ends.
  if (deploymentSlot()) earlier.push_back(std::move(deploymentSlot()));
}
