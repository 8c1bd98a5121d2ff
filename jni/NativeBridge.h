#pragma once
// Native entries of the Java class jp.quillmoor.proj7.NativeBridge.
#include "kit/JniTypes.h"

extern "C" {

// postPlatformEvent(String event, String param): the Java side's answer to an
// asynchronous request. It may be called on any thread: both texts are copied
// (a null string reads as "") and the send is queued for the main thread,
// where it runs at the start of the next frame step. Listeners receive a
// pointer to the parameter's NUL-terminated UTF-8 text, valid during the send.
// The event is dropped, after the bus's assertion line, when the bus does not
// exist at that moment.
JNIEXPORT void JNICALL Java_jp_quillmoor_proj7_NativeBridge_postPlatformEvent(JNIEnv* env, jobject thiz,
                                                                               jstring event, jstring param);
}
