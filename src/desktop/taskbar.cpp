#include "desktop/taskbar.h"

#include <shellapi.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "desktop/appbar.h"
#include "config/config.h"
#include "base/log.h"
#include "desktop/startup.h"

namespace {
bool g_hidden = false;
std::atomic<uint64_t> g_guardDeadline{0};
std::atomic<bool> g_guardRunning{false};
std::atomic<uint64_t (*)()> g_tick{nullptr};

std::mutex& FilterLock() {
  static std::mutex m;
  return m;
}
std::function<bool(HWND)>& Filter() {
  static std::function<bool(HWND)> f;
  return f;
}

uint64_t Now() {
  uint64_t (*tick)() = g_tick.load();
  return tick ? tick() : GetTickCount64();
}

bool IsForeign(HWND hwnd) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  return pid != 0 && pid != GetCurrentProcessId();
}

// A taskbar window that Explorer owns: never one of this process (the tray
// host has a "Shell_TrayWnd" of its own).
bool IsExplorers(HWND hwnd) {
  if (!IsForeign(hwnd)) return false;
  std::function<bool(HWND)> accept;
  {
    std::lock_guard<std::mutex> lock(FilterLock());
    accept = Filter();
  }
  return !accept || accept(hwnd);
}

bool HasBothStyles(HWND hwnd) {
  LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  return (ex & WS_EX_LAYERED) && (ex & WS_EX_TRANSPARENT);
}

UINT_PTR TaskbarGetState(HWND tray) {
  APPBARDATA abd{};
  abd.cbSize = sizeof(abd);
  abd.hWnd = tray;
  return AppBarMessage(ABM_GETSTATE, &abd);
}

void GuardLoop() {
  for (;;) {
    if (Now() >= g_guardDeadline.load()) {
      g_guardRunning.store(false);
      // Guard may have pushed the deadline out between the test and the
      // clearing above; its caller then saw a running guard and left, so
      // carry on unless another guard thread took over meanwhile.
      if (Now() < g_guardDeadline.load() && !g_guardRunning.exchange(true)) continue;
      return;
    }
    Taskbar::ForEachTaskbar([](HWND w) {
      Taskbar::MakeInvisible(w);
      if (IsWindowVisible(w)) ShowWindowAsync(w, SW_HIDE);
    });
    Sleep(8);
  }
}
}  // namespace

namespace Taskbar {

void SetExplorerFilter(std::function<bool(HWND)> accept) {
  std::lock_guard<std::mutex> lock(FilterLock());
  Filter() = std::move(accept);
}

void SetClock(uint64_t (*tick)()) { g_tick.store(tick); }

HWND FindExplorerTray() {
  for (HWND w = FindWindowExW(nullptr, nullptr, L"Shell_TrayWnd", nullptr); w;
       w = FindWindowExW(nullptr, w, L"Shell_TrayWnd", nullptr))
    if (IsExplorers(w)) return w;
  return nullptr;
}

void ForEachTaskbar(const std::function<void(HWND)>& action) {
  if (HWND tray = FindExplorerTray()) action(tray);
  std::vector<HWND> secondary;
  for (HWND w = FindWindowExW(nullptr, nullptr, L"Shell_SecondaryTrayWnd", nullptr); w;
       w = FindWindowExW(nullptr, w, L"Shell_SecondaryTrayWnd", nullptr))
    if (IsExplorers(w)) secondary.push_back(w);
  for (HWND w : secondary) action(w);
}

void MakeInvisible(HWND hwnd) {
  LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  if ((ex & WS_EX_LAYERED) && (ex & WS_EX_TRANSPARENT)) return;
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ex | WS_EX_LAYERED | WS_EX_TRANSPARENT);
  SetLayeredWindowAttributes(hwnd, 0, 0, LWA_ALPHA);
}

void MakeNormal(HWND hwnd) {
  if (!HasBothStyles(hwnd)) return;
  LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED | WS_EX_TRANSPARENT));
}

void Guard(uint32_t ms) {
  uint64_t want = Now() + ms;
  uint64_t cur = g_guardDeadline.load();
  while (cur < want && !g_guardDeadline.compare_exchange_weak(cur, want)) {
  }
  if (g_guardRunning.exchange(true)) return;
  // Detached: it touches only state that lives as long as the process (the
  // deadline, the running flag, the Explorer filter); StopGuard ends it.
  std::thread(GuardLoop).detach();
}

void StopGuard() {
  g_guardDeadline.store(0);
  for (int i = 0; i < 40 && g_guardRunning.load(); ++i) Sleep(5);
}

bool GuardRunning() { return g_guardRunning.load(); }

bool IsHidden() { return g_hidden; }

void Hide() {
  HWND tray = FindExplorerTray();
  if (!tray) return;
  if (g_config.TaskbarState == -1) {
    UINT_PTR state = TaskbarGetState(tray);
    // Auto-hide on an invisible taskbar is what an earlier run left behind,
    // not the user's choice.
    if ((state & ABS_AUTOHIDE) && !IsWindowVisible(tray)) state = ABS_ALWAYSONTOP;
    g_config.TaskbarState = static_cast<int32_t>(state);
    g_config.SaveState();
  }
  ForEachTaskbar(MakeInvisible);
  SetTaskbarAutoHide(tray, ABS_AUTOHIDE);
  ForEachTaskbar([](HWND w) { ShowWindowAsync(w, SW_HIDE); });
  g_hidden = true;
  Guard(12000);
}

void Restore() {
  StopGuard();
  HWND tray = FindExplorerTray();
  g_hidden = false;
  if (!tray) {
    // Nothing to give the state back to: keep it for the next recovery.
    return;
  }
  SetTaskbarAutoHide(tray, g_config.TaskbarState == -1 ? ABS_ALWAYSONTOP : g_config.TaskbarState);
  ForEachTaskbar([](HWND w) {
    MakeNormal(w);
    ShowWindow(w, SW_SHOWNOACTIVATE);
  });
  g_config.TaskbarState = -1;
  g_config.SaveState();
}

void RecoverAfterCrash() {
  StopGuard();
  Config saved;
  saved.Load();
  g_config.TaskbarState = saved.TaskbarState;
  g_config.MinAnimate = saved.MinAnimate;
  if (g_config.TaskbarState == -1) {
    HWND tray = FindExplorerTray();
    if (tray && (TaskbarGetState(tray) & ABS_AUTOHIDE) && !IsWindowVisible(tray))
      SetTaskbarAutoHide(tray, ABS_ALWAYSONTOP);
    ForEachTaskbar([](HWND w) {
      MakeNormal(w);
      if (!IsWindowVisible(w)) ShowWindow(w, SW_SHOWNOACTIVATE);
    });
  } else {
    g_hidden = true;
    Restore();
  }
  RestoreMinimizeAnimation();
}

void HideForeign(HWND hwnd) {
  if (!g_hidden || !hwnd || !IsExplorers(hwnd)) return;
  ShowWindowAsync(hwnd, SW_HIDE);
  Guard(3000);
}

}  // namespace Taskbar

void SetTaskbarAutoHide(HWND tray, LPARAM state) {
  APPBARDATA abd{};
  abd.cbSize = sizeof(abd);
  abd.hWnd = tray;
  abd.lParam = state;
  AppBarMessage(ABM_SETSTATE, &abd);
}

bool ShouldHideTaskbarFor(bool hideOption, const bool* dockEnabledPerDisplay, size_t displays) {
  if (!hideOption) return false;
  for (size_t i = 0; i < displays; ++i)
    if (dockEnabledPerDisplay[i]) return true;
  return false;
}

bool ShouldHideTaskbar() {
  if (!g_config.HideTaskbar) return false;
  std::vector<DisplayInfo> displays = EnumDisplays();
  std::unique_ptr<bool[]> docks(new bool[displays.size() + 1]);
  for (size_t i = 0; i < displays.size(); ++i)
    docks[i] = Config::ForDisplay(g_config, displays[i].deviceName).DockEnabled != 0;
  return ShouldHideTaskbarFor(true, docks.get(), displays.size());
}
