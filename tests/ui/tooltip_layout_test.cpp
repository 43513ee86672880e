// Size and placement of the tooltip on plain values.
#include <gtest/gtest.h>

#include "ui/tooltip.h"

namespace {

float Measure(const std::wstring& t, bool bold) {
  return static_cast<float>(t.size()) * (bold ? 8.f : 7.f);
}
TipLine Line(const std::wstring& text, const std::wstring& value = L"", bool bold = false) {
  TipLine l;
  l.text = text;
  l.value = value;
  l.bold = bold;
  return l;
}

TEST(TipLayout, Size) {
  SIZE sz = TipLayout::Size({Line(L"CPU")}, 1.f, Measure);
  EXPECT_EQ(sz.cx, 160);
  EXPECT_EQ(sz.cy, 8 + 19 + 8);
  sz = TipLayout::Size({Line(L"a"), Line(L"b"), Line(L"c")}, 1.5f, Measure);
  EXPECT_EQ(sz.cx, 240);
  EXPECT_EQ(sz.cy, 110);  // ceil(12 + 85.5 + 12)
  // 20 chars: 140 + 24; with a value: + 24 + the bold value width.
  EXPECT_EQ(TipLayout::Size({Line(std::wstring(20, L'x'))}, 1.f, Measure).cx, 164);
  EXPECT_EQ(TipLayout::Size({Line(std::wstring(20, L'x'), L"45 °C")}, 1.f, Measure).cx,
            164 + 24 + 40);
  EXPECT_EQ(TipLayout::Size({Line(std::wstring(20, L'x'), L"", true)}, 1.f, Measure).cx, 184);
  // The widest line counts, capped at 520s.
  EXPECT_EQ(TipLayout::Size({Line(L"a"), Line(std::wstring(300, L'x'))}, 1.f, Measure).cx, 520);
  EXPECT_EQ(TipLayout::Size({}, 1.f, Measure).cy, 16);
}

TEST(TipLayout, Place) {
  const RECT mon{0, 0, 1920, 1080};
  struct {
    const char* name;
    POINT point;
    int width;
    RECT monitor;
    POINT expected;
  } cases[] = {
      {"centred below", {500, 30}, 200, mon, {400, 34}},
      {"10 px from the left edge", {10, 30}, 200, mon, {4, 34}},
      {"near the right edge", {1910, 30}, 200, mon, {1920 - 200 - 4, 34}},
      {"wider than the monitor", {960, 30}, 3000, mon, {4, 34}},
      {"monitor on the left", {-1910, 30}, 200, RECT{-1920, 0, 0, 1080}, {-1916, 34}},
  };
  for (auto& c : cases) {
    POINT p = TipLayout::Place(c.point, c.width, c.monitor);
    EXPECT_EQ(p.x, c.expected.x) << c.name;
    EXPECT_EQ(p.y, c.expected.y) << c.name;
  }
}

}  // namespace
