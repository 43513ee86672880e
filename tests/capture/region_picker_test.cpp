// The region picker: its plain layout functions, and the real window driven
// by SetCursorPos and SendInput (under Wine only SetCursorPos moves the
// pointer): when the pick and the cancel arrive, what a drag selects, and the
// pixels the presenter shows for the dim, the selection and the loupe.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/owners.h"
#include "base/util.h"
#include "capture/region_picker.h"
#include "gfx/gfx.h"
#include "support/popup_ui_env.h"
#include "support/test_support.h"
#include "tools/qvtools_pattern.h"

namespace {

using popuptest::Pump;
using popuptest::PumpUntil;
using PickerLayout::LoupeCentre;
using PickerLayout::LoupeInput;

// ---- plain functions -------------------------------------------------------

TEST(PickerLayoutTest, PickedRectKeepsFortyPixelsAndNormalises) {
  struct Row {
    const char* name;
    POINT anchor, corner, origin;
    std::optional<RECT> want;
  } rows[] = {
      {"39 wide", {100, 100}, {139, 200}, {0, 0}, std::nullopt},
      {"39 high", {100, 100}, {200, 139}, {0, 0}, std::nullopt},
      {"39 wide to the left", {200, 200}, {161, 100}, {0, 0}, std::nullopt},
      {"a click", {300, 300}, {300, 300}, {0, 0}, std::nullopt},
      {"40 x 40", {100, 100}, {140, 140}, {0, 0}, RECT{100, 100, 140, 140}},
      {"up and left", {300, 250}, {200, 150}, {0, 0}, RECT{200, 150, 300, 250}},
      {"up and right", {200, 250}, {300, 150}, {0, 0}, RECT{200, 150, 300, 250}},
      {"down and left", {300, 150}, {200, 250}, {0, 0}, RECT{200, 150, 300, 250}},
      {"shifted by the monitor", {10, 20}, {60, 90}, {1920, 0}, RECT{1930, 20, 1980, 90}},
      {"negative monitor", {60, 90}, {10, 20}, {-1280, -1024}, RECT{-1270, -1004, -1220, -934}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::optional<RECT> got = PickerLayout::PickedRect(r.anchor, r.corner, r.origin);
    ASSERT_EQ(got.has_value(), r.want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->left, r.want->left);
    EXPECT_EQ(got->top, r.want->top);
    EXPECT_EQ(got->right, r.want->right);
    EXPECT_EQ(got->bottom, r.want->bottom);
  }
}

TEST(PickerLayoutTest, LoupeCentreSidesFlipsAndClamps) {
  // s = 1: offset 26 + 93 = 119; kept 97 inside, 123 at the bottom.
  // s = 2: offset 52 + 93 = 145; kept 101 inside, 153 at the bottom.
  struct Row {
    const char* name;
    LONG px, py;
    bool held;
    POINT anchor, corner;
    float w, h, s;
    float cx, cy;
  } rows[] = {
      {"idle: down and right", 500, 400, false, {0, 0}, {0, 0}, 1920, 1080, 1, 619, 519},
      {"idle ignores a stale drag", 500, 400, false, {900, 900}, {0, 0}, 1920, 1080, 1, 619, 519},
      {"drag down-right", 500, 400, true, {300, 300}, {500, 400}, 1920, 1080, 1, 619, 519},
      {"drag up-left", 700, 500, true, {900, 700}, {700, 500}, 1920, 1080, 1, 581, 381},
      {"drag left and down", 700, 500, true, {900, 300}, {700, 500}, 1920, 1080, 1, 581, 619},
      {"drag right and up", 700, 500, true, {300, 900}, {700, 500}, 1920, 1080, 1, 819, 381},
      {"right edge flips", 1800, 400, false, {0, 0}, {0, 0}, 1920, 1080, 1, 1681, 519},
      {"just fits on the right", 1704, 400, false, {0, 0}, {0, 0}, 1920, 1080, 1, 1823, 519},
      {"one more pixel flips", 1705, 400, false, {0, 0}, {0, 0}, 1920, 1080, 1, 1586, 519},
      {"bottom edge flips", 500, 900, false, {0, 0}, {0, 0}, 1920, 1080, 1, 619, 781},
      {"just fits above the bottom band", 500, 838, false, {0, 0}, {0, 0}, 1920, 1080, 1, 619,
       957},
      {"the bottom band flips", 500, 839, false, {0, 0}, {0, 0}, 1920, 1080, 1, 619, 720},
      {"left edge flips a leftward drag", 100, 500, true, {400, 300}, {100, 500}, 1920, 1080, 1,
       219, 619},
      {"top edge flips an upward drag", 500, 100, true, {300, 400}, {500, 100}, 1920, 1080, 1,
       619, 219},
      {"both sides too narrow: left clamp", 150, 150, false, {0, 0}, {0, 0}, 300, 600, 1, 97, 269},
      {"both sides too narrow: right clamp", 200, 150, true, {250, 100}, {200, 150}, 300, 600, 1,
       203, 269},
      {"both too low: top clamp", 300, 150, false, {0, 0}, {0, 0}, 1920, 300, 1, 419, 97},
      {"both too low: bottom clamp with the band", 300, 200, true, {250, 250}, {300, 200}, 1920,
       300, 1, 419, 177},
      {"scaled: idle", 500, 400, false, {0, 0}, {0, 0}, 1920, 1080, 2, 645, 545},
      {"scaled: right edge flips", 1800, 400, false, {0, 0}, {0, 0}, 1920, 1080, 2, 1655, 545},
      {"scaled: bottom clamp with the band", 300, 200, true, {250, 250}, {300, 200}, 1920, 400, 2,
       445, 247},
      {"scaled: top clamp", 300, 150, false, {0, 0}, {0, 0}, 1920, 300, 2, 445, 101},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    LoupeInput in;
    in.pointer = POINT{r.px, r.py};
    in.held = r.held;
    in.anchor = r.anchor;
    in.corner = r.corner;
    in.width = r.w;
    in.height = r.h;
    in.s = r.s;
    D2D1_POINT_2F c = LoupeCentre(in);
    EXPECT_FLOAT_EQ(c.x, r.cx);
    EXPECT_FLOAT_EQ(c.y, r.cy);
  }
}

TEST(PickerLayoutTest, SizeLabelSitsAboveTheSelectionWhenItFits) {
  struct Row {
    float top, textHeight, s, want;
  } rows[] = {
      {100, 16, 1, 74},  // above: 100 - 16 - 10
      {31, 16, 1, 5},    // 31 > 16 + 14: still above
      {30, 16, 1, 36},   // no room: inside, 6 below the edge
      {0, 16, 1, 6},
      {61, 32, 2, 9},    // 61 - 32 - 20
      {60, 32, 2, 72},   // 60 is not above 32 + 28
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.top);
    EXPECT_FLOAT_EQ(PickerLayout::SizeLabelTop(r.top, r.textHeight, r.s), r.want);
  }
}

TEST(PickerLayoutTest, LabelsOfSizeAndPixel) {
  EXPECT_EQ(PickerLayout::SizeLabel(200, 100), L"200 \u00D7 100");
  EXPECT_EQ(PickerLayout::SizeLabel(40, 1080), L"40 \u00D7 1080");
  struct Row {
    int x, y;
    uint32_t pixel;  // B, G, R, A in memory
    const wchar_t* want;
  } rows[] = {
      {0, 0, 0xFF000000u, L"0, 0   #000000"},
      {1919, 1079, 0xFF12AB3Cu, L"1919, 1079   #12AB3C"},
      {5, 7, 0x00FFFFFFu, L"5, 7   #FFFFFF"},  // alpha plays no part
      {42, 3, 0xFF0A84FFu, L"42, 3   #0A84FF"},
  };
  for (const Row& r : rows) EXPECT_EQ(PickerLayout::PixelLabel(r.x, r.y, r.pixel), r.want);
}

// ---- the window --------------------------------------------------------------

const RECT kScreen{0, 0, 1920, 1080};

std::shared_ptr<Capture::Image> FilledImage(int w, int h, uint32_t pixel) {
  auto img = std::make_shared<Capture::Image>();
  img->width = w;
  img->height = h;
  img->pixels.assign(static_cast<size_t>(w) * h, pixel);
  return img;
}

std::shared_ptr<Capture::Image> PatternImage(int w, int h) {
  auto img = FilledImage(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img->pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | qvtools_pattern::PatternColor(x, y);
  return img;
}

uint32_t Red(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t Green(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t Blue(uint32_t p) { return p & 0xFF; }
uint32_t Alpha(uint32_t p) { return p >> 24; }

// Each channel of what the presenter shows is near that of the colour
// under the 0.42 black dim.
void ExpectDimmed(uint32_t got, uint32_t frozen, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(Alpha(got), 255u);
  auto dimmed = [](uint32_t c) { return static_cast<int>(std::lround(c * 0.58)); };
  EXPECT_NEAR(static_cast<int>(Red(got)), dimmed(Red(frozen)), 1);
  EXPECT_NEAR(static_cast<int>(Green(got)), dimmed(Green(frozen)), 1);
  EXPECT_NEAR(static_cast<int>(Blue(got)), dimmed(Blue(frozen)), 1);
}

class RegionPickerTest : public popuptest::UiSuite {
 protected:
  void SetUp() override { SetCursorPos(600, 500); }
  void TearDown() override {
    picker.reset();
    if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) popuptest::Click(POINT{5, 1075}, false, true);
    popuptest::PumpUntilUp(VK_LBUTTON);
    popuptest::DrainPosted();
  }

  // A picker over the rectangle with the frozen image (none when null) whose
  // callbacks record; shown and in front, first frame presented.
  void ShowPicker(std::shared_ptr<const Capture::Image> frozen, const RECT& monitor = kScreen) {
    picker = std::make_unique<RegionPicker>();
    picker->frozen = std::move(frozen);
    picker->onPick = [this](const RECT& r) { picks.push_back(r); };
    picker->onCancel = [this] { ++cancels; };
    ASSERT_TRUE(picker->Show(monitor));
    ASSERT_TRUE(PumpUntil(
        [&] { return GetForegroundWindow() == picker->hwnd && popuptest::Presented(picker->hwnd); },
        qvtest::kStartMs));
  }

  // Pumps until the picker has painted its latest state; returns what it shows.
  PresentedImage Shown() {
    EXPECT_TRUE(PumpUntil([&] { return !picker->dirty; }, 5000));
    PresentedImage img;
    EXPECT_TRUE(ReadPresentedPixels(*picker, img));
    return img;
  }

  // Moves the pointer and waits until the picker has seen it there.
  void MoveTo(POINT p) {
    SetCursorPos(p.x, p.y);
    ASSERT_TRUE(PumpUntil([&] { return picker->pointer.x == p.x && picker->pointer.y == p.y; }, 5000))
        << "pointer never reached " << p.x << "," << p.y;
  }

  void Press(POINT p) {
    MoveTo(p);
    popuptest::Click(p, true, false);
    ASSERT_TRUE(PumpUntil([&] { return picker->held; }, 5000));
  }

  void Release(POINT p) {
    popuptest::Click(p, false, true);
    ASSERT_TRUE(PumpUntil([&] { return !picker || !picker->held; }, 5000));
  }

  D2D1_POINT_2F Centre() const {
    LoupeInput in;
    in.pointer = picker->pointer;
    in.held = picker->held;
    in.anchor = picker->anchor;
    in.corner = picker->corner;
    in.width = static_cast<float>(picker->width);
    in.height = static_cast<float>(picker->height);
    in.s = picker->s;
    return LoupeCentre(in);
  }

  std::unique_ptr<RegionPicker> picker;
  std::vector<RECT> picks;
  int cancels = 0;
};

TEST_F(RegionPickerTest, WindowAndDefaults) {
  RegionPicker fresh;
  EXPECT_FALSE(fresh.onPick);
  EXPECT_FALSE(fresh.onCancel);
  EXPECT_EQ(fresh.title, L"Arrastra para elegir el área que se desplaza");
  EXPECT_EQ(fresh.subtitle, L"Se desplazará sola con la rueda del mouse · Esc cancela");
  EXPECT_FALSE(fresh.frozen);
  EXPECT_FALSE(fresh.ownImage);
  EXPECT_FALSE(fresh.held);
  EXPECT_FALSE(fresh.selectionShown);
  EXPECT_EQ(fresh.hwnd, nullptr);

  const RECT monitor{100, 50, 1100, 650};
  ShowPicker(FilledImage(1000, 600, 0xFFFFFFFFu), monitor);
  wchar_t cls[64] = {};
  GetClassNameW(picker->hwnd, cls, 64);
  EXPECT_STREQ(cls, L"Notch.RegionPicker");
  RECT rc;
  GetWindowRect(picker->hwnd, &rc);
  EXPECT_EQ(rc.left, 100);
  EXPECT_EQ(rc.top, 50);
  EXPECT_EQ(rc.right, 1100);
  EXPECT_EQ(rc.bottom, 650);
  EXPECT_EQ(picker->width, 1000);
  EXPECT_EQ(picker->height, 600);
  LONG ex = GetWindowLongW(picker->hwnd, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(GetWindowLongW(picker->hwnd, GWL_STYLE) & WS_POPUP);
  EXPECT_EQ(GetFocus(), picker->hwnd);
  // The pointer (600, 500) in window pixels; with a frozen image no own grab.
  EXPECT_EQ(picker->pointer.x, 500);
  EXPECT_EQ(picker->pointer.y, 450);
  EXPECT_FALSE(picker->ownImage);
  EXPECT_EQ(SendMessageW(picker->hwnd, WM_MOUSEACTIVATE, 0, 0), MA_ACTIVATE);
}

// The callbacks never run inside the window's message: each arrives once
// from the posted queue, and may destroy the picker there.
TEST_F(RegionPickerTest, PickAndCancelArriveAfterTheMessage) {
  struct Msg {
    UINT msg;
    WPARAM wParam;
    int x, y;
  };
  struct Row {
    const char* name;
    RECT monitor;
    std::vector<Msg> msgs;
    int cancels;
    std::optional<RECT> pick;
  } rows[] = {
      {"Esc", kScreen, {{WM_KEYDOWN, VK_ESCAPE, 0, 0}}, 1, std::nullopt},
      {"another key", kScreen, {{WM_KEYDOWN, 'A', 0, 0}}, 0, std::nullopt},
      {"right button up", kScreen, {{WM_RBUTTONUP, 0, 300, 300}}, 1, std::nullopt},
      {"right button up while dragging",
       kScreen,
       {{WM_LBUTTONDOWN, MK_LBUTTON, 100, 100}, {WM_MOUSEMOVE, MK_LBUTTON, 300, 300},
        {WM_RBUTTONUP, MK_LBUTTON, 300, 300}},
       1,
       std::nullopt},
      {"drag",
       kScreen,
       {{WM_LBUTTONDOWN, MK_LBUTTON, 100, 120}, {WM_MOUSEMOVE, MK_LBUTTON, 300, 220},
        {WM_LBUTTONUP, 0, 300, 220}},
       0,
       RECT{100, 120, 300, 220}},
      {"drag past the window's edge stops at it",
       RECT{0, 0, 800, 600},
       {{WM_LBUTTONDOWN, MK_LBUTTON, 700, 500}, {WM_MOUSEMOVE, MK_LBUTTON, 900, 650},
        {WM_LBUTTONUP, 0, 900, 650}},
       0,
       RECT{700, 500, 800, 600}},
      {"drag on a monitor up and left of the primary",
       RECT{-1280, -1024, 0, 0},
       {{WM_LBUTTONDOWN, MK_LBUTTON, 500, 400}, {WM_MOUSEMOVE, MK_LBUTTON, 100, 50},
        {WM_LBUTTONUP, 0, 100, 50}},
       0,
       RECT{-1180, -974, -780, -624}},
      {"39 pixels picks nothing",
       kScreen,
       {{WM_LBUTTONDOWN, MK_LBUTTON, 100, 100}, {WM_MOUSEMOVE, MK_LBUTTON, 139, 300},
        {WM_LBUTTONUP, 0, 139, 300}},
       0,
       std::nullopt},
      {"a release without a press picks nothing", kScreen, {{WM_LBUTTONUP, 0, 500, 500}}, 0,
       std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    picks.clear();
    cancels = 0;
    const int w = r.monitor.right - r.monitor.left, h = r.monitor.bottom - r.monitor.top;
    picker = std::make_unique<RegionPicker>();
    picker->frozen = FilledImage(w, h, 0xFFFFFFFFu);
    bool gone = false;
    picker->onPick = [&](const RECT& rc) {
      picks.push_back(rc);
      picker.reset();
      gone = true;
    };
    picker->onCancel = [&] {
      ++cancels;
      picker.reset();
      gone = true;
    };
    ASSERT_TRUE(picker->Show(r.monitor));
    HWND hwnd = picker->hwnd;
    for (const Msg& m : r.msgs)
      SendMessageW(hwnd, m.msg, m.wParam, MAKELPARAM(m.x, m.y));
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(cancels, 0);
    ASSERT_TRUE(popuptest::DrainPosted());
    EXPECT_EQ(cancels, r.cancels);
    ASSERT_EQ(picks.size(), r.pick ? 1u : 0u);
    if (r.pick) {
      EXPECT_EQ(picks[0].left, r.pick->left);
      EXPECT_EQ(picks[0].top, r.pick->top);
      EXPECT_EQ(picks[0].right, r.pick->right);
      EXPECT_EQ(picks[0].bottom, r.pick->bottom);
    }
    EXPECT_EQ(gone, r.cancels > 0 || r.pick.has_value());
    EXPECT_EQ(IsWindow(hwnd) != FALSE, !gone);
    if (picker && r.msgs.size() > 1) {
      // A too-small drag goes back to the hints.
      EXPECT_FALSE(picker->held);
      EXPECT_FALSE(picker->selectionShown);
    }
    picker.reset();
    ReleaseCapture();
  }
}

TEST_F(RegionPickerTest, RealDragPicksAndTheDimSparesTheSelection) {
  ShowPicker(FilledImage(1920, 1080, 0xFFFFFFFFu));
  // Before any drag the whole frozen screen is dimmed.
  PresentedImage idle = Shown();
  ExpectDimmed(idle.At(200, 700), 0xFFFFFF, "idle");
  ExpectDimmed(idle.At(1500, 300), 0xFFFFFF, "idle");
  // The hint box (0.78 black) over the dimmed white, above its title line.
  EXPECT_NEAR(static_cast<int>(Red(idle.At(960, 94))), 33, 2);

  Press(POINT{400, 300});
  MoveTo(POINT{700, 500});
  EXPECT_EQ(picker->corner.x, 700);
  EXPECT_EQ(picker->corner.y, 500);
  // While the button is held the hints are gone.
  ExpectDimmed(Shown().At(960, 94), 0xFFFFFF, "held, where the hints were");
  EXPECT_TRUE(picks.empty());
  Release(POINT{700, 500});
  ASSERT_TRUE(PumpUntil([&] { return picks.size() == 1; }, 5000));
  EXPECT_EQ(picks[0].left, 400);
  EXPECT_EQ(picks[0].top, 300);
  EXPECT_EQ(picks[0].right, 700);
  EXPECT_EQ(picks[0].bottom, 500);
  EXPECT_TRUE(picker->selectionShown);
  EXPECT_EQ(cancels, 0);

  PresentedImage img = Shown();
  ASSERT_EQ(img.width, 1920);
  ASSERT_EQ(img.height, 1080);
  struct Spot {
    int x, y;
    bool inside;
  } spots[] = {{200, 700, false}, {550, 450, true}, {420, 480, true}, {1500, 300, false},
               {398, 400, false}, {703, 400, false}, {550, 290, false}, {550, 505, false}};
  for (const Spot& p : spots) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    uint32_t got = img.At(p.x, p.y);
    if (p.inside) {
      EXPECT_EQ(got, 0xFFFFFFFFu);
    } else {
      ExpectDimmed(got, 0xFFFFFF, "outside");
    }
  }
  ASSERT_TRUE(popuptest::Snapshot(*picker, L"region_picker_pick"));
}

TEST_F(RegionPickerTest, RightButtonWhileDraggingCancels) {
  ShowPicker(FilledImage(1920, 1080, 0xFFFFFFFFu));
  // The hand-off forgets the picker when it is cancelled.
  picker->onCancel = [this] {
    ++cancels;
    picker.reset();
  };
  Press(POINT{500, 400});
  MoveTo(POINT{700, 600});
  popuptest::Click(POINT{700, 600}, true, true, true);
  ASSERT_TRUE(PumpUntil([&] { return cancels == 1; }, 5000));
  EXPECT_FALSE(picker);
  // Letting go of the left button afterwards picks nothing.
  popuptest::Click(POINT{700, 600}, false, true);
  ASSERT_TRUE(popuptest::PumpUntilUp(VK_LBUTTON));
  ASSERT_TRUE(popuptest::DrainPosted());
  EXPECT_TRUE(picks.empty());
  EXPECT_EQ(cancels, 1);
}

TEST_F(RegionPickerTest, EscCancels) {
  ShowPicker(FilledImage(1920, 1080, 0xFFFFFFFFu));
  popuptest::Key(VK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return cancels == 1; }, 5000));
  EXPECT_TRUE(picks.empty());
  ASSERT_TRUE(IsWindow(picker->hwnd));  // the caller, not the picker, ends it
}

TEST_F(RegionPickerTest, ShortRealDragShowsTheHintsAgain) {
  ShowPicker(FilledImage(1920, 1080, 0xFFFFFFFFu));
  Press(POINT{400, 400});
  MoveTo(POINT{439, 600});
  Release(POINT{439, 600});
  ASSERT_TRUE(popuptest::DrainPosted());
  EXPECT_TRUE(picks.empty());
  EXPECT_FALSE(picker->selectionShown);
  // Dimmed everywhere again, the former selection included.
  PresentedImage img = Shown();
  ExpectDimmed(img.At(420, 500), 0xFFFFFF, "former selection");
}

// The loupe shows the frozen pixels blown up six times inside its circle; the
// corner of its square outside the circle shows the dimmed screen (a fill
// clipped by a layer's mask would cover it where the mask is ignored).
TEST_F(RegionPickerTest, LoupeShowsFrozenCellsInsideItsCircle) {
  auto frozen = PatternImage(1920, 1080);
  ShowPicker(frozen);
  auto frozenAt = [&](int x, int y) {
    return frozen->pixels[static_cast<size_t>(y) * frozen->width + x] & 0xFFFFFF;
  };
  struct Row {
    const char* name;
    POINT press;  // {-1, -1}: no drag
    POINT pointer;
  } rows[] = {
      {"idle", {-1, -1}, {600, 500}},
      {"dragging up and left", {900, 800}, {700, 500}},
      {"near the right edge", {-1, -1}, {1850, 300}},
      {"near the bottom edge", {-1, -1}, {300, 1000}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.press.x >= 0) Press(r.press);
    MoveTo(r.pointer);
    const D2D1_POINT_2F c = Centre();
    const int cx = static_cast<int>(c.x), cy = static_cast<int>(c.y);
    PresentedImage img = Shown();
    const int ix = r.pointer.x, iy = r.pointer.y;
    // The centre cell, inside its white outline.
    for (POINT p : {POINT{cx - 1, cy - 1}, POINT{cx + 1, cy + 1}, POINT{cx - 2, cy + 1}}) {
      SCOPED_TRACE(testing::Message() << "centre cell at " << p.x << "," << p.y);
      EXPECT_EQ(img.At(p.x, p.y), 0xFF000000u | frozenAt(ix, iy));
    }
    // Other cells, clear of the grid and the cross hair: cell (i, j) of the
    // 31 x 31 square starts 6 i, 6 j from the square's corner.
    const int left = cx - 93, top = cy - 93;
    for (POINT cell : {POINT{16, 14}, POINT{10, 20}, POINT{20, 9}, POINT{5, 17}}) {
      SCOPED_TRACE(testing::Message() << "cell " << cell.x << "," << cell.y);
      const int sx = ix - 15 + cell.x, sy = iy - 15 + cell.y;
      EXPECT_EQ(img.At(left + 6 * cell.x + 3, top + 6 * cell.y + 3), 0xFF000000u | frozenAt(sx, sy));
    }
    // The square's corners lie outside the circle: the dimmed frozen screen.
    ExpectDimmed(img.At(left + 1, top + 1), frozenAt(left + 1, top + 1), "top-left corner");
    ExpectDimmed(img.At(left + 184, top + 1), frozenAt(left + 184, top + 1), "top-right corner");
    // The swatch of the pixel label has the frozen pixel's colour.
    Gfx& g = Gfx::Get();
    const float s = picker->s;
    IDWriteTextFormat* format = g.TextFormat(11.5f * s, 600);
    ASSERT_NE(format, nullptr);
    D2D1_SIZE_F m = g.MeasureText(
        PickerLayout::PixelLabel(ix, iy, frozen->pixels[static_cast<size_t>(iy) * 1920 + ix]), format);
    const float half = (m.width + 38 * s) / 2;
    const float boxTop = c.y + 93 + 8 * s, boxBottom = c.y + 93 + 16 * s + m.height;
    const int swatchX = static_cast<int>(c.x - half + 15 * s);
    const int swatchY = static_cast<int>((boxTop + boxBottom) / 2);
    EXPECT_EQ(img.At(swatchX, swatchY), 0xFF000000u | frozenAt(ix, iy)) << "swatch";
    if (r.press.x >= 0) Release(r.pointer);
  }
  ASSERT_TRUE(popuptest::Snapshot(*picker, L"region_picker_loupe"));
}

TEST_F(RegionPickerTest, LoupeCellsBeyondTheImageAreDark) {
  ShowPicker(PatternImage(1920, 1080));
  MoveTo(POINT{5, 4});
  const D2D1_POINT_2F c = Centre();
  EXPECT_FLOAT_EQ(c.x, 124);
  EXPECT_FLOAT_EQ(c.y, 123);
  PresentedImage img = Shown();
  const int left = 124 - 93, top = 123 - 93;
  struct Cell {
    int i, j;
    uint32_t want;
  } cells[] = {
      {3, 14, 0xFF141416u},   // source (-7, 3)
      {9, 14, 0xFF141416u},   // source (-1, 3)
      {10, 14, 0xFF000000u | qvtools_pattern::PatternColor(0, 3)},
      {12, 14, 0xFF000000u | qvtools_pattern::PatternColor(2, 3)},
      {16, 10, 0xFF141416u},  // source (6, -1)
      {16, 11, 0xFF000000u | qvtools_pattern::PatternColor(6, 0)},
  };
  for (const Cell& cell : cells) {
    SCOPED_TRACE(testing::Message() << "cell " << cell.i << "," << cell.j);
    EXPECT_EQ(img.At(left + 6 * cell.i + 3, top + 6 * cell.j + 3), cell.want);
  }
}

// New graphics devices hand the paint another context: the image is made
// again as a bitmap of the new device, and the frozen screen still shows.
TEST_F(RegionPickerTest, NewDevicesMakeTheBitmapAgain) {
  auto frozen = PatternImage(1920, 1080);
  ShowPicker(frozen);
  PresentedImage before = Shown();
  ASSERT_TRUE(picker->bitmap);
  Microsoft::WRL::ComPtr<ID2D1Bitmap> old = picker->bitmap;
  EXPECT_EQ(picker->bitmapContext.Get(), Gfx::Get().context.Get());

  ASSERT_TRUE(Gfx::Get().CreateDevices());
  picker->dirty = true;
  PresentedImage after = Shown();
  ASSERT_TRUE(picker->bitmap);
  EXPECT_NE(picker->bitmap.Get(), old.Get());
  EXPECT_EQ(picker->bitmapContext.Get(), Gfx::Get().context.Get());
  ExpectDimmed(after.At(1500, 900), frozen->pixels[900 * 1920 + 1500] & 0xFFFFFF, "frozen pixel");
  const D2D1_POINT_2F c = Centre();
  EXPECT_EQ(after.At(static_cast<int>(c.x) - 1, static_cast<int>(c.y) - 1),
            before.At(static_cast<int>(c.x) - 1, static_cast<int>(c.y) - 1));
}

// A picker whose callbacks were never set takes the same input and posts
// calls that do nothing.
TEST_F(RegionPickerTest, EmptyCallbacksAreHarmless) {
  picker = std::make_unique<RegionPicker>();
  picker->frozen = FilledImage(1920, 1080, 0xFFFFFFFFu);
  ASSERT_TRUE(picker->Show(kScreen));
  HWND hwnd = picker->hwnd;
  SendMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  SendMessageW(hwnd, WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 300));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(300, 300));
  ASSERT_TRUE(popuptest::DrainPosted());
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_TRUE(picker->selectionShown);
}

// Without a frozen image the picker grabs the monitor for the loupe only: the
// window itself shows nothing but the dim over the live screen.
TEST_F(RegionPickerTest, WithoutAFrozenImageTheOwnGrabFeedsOnlyTheLoupe) {
  qvtest::Process pattern = qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe",
                                          L"pattern-window Patron 300 200 600 400 120");
  ASSERT_TRUE(pattern.handle);
  // Wait until the pattern is on screen.
  auto onScreen = [] {
    WindowDc screen(nullptr);
    for (POINT p : {POINT{10, 10}, POINT{250, 150}, POINT{599, 399}}) {
      uint32_t rgb = qvtools_pattern::PatternColor(p.x, p.y);
      COLORREF want = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
      if (GetPixel(screen.get(), 300 + p.x, 200 + p.y) != want) return false;
    }
    return true;
  };
  ASSERT_TRUE(PumpUntil(onScreen, qvtest::kStartMs));
  SetCursorPos(550, 350);
  ShowPicker(nullptr);
  ASSERT_TRUE(picker->ownImage);
  EXPECT_EQ(picker->ownImage->width, 1920);
  EXPECT_EQ(picker->ownImage->height, 1080);
  MoveTo(POINT{550, 350});
  PresentedImage img = Shown();
  const D2D1_POINT_2F c = Centre();
  const int cx = static_cast<int>(c.x), cy = static_cast<int>(c.y);
  EXPECT_EQ(img.At(cx - 1, cy - 1), 0xFF000000u | qvtools_pattern::PatternColor(250, 150));
  // Away from the loupe and the hints: the dim alone (premultiplied black at
  // 0.42), also over the pattern window.
  for (POINT p : {POINT{100, 900}, POINT{350, 250}, POINT{1700, 1000}}) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    uint32_t got = img.At(p.x, p.y);
    EXPECT_NEAR(static_cast<int>(Alpha(got)), 107, 1);
    EXPECT_EQ(got & 0xFFFFFF, 0u);
  }
  picker.reset();
}

}  // namespace
