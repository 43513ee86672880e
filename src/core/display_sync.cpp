#include "core/app.h"

#include <windows.h>

#include "core/appbar.h"

void App::SyncDisplays() {
  // One dock and one menu bar per connected display.
  for (const DisplayInfo& info : EnumDisplays()) {
    auto entry = std::make_unique<DisplayEntry>();
    entry->key = info.deviceName;
    entry->dock = std::make_unique<Dock>(info.deviceName);
    entry->menuBar = std::make_unique<MenuBar>(info.deviceName);
    displays.push_back(std::move(entry));
  }
}

