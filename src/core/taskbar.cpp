#include "core/taskbar.h"

// Until taskbar hiding is built the taskbar is never touched, so nothing here
// can leave a user without it.
namespace Taskbar {
void Hide() {}
void Restore() {}
void RecoverAfterCrash() {}
void HideForeign(HWND) {}
bool IsHidden() { return false; }
}  // namespace Taskbar

bool ShouldHideTaskbar() { return false; }
