// Hosts the notification-area icons of other programs.
#pragma once
#include <windows.h>
#include <functional>
#include <string>

class TrayHost {
 public:
  std::function<void()> onChanged;
  void Start(HWND) { running = true; }
  void Stop() { running = false; }
  // Takes the heap list of icons that message 0x8002 carries.
  void ApplySnapshot(LPARAM snapshot) { (void)snapshot; }
  void SetBypass(const std::wstring& list) { bypass = list; }
  bool running = false;
  std::wstring bypass;
};
