// The window composition attribute that sets a window's accent (blur or
// acrylic behind it): user32's undocumented SetWindowCompositionAttribute,
// as described in public write-ups of the Windows 10 accent API
// (WINDOWCOMPOSITIONATTRIBDATA with WCA_ACCENT_POLICY = 19 and ACCENT_POLICY).
// MinGW does not declare it; it is looked up at run time.
#pragma once
#include <windows.h>
#include <cstddef>

namespace platform {

constexpr DWORD kWcaAccentPolicy = 19;

enum AccentState : int {
  kAccentDisabled = 0,
  kAccentEnableGradient = 1,
  kAccentEnableTransparentGradient = 2,
  kAccentEnableBlurBehind = 3,
  kAccentEnableAcrylicBlurBehind = 4,
};

struct AccentPolicy {
  int AccentState;
  DWORD AccentFlags;
  DWORD GradientColor;  // AABBGGRR
  DWORD AnimationId;
};

struct WindowCompositionAttribData {
  DWORD Attrib;
  PVOID pvData;
  SIZE_T cbData;
};

using SetWindowCompositionAttributeFn = BOOL(WINAPI*)(HWND, WindowCompositionAttribData*);

static_assert(sizeof(AccentPolicy) == 16, "ACCENT_POLICY is four 32-bit fields");
static_assert(sizeof(WindowCompositionAttribData) == 24, "pointer-aligned on x64");
static_assert(offsetof(WindowCompositionAttribData, pvData) == 8);
static_assert(offsetof(WindowCompositionAttribData, cbData) == 16);

}  // namespace platform
