#pragma once
// The game's key material: a table of byte strings, a mask and the table that
// yields the store key. It is deployment data and is never compiled in: it is
// read from the key file that the app's configuration names.
//
// Key file (JSON object, byte strings as hexadecimal text):
//   "key_array_2":     60 strings of 80 bytes
//   "xor_key":         748 bytes (the mask)
//   "store_key_table": 392 bytes
// Nothing read from the file is ever logged.
#include <string>
#include <vector>

struct QMKeyMaterial {
  static constexpr size_t kTableEntries = 60;
  static constexpr size_t kTableEntryBytes = 80;
  static constexpr size_t kMaskBytes = 748;
  static constexpr size_t kStoreKeyBytes = 392;

  std::vector<std::string> keyArray2;
  std::string xorKey;
  std::string storeKeyTable;

  bool empty() const { return keyArray2.empty() && xorKey.empty() && storeKeyTable.empty(); }

  // Reads and checks a key file; false (out untouched, error set to a reason
  // that holds no key bytes) when it is missing, malformed or of wrong sizes.
  static bool readFile(const std::string& path, QMKeyMaterial& out, std::string* error = nullptr);

  // The deployment's material, read once from the key file of the app's
  // configuration; empty (after one log line) when there is none or it
  // cannot be read.
  static const QMKeyMaterial& deployment();
  // The next deployment() reads the key file again (after a change of the
  // configuration); references obtained before stay valid.
  static void reloadDeployment();
};
