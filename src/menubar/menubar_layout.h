// The menu bar's computations on plain values: its slots and their layout,
// the clock text and when it changes, hit testing, the slide-in, the colour
// samplers, glyph choice, the temperature tip and the pointer's state
// machine. No window work here.
#pragma once
#include <windows.h>
#include <d2d1.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "menubar/menus/app_titles.h"
#include "ui/tooltip.h"

struct PluginItem;
struct TempSnapshot;

// One laid-out element of the bar.
struct MenuBarSlot {
  enum Kind : int32_t {
    Logo = 0,
    AppName = 1,
    Win32Title = 2,
    UiaTitle = 3,
    WindowMenuTitle = 4,
    StandardTitle = 5,
    TrayIconSlot = 6,
    TrayOverflow = 7,
    ControlCenterSlot = 8,
    BatterySlot = 9,
    NetworkSlot = 10,
    VolumeSlot = 11,
    SearchSlot = 12,
    ClockSlot = 13,
    TemperatureSlot = 14,
    PluginSlot = 15,
  };
  Kind kind = Logo;
  std::wstring text;
  float left = 0, right = 0;
  float top = 0, bottom = 0;
  int32_t index = 0;
  HMENU menu = nullptr;
  std::wstring pluginId, itemId;
  // A tray slot's icon as laid out: a click checks that the index still
  // names this owner's icon, so a newer snapshot cannot redirect it.
  HWND trayOwner = nullptr;
  uint32_t trayId = 0;
};

// The three text formats of the bar.
enum class BarFont { Regular, Name, Status };
// Width of a text in one of the formats (trailing blanks included).
using BarMeasureFn = std::function<float(const std::wstring& text, BarFont font)>;

// A Win32 title: its text, drop-down and place in the window's menu bar.
using BarTitle = AppTitle;

// A tray icon the bar shows, by its index in the host's list.
struct BarTrayIcon {
  int32_t index = 0;
  HWND owner = nullptr;
  uint32_t id = 0;
};

// Everything the layout reads.
struct MenuBarLayoutInput {
  float s = 1;      // DPI scale
  float width = 0;  // W, pixels
  float height = 0; // H, pixels
  std::wstring clockText;
  bool controlCenter = false;
  bool search = false;
  bool temps = false;          // ShowTemps and the reader runs
  std::wstring tempText;       // CPU part, two blanks, GPU part
  bool volume = false;         // ShowVolume and an endpoint is open
  bool network = false;
  bool battery = false;        // ShowBattery and a battery exists
  const std::vector<PluginItem>* plugins = nullptr;
  bool tray = false;           // ShowTray and a host
  bool trayOverflow = false;   // some icon hidden by the user
  std::vector<BarTrayIcon> trayIcons;  // the shown icons, in host order
  std::wstring appName;        // already the desktop name when empty
  // The titles the bar holds, which ChooseAppTitles let in (one source at a
  // time); the layout shows them all, then the window menu or, when there
  // are none, the standard menus.
  std::vector<BarTitle> win32Titles;
  std::vector<std::wstring> uiaTitles;
  bool hasTarget = false;
  bool showAppMenus = true;    // ShowAppMenus
  bool standardMenus = false;  // StandardMenus
};

// The slots: the left part left to right, then the right part right to left.
std::vector<MenuBarSlot> LayOutMenuBar(const MenuBarLayoutInput& in, const BarMeasureFn& measure);

// First slot with left <= x < right; -1 above the bar, below H + 2 or between slots.
int32_t HitTestSlots(const std::vector<MenuBarSlot>& slots, float x, float y, float height);

// Formats one date picture for the user's locale (GetDateFormatEx), raw.
using DateFormatFn = std::function<std::wstring(const SYSTEMTIME& time, const wchar_t* picture)>;
// The date part as shown: the formatter's text without its points.
std::wstring FormatDatePart(const SYSTEMTIME& time, const wchar_t* picture,
                            const DateFormatFn& format = nullptr);

struct ClockOptions {
  bool weekday = true;
  bool date = true;
  bool seconds = false;
  bool h24 = false;
};
std::wstring ClockTextAt(const SYSTEMTIME& time, const ClockOptions& options,
                         const DateFormatFn& format = nullptr);
// Milliseconds until the clock text changes: 5 ms after the next second, or
// 20 ms after the next minute.
int ClockTimeoutAt(int second, int millisecond, bool seconds);

// "CPU 45°" / "GPU —"; empty without a reader.
std::wstring TempTextOf(bool haveReader, bool cpu, bool valid, float value);

// One step of the slide-in at progress p (time since the start / 0.7 s).
struct IntroSlideStep {
  bool done = false;    // p >= 1: no region, offset 0
  int visible = 0;      // rows shown from the top
  float offset = 0;     // content shift, at most 0
};
IntroSlideStep IntroSlideAt(double p, int height);

// The colour a maximized window shows below the bar: of every third pixel
// from width/20 to width - width/20 of one row (0x00RRGGBB), masked to
// 0xFCFCFC, the most frequent value (the smallest among equals).
uint32_t DominantRowColor(const uint32_t* row, int width);
// The luma median of every third pixel of every second row (0x00RRGGBB rows).
int BackdropMedian(const uint32_t* pixels, int width, int height);
// Hysteresis: light turns dark at 112 or less, dark turns light at 149 or more.
bool NextBackdropLight(bool light, int median);

// A glyph of the icon font with its opacity.
struct BarGlyph {
  wchar_t glyph = 0;
  float opacity = 1;
};
BarGlyph VolumeGlyph(bool muted, float volume);
BarGlyph NetworkGlyph(bool wifi, bool connected, bool internet);

// The temperature tip: "Procesador", its readings, the source line,
// "Gráficos" and its readings.
std::vector<TipLine> TempTipLines(const TempSnapshot& snapshot);

// The bar's pointer state and what each event does to it.
struct BarPointer {
  int32_t openSlot = -1;
  int32_t hoverSlot = -1;
  int32_t pressedSlot = -1;
  int32_t tipSlot = -1;
};

struct BarMoveResult {
  bool armTip = false;      // start the 350 ms tip timer for tipSlot
  bool hideTip = false;     // stop it and hide the tip
  int32_t openSlot = -1;    // a drop-down to switch to, -1 none
};
// hit: slot under the pointer; tipKind: it is a temperature slot or a plugin
// slot with a tooltip; hitIsMenu: it opens a drop-down; menuOpen: a drop-down
// is open; moved: the pointer is somewhere else than at the last move (the
// system also sends moves when only the windows around a still pointer
// changed, and those must not take the open drop-down back from the keyboard).
BarMoveResult BarPointerMove(BarPointer& p, int32_t hit, bool tipKind, bool hitIsMenu, bool menuOpen,
                             bool moved = true);

struct BarDownResult {
  bool closeMenu = false;   // close the open drop-down
  bool giveFocusBack = false;
  bool openMenu = false;    // open hit's drop-down and take the capture
  bool repaint = false;
};
BarDownResult BarPointerDown(BarPointer& p, int32_t hit, bool hitIsMenu, bool menuOpen);

struct BarUpResult {
  bool activateAt = false;  // release over no slot after a drag: pick the menu item there
  int32_t click = -1;       // slot clicked (left), -1 none
};
BarUpResult BarPointerUp(BarPointer& p, bool captured, int32_t hit, bool menuOpen);

void BarPointerLeave(BarPointer& p);

// The slot that shows what `old` showed (same kind and index, same tray icon,
// or same plugin and item), or -1.
int32_t FindSlotAgain(const MenuBarSlot& old, const std::vector<MenuBarSlot>& slots);
