// DWMWINDOWATTRIBUTE values and their arguments added in Windows 10 and 11,
// from the public DwmSetWindowAttribute documentation; MinGW's dwmapi.h stops
// at DWMWA_PASSIVE_UPDATE_MODE.
#pragma once
#include <windows.h>

namespace platform {

// Dark title bar: 19 before Windows 10 20H1, 20 since.
constexpr DWORD kDwmwaUseImmersiveDarkModeOld = 19;
constexpr DWORD kDwmwaUseImmersiveDarkMode = 20;
constexpr DWORD kDwmwaWindowCornerPreference = 33;
constexpr DWORD kDwmwaSystemBackdropType = 38;

// DWM_WINDOW_CORNER_PREFERENCE
enum DwmWindowCornerPreference : int {
  kDwmwcpDefault = 0,
  kDwmwcpDoNotRound = 1,
  kDwmwcpRound = 2,
  kDwmwcpRoundSmall = 3,
};

// DWM_SYSTEMBACKDROP_TYPE
enum DwmSystemBackdropType : int {
  kDwmsbtAuto = 0,
  kDwmsbtNone = 1,
  kDwmsbtMainWindow = 2,
  kDwmsbtTransientWindow = 3,
  kDwmsbtTabbedWindow = 4,
};

static_assert(sizeof(DwmWindowCornerPreference) == 4, "passed as a 32-bit value");
static_assert(sizeof(DwmSystemBackdropType) == 4, "passed as a 32-bit value");

}  // namespace platform
