// The shell process: the App that wires every part, its start-up and shutdown.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/version.h"
#include "desktop/shell_state.h"
#include "desktop/window_tracker.h"
#include "dock/dock.h"
#include "dock/genie.h"
#include "menubar/menubar.h"
#include "menubar/sys_status.h"
#include "menubar/sensors/temps.h"
#include "menubar/tray/tray_host.h"
#include "menubar/menus/uia_menus.h"
#include "settings/settings_window.h"

struct DisplayEntry {
  std::wstring key;  // the display's device name
  std::unique_ptr<Dock> dock;
  std::unique_ptr<MenuBar> menuBar;
  bool fullscreen = false;
};

struct App {
  bool restarting = false;
  WindowTracker tracker;
  Genie genie;
  TrayHost tray;
  Sensors temps;
  SysStatus status;
  UiaMenus uia;
  std::vector<std::unique_ptr<DisplayEntry>> displays;
  std::vector<std::unique_ptr<DisplayEntry>> retired;
  std::unique_ptr<SettingsWindow> settings;
  UINT taskbarCreatedMsg = 0;
  bool animating = false;
  double lastInput = 0;
  bool trimmed = false;
  double trayGraceUntil = 0;
  int32_t timerTicks = 0;

  // Start-up state kept for a clean shutdown.
  bool shutDown = false;
  bool sessionNotification = false;

  // Returns 0 when the frame loop may start, else the exit code.
  int Init();
  void Shutdown();
  void RequestRestart();
  void SyncDisplays();
  void ApplyConfig();
  void OnQuit();
  void OnRestart();
  void OpenSettingsPage(const std::wstring& displayName);
  void OnCheckUpdates();
  void PostApplyConfig();
  void StartTray();
  void OnMinimizeStart(HWND hwnd);
  Dock* DockForWindow(HWND hwnd);
  // Hides each display's dock and menu bar while a full-screen program is in
  // front there and shows them again when it leaves; on a display without
  // one, puts a bar another window covers back on top.
  void UpdateFullScreenHide();
  void OnFullscreenChanged(bool fullscreen, const std::wstring& displayName);
  void OnDisplayChange();
  void DropRetiredDisplays();
  // The callbacks of the tracker (all but window moved), of the tray host and
  // the temperatures, and the tracker's window-moved callback, wired at
  // start-up in that order.
  void WireTrackerCallbacks();
  void WireStatusCallbacks();
  void WireMovedCallback();
  // The plugins host's hooks: menu-bar items changed, dock items changed.
  void WirePluginHooks();
  // Every menu bar: slot layout stale, surface dirty.
  void RelayoutMenuBars();
  int32_t menuBarRelayouts = 0;  // times every bar was marked; tests read it
  void Housekeeping();
  static LRESULT CALLBACK HandleMain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

// The shell's App while it runs, null before and after.
extern App* g_app;

// Where the heap list of tray icons that 0x8002 carries goes once the main
// window has found it to be one this process posted: the tray host when
// empty; tests look at what gets through.
void SetTraySnapshotSink(std::function<void(LPARAM)> sink);

int ShellMain();

// What one display's bars do after a look at whether a full-screen program
// is in front there.
enum class FullScreenHideStep {
  None,            // still full screen: they stay hidden
  Hide,            // a full-screen program came: hide them
  Show,            // it left: show them, on top
  RaiseIfCovered,  // still none: put a covered one back on top
};
FullScreenHideStep DecideFullScreenHide(bool wasFullScreen, bool isFullScreen);
