#pragma once
// The host's stand-in for the app's Java side: static methods of the classes
// of jp/quillmoor/proj7 registered in the kit's JNI registry under the class
// paths, names and signatures the Java classes declare.
//
// Calls that on a phone would leave the app (URLs, mail, clipboard,
// notifications, badge, community page, sharing, message boxes, billing) are
// recorded here for tests to read and logged by method name only.
#include <string>
#include <vector>

namespace qmhost {

// Registers every class (again, replacing earlier bodies).
void installJavaSide();
void installCrypto();
void installPlatformUtils();
void installSignature();
void installPurchase();
void installAlertDialog();

struct RecordedCall {
  std::string className;  // "QMPlatformUtils", ...
  std::string method;     // the Java method name
  std::vector<std::string> args;  // texts as given, ints in decimal
};

// Every recorded call, oldest first (thread-safe).
std::vector<RecordedCall> recordedCalls();
// The recorded calls of one method.
std::vector<RecordedCall> recordedCalls(const std::string& className, const std::string& method);
void clearRecordedCalls();
// Appends a call and logs "<class>.<method>" without its arguments.
void recordCall(const std::string& className, const std::string& method,
                std::vector<std::string> args);

}  // namespace qmhost
