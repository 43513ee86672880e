// The demo card in its drop, drawn under Wine through the layered presenter
// and written to build/png: the panel, its buttons and controls, the hits
// the paint records, the shine by tint and the goo that joins a tentacle.
#include <gtest/gtest.h>

#include <cmath>

#include "notch/window/card_paint.h"
#include "notch/drop/drop_body.h"
#include "notch/notifications/toast_xml.h"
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

bool SameRect(const D2D1_RECT_F& a, const D2D1_RECT_F& b) {
  return std::fabs(a.left - b.left) < 0.01f && std::fabs(a.top - b.top) < 0.01f &&
         std::fabs(a.right - b.right) < 0.01f && std::fabs(a.bottom - b.bottom) < 0.01f;
}

class CardRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qvtest::EnsureGfx());
    ASSERT_TRUE(w.CreatePopup(0, 0, 640, 260));
    w.Show();
  }
  void TearDown() override {
    glow.ReleaseDeviceObjects();
    cache.clear();
    cards.clear();
    w.Destroy();
  }

  // One frame as the window paints it: ghosts, drop body, cards.
  bool Frame(int tint, const std::wstring& png, PresentedImage& img) {
    CardsScene scene = Scene();
    hits.clear();
    w.paint = [&, tint, scene](ID2D1DeviceContext* dc) {
      PaintGhostCards(dc, static_cast<int>(cards.size()), scene.shape, 1, 1);
      DropBody body;
      body.shape = scene.shape;
      body.windowWidth = 640;
      body.windowHeight = 260;
      body.tint = tint;
      PaintDropBody(dc, glow, body);
      PaintCards(dc, cards, scene, cache, measurer, hits);
    };
    bool ok = qvtest::RenderAndRead(w, img);
    if (ok) WritePng(img, PngPath(png));
    return ok;
  }

  CardsScene Scene() {
    CardsScene s;
    s.windowWidth = 640;
    s.cardWidth = 400;
    s.topMargin = 8;
    s.pointerInside = pointerInside;
    s.hoverHit = hoverHit;
    s.cardPos = cardPos;
    s.icon = [](const std::wstring&, int) -> ID2D1Bitmap* { return nullptr; };
    s.appName = [](const std::wstring&) { return std::wstring(L"Configuraci\u00f3n"); };
    float h = CardHeight();
    s.shape = D2D1::RectF(120, 8, 520, 8 + h);
    s.stackY = h + 8 - 11;
    return s;
  }
  float CardHeight() {
    return BuildCardLayout(cards.at(0).toast, L"Configuraci\u00f3n", 400, 1, measurer).cardHeight;
  }
  void DemoCards(int n) {
    cards.clear();
    for (int i = 0; i < n; ++i) {
      NotchCard c;
      c.toast = DemoToastFor(static_cast<uint64_t>(i));
      cards.push_back(std::move(c));
    }
  }

  qvtest::TestSurface w;
  GlowEffect glow;
  GfxCardTextMeasurer measurer;
  std::vector<NotchCard> cards;
  std::vector<CardLayout> cache;
  std::vector<CardHit> hits;
  bool pointerInside = true;
  int hoverHit = -1;
  float cardPos = 0;
};

TEST_F(CardRenderTest, DemoCardPanelButtonsAndHits) {
  DemoCards(1);
  PresentedImage img;
  ASSERT_TRUE(Frame(0, L"card_demo_violet", img));
  EXPECT_EQ(GlowEffect::ChosenMode(), GlowMode::Soft);

  CardLayout L = BuildCardLayout(cards[0].toast, L"Configuraci\u00f3n", 400, 1, measurer);
  ASSERT_EQ(L.buttons.size(), 2u);
  EXPECT_EQ(L.buttons[0].label, L"Ajustes de notificaciones");
  EXPECT_EQ(L.buttons[1].label, L"Descartar");
  EXPECT_EQ(L.buttons[0].glyph, 0);
  EXPECT_EQ(L.buttons[1].glyph, 0);
  ASSERT_NE(L.titleText.layout, nullptr);  // the UI font exists here
  ASSERT_NE(L.bodyText.layout, nullptr);

  // The panel: 400 wide at x 120, opaque, nothing outside it.
  int mid = static_cast<int>(8 + L.cardHeight / 2);
  EXPECT_EQ(Alpha(img.At(118, mid)), 0u);
  EXPECT_LT(Alpha(img.At(119, mid)), 128u);  // the edge pixel is anti-aliased
  EXPECT_EQ(Alpha(img.At(121, mid)), 255u);
  EXPECT_EQ(Alpha(img.At(518, mid)), 255u);
  EXPECT_LT(Alpha(img.At(520, mid)), 128u);
  EXPECT_EQ(Alpha(img.At(521, mid)), 0u);

  // Hits in order: the buttons, block, favourite, close, then the body.
  std::vector<CardHit> expected;
  for (const CardButton& b : L.buttons)
    expected.push_back({D2D1::RectF(120 + b.rect.left, 8 + b.rect.top, 120 + b.rect.right,
                                    8 + b.rect.bottom),
                        3, cards[0].toast.id, b.action});
  for (const CardControl& k : CardControls(120, 8, 400, 1))
    expected.push_back({k.hit, k.kind, cards[0].toast.id, 0});
  expected.push_back({D2D1::RectF(120, 8, 520, 8 + L.cardHeight), 5, cards[0].toast.id, 0});
  ASSERT_EQ(hits.size(), expected.size());
  for (size_t i = 0; i < hits.size(); ++i) {
    EXPECT_TRUE(SameRect(hits[i].rect, expected[i].rect)) << i;
    EXPECT_EQ(hits[i].kind, expected[i].kind) << i;
    EXPECT_EQ(hits[i].value, expected[i].value) << i;
    EXPECT_EQ(hits[i].arg, expected[i].arg) << i;
  }

  // The buttons are lighter capsules on the black panel, with text in them.
  const CardHit& b0 = hits[0];
  int bx = static_cast<int>(b0.rect.left + 6), by = static_cast<int>((b0.rect.top + b0.rect.bottom) / 2);
  uint32_t capsule = img.At(bx, by);
  EXPECT_GT(Red(capsule), 20);
  EXPECT_LT(Red(capsule), 60);
  int bright = 0;
  for (int x = static_cast<int>(b0.rect.left); x < static_cast<int>(b0.rect.right); ++x)
    bright += Red(img.At(x, by)) > 150;
  EXPECT_GT(bright, 5);

  // Violet shine just inside the top edge.
  bool violet = false;
  for (int y : {9, 10}) {
    uint32_t p = img.At(320, y);
    violet = violet || (Red(p) > Green(p) + 15 && Blue(p) > Green(p) + 40);
  }
  EXPECT_TRUE(violet);

  // Without pointer the controls add no hits.
  pointerInside = false;
  ASSERT_TRUE(Frame(0, L"card_demo_no_pointer", img));
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[2].kind, 5);
}

TEST_F(CardRenderTest, SinBrilloLeavesThePanelBlackAndHoverLightsAButton) {
  DemoCards(1);
  hoverHit = 1;  // "Descartar"
  PresentedImage img, plain;
  ASSERT_TRUE(Frame(5, L"card_demo_no_shine_hover", img));
  for (int y : {9, 10}) EXPECT_EQ(img.At(320, y), 0xFF000000u) << y;
  hoverHit = -1;
  ASSERT_TRUE(Frame(5, L"card_demo_no_shine", plain));
  const CardHit& b1 = hits[1];
  int bx = static_cast<int>(b1.rect.left + 6), by = static_cast<int>((b1.rect.top + b1.rect.bottom) / 2);
  EXPECT_GT(Red(img.At(bx, by)), Red(plain.At(bx, by)) + 15);
  // The close control, hovered, shows its tip under it.
  hoverHit = 4;
  ASSERT_TRUE(Frame(5, L"card_demo_close_tip", img));
  const CardHit& close = hits[4];
  ASSERT_EQ(close.kind, 1);
  int tipY = static_cast<int>((close.rect.top + close.rect.bottom) / 2 + 20 + 6);
  EXPECT_GT(Red(img.At(static_cast<int>((close.rect.left + close.rect.right) / 2) - 6, tipY)), 30);
}

TEST_F(CardRenderTest, StackOfNineHasDotHitsTenACounter) {
  DemoCards(9);
  PresentedImage img;
  ASSERT_TRUE(Frame(0, L"card_stack_nine", img));
  int dots = 0;
  for (const CardHit& h : hits) {
    if (h.kind != 4) continue;
    EXPECT_EQ(h.arg, dots);
    ++dots;
  }
  EXPECT_EQ(dots, 9);
  // Ghost cards peek out below the drop.
  float bottom = 8 + CardHeight();
  EXPECT_GT(Alpha(img.At(320, static_cast<int>(bottom) + 6)), 0u);

  DemoCards(10);
  cache.clear();
  ASSERT_TRUE(Frame(0, L"card_stack_ten", img));
  for (const CardHit& h : hits) EXPECT_NE(h.kind, 4);

  // At the start of a stack drag both cards show; only the first adds hits.
  DemoCards(3);
  cache.clear();
  cardPos = 0.05f;
  ASSERT_TRUE(Frame(0, L"card_stack_drag", img));
  int bodies = 0;
  for (const CardHit& h : hits) bodies += h.kind == 5;
  EXPECT_EQ(bodies, 1);
  EXPECT_EQ(cache.size(), 2u);  // two cards laid out
}

TEST_F(CardRenderTest, ATentacleTwoPixelsAwayFusesWithThePanel) {
  DemoCards(1);
  CardsScene scene = Scene();
  float bottom = scene.shape.bottom;
  PresentedImage img;
  w.paint = [&](ID2D1DeviceContext* dc) {
    ASSERT_TRUE(glow.Begin(dc, 640, 260));
    glow.AddRoundRect(scene.shape, 26);
    glow.AddCircle(320, bottom + 2 + 6, 6);
    glow.AddCircle(200, bottom + 8 + 6, 6);  // far: stays apart
    glow.Composite(3, DropShine(0, 0, false), -1);
  };
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  WritePng(img, PngPath(L"goo_tentacle_fuses"));
  EXPECT_EQ(glow.Mode(), GlowMode::Soft);
  int b = static_cast<int>(bottom);
  EXPECT_EQ(Alpha(img.At(320, b + 1)), 255u);
  EXPECT_EQ(Alpha(img.At(200, b + 3)), 0u);
  EXPECT_GT(Alpha(img.At(200, b + 14)), 127u);
}

// The longest card a toast can make: eight text lines and a button label of
// a megabyte each, read as the notification watcher reads them, laid out and
// painted.
TEST_F(CardRenderTest, TheLongestToastIsLaidOutAndPainted) {
  const std::wstring huge(1u << 20, L'a');
  std::wstring xml = L"<toast><visual><binding>";
  for (int i = 0; i < 8; ++i) xml += L"<text>" + huge + L"</text>";
  xml += L"</binding></visual><actions><action content=\"" + huge + L"\"/></actions></toast>";
  NotchCard card;
  card.toast.id = 7;
  card.toast.appId = L"Contoso.Chat_8wekyb3d8bbwe!App";
  ASSERT_TRUE(ParseToastXml(xml, card.toast));
  cards.push_back(std::move(card));
  CardLayout L = BuildCardLayout(cards[0].toast, L"Configuraci\u00f3n", 400, 1, measurer);
  EXPECT_NE(L.titleText.layout, nullptr);
  EXPECT_NE(L.bodyText.layout, nullptr);
  EXPECT_GT(L.cardHeight, 0);
  PresentedImage img;
  ASSERT_TRUE(Frame(0, L"card_longest", img));
  EXPECT_EQ(Alpha(img.At(300, 8 + 20)), 255u) << "the panel is drawn";
}

TEST_F(CardRenderTest, LetterAndMailTilesWithoutIcons) {
  // No icon font under Wine: the mail tile keeps its red square, no box glyph.
  DemoCards(1);
  cards[0].toast.appId = L"notch:gmail:a@b.c";
  PresentedImage img;
  ASSERT_TRUE(Frame(5, L"card_mail_tile", img));
  uint32_t tile = img.At(120 + 20, 8 + 20);
  EXPECT_GT(Red(tile), 200);
  EXPECT_LT(Green(tile), 90);
  if (!Gfx::Get().FontExists(Gfx::Get().iconFont)) {
    uint32_t centre = img.At(120 + 36, 8 + 36);
    EXPECT_EQ(centre, tile);
  }
  // The mail buttons are line icons: each capsule holds white strokes.
  cards[0].toast.actions = {{L"Responder", L"reply:a@b|1", L"gmail"},
                            {L"Marcar como le\u00eddo", L"read:a@b|1", L"gmail"},
                            {L"Archivar", L"archive:a@b|1", L"gmail"},
                            {L"Eliminar", L"trash:a@b|1", L"gmail"}};
  cache.clear();
  ASSERT_TRUE(Frame(5, L"card_mail_glyphs", img));
  int glyphButtons = 0;
  for (const CardHit& h : hits) {
    if (h.kind != 3) continue;
    ++glyphButtons;
    EXPECT_FLOAT_EQ(h.rect.right - h.rect.left, 40);
    int strokes = 0;
    for (int y = static_cast<int>(h.rect.top); y < static_cast<int>(h.rect.bottom); ++y)
      for (int x = static_cast<int>(h.rect.left); x < static_cast<int>(h.rect.right); ++x)
        strokes += Red(img.At(x, y)) > 180;
    EXPECT_GT(strokes, 15) << h.arg;
    // and nothing of the icon spills into the gap after the capsule
    int spill = 0;
    for (int y = static_cast<int>(h.rect.top); y < static_cast<int>(h.rect.bottom); ++y)
      for (int x = static_cast<int>(h.rect.right) + 2; x < static_cast<int>(h.rect.right) + 6; ++x)
        spill += Red(img.At(x, y)) > 100;
    EXPECT_EQ(spill, 0) << h.arg;
  }
  EXPECT_EQ(glyphButtons, 4);
  cards[0].toast.actions.clear();
  cache.clear();
  // A picture fills the icon box and comes back after a device change.
  cards[0].toast.appId = L"contoso";
  auto pic = std::make_shared<ToastImage>();
  pic->width = pic->height = 8;
  pic->pixels.assign(64, 0xFF00C000u);
  cards[0].toast.image = pic;
  ASSERT_TRUE(Frame(5, L"card_picture", img));
  EXPECT_EQ(Green(img.At(120 + 36, 8 + 36)), 0xC0);
  ASSERT_NE(cards[0].bitmap, nullptr);
  EXPECT_EQ(cards[0].bitmapGeneration, static_cast<uint32_t>(Gfx::Get().generation));
  ID2D1Bitmap1* first = cards[0].bitmap.Get();
  ASSERT_TRUE(Frame(5, L"card_picture", img));
  EXPECT_EQ(cards[0].bitmap.Get(), first);  // kept while the generation holds
  ++Gfx::Get().generation;  // as a new device would
  ASSERT_TRUE(Frame(5, L"card_picture", img));
  EXPECT_EQ(cards[0].bitmapGeneration, static_cast<uint32_t>(Gfx::Get().generation));
  EXPECT_EQ(Green(img.At(120 + 36, 8 + 36)), 0xC0);
}

}  // namespace
