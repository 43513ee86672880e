// Mission control: on every display a full-screen overlay dims the wallpaper
// and shows each visible window of that display as a live thumbnail, which
// flies from the window's place into a grid; a click or the keyboard picks one
// and brings it to the front as the overlay closes. UI thread only, except the
// Win+Alt+M keyboard hook, which runs on its own thread and only posts
// WM_HOTKEY to the main window.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/util.h"

class SurfaceWindow;

namespace MissionControl {

// The id of the shortcut's WM_HOTKEY on the main window.
constexpr int kHotKeyId = 0x4D43;

// 0 "Ctrl+↑", 1 "Ctrl+Alt+↑", 2 "F3", 4 "Win+Alt+M", any other "".
std::wstring ShortcutName(int choice);
// Registers the shortcut of the MissionControlKey choice on the main window;
// false when it is taken or the keyboard hook could not be installed.
bool RegisterShortcut(HWND mainWindow, int choice);
void Toggle();
void Open();
void Close();
void Choose(HWND window);
bool IsOpen();
bool IsClosing();
// Stops the hook thread, frees every thumbnail, destroys the overlays.
void Shutdown();

// The windows Open shows, in the tracker's order. The default lists the
// visible top-level application windows of other processes in z-order.
void SetWindowSource(std::function<std::vector<HWND>()> source);
// Whether the keyboard hook thread runs (Win+Alt+M).
bool HookRunning();

// What tests read of the overlays.
struct OverlayState {
  HWND hwnd = nullptr;
  RECT monitor{};
  std::vector<HWND> windows;
  std::vector<RectF> slots;
  int selected = -1;
  float progress = 0;
  bool visible = false;
};
std::vector<OverlayState> Overlays();
// The overlay window of a display slot, null when none.
SurfaceWindow* OverlaySurface(size_t index);
// Tests: where the wallpaper of a display comes from (IDesktopWallpaper when
// empty).
void SetWallpaperSourceForTest(std::function<std::wstring(const RECT& monitor)> source);
// Tests: the clock of the animation (NowSeconds when empty).
void SetClockForTest(std::function<double()> clock);

}  // namespace MissionControl

// ---- Plain geometry ----

// The order of two windows: by vertical centre when more than 120 px apart,
// else by horizontal centre. Not a strict weak ordering.
bool MissionBefore(const RectF& a, const RectF& b);
// A stable insertion sort that never relies on the relation being a strict
// weak ordering (std::sort would be undefined with MissionBefore); returns
// the indices of rects in their new order.
std::vector<size_t> MissionOrder(const std::vector<RectF>& rects);

// Grid slots (overlay pixels) for windows of the given sizes on a display of
// width x height at scale s.
std::vector<RectF> MissionGrid(const std::vector<SIZE>& sizes, float width, float height, float s);
// How far the thumbnails are from their windows towards the grid.
float MissionOpenProgress(float a);
float MissionCloseProgress(float a);
// The current rectangle: from + (slot - from) * x.
RectF MissionLerp(const RectF& from, const RectF& slot, float x);
// The new selection after a key (VK_TAB, VK_RIGHT, VK_LEFT, VK_UP, VK_DOWN).
int MissionNavigate(int selected, UINT key, const std::vector<RectF>& slots);
// The first slot containing the point, its label band (26 s below) included; -1 none.
int MissionHitTest(const std::vector<RectF>& slots, float x, float y, float s);
