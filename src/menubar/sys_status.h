// Battery, network and volume.
#pragma once
#include <windows.h>

// Until the status source is built it holds the values the menu bar reads and
// keeps what it is told.
class SysStatus {
 public:
  void Init(HWND) {}
  void Shutdown() {}
  void RefreshBattery() {}
  void RefreshNetwork() {}
  void RefreshVolume(bool reopen) { (void)reopen; }
  void ToggleMute() { muted = !muted; }
  void SetVolume(float level) {
    float a = level < 0 ? 0 : (level > 1 ? 1 : level);
    muted = muted && a <= 0;
    volume = a;
  }

  bool hasBattery = false;
  bool onAc = false;
  int batteryPercent = 100;
  bool charging = false;
  bool connected = false;
  bool internet = false;
  bool wifi = false;
  bool hasAudio = false;
  float volume = 0;
  bool muted = false;
};
