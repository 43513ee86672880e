// The menu bar's popups: hidden icons, calendar, control center.
#pragma once

namespace TrayPanel {
inline void Destroy() {}
inline void Hide() {}
inline void Refresh() {}
}  // namespace TrayPanel
namespace CalendarPopup {
inline void Destroy() {}
}
namespace ControlCenter {
inline void Destroy() {}
}
