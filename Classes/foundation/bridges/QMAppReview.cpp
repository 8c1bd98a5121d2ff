/*
 * Accepts the calls and drops their arguments, so callers need no platform check of their own.
 */
#include "foundation/bridges/QMAppReview.h"

void QMAppReview::appLaunched(const std::string&, const std::string&, const std::string&,
                              const std::string&, const std::string&, const std::string&, int) {}

void QMAppReview::appEnteredForeground() {}

void QMAppReview::userDidSignificantEvent() {}
