/*
 * Hands platform events from Java to the game's event bus, by way of a task for the main thread.
 */
#include "jni/NativeBridge.h"

#include <string>

#include "foundation/services/QMGameEvent.h"
#include "kit/Director.h"
#include "kit/Scheduler.h"

extern "C" JNIEXPORT void JNICALL Java_jp_quillmoor_proj7_NativeBridge_postPlatformEvent(JNIEnv* env, jobject,
                                                                                          jstring event,
                                                                                          jstring param) {
  // Copied before queuing because env and the jstring references are good only during this call,
  // on this thread.
  std::string name = kit::jni::toStdString(env, event);
  std::string text = kit::jni::toStdString(env, param);
  // The bus belongs to the main thread; the Java side calls from its own.
  kit::Director::getInstance()->getScheduler()->runOnMainThread(
      [name = std::move(name), text = std::move(text)]() mutable {
        QMGameEvent* bus = QMGameEvent::getInstance();
        // Tested when the task runs, not when it is queued; with no bus then, the event is
        // dropped.
        if (!bus) return;
        bus->sendEvent(name, text.data());
      });
}
