// Battery, network and volume.
#pragma once
#include <windows.h>

class SysStatus {
 public:
  void Init(HWND) {}
  void Shutdown() {}
};
