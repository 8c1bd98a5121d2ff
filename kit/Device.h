#pragma once
// Device settings the game switches. Nothing on the host reacts to them; the
// state is kept for the game and tests to read. Main thread only.
namespace kit {

class Device {
 public:
  // Keeps the screen from dimming and locking while on.
  static void setKeepScreenOn(bool on);
  static bool isKeepScreenOn();
};

}  // namespace kit
