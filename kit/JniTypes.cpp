/*
 * Keeps the objects behind Java handles in vectors owned by the environment: a handle is a plain
 * pointer to an element of locals_, and character copies lent to callers sit in borrowed_ until
 * given back. Giving back compares addresses, so a pointer the environment does not hold is
 * ignored.
 */
#include "kit/JniTypes.h"

#include <algorithm>
#include <cstring>

JNIEnv::~JNIEnv() = default;

jstring JNIEnv::NewStringUTF(const char* text) {
  if (!text) return nullptr;
  auto s = std::make_unique<_kit_jstring>(text);
  // The object stays where it is on the heap when its owner moves into the vector or the vector
  // grows, so this pointer keeps its value.
  jstring handle = s.get();
  locals_.push_back(std::move(s));
  return handle;
}

const char* JNIEnv::GetStringUTFChars(jstring s, jboolean* isCopy) {
  if (isCopy) *isCopy = 1;
  if (!s) return nullptr;
  auto copy = std::make_unique<char[]>(s->utf8.size() + 1);
  std::memcpy(copy.get(), s->utf8.c_str(), s->utf8.size() + 1);
  const char* p = copy.get();
  borrowed_.push_back(std::move(copy));
  return p;
}

void JNIEnv::ReleaseStringUTFChars(jstring, const char* chars) {
  auto it = std::find_if(borrowed_.begin(), borrowed_.end(),
                         [chars](const std::unique_ptr<char[]>& p) { return p.get() == chars; });
  if (it != borrowed_.end()) borrowed_.erase(it);
}

void JNIEnv::DeleteLocalRef(jobject ref) {
  auto it = std::find_if(locals_.begin(), locals_.end(),
                         [ref](const std::unique_ptr<_kit_jobject>& p) { return p.get() == ref; });
  if (it != locals_.end()) locals_.erase(it);
}

namespace kit::jni {

JNIEnv* getEnv() {
  // Built at a thread's first call and destroyed when the thread ends, taking its references and
  // borrowed copies along; handles must not outlive their thread.
  thread_local JNIEnv env;
  return &env;
}

std::string toStdString(JNIEnv* env, jstring s) {
  if (!env || !s) return "";
  const char* chars = env->GetStringUTFChars(s, nullptr);
  std::string out = chars ? chars : "";
  env->ReleaseStringUTFChars(s, chars);
  return out;
}

const std::string& stringChars(jstring s) {
  // Static, so the reference returned for null stays valid after the call.
  static const std::string empty;
  return s ? s->utf8 : empty;
}

}  // namespace kit::jni

jbyteArray JNIEnv::NewByteArray(jsize length) {
  if (length < 0) return nullptr;
  auto a = std::make_unique<_kit_jbyteArray>();
  a->bytes.assign(static_cast<size_t>(length), 0);
  jbyteArray handle = a.get();
  locals_.push_back(std::move(a));
  return handle;
}

jsize JNIEnv::GetArrayLength(jbyteArray array) {
  return array ? static_cast<jsize>(array->bytes.size()) : 0;
}

namespace {
bool inRange(jbyteArray array, jsize start, jsize length) {
  // The signs are checked before the casts and the sum is taken in size_t, so start 2147483647
  // with length 1 gives 2147483648 and not a negative int.
  return array && start >= 0 && length >= 0 &&
         static_cast<size_t>(start) + static_cast<size_t>(length) <= array->bytes.size();
}
}  // namespace

void JNIEnv::SetByteArrayRegion(jbyteArray array, jsize start, jsize length, const jbyte* bytes) {
  if (!inRange(array, start, length) || (length > 0 && !bytes)) return;
  if (length > 0) std::memcpy(array->bytes.data() + start, bytes, static_cast<size_t>(length));
}

void JNIEnv::GetByteArrayRegion(jbyteArray array, jsize start, jsize length, jbyte* bytes) {
  if (!inRange(array, start, length) || (length > 0 && !bytes)) return;
  if (length > 0) std::memcpy(bytes, array->bytes.data() + start, static_cast<size_t>(length));
}
