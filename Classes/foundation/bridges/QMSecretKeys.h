#pragma once
// Run-time keys built from the game's key material (see QMKeyMaterial): the
// request-signing key, the user-data file key and the data-archive password.
// None of them is stored whole; build one when it is needed and drop it.
// Every builder answers "" when the material is missing or too short.
#include <string>
#include <vector>

// The signing key for one message: the table entry is chosen by the message.
std::string qm_makeSecretKeyForSignature(const std::string& message,
                                         const std::vector<std::string>& keyTable,
                                         const std::string& mask);
// The key of the encrypted user-data file (64 hexadecimal digits, 256 bits).
std::string qm_makeSecretKeyForAES(const std::vector<std::string>& keyTable, const std::string& mask);
// The password of the data archives (20 letters and digits).
std::string qm_makeSecretKeyForZipEncryption(const std::vector<std::string>& keyTable,
                                             const std::string& mask);
