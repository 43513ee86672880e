// Tracking of the desktop's application windows.
#pragma once
#include <windows.h>
#include <functional>
#include <string>

class WindowTracker {
 public:
  std::function<void()> onWindowsChanged;
  std::function<void(HWND)> onForeground;
  std::function<void(HWND)> onMinimizeStart;
  std::function<void(HWND)> onMinimizeEnd;
  std::function<void(HWND)> onAttention;
  std::function<void(HWND)> onWindowMoved;
  std::function<void(HWND)> onTaskbarShown;

  void Start(HWND mainWindow);
  void Stop();
  // Sees every message of the main window first; true when it handled one.
  bool HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  HWND main_ = nullptr;
};

std::wstring WindowTitle(HWND hwnd);
