#pragma once
#include <string>

// AES-256 file encryption done by the Java side.
class QMCrypto {
 public:
  // Writes the text encrypted with the key to the path; true on success.
  static bool writeFileWithAES256FromString(const std::string& text, const std::string& path,
                                            const std::string& key);
  // The decrypted text of the file; "" when it cannot be read or the Java side is missing.
  static std::string getStringFromAES256File(const std::string& path, const std::string& key);
  // Passes the three texts to the Java side and returns its answer.
  static bool writeFileWithAES256FromFile(const std::string& a, const std::string& b,
                                          const std::string& c);
};
