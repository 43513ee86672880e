// Small routines the notch's page painters share: the plugin page's row
// layout, slider value texts, the two-colour gradient, gauge colours, the
// system page's gauge record and one clipped line of media text. They keep no
// state; UI thread, inside a paint.
#pragma once
#include <windows.h>
#include <d2d1_1.h>

#include <string>
#include <vector>

#include "plugins/notch_plugins.h"

// The pages' named colours (straight alpha, 1 unless given).
namespace PageColours {
D2D1_COLOR_F Rgb(int r, int g, int b, float a = 1.f);
inline D2D1_COLOR_F White(float a) { return D2D1_COLOR_F{1, 1, 1, a}; }
inline D2D1_COLOR_F Blue(float a = 1.f) { return Rgb(10, 132, 255, a); }
inline D2D1_COLOR_F Orange(float a = 1.f) { return Rgb(255, 159, 10, a); }
inline D2D1_COLOR_F Red(float a = 1.f) { return Rgb(255, 69, 58, a); }
inline D2D1_COLOR_F Green(float a = 1.f) { return Rgb(48, 209, 88, a); }
inline D2D1_COLOR_F Tomato(float a = 1.f) { return Rgb(255, 99, 71, a); }
inline D2D1_COLOR_F Violet(float a = 1.f) { return Rgb(139, 108, 255, a); }
inline D2D1_COLOR_F Cyan(float a = 1.f) { return Rgb(76, 201, 240, a); }
inline D2D1_COLOR_F TipGrey(float a = 1.f) { return Rgb(40, 40, 44, a); }
}  // namespace PageColours

// One row of a plugin page as laid out.
struct PageRowBox {
  float top = 0;
  float height = 0;
  float tileWidth = 0;   // tile rows only
  float tileHeight = 0;  // tile rows only
};

// The rows of the page from its title line at top, in a page height high.
std::vector<PageRowBox> LayoutPageRows(const PluginPage& page, float s, float top, float height);

// How far a plugin page of this page height scrolls: the rows' bottom below
// the page's bottom, never below 0.
float PluginScrollMaxFor(const PluginPage& page, float s, float height);
// The scroll position a wheel of a notches (positive: up) takes a plugin page
// to from scroll: by whole rows, from the row whose top is nearest, within
// 0..maximum.
float PluginWheelScroll(const PluginPage& page, float s, float height, float scroll, int a, float maximum);

// "+3 dB", "-2.5 dB", "45 %", "0": one decimal only when needed, a plus sign
// when the slider reaches below 0, the unit after a blank.
std::wstring FormatSliderValue(float value, float min, const std::wstring& unit);

// A linear gradient from start to end (caller releases); null on failure,
// when the painter uses the start colour. Corrected for devices that blend
// stops unmultiplied.
ID2D1LinearGradientBrush* MakeGradientBrush(ID2D1DeviceContext* dc, D2D1_POINT_2F start,
                                            D2D1_POINT_2F end, const D2D1_COLOR_F& startColour,
                                            const D2D1_COLOR_F& endColour);

// Red above 90 %, orange above 75 %, else blue.
D2D1_COLOR_F UsageColour(float percent);
// Within 2 of each 8-bit component; alpha not compared.
bool ColourMatches(const D2D1_COLOR_F& colour, int r, int g, int b);
// A ring gradient's second colour; alpha from the input.
D2D1_COLOR_F GaugeEndColour(const D2D1_COLOR_F& colour);

// One ring of the system page.
struct SystemGauge {
  float fraction = 0;  // 0..1; below 0 no arc
  D2D1_COLOR_F colour{};
  std::wstring value;
  std::wstring label;
  std::wstring detail;
};

// One line of text at (floor(x), floor(y)), ending in an ellipsis at the
// column's right edge; nothing for an empty text.
void MediaTextLine(ID2D1DeviceContext* dc, const std::wstring& text, float points, int weight, float y,
                   const D2D1_COLOR_F& colour, float columnX, float columnWidth, float s);

// The device bitmap of a clipboard entry's thumbnail, cached in the entry and
// made again when the graphics generation changed; null without a thumbnail,
// before the graphics are ready or when it cannot be made.
struct ClipEntry;
ID2D1Bitmap* ClipEntryBitmap(ClipEntry& entry);
