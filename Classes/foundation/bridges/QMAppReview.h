#pragma once
#include <string>

// The review prompt; it does nothing on this platform.
class QMAppReview {
 public:
  static void appLaunched(const std::string& appId, const std::string& title,
                          const std::string& message, const std::string& rateLabel,
                          const std::string& laterLabel, const std::string& cancelLabel,
                          int usesUntilPrompt);
  static void appEnteredForeground();
  static void userDidSignificantEvent();
};
