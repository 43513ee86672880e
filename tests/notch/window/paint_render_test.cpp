// A real notch window painting under Wine, read back from the layered
// presenter and written to build/png: the card panel with its cards, stack
// and hits, the panel's height from the cards' own layouts, and the resting
// drop with and without the shoulders that join it to the top edge.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/app_identity.h"
#include "notch/window/card_layout.h"
#include "notch/queue/card_queue.h"
#include "notch/app/process_rules.h"
#include "notch/window/notch_window.h"
#include "support/gfx_fixture.h"
#include "support/test_support.h"

namespace {

std::wstring PngPath(const std::wstring& name) {
  std::wstring dir = qvtest::BinDir() + L"\\..\\png";
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir + L"\\" + name + L".png";
}

uint32_t Alpha(uint32_t px) { return px >> 24; }
int Red(uint32_t px) { return (px >> 16) & 255; }
int Green(uint32_t px) { return (px >> 8) & 255; }
int Blue(uint32_t px) { return px & 255; }

// The queue as the window reads it; the pointer sits where the test puts it.
struct CardsHost : NotchHost {
  Config cfg;
  std::vector<NotchCard> cards;
  POINT cursor{0, 1000};
  bool resting = false;
  std::wstring favourite;

  Config DisplayConfig(const std::wstring&) const override { return cfg; }
  int CardCount() const override { return static_cast<int>(cards.size()); }
  uint64_t CardId(int i) const override { return cards.at(static_cast<size_t>(i)).toast.id; }
  bool RestingWanted() const override { return resting; }
  bool CursorPos(POINT* pt) const override {
    *pt = cursor;
    return true;
  }
  std::vector<NotchCard>* Cards() override { return &cards; }
  bool IsFavourite(const std::wstring& appId) const override { return appId == favourite; }

  void Demo(int n) {
    cards.clear();
    for (int i = 0; i < n; ++i) {
      NotchCard c;
      c.toast = DemoToastFor(static_cast<uint64_t>(i));
      cards.push_back(std::move(c));
    }
  }
};

const RECT kMonitor{0, 0, 1920, 1080};
const wchar_t kDisplay[] = L"\\\\.\\DISPLAY1";

class NotchPaintRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qvtest::EnsureGfx());
    // The droplets and the hold draw from the process's one generator:
    // start it from a known state so every run draws the same drop.
    SeedRand01(1);
  }

  // Presents the cards and animates until the panel has grown and its
  // contents have faded in.
  void ShowCards(NotchWindow& w) {
    ASSERT_TRUE(w.Create());
    w.Present(true);
    for (int i = 0; i < 600 && !(w.phase == kPhaseHolding && w.contentAlpha > 0.995f &&
                                 std::fabs(w.dropHeight.value - w.dropHeight.target) < 0.01f);
         ++i)
      w.Animate(0, 1 / 60.f);
    ASSERT_EQ(w.phase, kPhaseHolding);
  }
  bool Render(NotchWindow& w, const std::wstring& name, PresentedImage& img) {
    bool ok = qvtest::RenderAndRead(w, img);
    if (ok) WritePng(img, PngPath(name));
    return ok;
  }
  float LayoutHeight(const NotchCard& card) {
    GfxCardTextMeasurer m;
    return BuildCardLayout(card.toast, AppDisplayName(card.toast.appId), 400, 1, m).cardHeight;
  }
};

TEST_F(NotchPaintRender, OneCardIsAPanelOfItsOwnHeightWithItsButtonsControlsAndBody) {
  CardsHost host;
  host.Demo(1);
  host.cursor = {960, 40};  // over the card: the controls answer
  NotchWindow w(host, kDisplay, kMonitor);
  ShowCards(w);
  const float h = LayoutHeight(host.cards[0]);
  EXPECT_NEAR(w.CardHeight(), h, 0.01f) << "the panel is the card's own layout, not a stand-in";
  // The pointer's place is read on a move.
  SendMessageW(w.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(320, 40));
  PresentedImage img;
  ASSERT_TRUE(Render(w, L"notch_window_card", img));

  // Hits in the painter's order, mapped with their kinds: two buttons, block,
  // favourite, close, then the body over the whole card.
  const uint64_t id = host.cards[0].toast.id;
  ASSERT_EQ(w.hits.size(), 6u);
  const int kinds[] = {3, 3, 40, 2, 1, 5};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(w.hits[i].kind, kinds[i]) << i;
    EXPECT_EQ(w.hits[i].id, id) << i;
  }
  EXPECT_EQ(w.hits[0].arg, 0);
  EXPECT_EQ(w.hits[1].arg, 1);
  const RectF body = w.hits[5].rect;
  EXPECT_FLOAT_EQ(body.left, 120);
  EXPECT_FLOAT_EQ(body.right, 520);
  EXPECT_FLOAT_EQ(body.top, 8);
  EXPECT_NEAR(body.bottom, 8 + h, 0.01f);

  // The panel: opaque inside, clear beside it, a lighter capsule per button.
  const int mid = static_cast<int>(8 + h / 2);
  EXPECT_EQ(Alpha(img.At(121, mid)), 255u);
  EXPECT_EQ(Alpha(img.At(518, mid)), 255u);
  EXPECT_EQ(Alpha(img.At(60, mid)), 0u);
  EXPECT_EQ(Alpha(img.At(580, mid)), 0u);
  for (int b = 0; b < 2; ++b) {
    const RectF r = w.hits[static_cast<size_t>(b)].rect;
    const uint32_t capsule = img.At(static_cast<int>(r.left + 6), static_cast<int>((r.top + r.bottom) / 2));
    EXPECT_GT(Red(capsule), 20) << b;
    EXPECT_LT(Red(capsule), 60) << b;
  }
  // The default tint's violet shine just inside the top edge.
  bool violet = false;
  for (int y : {9, 10}) {
    const uint32_t p = img.At(320, y);
    violet = violet || (Red(p) > Green(p) + 15 && Blue(p) > Green(p) + 40);
  }
  EXPECT_TRUE(violet);
  EXPECT_EQ(w.glow.Mode(), GlowMode::Soft);

  // The body's hit runs the card's activation through the host: a click
  // lands on the button first where both cover the point.
  EXPECT_EQ(HitAt(w.hits, w.hits[0].rect.left + 2, w.hits[0].rect.top + 2), 0);
  EXPECT_EQ(HitAt(w.hits, 200, 8 + h - 4), 5);

  // Dropping the device objects keeps the window painting the same panel.
  w.ReleaseDeviceResources();
  ASSERT_TRUE(Render(w, L"notch_window_card_again", img));
  EXPECT_EQ(Alpha(img.At(121, mid)), 255u);
  EXPECT_EQ(w.hits.size(), 6u);
  w.Destroy();
}

TEST_F(NotchPaintRender, AStackShowsItsDotsBelowTheTallerPanelAndGhostsUnderIt) {
  CardsHost host;
  host.Demo(3);
  host.cfg.NotchTint = 5;  // no shine: the panel's top row stays black
  NotchWindow w(host, kDisplay, kMonitor);
  ShowCards(w);
  const float h0 = LayoutHeight(host.cards[0]);
  EXPECT_NEAR(w.CardHeight(), h0 + 20, 0.01f) << "room for the dots";
  PresentedImage img;
  ASSERT_TRUE(Render(w, L"notch_window_stack", img));
  int dots = 0;
  for (const NotchHit& hit : w.hits) {
    if (hit.kind != 4) continue;
    EXPECT_EQ(hit.arg, dots);
    ++dots;
  }
  EXPECT_EQ(dots, 3);
  // Without the pointer only the buttons and the body answer (and the dots).
  EXPECT_EQ(w.hits.size(), 2u + 1u + 3u);
  EXPECT_EQ(img.At(320, 9), 0xFF000000u);
  // The nearer ghost card peeks out under the panel's bottom edge.
  const int below = static_cast<int>(std::floor(w.Shape().bottom)) + 2;
  EXPECT_GT(Alpha(img.At(320, below)), 200u);
  EXPECT_GT(Red(img.At(320, below)), 10);
  w.Destroy();
}

TEST_F(NotchPaintRender, TheRestingDropAndItsShouldersAtTheTopEdge) {
  CardsHost host;
  host.resting = true;
  host.cfg.NotchIdle = 4;
  NotchWindow w(host, kDisplay, kMonitor);
  ASSERT_TRUE(w.Create());
  w.Present(false);
  for (int i = 0; i < 600 && !w.settled; ++i) w.Animate(0, 1 / 60.f);
  ASSERT_TRUE(w.settled);
  PresentedImage img;
  ASSERT_TRUE(Render(w, L"notch_window_resting", img));
  const RectF r = w.Shape();
  const int cy = static_cast<int>((r.top + r.bottom) / 2);
  EXPECT_EQ(img.At(320, cy), 0xFF000000u);
  EXPECT_EQ(Alpha(img.At(static_cast<int>(r.left) - 12, cy)), 0u);
  EXPECT_TRUE(w.hits.empty() || w.hits.front().kind != 5) << "no card hits without cards";
  w.Destroy();

  // Fused with the top edge: the fillets fill the corners beside the drop's
  // top, which a drop of the same width alone leaves clear.
  host.cfg.NotchIdle = 5;
  NotchWindow fused(host, kDisplay, kMonitor);
  ASSERT_TRUE(fused.Create());
  fused.Present(false);
  for (int i = 0; i < 600 && !fused.settled; ++i) fused.Animate(0, 1 / 60.f);
  ASSERT_TRUE(fused.settled);
  ASSERT_TRUE(Render(fused, L"notch_window_resting_fused", img));
  const RectF f = fused.Shape();
  ASSERT_LE(f.top, 0.f);
  const int edgeY = static_cast<int>(static_cast<float>(host.cfg.NotchTopMargin) * fused.s);
  EXPECT_GT(Alpha(img.At(static_cast<int>(f.left) - 2, edgeY)), 128u) << "left shoulder";
  EXPECT_GT(Alpha(img.At(static_cast<int>(f.right) + 1, edgeY)), 128u) << "right shoulder";
  EXPECT_EQ(Alpha(img.At(static_cast<int>(f.left) - 30, edgeY + 4)), 0u);
  fused.Destroy();
}

}  // namespace
