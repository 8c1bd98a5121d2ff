/*
 * Handles the Java message-box call by recording its one string argument for tests instead of
 * showing a dialog; the Java method is void, so the body answers with JniHelper::none().
 */
#include "kit/JniHelper.h"
#include "platform/HostJavaSide.h"

namespace qmhost {

void installAlertDialog() {
  using kit::JniHelper;
  JniHelper::registerStaticMethod("jp/quillmoor/proj7/QMAlertDialog", "createMessageBox",
                                  "(Ljava/lang/String;)V", [](JNIEnv*, const std::vector<jvalue>& a) {
                                    recordCall("QMAlertDialog", "createMessageBox",
                                               {JniHelper::jstring2string(static_cast<jstring>(a[0].l))});
                                    return JniHelper::none();
                                  });
}

}  // namespace qmhost
