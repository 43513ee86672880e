// The settings window.
#pragma once
#include <windows.h>
#include <functional>
#include <string>

class SettingsWindow {
 public:
  std::function<void()> onQuit;
  std::function<void()> onRestart;
  std::function<void()> onApplied;
  HWND hwnd = nullptr;
  void Open(const std::wstring& displayName);
  void Close();
  static void CheckForUpdates(HWND owner);
};
