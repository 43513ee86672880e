// The window preview: card geometry and titles as plain values; the preview
// of real windows with the software thumbnails and with the recording fake.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/surface.h"
#include "dock/preview.h"
#include "dock/thumbnail_fake.h"
#include "effects_support.h"

using namespace effects_test;

namespace {

const RECT kMonitor{0, 0, 1920, 1080};
const RECT kWork{0, 0, 1920, 1080};
const RECT kIcon{928, 1000, 992, 1064};

std::vector<SIZE> Sizes(int n) { return std::vector<SIZE>(static_cast<size_t>(n), SIZE{800, 600}); }

TEST(PreviewGeometryTest, ThreeWindowsAboveTheIcon) {
  PreviewGeometry g = LayoutPreviewCards(Sizes(3), kIcon, kWork, kMonitor, 1);
  EXPECT_EQ(g.width, 640);
  EXPECT_EQ(g.height, 170);
  EXPECT_EQ(g.x, 640);
  EXPECT_EQ(g.y + g.height, 990);  // 10 px above the icon
  ASSERT_EQ(g.cards.size(), 3u);
  const PreviewCardGeometry& c = g.cards[0];
  EXPECT_FLOAT_EQ(c.card.right - c.card.left, 210);
  EXPECT_FLOAT_EQ(c.card.bottom - c.card.top, 160);
  // 800 x 600 fits the 200 x 126 box by its height, centred.
  EXPECT_FLOAT_EQ(c.thumb.top, 34);
  EXPECT_FLOAT_EQ(c.thumb.bottom, 160);
  EXPECT_FLOAT_EQ(c.thumb.left, 26);
  EXPECT_FLOAT_EQ(c.thumb.right, 194);
  EXPECT_FLOAT_EQ(c.close.left, 190);
  EXPECT_FLOAT_EQ(c.close.right, 210);
  EXPECT_FLOAT_EQ(c.close.top, 13);
  EXPECT_FLOAT_EQ(g.cards[2].card.left, 425);
}

TEST(PreviewGeometryTest, PlacementFlipsAndClamps) {
  struct Case {
    RECT anchor;
    int n, x, y;
  } cases[] = {
      {kIcon, 1, 850, 820},                  // 220 wide, centred
      {{928, 40, 992, 104}, 3, 640, 114},    // too near the top: below the icon
      {{0, 1000, 64, 1064}, 3, 4, 820},      // far left: 4 px inside
      {{1880, 1000, 1920, 1064}, 3, 1276, 820},  // far right
  };
  for (const Case& c : cases) {
    PreviewGeometry g = LayoutPreviewCards(Sizes(c.n), c.anchor, kWork, kMonitor, 1);
    EXPECT_EQ(g.x, c.x) << c.n;
    EXPECT_EQ(g.y, c.y) << c.n;
  }
  // A narrow work area on a second display.
  RECT narrow{1920, 0, 2220, 1080};
  PreviewGeometry g = LayoutPreviewCards(Sizes(1), RECT{2200, 1000, 2220, 1020}, narrow, kMonitor, 1);
  EXPECT_EQ(g.x, 2220 - 220 - 4);
}

TEST(PreviewGeometryTest, ManyWindowsStillFitTheWorkArea) {
  for (int n : {12, 13, 20, 40}) {
    PreviewGeometry g = LayoutPreviewCards(Sizes(n), kIcon, kWork, kMonitor, 1);
    EXPECT_LE(g.width, 1912) << n;
    EXPECT_GE(g.x, 4) << n;
    EXPECT_LE(g.x + g.width, 1916) << n;
    // The gaps between thumbnail boxes stay 10 px.
    float gap = g.cards[1].card.left + 5 - (g.cards[0].card.right - 5);
    EXPECT_NEAR(gap, 10, 1e-3) << n;
    EXPECT_LE(g.cards.back().card.right, static_cast<float>(g.width)) << n;
  }
  // Twelve keep the plain factor; twenty get the one that fits.
  PreviewGeometry twelve = LayoutPreviewCards(Sizes(12), kIcon, kWork, kMonitor, 1);
  EXPECT_NEAR(twelve.k, 1870.f / 2520, 1e-5);
  PreviewGeometry twenty = LayoutPreviewCards(Sizes(20), kIcon, kWork, kMonitor, 1);
  EXPECT_NEAR(twenty.k, 1702.f / 4000, 1e-5);
  EXPECT_EQ(twenty.width, 1912);
  EXPECT_EQ(twenty.x, 4);
}

TEST(PreviewGeometryTest, HitTestAndThePointerBand) {
  PreviewGeometry g = LayoutPreviewCards(Sizes(3), kIcon, kWork, kMonitor, 1);
  bool onClose = true;
  EXPECT_EQ(PreviewHitTest(g.cards, 5, 5, onClose), 0);
  EXPECT_FALSE(onClose);
  EXPECT_EQ(PreviewHitTest(g.cards, 215, 50, onClose), 1);  // right edge is the next card's
  EXPECT_EQ(PreviewHitTest(g.cards, 200, 20, onClose), 0);
  EXPECT_TRUE(onClose);
  EXPECT_EQ(PreviewHitTest(g.cards, 2, 50, onClose), -1);
  EXPECT_EQ(PreviewHitTest(g.cards, 100, 166, onClose), -1);

  RECT window{640, 820, 1280, 990};
  EXPECT_TRUE(PreviewPointerInside(POINT{700, 900}, window, kIcon));
  EXPECT_TRUE(PreviewPointerInside(POINT{950, 1030}, window, kIcon));
  EXPECT_TRUE(PreviewPointerInside(POINT{950, 995}, window, kIcon));   // the band
  EXPECT_FALSE(PreviewPointerInside(POINT{700, 995}, window, kIcon));  // beside it
  EXPECT_FALSE(PreviewPointerInside(POINT{100, 100}, window, kIcon));
}

TEST(PreviewGeometryTest, TitlesShortenWithoutSplittingAnEmoji) {
  auto width = [](const std::wstring& t) { return 10.f * static_cast<float>(t.size()); };
  struct Case {
    std::wstring in;
    float max;
    std::wstring want;
  } cases[] = {
      {L"abcdefgh", 100, L"abcdefgh"},
      {L"abcdefgh", 50, L"abcd\u2026"},
      {L"abcdefgh", 5, L"ab\u2026"},
      {L"abc", 5, L"abc"},
      {L"abcd\U0001F600e", 60, L"abcd\u2026"},   // the pair goes whole
      {L"ab\U0001F600\U0001F600", 40, L"ab\u2026"},
  };
  for (const Case& c : cases) {
    std::wstring got = ShortenTitle(c.in, c.max, width);
    EXPECT_EQ(got, c.want);
    for (size_t i = 0; i < got.size(); ++i) {
      bool high = got[i] >= 0xD800 && got[i] <= 0xDBFF;
      if (high) {
        ASSERT_LT(i + 1, got.size());
        EXPECT_TRUE(got[i + 1] >= 0xDC00 && got[i + 1] <= 0xDFFF);
      }
    }
  }
}

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureGfx());
    windows = {MakeSolidWindow(L"Documento rojo", RGB(210, 40, 40), 100, 100, 800, 600, true),
               MakeSolidWindow(L"Verde", RGB(40, 190, 60), 300, 150, 800, 600, true),
               MakeSolidWindow(L"", RGB(40, 60, 210), 500, 200, 640, 480, true)};
    for (HWND w : windows) ASSERT_TRUE(w);
    PumpUntilPainted(windows);
    SetCursorPos(960, 1030);  // on the icon
  }
  void TearDown() override {
    DestroyPreview();
    for (HWND w : windows)
      if (IsWindow(w)) DestroyWindow(w);
  }
  std::vector<HWND> windows;
};

TEST_F(PreviewTest, ShowsThreeWindowsAboveTheIconAndDrawsTheirPictures) {
  ShowPreview(windows, kIcon);
  ASSERT_TRUE(IsPreviewVisible());
  SurfaceWindow* p = PreviewSurface();
  ASSERT_NE(p, nullptr);
  wchar_t cls[64] = {};
  GetClassNameW(p->hwnd, cls, 64);
  EXPECT_STREQ(cls, L"Quorvane.Preview");
  RECT rc{};
  GetWindowRect(p->hwnd, &rc);
  EXPECT_EQ(rc.left, 640);
  EXPECT_EQ(rc.top, 820);
  EXPECT_EQ(rc.right, 1280);
  EXPECT_EQ(rc.bottom, 990);
  PresentedImage img;
  ASSERT_TRUE(RenderAndSave(*p, L"preview_three", img));
  EXPECT_GT(Red(img.At(110, 100)), 150);    // first card: the red window
  EXPECT_GT(Green(img.At(320, 100)), 150);  // second: green
  EXPECT_GT(Blue(img.At(530, 100)), 150);   // third: blue (4:3 fills more of the box)
  EXPECT_GT(Alpha(img.At(320, 20)), 200);   // the panel behind the titles
}

TEST_F(PreviewTest, AClickActivatesItsWindowAndHides) {
  ShowPreview(windows, kIcon);
  SurfaceWindow* p = PreviewSurface();
  ASSERT_NE(p, nullptr);
  LPARAM at = MAKELPARAM(320, 100);
  SendMessageW(p->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(p->hwnd, WM_LBUTTONUP, 0, at);
  EXPECT_FALSE(IsPreviewVisible());
  EXPECT_EQ(GetForegroundWindow(), windows[1]);
}

TEST_F(PreviewTest, TheCloseBoxClosesAWindowAndThePreviewShrinks) {
  ShowPreview(windows, kIcon);
  SurfaceWindow* p = PreviewSurface();
  ASSERT_NE(p, nullptr);
  LPARAM close = MAKELPARAM(200, 20);  // the first card's close box
  SendMessageW(p->hwnd, WM_MOUSEMOVE, 0, close);
  PresentedImage img;
  ASSERT_TRUE(RenderAndSave(*p, L"preview_close_hover", img));
  uint32_t box = img.At(193, 16);
  EXPECT_GT(Red(box), 200);  // the red close box under the pointer
  EXPECT_LT(Green(box), 60);
  SendMessageW(p->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, close);
  SendMessageW(p->hwnd, WM_LBUTTONUP, 0, close);
  PumpMessagesUntil([&] { return !IsWindow(windows[0]); }, 1000);
  EXPECT_FALSE(IsWindow(windows[0]));  // SC_CLOSE reached it
  ASSERT_TRUE(IsPreviewVisible());
  RECT rc{};
  GetWindowRect(p->hwnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 430);
  // A right click closes too; the last one hides the preview.
  for (int i = 0; i < 2; ++i) {
    SendMessageW(p->hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(100, 100));
    SendMessageW(p->hwnd, WM_RBUTTONUP, 0, MAKELPARAM(100, 100));
  }
  PumpMessagesUntil([] { return !IsPreviewVisible(); }, 1000);
  EXPECT_FALSE(IsPreviewVisible());
}

TEST_F(PreviewTest, AClosedWindowLeavesAndThePointerBandHides) {
  ShowPreview(windows, kIcon);
  DestroyWindow(windows[2]);
  RECT rc{};
  // The 80 ms timer notices.
  PumpMessagesUntil([&] {
    GetWindowRect(PreviewSurface()->hwnd, &rc);
    return rc.right - rc.left == 430;
  }, 1000);
  GetWindowRect(PreviewSurface()->hwnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 430);
  SetCursorPos(960, 995);  // between preview and icon
  PumpMessages(500);
  EXPECT_TRUE(IsPreviewVisible());
  // When it hides is measured from before the pointer leaves, so a busy
  // machine can only make it look later, never sooner.
  const ULONGLONG left = GetTickCount64();
  SetCursorPos(100, 100);
  EXPECT_TRUE(PumpMessagesUntil([] { return !IsPreviewVisible(); }, 600));
  EXPECT_GE(GetTickCount64() - left, 200u) << "hidden before 0.35 s";
  EXPECT_FALSE(IsPreviewVisible());
}

TEST_F(PreviewTest, ThumbnailsAreRegisteredOncePerShowingAndFreedOnHide) {
  ScopedThumbnails thumbs;
  thumbs.fake.refuse = [this](HWND, HWND src) { return src == windows[2]; };
  ShowPreview(windows, kIcon);
  EXPECT_EQ(thumbs.fake.Count(RecordingThumbnails::Kind::Register), 3);
  EXPECT_EQ(thumbs.fake.live.size(), 2u);
  ShowPreview(windows, kIcon);  // the same: nothing new
  RECT moved = kIcon;
  OffsetRect(&moved, 100, 0);
  ShowPreview(windows, moved);  // only the anchor moves
  EXPECT_EQ(thumbs.fake.Count(RecordingThumbnails::Kind::Register), 3);
  RECT rc{};
  GetWindowRect(PreviewSurface()->hwnd, &rc);
  EXPECT_EQ(rc.left, 740);
  // The refused window keeps its card, with a placeholder (16 x 10 source).
  PresentedImage img;
  ASSERT_TRUE(RenderAndSave(*PreviewSurface(), L"preview_placeholder", img));
  EXPECT_GT(Alpha(img.At(530, 100)), 0);
  HidePreview();
  EXPECT_TRUE(thumbs.fake.live.empty());
  EXPECT_EQ(thumbs.fake.badCalls, 0);
  std::vector<HWND> two{windows[0], windows[1]};
  ShowPreview(two, kIcon);
  EXPECT_EQ(thumbs.fake.live.size(), 2u);
  ShowPreview({}, kIcon);
  EXPECT_FALSE(IsPreviewVisible());
  EXPECT_TRUE(thumbs.fake.live.empty());
}

TEST_F(PreviewTest, RegionAndBackdropAreMadeForANewSizeOnly) {
  ShowPreview(windows, kIcon);
  SurfaceWindow* p = PreviewSurface();
  ASSERT_NE(p, nullptr);
  const int made = PreviewShapings();
  EXPECT_GE(made, 1);
  // A marker region: a move that made the shape again would replace it.
  HRGN marker = CreateRectRgn(0, 0, 5, 5);
  if (!SetWindowRgn(p->hwnd, marker, FALSE)) DeleteObject(marker);
  // Following the magnified icon: the window moves, its shape is kept.
  for (int dx : {8, 16, 24, 32}) {
    RECT moved = kIcon;
    OffsetRect(&moved, dx, 0);
    ShowPreview(windows, moved);
  }
  RECT rc{};
  GetWindowRect(p->hwnd, &rc);
  EXPECT_EQ(rc.left, 640 + 32);
  EXPECT_EQ(PreviewShapings(), made);
  RECT box{};
  ASSERT_NE(GetWindowRgnBox(p->hwnd, &box), ERROR);
  EXPECT_EQ(box.right, 5);
  // Fewer windows: a narrower window gets its own shape.
  ShowPreview({windows[0], windows[1]}, kIcon);
  EXPECT_EQ(PreviewShapings(), made + 1);
  GetWindowRect(p->hwnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 430);
  if (!IsWindows11()) {
    ASSERT_NE(GetWindowRgnBox(p->hwnd, &box), ERROR);
    EXPECT_EQ(box.right, 430);  // the rounded rectangle of the new size
  }
  // A new showing makes it again (the backdrop choice may have changed).
  HidePreview();
  ShowPreview({windows[0], windows[1]}, kIcon);
  EXPECT_EQ(PreviewShapings(), made + 2);
}

TEST(PreviewRegion, ARegionTheSystemRefusesIsFreed) {
  HWND gone = MakeSolidWindow(L"gone", RGB(0, 0, 0), 10, 10, 50, 50, false);
  ASSERT_TRUE(gone);
  DestroyWindow(gone);
  HRGN refused = CreateRectRgn(0, 0, 20, 20);
  ASSERT_NE(refused, nullptr);
  EXPECT_FALSE(SetOwnedWindowRegion(gone, refused, FALSE));
  EXPECT_EQ(GetObjectType(refused), 0u) << "deleted, not leaked";
  EXPECT_FALSE(SetOwnedWindowRegion(gone, nullptr, FALSE));

  HWND live = MakeSolidWindow(L"live", RGB(0, 0, 0), 10, 10, 50, 50, false);
  ASSERT_TRUE(live);
  HRGN taken = CreateRectRgn(0, 0, 20, 20);
  EXPECT_TRUE(SetOwnedWindowRegion(live, taken, FALSE));
  RECT box{};
  EXPECT_NE(GetWindowRgnBox(live, &box), ERROR);
  EXPECT_EQ(box.right, 20);
  DestroyWindow(live);
}

}  // namespace
