// Battery, network and volume.
#pragma once
#include <windows.h>

class SysStatus {
 public:
  void Init(HWND) {}
  void Shutdown() {}
  void RefreshBattery() {}
  void RefreshNetwork() {}
  void RefreshVolume(bool reopen) { (void)reopen; }
  bool hasAudio = false;
};
