// The editor's document on plain values: a never-opened editor and a fixed
// text measurer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "capture/editor/annotation_draw.h"
#include "capture/editor/canvas.h"
#include "capture/editor/document.h"
#include "capture/shot_editor.h"
#include "capture/editor/editor_fixture.h"

namespace {

using editortest::kPi;
using editortest::Shape;

// Each character 0.3 size wide, each line one size high.
class FixedMeasurer : public AnnotationTextMeasurer {
 public:
  // Font name and weight are ignored, so expected sizes can be worked out by hand: "abcdefghij\nk"
  // at size 28 is 0.3 * 28 * 10 = 84 wide and 2 * 28 = 56 high. An empty text measures zero wide
  // and one line high.
  void Measure(const std::wstring& text, const std::wstring&, float size, bool, float& w, float& h) override {
    // Lines start at one because a line break opens another line, so a trailing break adds an
    // empty line to the height.
    size_t longest = 0, cur = 0, lines = 1;
    for (wchar_t c : text) {
      if (c == L'\n') {
        ++lines;
        cur = 0;
      } else {
        longest = std::max(longest, ++cur);
      }
    }
    w = 0.3f * size * static_cast<float>(longest);
    h = size * static_cast<float>(lines);
  }
};

// Editor state is set directly, with no window opened. SetUp replaces the zero zoom of a
// never-opened editor, since the reaches tested below shrink as zoom grows; at 1 they can be read
// as image pixels. The snapshots counter stands in for the undo stack: a test reads it to see
// whether an edit would have been undoable.
struct Editor : ::testing::Test {
  ShotEditor ed;
  FixedMeasurer fixed;
  int snapshots = 0;
  void SetUp() override {
    ed.measurer = &fixed;
    ed.zoom = 1;
    ed.onUndoSnapshot = [this] { ++snapshots; };
  }
};

// The tolerance applies to x and y separately, not to the distance between the points.
void ExpectPoint(ShotPoint p, float x, float y, float tol = 1e-3f) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

TEST(ShotToolIds, RoundTripAndLimit) {
  // The position in this list is the tool's enum value, so the order must follow ShotTool. A new
  // tool needs its id inserted at the same place, or the later entries stop matching.
  const wchar_t* ids[] = {L"select", L"pen",     L"marker",   L"arrow", L"line", L"rect", L"ellipse", L"shape",
                          L"text",   L"number", L"sticker", L"pixelate", L"crop", L"cuth", L"cutv"};
  for (int i = 0; i < kShotToolCount; ++i) {
    EXPECT_STREQ(ShotToolId(static_cast<ShotTool>(i)), ids[i]);
    ShotTool t{};
    ASSERT_TRUE(ShotToolFromId(ids[i], t));
    EXPECT_EQ(static_cast<int>(t), i);
  }
  ShotTool t = ShotTool::Arrow;
  // "crop" is found without a limit in the loop above, but its value 12 lies past the limit of 11.
  // The next line shows that matching is case-sensitive, and the last one that a failed lookup
  // leaves the caller's tool as it was.
  EXPECT_FALSE(ShotToolFromId(L"crop", t, 11));
  EXPECT_FALSE(ShotToolFromId(L"Pen", t));
  EXPECT_EQ(t, ShotTool::Arrow);
}

TEST(NewAnnotations, BlankAndEachToolsFillIn) {
  // Neighbouring settings get different values (width 6, highlight width 30, border 3), so a tool
  // that reads the wrong field is caught by its number.
  ToolStyle st;
  st.color = 0x123456;
  st.width = 6;
  st.lineType = 2;
  st.shapeKind = 11;
  st.highlightColor = 0x00FF00;
  st.highlightWidth = 30;
  st.highlightOpacity = 0.5f;
  st.pixelSize = 9;
  st.textSize = 40;
  st.bold = true;
  st.font = L"Arial";
  st.badgeSize = 30;
  st.borderWidth = 3;
  // Passed by reference: the badge takes 7 and advances it to 8, and making a sticker afterwards
  // leaves it at 8.
  int32_t next = 7;
  Annotation pen = NewAnnotation(ShotTool::Pen, {5, 6}, st, next);
  EXPECT_EQ(pen.type, kAnnotPen);
  // The pen ignores the style's line type 2, while the shape below takes it.
  EXPECT_EQ(pen.lineType, 0);
  ASSERT_EQ(pen.points.size(), 1u);
  EXPECT_EQ(pen.color, 0x123456u);
  EXPECT_FLOAT_EQ(pen.opacity, 1);
  Annotation marker = NewAnnotation(ShotTool::Marker, {5, 6}, st, next);
  EXPECT_EQ(marker.color, 0x00FF00u);
  EXPECT_FLOAT_EQ(marker.width, 30);
  EXPECT_FLOAT_EQ(marker.opacity, 0.5f);
  Annotation shape = NewAnnotation(ShotTool::Shape, {5, 6}, st, next);
  EXPECT_EQ(shape.points.size(), 1u);
  EXPECT_EQ(shape.lineType, 2);
  Annotation pix = NewAnnotation(ShotTool::Pixelate, {5, 6}, st, next);
  EXPECT_FLOAT_EQ(pix.size, 9);
  Annotation text = NewAnnotation(ShotTool::Text, {5, 6}, st, next);
  EXPECT_EQ(text.font, L"Arial");
  EXPECT_TRUE(text.bold);
  EXPECT_FLOAT_EQ(text.size, 40);
  // Text keeps the blank's width of 4 instead of the style's 6.
  EXPECT_FLOAT_EQ(text.width, 4);
  Annotation badge = NewAnnotation(ShotTool::Number, {5, 6}, st, next);
  EXPECT_EQ(badge.number, 7);
  EXPECT_EQ(next, 8);
  EXPECT_FLOAT_EQ(badge.size, 30);
  // The badge's width comes from borderWidth, not from the stroke width.
  EXPECT_FLOAT_EQ(badge.width, 3);
  Annotation sticker = NewAnnotation(ShotTool::Sticker, {5, 6}, st, next);
  // A sticker takes neither the style's colour nor its width.
  EXPECT_EQ(sticker.color, 0xFF3B30u);
  EXPECT_FLOAT_EQ(sticker.width, 4);
  EXPECT_EQ(next, 8);
  // The blank's values where no tool sets them.
  EXPECT_EQ(text.endHead, 1);
  EXPECT_FLOAT_EQ(text.headSize, 18);
  EXPECT_EQ(text.sides, 5);
  EXPECT_EQ(text.numberColor, 0xFFFFFFu);
  EXPECT_FALSE(text.customShape);
}

TEST(Geometry, RotationAndCorners) {
  // With y pointing down, a positive angle turns clockwise on the screen: a point to the right of
  // the centre moves below it.
  ExpectPoint(RotatePoint({10, 0}, {0, 0}, kPi / 2), 0, 10);
  FixedMeasurer m;
  Annotation r = Shape(kAnnotRect, 0, 0, 100, 50);
  r.rotation = kPi / 2;
  ShotPoint c[4];
  RotatedCorners(r, m, c);
  // The box turns about its centre (50, 25). The top left corner's offset (-50, -25) becomes (25,
  // -50) after a quarter turn, which gives (75, -25). The array keeps the unrotated order: top
  // left, top right, bottom right, bottom left.
  ExpectPoint(c[0], 75, -25);
  ExpectPoint(c[1], 75, 75);
  ExpectPoint(c[2], 25, 75);
  ExpectPoint(c[3], 25, -25);
  // A pen does not rotate.
  Annotation line = Shape(kAnnotLine, 0, 0, 100, 50);
  // The angle set on a line is ignored, so its first corner stays at the box's own (0, 0).
  line.rotation = kPi / 2;
  RotatedCorners(line, m, c);
  ExpectPoint(c[0], 0, 0);
  // ToLocal inverts VertexToImage.
  Annotation s = Shape(kAnnotShape, 20, 30, 220, 130);
  s.rotation = 0.7f;
  // The last point lies outside the unit square: the mapping must not clamp, because a vertex may
  // be dragged beyond its box.
  for (ShotPoint n : {ShotPoint{0, 0}, ShotPoint{0.25f, 0.8f}, ShotPoint{1.5f, -0.3f}}) {
    ShotPoint img = VertexToImage(s, n, m);
    ExpectPoint(ToLocal(s, img, m), n.x, n.y);
  }
}

TEST(Geometry, SegmentsCurvesAndPoints) {
  EXPECT_FLOAT_EQ(DistanceToSegment({5, 5}, {0, 0}, {10, 0}), 5);
  // The nearest point is held to the segment's ends, so this one is measured to (0, 0): a 3-4-5
  // triangle. The next check has a segment of no length, which is measured as a point.
  EXPECT_FLOAT_EQ(DistanceToSegment({-3, 4}, {0, 0}, {10, 0}), 5);
  EXPECT_FLOAT_EQ(DistanceToSegment({3, 4}, {0, 0}, {0, 0}), 5);
  // At the middle the weights are 1/8, 3/8, 3/8, 1/8, so y is 3/8 * 10 + 3/8 * 10 = 7.5.
  ExpectPoint(CubicBezierPoint({0, 0}, {0, 10}, {10, 10}, {10, 0}, 0.5f), 5, 7.5f);
  ExpectPoint(LerpPoint({0, 0}, {10, 20}, 0.25f), 2.5f, 5);
  EXPECT_TRUE(SamePoint({1, 1}, {1.0000005f, 1}));
  EXPECT_FALSE(SamePoint({1, 1}, {1.00001f, 1}));
}

TEST(ShapeOutlines, CountsPerKind) {
  // A star has two vertices for each side, and the side count is held between 3 and 12: 20 sides
  // give 24 vertices and 1 side gives 6. The polygon, kind 1, has the same lower bound. Kinds such
  // as the rhombus, 2, have a fixed count whatever the sides, and the unknown kind 12 yields an
  // empty outline.
  struct Case {
    int kind, sides;
    size_t count;
  } cases[] = {{0, 5, 10}, {0, 4, 8},  {0, 20, 24}, {0, 1, 6},  {1, 6, 6}, {1, 1, 3}, {2, 5, 4},
               {3, 5, 7},  {4, 5, 4},  {5, 7, 7},   {6, 5, 4},  {7, 3, 8}, {8, 5, 11}, {9, 5, 12},
               {10, 5, 7}, {11, 5, 5}, {12, 5, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(ShapeVertices(c.kind, c.sides).size(), c.count) << "kind " << c.kind << " sides " << c.sides;
}

TEST(ShapeOutlines, StarAndFlowerPoints) {
  auto star5 = ShapeVertices(0, 5);
  // Vertex 1 is the first inner one, 36 degrees on from the top at radius 0.21: x is 0.5 + 0.21 *
  // sin 36 = 0.6234. The four-pointed star below uses an inner radius of 0.25 instead, so its
  // vertex is 0.25 * sin 45 = 0.1768 from the centre on both axes.
  ExpectPoint({star5[1].x, star5[1].y}, 0.6234f, 0.3301f, 1e-4f);
  ExpectPoint({star5[0].x, star5[0].y}, 0.5f, 0.f, 1e-4f);
  auto star4 = ShapeVertices(0, 4);
  ExpectPoint({star4[1].x, star4[1].y}, 0.6768f, 0.3232f, 1e-4f);
  auto flower = ShapeVertices(5, 5);
  // The flower starts in the notch between two petals, half a petal's step (36 degrees) before the
  // top, which is why this vertex is a corner and not smooth.
  ExpectPoint({flower[0].x, flower[0].y}, 0.4496f, 0.4306f, 1e-4f);
  EXPECT_FALSE(flower[0].smooth);
  auto heart = ShapeVertices(4, 5);
  EXPECT_TRUE(heart[1].smooth);
  EXPECT_FLOAT_EQ(heart[1].inY, 0.02f);
}

TEST(ShapeOutlines, OutlineOfAnAnnotation) {
  Annotation s = Shape(kAnnotShape, 0, 0, 10, 10);
  s.shapeKind = 11;
  EXPECT_EQ(OutlineVertices(s).size(), 10u);  // freehand kind shows the star
  s.customShape = true;
  s.vertices = {ShapeVertex{}};
  EXPECT_EQ(OutlineVertices(s).size(), 10u);  // one vertex is no outline
  // With enough vertices of its own the annotation's outline replaces the one its kind would give:
  // the rhombus's four points instead of the star's ten.
  s.vertices = ShapeVertices(2, 5);
  EXPECT_EQ(OutlineVertices(s).size(), 4u);
}

TEST(Bounds, PerKind) {
  FixedMeasurer m;
  Annotation pen = Shape(kAnnotPen, 0, 0, 0, 0);
  // The box comes from the points, grown by 2 on each side for the stroke, and not from the
  // zero-sized rectangle given to Shape.
  pen.points = {{10, 10}, {20, 30}};
  ShotRect b = AnnotationBounds(pen, m);
  EXPECT_FLOAT_EQ(b.left, 8);
  EXPECT_FLOAT_EQ(b.top, 8);
  EXPECT_FLOAT_EQ(b.right, 22);
  EXPECT_FLOAT_EQ(b.bottom, 32);
  Annotation text = BlankAnnotation({5, 7});
  text.type = kAnnotText;
  b = AnnotationBounds(text, m);
  // An empty text would measure zero wide, so minimums apply: 0.4 * 28 = 11.2 wide and 1.2 * 28 =
  // 33.6 high. Two lines measure 56 high, above the minimum, and are taken as they are.
  EXPECT_NEAR(b.Width(), 11.2f, 1e-4f);
  EXPECT_NEAR(b.Height(), 33.6f, 1e-4f);
  text.text = L"abcdefghij\nk";
  b = AnnotationBounds(text, m);
  EXPECT_NEAR(b.Width(), 0.3f * 28 * 10, 1e-3f);
  EXPECT_NEAR(b.Height(), 56, 1e-3f);
  Annotation badge = BlankAnnotation({50, 50});
  badge.type = kAnnotNumber;
  badge.width = 2;
  badge.size = 24;
  // Text "1" is 7.2 wide: max(3.6 + 8.64, 18.72) + 1.
  EXPECT_NEAR(BadgeRadius(badge, m), 19.72f, 1e-4f);
  b = AnnotationBounds(badge, m);
  EXPECT_NEAR(b.left, 50 - 19.72f, 1e-4f);
  // Drawn from the bottom right to the top left: the bounds must come out sorted although x1 and
  // y1 are the larger values.
  Annotation rect = Shape(kAnnotRect, 30, 40, 10, 20);
  b = AnnotationBounds(rect, m);
  EXPECT_FLOAT_EQ(b.left, 10);
  EXPECT_FLOAT_EQ(b.bottom, 40);
}

TEST(NumberTexts, Numberings) {
  // Zero counts as one in all five numberings. Letters have no zero digit: after z (26) comes aa
  // (27), and after zz (26 * 26 + 26 = 702) comes aaa. Roman numerals end at 3999; from 4000 the
  // plain digits are used.
  struct Case {
    int value, numbering;
    const wchar_t* text;
  } cases[] = {{0, 0, L"1"},     {0, 1, L"a"},     {0, 2, L"A"},        {0, 3, L"i"},    {0, 4, L"I"},
               {26, 1, L"z"},    {27, 1, L"aa"},   {702, 1, L"zz"},     {703, 2, L"AAA"}, {1994, 4, L"MCMXCIV"},
               {1994, 3, L"mcmxciv"}, {3999, 4, L"MMMCMXCIX"}, {4000, 4, L"4000"}, {42, 0, L"42"}};
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.value, c.numbering), c.text) << c.value << "/" << c.numbering;
}

TEST_F(Editor, HitTestPerKindAndZoom) {
  Annotation unfilled = Shape(kAnnotRect, 10, 10, 110, 60);
  Annotation filled = unfilled;
  filled.fill = 2;
  Annotation turned = unfilled;
  turned.rotation = kPi / 2;
  Annotation arrow = Shape(kAnnotArrow, 0, 100, 200, 100);
  Annotation line = Shape(kAnnotLine, 0, 100, 200, 100);
  // Points in pairs just inside and just outside a limit pin the reach. For the rectangle's edge
  // it is 2 + 6 / zoom: 8 image pixels at zoom 1 and 5 at zoom 2. The 6 stays constant on the
  // screen, while the 2 belongs to the drawing and scales with it. The turned rectangle covers x
  // 35 to 85 and y -15 to 85, so its old top edge at y 10 is now well inside it. The arrow's reach
  // ends between 9.6 and 9.7, wider than the line's 8.
  struct Case {
    const char* name;
    Annotation a;
    float zoom;
    ShotPoint p;
    bool hit;
  } cases[] = {
      {"edge reach", unfilled, 1, {60, 18}, true},
      {"just past the reach", unfilled, 1, {60, 18.01f}, false},
      {"inside an unfilled rect", unfilled, 1, {60, 35}, false},
      {"inside a filled rect", filled, 1, {60, 35}, true},
      {"filled rect reach", filled, 1, {60, 18}, true},
      {"edge reach at zoom 2", unfilled, 2, {60, 15}, true},
      {"past the reach at zoom 2", unfilled, 2, {60, 15.01f}, false},
      {"zoom 1 reach at zoom 2", unfilled, 2, {60, 18}, false},
      {"rotated: the drawn edge", turned, 1, {50, -15}, true},
      {"rotated: the unrotated edge", turned, 1, {50, 10}, false},
      {"arrow tolerance", arrow, 1, {100, 109.6f}, true},
      {"past the arrow tolerance", arrow, 1, {100, 109.7f}, false},
      {"line tolerance", line, 1, {100, 108}, true},
      {"past the line tolerance", line, 1, {100, 108.1f}, false},
  };
  for (const auto& c : cases) {
    ed.annotations = {c.a};
    ed.zoom = c.zoom;
    EXPECT_EQ(ed.HitTest(c.p), c.hit ? 0 : -1) << c.name;
  }
}

TEST_F(Editor, HitTestOtherKindsAndOrder) {
  Annotation pen = Shape(kAnnotPen, 0, 0, 0, 0);
  // A pen stroke of one point has no segment but must still be hit as a dot.
  pen.points = {{10, 10}};
  Annotation ellipse = Shape(kAnnotEllipse, 0, 0, 100, 50);
  Annotation text = BlankAnnotation({200, 200});
  text.type = kAnnotText;
  ed.annotations = {pen};
  EXPECT_EQ(ed.HitTest({18, 10}), 0);  // 2 + 6
  EXPECT_EQ(ed.HitTest({18.1f, 10}), -1);
  ed.annotations = {ellipse};
  EXPECT_EQ(ed.HitTest({50, 7}), 0);    // ring reach 8 from the top
  EXPECT_EQ(ed.HitTest({50, 25}), -1);  // centre
  ed.annotations = {text};
  // Even an empty text can be hit, through its minimum box: (197, 198) is within 4 of the corner
  // at (200, 200), while x 195 is 5 away.
  EXPECT_EQ(ed.HitTest({197, 198}), 0);  // grown by 4
  EXPECT_EQ(ed.HitTest({195, 198}), -1);
  // Later entries are hit first.
  Annotation a = Shape(kAnnotRect, 0, 0, 100, 100);
  a.fill = 1;
  // Both are filled and lie on the same spot, so the order alone decides which index is returned.
  ed.annotations = {a, a};
  EXPECT_EQ(ed.HitTest({50, 50}), 1);
}

TEST_F(Editor, Handles) {
  ed.annotations = {Shape(kAnnotRect, 10, 10, 110, 60)};
  EXPECT_EQ(ed.HandleAt({60, -18}), -1);  // nothing selected
  ed.selected = 0;
  // The rotation handle, code 10, sits 28 / zoom above the middle of the top edge: 10 - 28 = -18.
  // Corners return their index in the order of RotatedCorners, and -1 means no handle.
  EXPECT_EQ(ed.HandleAt({60, -18}), 10);
  EXPECT_EQ(ed.HandleAt({110, 60}), 2);
  // The tolerance is 9 / zoom on each axis, a square and not a circle: (19, 19) is 9 off both ways
  // from the corner (10, 10) and still counts, although the straight distance is over 12.
  EXPECT_EQ(ed.HandleAt({19, 19}), 0);
  EXPECT_EQ(ed.HandleAt({19.5f, 19}), -1);
  // While a text is being edited the handles are out of reach, even on a selected annotation.
  ed.textEditIndex = 0;
  EXPECT_EQ(ed.HandleAt({110, 60}), -1);
  ed.textEditIndex = -1;
  // The rotation handle comes before the corners: a box so small that both are near.
  ed.annotations = {Shape(kAnnotRect, 0, 0, 4, 4)};
  ed.zoom = 4;  // handle 7 above, tolerance 2.25
  EXPECT_EQ(ed.HandleAt({2, -7}), 10);
  ed.zoom = 1;
  Annotation line = Shape(kAnnotLine, 0, 0, 50, 0);
  ed.annotations = {line};
  // A line has its two ends as handles, 0 and 1, instead of four corners.
  EXPECT_EQ(ed.HandleAt({1, 1}), 0);
  EXPECT_EQ(ed.HandleAt({50, 0}), 1);
  Annotation pen = Shape(kAnnotPen, 0, 0, 0, 0);
  pen.points = {{0, 0}, {50, 0}};
  Annotation badge = BlankAnnotation({0, 0});
  badge.type = kAnnotNumber;
  // Pens and badges offer no handles, even directly on their points; index 0 is still selected
  // here, so the kind is the reason.
  for (const Annotation& a : {pen, badge}) {
    ed.annotations = {a};
    EXPECT_EQ(ed.HandleAt({0, 0}), -1);
    EXPECT_EQ(ed.HandleAt({50, 0}), -1);
  }
}

// Vertices are in fractions of the box, clockwise from the top left. Both control points of a
// vertex lie on the vertex itself, which makes the edges straight.
Annotation SquareShape(float size) {
  Annotation s = Shape(kAnnotShape, 0, 0, size, size);
  s.customShape = true;
  auto c = [](float x, float y) { return ShapeVertex{x, y, x, y, x, y, false}; };
  s.vertices = {c(0, 0), c(1, 0), c(1, 1), c(0, 1)};
  return s;
}

TEST(Vertices, NormaliseAfterADragOutside) {
  Annotation s = SquareShape(100);
  // The control points move along with the vertex, or the corner's edges would bend and the bounds
  // would no longer be those of a plain polygon.
  s.vertices[1].x = s.vertices[1].inX = s.vertices[1].outX = 1.5f;
  NormaliseVertices(s);
  EXPECT_NEAR(s.x1, 0, 1e-3f);
  EXPECT_NEAR(s.y1, 0, 1e-3f);
  EXPECT_NEAR(s.x2, 150, 1e-3f);
  EXPECT_NEAR(s.y2, 100, 1e-3f);
  // The box grew from 100 to 150 wide, so the fractions are rescaled to keep the points in place:
  // x 1 becomes 1 / 1.5 = 0.6667, and the dragged 1.5 becomes 1.
  ExpectPoint({s.vertices[2].x, s.vertices[2].y}, 0.6667f, 1, 1e-4f);
  ExpectPoint({s.vertices[1].x, s.vertices[1].y}, 1, 0, 1e-4f);

  FixedMeasurer m;
  Annotation r = SquareShape(100);
  r.rotation = kPi / 2;
  r.vertices[1].x = r.vertices[1].inX = r.vertices[1].outX = 1.5f;
  std::vector<ShotPoint> before;
  for (const auto& v : r.vertices) before.push_back(VertexToImage(r, {v.x, v.y}, m));
  NormaliseVertices(r);
  // Growing the box moves the centre it turns about, so the box must shift to keep the drawing
  // still. The new local centre is 25 to the right of the old one (50, 50); turned by 90 degrees
  // that is 25 down, so the centre is (50, 75). A box of 150 x 100 around it runs from (-25, 25)
  // to (125, 125).
  EXPECT_NEAR(r.x1, -25, 1e-3f);
  EXPECT_NEAR(r.y1, 25, 1e-3f);
  EXPECT_NEAR(r.x2, 125, 1e-3f);
  EXPECT_NEAR(r.y2, 125, 1e-3f);
  for (size_t i = 0; i < r.vertices.size(); ++i) {
    ShotPoint now = VertexToImage(r, {r.vertices[i].x, r.vertices[i].y}, m);
    ExpectPoint(now, before[i].x, before[i].y, 1e-2f);
  }
  // The unit square and a flat outline stay as they are.
  Annotation same = SquareShape(100);
  NormaliseVertices(same);
  EXPECT_FLOAT_EQ(same.x2, 100);
}

TEST_F(Editor, VertexEditingEntersAndLeaves) {
  Annotation rh = Shape(kAnnotShape, 0, 0, 100, 100);
  rh.shapeKind = 2;
  ed.annotations = {rh, Shape(kAnnotRect, 0, 0, 5, 5)};
  ed.BeginVertexEdit(1);  // not a shape
  EXPECT_EQ(ed.vertexEditIndex, -1);
  // Entering selects the shape and writes the outline of its kind into its own vertices, so that
  // they can be edited one by one.
  ed.BeginVertexEdit(0);
  EXPECT_EQ(ed.vertexEditIndex, 0);
  EXPECT_EQ(ed.selected, 0);
  EXPECT_TRUE(ed.annotations[0].customShape);
  EXPECT_EQ(ed.annotations[0].vertices.size(), 4u);
  ed.EndVertexEdit();
  EXPECT_EQ(ed.vertexEditIndex, -1);
  EXPECT_EQ(ed.selectedVertex, -1);
}

TEST_F(Editor, DoublePressOnAStraightEdgeInsertsUnderThePointer) {
  Annotation rh = Shape(kAnnotShape, 0, 0, 100, 100);
  rh.shapeKind = 2;
  ed.annotations = {rh};
  ed.BeginVertexEdit(0);
  // The press is taken, so the return value says that vertex editing handled it, not that the
  // shape changed.
  EXPECT_TRUE(ed.VertexPress({65, 15}, false));  // a single press changes nothing
  EXPECT_EQ(ed.annotations[0].vertices.size(), 4u);
  EXPECT_EQ(snapshots, 0);
  EXPECT_TRUE(ed.VertexPress({65, 15}, true));
  const auto& v = ed.annotations[0].vertices;
  ASSERT_EQ(v.size(), 5u);
  // The edge runs from (50, 0) to (100, 50). The pointer is 0.3 of the way along it, and the new
  // vertex lands at 0.3125: 0.5 + 0.5 * 0.3125 = 0.65625.
  ExpectPoint({v[1].x, v[1].y}, 0.65625f, 0.15625f, 1e-5f);
  EXPECT_FALSE(v[1].smooth);
  EXPECT_EQ(ed.selectedVertex, 1);
  EXPECT_EQ(snapshots, 1);
}

TEST_F(Editor, DoublePressOnACurveKeepsItsShape) {
  Annotation c = Shape(kAnnotShape, 0, 0, 100, 100);
  c.customShape = true;
  c.vertices = {ShapeVertex{0, 0.5f, 0, 0.8f, 0, 0.2f, true}, ShapeVertex{1, 0.5f, 1, 0.2f, 1, 0.8f, true}};
  FixedMeasurer m;
  // A copy, because the insertion changes the control points of the vertices on both sides of the
  // new one.
  const auto old = c.vertices;
  auto onOld = [&](float t) {
    return CubicBezierPoint({old[0].x, old[0].y}, {old[0].outX, old[0].outY}, {old[1].inX, old[1].inY},
                            {old[1].x, old[1].y}, t);
  };
  ShotPoint top = onOld(0.5f);
  ed.annotations = {c};
  ed.BeginVertexEdit(0);
  ASSERT_TRUE(ed.VertexPress({top.x * 100, top.y * 100}, true));
  const auto& v = ed.annotations[0].vertices;
  ASSERT_EQ(v.size(), 3u);
  EXPECT_TRUE(v[1].smooth);
  // Both halves together trace the old curve.
  for (float t : {0.1f, 0.3f}) {
    ShotPoint half = CubicBezierPoint({v[0].x, v[0].y}, {v[0].outX, v[0].outY}, {v[1].inX, v[1].inY},
                                      {v[1].x, v[1].y}, t);
    float best = 1e9f;
    // The same t means different places on the half and on the whole curve, so the nearest of 1001
    // samples of the old curve is sought. The limit of 2e-3 is in box fractions, 0.2 pixels here.
    for (int j = 0; j <= 1000; ++j) {
      ShotPoint o = onOld(j / 1000.f);
      best = std::min(best, std::hypot(o.x - half.x, o.y - half.y));
    }
    EXPECT_LT(best, 2e-3f);
  }
  (void)m;
}

TEST_F(Editor, PressesOnVerticesAndAway) {
  ed.annotations = {SquareShape(100)};
  ed.BeginVertexEdit(0);
  // One pixel off the corner (100, 100) is near enough to select it and start a drag.
  EXPECT_TRUE(ed.VertexPress({101, 99}, false));
  EXPECT_EQ(ed.selectedVertex, 2);
  EXPECT_TRUE(ed.vertexDragging);
  ed.VertexDrag({150, 100}, false);
  ed.EndVertexDrag();
  // After the drag the box has widened to hold the vertex that was pulled out to x 150.
  EXPECT_NEAR(ed.annotations[0].x2, 150, 1e-3f);
  // A double press on a corner makes it smooth; again makes it a corner.
  EXPECT_TRUE(ed.VertexPress({0, 0}, true));
  EXPECT_TRUE(ed.annotations[0].vertices[0].smooth);
  // The drag and the double press have together taken one snapshot.
  EXPECT_EQ(snapshots, 1);
  EXPECT_TRUE(ed.VertexPress({ed.annotations[0].x1, ed.annotations[0].y1}, true));
  // Inside, away from the outline: deselects and takes the press.
  ed.selectedVertex = 1;
  // Taking the press keeps it from falling through to whatever else a press on the canvas would
  // do; the press outside, below, is left to the caller.
  EXPECT_TRUE(ed.VertexPress({60, 50}, false));
  EXPECT_EQ(ed.selectedVertex, -1);
  // Outside: not taken.
  EXPECT_FALSE(ed.VertexPress({400, 400}, false));
}

TEST_F(Editor, ControlPointDragsMirrorUnlessAlt) {
  Annotation s = SquareShape(100);
  s.vertices[0] = ShapeVertex{0, 0, -0.1f, 0.1f, 0.1f, -0.1f, true};
  ed.annotations = {s};
  ed.BeginVertexEdit(0);
  // The controls belong to the selected vertex, so it must be selected before one of them can be
  // grabbed.
  ed.selectedVertex = 0;
  // The outgoing control at (10, -10) in image pixels.
  ASSERT_TRUE(ed.VertexPress({10, -10}, false));
  EXPECT_TRUE(ed.vertexDragControl);
  EXPECT_EQ(ed.selectedControl, 1);
  ed.VertexDrag({20, 0}, false);
  const ShapeVertex& v = ed.annotations[0].vertices[0];
  // Moving the outgoing control to (0.2, 0) puts the incoming one opposite, at (-0.2, 0), since
  // the vertex is at the origin. With Alt, below, the link is broken and the vertex stops being
  // smooth.
  EXPECT_NEAR(v.outX, 0.2f, 1e-3f);
  EXPECT_NEAR(v.inX, -0.2f, 1e-3f);
  EXPECT_TRUE(v.smooth);
  ed.VertexDrag({20, 10}, true);
  EXPECT_NEAR(ed.annotations[0].vertices[0].inX, -0.2f, 1e-3f);
  EXPECT_FALSE(ed.annotations[0].vertices[0].smooth);
}

TEST_F(Editor, DeletingNeedsFourVertices) {
  Annotation tri = Shape(kAnnotShape, 0, 0, 100, 100);
  tri.shapeKind = 1;
  tri.sides = 3;
  ed.annotations = {tri};
  ed.BeginVertexEdit(0);
  ed.selectedVertex = 0;
  // Three vertices are the least an outline may keep, so the call does nothing here and takes no
  // snapshot either.
  ed.DeleteSelectedVertex();
  EXPECT_EQ(ed.annotations[0].vertices.size(), 3u);
  EXPECT_EQ(snapshots, 0);
  // Vertex editing is still on for index 0, so the square put there is edited without another
  // BeginVertexEdit.
  ed.annotations = {SquareShape(100)};
  ed.selectedVertex = 1;
  ed.DeleteSelectedVertex();
  EXPECT_EQ(ed.annotations[0].vertices.size(), 3u);
  EXPECT_EQ(ed.selectedVertex, -1);
  EXPECT_EQ(snapshots, 1);
}

TEST_F(Editor, FinishFreehand) {
  Annotation s = Shape(kAnnotShape, 0, 0, 0, 0);
  s.shapeKind = 11;
  // A hand-drawn square of nine points. The middles of the sides add nothing to the outline and
  // are dropped, and the end at (0, 2) closes onto the start, which leaves four vertices.
  s.points = {{0, 0}, {50, 0}, {100, 0}, {100, 50}, {100, 100}, {50, 100}, {0, 100}, {0, 50}, {0, 2}};
  ed.FinishFreehand(s);
  ASSERT_TRUE(s.customShape);
  ASSERT_EQ(s.vertices.size(), 4u);
  ExpectPoint({s.vertices[0].x, s.vertices[0].y}, 0, 0);
  ExpectPoint({s.vertices[1].x, s.vertices[1].y}, 1, 0);
  ExpectPoint({s.vertices[2].x, s.vertices[2].y}, 1, 1);
  ExpectPoint({s.vertices[3].x, s.vertices[3].y}, 0, 1);
  // The tangent follows the neighbours, a sixth of the way from the previous vertex to the next:
  // ((1, 0) - (0, 1)) / 6 = (0.1667, -0.1667). The incoming control lies that far behind the
  // vertex.
  ExpectPoint({s.vertices[0].inX, s.vertices[0].inY}, -0.1667f, 0.1667f, 1e-4f);
  EXPECT_TRUE(s.vertices[0].smooth);
  EXPECT_TRUE(s.points.empty());
  EXPECT_FLOAT_EQ(s.x2, 100);
  // Strokes too short or too thin to span a usable box are refused, and the annotation gets no
  // outline of its own.
  struct Case {
    const char* name;
    std::vector<ShotPoint> points;
  } none[] = {{"two points", {{0, 0}, {100, 100}}},
              {"under 2 px wide", {{0, 0}, {1, 50}, {1.5f, 100}, {0, 60}}},
              {"under 2 px high", {{0, 0}, {50, 1}, {100, 1.5f}, {60, 0}}}};
  for (const auto& c : none) {
    Annotation t = Shape(kAnnotShape, 0, 0, 0, 0);
    t.points = c.points;
    ed.FinishFreehand(t);
    EXPECT_FALSE(t.customShape) << c.name;
  }
}

TEST(Canvas, FitCentreAndClamp) {
  // A small image in a large window stays at 100 %, centred.
  CanvasGeometry g = ComputeCanvas(1200, 900, 1, false, 300, 200, 0, 0, 0);
  EXPECT_FLOAT_EQ(g.zoom, 1);
  EXPECT_FLOAT_EQ(g.origin.x, (16 + 1184) / 2.f - 150);
  EXPECT_FLOAT_EQ(g.canvas.top, 114);
  // Fit shrinks a large one.
  g = ComputeCanvas(1200, 900, 1, false, 3000, 1000, 0, 0, 0);
  // Zoom 0 asks for a fit: the canvas is 1200 less a margin of 16 on both sides, 1168, and the
  // width is the tighter limit.
  EXPECT_FLOAT_EQ(g.zoom, 1168.f / 3000);
  // Zoomed in: panning stops at the image's edge; the other axis stays centred.
  g = ComputeCanvas(1200, 900, 1, false, 3000, 100, 1, 10, 0);
  // The requested centre x of 10 would show empty canvas left of the image, so it is held at half
  // the canvas, 1168 / 2. The image's 100 pixels of height fit, so the requested y is ignored for
  // the middle, 50.
  EXPECT_FLOAT_EQ(g.centre.x, 584);
  EXPECT_FLOAT_EQ(g.centre.y, 50);
  g = ComputeCanvas(1200, 900, 1, false, 3000, 100, 1, 2900, 0);
  EXPECT_FLOAT_EQ(g.centre.x, 3000 - 584);
  // The sticker panel narrows the canvas.
  g = ComputeCanvas(1200, 900, 2, true, 300, 200, 1, 0, 0);
  // At scale 2 the margin is 32 and the panel takes 528 more, 264 before scaling.
  EXPECT_FLOAT_EQ(g.canvas.right, 1200 - 32 - 528);
  ShotPoint q = g.ImageToClient({10, 20});
  ExpectPoint(g.ClientToImage(q), 10, 20);
}

TEST(ArrowLayouts, HeadSizeAndPullIn) {
  Annotation a = Shape(kAnnotArrow, 0, 0, 100, 0);
  a.headSize = 18;
  ArrowLayout l = LayoutArrow(a);
  EXPECT_TRUE(l.draw);
  EXPECT_FLOAT_EQ(l.head, 18);
  // The line stops 0.85 of a head short of the tip, so its blunt end stays hidden beneath the
  // head.
  EXPECT_NEAR(l.lineEnd.x, 100 - 0.85f * 18, 1e-4f);
  EXPECT_FLOAT_EQ(l.lineStart.x, 0);
  a.startHead = 1;
  a.x2 = 10;
  l = LayoutArrow(a);
  // The head is limited to the arrow's length of 10. With heads at both ends the line would start
  // at 8.5 and end at 1.5, so there is none to draw; under a pixel of length the arrow is dropped
  // altogether.
  EXPECT_FLOAT_EQ(l.head, 10);
  EXPECT_NEAR(l.lineStart.x, 8.5f, 1e-4f);
  EXPECT_FALSE(l.drawLine);
  a.x2 = 0.9f;
  EXPECT_FALSE(LayoutArrow(a).draw);
  Annotation line = Shape(kAnnotLine, 0, 0, 100, 0);
  line.headSize = 18;
  EXPECT_FLOAT_EQ(LayoutArrow(line).lineEnd.x, 100);  // lines have no heads
}

TEST(Dashes, SplitAcrossACorner) {
  std::vector<D2D1_POINT_2F> l = {{0, 0}, {3, 0}, {3, 10}};
  // The pattern runs on around the corner. The path is 13 long: the first dash covers 0 to 4 and
  // bends at (3, 0), the second covers 6 to 10, and the third starts at 12 and is cut short by the
  // end of the path.
  auto d = SplitDashes(l, {4, 2});
  ASSERT_EQ(d.size(), 3u);
  ASSERT_EQ(d[0].size(), 3u);
  EXPECT_FLOAT_EQ(d[0][1].x, 3);
  EXPECT_FLOAT_EQ(d[0][2].y, 1);
  EXPECT_FLOAT_EQ(d[1].front().y, 3);
  EXPECT_FLOAT_EQ(d[1].back().y, 7);
  EXPECT_FLOAT_EQ(d[2].front().y, 9);
  EXPECT_FLOAT_EQ(d[2].back().y, 10);
  // Dashes of a line type in the width's multiples.
  EXPECT_EQ(LineTypeDashes(0).size(), 0u);
  EXPECT_EQ(LineTypeDashes(5).size(), 6u);
}

TEST(Tiles, EdgeToEdgeWithinTheLimit) {
  // The second tile starts exactly where the first ends and takes the remaining 13615 rows, so
  // there is neither a gap nor an overlap.
  auto t = ScreenshotTiles(1000, 29999, 16384);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].h, 16384);
  EXPECT_EQ(t[1].y, 16384);
  EXPECT_EQ(t[1].h, 29999 - 16384);
  t = ScreenshotTiles(20000, 10, 16384);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1].x, 16384);
  EXPECT_EQ(t[1].w, 20000 - 16384);
}

TEST(Pixelation, LayoutRoundsClampsAndBlocks) {
  PixelateGrid g;
  // The box is brought to whole pixels and held inside the 35 x 100 image, giving 35 x 26 pixels.
  // The block count is rounded as well, so blocks stretch or shrink a little to fill the box
  // exactly.
  ASSERT_TRUE(PixelateLayout({-10.5f, 5.2f, 40.2f, 30.9f}, 35, 100, 12, g));
  EXPECT_EQ(g.left, 0);
  EXPECT_EQ(g.top, 5);
  EXPECT_EQ(g.right, 35);
  EXPECT_EQ(g.bottom, 31);
  EXPECT_EQ(g.columns, 3);  // round(35 / 12)
  EXPECT_EQ(g.rows, 2);     // round(26 / 12)
  ASSERT_TRUE(PixelateLayout({0, 0, 10, 10}, 100, 100, 1, g));
  EXPECT_EQ(g.columns, 5);  // blocks of 2 under size 2
  // From 99 to the image's edge at 100 a single column is left, too narrow to pixelate.
  EXPECT_FALSE(PixelateLayout({99.2f, 0, 120, 50}, 100, 100, 12, g));
}

TEST(NeverOpened, OpenFailsAndKeepsThePaths) {
  ShotEditor ed;
  EXPECT_FALSE(ed.Open(L"C:\\a.png", L"C:\\out"));
  EXPECT_EQ(ed.imagePath, L"C:\\a.png");
  EXPECT_EQ(ed.saveFolder, L"C:\\out");
  EXPECT_EQ(ed.tool, ShotTool::Arrow);
  EXPECT_EQ(ed.nextNumber, 1);
  EXPECT_EQ(ed.selected, -1);
  // Zero is also the value that ComputeCanvas takes as a request to fit.
  EXPECT_FLOAT_EQ(ed.zoom, 0);
  EXPECT_TRUE(ed.caretVisible);
}

}  // namespace
