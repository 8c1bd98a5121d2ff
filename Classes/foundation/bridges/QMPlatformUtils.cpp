/*
 * Forwards platform requests to static methods of one Java class through JNI. Each forwarded call
 * looks its method up by name and signature, gives up quietly when the lookup fails, and otherwise
 * makes the call with local references that are deleted on return. Small helpers cover the
 * signatures that several methods share; the rest do the same steps themselves. The cache path and
 * the two audio methods are answered here without Java.
 */
#include "foundation/bridges/QMPlatformUtils.h"

#include <cstring>

#include "foundation/bridges/QMJavaCall.h"
#include "kit/FileUtils.h"

namespace {

const char* const kClass = "jp/quillmoor/proj7/QMPlatformUtils";
const char* const kText = "(Ljava/lang/String;)V";
const char* const kTwoTexts = "(Ljava/lang/String;Ljava/lang/String;)V";
const char* const kInt = "(I)V";
const char* const kAnswer = "()Ljava/lang/String;";

// The arguments pass through a C variadic call that checks nothing against the signature, so
// callers must give JNI types such as jint. It creates no references and therefore needs no
// QMJavaLocalRefs.
template <class... Args>
void callVoid(const char* method, const char* signature, Args... args) {
  kit::JniMethodInfo t;
  if (!kit::JniHelper::getStaticMethodInfo(t, kClass, method, signature)) return;
  t.env->CallStaticVoidMethod(t.classID, t.methodID, args...);
}

// refs is destroyed after the call returns, so the Java string lives just as long as the call
// needs it.
void callWithText(const char* method, const std::string& text) {
  kit::JniMethodInfo t;
  if (!kit::JniHelper::getStaticMethodInfo(t, kClass, method, kText)) return;
  QMJavaLocalRefs refs(t.env);
  t.env->CallStaticVoidMethod(t.classID, t.methodID, refs.string(text));
}

void callWithTwoTexts(const char* method, const std::string& a, const std::string& b) {
  kit::JniMethodInfo t;
  if (!kit::JniHelper::getStaticMethodInfo(t, kClass, method, kTwoTexts)) return;
  QMJavaLocalRefs refs(t.env);
  t.env->CallStaticVoidMethod(t.classID, t.methodID, refs.string(a), refs.string(b));
}

// The returned string is a local reference too; text() registers it, so it is deleted with the
// others after its characters are copied.
std::string answer(const char* method) {
  kit::JniMethodInfo t;
  if (!kit::JniHelper::getStaticMethodInfo(t, kClass, method, kAnswer)) return "";
  QMJavaLocalRefs refs(t.env);
  return refs.text(t.env->CallStaticObjectMethod(t.classID, t.methodID));
}

}  // namespace

std::string QMPlatformUtils::getCachePath() { return kit::FileUtils::getInstance()->getWritablePath(); }

void QMPlatformUtils::openURL(const std::string& url) { callWithText("openURL", url); }

void QMPlatformUtils::mailTo(const std::string& address, const std::string&, const std::string&) {
  callWithText("mailTo", address);
}

// Both Java methods are named md5; the signature selects the one that takes a path here and the
// one that takes a byte array below.
std::string QMPlatformUtils::md5(const std::string& path) {
  kit::JniMethodInfo t;
  if (!kit::JniHelper::getStaticMethodInfo(t, kClass, "md5", "(Ljava/lang/String;)Ljava/lang/String;"))
    return "";
  QMJavaLocalRefs refs(t.env);
  return refs.text(t.env->CallStaticObjectMethod(t.classID, t.methodID, refs.string(path)));
}

// The length is worked out before the call, with 0 for a null pointer, because strlen must not see
// null. "abc" passes 3 bytes.
std::string QMPlatformUtils::md5(const char* text) {
  return md5(static_cast<const void*>(text), text ? std::strlen(text) : 0);
}

// The data is copied into a Java array whose length is a jsize, a signed 32-bit number, so the
// length must fit in that.
std::string QMPlatformUtils::md5(const void* bytes, size_t length) {
  kit::JniMethodInfo t;
  if (!kit::JniHelper::getStaticMethodInfo(t, kClass, "md5", "([B)Ljava/lang/String;")) return "";
  QMJavaLocalRefs refs(t.env);
  return refs.text(t.env->CallStaticObjectMethod(t.classID, t.methodID, refs.bytes(bytes, length)));
}

std::string QMPlatformUtils::getVersionCode() { return answer("getVersionCode"); }

std::string QMPlatformUtils::getVersionName() { return answer("getVersionName"); }

void QMPlatformUtils::setCategoryAmbient() {}

bool QMPlatformUtils::isOtherAudioPlaying() { return false; }

void QMPlatformUtils::setTextToClipBoard(const std::string& text) {
  callWithText("setTextToClipBoard", text);
}

// The tag comes first here but last in the Java signature; the three texts before it have the same
// type, so only their order tells them apart.
void QMPlatformUtils::setLocalNotification(int tag, const LocalNotificationParameter& parameter) {
  kit::JniMethodInfo t;
  if (!kit::JniHelper::getStaticMethodInfo(
          t, kClass, "setNotification",
          "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V"))
    return;
  QMJavaLocalRefs refs(t.env);
  t.env->CallStaticVoidMethod(t.classID, t.methodID, refs.string(parameter.firstText),
                              refs.string(parameter.secondText), refs.string(parameter.fireTime),
                              static_cast<jint>(tag));
}

void QMPlatformUtils::deleteLocalNotification(int tag) {
  callVoid("deleteLocalNotification", kInt, static_cast<jint>(tag));
}

void QMPlatformUtils::setIconBadgeNumber(int number) {
  callVoid("setIconBadgeNumber", kInt, static_cast<jint>(number));
}

void QMPlatformUtils::openOfficialCommunity(const std::string& pageId, const std::string& scheme) {
  callWithTwoTexts("openOfficialCommunity", pageId, scheme);
}

void QMPlatformUtils::tweet(const std::string& text, const std::string& imageName) {
  callWithTwoTexts("tweet", text, imageName);
}
