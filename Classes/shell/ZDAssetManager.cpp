#include "shell/ZDAssetManager.h"

#include "ZDGameCommon.h"
#include "kit/RemoteAssetManager.h"

kit::RemoteAssetManager* zdsh_createAssetManagerEx() {
  return kit::RemoteAssetManager::create("project_manifest_android.json", zd_getArchiveDir());
}
