#include "notch/pages/page_draw.h"

#include <algorithm>
#include <cmath>

#include "base/owners.h"
#include "gfx/gfx.h"

namespace PageColours {
D2D1_COLOR_F Rgb(int r, int g, int b, float a) {
  return D2D1_COLOR_F{r / 255.f, g / 255.f, b / 255.f, a};
}
}  // namespace PageColours

std::vector<PageRowBox> LayoutPageRows(const PluginPage& page, float s, float top, float height) {
  std::vector<PageRowBox> boxes;
  float y = top + 22.f * s;
  for (const PageRow& row : page.rows) {
    PageRowBox box;
    box.top = y;
    switch (row.kind) {
      case kRowText: {
        float p = row.size == 0 ? 11.5f : row.size == 2 ? 24.f : 13.5f;
        box.height = (1.4f * p + 4.f) * s;
        break;
      }
      case kRowValue: box.height = 22.f * s; break;
      case kRowProgress: box.height = 32.f * s; break;
      case kRowButtons: box.height = 36.f * s; break;
      case kRowSpace: box.height = 8.f * s; break;
      case kRowTiles:
        box.height = std::max(top + height - y, 70.f * s);
        box.tileHeight = std::max(box.height - 20.f * s, 50.f * s);
        box.tileWidth = row.aspect * box.tileHeight;
        break;
      case kRowSliders: box.height = 42.f * s; break;
      case kRowEq: box.height = 116.f * s; break;
      case kRowChips: box.height = 34.f * s; break;
      default: box.height = 0; break;
    }
    boxes.push_back(box);
    y += box.height;
  }
  return boxes;
}

float PluginScrollMaxFor(const PluginPage& page, float s, float height) {
  const std::vector<PageRowBox> boxes = LayoutPageRows(page, s, 0, height);
  if (boxes.empty()) return 0;
  return std::max(0.f, boxes.back().top + boxes.back().height - height);
}

float PluginWheelScroll(const PluginPage& page, float s, float height, float scroll, int a, float maximum) {
  const std::vector<PageRowBox> boxes = LayoutPageRows(page, s, 0, height);
  if (boxes.empty() || maximum <= 0) return 0;
  // Row tops measured from the first row's.
  const float first = boxes.front().top;
  size_t nearest = 0;
  for (size_t i = 1; i < boxes.size(); ++i)
    if (std::fabs(boxes[i].top - first - scroll) < std::fabs(boxes[nearest].top - first - scroll)) nearest = i;
  const long target = std::clamp(static_cast<long>(nearest) - a, 0L, static_cast<long>(boxes.size()) - 1);
  return std::clamp(boxes[static_cast<size_t>(target)].top - first, 0.f, maximum);
}

std::wstring FormatSliderValue(float value, float min, const std::wstring& unit) {
  // Halves away from zero, as lround does.
  long n = std::lround(static_cast<double>(value) * 10.0);
  // Integer arithmetic: no locale's decimal comma, and an ASCII minus.
  std::wstring text;
  if (min < 0 && n > 0) text = L"+";
  if (n < 0) text = L"-";
  long whole = std::labs(n) / 10, tenth = std::labs(n) % 10;
  text += std::to_wstring(whole);
  if (tenth != 0) text += L"." + std::to_wstring(tenth);
  if (!unit.empty()) text += L" " + unit;
  return text;
}

ID2D1LinearGradientBrush* MakeGradientBrush(ID2D1DeviceContext* dc, D2D1_POINT_2F start,
                                            D2D1_POINT_2F end, const D2D1_COLOR_F& startColour,
                                            const D2D1_COLOR_F& endColour) {
  if (!dc) return nullptr;
  D2D1_GRADIENT_STOP stops[2] = {{0.f, startColour}, {1.f, endColour}};
  Gfx::Get().FixGradientStops(stops, 2);
  Microsoft::WRL::ComPtr<ID2D1GradientStopCollection> collection;
  if (FAILED(dc->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP,
                                              collection.GetAddressOf())) ||
      !collection)
    return nullptr;
  Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> brush;
  if (FAILED(dc->CreateLinearGradientBrush(D2D1::LinearGradientBrushProperties(start, end), collection.Get(),
                                           brush.GetAddressOf())))
    return nullptr;
  // The caller takes the brush's reference.
  return brush.Detach();
}

D2D1_COLOR_F UsageColour(float percent) {
  if (percent > 90.f) return PageColours::Red();
  if (percent > 75.f) return PageColours::Orange();
  return PageColours::Blue();
}

bool ColourMatches(const D2D1_COLOR_F& c, int r, int g, int b) {
  return std::fabs(c.r * 255.f - r) < 2.f && std::fabs(c.g * 255.f - g) < 2.f &&
         std::fabs(c.b * 255.f - b) < 2.f;
}

D2D1_COLOR_F GaugeEndColour(const D2D1_COLOR_F& c) {
  struct Row {
    int r, g, b;
    int er, eg, eb;
  };
  static const Row kRows[] = {
      {10, 132, 255, 76, 201, 240},   // blue
      {255, 159, 10, 255, 214, 102},  // orange
      {255, 69, 58, 255, 120, 150},   // red
      {48, 209, 88, 124, 240, 168},   // green
      {255, 99, 71, 255, 61, 119},    // tomato
  };
  for (const Row& row : kRows)
    if (ColourMatches(c, row.r, row.g, row.b)) return PageColours::Rgb(row.er, row.eg, row.eb, c.a);
  auto lift = [](float v) { return v + (1.f - v) * 0.35f; };
  return D2D1_COLOR_F{lift(c.r), lift(c.g), lift(c.b), c.a};
}

void MediaTextLine(ID2D1DeviceContext* dc, const std::wstring& text, float points, int weight, float y,
                   const D2D1_COLOR_F& colour, float columnX, float columnWidth, float s) {
  if (text.empty() || !dc) return;
  Gfx& g = Gfx::Get();
  IDWriteTextFormat* format = g.TextFormat(points * s, static_cast<uint32_t>(weight));
  if (!format) return;
  Microsoft::WRL::ComPtr<IDWriteTextLayout> layout =
      AdoptCom(g.MakeTextLayout(text, format, columnWidth, 1.5f * points * s));
  if (!layout) return;
  if (ID2D1SolidColorBrush* brush = g.Brush(colour))
    dc->DrawTextLayout(D2D1::Point2F(std::floor(columnX), std::floor(y)), layout.Get(), brush,
                       D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT);
}
