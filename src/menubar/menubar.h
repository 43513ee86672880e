// One menu bar per display.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "desktop/appbar.h"

class TrayHost;
class SysStatus;
class UiaMenus;
class Sensors;
struct UiaTitles;

// Until the menu bar is built this holds only what the shell wires and calls.
class MenuBar {
 public:
  // Callbacks the shell sets on every menu bar.
  std::function<void(const std::wstring& displayName)> onOpenSettings;
  std::function<void()> onQuit;
  std::function<void()> onRestart;
  std::function<void()> onCheckUpdates;
  std::function<void()> onSettingsApplied;
  std::function<void(bool)> onFullscreen;
  Sensors* temps = nullptr;

  bool Create(TrayHost* tray, SysStatus* status, UiaMenus* uia, const std::wstring& displayName) {
    (void)tray, (void)status, (void)uia;
    display = displayName;
    return true;
  }
  // Milliseconds until the clock text changes.
  unsigned ClockTimeout() const { return 60000; }
  void ApplyConfig() {}
  void Invalidate() {}
  // The slot layout is stale and the bar must be painted again.
  void MarkRelayout() {}
  void OnForeground(HWND hwnd) { (void)hwnd; }
  void ScheduleRefresh(unsigned ms) { (void)ms; }
  void OnUiaTitles(const UiaTitles& titles) { (void)titles; }
  void SetFullscreenHidden(bool hidden) { fullscreenHidden = hidden; }
  void KeepOnTop() {}
  HWND Window() const { return hwnd; }

  std::wstring display;
  HWND hwnd = nullptr;
  AppBar appBar;
  bool fullscreenHidden = false;
};
