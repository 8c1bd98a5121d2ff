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
struct _kit_jbyteArray : _kit_jobject {
  std::vector<signed char> bytes;
};
// A static method found by kit::JniHelper (see kit/JniHelper.h).
struct _kit_jmethodID;

using jobject = _kit_jobject*;
using jclass = _kit_jobject*;
using jstring = _kit_jstring*;
using jbyteArray = _kit_jbyteArray*;
using jmethodID = _kit_jmethodID*;
using jboolean = unsigned char;
using jbyte = signed char;
using jchar = unsigned short;
using jshort = short;
using jint = int;
using jsize = int;
using jlong = long long;
using jfloat = float;
using jdouble = double;

// One argument or result of a Java call.
union jvalue {
  jboolean z;
  jbyte b;
  jchar c;
  jshort s;
  jint i;
  jlong j;
  jfloat f;
  jdouble d;
  jobject l;
};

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
  // A new local byte array of `length` zero bytes.
  jbyteArray NewByteArray(jsize length);
  jsize GetArrayLength(jbyteArray array);
  // Copies bytes into or out of the array; a range outside it does nothing.
  void SetByteArrayRegion(jbyteArray array, jsize start, jsize length, const jbyte* bytes);
  void GetByteArrayRegion(jbyteArray array, jsize start, jsize length, jbyte* bytes);

  // Calls of static methods found by kit::JniHelper::getStaticMethodInfo. The
  // arguments follow the method's signature (objects as handles, boolean,
  // byte, char and short promoted to int, float to double). A method that has
  // been removed since the lookup answers zero or null.
  void CallStaticVoidMethod(jclass cls, jmethodID method, ...);
  jobject CallStaticObjectMethod(jclass cls, jmethodID method, ...);
  jboolean CallStaticBooleanMethod(jclass cls, jmethodID method, ...);
  jint CallStaticIntMethod(jclass cls, jmethodID method, ...);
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
// The characters of a Java string as the Java side holds them, without a
// copy ("" for null); valid while the reference lives.
const std::string& stringChars(jstring s);
}  // namespace kit::jni
