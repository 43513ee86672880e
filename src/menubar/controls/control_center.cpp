/*
 * Builds, draws and drives a menu bar panel that has a main page of tiles and sliders plus
 * sub-pages for Wi-Fi, Bluetooth and sound output. The functions in ControlCenterLayout turn a
 * page, a scale and the control state into a flat list of rectangles. Panel::Layout stores that
 * list and sizes the window from it, Paint walks it forwards and hit testing walks it backwards,
 * so later items lie on top. Mouse input becomes an index into the list, which Activate turns into
 * a Controls call, a page change or a key chord. State changes return through the callback set in
 * Show and cause a new layout.
 */
#include "menubar/controls/control_center.h"

#include <mmsystem.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/log.h"
#include "base/owners.h"
#include "base/util.h"
#include "config/config.h"
#include "desktop/app_identity.h"
#include "gfx/gfx.h"
#include "menubar/sys_status.h"

namespace ControlCenterLayout {

namespace {

// Takes edges in unscaled units as left, top, right, bottom and stores them in pixels: a left of
// 10 at scale 1.5 becomes 15.
void Add(std::vector<PanelItem>& items, int32_t kind, float s, float l, float t, float r, float b, int32_t index = 0) {
  items.push_back(PanelItem{kind, l * s, t * s, r * s, b * s, index});
}

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A valid surrogate pair counts as one and an unpaired half also counts as one, so a letter
// followed by a pair is three units but two code points.
size_t CodePoints(const std::wstring& text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
    ++n;
  }
  return n;
}

// Removes both halves of a trailing pair together, so no dangling half is left to be measured or
// drawn. The empty check keeps n - 1 from wrapping around.
void DropLastCodePoint(std::wstring& text) {
  if (text.empty()) return;
  size_t n = text.size();
  if (n >= 2 && IsLowSurrogate(text[n - 1]) && IsHighSurrogate(text[n - 2]))
    text.resize(n - 2);
  else
    text.resize(n - 1);
}

}  // namespace

// Item order matters here: a card must precede what is drawn on it, and a small target must follow
// the larger one it overlaps. A page that is neither main, Wi-Fi nor Bluetooth gets the output
// list. The optional bottom is in pixels and excludes the lower margin, which PanelSize adds.
std::vector<PanelItem> Layout(int32_t page, float s, const Controls::ControlState& state, float* bottom) {
  std::vector<PanelItem> items;
  float end = 0;
  if (page == kMainPage) {
    Add(items, kCard, s, 10, 10, 155, 130);
    // The row surrounds its round button and comes first, so a click on the button finds the
    // button and a click elsewhere in the row opens the sub-page.
    Add(items, kWifiRow, s, 14, 18, 151, 70);
    Add(items, kWifiButton, s, 20, 28, 52, 60);
    Add(items, kBtRow, s, 14, 70, 151, 122);
    Add(items, kBtButton, s, 20, 80, 52, 112);
    Add(items, kDarkTile, s, 165, 10, 310, 65);
    Add(items, kMirrorTile, s, 165, 75, 310, 130);
    Add(items, kDndRow, s, 10, 140, 310, 192);
    Add(items, kCard, s, 10, 202, 310, 268);
    // Negative brightness means it cannot be adjusted. The message takes the slider's rectangle,
    // but HitTest skips its kind, so no drag can start there.
    Add(items, state.brightness < 0 ? kBrightnessMessage : kBrightness, s, 22, 234, 298, 258);
    Add(items, kCard, s, 10, 278, 310, 344);
    Add(items, kOutputPage, s, 270, 282, 306, 308);
    Add(items, kVolume, s, 22, 310, 298, 334);
    // Covers the leftmost 24 units of the volume slider, where the speaker glyph is drawn. It must
    // come after the slider, or a click on the glyph would set the volume instead of toggling
    // mute.
    Add(items, kMuteArea, s, 22, 310, 46, 334);
    Add(items, kCard, s, 10, 354, 310, 406);
    Add(items, kPrevTrack, s, 196, 363, 230, 397);
    Add(items, kPlayPause, s, 230, 363, 264, 397);
    Add(items, kNextTrack, s, 264, 363, 298, 397);
    end = 406 * s;
  } else {
    Add(items, kBack, s, 10, 10, 160, 46);
    if (page == kWifiPage || page == kBtPage) Add(items, kRadioSwitch, s, 266, 17, 306, 39);
    // Pushed directly rather than through Add so that the line stays one pixel thick at any scale.
    items.push_back(PanelItem{kSeparator, 10 * s, 50 * s, 310 * s, 50 * s + 1, 0});
    Add(items, kSection, s, 10, 56, 310, 78);
    size_t count = 0;
    int32_t rowKind = kOutputRow;
    bool radioOn = true;
    // Rows are listed only when the radio state is exactly 1. The sound page has no radio, so
    // radioOn keeps its initial true.
    if (page == kWifiPage) {
      count = state.networks.size(), rowKind = kNetworkRow, radioOn = state.wifiRadio == 1;
    } else if (page == kBtPage) {
      count = state.devices.size(), rowKind = kDeviceRow, radioOn = state.btRadio == 1;
    } else {
      count = state.outputs.size();
    }
    // y stays in unscaled units. With three rows at scale 1 it ends at 78 + 3 * 34 = 180, which
    // puts the separator at 184, the link at 189 to 219 and the panel height at 229.
    float y = 78;
    if (count == 0 || !radioOn) {
      Add(items, kEmptyMessage, s, 10, y, 310, y + 34);
      y += 34;
    } else {
      // The stored index is a position in the state's vector at layout time. Paint and Activate
      // check it again, because that vector can change before the next layout.
      for (size_t i = 0; i < count; ++i, y += 34) Add(items, rowKind, s, 10, y, 310, y + 34, static_cast<int32_t>(i));
    }
    float sepTop = (y + 4) * s;
    items.push_back(PanelItem{kSeparator, 10 * s, sepTop, 310 * s, sepTop + 1, 0});
    float linkTop = sepTop + 5 * s;
    items.push_back(PanelItem{kSettingsLink, 10 * s, linkTop, 310 * s, linkTop + 30 * s, 0});
    end = linkTop + 30 * s;
  }
  if (bottom) *bottom = end;
  return items;
}

// contentBottom is already scaled, so only the 10-unit margin is multiplied here. Rounding up
// keeps a fractional last pixel inside the window: the main page at 1.25 gives 507.5 + 12.5 = 520.
SIZE PanelSize(float s, float contentBottom) {
  return SIZE{static_cast<LONG>(std::ceil(kWidth * s)), static_cast<LONG>(std::ceil(10 * s + contentBottom))};
}

// Aims for a right edge 40 units beyond the anchor's, then keeps 4 pixels free on the left and 6
// on the right. With anchor right 1900, width 320, scale 1 and a monitor from 0 to 1920, 1620 is
// pulled back to 1594. The inner max lets the left margin win when the panel is wider than the
// monitor.
POINT Place(const RECT& anchor, const RECT& monitor, int width, float s) {
  int x0 = anchor.right + static_cast<int>(40 * s) - width;
  int x = x0 < monitor.left + 4 ? monitor.left + 4 : std::min(x0, std::max<int>(monitor.right - width - 6, monitor.left + 4));
  return POINT{x, anchor.bottom + 5};
}

// CreateRoundRectRgn takes the full width and height of the corner ellipse, so 26 here matches the
// corner radius of 13 that Paint uses. Change the two together.
int RegionRadius(float s) { return static_cast<int>(26 * s); }

// Searches from the end so that the topmost item wins, and passes over purely decorative kinds.
// Left and top edges are inside, right and bottom edges are not, so at scale 1 x = 230 belongs to
// play/pause and not to the previous-track button that ends there. Returns -1 when nothing
// matches.
int32_t HitTest(const std::vector<PanelItem>& items, float x, float y) {
  for (size_t i = items.size(); i-- > 0;) {
    const PanelItem& it = items[i];
    switch (it.kind) {
      case kCard:
      case kBrightnessMessage:
      case kSeparator:
      case kSection:
      case kEmptyMessage:
        continue;
      default:
        break;
    }
    if (x >= it.left && x < it.right && y >= it.top && y < it.bottom) return static_cast<int32_t>(i);
  }
  return -1;
}

// Sliders have no hover look, so reporting -1 for them avoids a repaint when the mouse merely
// crosses one.
int32_t HoverAt(const std::vector<PanelItem>& items, float x, float y) {
  int32_t hit = HitTest(items, x, y);
  if (hit >= 0 && (items[hit].kind == kBrightness || items[hit].kind == kVolume)) return -1;
  return hit;
}

// Keeps one slider height for the round knob, so at 0 the fill ends at left + h and the knob is
// still whole. For the volume slider at scale 1 (22 to 298, 24 high), 0.5 gives 22 + 24 + 126 =
// 172.
float SliderEnd(const PanelItem& slider, float fraction) {
  float h = slider.bottom - slider.top;
  float w = slider.right - slider.left;
  return slider.left + h + (w - h) * std::clamp(fraction, 0.f, 1.f);
}

// Maps the pointer over the whole track width rather than the knob's travel, so it is not the
// inverse of SliderEnd: x = 160 on a track from 22 to 298 gives 138 / 276 = 0.5. Positions beyond
// the ends clamp, and the max avoids dividing by zero.
float SliderFraction(const PanelItem& slider, float x) {
  return std::clamp((x - slider.left) / std::max(1.f, slider.right - slider.left), 0.f, 1.f);
}

// Only the direction of delta counts, so one large wheel message still moves a single step of
// 0.05.
float WheelVolume(float volume, int delta) {
  float step = delta >= 1 ? 0.05f : -0.05f;
  return std::clamp(volume + step, 0.f, 1.f);
}

// Returns false and leaves ask untouched when brightness is negative. Otherwise the request is one
// step of 5 from the given value, such as 50 to 55 or 45.
bool WheelBrightness(int brightness, int delta, int* ask) {
  if (brightness < 0) return false;
  *ask = brightness + (delta >= 1 ? 5 : -5);
  return true;
}

// Each pass drops two code points and adds an ellipsis. The first pass removes two characters and
// later ones remove the old ellipsis and one character, so "Network" becomes "Netwo…" and then
// "Netw…". The text shrinks by one every time, so the loop ends; it stops at three code points
// even if the result is still too wide.
std::wstring FitText(const std::wstring& text, float width, const std::function<float(const std::wstring&)>& measure) {
  std::wstring out = text;
  while (CodePoints(out) > 3 && measure(out) > width) {
    DropLastCodePoint(out);
    DropLastCodePoint(out);
    out += L'\u2026';
  }
  return out;
}

// Splits the signal at 74, 49 and 24, so 75 gives the first glyph and 74 the second. The values
// are code points in the icon font.
wchar_t SignalGlyph(int signal) {
  if (signal > 74) return 0xE701;
  if (signal > 49) return 0xE874;
  if (signal > 24) return 0xE873;
  return 0xE872;
}

// State 0 reads as unavailable, 1 as on and anything else as off. Activate uses the same split
// when it chooses between toggling the radio and opening the settings.
std::wstring RadioSubtitle(bool wifi, int radioState, const std::wstring& ssid) {
  if (radioState == 0) return L"No disponible";
  if (radioState != 1) return L"Desactivado";
  if (!wifi) return L"Activado";
  return ssid.empty() ? L"Sin conexi\u00f3n" : ssid;
}

// Here and in the two functions below, any page other than Wi-Fi and Bluetooth gets the sound
// text, matching the fallback in Layout.
std::wstring PageTitle(int32_t page) {
  if (page == kWifiPage) return L"Wi-Fi";
  if (page == kBtPage) return L"Bluetooth";
  return L"Salida de sonido";
}

std::wstring SectionTitle(int32_t page) {
  if (page == kWifiPage) return L"Redes";
  if (page == kBtPage) return L"Dispositivos";
  return L"Salida";
}

std::wstring SettingsLinkText(int32_t page) {
  if (page == kWifiPage) return L"Configuraci\u00f3n de Wi-Fi\u2026";
  if (page == kBtPage) return L"Configuraci\u00f3n de Bluetooth\u2026";
  return L"Configuraci\u00f3n de sonido\u2026";
}

// Layout shows this row both for an empty list and for a radio that is not on, so the radio state
// is tested again to pick the wording.
std::wstring EmptyMessage(int32_t page, const Controls::ControlState& state) {
  if (page == kWifiPage) return state.wifiRadio == 1 ? L"Buscando redes\u2026" : L"Wi-Fi est\u00e1 desactivado";
  if (page == kBtPage)
    return state.btRadio == 1 ? L"No hay dispositivos vinculados" : L"Bluetooth est\u00e1 desactivado";
  return L"No hay salidas de audio";
}

// Escape hides wherever the cursor is. A press on the anchor is ignored, because Show closes an
// open panel itself: hiding here first would let a Show from that same click open it again.
bool OutsideClickHides(bool escape, bool button, POINT cursor, const RECT& window, const RECT& anchor) {
  if (!escape && !button) return false;
  if (escape) return true;
  auto inside = [&](const RECT& r) {
    return cursor.x >= r.left && cursor.x < r.right && cursor.y >= r.top && cursor.y < r.bottom;
  };
  return !inside(window) && !inside(anchor);
}

// Builds a complete WAV image in memory: a 44-byte header and 3969 mono 16-bit samples, which is
// 0.09 seconds at 44100 Hz and 7982 bytes in total.
std::vector<uint8_t> FeedbackWav() {
  constexpr uint32_t kRate = 44100;
  constexpr uint32_t kSamples = 3969;
  constexpr uint32_t kData = kSamples * 2;
  std::vector<uint8_t> out;
  out.reserve(44 + kData);
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  auto u32 = [&](uint32_t v) {
    // Writes the low byte first, as RIFF requires, whatever the byte order of the host.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  tag("RIFF");
  // The RIFF size leaves out the first 8 bytes, the tag and the size itself, so the header adds 44
  // - 8 = 36.
  u32(36 + kData);
  tag("WAVE");
  tag("fmt ");
  // The fmt chunk holds 16 bytes: PCM format 1, one channel, the sample rate, 88200 bytes per
  // second, 2 bytes per frame and 16 bits per sample. A change to the sample format must update
  // all the dependent fields.
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  tag("data");
  u32(kData);
  const double kPi = 3.14159265358979323846;
  for (uint32_t j = 0; j < kSamples; ++j) {
    double t = static_cast<double>(j) / kRate;
    // A linear rise over 4 ms avoids a hard start, and the exponential then fades the tone to
    // under 2 percent by the end. The phase is 780t - 2000t² turns, so the heard pitch slides from
    // 780 Hz down to about 420 Hz. The peak of 12000 stays well within 16 bits.
    double v = std::min(t / 0.004, 1.0) * std::exp(-45 * t) * 12000 * std::sin(2 * kPi * (780 - 180 * t / 0.09) * t);
    // Going through int16_t keeps the two's complement bits of negative samples: -2 becomes 0xFFFE
    // and is written as FE FF.
    u16(static_cast<uint16_t>(static_cast<int16_t>(static_cast<int>(v))));
  }
  return out;
}

}  // namespace ControlCenterLayout

// ---------------------------------------------------------------------------
// The panel window

namespace {

using namespace ControlCenterLayout;

D2D1_COLOR_F Rgba(int r, int g, int b, float a) { return {r / 255.f, g / 255.f, b / 255.f, a}; }
D2D1_COLOR_F White(float a) { return {1, 1, 1, a}; }
D2D1_COLOR_F Black(float a) { return {0, 0, 0, a}; }
const D2D1_COLOR_F kBlue{10 / 255.f, 132 / 255.f, 1.f, 1.f};

D2D1_COLOR_F Pick(bool dark, const D2D1_COLOR_F& d, const D2D1_COLOR_F& l) { return dark ? d : l; }

D2D1_RECT_F Rect(const PanelItem& it) { return D2D1::RectF(it.left, it.top, it.right, it.bottom); }

// Owns the single panel. It is null until Show creates the window successfully, and null again
// after Destroy.
std::unique_ptr<Panel>& Holder() {
  static std::unique_ptr<Panel> panel;
  return panel;
}

int g_clicks = 0;

void DrawCenteredText(ID2D1DeviceContext* dc, const std::wstring& text, IDWriteTextFormat* format, float left,
                      float top, float right, float bottom, const D2D1_COLOR_F& colour) {
  if (!format) return;
  const float w = Gfx::Get().MeasureText(text, format).width;
  // The left edge is rounded to a whole pixel so that centred glyphs do not start between pixels.
  DrawTextInBand(dc, text, format, std::round((left + right - w) / 2.f), top, bottom, colour);
}

// Must run before the item's text and icons, since the fill would otherwise tint them.
void DrawHover(ID2D1DeviceContext* dc, const Panel& p, int32_t index, const D2D1_RECT_F& r, float radius) {
  if (index != p.hover) return;
  FillRoundRect(dc, r, radius, Pick(Gfx::Get().dark, White(0.1f), Black(0.06f)));
}

void DrawRoundButton(ID2D1DeviceContext* dc, const D2D1_RECT_F& r, wchar_t glyph, bool on, float glyphSize) {
  Gfx& g = Gfx::Get();
  const float cx = (r.left + r.right) / 2.f, cy = (r.top + r.bottom) / 2.f;
  const float radius = std::min(r.right - r.left, r.bottom - r.top) / 2.f;
  // If no brush is available only the circle is skipped; the glyph is still attempted.
  if (ID2D1SolidColorBrush* brush = g.Brush(on ? kBlue : Pick(g.dark, White(0.16f), Black(0.09f))))
    dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F(cx, cy), radius, radius), brush);
  DrawCenteredText(dc, std::wstring(1, glyph), g.TextFormat(glyphSize, 400, g.iconFont), r.left, r.top, r.right,
                   r.bottom, on ? White(1) : g.text);
}

void DrawCard(ID2D1DeviceContext* dc, const D2D1_RECT_F& r, float s) {
  const bool dark = Gfx::Get().dark;
  FillRoundRect(dc, r, 12 * s, Pick(dark, White(0.09f), White(0.62f)));
  // The half-pixel inset centres the one-pixel stroke on a pixel row, which keeps it sharp and
  // inside the card.
  StrokeRoundRect(dc, D2D1::RectF(r.left + 0.5f, r.top + 0.5f, r.right - 0.5f, r.bottom - 0.5f), 12 * s,
                  Pick(dark, White(0.1f), Black(0.06f)), 1.f);
}

// With drawnIcon set, glyph is ignored and a half-filled ring is drawn as geometry instead. An
// empty subtitle centres the title over the full tile height; otherwise the two share the middle.
void DrawTile(ID2D1DeviceContext* dc, const PanelItem& it, float s, wchar_t glyph, bool on, const std::wstring& title,
              const std::wstring& subtitle, bool drawnIcon) {
  Gfx& g = Gfx::Get();
  DrawCard(dc, Rect(it), s);
  const float mid = (it.top + it.bottom) / 2.f;
  const D2D1_RECT_F circle = D2D1::RectF(it.left + 10 * s, mid - 15 * s, it.left + 40 * s, mid + 15 * s);
  if (drawnIcon) {
    const float cx = (circle.left + circle.right) / 2.f;
    if (ID2D1SolidColorBrush* brush = g.Brush(on ? kBlue : Pick(g.dark, White(0.16f), Black(0.09f))))
      dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F(cx, mid), 15 * s, 15 * s), brush);
    const D2D1_COLOR_F ink = on ? White(1) : g.text;
    const float r = 7.5f * s;
    if (ID2D1SolidColorBrush* brush = g.Brush(ink)) {
      dc->DrawEllipse(D2D1::Ellipse(D2D1::Point2F(cx, mid), r, r), brush, 1.4f * s);
      Microsoft::WRL::ComPtr<ID2D1PathGeometry> path;
      if (g.d2dFactory && SUCCEEDED(g.d2dFactory->CreatePathGeometry(&path))) {
        Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
        if (SUCCEEDED(path->Open(&sink))) {
          // Starts at the top of the ring and follows its right side to the bottom. Closing the
          // figure adds the vertical diameter, so only the right half is filled.
          sink->BeginFigure(D2D1::Point2F(cx, mid - r), D2D1_FIGURE_BEGIN_FILLED);
          // The clockwise half circle as two quarter Béziers: Wine's geometry
          // sink turns arcs into straight lines.
          const float k = 0.5523f * r;
          sink->AddBezier(D2D1::BezierSegment(D2D1::Point2F(cx + k, mid - r), D2D1::Point2F(cx + r, mid - k),
                                              D2D1::Point2F(cx + r, mid)));
          sink->AddBezier(D2D1::BezierSegment(D2D1::Point2F(cx + r, mid + k), D2D1::Point2F(cx + k, mid + r),
                                              D2D1::Point2F(cx, mid + r)));
          sink->EndFigure(D2D1_FIGURE_END_CLOSED);
          // A path geometry can be filled only once its sink has closed successfully, so a failure
          // leaves the plain ring.
          if (SUCCEEDED(sink->Close())) dc->FillGeometry(path.Get(), brush);
        }
      }
    }
  } else {
    DrawRoundButton(dc, circle, glyph, on, 14 * s);
  }
  const float x = circle.right + 8 * s;
  if (subtitle.empty()) {
    DrawTextInBand(dc, title, g.TextFormat(12 * s, 600), x, it.top, it.bottom, g.text);
  } else {
    DrawTextInBand(dc, title, g.TextFormat(12 * s, 600), x, mid - 15 * s, mid + 1 * s, g.text);
    DrawTextInBand(dc, subtitle, g.TextFormat(10.5f * s, 400), x, mid, mid + 14 * s, g.textDim);
  }
}

// Paints in layers: track, fill, knob and then the glyph. SliderEnd never returns less than left +
// h, so the knob at e - h cannot slip out of the track, and drawing the glyph last keeps it
// visible when the knob sits beneath it at low values.
void DrawSlider(ID2D1DeviceContext* dc, const PanelItem& it, float s, float fraction, wchar_t glyph) {
  Gfx& g = Gfx::Get();
  const float h = it.bottom - it.top;
  FillRoundRect(dc, Rect(it), h / 2.f, Pick(g.dark, White(0.13f), Black(0.07f)));
  const float e = SliderEnd(it, fraction);
  FillRoundRect(dc, D2D1::RectF(it.left, it.top, e, it.bottom), h / 2.f,
                Pick(g.dark, Rgba(235, 235, 235, 0.95f), White(1)));
  FillRoundRect(dc, D2D1::RectF(e - h, it.top, e, it.bottom), h / 2.f, White(1));
  StrokeRoundRect(dc, D2D1::RectF(e - h + 0.5f, it.top + 0.5f, e - 0.5f, it.bottom - 0.5f), h / 2.f - 0.5f,
                  Black(g.dark ? 0.35f : 0.14f), 1.f);
  IDWriteTextFormat* icon = g.TextFormat(12 * s, 400, g.iconFont);
  if (!icon) return;
  const std::wstring text(1, glyph);
  const float gw = g.MeasureText(text, icon).width;
  DrawTextInBand(dc, text, icon, std::round(it.left + s + (h - gw) / 2.f), it.top, it.bottom, Rgba(90, 90, 90, 1));
}

// Each character of the result is a virtual-key code, not text; letter keys share their code with
// the capital letter. A zero b means a single key.
std::wstring Chord(wchar_t a, wchar_t b = 0) {
  std::wstring keys(1, a);
  if (b) keys += b;
  return keys;
}

void Open(const wchar_t* uri) { LaunchAsync(uri, L"", L""); }

}  // namespace

int32_t Panel::HitTest(int x, int y) const {
  return ControlCenterLayout::HitTest(items, static_cast<float>(x), static_cast<float>(y));
}

// Rebuilds everything that depends on page, scale or state: items, window size and position,
// region and backdrop. It replaces the item list, so indices and references taken from it earlier
// no longer hold.
void Panel::Layout() {
  items.clear();
  // Has to come before the list is built, because every rectangle is multiplied by s.
  UpdateScale();
  float bottom = 0;
  items = ControlCenterLayout::Layout(page, s, Controls::State(), &bottom);
  const SIZE size = PanelSize(s, bottom);
  // The middle of the anchor's bottom edge decides which monitor limits the panel. If the query
  // fails, the primary screen's size is used.
  const POINT probe{(anchor.left + anchor.right) / 2, anchor.bottom};
  HMONITOR mon = MonitorFromPoint(probe, MONITOR_DEFAULTTONEAREST);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  RECT monitorRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (mon && GetMonitorInfoW(mon, &mi)) monitorRect = mi.rcMonitor;
  const POINT at = Place(anchor, monitorRect, size.cx, s);
  SetPos(at.x, at.y, size.cx, size.cy, HWND_TOPMOST, 0);
  if (!IsWindows11()) {
    const int r = RegionRadius(s);
    // Without Windows 11's own rounded corners the window is clipped to a region. The extra pixel
    // is there because the region leaves out its right and bottom edges. Ownership passes to the
    // window only if SetWindowRgn succeeds; otherwise rgn still frees it.
    UniqueRegion rgn(CreateRoundRectRgn(0, 0, size.cx + 1, size.cy + 1, r, r));
    if (rgn && SetWindowRgn(hwnd, rgn.get(), FALSE)) rgn.release();  // the window owns it now
  }
  backdropApplied = ApplyBackdrop(hwnd, BackdropMode(), Gfx::Get().dark);
  dirty = true;
}

// Draws the rectangles stored by the last Layout but reads the values live from Controls::State,
// status and the config. A changed value therefore needs only a repaint, while a change in the
// number or kind of items needs Layout.
void Panel::Paint(ID2D1DeviceContext* dc) {
  Gfx& g = Gfx::Get();
  const bool dark = g.dark;
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  const float radius = (IsWindows11() ? 8.f : 13.f) * s;
  // Without a working material behind it the panel is nearly opaque.
  const float alpha = BackdropMode() != 0 && backdropApplied ? 0.55f : (dark ? 0.96f : 0.97f);
  FillRoundRect(dc, D2D1::RectF(0, 0, W, H), radius, dark ? Rgba(30, 30, 32, alpha) : Rgba(232, 232, 236, alpha));
  StrokeRoundRect(dc, D2D1::RectF(0.5f, 0.5f, W - 0.5f, H - 0.5f), radius, Pick(dark, White(0.16f), Black(0.12f)),
                  1.f);

  IDWriteTextFormat* title = g.TextFormat(12.5f * s, 600);
  IDWriteTextFormat* row = g.TextFormat(12.5f * s, 400);
  IDWriteTextFormat* subtitle = g.TextFormat(10.5f * s, 400);
  IDWriteTextFormat* section = g.TextFormat(11 * s, 600);
  IDWriteTextFormat* chevron = g.TextFormat(13 * s, 400, g.iconFont);
  const Controls::ControlState& st = Controls::State();
  const bool dnd = g_config.DoNotDisturb != 0;

  for (size_t n = 0; n < items.size(); ++n) {
    const PanelItem& it = items[n];
    const int32_t i = static_cast<int32_t>(n);
    const D2D1_RECT_F r = Rect(it);
    const float mid = (it.top + it.bottom) / 2.f;
    switch (it.kind) {
      case kCard:
        DrawCard(dc, r, s);
        break;
      case kWifiButton:
        DrawRoundButton(dc, r, 0xE701, st.wifiRadio == 1, 14 * s);
        break;
      case kBtButton:
        DrawRoundButton(dc, r, 0xE702, st.btRadio == 1, 14 * s);
        break;
      case kWifiRow:
      case kBtRow: {
        const bool wifi = it.kind == kWifiRow;
        DrawHover(dc, *this, i, r, 8 * s);
        DrawTextInBand(dc, wifi ? L"Wi-Fi" : L"Bluetooth", title, it.left + 46 * s, mid - 15 * s, mid + 1 * s, g.text);
        DrawTextInBand(dc, RadioSubtitle(wifi, wifi ? st.wifiRadio : st.btRadio, st.ssid), subtitle, it.left + 46 * s,
                       mid, mid + 14 * s, g.textDim);
        break;
      }
      case kDarkTile:
        DrawTile(dc, it, s, 0, st.dark, L"Modo oscuro", st.dark ? L"Activado" : L"Desactivado", true);
        break;
      case kMirrorTile:
        DrawTile(dc, it, s, 0xE7F4, false, L"Duplicar", L"pantalla", false);
        break;
      case kDndRow:
        DrawTile(dc, it, s, 0xE708, dnd, L"No molestar", dnd ? L"Notificaciones silenciadas" : L"Desactivado", false);
        break;
      case kBrightness:
        // The slider item covers only the track, so its caption is placed above it, inside the
        // card.
        DrawTextInBand(dc, L"Pantalla", title, it.left, it.top - 26 * s, it.top - 6 * s, g.text);
        DrawSlider(dc, it, s, static_cast<float>(st.brightness) / 100.f, 0xE706);
        break;
      case kBrightnessMessage:
        DrawTextInBand(dc, L"Pantalla", title, it.left, it.top - 26 * s, it.top - 6 * s, g.text);
        DrawTextInBand(dc, L"El brillo de esta pantalla no se puede ajustar", subtitle, it.left, it.top, it.bottom,
                       g.textDim);
        break;
      case kOutputPage:
        DrawHover(dc, *this, i, r, 6 * s);
        DrawCenteredText(dc, L"\uE76C", chevron, it.left, it.top, it.right, it.bottom, g.textDim);
        break;
      // Only a click target: the speaker glyph in this spot is painted by DrawSlider as part of
      // the volume item.
      case kMuteArea:
        break;
      case kVolume: {
        DrawTextInBand(dc, L"Sonido", title, it.left, it.top - 26 * s, it.top - 6 * s, g.text);
        const float volume = status ? status->volume : 0.f;
        // With no status the slider shows zero and the muted glyph. The small threshold also
        // treats a volume that is almost zero as silent.
        const bool silent = !status || status->muted || volume <= 0.001f;
        DrawSlider(dc, it, s, volume, silent ? 0xE74F : 0xE767);
        break;
      }
      case kPrevTrack:
      case kPlayPause:
      case kNextTrack: {
        // The media card's two text lines have no item of their own, so they are drawn once, along
        // with the first of the three buttons.
        if (it.kind == kPrevTrack) {
          DrawTextInBand(dc, L"Multimedia", title, 22 * s, mid - 15 * s, mid + 1 * s, g.text);
          DrawTextInBand(dc, L"Reproducir o pausar", subtitle, 22 * s, mid, mid + 14 * s, g.textDim);
        }
        DrawHover(dc, *this, i, r, 8 * s);
        const wchar_t glyph = it.kind == kPrevTrack ? 0xE892 : it.kind == kPlayPause ? 0xE768 : 0xE893;
        DrawCenteredText(dc, std::wstring(1, glyph), g.TextFormat((it.kind == kPlayPause ? 17 : 14) * s, 400, g.iconFont),
                         it.left, it.top, it.right, it.bottom, g.text);
        break;
      }
      case kBack:
        DrawHover(dc, *this, i, r, 8 * s);
        DrawCenteredText(dc, L"\uE76B", chevron, it.left, it.top, it.left + 26 * s, it.bottom, g.text);
        DrawTextInBand(dc, PageTitle(page), g.TextFormat(14 * s, 600), it.left + 28 * s, it.top, it.bottom, g.text);
        break;
      case kRadioSwitch: {
        const bool on = (page == kWifiPage ? st.wifiRadio : st.btRadio) == 1;
        const float h = it.bottom - it.top;
        FillRoundRect(dc, r, h / 2.f, on ? kBlue : Pick(dark, White(0.22f), Black(0.14f)));
        // The knob leaves a gap of 2 units all round. At scale 1 the switch spans 266 to 306 and
        // is 22 high, so the knob is 18 wide and starts at 286 when on and at 268 when off.
        const float d = h - 4 * s;
        const float kx = on ? it.right - 2 * s - d : it.left + 2 * s;
        FillRoundRect(dc, D2D1::RectF(kx, it.top + 2 * s, kx + d, it.top + 2 * s + d), d / 2.f, White(1));
        break;
      }
      case kSeparator:
        if (ID2D1SolidColorBrush* brush = g.Brush(Pick(dark, White(0.14f), Black(0.1f)))) dc->FillRectangle(r, brush);
        break;
      case kSection:
        DrawTextInBand(dc, SectionTitle(page), section, it.left + 4 * s, it.top, it.bottom, g.textDim);
        break;
      case kNetworkRow:
      case kDeviceRow:
      case kOutputRow: {
        std::wstring name;
        bool on = false, secured = false;
        wchar_t glyph = 0;
        const size_t k = static_cast<size_t>(it.index);
        if (it.kind == kNetworkRow) {
          // This break leaves the switch, so a row whose entry has gone from the state draws
          // nothing until the next layout.
          if (it.index < 0 || k >= st.networks.size()) break;
          const Controls::WifiNetwork& net = st.networks[k];
          name = net.ssid, on = net.connected, secured = net.secured, glyph = SignalGlyph(net.signal);
        } else if (it.kind == kDeviceRow) {
          if (it.index < 0 || k >= st.devices.size()) break;
          name = st.devices[k].name, on = st.devices[k].connected, glyph = 0xE702;
        } else {
          if (it.index < 0 || k >= st.outputs.size()) break;
          name = st.outputs[k].name, on = st.outputs[k].isDefault, glyph = 0xE7F5;
        }
        DrawHover(dc, *this, i, r, 8 * s);
        DrawRoundButton(dc, D2D1::RectF(it.left + 4 * s, mid - 12 * s, it.left + 28 * s, mid + 12 * s), glyph, on,
                        11 * s);
        float limit = it.right - 10 * s;
        if (secured) {
          DrawCenteredText(dc, L"\uE72E", g.TextFormat(11 * s, 400, g.iconFont), limit - 14 * s, it.top, limit,
                           it.bottom, g.textDim);
          limit -= 20 * s;
        }
        // Measured in the font it is drawn in, so a connected (semi-bold)
        // name cannot run into the lock.
        IDWriteTextFormat* font = on ? title : row;
        // At scale 1 the name starts at 46 and may run to 300, or to 280 when a lock occupies 286
        // to 300, which leaves 254 or 234 units. With no font there is nothing to measure with, so
        // the name is passed on uncut.
        const std::wstring fitted =
            font ? FitText(name, limit - (it.left + 36 * s),
                           [&](const std::wstring& t) { return g.MeasureText(t, font).width; })
                 : name;
        DrawTextInBand(dc, fitted, font, it.left + 36 * s, it.top, it.bottom, g.text);
        break;
      }
      case kSettingsLink:
        DrawHover(dc, *this, i, r, 8 * s);
        DrawTextInBand(dc, SettingsLinkText(page), row, it.left + 6 * s, it.top, it.bottom, g.text);
        break;
      case kEmptyMessage:
        DrawTextInBand(dc, EmptyMessage(page, st), row, it.left + 4 * s, it.top, it.bottom, g.textDim);
        break;
      default:
        break;
    }
    // DrawTile paints its own card, so the hover tint for tiles goes on top as a faint layer
    // instead of underneath as it does for rows.
    if ((it.kind == kDarkTile || it.kind == kMirrorTile || it.kind == kDndRow) && i == hover)
      FillRoundRect(dc, r, 12 * s, Pick(dark, White(0.06f), Black(0.04f)));
  }
}

// Uses the first item of that kind and does nothing if the page has none. x may lie outside the
// slider during a captured drag; SliderFraction then pins it to an end.
void Panel::DragSlider(int32_t kind, int x) {
  for (const PanelItem& it : items) {
    if (it.kind != kind) continue;
    const float f = SliderFraction(it, static_cast<float>(x));
    if (kind == kVolume) {
      if (status) {
        status->SetVolume(f);
        // Stored at once so that the next paint shows the knob at the dragged position.
        status->volume = f;
      }
    } else if (kind == kBrightness) {
      // Brightness is requested as a whole percentage, so a fraction of 0.504 asks for 50.
      Controls::SetBrightness(monitor, static_cast<int>(std::lround(100.f * f)));
    }
    dirty = true;
    return;
  }
}

void Panel::Activate(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return;
  // Copied, because the cases that call Layout replace the vector this item lives in.
  const PanelItem it = items[index];
  const Controls::ControlState& st = Controls::State();
  // Hover and pressed are indices into the old page's list and would point at unrelated items on
  // the new one. Stopping the networks timer drops a refresh still pending for the page being
  // left.
  auto toPage = [&](int32_t p) {
    page = p;
    hover = pressed = -1;
    KillTimer(hwnd, kNetworksTimer);
  };
  switch (it.kind) {
    case kWifiButton:
      // State 0 offers nothing to toggle, so the settings page opens instead. Otherwise 1 switches
      // off and any other value switches on.
      if (st.wifiRadio != 0) {
        Controls::SetRadio(true, st.wifiRadio != 1);
      } else {
        ControlCenter::Hide();
        Open(L"ms-settings:network-wifi");
      }
      break;
    case kWifiRow:
      toPage(kWifiPage);
      Controls::RefreshNetworks();
      Controls::ScanWifi();
      // Refreshing first lists the networks already known, and this timer reads the list again 3.5
      // seconds after the scan was requested. It must be set after toPage, which kills the same
      // timer.
      SetTimer(hwnd, kNetworksTimer, 3500, nullptr);
      Layout();
      break;
    case kBtButton:
      if (st.btRadio != 0) {
        Controls::SetRadio(false, st.btRadio != 1);
      } else {
        ControlCenter::Hide();
        Open(L"ms-settings:bluetooth");
      }
      break;
    case kBtRow:
      toPage(kBtPage);
      Controls::RefreshBluetooth();
      Layout();
      break;
    case kDarkTile:
      Controls::SetDarkMode(!st.dark);
      break;
    case kMirrorTile:
      ControlCenter::Hide();
      SendKeyChord(Chord(VK_LWIN, 'K'));
      break;
    case kDndRow:
      Dnd::Set(g_config.DoNotDisturb == 0);
      dirty = true;
      break;
    case kOutputPage:
      toPage(kSoundPage);
      Layout();
      break;
    case kPrevTrack:
      SendKeyChord(Chord(VK_MEDIA_PREV_TRACK));
      break;
    case kPlayPause:
      SendKeyChord(Chord(VK_MEDIA_PLAY_PAUSE));
      break;
    case kNextTrack:
      SendKeyChord(Chord(VK_MEDIA_NEXT_TRACK));
      break;
    case kBack:
      toPage(kMainPage);
      Layout();
      break;
    case kRadioSwitch:
      if (page == kWifiPage) Controls::SetRadio(true, st.wifiRadio != 1);
      if (page == kBtPage) Controls::SetRadio(false, st.btRadio != 1);
      break;
    case kNetworkRow: {
      if (it.index < 0 || static_cast<size_t>(it.index) >= st.networks.size()) break;
      // Taken by value so that it stays valid even if the state's list is replaced during the
      // call.
      const Controls::WifiNetwork net = st.networks[it.index];
      if (net.connected) break;
      // A network with a stored profile is connected directly and the list is read again after 4
      // seconds. One without a profile is handed to the system's own network list.
      if (!net.profile.empty()) {
        Controls::Connect(net);
        SetTimer(hwnd, kNetworksTimer, 4000, nullptr);
      } else {
        ControlCenter::Hide();
        Open(L"ms-availablenetworks:");
      }
      break;
    }
    case kDeviceRow:
      ControlCenter::Hide();
      Open(L"ms-settings:bluetooth");
      break;
    case kOutputRow: {
      if (it.index < 0 || static_cast<size_t>(it.index) >= st.outputs.size()) break;
      const Controls::AudioOutput out = st.outputs[it.index];
      if (out.isDefault) break;
      // Set before the switch so that a change notification arriving during the call already finds
      // it. OnStateChange then refreshes the volume once for the new output.
      reopenVolume = true;
      Controls::SetDefaultOutput(out.id);
      break;
    }
    case kSettingsLink:
      ControlCenter::Hide();
      Open(page == kWifiPage ? L"ms-settings:network-wifi" : page == kBtPage ? L"ms-settings:bluetooth"
                                                                              : L"ms-settings:sound");
      break;
    default:
      break;
  }
}

// Ignored while hidden, since Show refreshes and lays out again anyway. A full Layout is needed
// rather than a repaint because new state can alter the row count or swap the brightness slider
// for its message.
void Panel::OnStateChange() {
  if (!ControlCenter::IsOpen()) return;
  if (reopenVolume && status) {
    reopenVolume = false;
    status->RefreshVolume(true);
  }
  Layout();
}

LRESULT Panel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The cast to short restores the sign: during a captured drag the pointer can be left of or
  // above the window, and 0xFFFB must read as -5, not 65531.
  const int x = static_cast<short>(LOWORD(lParam));
  const int y = static_cast<short>(HIWORD(lParam));
  switch (msg) {
    case WM_MOUSEACTIVATE:
      // Lets clicks work without taking the focus from the application in use.
      return MA_NOACTIVATE;
    case WM_TIMER:
      if (wParam == kPollTimer) {
        // While a slider is dragged the button is down and the cursor may be well outside the
        // window; without this check the poll would close the panel in mid-drag.
        if (GetCapture() == hwnd) return 0;
        const bool esc = (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
        const bool button = AnyMouseButtonDown();
        // The panel is shown without activation, so it cannot rely on keyboard or deactivation
        // messages. It samples Escape and the mouse buttons on each tick instead.
        if (!esc && !button) return 0;
        POINT pt{};
        GetCursorPos(&pt);
        RECT own{};
        GetWindowRect(hwnd, &own);
        if (OutsideClickHides(esc, button, pt, own, anchor)) ControlCenter::Hide();
      } else if (wParam == kNetworksTimer) {
        // Windows timers repeat, so it is stopped here to act as a single delayed refresh.
        KillTimer(hwnd, kNetworksTimer);
        Controls::RefreshNetworks();
      } else if (wParam == kRefreshTimer) {
        Controls::Refresh(nullptr);
      }
      return 0;
    case WM_MOUSEMOVE: {
      if (drag) {
        DragSlider(drag, x);
        return 0;
      }
      // A leave request is used up once WM_MOUSELEAVE is delivered, so it is renewed on each move.
      TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
      TrackMouseEvent(&tme);
      const int32_t h = HoverAt(items, static_cast<float>(x), static_cast<float>(y));
      if (h != hover) {
        hover = h;
        dirty = true;
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    // The window class uses CS_DBLCLKS, so the second of two quick presses arrives as this
    // message. Treating it as a normal press keeps rapid clicks from being lost.
    case WM_LBUTTONDBLCLK: {
      pressed = HitTest(x, y);
      if (pressed < 0) return 0;
      const int32_t kind = items[pressed].kind;
      if (kind == kMuteArea) {
        if (status) status->ToggleMute();
        // Mute acts on the press, so pressed is cleared to keep the release from being handled as
        // a click as well.
        pressed = -1;
        dirty = true;
      } else if (kind == kBrightness || kind == kVolume) {
        // drag holds the item kind, with 0 meaning no drag. The value jumps to the pointer on the
        // press itself, and capture keeps the moves coming when the pointer leaves the window.
        drag = kind;
        pressed = -1;
        SetCapture(hwnd);
        DragSlider(kind, x);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!drag) {
        const int32_t hit = HitTest(x, y);
        const int32_t was = pressed;
        pressed = -1;
        // A click counts only when released on the item it was pressed on, so sliding off cancels
        // it. pressed is reset beforehand because Activate may change the page or hide the panel.
        if (hit >= 0 && hit == was) Activate(hit);
        return 0;
      }
      const int32_t kind = drag;
      // Saved and cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back here at once.
      // The feedback sound then plays once, at the end of a volume drag, and not while muted.
      drag = 0;
      if (GetCapture() == hwnd) ReleaseCapture();
      if (kind == kVolume && status && !status->muted) ControlCenter::PlayClick();
      return 0;
    }
    case WM_MOUSEWHEEL: {
      POINT pt{x, y};
      // Wheel messages carry screen coordinates, unlike the other mouse messages handled here.
      ScreenToClient(hwnd, &pt);
      const int32_t hit = HitTest(pt.x, pt.y);
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      if (hit >= 0) {
        const int32_t kind = items[hit].kind;
        // The mute area lies over the slider's left end, so both kinds must respond or the wheel
        // would go dead above the speaker glyph.
        if (kind == kVolume || kind == kMuteArea) {
          if (status) status->SetVolume(WheelVolume(status->volume, delta));
        } else if (kind == kBrightness) {
          int want = 0;
          if (WheelBrightness(Controls::State().brightness, delta, &want)) Controls::SetBrightness(monitor, want);
        }
      }
      dirty = true;
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Also ends the drag when something else takes the capture, in which case no button release
      // may follow.
      drag = 0;
      return 0;
    case WM_MOUSELEAVE:
      if (hover != -1) {
        hover = -1;
        dirty = true;
      }
      return 0;
    default:
      return DefaultProc(msg, wParam, lParam);
  }
}

namespace ControlCenter {

Panel* Get() { return Holder().get(); }

bool IsOpen() {
  Panel* p = Get();
  return p && p->hwnd && IsWindowVisible(p->hwnd);
}

// Keeps the window and its item list for the next Show. It can be called when the panel is already
// hidden or was never created. Releasing the capture also ends a running drag, through
// WM_CAPTURECHANGED.
void Hide() {
  Panel* p = Get();
  if (!p || !p->hwnd) return;
  if (IsWindowVisible(p->hwnd) && LogEnabled()) Log(L"control center: hide");
  KillTimer(p->hwnd, Panel::kPollTimer);
  KillTimer(p->hwnd, Panel::kNetworksTimer);
  KillTimer(p->hwnd, Panel::kRefreshTimer);
  if (GetCapture() == p->hwnd) ReleaseCapture();
  ShowWindow(p->hwnd, SW_HIDE);
}

// Acts as a toggle: a call while the panel is visible only closes it. The window is created on the
// first successful call and reused afterwards, with page, drag and hover state reset each time.
void Show(SysStatus* status, HMONITOR monitor, const RECT& anchor) {
  if (IsOpen()) {
    Hide();
    return;
  }
  if (LogEnabled())
    Log(L"control center: open anchor=%ld,%ld,%ld,%ld monitor=%p status=%p", anchor.left, anchor.top, anchor.right,
        anchor.bottom, static_cast<void*>(monitor), static_cast<void*>(status));
  auto& holder = Holder();
  if (!holder) {
    auto made = std::make_unique<Panel>();
    if (!made->Create(L"Quorvane.ControlCenter", L"", WS_POPUP,
                      WS_EX_NOACTIVATE | WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, anchor.left,
                      anchor.bottom, 10, 10, nullptr, CS_DROPSHADOW | CS_DBLCLKS)) {
      if (LogEnabled()) Log(L"control center: window creation failed (%lu)", GetLastError());
      return;  // the next Show tries again
    }
    if (LogEnabled()) Log(L"control center: window created %p", static_cast<void*>(made->hwnd));
    if (IsWindows11()) SetCornerPreference(made->hwnd, true);
    // The holder takes the panel only after the window exists, so a failed creation leaves it
    // empty and destroys the attempt.
    holder = std::move(made);
    // The callback looks the panel up on each call instead of capturing a pointer, so it finds
    // null rather than a destroyed panel.
    Controls::SetChangeCallback([] {
      if (Panel* p = Get()) p->OnStateChange();
    });
  }
  Panel& p = *holder;
  p.status = status;
  p.monitor = monitor;
  p.anchor = anchor;
  p.page = 0;
  p.drag = 0;
  p.hover = p.pressed = -1;
  // State is requested before the layout that reads it, and the layout comes before ShowWindow so
  // that the window does not appear at its 10 by 10 creation size.
  Controls::Refresh(monitor);
  p.Layout();
  ShowWindow(p.hwnd, SW_SHOWNOACTIVATE);
  SetTimer(p.hwnd, Panel::kPollTimer, 60, nullptr);
  SetTimer(p.hwnd, Panel::kRefreshTimer, 4000, nullptr);
  if (LogEnabled()) Log(L"control center: shown (%d items)", static_cast<int>(p.items.size()));
}

void Destroy() {
  Hide();
  // Detached before the panel is freed, so no change notification can reach it while it is being
  // torn down.
  Controls::SetChangeCallback(nullptr);
  Holder().reset();
}

void PlayClick() {
  // Asynchronous playback from memory reads the buffer after PlaySoundW returns, so it must
  // outlive the call. A static built on first use does that and avoids synthesising the sound each
  // time.
  static const std::vector<uint8_t> wav = FeedbackWav();
  // Counts requests, not successful playback: the result of PlaySoundW is not checked.
  ++g_clicks;
  PlaySoundW(reinterpret_cast<LPCWSTR>(wav.data()), nullptr, SND_MEMORY | SND_NODEFAULT | SND_ASYNC);
}

int ClickCount() { return g_clicks; }

}  // namespace ControlCenter
