/*
 * Keeps one process-wide flag, off at start, behind static calls.
 */
#include "kit/Device.h"

namespace kit {
namespace {
bool g_keepScreenOn = false;
}

void Device::setKeepScreenOn(bool on) { g_keepScreenOn = on; }
bool Device::isKeepScreenOn() { return g_keepScreenOn; }

}  // namespace kit
