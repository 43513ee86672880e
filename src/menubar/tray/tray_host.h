// Hosts the notification-area icons of other programs: a "Shell_TrayWnd" of
// our own on a thread of its own, which forwards everything to Explorer's
// tray and keeps its own reading of the icon records.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/unique_handle.h"
#include "menubar/tray/tray_icon.h"
#include "menubar/tray/tray_record.h"

struct TrayThreadState;

// What the tray thread tells the UI side; shared so that neither side reads
// the other's memory after it is gone.
struct TrayShared {
  std::atomic<HWND> window{nullptr};
  std::atomic<double> lastBroadcast{-1e9};  // NowSeconds of the host's own "TaskbarCreated"
};

class TrayHost {
 public:
  std::function<void()> onChanged;
  std::vector<TrayIcon> icons;  // the last snapshot, read by index

  bool Start(HWND listener);
  void Stop();
  // Takes the heap list of icons that message 0x8002 carries.
  void ApplySnapshot(LPARAM snapshot);
  void SetBypass(const std::wstring& list);
  // Sends a click to the icon's owner in the form it asked for.
  void Click(int index, bool right, bool doubleClick, POINT screen);
  // NowSeconds of the host's last own "TaskbarCreated" broadcast, which the
  // shell must not take for an Explorer restart.
  double LastOwnBroadcast() const { return shared ? shared->lastBroadcast.load() : -1e9; }
  HWND Window() const { return shared ? shared->window.load() : nullptr; }

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  bool running = false;
  bool windowCreated = false;

 private:
  UniqueHandle thread;
  UniqueHandle ready;
  std::shared_ptr<TrayShared> shared;
};

// For tests: the process age the step-aside rule sees; negative uses the
// real one.
void SetTrayAgeOverrideForTest(double seconds);
// For tests: called on the tray thread when its message loop has ended,
// before it withdraws its state from the window hook (null: none).
void SetTrayThreadEndHookForTest(void (*hook)());
// For tests: the window of the thread state the window hook serves, or null.
HWND TrayHookWindowForTest();
