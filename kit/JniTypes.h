#pragma once
// The kit's minimal stand-in for the Java native interface: the object and
// string handles and the few environment calls that the native entries and
// the bridges use. Strings are UTF-8 texts held by the environment that made
// them; a null handle reads as no object.
#include <memory>
#include <string>
#include <vector>

struct _kit_jobject {
  virtual ~_kit_jobject() = default;
};
struct _kit_jstring : _kit_jobject {
  explicit _kit_jstring(std::string text) : utf8(std::move(text)) {}
  std::string utf8;
};

using jobject = _kit_jobject*;
using jclass = _kit_jobject*;
using jstring = _kit_jstring*;
using jboolean = unsigned char;
using jint = int;
using jlong = long long;

#define JNIEXPORT __attribute__((visibility("default")))
#define JNICALL

class JNIEnv {
 public:
  JNIEnv() = default;
  ~JNIEnv();
  JNIEnv(const JNIEnv&) = delete;
  JNIEnv& operator=(const JNIEnv&) = delete;

  // A new local string reference; freed by DeleteLocalRef or with the environment.
  jstring NewStringUTF(const char* text);
  // The string's UTF-8 characters, valid until ReleaseStringUTFChars; null for a null string.
  const char* GetStringUTFChars(jstring s, jboolean* isCopy);
  void ReleaseStringUTFChars(jstring s, const char* chars);
  void DeleteLocalRef(jobject ref);
  size_t localRefCount() const { return locals_.size(); }

 private:
  std::vector<std::unique_ptr<_kit_jobject>> locals_;
  std::vector<std::unique_ptr<char[]>> borrowed_;
};

namespace kit::jni {
// The calling thread's environment.
JNIEnv* getEnv();
// Text of a Java string; "" for null.
std::string toStdString(JNIEnv* env, jstring s);
}  // namespace kit::jni
