// The shell's main window: its messages, timers and the App callbacks.
#include "core/app.h"

#include <windows.h>

#include "core/config.h"
#include "core/log.h"
#include "core/notch_launcher.h"
#include "core/surface.h"
#include "core/util.h"
#include "plugins/plugins.h"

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

void App::ApplyConfig() {
  SetLogging(g_config.Logging != 0);
  Log(L"apply config");
  for (auto& d : displays) {
    if (d->menuBar) d->menuBar->ApplyConfig();
    if (d->dock) {
      d->dock->ApplyConfig();
      d->dock->Rebuild();
    }
  }
  for (SurfaceWindow* w : SurfaceWindow::All()) w->dirty = true;
}

void App::StartTray() {
  trayGraceUntil = NowSeconds() + 3.0;
  tray.Start(ShellMainWindow());
}

LRESULT CALLBACK App::HandleMain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  App* app = g_app;
  if (!app || hwnd != ShellMainWindow()) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (app->tracker.HandleMessage(hwnd, msg, wParam, lParam)) return 0;
  switch (msg) {
    case WM_ENDSESSION:
      if (wParam) {
        app->Shutdown();
        ExitProcess(0);
      }
      return 0;
    case WM_QUERYENDSESSION:
      return 1;
    case WM_COPYDATA: {
      auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (!cds) return 0;
      if (cds->dwData == 11) {
        Plugins::NotchStarted();
        return 1;
      }
      if (cds->dwData == 12) {
        if (cds->lpData && cds->cbData >= 1 && cds->cbData <= 8191)
          Plugins::FromNotch(std::string(static_cast<const char*>(cds->lpData), cds->cbData));
        return 1;
      }
      return 0;
    }
    case kMsgOpenSettings:
      if (app->settings) app->settings->Open(L"");
      return 0;
    case kMsgRunClosure:
      RunPostedClosure(lParam);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

