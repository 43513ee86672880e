// Hiding and restoring the Windows taskbar.
#pragma once
#include <windows.h>

namespace Taskbar {
void Hide();
void Restore();
void RecoverAfterCrash();
void HideForeign(HWND hwnd);
bool IsHidden();
}  // namespace Taskbar

bool ShouldHideTaskbar();
