// The menu bar's painting: background, highlight, every kind of slot, the
// status glyphs and gauges, and the apple logo.
#include <d2d1_1.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <sstream>

#include "base/owners.h"
#include "desktop/icon_cache.h"
#include "gfx/gfx.h"
#include "menubar/menubar.h"
#include "menubar/sys_status.h"
#include "menubar/sensors/temps.h"
#include "menubar/tray/tray_host.h"

using Microsoft::WRL::ComPtr;

namespace {

// Takes channels as 0 to 255 and gives Direct2D's 0 to 1 range: 52 becomes about 0.204. Alpha is
// already 0 to 1 and passes through unscaled.
D2D1_COLOR_F Rgb(int r, int g, int b, float a = 1.f) { return D2D1_COLOR_F{r / 255.f, g / 255.f, b / 255.f, a}; }
D2D1_COLOR_F WithAlpha(D2D1_COLOR_F c, float a) {
  c.a = a;
  return c;
}
// Weighs green most and ignores alpha, so a nearly transparent white still counts as 1. Rgb(246,
// 246, 246) gives about 0.965, which Paint treats as a light background.
float Luma(const D2D1_COLOR_F& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// The apple: a body with a bite out of its right side and a leaf above it,
// in a 24-unit box.
constexpr const wchar_t* kApplePath =
    L"M 12 7.5 C 13.5 6.3 16.5 6 18.3 7.6 C 19.2 8.4 19.6 9.2 19.8 9.8 "
    L"C 18.2 10.6 17.3 12 17.4 13.7 C 17.5 15.6 18.6 16.9 20 17.4 "
    L"C 19.4 19.2 18.3 21 17 22.2 C 15.9 23.2 14.8 23.3 13.8 22.8 "
    L"C 12.6 22.3 11.4 22.3 10.2 22.8 C 9.2 23.3 8.1 23.2 7 22.2 "
    L"C 4.9 20.2 3.6 16.8 4.1 13.4 C 4.6 10 6.8 7.4 9.6 7.2 C 10.6 7.1 11.3 7.4 12 7.5 Z "
    L"M 12.2 6.2 C 12.1 4.4 13.4 2.6 15.4 2.2 C 15.6 4.2 14.2 6 12.2 6.2 Z";

struct LogoGeometry {
  ComPtr<ID2D1PathGeometry> path;
  // Kept only to compare addresses in DrawLogoPath; it holds no reference and is never called
  // through.
  ID2D1Factory* factory = nullptr;  // the factory it was made with
};
// One geometry for the process, made on first use. DrawLogoPath fills it and ReleaseLogoPath
// empties it, both through this reference.
LogoGeometry& Logo() {
  static LogoGeometry logo;
  return logo;
}

// Parses move, cubic-curve and close commands, coordinates separated by
// blanks or commas, into a winding-filled path.
ComPtr<ID2D1PathGeometry> ParseLogoPath(ID2D1Factory* factory, const wchar_t* text) {
  ComPtr<ID2D1PathGeometry> path;
  ComPtr<ID2D1GeometrySink> sink;
  if (!factory || FAILED(factory->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return nullptr;
  sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  std::wstring src = text;
  // With commas turned into blanks, the stream's own splitting yields the tokens. A command letter
  // must still stand apart from its numbers: "M 12" is understood, "M12" is not.
  std::replace(src.begin(), src.end(), L',', L' ');
  std::wistringstream in(src);
  std::wstring token;
  bool open = false;
  // Fails only when the text has run out. A token that is not a number is still consumed and reads
  // as 0, because wcstof converts nothing.
  auto number = [&](float& v) {
    std::wstring t;
    if (!(in >> t)) return false;
    v = std::wcstof(t.c_str(), nullptr);
    return true;
  };
  while (in >> token) {
    if (token == L"M") {
      float x, y;
      if (!number(x) || !number(y)) break;
      // A new move without a close before it ends the running figure first, since a geometry sink
      // needs each BeginFigure matched by an EndFigure.
      if (open) sink->EndFigure(D2D1_FIGURE_END_CLOSED);
      sink->BeginFigure(D2D1::Point2F(x, y), D2D1_FIGURE_BEGIN_FILLED);
      open = true;
    } else if (token == L"C") {
      float v[6];
      bool ok = true;
      // After the first failed read, && stops further reads. A curve that is cut short, or that
      // comes with no figure open, ends the parsing.
      for (float& f : v) ok = ok && number(f);
      if (!ok || !open) break;
      sink->AddBezier(D2D1::BezierSegment(D2D1::Point2F(v[0], v[1]), D2D1::Point2F(v[2], v[3]),
                                          D2D1::Point2F(v[4], v[5])));
    } else if (token == L"Z") {
      if (open) sink->EndFigure(D2D1_FIGURE_END_CLOSED);
      open = false;
    }
  }
  // Reached with a figure still open when the text lacks its last close command or parsing stopped
  // early; Close would fail on an unfinished figure.
  if (open) sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  if (FAILED(sink->Close())) return nullptr;
  return path;
}

}  // namespace

// Fills the cached geometry centred on (cx, cy), moving and scaling it through the context's
// transform, so one geometry serves every size and position.
void DrawLogoPath(ID2D1DeviceContext* dc, float cx, float cy, float size, const D2D1_COLOR_F& colour) {
  Gfx& g = Gfx::Get();
  if (!dc || !g.d2dFactory) return;
  LogoGeometry& logo = Logo();
  // Direct2D objects from different factories cannot be mixed, so a new factory means a new
  // geometry. After a failed parse the path stays null and the next call tries again.
  if (!logo.path || logo.factory != g.d2dFactory.Get()) {
    logo.path = ParseLogoPath(g.d2dFactory.Get(), kApplePath);
    logo.factory = g.d2dFactory.Get();
  }
  ID2D1SolidColorBrush* brush = g.Brush(colour);
  if (!logo.path || !brush) return;
  D2D1_MATRIX_3X2_F old;
  dc->GetTransform(&old);
  // Twenty path units become size pixels, and path point (12, 12.5) lands on (cx, cy). For size
  // 15, k is 0.75, so that point scales to (9, 9.375), which the translation takes off again.
  const float k = size / 20.f;
  D2D1_MATRIX_3X2_F m = D2D1::Matrix3x2F::Scale(k, k) * D2D1::Matrix3x2F::Translation(cx - 12 * k, cy - 12.5f * k);
  // The logo's own matrix applies first and the caller's after it, so the logo moves along with
  // Paint's intro offset.
  dc->SetTransform(m * old);
  dc->FillGeometry(logo.path.Get(), brush);
  dc->SetTransform(old);
}

// Drops the process's logo path (device loss, shutdown); the next paint makes it again.
void ReleaseLogoPath() {
  Logo().path.Reset();
  Logo().factory = nullptr;
}

// Relies on seeThrough_ and shadow_ as Paint set them for this pass. The shadow copy lies s pixels
// right and down and is drawn first, so the text covers it.
void MenuBar::DrawBarText(ID2D1DeviceContext* dc, const std::wstring& text, IDWriteTextFormat* format, float x,
                          const D2D1_COLOR_F& colour) {
  const float H = static_cast<float>(height);
  if (seeThrough_) DrawTextInBand(dc, text, format, x + s, s, H + s, shadow_);
  DrawTextInBand(dc, text, format, x, 0, H, colour);
}

// Centres the glyph by its measured width, on a whole pixel. It draws no shadow itself: Paint runs
// the whole icon a second time for that. Opacity multiplies the colour's alpha, so a shadow of
// 0.42 at opacity 0.5 is drawn at 0.21.
void MenuBar::DrawGlyph(ID2D1DeviceContext* dc, const Slot& slot, wchar_t glyph, D2D1_COLOR_F colour,
                        float opacity) {
  Gfx& g = Gfx::Get();
  IDWriteTextFormat* format = g.TextFormat(15 * s, 400, g.iconFont);
  if (!format) return;
  std::wstring text(1, glyph);
  const float w = g.MeasureText(text, format).width;
  const float x = std::round((slot.left + slot.right - w) / 2);
  colour.a *= opacity;
  DrawTextInBand(dc, text, format, x, 0, static_cast<float>(height), colour);
}

// Moves x past the label and the value, so the caller can go on drawing right after them.
void MenuBar::DrawTemp(ID2D1DeviceContext* dc, IDWriteTextFormat* format, float& x, bool cpu,
                       const D2D1_COLOR_F& colour) {
  Gfx& g = Gfx::Get();
  std::wstring label = cpu ? L"CPU " : L"GPU ";
  DrawBarText(dc, label, format, x, colour);
  x += g.MeasureText(label, format).width;
  // With no sensors object, or a reading not marked valid, the dash set below stays in the plain
  // bar colour. Only a valid value goes through TempColor.
  const bool valid = sensors && (cpu ? sensors->cpuValid : sensors->gpuValid);
  const float value = sensors ? (cpu ? sensors->cpu : sensors->gpu) : 0.f;
  std::wstring text = L"\u2014";
  D2D1_COLOR_F c = colour;
  if (valid) {
    wchar_t buffer[32] = {};
    swprintf(buffer, 32, L"%.0f\u00B0", static_cast<double>(value));
    text = buffer;
    c = TempColor(value, colour);
  }
  DrawBarText(dc, text, format, x, c);
  x += g.MeasureText(text, format).width;
}

// Two outlined pills, one above the other, with the knob at the left end of the upper and the
// right end of the lower. For s = 1 and cy = 15 they span 7.25 to 13.75 and 16.25 to 22.75,
// leaving a gap of 2.5.
void MenuBar::DrawControlCenter(ID2D1DeviceContext* dc, const Slot& slot, const D2D1_COLOR_F& colour) {
  const float cx = std::round((slot.left + slot.right) / 2), cy = std::round(height / 2.f);
  const float pillH = 6.5f * s, radius = 3.25f * s;
  const float tops[2] = {cy - 1.25f * s - pillH, cy + 1.25f * s};
  for (int i = 0; i < 2; ++i) {
    D2D1_RECT_F r{cx - 7.5f * s + 0.5f, tops[i] + 0.5f, cx + 7.5f * s - 0.5f, tops[i] + pillH - 0.5f};
    StrokeRoundRect(dc, r, radius, colour, 1.1f * s);
    const float knob = radius - 0.4f * s;
    // The knob sits one pill radius in from the end, so it shares its centre with the pill's
    // rounded end.
    const float kx = i == 0 ? cx - 7.5f * s + 3.25f * s : cx + 7.5f * s - 3.25f * s;
    const float ky = tops[i] + pillH / 2;
    if (ID2D1SolidColorBrush* b = Gfx::Get().Brush(colour)) dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F(kx, ky), knob, knob), b);
  }
}

void MenuBar::DrawBattery(ID2D1DeviceContext* dc, const Slot& slot, const D2D1_COLOR_F& colour) {
  if (!status) return;
  const float m = (slot.left + slot.right) / 2, c = height / 2.f;
  // Rounding and then adding a half puts the edges at pixel centres, so the one-pixel outline
  // fills whole pixels instead of blurring across two.
  D2D1_RECT_F body{std::round(m - 11.5f * s) + 0.5f, std::round(c - 5.75f * s) + 0.5f,
                   std::round(m + 11.5f * s) + 0.5f, std::round(c + 5.75f * s) + 0.5f};
  const D2D1_COLOR_F frame = WithAlpha(colour, colour.a * 0.45f);
  StrokeRoundRect(dc, body, 3 * s, frame, 1.f);
  FillRoundRect(dc, D2D1_RECT_F{body.right + s, c - 2 * s, body.right + 2.5f * s, c + 2 * s}, s, frame);
  // The clamp keeps the fill inside the body when the percentage lies outside 0 to 100.
  float level = std::clamp(status->batteryPercent / 100.f, 0.f, 1.f);
  D2D1_COLOR_F fill = colour;
  // Charging wins over everything and shows green. Otherwise the bar's colour holds above 20 % or
  // on mains power. On battery, 21 % keeps the bar's colour and 20 % turns red.
  if (status->charging)
    fill = Rgb(52, 199, 89);
  else if (status->batteryPercent > 20 || status->onAc)
    fill = colour;
  else
    fill = Rgb(255, 59, 48);
  // The body is about 23 s wide and the fill is inset 1.5 s at each side, which leaves 20 s for a
  // full charge; 50 % is 10 s wide. An empty level draws nothing.
  if (level > 0)
    FillRoundRect(dc, D2D1_RECT_F{body.left + 1.5f * s, body.top + 1.5f * s, body.left + 1.5f * s + 20 * s * level,
                                  body.bottom - 1.5f * s},
                  1.5f * s, fill);
  // Mains power alone is enough for the bolt, so it also shows when the battery is plugged in but
  // not charging.
  if (status->charging || status->onAc) {
    Gfx& g = Gfx::Get();
    IDWriteTextFormat* format = g.TextFormat(9 * s, 400, g.iconFont);
    if (format) {
      std::wstring bolt(1, L'\uE945');
      const float w = g.MeasureText(bolt, format).width;
      DrawTextInBand(dc, bolt, format, m - w / 2, 0, static_cast<float>(height),
                     g.dark ? D2D1_COLOR_F{1, 1, 1, 1} : D2D1_COLOR_F{0, 0, 0, 1});
    }
  }
}

// The colour is a parameter because Paint calls this twice on a see-through bar, first with the
// shadow colour and then with the text colour.
void MenuBar::DrawStatusIcon(ID2D1DeviceContext* dc, const Slot& slot, const D2D1_COLOR_F& colour) {
  if (!status) return;
  switch (slot.kind) {
    case Slot::TrayOverflow:
      DrawGlyph(dc, slot, L'\uE96E', colour, 0.9f);
      break;
    case Slot::SearchSlot:
      DrawGlyph(dc, slot, L'\uE721', colour, 1.f);
      break;
    case Slot::NetworkSlot: {
      BarGlyph g = NetworkGlyph(status->wifi, status->connected, status->internet);
      DrawGlyph(dc, slot, g.glyph, colour, g.opacity);
      break;
    }
    case Slot::VolumeSlot: {
      BarGlyph g = VolumeGlyph(status->muted, status->volume);
      DrawGlyph(dc, slot, g.glyph, colour, g.opacity);
      break;
    }
    case Slot::ControlCenterSlot:
      DrawControlCenter(dc, slot, colour);
      break;
    case Slot::BatterySlot:
      DrawBattery(dc, slot, colour);
      break;
    default:
      break;
  }
}

void MenuBar::DrawTrayIcon(ID2D1DeviceContext* dc, const Slot& slot) {
  // Must come before the lookup below, because the slot holds only an index into the tray's icons.
  if (!TrayIconMatches(slot)) return;
  TrayIcon& icon = tray->icons[slot.index];
  const int gen = Gfx::Get().generation;
  // The bitmap is kept on the tray icon and made again once Gfx's generation has moved on. If the
  // conversion fails it stays null, nothing is drawn and the next paint tries again.
  if (!icon.bitmap || icon.bitmapGeneration != gen) {
    icon.bitmap.Reset();
    // IconToBitmap's result carries its reference: adopted, not attached.
    Microsoft::WRL::ComPtr<ID2D1Bitmap> made = AdoptCom(IconToBitmap(icon.icon));
    if (!made) return;
    icon.bitmap = std::move(made);
    icon.bitmapGeneration = gen;
  }
  const float size = std::round(16 * s);
  const float x = std::round((slot.left + slot.right - size) / 2), y = std::round((height - size) / 2);
  dc->DrawBitmap(icon.bitmap.Get(), D2D1::RectF(x, y, x + size, y + size), 1.f,
                 D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr);
}

void MenuBar::DrawPlugin(ID2D1DeviceContext* dc, const Slot& slot, const D2D1_COLOR_F& textColour) {
  std::optional<PluginItem> item = PluginItemFor(slot);
  if (!item) return;
  Gfx& g = Gfx::Get();
  const float pad = std::round(9 * s), H = static_cast<float>(height);
  const D2D1_COLOR_F colour = item->hasColor ? item->color : textColour;
  float boxLeft = slot.left, boxRight = slot.right;
  // With text, the symbol gets a box 16 s wide after the left padding; without text, it is centred
  // in the whole slot.
  if (!item->text.empty()) {
    boxLeft = slot.left + pad;
    boxRight = boxLeft + 16 * s;
  }
  bool drewSymbol = false;
  if (!item->image.empty()) {
    const int size = static_cast<int>(std::lround(16 * s));
    if (ID2D1Bitmap* bmp = IconCache::Get(item->image, size)) {
      const float x = std::round((boxLeft + boxRight - size) / 2), y = std::round((H - size) / 2);
      dc->DrawBitmap(bmp, D2D1::RectF(x, y, x + size, y + size), 1.f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC,
                     nullptr);
    }
    // Set even when the cache gave no bitmap, so the text keeps its place and does not jump once
    // the image is there.
    drewSymbol = true;
  } else if (!item->icon.empty()) {
    if (IDWriteTextFormat* format = g.TextFormat(15 * s, 400, g.iconFont)) {
      const float w = g.MeasureText(item->icon, format).width;
      const float x = std::round((boxLeft + boxRight - w) / 2);
      if (seeThrough_) DrawTextInBand(dc, item->icon, format, x + s, s, H + s, shadow_);
      DrawTextInBand(dc, item->icon, format, x, 0, H, colour);
    }
    drewSymbol = true;
  }
  if (!item->text.empty()) {
    const float f = config.MenuBarFontSize * s;
    // The 20 s are the symbol's 16 s box and a 4 s gap. Without a symbol the text starts at the
    // padding.
    DrawBarText(dc, item->text, g.TextFormat(f, 700), slot.left + pad + (drewSymbol ? 20 * s : 0), colour);
  }
}

// The background comes first because it decides the text colour, seeThrough_ and shadow_, which
// the highlight and the slots below depend on.
void MenuBar::Paint(ID2D1DeviceContext* dc) {
  Gfx& g = Gfx::Get();
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  D2D1_MATRIX_3X2_F base = D2D1::Matrix3x2F::Identity();
  // The offset goes into the base transform, so background and slots slide together. Code that
  // changes the transform for one slot has to put base back.
  if (introOffset != 0) base = D2D1::Matrix3x2F::Translation(0, introOffset);
  dc->SetTransform(base);

  // A factor, not an alpha: 100 leaves a style's density as it is and 200 doubles it.
  const float w = std::clamp(config.MenuBarOpacity / 100.f, 0.f, 2.f);
  D2D1_COLOR_F text = g.text;
  // Cleared on each paint, since the tinted branch never sets it and a value left from an earlier
  // paint would put shadows on a tinted bar.
  seeThrough_ = false;
  if (tintActive) {
    D2D1_COLOR_F t{tint[0], tint[1], tint[2], tint[3]};
    if (ID2D1SolidColorBrush* b = g.Brush(t)) dc->FillRectangle(D2D1::RectF(0, 0, W, H), b);
    text = Luma(t) > 0.55f ? D2D1_COLOR_F{0, 0, 0, 0.88f} : D2D1_COLOR_F{1, 1, 1, 0.95f};
  } else {
    seeThrough_ = IsTransparent();
    // shadow_ gets a value only here, so it may be read only while seeThrough_ is true. It is the
    // opposite of the text colour, which keeps text legible over a mixed backdrop.
    if (seeThrough_) {
      text = backdropLight ? D2D1_COLOR_F{0, 0, 0, 0.88f} : D2D1_COLOR_F{1, 1, 1, 0.95f};
      shadow_ = backdropLight ? D2D1_COLOR_F{1, 1, 1, 0.55f} : D2D1_COLOR_F{0, 0, 0, 0.42f};
    }
    // Any style other than 0 and 1 leaves this at alpha 0, and the rectangle is skipped.
    D2D1_COLOR_F fill{0, 0, 0, 0};
    if (config.MenuBarStyle == 0) {
      // Without a material behind it the strip is drawn denser, as the dock is.
      const float k = (BackdropMode() == 0 || !backdropApplied) ? 0.92f : (g.dark ? 0.5f : 0.55f);
      fill = g.dark ? Rgb(28, 28, 30) : Rgb(246, 246, 246);
      // A density of 0.5 reaches 0.75 at opacity 150 and 1 at 200, while 0.92 is already capped at
      // 109.
      fill.a = std::min(1.f, k * w);
    } else if (config.MenuBarStyle == 1) {
      fill = g.dark ? Rgb(30, 30, 32) : Rgb(238, 238, 238);
      fill.a = std::min(1.f, w);
    }
    if (fill.a > 0)
      if (ID2D1SolidColorBrush* b = g.Brush(fill)) dc->FillRectangle(D2D1::RectF(0, 0, W, H), b);
  }
  // Follows the text colour just chosen rather than the theme, so the highlight also suits a tint
  // or a backdrop that goes against the theme.
  const bool lightText = Luma(text) > 0.5f;
  const D2D1_COLOR_F highlight = lightText ? D2D1_COLOR_F{1, 1, 1, 0.2f} : D2D1_COLOR_F{0, 0, 0, 0.11f};

  const float f = config.MenuBarFontSize * s;
  IDWriteTextFormat* regular = g.TextFormat(f, 400);
  IDWriteTextFormat* name = g.TextFormat(f, config.BoldAppName ? 700 : 400);
  IDWriteTextFormat* statusFormat = g.TextFormat(f, 700);
  const float pad = std::round(9 * s);

  for (size_t i = 0; i < slots.size(); ++i) {
    const Slot& slot = slots[i];
    // The comparison is signed, so a negative openSlot or pressedSlot matches no slot. The
    // highlight is drawn before the slot's content and lies under it.
    if (static_cast<int32_t>(i) == openSlot || static_cast<int32_t>(i) == pressedSlot)
      FillRoundRect(dc, D2D1_RECT_F{slot.left, 2.5f * s, slot.right, H - 2.5f * s}, 5 * s, highlight);
    switch (slot.kind) {
      case Slot::Logo: {
        const float cx = (slot.left + slot.right) / 2;
        // Offset and colour are parameters so the shadow and the logo come from the same code.
        auto draw = [&](float dx, float dy, const D2D1_COLOR_F& c) {
          if (config.LogoStyle == 1) {
            DrawLogoPath(dc, cx + dx, H / 2 + dy, std::round(15 * s), c);
            return;
          }
          // For s = 1 the tiles are 7 wide with a gap of 1, 15 in all, the same size the other
          // logo style asks for. The gap never drops below one pixel, so the tiles stay apart at
          // small scales.
          const float side = std::round(6.5f * s), gap = std::max(1.f, std::round(1.2f * s));
          const float x0 = std::round(cx - side - gap / 2), y0 = std::round(H / 2) - side - gap / 2;
          for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) {
              const float x = x0 + a * (side + gap) + dx, y = y0 + b * (side + gap) + dy;
              if (ID2D1SolidColorBrush* br = g.Brush(c)) dc->FillRectangle(D2D1::RectF(x, y, x + side, y + side), br);
            }
        };
        if (seeThrough_) draw(s, s, shadow_);
        draw(0, 0, text);
        break;
      }
      case Slot::AppName:
        DrawBarText(dc, slot.text, name, slot.left + pad, text);
        break;
      case Slot::Win32Title:
      case Slot::UiaTitle:
      case Slot::WindowMenuTitle:
      case Slot::StandardTitle:
        DrawBarText(dc, slot.text, regular, slot.left + pad, text);
        break;
      case Slot::ClockSlot:
        DrawBarText(dc, ClockText(), statusFormat, slot.left + pad, text);
        break;
      case Slot::TemperatureSlot: {
        // Both DrawTemp calls advance this x, which places the GPU reading two blanks after the
        // CPU one, however wide that turned out.
        float x = slot.left + pad;
        DrawTemp(dc, statusFormat, x, true, text);
        x += g.MeasureText(L"  ", statusFormat).width;
        DrawTemp(dc, statusFormat, x, false, text);
        break;
      }
      case Slot::TrayIconSlot:
        DrawTrayIcon(dc, slot);
        break;
      case Slot::PluginSlot:
        DrawPlugin(dc, slot, text);
        break;
      case Slot::TrayOverflow:
      case Slot::ControlCenterSlot:
      case Slot::BatterySlot:
      case Slot::NetworkSlot:
      case Slot::VolumeSlot:
      case Slot::SearchSlot:
        if (!status) break;
        // The battery gets no shadow pass: its green or red fill and its bolt ignore the colour
        // passed in, so a second copy would not look like a shadow.
        if (seeThrough_ && slot.kind != Slot::BatterySlot) {
          dc->SetTransform(D2D1::Matrix3x2F::Translation(s, s) * base);
          DrawStatusIcon(dc, slot, shadow_);
          dc->SetTransform(base);
        }
        DrawStatusIcon(dc, slot, text);
        break;
    }
  }
  // Leaves the context without the intro offset for whatever is drawn on it next.
  dc->SetTransform(D2D1::Matrix3x2F::Identity());
}
