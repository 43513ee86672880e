// The notch process's App: the services behind the notch windows, started in
// order, switched on and off from the options and stopped once.
#pragma once
#include <windows.h>

#include <cstdint>

#include "notch/notch_rules.h"
#include "notch/notif_source.h"
#include "notch/privacy_watch.h"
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

  // Creates the main window "Notch.Main" and starts every service; false when
  // the window could not be created.
  bool Init();
  void ApplyClipboard();
  void ApplyScreenshots();
  void ApplyGitHub();
  // Stops every service and destroys every window, the main window last; runs
  // once however often it is called.
  void Shutdown();
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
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
constexpr UINT_PTR kTimerUpdate = 9;
constexpr UINT_PTR kTimerHover = 11;
constexpr UINT_PTR kTimerServiceWatch = 41;

// Hot keys of the main window.
constexpr int kHotKeyLongShot = 1;
constexpr int kHotKeyAreaShot = 2;
constexpr int kHotKeyVideo = 3;

}  // namespace notch
