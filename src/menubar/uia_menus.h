// Reads application menus through UI Automation on a worker thread.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The heap record that message 0x8003 carries: one window's menu titles.
struct UiaTitlesResult {
  HWND hwnd = nullptr;
  std::vector<std::wstring> titles;
};

// Until the reader is built it is never running: requests and invocations
// do nothing.
class UiaMenus {
 public:
  void Start(HWND) {}
  void Stop() {}
  // Asks for the window's menu titles; the answer comes as message 0x8003.
  void Request(HWND window) { (void)window; }
  // Opens the window's menu title at that index.
  void Invoke(HWND window, int index) { (void)window, (void)index; }
};
