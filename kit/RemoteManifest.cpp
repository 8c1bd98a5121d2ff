/*
 * Reads a manifest from JSON text, writes it back, and works out which assets to fetch and from
 * where. Parsing checks every field and asset name, and brings digests to one letter case so that
 * two manifests can be compared by plain string comparison. The parsed remote address then serves
 * as the base for asset addresses, so an address must be set before those are built.
 */
#include "kit/RemoteManifest.h"

#include <cctype>

#include "kit/JsonText.h"

namespace kit {
namespace {

// Lowers the letters in place, so a digest written in upper case does not count as changed in
// changedSince(). On false the text may be partly lowered; parse() then drops it.
bool isMd5(std::string& text) {
  if (text.size() != 32) return false;
  for (char& c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return true;
}

// RFC 3986 unreserved characters stay; every other byte becomes %XX.
std::string percentEncode(const std::string& segment) {
  // The unsigned loop variable keeps bytes above 127 valid for isalnum and for the shift: a space
  // (0x20) becomes %20, the byte 0xC3 becomes %C3.
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : segment) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

}  // namespace

bool RemoteManifest::isSafeAssetName(const std::string& name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
  size_t start = 0;
  // The test is <= so that a trailing slash is seen: for "a/" the second round starts at 2, the
  // size, finds an empty segment and refuses the name. After the last segment start is size + 1,
  // which ends the loop.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string segment = name.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

bool RemoteManifest::parse(const std::string& text, bool requireAddress) {
  *this = RemoteManifest();
  picojson::value root;
  if (!parseJsonText(text, root) || !root.is<picojson::object>()) return false;
  const picojson::object& o = root.get<picojson::object>();
  // Filled apart from this object, so a bad entry halfway through the assets leaves the manifest
  // empty instead of half read.
  RemoteManifest m;
  auto version = o.find("version");
  if (version == o.end() || !version->second.is<std::string>()) return false;
  m.version_ = version->second.get<std::string>();
  auto url = o.find("remoteManifestUrl");
  if (url != o.end()) {
    if (!url->second.is<std::string>()) return false;
    m.remoteManifestUrl_ = url->second.get<std::string>();
  }
  // An address given as an empty string counts as missing here.
  if (requireAddress && m.remoteManifestUrl_.empty()) return false;
  auto assets = o.find("assets");
  // A manifest without "assets" is valid and simply has none.
  if (assets != o.end()) {
    if (!assets->second.is<picojson::object>()) return false;
    for (const auto& [name, value] : assets->second.get<picojson::object>()) {
      if (!isSafeAssetName(name) || !value.is<picojson::object>()) return false;
      const picojson::object& a = value.get<picojson::object>();
      auto md5 = a.find("md5");
      if (md5 == a.end() || !md5->second.is<std::string>()) return false;
      std::string digest = md5->second.get<std::string>();
      if (!isMd5(digest)) return false;
      m.assets_[name].md5 = digest;
    }
  }
  *this = std::move(m);
  return true;
}

std::string RemoteManifest::toJson() const {
  picojson::object assets;
  for (const auto& [name, asset] : assets_) {
    picojson::object a;
    a["md5"] = picojson::value(asset.md5);
    assets[name] = picojson::value(a);
  }
  picojson::object o;
  o["version"] = picojson::value(version_);
  if (!remoteManifestUrl_.empty()) o["remoteManifestUrl"] = picojson::value(remoteManifestUrl_);
  o["assets"] = picojson::value(assets);
  return picojson::value(o).serialize(true);
}

// Assets that only the older manifest has are not reported, so removals go unseen by the caller.
std::vector<std::string> RemoteManifest::changedSince(const RemoteManifest& older) const {
  std::vector<std::string> out;
  for (const auto& [name, asset] : assets_) {
    auto it = older.assets_.find(name);
    if (it == older.assets_.end() || it->second.md5 != asset.md5) out.push_back(name);
  }
  return out;
}

std::string RemoteManifest::assetUrl(const std::string& name) const {
  // The query and fragment go first, since a slash inside them would mislead the search for the
  // folder: "host/v1/m.json?x=a/b" gives "host/v1/".
  std::string base = remoteManifestUrl_.substr(0, remoteManifestUrl_.find_first_of("?#"));
  base = base.substr(0, base.rfind('/') + 1);
  std::string path;
  size_t start = 0;
  // Slashes are put back between the encoded segments; encoding the whole name at once would turn
  // them into %2F.
  for (;;) {
    size_t end = name.find('/', start);
    path += percentEncode(name.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    path += '/';
    start = end + 1;
  }
  return base + path;
}

}  // namespace kit
