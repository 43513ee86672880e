// The drop body drawn under Wine through the layered presenter: the glow
// layer chooses the software goo by itself, a settled drop, one bumping, one
// with tentacles and the fused resting drop with its shoulders, each written
// to build/png; and the shoulder figure through a recording sink (Wine fills
// arcs as chords, so its pixels say little).
#include <gtest/gtest.h>

#include <numbers>

#include "notch/drop/drop_body.h"
#include "support/gfx_fixture.h"
#include "support/test_support.h"

namespace {

// The pictures go into a png folder beside the binaries. CreateDirectoryW fails when the folder
// already exists, so its result is not checked.
std::wstring PngPath(const std::wstring& name) {
  std::wstring dir = qvtest::BinDir() + L"\\..\\png";
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir + L"\\" + name + L".png";
}

uint32_t Alpha(uint32_t px) { return px >> 24; }

class GooRenderTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests can rely on a device and a
  // visible window of 640 by 260.
  void SetUp() override {
    ASSERT_TRUE(qvtest::EnsureGfx());
    ASSERT_TRUE(w.CreatePopup(0, 0, 640, 260));
    w.Show();
  }
  void TearDown() override {
    // The glow's device objects go before the window they were drawn for.
    glow.ReleaseDeviceObjects();
    w.Destroy();
    // The switch is static and outlives this fixture, so it is put back for the tests that follow.
    GlowEffect::ForceSoftGooForTest(false);
  }
  // Paints one body through the real presenter and reads the presented pixels back into img. The
  // paint callback is set anew on each call because it holds this call's body and shoulders by
  // reference.
  bool Render(const DropBody& body, const std::wstring& png, PresentedImage& img,
              const ShoulderFacts* shoulders = nullptr) {
    w.paint = [&](ID2D1DeviceContext* dc) {
      PaintDropBody(dc, glow, body);
      if (shoulders) PaintShoulders(dc, *shoulders);
    };
    bool ok = qvtest::RenderAndRead(w, img);
    // The picture is for looking at: it is written after a successful read, and a failed write
    // does not fail the test.
    if (ok) WritePng(img, PngPath(png));
    return ok;
  }
  static DropBody CardDrop() {
    DropBody b;
    b.shape = D2D1::RectF(120, 10, 520, 150);
    b.windowWidth = 640;
    b.windowHeight = 260;
    return b;
  }
  qvtest::TestSurface w;
  GlowEffect glow;
};

TEST_F(GooRenderTest, WineGetsTheSoftwareGooByItself) {
  PresentedImage img;
  DropBody b = CardDrop();
  b.settled = true;
  ASSERT_TRUE(Render(b, L"goo_settled", img));
  // The effect graph cannot be made here: the self-test picks the stand-in.
  EXPECT_EQ(GlowEffect::ChosenMode(), GlowMode::Soft);
  // The mode is checked twice: the choice shared by the class and the one this instance drew with.
  EXPECT_EQ(glow.Mode(), GlowMode::Soft);
  // Opaque black body with a violet top rim and a bluish bottom rim.
  EXPECT_EQ(img.At(320, 80), 0xFF000000u);
  // Row 11 lies just inside the top edge at 10, and row 148 just inside the bottom edge at 150,
  // where the rims are.
  uint32_t top = img.At(320, 11);
  EXPECT_EQ(Alpha(top), 255u);
  EXPECT_GT(top & 255, ((top >> 8) & 255) + 40);
  uint32_t bottom = img.At(320, 148);
  EXPECT_GT(bottom & 255, (bottom >> 16) & 255);
  EXPECT_EQ(Alpha(img.At(320, 5)), 0u);
  EXPECT_EQ(Alpha(img.At(100, 80)), 0u);
  // The rounded corner stays rounded.
  EXPECT_EQ(Alpha(img.At(121, 11)), 0u);
  EXPECT_EQ(Alpha(img.At(140, 30)), 255u);
}

TEST_F(GooRenderTest, BumpsAndTentaclesGrowOutOfTheDrop) {
  PresentedImage still, bump, drops;
  DropBody b = CardDrop();
  // The picture without a bump is the baseline for both comparisons below.
  ASSERT_TRUE(Render(b, L"goo_unsettled", still));
  b.bump = 1;
  b.shownTime = 0.3f;
  ASSERT_TRUE(Render(b, L"goo_bump", bump));
  auto covered = [](const PresentedImage& img) {
    size_t n = 0;
    // A pixel counts as covered from half alpha on, so a faint fringe does not enlarge the area.
    for (uint32_t p : img.pixels) n += Alpha(p) > 127;
    return n;
  };
  EXPECT_GT(covered(bump), covered(still));

  b.bump = 0;
  DropDroplet d;
  d.angle = std::numbers::pi_v<float> / 2;  // down from the bottom middle
  d.distance = 40;
  // At half its life the tentacle has its full reach, which gives the longest figure to check.
  d.life = 1;
  d.age = 0.5f;
  d.radius = 4.5f;
  b.droplets = {d};
  ASSERT_TRUE(Render(b, L"goo_droplets", drops));
  // The tentacle hangs below the drop, joined to it; its thin tip melts away.
  for (int y = 150; y < 165; ++y) {
    bool any = false;
    for (int x = 300; x < 340; ++x) any = any || Alpha(drops.At(x, y)) > 127;
    EXPECT_TRUE(any) << y;
  }
  // The same place is empty without droplets, so the pixels found above are the tentacle's.
  EXPECT_EQ(Alpha(still.At(320, 160)), 0u);
}

TEST_F(GooRenderTest, FusedRestingDropIsClippedAndHasShoulders) {
  PresentedImage img;
  DropBody b;
  // The shape starts 40 px above the clip line at 10, so its rounded top is cut off and the
  // visible part begins as a straight edge.
  b.shape = D2D1::RectF(250, -30, 390, 34);
  b.windowWidth = 640;
  b.windowHeight = 260;
  b.restingShown = true;
  b.restingCorner = 14;
  b.notchIdle = 5;
  b.dropTop = 10;
  b.settled = true;
  ShoulderFacts sh;
  sh.notchIdle = 5;
  sh.dropTopOffset = -30;
  // The shoulders take the drop's sides and the clip line as their own, otherwise a gap would show
  // between them and the body.
  sh.left = 250;
  sh.right = 390;
  sh.topY = 10;
  ASSERT_TRUE(Render(b, L"goo_idle5_shoulders", img, &sh));
  for (int y = 0; y < 10; ++y) EXPECT_EQ(Alpha(img.At(320, y)), 0u) << y;  // above the clip line
  EXPECT_EQ(img.At(320, 20), 0xFF000000u);  // no shine: plain black
  // Two rows under the line a top rim would show as violet, so plain black here rules it out.
  EXPECT_EQ(img.At(320, 12), 0xFF000000u);
  // Shoulders flare out beside the drop just under the line.
  EXPECT_EQ(Alpha(img.At(247, 11)), 255u);
  EXPECT_EQ(Alpha(img.At(393, 11)), 255u);
  EXPECT_EQ(Alpha(img.At(235, 11)), 0u);
  EXPECT_FALSE(WantsShoulders(ShoulderFacts{2, 0, 0, 0, 0, false, 1}));
  EXPECT_FALSE(WantsShoulders(ShoulderFacts{5, 3, 0, 0, 0, false, 1}));
  // The flag picks the base and the last value scales it: 12 * 2 = 24 with the flag, 8 * 1.5 = 12
  // without.
  EXPECT_FLOAT_EQ(ShoulderRadius(ShoulderFacts{5, 0, 0, 0, 0, true, 2}), 24);
  EXPECT_FLOAT_EQ(ShoulderRadius(ShoulderFacts{5, 0, 0, 0, 0, false, 1.5f}), 12);
}

// After a failed Begin the rest of the drawing sequence must still be callable, so a painter need
// not branch around each call.
TEST_F(GooRenderTest, WithoutAContextNothingIsStarted) {
  GlowEffect g;
  EXPECT_FALSE(g.Begin(nullptr, 100, 100));
  EXPECT_EQ(g.Mode(), GlowMode::None);
  g.AddCircle(10, 10, 5);  // harmless
  g.Composite(3, GooShine{}, -1);
}

// Records the calls a geometry sink gets.
class RecordingSink : public ID2D1GeometrySink {
 public:
  std::vector<std::string> calls;
  // Start points, line ends and arc ends share this list in call order, so it reads as the path of
  // the figure.
  std::vector<D2D1_POINT_2F> points;
  D2D1_ARC_SEGMENT arc{};

  // COM expects the out pointer to be cleared when an interface is refused.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The sink lives on the test's stack, so the counts are fixed and Release never deletes it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  void STDMETHODCALLTYPE SetFillMode(D2D1_FILL_MODE) override { calls.push_back("fillmode"); }
  void STDMETHODCALLTYPE SetSegmentFlags(D2D1_PATH_SEGMENT) override { calls.push_back("flags"); }
  void STDMETHODCALLTYPE BeginFigure(D2D1_POINT_2F p, D2D1_FIGURE_BEGIN b) override {
    calls.push_back(b == D2D1_FIGURE_BEGIN_FILLED ? "begin filled" : "begin hollow");
    points.push_back(p);
  }
  void STDMETHODCALLTYPE AddLines(const D2D1_POINT_2F* p, UINT32 n) override {
    // Forwarding records a batch of lines exactly like single calls, so the test does not depend
    // on which of the two is used.
    for (UINT32 i = 0; i < n; ++i) AddLine(p[i]);
  }
  void STDMETHODCALLTYPE AddBeziers(const D2D1_BEZIER_SEGMENT*, UINT32) override {
    // Curves leave just their name. That is enough to make the comparison of the call list fail if
    // one turns up.
    calls.push_back("beziers");
  }
  void STDMETHODCALLTYPE EndFigure(D2D1_FIGURE_END e) override {
    calls.push_back(e == D2D1_FIGURE_END_CLOSED ? "end closed" : "end open");
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    calls.push_back("close");
    return S_OK;
  }
  void STDMETHODCALLTYPE AddLine(D2D1_POINT_2F p) override {
    calls.push_back("line");
    points.push_back(p);
  }
  void STDMETHODCALLTYPE AddBezier(const D2D1_BEZIER_SEGMENT*) override { calls.push_back("bezier"); }
  void STDMETHODCALLTYPE AddQuadraticBezier(const D2D1_QUADRATIC_BEZIER_SEGMENT*) override {
    calls.push_back("quad");
  }
  void STDMETHODCALLTYPE AddQuadraticBeziers(const D2D1_QUADRATIC_BEZIER_SEGMENT*, UINT32) override {
    calls.push_back("quads");
  }
  void STDMETHODCALLTYPE AddArc(const D2D1_ARC_SEGMENT* a) override {
    calls.push_back("arc");
    arc = *a;
    points.push_back(a->point);
  }
};

// The third case has direction 0: the figure folds onto the line x = 100, and the sweep falls on
// the clockwise side.
TEST(ShoulderTest, OneClosedFilletPerSide) {
  struct Case {
    float x, d, r, y;
    D2D1_SWEEP_DIRECTION sweep;
  } cases[] = {{390, 1, 8, 10, D2D1_SWEEP_DIRECTION_CLOCKWISE},
               {250, -1, 12, 0, D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE},
               {100, 0, 8, 4, D2D1_SWEEP_DIRECTION_CLOCKWISE}};
  for (const Case& c : cases) {
    RecordingSink sink;
    AddShoulder(&sink, c.x, c.d, c.r, c.y);
    // Comparing the whole list also shows that AddShoulder leaves fill mode and Close to its
    // caller, which can put several shoulders into one sink.
    EXPECT_EQ(sink.calls,
              (std::vector<std::string>{"begin filled", "line", "line", "arc", "end closed"}));
    ASSERT_EQ(sink.points.size(), 4u);
    // The first case runs (398, 10), (390, 10), (390, 18) and by the arc back to (398, 10). The
    // arc ends where the figure began, so closing it adds no visible edge.
    EXPECT_FLOAT_EQ(sink.points[0].x, c.x + c.r * c.d);
    EXPECT_FLOAT_EQ(sink.points[0].y, c.y);
    EXPECT_FLOAT_EQ(sink.points[1].x, c.x);
    EXPECT_FLOAT_EQ(sink.points[1].y, c.y);
    EXPECT_FLOAT_EQ(sink.points[2].x, c.x);
    EXPECT_FLOAT_EQ(sink.points[2].y, c.y + c.r);
    EXPECT_FLOAT_EQ(sink.points[3].x, c.x + c.r * c.d);
    EXPECT_FLOAT_EQ(sink.points[3].y, c.y);
    EXPECT_FLOAT_EQ(sink.arc.size.width, c.r);
    EXPECT_FLOAT_EQ(sink.arc.size.height, c.r);
    EXPECT_EQ(sink.arc.rotationAngle, 0.f);
    EXPECT_EQ(sink.arc.arcSize, D2D1_ARC_SIZE_SMALL);
    // The left side mirrors the right one, so its arc has to turn the other way to curve towards
    // the same inner corner.
    EXPECT_EQ(sink.arc.sweepDirection, c.sweep);
  }
}

}  // namespace
