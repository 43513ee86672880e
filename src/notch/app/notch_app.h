// The notch process's App: the services behind the notch windows, started in
// order, switched on and off from the options and stopped once.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>

#include "notch/app/main_window.h"
#include "notch/app/process_rules.h"
#include "notch/notifications/database_watch.h"
#include "notch/app/privacy_watch.h"
#include "plugins/notch_host.h"
#include "sources/github_source.h"
#include "sources/google_source.h"
#include "sources/media_source.h"

namespace notch {

struct App {
  NotifSource notif;
  MediaSource media;
  GoogleSource google;
  PrivacyWatch privacy;
  GitHubSource github;
  bool mediaDemo = false;
  bool loginRequested = false;
  bool loginGmail = false;
  bool graphicsReady = false;
  bool animating = false;
  int32_t idleTicks = 0;
  bool demoPending = false;
  bool shutDown = false;
  // What the main window's messages and timers call; tests swap in their own.
  MainWindowTargets ownTargets{this};
  MainWindowTargets* targets = &ownTargets;
  // The plugin messages waiting for the UI thread.
  PluginInbox pluginInbox;
  // What plugin messages act on; set while the App runs.
  std::unique_ptr<NotchPlugins::Host> pluginHost;

  // Creates the main window "Notch.Main" and starts every service; false when
  // the window could not be created.
  bool Init();
  void ApplyClipboard();
  void ApplyScreenshots();
  void ApplyGitHub();
  // Stops every service and destroys every window, the main window last; runs
  // once however often it is called.
  void Shutdown();
  // The main window's procedure: every request, closure, timer, hot key and
  // session event of the notch process.
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Hands every waiting plugin message to the targets, oldest first.
  void DrainPluginInbox();
  // The three-second tick (timer 2).
  void Tick();
  // Timer 1: the settings reload after a burst of changes.
  void ReloadSettings();
};

// The App while the notch runs, null before and after.
extern App* g_app;

// (Re)arms timer 4 of the main window for the next idle drop.
void ScheduleIdleDrop();
// Starts a Google sign-in (Gmail, else Calendar and Tasks) or explains what
// is missing and opens google.ini.
void ConnectGoogle(bool gmail);
// The connected accounts and what they want, copied into the controller.
void RefreshGoogleAccounts();

// The notch's unhandled-exception filter: the shared report and dump, then
// the process ends. The notch has no recovery steps of its own.
LONG WINAPI NotchCrashFilter(EXCEPTION_POINTERS* pointers);

// Main-window timers.
constexpr UINT_PTR kTimerSettings = 1;
constexpr UINT_PTR kTimerTick = 2;
constexpr UINT_PTR kTimerResting = 3;
constexpr UINT_PTR kTimerIdleDrop = 4;
constexpr UINT_PTR kTimerVaultShow = 5;
constexpr UINT_PTR kTimerVaultHide = 6;
constexpr UINT_PTR kTimerCountdown = 7;
constexpr UINT_PTR kTimerMeeting = 8;
constexpr UINT_PTR kTimerUpdate = 9;
constexpr UINT_PTR kTimerHover = 11;
constexpr UINT_PTR kTimerPluginPages = 31;
constexpr UINT_PTR kTimerServiceWatch = 41;

constexpr UINT kSettingsDelayMs = 350;
constexpr UINT kUpdateFirstMs = 45000;
constexpr UINT kUpdateEveryMs = 12 * 3600 * 1000;
// Seven idle ticks in a row (21 s) give the graphics memory back.
constexpr int32_t kIdleTicksBeforeRelease = 6;

// Hot keys of the main window.
constexpr int kHotKeyLongShot = 1;
constexpr int kHotKeyAreaShot = 2;
constexpr int kHotKeyVideo = 3;

}  // namespace notch
