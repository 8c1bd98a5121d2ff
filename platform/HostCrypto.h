#pragma once
// The Java side's file encryption: AES-256-GCM under the SHA-256 of the key
// text, with a random 96-bit IV stored beside the ciphertext.
//
// File: "QMC1" | IV (12 bytes) | ciphertext | tag (16 bytes); the magic is
// authenticated too. A write goes to a temporary file in the same folder,
// is flushed to disk and renamed over the target, so the target always holds
// the old file or the new one. Making the rename durable is the caller's:
// the user-data store flushes the folder once after all the renames of a
// save.
#include <string>

namespace qmhost {

bool writeEncryptedFile(const std::string& text, const std::string& path, const std::string& key);
// False when the file is missing or does not authenticate under the key.
bool readEncryptedFile(const std::string& path, const std::string& key, std::string& text);

}  // namespace qmhost
