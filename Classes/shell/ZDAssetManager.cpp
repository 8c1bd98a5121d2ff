/*
 * Builds asset managers over the archive folder and reads the installed version through a fresh
 * one on each call, keeping no state between calls.
 */
#include "shell/ZDAssetManager.h"

#include "ZDGameCommon.h"
#include "kit/RemoteAssetManager.h"

kit::RemoteAssetManager* zdsh_createAssetManagerEx() {
  return kit::RemoteAssetManager::create("project_manifest_android.json", zd_getArchiveDir());
}

bool zdsh_readInstalledGameDataVersion(std::string& version) {
  const kit::RemoteManifest* local = zdsh_createAssetManagerEx()->getLocalManifest();
  if (!local) return false;
  version = local->getVersion();
  return true;
}
