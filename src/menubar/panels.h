// The menu bar's popups: hidden icons, calendar, control center.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "config/config.h"
#include "menubar/calendar.h"
#include "menubar/control_center.h"
#include "menubar/tray_host.h"

class SysStatus;

namespace TrayPanel {
// The icons the user hid from the bar: not hidden by their owner, with an
// icon, and listed in TrayHidden. None without a host.
inline std::vector<int32_t> HiddenIcons(TrayHost* tray) {
  std::vector<int32_t> out;
  if (!tray) return out;
  for (size_t i = 0; i < tray->icons.size(); ++i) {
    TrayIcon& icon = tray->icons[i];
    if (icon.hidden || !icon.icon) continue;
    std::wstring key = TrayIconKey(icon);
    if (!key.empty() && g_config.IsTrayHidden(key)) out.push_back(static_cast<int32_t>(i));
  }
  return out;
}
inline void Toggle(TrayHost* tray, const RECT& anchor) { (void)tray, (void)anchor; }
inline void Destroy() {}
inline void Hide() {}
inline void Refresh() {}
}  // namespace TrayPanel
