#pragma once
// The manifest of the remote asset manager (format in docs/kit-formats.md):
// a version text, the address of the remote manifest, and the assets by name
// with the MD5 digest of each. Asset names are paths relative to the storage
// folder; a manifest holding a name that would leave it is refused whole.
#include <map>
#include <string>
#include <vector>

namespace kit {

class RemoteManifest {
 public:
  struct Asset {
    std::string md5;  // 32 lower-case hexadecimal digits
  };

  // False (the manifest left empty) when the text is not a manifest: not a
  // JSON object, no version text, an address or digest of the wrong kind, or
  // an unsafe asset name. `requireAddress` asks for the remote address too.
  bool parse(const std::string& text, bool requireAddress);
  // The manifest as JSON text (without "remoteManifestUrl" when it has none).
  std::string toJson() const;

  const std::string& getVersion() const { return version_; }
  const std::string& getRemoteManifestUrl() const { return remoteManifestUrl_; }
  void setRemoteManifestUrl(const std::string& url) { remoteManifestUrl_ = url; }
  const std::map<std::string, Asset>& getAssets() const { return assets_; }
  // Names whose digest differs from `older`'s or that `older` lacks, in name order.
  std::vector<std::string> changedSince(const RemoteManifest& older) const;
  // Where an asset of this manifest is fetched from: the remote manifest's
  // folder followed by the name, each segment percent-encoded.
  std::string assetUrl(const std::string& name) const;

  // A name that stays inside the storage folder: not empty, not absolute, no
  // backslash or NUL, and no segment that is empty, "." or "..".
  static bool isSafeAssetName(const std::string& name);

 private:
  std::string version_;
  std::string remoteManifestUrl_;
  std::map<std::string, Asset> assets_;
};

}  // namespace kit
