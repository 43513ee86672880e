// The genie and scale effects for minimizing and restoring windows.
#pragma once
#include <windows.h>

class Genie {
 public:
  void Create() {}
  void Destroy() {}
  bool IsBusy() const { return false; }
  bool IsBusyWith(HWND) const { return false; }
  void Tick(double) {}
};
