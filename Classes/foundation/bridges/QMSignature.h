#pragma once
#include <string>

// Request signing done by the Java side.
class QMSignature {
 public:
  // The signature of the message under the key; "" when unavailable.
  static std::string makeSignature(const std::string& message, const std::string& key);
};
