#pragma once
// The host's store stand-in. After requestBilling it posts, from a thread of
// its own, the finish, cancel or error event named in setup, chosen by the
// app configuration's "purchase" outcome, through the platform-event entry.
// The finish event carries {"receipt": ..., "signature": ...} as JSON text
// ("signature" only when configured); the others carry "".
namespace qmhost {
// Waits until every answer started so far has been posted.
void waitForPurchaseAnswers();
}  // namespace qmhost
