// Painting of the settings window: sidebar, tabs, page title, groups, rows and
// their controls, the scrollbar.
#include <algorithm>

#include "gfx/gfx.h"
#include "settings/settings_window.h"

namespace {

D2D1_COLOR_F Grey(int v, float a = 1.f) {
  return D2D1_COLOR_F{v / 255.f, v / 255.f, v / 255.f, a};
}
D2D1_COLOR_F Rgb(int r, int g, int b, float a = 1.f) {
  return D2D1_COLOR_F{r / 255.f, g / 255.f, b / 255.f, a};
}
D2D1_RECT_F R(const RectF& r) { return D2D1_RECT_F{r.left, r.top, r.right, r.bottom}; }
D2D1_RECT_F R(float l, float t, float r, float b) { return D2D1_RECT_F{l, t, r, b}; }

const D2D1_COLOR_F kWhite{1, 1, 1, 1};

float TextWidth(const std::wstring& text, IDWriteTextFormat* format) {
  if (text.empty() || !format) return 0;
  return Gfx::Get().MeasureText(text, format).width;
}

// Text centred in a rectangle.
void DrawCentred(ID2D1DeviceContext* dc, const std::wstring& text, IDWriteTextFormat* format,
                 const D2D1_RECT_F& r, const D2D1_COLOR_F& colour) {
  float w = TextWidth(text, format);
  DrawTextInBand(dc, text, format, (r.left + r.right - w) / 2, r.top, r.bottom, colour);
}

void FillLine(ID2D1DeviceContext* dc, float x0, float x1, float y, const D2D1_COLOR_F& colour) {
  if (ID2D1SolidColorBrush* b = Gfx::Get().Brush(colour))
    dc->DrawLine(D2D1::Point2F(x0, y), D2D1::Point2F(x1, y), b, 1.f);
}

// A box like a button: rounded, filled and outlined per theme.
void DrawBox(ID2D1DeviceContext* dc, const RectF& r, float s) {
  const bool dark = Gfx::Get().dark;
  FillRoundRect(dc, R(r), 6 * s, dark ? Rgb(99, 99, 102) : kWhite);
  StrokeRoundRect(dc, R(r), 6 * s, dark ? Grey(255, 0.1f) : Grey(0, 0.18f), 1.f);
}

}  // namespace

// One switch: pill, knob and (when given) its caption 64 units to the left.
void DrawSettingsToggle(ID2D1DeviceContext* dc, const RectF& r, bool on,
                        const std::wstring& caption, const RectF& row, float s,
                        IDWriteTextFormat* format) {
  Gfx& g = Gfx::Get();
  const float h = r.bottom - r.top;
  FillRoundRect(dc, R(r), h / 2, on ? g.accent : (g.dark ? Rgb(80, 80, 84) : Rgb(220, 220, 224)));
  const float radius = h / 2 - 2 * s;
  const float cx = on ? r.right - h / 2 : r.left + h / 2;
  if (ID2D1SolidColorBrush* b = g.Brush(kWhite))
    dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F(cx, (r.top + r.bottom) / 2), radius, radius), b);
  if (!caption.empty())
    DrawTextInBand(dc, caption, format, r.left - 64 * s, row.top, row.bottom, g.textDim);
}

void SettingsWindow::Paint(ID2D1DeviceContext* dc) {
  Gfx& g = Gfx::Get();
  const bool dark = g.dark;
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  dc->Clear(dark ? Grey(30) : Grey(236));
  if (ID2D1SolidColorBrush* b = g.Brush(dark ? Grey(40) : Grey(226)))
    dc->FillRectangle(R(0, 0, 210 * s, H), b);
  if (ID2D1SolidColorBrush* b = g.Brush(dark ? Grey(20) : Grey(210)))
    dc->DrawLine(D2D1::Point2F(210 * s - 0.5f, 0), D2D1::Point2F(210 * s - 0.5f, H), b, 1.f);

  IDWriteTextFormat* regular = g.TextFormat(13 * s, 400);
  IDWriteTextFormat* semibold = g.TextFormat(13 * s, 600);
  IDWriteTextFormat* title = g.TextFormat(20 * s, 700);
  IDWriteTextFormat* glyphs = g.TextFormat(10 * s, 400, g.iconFont);

  // Tabs.
  struct Badge {
    wchar_t glyph;
    D2D1_COLOR_F colour;
  };
  const Badge badges[kSettingsPageCount] = {
      {L'\xE713', Rgb(142, 142, 147)},
      {L'\xE8A9', dark ? Rgb(70, 70, 74) : Rgb(0, 0, 0)},
      {L'\xE700', Rgb(0, 122, 255)},
      {L'\xE946', Rgb(142, 142, 147)},
      {L'\xEA86', Rgb(175, 82, 222)},
      {L'\xE713', Rgb(142, 142, 147)},
  };
  for (size_t i = 0; i < tabRects.size() && i < pages.size(); ++i) {
    const RectF& t = tabRects[i];
    const bool current = static_cast<int>(i) == page;
    if (current) FillRoundRect(dc, R(t), 6 * s, g.accent);
    if (i < kSettingsPageCount) {
      D2D1_RECT_F badge = R(t.left + 8 * s, t.top + 5 * s, t.left + 28 * s, t.top + 25 * s);
      FillRoundRect(dc, badge, 5 * s, badges[i].colour);
      DrawCentred(dc, std::wstring(1, badges[i].glyph), glyphs, badge, kWhite);
    }
    DrawTextInBand(dc, pages[i], regular, t.left + 36 * s, t.top, t.bottom,
                   current ? kWhite : g.text);
  }

  dc->PushAxisAlignedClip(R(210 * s, 0, W, H), D2D1_ANTIALIAS_MODE_ALIASED);
  DrawTextInBand(dc, PageName(), title, 238 * s, 18 * s - scroll, 54 * s - scroll, g.text);

  // Groups.
  const D2D1_COLOR_F hairline = dark ? Grey(255, 0.08f) : Grey(0, 0.08f);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].groupStart) continue;
    size_t end = rows.size() - 1;
    for (size_t j = i; j < rows.size(); ++j)
      if (rows[j].groupEnd) {
        end = j;
        break;
      }
    D2D1_RECT_F panel = R(rows[i].rowRect.left, rows[i].rowRect.top, rows[i].rowRect.right,
                          rows[end].rowRect.bottom);
    FillRoundRect(dc, panel, 10 * s, dark ? Rgb(44, 44, 46) : kWhite);
    StrokeRoundRect(dc, panel, 10 * s, hairline, 1.f);
  }

  for (size_t i = 0; i < rows.size(); ++i) {
    const SettingsRow& row = rows[i];
    const RectF& rr = row.rowRect;
    if (rr.bottom < 0 || rr.top > H) continue;
    if (!row.groupEnd) FillLine(dc, rr.left + 14 * s, rr.right - 14 * s, rr.bottom - 0.5f, hairline);

    float labelRight = row.controlRect.left - 12 * s;
    if (row.kind == kRowDoubleToggle) labelRight = row.leftRect.left - 76 * s;
    if (row.kind == kRowInfo) labelRight = rr.left + 180 * s;
    dc->PushAxisAlignedClip(R(rr.left, rr.top, labelRight, rr.bottom), D2D1_ANTIALIAS_MODE_ALIASED);
    IDWriteTextFormat* labelFormat = (i == 0 && row.kind == kRowInfo) ? semibold : regular;
    DrawTextInBand(dc, row.label, labelFormat, rr.left + 14 * s, rr.top, rr.bottom, g.text);
    dc->PopAxisAlignedClip();

    const RectF& c = row.controlRect;
    const int type = row.kind == kRowOption ? OptionType(row.option) : -1;
    if (row.kind == kRowInfo) {
      float left = rr.left + 190 * s, right = rr.right - 14 * s;
      float x = std::max(left, right - TextWidth(row.value, regular));
      dc->PushAxisAlignedClip(R(left, rr.top, right, rr.bottom), D2D1_ANTIALIAS_MODE_ALIASED);
      DrawTextInBand(dc, row.value, regular, x, rr.top, rr.bottom, g.textDim);
      dc->PopAxisAlignedClip();
    } else if (row.kind == kRowToggle) {
      DrawSettingsToggle(dc, c, row.on, L"", rr, s, regular);
    } else if (row.kind == kRowDoubleToggle) {
      DrawSettingsToggle(dc, row.leftRect, row.onLeft, row.captionLeft, rr, s, regular);
      DrawSettingsToggle(dc, c, row.on, row.captionRight, rr, s, regular);
    } else if (row.kind == kRowButton) {
      DrawBox(dc, c, s);
      DrawCentred(dc, row.value, regular, R(c), g.text);
      if (row.smallAction) {
        DrawBox(dc, row.smallRect, s);
        const float L = 6 * s;
        const float cx = (row.smallRect.left + row.smallRect.right) / 2 + s;
        const float cy = (row.smallRect.top + row.smallRect.bottom) / 2;
        Microsoft::WRL::ComPtr<ID2D1PathGeometry> path;
        if (SUCCEEDED(g.d2dFactory->CreatePathGeometry(&path))) {
          Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
          if (SUCCEEDED(path->Open(&sink))) {
            sink->BeginFigure(D2D1::Point2F(cx - 0.6f * L, cy - L), D2D1_FIGURE_BEGIN_FILLED);
            sink->AddLine(D2D1::Point2F(cx + 0.9f * L, cy));
            sink->AddLine(D2D1::Point2F(cx - 0.6f * L, cy + L));
            sink->EndFigure(D2D1_FIGURE_END_CLOSED);
            sink->Close();
            if (ID2D1SolidColorBrush* b = g.Brush(g.text)) dc->FillGeometry(path.Get(), b);
          }
        }
      }
    } else if (row.kind == kRowOption && type >= 0) {
      const OptionDesc& d = options[static_cast<size_t>(row.option)];
      const float cy = (c.top + c.bottom) / 2;
      if (type == kOptToggle) {
        DrawSettingsToggle(dc, c, d.Get() != 0, L"", rr, s, regular);
      } else if (type == kOptSlider) {
        const float trackRight = c.right - 64 * s;
        FillRoundRect(dc, R(c.left, cy - 2 * s, trackRight, cy + 2 * s), 2 * s,
                      dark ? Rgb(80, 80, 84) : Rgb(214, 214, 218));
        float t = static_cast<float>(d.Get() - d.min) / static_cast<float>(std::max(d.max - d.min, 1));
        t = std::clamp(t, 0.f, 1.f);
        const float knob = c.left + (trackRight - c.left) * t;
        FillRoundRect(dc, R(c.left, cy - 2 * s, knob, cy + 2 * s), 2 * s, g.accent);
        D2D1_ELLIPSE e = D2D1::Ellipse(D2D1::Point2F(knob, cy), 9 * s, 9 * s);
        if (ID2D1SolidColorBrush* b = g.Brush(kWhite)) dc->FillEllipse(e, b);
        if (ID2D1SolidColorBrush* b = g.Brush(Grey(0, 0.2f))) dc->DrawEllipse(e, b, 1.f);
        DrawTextInBand(dc, OptionValueText(d), regular, trackRight + 14 * s, c.top, c.bottom,
                       g.textDim);
      } else if (type == kOptColour) {
        DrawBox(dc, c, s);
        const int v = d.Get();
        D2D1_RECT_F swatch = R(c.left + 5 * s, c.top + 4 * s, c.left + 37 * s, c.bottom - 4 * s);
        FillRoundRect(dc, swatch, 4 * s, Rgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
        StrokeRoundRect(dc, swatch, 4 * s, Grey(0, 0.2f), 1.f);
        DrawTextInBand(dc, OptionValueText(d), regular, swatch.right + 10 * s, c.top, c.bottom,
                       g.text);
      } else {
        DrawBox(dc, c, s);
        dc->PushAxisAlignedClip(R(c.left, c.top, c.right - 26 * s, c.bottom),
                                D2D1_ANTIALIAS_MODE_ALIASED);
        DrawTextInBand(dc, OptionValueText(d), regular, c.left + 10 * s, c.top, c.bottom, g.text);
        dc->PopAxisAlignedClip();
        D2D1_RECT_F chevron = R(c.right - 22 * s, c.top + 4 * s, c.right - 4 * s, c.bottom - 4 * s);
        FillRoundRect(dc, chevron, 4 * s, g.accent);
        DrawCentred(dc, L"\xE70D", glyphs, chevron, kWhite);
      }
    }
  }
  dc->PopAxisAlignedClip();

  RectF track{}, thumb{};
  if (ScrollbarRects(track, thumb)) {
    float a = draggingScrollbar ? (dark ? 0.55f : 0.45f) : (dark ? 0.32f : 0.28f);
    FillRoundRect(dc, R(thumb), 4 * s, dark ? Grey(255, a) : Grey(0, a));
  }
}
