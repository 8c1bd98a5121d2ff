/*
 * Answers the simulator question with a constant, without asking the platform.
 */
#include "foundation/bridges/QMDeviceInfo.h"

bool QMDeviceInfo::isSimulator() { return false; }
