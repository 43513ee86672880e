// Mission control: every window of a display at once.
#pragma once
#include <windows.h>

namespace MissionControl {
inline void RegisterShortcut(HWND, int) {}
inline void Toggle() {}
inline void Shutdown() {}
}  // namespace MissionControl
