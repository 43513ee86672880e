// Reads application menus through UI Automation on a worker thread.
#pragma once
#include <windows.h>

class UiaMenus {
 public:
  void Start(HWND) {}
  void Stop() {}
};
