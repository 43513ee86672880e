// The editor's icon set: every id through the recording canvas (what it
// draws and with which alpha) and into small Direct2D targets (what lights).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "capture/editor/chrome/icons.h"
#include "capture/editor/chrome_fixture.h"
#include "support/gfx_fixture.h"
#include "support/popup_ui_env.h"

namespace {

using chrometest::Brightness;
using chrometest::RenderOffscreen;

bool Drawn(int id) {
  return (id >= 0 && id <= 14) || (id >= 20 && id <= 25) || (id >= 30 && id <= 35) || (id >= 40 && id <= 47);
}

std::vector<RecordingIconCanvas::Call> Record(int id, float size, float alpha = 1) {
  RecordingIconCanvas rec;
  DrawIcon(rec, id, D2D1::RectF(0, 0, size, size), D2D1::ColorF(1, 1, 1, alpha));
  return rec.calls;
}

TEST(IconSet, DrawnIdsDrawAndTheOthersNothing) {
  for (int id = -2; id <= 60; ++id) {
    EXPECT_EQ(IconHasDrawing(id), Drawn(id)) << id;
    EXPECT_EQ(!Record(id, 20).empty(), Drawn(id)) << id;
  }
}

// A disabled button's icon is dimmed in every part: the tinted ones multiply
// their own factor with the colour's alpha.
TEST(IconSet, DisabledIconsDimEveryPart) {
  for (int id = 0; id <= 47; ++id) {
    for (const auto& c : Record(id, 20, 0.28f)) EXPECT_LE(c.colour.a, 0.28f + 1e-5f) << "icon " << id;
  }
  struct Tint {
    int id;
    float factor;
  } tints[] = {{2, 0.55f}, {11, 0.35f}, {13, 1}, {14, 1}, {34, 0.4f}, {45, 0.35f}};
  for (const Tint& t : tints) {
    bool found = false;
    for (const auto& c : Record(t.id, 20, 0.28f)) found = found || std::fabs(c.colour.a - 0.28f * t.factor) < 1e-4f;
    EXPECT_TRUE(found) << "icon " << t.id;
  }
  // The strip's band keeps its own red.
  bool red = false;
  for (const auto& c : Record(13, 20)) red = red || (c.filled && c.colour.g < 0.5f && c.colour.r > 0.99f);
  EXPECT_TRUE(red);
}

// Strokes of 1.7 units scale with the target: k = width / 24.
TEST(IconSet, StrokesAndPointsScaleWithTheTarget) {
  for (int id : {0, 3, 5, 21, 30}) {
    auto a = Record(id, 20), b = Record(id, 18);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_NEAR(a[i].width, b[i].width * 20 / 18, 1e-4f) << id;
      if (!a[i].filled && a[i].width > 0) {
        EXPECT_NEAR(a[i].width, 1.7f * 20 / 24, 1e-4f) << id;
      }
      ASSERT_EQ(a[i].pts.size(), b[i].pts.size());
      for (size_t k = 0; k < a[i].pts.size(); ++k) {
        EXPECT_NEAR(a[i].pts[k].x - 10, (b[i].pts[k].x - 9) * 20 / 18, 1e-3f);
        EXPECT_NEAR(a[i].pts[k].y - 10, (b[i].pts[k].y - 9) * 20 / 18, 1e-3f);
      }
    }
  }
  // Miter joins only where the corners must stay sharp.
  for (int id = 0; id <= 47; ++id)
    for (const auto& c : Record(id, 24))
      if (c.op == RecordingIconCanvas::Op::Poly && !c.filled) {
        EXPECT_EQ(c.join == IconJoin::Miter, id == 30 || id == 32) << id;
      }
}

// Arcs of 28 segments end in an open head 4.2 units back and 0.8 of that to
// each side; the opacity icon's half disc is a filled polygon on the left.
TEST(IconSet, ArcsAndTheHalfDisc) {
  auto rot = Record(21, 24);  // k = 1
  ASSERT_EQ(rot.size(), 2u);
  EXPECT_EQ(rot[0].pts.size(), 29u);
  const auto& head = rot[1].pts;
  ASSERT_EQ(head.size(), 3u);
  const float a = 395 * 3.14159265f / 180;
  EXPECT_NEAR(head[1].x, 12 + 6.8f * std::cos(a), 1e-3f);
  EXPECT_NEAR(head[1].y, 12.5f + 6.8f * std::sin(a), 1e-3f);
  EXPECT_NEAR(std::hypot(head[0].x - head[2].x, head[0].y - head[2].y), 2 * 0.8f * 4.2f, 1e-3f);
  auto half = Record(41, 24);
  int fills = 0;
  for (const auto& c : half) {
    EXPECT_NE(c.op == RecordingIconCanvas::Op::Ellipse && c.filled, true);
    if (c.op == RecordingIconCanvas::Op::Poly && c.filled) {
      ++fills;
      EXPECT_GE(c.pts.size(), 29u);
      for (const auto& p : c.pts) EXPECT_LE(p.x, 12 + 1e-3f);
    }
  }
  EXPECT_EQ(fills, 1);
}

struct LitBox {
  int count = 0;
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
LitBox Lit(const PresentedImage& img) {
  LitBox b;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (Brightness(img.At(x, y)) > 90) {
        ++b.count;
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
  return b;
}

// Every id drawn by Direct2D into 24 x 24 and 48 x 48: drawn ids light
// pixels in a box that doubles with the size, the others light none.
TEST(IconSet, DirectDrawingLightsWhatEachIdDraws) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  for (int id = 0; id <= 49; ++id) {
    PresentedImage small, large;
    ASSERT_TRUE(RenderOffscreen(24, 24, [&](ID2D1DeviceContext* dc) {
      DrawIcon(dc, id, D2D1::RectF(0, 0, 24, 24), D2D1::ColorF(1, 1, 1, 1));
    }, small));
    ASSERT_TRUE(RenderOffscreen(48, 48, [&](ID2D1DeviceContext* dc) {
      DrawIcon(dc, id, D2D1::RectF(0, 0, 48, 48), D2D1::ColorF(1, 1, 1, 1));
    }, large));
    LitBox a = Lit(small), b = Lit(large);
    if (!Drawn(id)) {
      EXPECT_EQ(a.count, 0) << id;
      EXPECT_EQ(b.count, 0) << id;
      continue;
    }
    // Icon 43's glyphs and 46's need a UI font; under Wine's fallback they
    // still draw something.
    ASSERT_GT(a.count, 0) << id;
    ASSERT_GT(b.count, 0) << id;
    EXPECT_NEAR(b.right - b.left, 2 * (a.right - a.left), 3) << id;
    EXPECT_NEAR(b.bottom - b.top, 2 * (a.bottom - a.top), 3) << id;
    EXPECT_NEAR(b.left + b.right, 2 * (a.left + a.right), 5) << id;
    if (id == 5 || id == 21 || id == 46) {
      WritePng(large, popuptest::PngDir() + L"\\editor_icon_" + std::to_wstring(id) + L".png");
    }
  }
}

// A translucent icon (a disabled or idle button's) covers what the opaque
// one covers, at its alpha, the glyphs and tinted parts included.
TEST(IconSet, TranslucentIconsKeepTheirShapeAtTheirAlpha) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  for (int id : {3, 9, 13, 22, 41, 46}) {
    PresentedImage full, half;
    ASSERT_TRUE(RenderOffscreen(48, 48, [&](ID2D1DeviceContext* dc) {
      DrawIcon(dc, id, D2D1::RectF(0, 0, 48, 48), D2D1::ColorF(1, 1, 1, 1));
    }, full));
    ASSERT_TRUE(RenderOffscreen(48, 48, [&](ID2D1DeviceContext* dc) {
      DrawIcon(dc, id, D2D1::RectF(0, 0, 48, 48), D2D1::ColorF(1, 1, 1, 0.5f));
    }, half));
    int brightest = 0, over = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) {
        const int f = Brightness(full.At(x, y)), h = Brightness(half.At(x, y));
        brightest = std::max(brightest, h);
        if (h > f / 2 + 30) ++over;
        if (f > 700) {
          EXPECT_NEAR(h, f / 2, 40) << "icon " << id << " at " << x << "," << y;
        }
      }
    EXPECT_GT(brightest, 300) << id;
    EXPECT_LT(brightest, 450) << id;
    EXPECT_EQ(over, 0) << id;
  }
}

}  // namespace
