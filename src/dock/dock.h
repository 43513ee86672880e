// One dock per display.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "core/appbar.h"

class Genie;

// Until the dock is built this holds only what the shell wires and calls; it
// draws nothing and reserves nothing.
class Dock {
 public:
  // Hooks the shell sets on every dock.
  std::function<void(const std::wstring& displayName)> onOpenSettings;
  std::function<void(HWND)> onRestoreWindow;
  std::function<void()> onItemsChanged;
  std::function<void()> onSettingsApplied;
  std::function<void(bool)> onFullscreen;

  bool Create(Genie* genie, const std::wstring& displayName) {
    (void)genie;
    display = displayName;
    return true;
  }
  void Rebuild() {}
  void ApplyConfig() {}
  void StopAttention(const std::wstring& appKey) { (void)appKey; }
  void RequestAttention(const std::wstring& appKey, bool on) { (void)appKey, (void)on; }
  // Whether this dock shows the windows of that monitor.
  bool ClaimsMonitor(HMONITOR monitor) const {
    return monitor && MonitorDeviceName(monitor) == display;
  }
  // The icon rectangle a window minimizes into (or restores from).
  bool GetIconRect(HWND hwnd, bool restoring, RECT* rect) const {
    (void)hwnd, (void)restoring, (void)rect;
    return false;
  }
  void RestoreWindow(HWND hwnd) { (void)hwnd; }
  void SetFullscreenHidden(bool hidden) { fullscreenHidden = hidden; }
  void KeepOnTop() {}
  HWND Window() const { return hwnd; }

  // Every dock's view of its siblings follows the display order.
  static void SortRegistry(const std::vector<Dock*>& docks) { (void)docks; }

  std::wstring display;
  HWND hwnd = nullptr;
  AppBar appBar;
  bool fullscreenHidden = false;
};
