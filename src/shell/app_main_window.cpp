// The shell's main window: its messages, timers and the App callbacks.
#include "shell/app.h"

#include <windows.h>
#include <wtsapi32.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <utility>
#include <vector>

#include "desktop/appbar.h"
#include "config/config.h"
#include "desktop/fullscreen.h"
#include "gfx/gfx.h"
#include "base/log.h"
#include "shell/notch_launcher.h"
#include "ui/popup_menu.h"
#include "desktop/startup.h"
#include "gfx/surface.h"
#include "desktop/taskbar.h"
#include "base/util.h"
#include "desktop/icon_cache.h"
#include "dock/mission_control.h"
#include "menubar/controls/controls.h"
#include "menubar/panels.h"
#include "plugins/plugins.h"

namespace {
constexpr UINT_PTR kClockTimer = 10;
constexpr UINT_PTR kHousekeepingTimer = 11;
constexpr UINT_PTR kTaskbarTimer = 12;
constexpr UINT_PTR kFullScreenHideTimer = 13;
constexpr WPARAM kMissionControlHotKey = 0x4D43;

// Windows found not responding, kept for the life of the process so each is
// reported once when it hangs and once when it answers again.
std::vector<HWND>& HungWindows() {
  static std::vector<HWND> list;
  return list;
}

void MarkAllSurfacesDirty() {
  for (SurfaceWindow* w : SurfaceWindow::All()) w->dirty = true;
}

std::function<void(LPARAM)>& TraySnapshotSink() {
  static std::function<void(LPARAM)> sink;
  return sink;
}
}  // namespace

void SetTraySnapshotSink(std::function<void(LPARAM)> sink) { TraySnapshotSink() = std::move(sink); }

void App::RequestRestart() {
  Log(L"restart requested");
  restarting = true;
  PostQuitMessage(4);
}

void App::OnQuit() {
  QuitNotch();
  PostQuitMessage(0);
}

void App::OnRestart() { RequestRestart(); }

void App::OpenSettingsPage(const std::wstring& displayName) {
  if (settings) settings->Open(displayName);
}

void App::OnCheckUpdates() { SettingsWindow::CheckForUpdates(nullptr); }

void App::PostApplyConfig() {
  PostToUi([] {
    if (g_app) g_app->ApplyConfig();
  });
}

void App::RelayoutMenuBars() {
  ++menuBarRelayouts;
  for (auto& d : displays)
    if (d->menuBar) d->menuBar->Invalidate();
}

void App::WirePluginHooks() {
  // New or removed plugin items change the slots, not only the picture: a
  // repaint alone would draw them in the old layout.
  Plugins::menuBarChanged = [this] { RelayoutMenuBars(); };
  Plugins::dockChanged = [this] {
    for (auto& d : displays)
      if (d->dock) d->dock->Rebuild();
  };
}

void App::WireTrackerCallbacks() {
  tracker.onChanged = [this] {
    for (auto& d : displays)
      if (d->dock) d->dock->Rebuild();
  };
  tracker.onForeground = [this](HWND hwnd) {
    Log(L"foreground %ls", DescribeWindow(hwnd).c_str());
    UpdateFullScreenHide();
    for (auto& d : displays)
      if (d->menuBar) d->menuBar->OnForeground(hwnd);
    if (const WindowInfo* info = tracker.Find(hwnd)) {
      std::wstring key = info->identity.key;
      for (auto& d : displays)
        if (d->dock) d->dock->StopAttention(key);
    }
  };
  tracker.onMinimizeStart = [this](HWND hwnd) { OnMinimizeStart(hwnd); };
  tracker.onMinimizeEnd = [this](HWND hwnd) { genie.DropSnapshot(hwnd); };
  tracker.onAttention = [this](HWND hwnd) {
    const WindowInfo* info = tracker.Find(hwnd);
    if (!info || hwnd == tracker.foreground) return;
    std::wstring key = info->identity.key;
    for (auto& d : displays)
      if (d->dock) d->dock->RequestAttention(key, true);
  };
  tracker.onTaskbarShown = [](HWND hwnd) {
    if (ShouldHideTaskbar()) Taskbar::HideForeign(hwnd);
  };
}

void App::WireStatusCallbacks() {
  tray.onChanged = [this] {
    RelayoutMenuBars();
    TrayPanel::Refresh();
  };
  temps.onChanged = [this] { RelayoutMenuBars(); };
}

void App::WireMovedCallback() {
  tracker.onMoved = [this](HWND) {
    for (auto& d : displays)
      if (d->menuBar) d->menuBar->ScheduleRefresh(150);
  };
}

void App::ApplyConfig() {
  SetLogging(g_config.Logging != 0);
  Log(L"apply config");
  Dnd::Apply();
  tray.SetBypass(g_config.TrayBypass);
  Gfx::Get().ApplyTheme();
  if (ShouldHideTaskbar()) {
    if (!Taskbar::IsHidden()) Taskbar::Hide();
  } else if (Taskbar::IsHidden()) {
    Taskbar::Restore();
  }
  if (g_config.MinimizeEffect == 2)
    RestoreMinimizeAnimation();
  else
    DisableMinimizeAnimation();
  if (g_config.ShowTemps && !temps.running)
    temps.Start(3000);
  else if (!g_config.ShowTemps && temps.running)
    temps.Stop();
  if (g_config.ShowTray && !tray.running) {
    StartTray();
  } else if (!g_config.ShowTray && tray.running) {
    TrayPanel::Hide();
    tray.Stop();
  }
  for (auto& d : displays)
    if (d->menuBar) d->menuBar->ApplyConfig();
  for (auto& d : displays)
    if (d->dock) d->dock->ApplyConfig();
  for (auto& d : displays)
    if (d->dock) d->dock->Rebuild();
  UpdateStartupEntry(g_config.StartWithWindows != 0);
  EnsureNotch();
  MissionControl::RegisterShortcut(ShellMainWindow(), g_config.MissionControlKey);
  // An open settings window shows the values just applied (it skips its own).
  if (settings) settings->OnConfigApplied();
  MarkAllSurfacesDirty();
}

void App::StartTray() {
  trayGraceUntil = NowSeconds() + 3.0;
  tray.SetBypass(g_config.TrayBypass);
  tray.Start(ShellMainWindow());
}

Dock* App::DockForWindow(HWND hwnd) {
  HMONITOR monitor = nullptr;
  if (const WindowInfo* info = tracker.Find(hwnd))
    monitor = info->monitor;
  else if (hwnd && IsWindow(hwnd))
    monitor = WindowMonitor(hwnd);
  if (!monitor) return nullptr;
  for (auto& d : displays)
    if (d->dock && d->dock->ClaimsMonitor(monitor)) return d->dock.get();
  return nullptr;
}

void App::OnMinimizeStart(HWND hwnd) {
  Log(L"minimize start %ls", DescribeWindow(hwnd).c_str());
  if (g_config.MinimizeEffect == 2 || NowSeconds() < MinimizeQuietUntil || genie.IsBusyWith(hwnd))
    return;
  tracker.RescanNow();
  Dock* dock = DockForWindow(hwnd);
  RECT from{}, capture{};
  bool haveCapture = false;
  if (tracker.Find(hwnd)) {
    if (!tracker.RestoreRect(hwnd, &from)) return;
    haveCapture = tracker.FrameRect(hwnd, &capture);
  } else if (!GetRestoredRect(hwnd, &from)) {
    return;
  }
  RECT target{};
  if (!dock || !dock->GetIconRect(hwnd, &target, false)) return;
  Log(L"genie from %ld,%ld,%ld,%ld to %ld,%ld,%ld,%ld", from.left, from.top, from.right, from.bottom,
      target.left, target.top, target.right, target.bottom);
  genie.Play(hwnd, from, target, true, g_config.MinimizeEffect, g_config.GenieDuration / 1000.0,
             nullptr, haveCapture ? &capture : nullptr);
  animating = true;
}

void App::OnFullscreenChanged(bool fullscreen, const std::wstring& displayName) {
  Log(L"fullscreen notice %d from %ls", fullscreen ? 1 : 0, displayName.c_str());
  UpdateFullScreenHide();
}

FullScreenHideStep DecideFullScreenHide(bool wasFullScreen, bool isFullScreen) {
  if (isFullScreen != wasFullScreen)
    return isFullScreen ? FullScreenHideStep::Hide : FullScreenHideStep::Show;
  return isFullScreen ? FullScreenHideStep::None : FullScreenHideStep::RaiseIfCovered;
}

void App::UpdateFullScreenHide() {
  std::vector<DisplayInfo> list = EnumDisplays();
  for (auto& d : displays) {
    bool full = false;
    for (const DisplayInfo& info : list) {
      if (info.deviceName == d->key) {
        full = IsDisplayFullscreen(info.rect);
        break;
      }
    }
    const FullScreenHideStep step = DecideFullScreenHide(d->fullscreen, full);
    if (step == FullScreenHideStep::Hide || step == FullScreenHideStep::Show) {
      Log(L"fullscreen %ls: %d", d->key.c_str(), full ? 1 : 0);
      d->fullscreen = full;
      if (d->dock) d->dock->SetFullscreenHidden(full);
      if (d->menuBar) d->menuBar->SetFullscreenHidden(full);
      if (step == FullScreenHideStep::Show) {
        if (d->menuBar) d->menuBar->KeepOnTop();
        if (d->dock) d->dock->KeepOnTop();
      }
    } else if (step == FullScreenHideStep::RaiseIfCovered) {
      if (d->dock && IsCoveredByOtherWindow(d->dock->Window())) {
        Log(L"dock %ls was covered by another window: back on top", d->key.c_str());
        d->dock->KeepOnTop();
      }
      if (d->menuBar && IsCoveredByOtherWindow(d->menuBar->Window())) {
        Log(L"menu bar %ls was covered by another window: back on top", d->key.c_str());
        d->menuBar->KeepOnTop();
      }
    }
  }
}

void App::Housekeeping() {
  Plugins::NotchGone();
  if (LogEnabled()) {
    std::vector<HWND>& hung = HungWindows();
    for (const WindowInfo& info : tracker.windows) {
      bool isHung = IsHungAppWindow(info.hwnd) != FALSE;
      auto it = std::find(hung.begin(), hung.end(), info.hwnd);
      if (isHung && it == hung.end()) {
        hung.push_back(info.hwnd);
        Log(L"NOT RESPONDING %ls", DescribeWindow(info.hwnd).c_str());
      } else if (!isHung && it != hung.end()) {
        hung.erase(it);
        Log(L"responding again %ls", DescribeWindow(info.hwnd).c_str());
      }
    }
  }
  for (auto& d : displays)
    if (d->menuBar) d->menuBar->appBar.Verify();
  for (auto& d : displays)
    if (d->dock) d->dock->appBar.Verify();
  timerTicks += 1;
  if (timerTicks % 12 == 0) {
    EnsureNotch();
    bool hadAudio = status.hasAudio;
    status.RefreshVolume(true);
    if (status.hasAudio != hadAudio) RelayoutMenuBars();
  }
  IconCache::Trim(900);
  if (g_config.TrimMemory && !trimmed && !animating && NowSeconds() - lastInput > 30.0 &&
      !(settings && settings->hwnd) && !PopupMenu::IsOpen()) {
    Gfx::Get().Trim();
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
    trimmed = true;
  }
}

LRESULT CALLBACK App::HandleMain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  App* app = g_app;
  if (!app || hwnd != ShellMainWindow()) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (app->tracker.HandleMessage(hwnd, msg, wParam, lParam)) return 0;
  if (app->taskbarCreatedMsg && msg == app->taskbarCreatedMsg) {
    // The tray host's own Explorer-like windows cause this broadcast too, and
    // the host sends it itself whenever it comes back in front.
    const double grace = std::max(app->trayGraceUntil, app->tray.LastOwnBroadcast() + 3.0);
    if (NowSeconds() > grace) {
      SetTimer(hwnd, kTaskbarTimer, 1500, nullptr);
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  // For tests of the real shell: the watch on the icon bitmaps (the tray
  // icons'), through a message no user's program sends. wParam 1 starts the
  // watch, 0 stops it, 2 answers the bitmaps made since the start in the
  // high 32 bits and those still alive in the low 32 bits.
  static const UINT iconBitmapProbe = RegisterWindowMessageW(L"Quorvane.IconBitmapProbe");
  if (iconBitmapProbe && msg == iconBitmapProbe) {
    Gfx& g = Gfx::Get();
    if (wParam == 0 || wParam == 1) {
      g.WatchIconBitmaps(wParam == 1);
      return 1;
    }
    const Gfx::IconBitmapCounts counts = g.CountIconBitmaps();
    return static_cast<LRESULT>((static_cast<uint64_t>(counts.made) << 32) | static_cast<uint32_t>(counts.live));
  }
  switch (msg) {
    case WM_ENDSESSION:
      if (wParam) {
        app->Shutdown();
        ExitProcess(0);
      }
      return 0;
    case WM_QUERYENDSESSION:
      return 1;
    case WM_WININICHANGE:
      if (lParam && wcscmp(reinterpret_cast<const wchar_t*>(lParam), L"ImmersiveColorSet") == 0)
        app->PostApplyConfig();
      return 0;
    case WM_COPYDATA: {
      auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (!cds) return 0;
      if (cds->dwData == 11) {
        Plugins::NotchStarted();
        return 1;
      }
      if (cds->dwData == 12) {
        if (!cds->lpData || cds->cbData < 1 || cds->cbData > 8191) return 0;
        // Events for plugins come from our own notch only: anyone else could
        // click a plugin's items or feed it notifications.
        if (!Plugins::IsOurNotch(reinterpret_cast<HWND>(wParam))) return 0;
        Plugins::FromNotch(std::string(static_cast<const char*>(cds->lpData), cds->cbData));
        return 1;
      }
      return 0;
    }
    case WM_DISPLAYCHANGE:
      Log(L"WM_DISPLAYCHANGE");
      PostToUi([] {
        if (g_app) g_app->OnDisplayChange();
      });
      return 0;
    case WM_TIMER:
      switch (wParam) {
        case kClockTimer: {
          app->status.RefreshBattery();
          for (auto& d : app->displays)
            if (d->menuBar) d->menuBar->Invalidate();
          UINT period = 60000;
          if (!app->displays.empty() && app->displays.front()->menuBar)
            period = app->displays.front()->menuBar->ClockTimeout();
          SetTimer(hwnd, kClockTimer, period, nullptr);
          return 0;
        }
        case kHousekeepingTimer:
          app->Housekeeping();
          return 0;
        case kTaskbarTimer:
          KillTimer(hwnd, kTaskbarTimer);
          if (ShouldHideTaskbar()) Taskbar::Hide();
          for (auto& d : app->displays)
            if (d->dock) d->dock->appBar.Reregister();
          for (auto& d : app->displays)
            if (d->menuBar) d->menuBar->appBar.Reregister();
          app->tracker.RescanNow();
          return 0;
        case kFullScreenHideTimer:
          app->UpdateFullScreenHide();
          return 0;
        default:
          break;
      }
      break;
    case WM_POWERBROADCAST:
      if (wParam == PBT_APMRESUMESUSPEND || wParam == PBT_APMRESUMEAUTOMATIC) {
        SetTimer(hwnd, kTaskbarTimer, 2000, nullptr);
        MarkAllSurfacesDirty();
      } else if (wParam == PBT_APMPOWERSTATUSCHANGE) {
        app->status.RefreshBattery();
        app->RelayoutMenuBars();
      }
      return 1;
    case WM_WTSSESSION_CHANGE:
      if (wParam == WTS_SESSION_UNLOCK) {
        app->tracker.ScheduleRescan();
        MarkAllSurfacesDirty();
        return 0;
      }
      break;
    case WM_HOTKEY:
      if (wParam == kMissionControlHotKey) {
        MissionControl::Toggle();
        return 0;
      }
      break;
    case kMsgTrayIcons: {
      // As for 0x8003 and 0x8007: any program can post this number, so only a
      // list this process posted reaches the tray host, which frees it.
      const void* snapshot = reinterpret_cast<const void*>(lParam);
      if (snapshot && TakePayload(snapshot)) {
        if (TraySnapshotSink())
          TraySnapshotSink()(lParam);
        else
          app->tray.ApplySnapshot(lParam);
      }
      return 0;
    }
    case kMsgMenuTitles: {
      auto* titles = reinterpret_cast<UiaTitlesResult*>(lParam);
      // Only a record this process posted is read and freed.
      if (titles && TakePayload(titles)) {
        for (auto& d : app->displays)
          if (d->menuBar) d->menuBar->OnUiaTitles(*titles);
        delete titles;
      }
      return 0;
    }
    case kMsgOpenSettings:
      if (app->settings) app->settings->Open(L"");
      return 0;
    case kMsgStatusChanged:
      if (wParam == 1) {
        app->status.RefreshNetwork();
        app->RelayoutMenuBars();
      } else if (wParam == 0 || wParam == 2) {
        app->status.RefreshVolume(wParam == 2);
        app->RelayoutMenuBars();
      }
      return 0;
    case kMsgRunClosure:
      RunPostedClosure(lParam);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
