/*
 * Shows a text through a static Java method over JNI; if the method is not found, it returns
 * without showing anything.
 */
#include "foundation/bridges/QMAlertDialog.h"

#include "foundation/bridges/QMJavaCall.h"

void QMAlertDialog::createMessageBox(const std::string& text) {
  kit::JniMethodInfo t;
  if (!kit::JniHelper::getStaticMethodInfo(t, "jp/quillmoor/proj7/QMAlertDialog", "createMessageBox",
                                           "(Ljava/lang/String;)V"))
    return;
  QMJavaLocalRefs refs(t.env);
  t.env->CallStaticVoidMethod(t.classID, t.methodID, refs.string(text));
}
