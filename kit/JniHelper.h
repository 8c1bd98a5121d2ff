#pragma once
// The kit's JNI utility: finds static Java methods by class path, method name
// and JNI signature, and converts texts to and from Java strings.
//
// There is no Java VM here. The host's Java side registers its static methods
// in a process-wide registry under the same class path, name and signature
// that the Java class would declare; a lookup with any other signature finds
// nothing, as it would on a phone.
#include <functional>
#include <string>
#include <vector>

#include "kit/JniTypes.h"

namespace kit {

struct JniMethodInfo {
  JNIEnv* env = nullptr;
  jclass classID = nullptr;
  jmethodID methodID = nullptr;
};

class JniHelper {
 public:
  // A static method's body: the calling thread's environment and the
  // arguments in signature order. The result is read by the signature's
  // return type (ignored for "V"). Objects it returns should be local
  // references made with env (the caller deletes them).
  using StaticMethod = std::function<jvalue(JNIEnv* env, const std::vector<jvalue>& args)>;

  // Fills info for the calling thread; false when the class or the method
  // with exactly that signature is not registered.
  static bool getStaticMethodInfo(JniMethodInfo& info, const char* classPath,
                                  const char* methodName, const char* signature);

  // Text of a Java string ("" for null) and a new local Java string.
  static std::string jstring2string(jstring s);
  static jstring newStringUTF(JNIEnv* env, const std::string& text);

  // Registers or replaces a method; false when the signature is malformed.
  static bool registerStaticMethod(const std::string& classPath, const std::string& methodName,
                                   const std::string& signature, StaticMethod body);
  // Removes a method; false when it was not registered.
  static bool unregisterStaticMethod(const std::string& classPath, const std::string& methodName,
                                     const std::string& signature);
  static bool hasStaticMethod(const std::string& classPath, const std::string& methodName,
                              const std::string& signature);
  static void unregisterAllStaticMethods();

  // The argument type codes of a signature such as "(Ljava/lang/String;I)V"
  // ("L" for any object, "[" for any array) and its return code; false when
  // the signature is malformed.
  static bool parseSignature(const std::string& signature, std::vector<char>& args, char& result);

  // jvalue helpers for method bodies.
  static jvalue object(jobject o) { jvalue v{}; v.l = o; return v; }
  static jvalue boolean(bool b) { jvalue v{}; v.z = b ? 1 : 0; return v; }
  static jvalue integer(jint i) { jvalue v{}; v.i = i; return v; }
  static jvalue none() { return jvalue{}; }
};

}  // namespace kit
