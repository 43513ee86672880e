// One dock and one menu bar per connected display, following displays as they
// come, go and change order.
#include "shell/app.h"

#include <windows.h>

#include "desktop/appbar.h"
#include "config/config.h"
#include "dock/mission_control.h"
#include "base/log.h"
#include "ui/popup_menu.h"
#include "base/util.h"

void App::SyncDisplays() {
  std::vector<DisplayInfo> current = EnumDisplays();
  auto present = [&](const std::wstring& key) {
    for (const DisplayInfo& d : current)
      if (d.deviceName == key) return true;
    return false;
  };

  // Retire the entries of displays that went away: hidden now, deleted once
  // whatever callback, menu or timer of theirs is on the stack has returned.
  bool retiredAny = false;
  for (auto it = displays.begin(); it != displays.end();) {
    if (present((*it)->key)) {
      ++it;
      continue;
    }
    if (!retiredAny) PopupMenu::Close(false);
    retiredAny = true;
    DisplayEntry& e = **it;
    if (e.dock && e.dock->Window()) ShowWindow(e.dock->Window(), SW_HIDE);
    if (e.menuBar && e.menuBar->Window()) ShowWindow(e.menuBar->Window(), SW_HIDE);
    retired.push_back(std::move(*it));
    it = displays.erase(it);
  }
  if (retiredAny)
    PostToUi([] {
      if (g_app) g_app->DropRetiredDisplays();
    });

  std::vector<std::unique_ptr<DisplayEntry>> next;
  for (const DisplayInfo& info : current) {
    bool moved = false;
    for (auto& old : displays) {
      if (old && old->key == info.deviceName) {
        next.push_back(std::move(old));
        moved = true;
        break;
      }
    }
    if (moved) continue;

    auto entry = std::make_unique<DisplayEntry>();
    entry->key = info.deviceName;
    entry->menuBar = std::make_unique<MenuBar>();
    entry->dock = std::make_unique<Dock>();
    const std::wstring key = entry->key;
    MenuBar& bar = *entry->menuBar;
    Dock& dock = *entry->dock;
    bar.onOpenSettings = [this](const std::wstring& name) { OpenSettingsPage(name); };
    dock.openSettings = [this](const std::wstring& name) { OpenSettingsPage(name); };
    bar.onQuit = [this] { OnQuit(); };
    bar.onRestart = [this] { OnRestart(); };
    bar.onCheckUpdates = [this] { OnCheckUpdates(); };
    bar.onSettingsChanged = [this] { PostApplyConfig(); };
    bar.onMissionControl = [] { MissionControl::Toggle(); };
    bar.missionShortcut = [] { return MissionControl::ShortcutName(g_config.MissionControlKey); };
    bar.onFullscreen = [this, key](bool on) { OnFullscreenChanged(on, key); };
    dock.fullscreenNotice = [this, key](bool on) { OnFullscreenChanged(on, key); };
    dock.settingsChanged = [this] { PostApplyConfig(); };
    dock.restoreWindow = [this](HWND hwnd) {
      if (Dock* owner = DockForWindow(hwnd)) owner->RestoreWindow(hwnd);
    };
    dock.pinsChanged = [this] {
      for (auto& d : displays)
        if (d->dock) d->dock->Rebuild();
    };
    bar.sensors = &temps;
    if (bar.Create(&tray, &status, &uia, key) && dock.Create(&genie, key))
      next.push_back(std::move(entry));
    // Otherwise this display gets neither; the entry goes with its objects.
  }
  displays.swap(next);

  std::vector<Dock*> docks;
  for (auto& d : displays)
    if (d->dock) docks.push_back(d->dock.get());
  Dock::SortRegistry(docks);
}

void App::DropRetiredDisplays() {
  // Moved out first: deleting a pair must not see the list half cleared.
  std::vector<std::unique_ptr<DisplayEntry>> gone;
  gone.swap(retired);
  gone.clear();
}

void App::OnDisplayChange() {
  if (g_config.SwitchScreenSet() && LogEnabled())
    Log(L"screens: %d connected, per-screen settings switched to that set",
        static_cast<int>(EnumDisplays().size()));
  SyncDisplays();
  for (auto& d : displays)
    if (d->menuBar) d->menuBar->ApplyConfig();
  for (auto& d : displays)
    if (d->dock) d->dock->ApplyConfig();
  tracker.RescanNow();
  for (auto& d : displays)
    if (d->dock) d->dock->Rebuild();
  if (settings) settings->OnConfigApplied();
}
