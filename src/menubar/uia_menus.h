// Reads application menus through UI Automation on a worker thread.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The heap record that message 0x8003 carries: one window's menu titles.
struct UiaTitles {
  HWND hwnd = nullptr;
  std::vector<std::wstring> titles;
};

class UiaMenus {
 public:
  void Start(HWND) {}
  void Stop() {}
};
