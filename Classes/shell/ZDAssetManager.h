#pragma once
// The remote asset manager of the game's data: the local manifest
// "project_manifest_android.json" and the archive folder as its storage.
#include <string>

namespace kit {
class RemoteAssetManager;
}

// A new manager (autoreleased; callers retain it to keep it).
kit::RemoteAssetManager* zdsh_createAssetManagerEx();

// The version of the installed game data: the version of that manager's
// local manifest. False, and `version` untouched, when there is none.
bool zdsh_readInstalledGameDataVersion(std::string& version);
