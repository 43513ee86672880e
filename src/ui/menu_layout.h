// Sizes, placement and keyboard stepping of menu levels, on plain values so
// they are checked without windows. Sizes are given at 96 DPI times s.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/menu_item.h"
#include "base/util.h"

namespace MenuLayout {

// Flag bits of PopupMenu::Show.
constexpr int kOpenAbove = 1;  // the bottom edge at the point
constexpr int kCentred = 2;    // centred horizontally on the point

// Width of a text in the normal or the bold menu font, in pixels.
using MeasureFn = std::function<float(const std::wstring& text, bool bold)>;

float RowHeight(int32_t kind, float s);
int LevelWidth(const std::vector<MenuItem>& items, float s, const MeasureFn& measure);
int LevelHeight(const std::vector<MenuItem>& items, float s);

// Top-left corner of a level of size w x h on the given monitor rectangle.
POINT Place(POINT point, int w, int h, int flags, uint64_t depth, int parentLeft, float s,
            const RECT& monitor);

// One full-width row per entry from 5s downward.
std::vector<RectF> Rows(const std::vector<MenuItem>& items, int width, float s);

// The selectable row under a client point, or -1.
int SelectableRowAt(const std::vector<MenuItem>& items, const std::vector<RectF>& rows, float x,
                    float y);

// The next selectable entry from hover in direction dir (+1 down, -1 up),
// wrapping at most once round the list; hover itself when there is none.
int StepHover(const std::vector<MenuItem>& items, int hover, int dir);

// Slider value for a client x on a level of the given width, clamped to 0..1.
float SliderFromX(float x, int width, float s);

// Where a submenu of the entry whose row starts at rowTop opens, next to the
// parent level's window rectangle.
POINT SubmenuPoint(const RECT& parentWindow, float rowTop, float s);

// The window to give the focus back to when a menu is shown. fgIsMenu: the
// foreground is one of the open menu windows; fgIsOwnNoActivate: it belongs
// to this process and never takes activation (dock, menu bar, panels).
HWND ChooseFocusOwner(bool wasOpen, HWND known, HWND foreground, bool fgIsMenu,
                      bool fgIsOwnNoActivate);

}  // namespace MenuLayout
