#pragma once

class QMDeviceInfo {
 public:
  // Always false on this platform.
  static bool isSimulator();
};
