#pragma once
// The remote asset manager of the game's data: the local manifest
// "project_manifest_android.json" and the archive folder as its storage.
namespace kit {
class RemoteAssetManager;
}

// A new manager (autoreleased; callers retain it to keep it).
kit::RemoteAssetManager* zdsh_createAssetManagerEx();
