// The application menu and the window menu of the bar: what their entries do
// to the active application's windows.
#include "base/util.h"
#include "desktop/app_identity.h"
#include "desktop/shell_state.h"
#include "desktop/window_tracker.h"
#include "menubar/menubar.h"
#include "menubar/menus/dropdown_rows.h"

namespace {

bool Alive(const std::weak_ptr<bool>& alive) { return !alive.expired() && *alive.lock(); }

void PostSysCommand(HWND w, WPARAM command) { PostMessageW(w, WM_SYSCOMMAND, command, 0); }

}  // namespace

std::vector<MenuItem> MenuBar::AppMenuItems() {
  AppMenuView view;
  view.name = appName;
  view.hasPath = !appPath.empty();
  view.hasTarget = target != nullptr;
  view.excluded = view.hasPath && g_config.IsMenuExcluded(appPath);
  view.trayBypass = view.hasPath && g_config.IsTrayBypassed(appPath);
  const std::wstring path = appPath;
  const HWND app = target;
  std::weak_ptr<bool> alive = lifeToken;
  return MenuBarMenus::ToItems(MenuBarMenus::AppRows(view), [this, alive, path, app](const MenuRow& row) -> std::function<void()> {
    switch (row.action) {
      case AppAction::About:
        return [path] { LaunchAsync(path, L"", L"properties"); };
      case AppAction::ReadMenus:
        return [this, alive, path] {
          if (!Alive(alive)) return;
          g_config.SetMenuExclude(path, !g_config.IsMenuExcluded(path));
          g_config.Save();
          if (onSettingsChanged) onSettingsChanged();
        };
      case AppAction::TrayBypass:
        return [this, alive, path] {
          if (!Alive(alive)) return;
          g_config.SetTrayBypass(path, !g_config.IsTrayBypassed(path));
          g_config.Save();
          if (onSettingsChanged) onSettingsChanged();
        };
      case AppAction::Hide:
        return [app] {
          // One quiet stretch instead of a minimize effect per window.
          MinimizeQuietUntil = NowSeconds() + 0.6;
          for (HWND w : MenuBarMenus::AppWindows(ShellTracker(), app)) PostSysCommand(w, SC_MINIMIZE);
        };
      case AppAction::HideOthers:
        return [app] {
          WindowTracker* tracker = ShellTracker();
          if (!tracker || !tracker->Running()) return;
          MinimizeQuietUntil = NowSeconds() + 0.8;
          for (HWND w : MenuBarMenus::OtherWindowsToHide(tracker->windows, MenuBarMenus::AppWindows(tracker, app)))
            PostSysCommand(w, SC_MINIMIZE);
        };
      case AppAction::ShowAll:
        return [] {
          WindowTracker* tracker = ShellTracker();
          if (!tracker || !tracker->Running()) return;
          for (const WindowInfo& w : tracker->windows)
            if (w.minimized) ShowWindowAsync(w.hwnd, SW_SHOWNOACTIVATE);
        };
      case AppAction::Quit:
        return [app] {
          for (HWND w : MenuBarMenus::AppWindows(ShellTracker(), app)) PostSysCommand(w, SC_CLOSE);
        };
      default:
        return {};
    }
  });
}

std::vector<MenuItem> MenuBar::WindowMenuItems() {
  const HWND app = target;
  const bool valid = app && IsWindow(app);
  std::vector<HWND> windows;
  std::vector<WindowMenuEntry> entries;
  if (valid) {
    windows = MenuBarMenus::AppWindows(ShellTracker(), app);
    for (HWND w : windows) entries.push_back({WindowTitle(w), IsIconic(w) != FALSE, w == app});
  }
  return MenuBarMenus::ToItems(MenuBarMenus::WindowRows(valid, entries), [app, windows](const MenuRow& row) -> std::function<void()> {
    switch (row.action) {
      case WindowAction::Minimize:
        return [app] { PostSysCommand(app, SC_MINIMIZE); };
      case WindowAction::Zoom:
        return [app] { PostSysCommand(app, IsZoomed(app) ? SC_RESTORE : SC_MAXIMIZE); };
      case WindowAction::BringAllToFront:
        return [app] {
          const std::vector<HWND> list = MenuBarMenus::AppWindows(ShellTracker(), app);
          for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (!IsIconic(*it))
              SetWindowPos(*it, HWND_TOP, 0, 0, 0, 0,
                           SWP_ASYNCWINDOWPOS | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
          ActivateWindow(app);
        };
      default: {
        const int32_t i = row.action - WindowAction::ActivateFirst;
        if (i < 0 || i >= static_cast<int32_t>(windows.size())) return {};
        const HWND w = windows[i];
        return [w] { ActivateWindow(w); };
      }
    }
  });
}

std::vector<MenuItem> MenuBar::PluginMenuItems(const Slot& slot) {
  std::optional<PluginItem> item = PluginItemFor(slot);
  if (!item) return {};
  return Plugins::BuildMenu(item->plugin, "menubar", item->id, item->menu);
}
