// Hiding and restoring the Windows taskbar while a dock takes its place.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>

namespace Taskbar {
void Hide();
void Restore();
// Brings back a taskbar that an earlier run (or a crash) left hidden.
void RecoverAfterCrash();
// A taskbar window showed itself again while hidden: hide it and guard 3 s.
void HideForeign(HWND hwnd);
// Keeps re-hiding the taskbars for at least ms from now.
void Guard(uint32_t ms);
void StopGuard();
bool IsHidden();
bool GuardRunning();
// The first top-level "Shell_TrayWnd" of another process.
HWND FindExplorerTray();
// Explorer's primary taskbar, then every "Shell_SecondaryTrayWnd".
void ForEachTaskbar(const std::function<void(HWND)>& action);
void MakeInvisible(HWND hwnd);
void MakeNormal(HWND hwnd);

// Seams for tests: which windows of other processes count as Explorer's
// (every one when empty), and the millisecond clock of the guard.
void SetExplorerFilter(std::function<bool(HWND)> accept);
void SetClock(uint64_t (*tick)());
}  // namespace Taskbar

void SetTaskbarAutoHide(HWND tray, LPARAM state);

// The HideTaskbar option is on and at least one display shows a dock.
bool ShouldHideTaskbar();
// The same decision on plain values.
bool ShouldHideTaskbarFor(bool hideOption, const bool* dockEnabledPerDisplay, size_t displays);
