// Hosts the notification-area icons of other programs.
#pragma once
#include <windows.h>
#include <functional>

class TrayHost {
 public:
  std::function<void()> onChanged;
  void Start(HWND) { running = true; }
  void Stop() { running = false; }
  bool running = false;
};
