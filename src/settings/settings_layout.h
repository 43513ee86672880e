// The settings window's rows and the platform-free rules behind them: where
// tabs, rows and controls sit, what a click on a row reaches, the scrollbar,
// the slider's value under the pointer, the window's first size, the value
// texts of options, and the per-display differences an edit leaves.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/util.h"
#include "config/config.h"

enum RowKind : int32_t {
  kRowOption = 0,
  kRowButton = 1,
  kRowInfo = 2,
  kRowToggle = 3,
  kRowDoubleToggle = 4,
};

// One row of a settings page.
struct SettingsRow {
  RowKind kind = kRowOption;
  int32_t option = -1;  // index into the option table for kind Option
  std::wstring label;
  std::wstring value;   // Button: caption; Info: the read-only text
  std::function<void()> action;
  bool on = false;
  bool onLeft = false;
  std::function<void()> actionLeft;
  std::wstring captionLeft;
  std::wstring captionRight;
  RectF rowRect{};
  RectF controlRect{};
  RectF leftRect{};
  bool groupStart = false;
  bool groupEnd = false;
  bool wide = false;
  float buttonWidth = 0;  // device-independent units; 0 = automatic
  std::function<void()> smallAction;
  RectF smallRect{};
};

// The six pages, in sidebar order.
constexpr int kSettingsPageCount = 6;
extern const wchar_t* const kSettingsPages[kSettingsPageCount];
// "Dock", "Barra de menús" and "Notch".
bool IsPerDisplayPage(const std::wstring& page);

// Tab i of the sidebar.
RectF SettingsTabRect(int i, float s);

// Places every row of a page for a client width W (pixels), scale s and
// scroll offset; optionType gives the option type of an Option row's index
// (-1 when unknown). Returns the content height.
float LayoutSettingsRows(std::vector<SettingsRow>& rows, float W, float s, float scroll,
                         const std::function<int(int option)>& optionType);

// The largest scroll offset and a scroll offset brought into range.
float MaxSettingsScroll(float contentHeight, float H);
float ClampSettingsScroll(float scroll, float contentHeight, float H);
// The offset after a wheel turn of delta (120 a notch).
float WheelSettingsScroll(float scroll, int delta, float s, float contentHeight, float H);

// The scrollbar; false when the content fits.
bool SettingsScrollbar(float W, float H, float s, float scroll, float contentHeight, RectF& track,
                       RectF& thumb);
// What a press on the scrollbar does: 0 none (not on the bar), 1 starts a
// thumb drag, 2 pages up, 3 pages down.
int ScrollbarPress(float W, float H, float s, float scroll, float contentHeight, float x, float y);
// The scroll offset while the thumb is dragged to pointer y.
float ScrollbarDragScroll(float W, float H, float s, float scroll, float contentHeight, float y,
                          float grabOffset);

// What a press on a row reaches.
enum class RowHit {
  None,
  Action,       // Button's control, Toggle, DoubleToggle's right switch
  SmallAction,  // Button's small square button
  ActionLeft,   // DoubleToggle's left switch
  FlipOption,   // an Option of toggle type
  OpenOption,   // the control of a choice or colour Option
  SlideOption,  // the slider of a slider Option
};
RowHit RouteSettingsClick(const SettingsRow& row, int optionType, float x, float y, float s);

// The value a slider takes with the pointer at x: step 0 or less counts as
// 1, halves round away from zero, the result is clamped to [min, max].
int32_t SliderValueAt(const RectF& control, float s, int32_t min, int32_t max, int32_t step,
                      float x);

// The shown value of a slider, choice or colour option (empty for toggles).
std::wstring OptionValueText(const OptionDesc& d);
// The choice labels split at '|' (empty pieces kept).
std::vector<std::wstring> OptionChoices(const OptionDesc& d);

// The window's first outer rectangle from the stored size (0 when none), the
// system scale and the primary work area: a stored size below 640 x 420 (at
// s) gives 780 x 600; every size is capped to the work area but never below
// 640 x 420, and the window is centred on the work area and kept inside it.
RECT InitialSettingsRect(int storedW, int storedH, float s, const RECT& work);

// MagnifiedSize never below IconSize.
void RaiseMagnifiedSize(Config& c);

// Writes what edited differs from global in the per-display keys into the
// display's entry of overrides (keys equal to the global value removed; an
// entry left empty removed).
void DiffIntoOverrides(ScreenOverrides& overrides, const std::wstring& displayId,
                       const Config& edited, const Config& global);

// The option rows of an option page: every descriptor of that section (only
// the per-display keys in per-display mode), in table order, grouped six by
// six ("Notch" breaks before NotchIntro, NotchSpeed and, in per-display mode,
// NotchDropWidth). Rows are appended to rows; groups are closed.
void AppendOptionRows(std::vector<SettingsRow>& rows, const std::vector<OptionDesc>& options,
                      const std::wstring& page, bool perDisplay);
// Marks rows[first] as a group's start and the last row as its end.
void CloseSettingsGroup(std::vector<SettingsRow>& rows, size_t first);
