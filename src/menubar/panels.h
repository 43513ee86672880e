// The menu bar's popups: hidden icons, calendar, control center.
#pragma once
#include "menubar/calendar.h"

namespace TrayPanel {
inline void Destroy() {}
inline void Hide() {}
inline void Refresh() {}
}  // namespace TrayPanel
namespace ControlCenter {
inline void Destroy() {}
}
