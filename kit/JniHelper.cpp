#include "kit/JniHelper.h"

#include <cstdarg>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

struct _kit_jmethodID {
  std::string classPath;
  std::string name;
  std::string signature;
  std::vector<char> args;
  char result = 'V';
  kit::JniHelper::StaticMethod body;
  bool removed = false;
};

namespace kit {
namespace {

struct ClassHandle : _kit_jobject {
  explicit ClassHandle(std::string p) : path(std::move(p)) {}
  std::string path;
};

using MethodKey = std::tuple<std::string, std::string, std::string>;

struct Registry {
  std::mutex mutex;
  std::map<MethodKey, std::shared_ptr<_kit_jmethodID>> methods;
  std::map<std::string, std::unique_ptr<ClassHandle>> classes;
  // Method ids handed out stay valid memory after removal or replacement;
  // calling one answers zero.
  std::vector<std::shared_ptr<_kit_jmethodID>> retired;
};

Registry& registry() {
  static Registry* r = new Registry;  // outlives every static destructor that may call Java
  return *r;
}

jvalue invoke(jmethodID method, va_list ap) {
  jvalue out{};
  if (!method) return out;
  std::vector<jvalue> args;
  args.reserve(method->args.size());
  for (char code : method->args) {
    jvalue v{};
    switch (code) {
      case 'Z': v.z = static_cast<jboolean>(va_arg(ap, int)); break;
      case 'B': v.b = static_cast<jbyte>(va_arg(ap, int)); break;
      case 'C': v.c = static_cast<jchar>(va_arg(ap, int)); break;
      case 'S': v.s = static_cast<jshort>(va_arg(ap, int)); break;
      case 'I': v.i = va_arg(ap, jint); break;
      case 'J': v.j = va_arg(ap, jlong); break;
      case 'F': v.f = static_cast<jfloat>(va_arg(ap, double)); break;
      case 'D': v.d = va_arg(ap, double); break;
      default: v.l = va_arg(ap, jobject); break;
    }
    args.push_back(v);
  }
  JniHelper::StaticMethod body;
  {
    std::lock_guard<std::mutex> lock(registry().mutex);
    if (method->removed) return out;
    body = method->body;
  }
  if (body) out = body(jni::getEnv(), args);
  return out;
}

}  // namespace

bool JniHelper::parseSignature(const std::string& sig, std::vector<char>& args, char& result) {
  args.clear();
  size_t i = 0;
  auto readType = [&](char& code, bool allowVoid) -> bool {
    if (i >= sig.size()) return false;
    bool array = false;
    while (i < sig.size() && sig[i] == '[') {
      array = true;
      ++i;
    }
    if (i >= sig.size()) return false;
    char c = sig[i];
    if (c == 'L') {
      size_t end = sig.find(';', i);
      if (end == std::string::npos || end == i + 1) return false;
      i = end + 1;
      code = array ? '[' : 'L';
      return true;
    }
    static const std::string primitives = "ZBCSIJFD";
    if (primitives.find(c) != std::string::npos || (allowVoid && !array && c == 'V')) {
      ++i;
      code = array ? '[' : c;
      return true;
    }
    return false;
  };
  if (sig.empty() || sig[0] != '(') return false;
  i = 1;
  while (i < sig.size() && sig[i] != ')') {
    char code = 0;
    if (!readType(code, false)) return false;
    args.push_back(code);
  }
  if (i >= sig.size()) return false;
  ++i;
  if (!readType(result, true)) return false;
  return i == sig.size();
}

bool JniHelper::getStaticMethodInfo(JniMethodInfo& info, const char* classPath,
                                    const char* methodName, const char* signature) {
  if (!classPath || !methodName || !signature) return false;
  auto& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto cls = r.classes.find(classPath);
  if (cls == r.classes.end()) return false;
  auto it = r.methods.find(MethodKey(classPath, methodName, signature));
  if (it == r.methods.end()) return false;
  info.env = jni::getEnv();
  info.classID = cls->second.get();
  info.methodID = it->second.get();
  return true;
}

std::string JniHelper::jstring2string(jstring s) { return jni::toStdString(jni::getEnv(), s); }

jstring JniHelper::newStringUTF(JNIEnv* env, const std::string& text) {
  return env ? env->NewStringUTF(text.c_str()) : nullptr;
}

bool JniHelper::registerStaticMethod(const std::string& classPath, const std::string& methodName,
                                     const std::string& signature, StaticMethod body) {
  auto method = std::make_shared<_kit_jmethodID>();
  if (classPath.empty() || methodName.empty() ||
      !parseSignature(signature, method->args, method->result))
    return false;
  method->classPath = classPath;
  method->name = methodName;
  method->signature = signature;
  method->body = std::move(body);
  auto& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (!r.classes.count(classPath)) r.classes[classPath] = std::make_unique<ClassHandle>(classPath);
  auto& slot = r.methods[MethodKey(classPath, methodName, signature)];
  if (slot) {
    slot->removed = true;
    r.retired.push_back(slot);
  }
  slot = std::move(method);
  return true;
}

bool JniHelper::unregisterStaticMethod(const std::string& classPath, const std::string& methodName,
                                       const std::string& signature) {
  auto& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.methods.find(MethodKey(classPath, methodName, signature));
  if (it == r.methods.end()) return false;
  it->second->removed = true;
  r.retired.push_back(it->second);
  r.methods.erase(it);
  return true;
}

bool JniHelper::hasStaticMethod(const std::string& classPath, const std::string& methodName,
                                const std::string& signature) {
  auto& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.methods.count(MethodKey(classPath, methodName, signature)) > 0;
}

void JniHelper::unregisterAllStaticMethods() {
  auto& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (auto& [key, method] : r.methods) {
    method->removed = true;
    r.retired.push_back(method);
  }
  r.methods.clear();
}

}  // namespace kit

void JNIEnv::CallStaticVoidMethod(jclass, jmethodID method, ...) {
  va_list ap;
  va_start(ap, method);
  kit::invoke(method, ap);
  va_end(ap);
}

jobject JNIEnv::CallStaticObjectMethod(jclass, jmethodID method, ...) {
  va_list ap;
  va_start(ap, method);
  jvalue v = kit::invoke(method, ap);
  va_end(ap);
  return method && (method->result == 'L' || method->result == '[') ? v.l : nullptr;
}

jboolean JNIEnv::CallStaticBooleanMethod(jclass, jmethodID method, ...) {
  va_list ap;
  va_start(ap, method);
  jvalue v = kit::invoke(method, ap);
  va_end(ap);
  return method && method->result == 'Z' ? v.z : 0;
}

jint JNIEnv::CallStaticIntMethod(jclass, jmethodID method, ...) {
  va_list ap;
  va_start(ap, method);
  jvalue v = kit::invoke(method, ap);
  va_end(ap);
  return method && method->result == 'I' ? v.i : 0;
}
