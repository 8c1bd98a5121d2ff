#pragma once
// What the platform alone can do: URLs, mail, digests, the app's version,
// the clipboard, local notifications, the icon badge, the community page and
// sharing. Each call goes to the Java side; a missing Java method makes it
// do nothing and answer "" or false.
#include <cstddef>
#include <string>

class QMPlatformUtils {
 public:
  // A local notification: two texts and the fire time as local time
  // "%Y-%m-%d %H:%M:%S". Filled by the caller.
  struct LocalNotificationParameter {
    std::string firstText;
    std::string secondText;
    std::string fireTime;
  };

  // The engine's writable directory, ending in "/".
  static std::string getCachePath();
  static void openURL(const std::string& url);
  // Only the first text reaches the Java side.
  static void mailTo(const std::string& address, const std::string& subject, const std::string& body);
  // Lower-case hexadecimal MD5 of the file at the path; "" when unavailable.
  static std::string md5(const std::string& path);
  // MD5 of a C text's bytes (up to its NUL byte); a null pointer is an empty
  // text. A string literal picks this form: pass a std::string for a file.
  static std::string md5(const char* text);
  // MD5 of binary data, NUL bytes included.
  static std::string md5(const void* bytes, size_t length);
  static std::string getVersionCode();
  static std::string getVersionName();
  // Nothing to do on this platform.
  static void setCategoryAmbient();
  // Always false on this platform.
  static bool isOtherAudioPlaying();
  static void setTextToClipBoard(const std::string& text);
  static void setLocalNotification(int tag, const LocalNotificationParameter& parameter);
  static void deleteLocalNotification(int tag);
  static void setIconBadgeNumber(int number);
  static void openOfficialCommunity(const std::string& pageId, const std::string& scheme);
  // Hands a text and an image name to the platform's sharing.
  static void tweet(const std::string& text, const std::string& imageName);
};
