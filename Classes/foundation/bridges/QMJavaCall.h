#pragma once
// Shared pieces of the bridges' calls into the Java side: the local Java
// references made for one call, deleted when the call is over.
#include <string>
#include <vector>

#include "kit/JniHelper.h"

class QMJavaLocalRefs {
 public:
  explicit QMJavaLocalRefs(JNIEnv* env) : env_(env) {}
  ~QMJavaLocalRefs() {
    for (jobject ref : refs_) env_->DeleteLocalRef(ref);
  }
  QMJavaLocalRefs(const QMJavaLocalRefs&) = delete;
  QMJavaLocalRefs& operator=(const QMJavaLocalRefs&) = delete;

  jstring string(const std::string& text) { return keep(env_->NewStringUTF(text.c_str())); }
  jbyteArray bytes(const void* data, size_t length) {
    jbyteArray a = keep(env_->NewByteArray(static_cast<jsize>(length)));
    env_->SetByteArrayRegion(a, 0, static_cast<jsize>(length), static_cast<const jbyte*>(data));
    return a;
  }
  // The text of a returned Java string ("" for null); the reference is deleted with the others.
  std::string text(jobject returned) {
    auto* s = static_cast<jstring>(keep(returned));
    return kit::jni::toStdString(env_, s);
  }

 private:
  template <class T>
  T keep(T ref) {
    if (ref) refs_.push_back(ref);
    return ref;
  }
  JNIEnv* env_;
  std::vector<jobject> refs_;
};
