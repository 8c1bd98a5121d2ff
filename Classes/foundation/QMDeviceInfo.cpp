/*
 * Reports a real device every time: the answer is constant.
 */
#include "foundation/QMDeviceInfo.h"

bool QMDeviceInfo::isSimulator() { return false; }
