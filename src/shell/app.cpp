#include "shell/app.h"

#include <windows.h>
#include <ole2.h>
#include <wtsapi32.h>

#include "desktop/appbar.h"
#include "config/config.h"
#include "gfx/frame_loop.h"
#include "gfx/gfx.h"
#include "ui/intro.h"
#include "base/log.h"
#include "base/unique_handle.h"
#include "shell/notch_launcher.h"
#include "ui/popup_menu.h"
#include "shell/roles.h"
#include "desktop/startup.h"
#include "gfx/surface.h"
#include "desktop/taskbar.h"
#include "ui/tooltip.h"
#include "base/util.h"
#include "desktop/icon_cache.h"
#include "dock/mission_control.h"
#include "dock/preview.h"
#include "menubar/controls/controls.h"
#include "menubar/panels.h"
#include "plugins/plugins.h"

App* g_app = nullptr;

namespace {
HWND g_main = nullptr;

UINT EffectiveDpi(HMONITOR monitor) {
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static GetDpiForMonitorFn fn = [] {
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    return shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                  : nullptr;
  }();
  UINT x = 96, y = 96;
  if (!fn || FAILED(fn(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y))) return 96;
  return x;
}

void SetPerMonitorDpiAwareness() {
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto fn = user32 ? reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
                         GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
                   : nullptr;
  // Already per-monitor aware through the manifest; this only confirms it.
  if (fn) fn(reinterpret_cast<HANDLE>(-4) /* PER_MONITOR_AWARE_V2 */);
}

void LogStartLines() {
  if (!LogEnabled()) return;
  DWORD major, minor, build;
  WindowsVersion(major, minor, build);
  Log(L"===== Quorvane %ls start, Windows %lu.%lu.%lu, log %ls", kVersionText,
      static_cast<unsigned long>(major), static_cast<unsigned long>(minor),
      static_cast<unsigned long>(build), LogPath().c_str());
  for (const DisplayInfo& d : EnumDisplays()) {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(d.monitor, &mi);
    Log(L"display %ls %ls rect=%ld,%ld,%ld,%ld work=%ld,%ld,%ld,%ld dpi=%u", d.deviceName.c_str(),
        d.label.c_str(), d.rect.left, d.rect.top, d.rect.right, d.rect.bottom, mi.rcWork.left,
        mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom, EffectiveDpi(d.monitor));
  }
  Log(L"settings: uiaMenus=%d showAppMenus=%d standardMenus=%d tray=%d temps=%d menuExclude=%ls "
      L"trayBypass=%ls",
      g_config.UiaMenus, g_config.ShowAppMenus, g_config.StandardMenus, g_config.ShowTray,
      g_config.ShowTemps, g_config.MenuExclude.c_str(), g_config.TrayBypass.c_str());
}
}  // namespace

int App::Init() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &App::HandleMain;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Quorvane.Main";
  RegisterClassExW(&wc);
  g_main = CreateWindowExW(WS_EX_TOOLWINDOW, L"Quorvane.Main", L"Quorvane", WS_POPUP, 0, 0, 0, 0,
                           nullptr, nullptr, wc.hInstance, nullptr);
  if (!g_main) {
    Shutdown();
    return 3;
  }
  SetShellMainWindow(g_main);

  taskbarCreatedMsg = RegisterWindowMessageW(L"TaskbarCreated");
  ChangeWindowMessageFilterEx(g_main, taskbarCreatedMsg, MSGFLT_ALLOW, nullptr);
  sessionNotification = WTSRegisterSessionNotification(g_main, NOTIFY_FOR_THIS_SESSION) != FALSE;

  if (ShouldHideTaskbar()) Taskbar::Hide();

  if (!Gfx::Get().Init()) {
    MessageBoxW(nullptr, L"No se pudo inicializar Direct2D/Direct3D.", L"Quorvane", MB_ICONERROR);
    Shutdown();
    return 3;
  }

  WireTrackerCallbacks();
  tracker.Start(g_main);

  if (ShouldHideTaskbar())
    Taskbar::Hide();
  else
    Taskbar::RecoverAfterCrash();

  if (g_config.MinimizeEffect != 2) DisableMinimizeAnimation();

  status.Init(g_main);
  uia.Start(g_main);

  WireStatusCallbacks();
  if (g_config.ShowTemps) temps.Start(3000);

  WireMovedCallback();
  if (g_config.ShowTray) StartTray();

  Controls::Start(g_main);
  MissionControl::RegisterShortcut(g_main, g_config.MissionControlKey);
  genie.Create();

  settings = MakeSettingsWindow();
  settings->onQuit = [this] { OnQuit(); };
  settings->onRestart = [this] { RequestRestart(); };
  settings->onApplied = [this] { ApplyConfig(); };
  settings->requestGmailLogin = [] { RequestGmailLogin(); };
  settings->requestGoogleLogin = [] { RequestGoogleLogin(); };
  settings->startNotchDemo = [] { StartNotchDemo(); };
  settings->disconnectGoogleAccount = [](const std::wstring& email) { DisconnectGoogleAccount(email); };

  if (g_config.ShowIntro) IntroHoldUntil = NowSeconds() + 2.0;
  SyncDisplays();
  if (g_config.ShowIntro) IntroHoldUntil = ShowIntro();

  if (displays.empty()) {
    Shutdown();
    return 3;
  }

  UINT clock = displays.front()->menuBar ? displays.front()->menuBar->ClockTimeout() : 60000;
  SetTimer(g_main, 10, clock, nullptr);
  SetTimer(g_main, 11, 5000, nullptr);
  SetTimer(g_main, 13, 2000, nullptr);

  UpdateStartupEntry(g_config.StartWithWindows != 0);
  EnsureNotch();

  WirePluginHooks();
  Plugins::Start();

  lastInput = NowSeconds();
  return 0;
}

void App::Shutdown() {
  if (shutDown) return;
  shutDown = true;
  PopupMenu::Close(false);
  Plugins::menuBarChanged = nullptr;
  Plugins::dockChanged = nullptr;
  Plugins::StopAll();
  genie.Destroy();
  if (settings) settings->Close(true);
  uia.Stop();
  temps.Stop();
  DestroyTip();
  TrayPanel::Destroy();
  CalendarPopup::Destroy();
  ControlCenter::Destroy();
  DestroyPreview();
  if (g_main) UnregisterHotKey(g_main, 0x4D43);
  MissionControl::Shutdown();
  DestroyIntro();
  DestroyFarewell();
  Controls::Stop();
  tray.Stop();
  status.Shutdown();
  tracker.Stop();
  settings.reset();
  displays.clear();
  retired.clear();
  if (!restarting) {
    RestoreMinimizeAnimation();
    if (Taskbar::IsHidden()) Taskbar::Restore();
  }
  g_config.Save();
  IconCache::Shutdown();
  Gfx::Get().ReleaseAll();
  if (g_main) {
    if (sessionNotification) WTSUnRegisterSessionNotification(g_main);
    DestroyWindow(g_main);
    g_main = nullptr;
    SetShellMainWindow(nullptr);
  }
}

int ShellMain() {
  UniqueHandle mutex(CreateMutexW(nullptr, TRUE, L"Local\\Quorvane.Shell"));
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    if (HWND main = FindWindowW(L"Quorvane.Main", nullptr)) PostMessageW(main, kMsgOpenSettings, 0, 0);
    return 0;
  }
  if (!startedByWatchdog) {
    // No watchdog will bring the taskbar back for us if we die.
    AddCrashRecovery(RestoreMinimizeAnimation);
    AddCrashRecovery([] { Taskbar::Restore(); });
  }
  SetUnhandledExceptionFilter(ShellCrashFilter);
  SetPerMonitorDpiAwareness();
  bool oleOk = SUCCEEDED(OleInitialize(nullptr));

  g_config.Load();
  LogInit(L"shell");
  SetLogging(g_config.Logging != 0);
  LogStartLines();

  int code;
  {
    auto app = std::make_unique<App>();
    g_app = app.get();
    SetShellTracker(&app->tracker);
    code = app->Init();
    if (code == 0) {
      FrameLoopHooks hooks;
      App* a = app.get();
      hooks.onInput = [a] {
        a->lastInput = NowSeconds();
        a->trimmed = false;
      };
      hooks.effectBusy = [a] { return a->genie.IsBusy(); };
      hooks.effectTick = [a](double now) { a->genie.Tick(now); };
      hooks.animating = &a->animating;
      code = RunFrameLoop(hooks);
      app->Shutdown();
    }
    g_app = nullptr;
    SetShellTracker(nullptr);
  }
  Log(L"shell exit code=%d", code);
  if (oleOk) OleUninitialize();
  if (mutex) {
    // Let go before a new copy starts, so that it is the shell.
    ReleaseMutex(mutex.get());
    mutex.reset();
  }
  if (code == 4 && !startedByWatchdog) {
    // Nobody watches us: the new copy without switches becomes the watchdog.
    RestartHooks hooks;
    hooks.start = StartDetached;
    hooks.restoreTaskbar = [] { Taskbar::RecoverAfterCrash(); };
    StartWatchdogCopy(ModulePath(), hooks);
    return 0;
  }
  return code;
}
