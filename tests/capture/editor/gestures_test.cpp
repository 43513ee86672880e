// The editor's pointer gestures, scripted on a never-opened editor with its
// client size set (1052 x 653 at s 1, so the canvas shows a 600 x 401 image
// at zoom 1 with whole-pixel client positions). Points are image pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "capture/editor/editor_fixture.h"
#include "capture/editor/editor_ini.h"
#include "capture/editor/gestures/drag.h"
#include "capture/editor/text_layout.h"
#include "capture/shot_editor.h"
#include "gfx/toast_image.h"
#include "support/desktop_support.h"
#include "support/gfx_fixture.h"
#include "support/test_support.h"

namespace {

using namespace editortest;

// Sends scripted mouse messages to ShotEditor::OnMouse and checks what a gesture leaves in
// annotations, selected, dragMode and the undo and redo stacks. The fixture maps image points
// through the current Canvas() when it sends them, so after a crop or a zoom the same image point
// lands on another client pixel. A gesture runs as press, moves and release. Some tests call
// MoveDrag, HandleDrag or MousePress directly, because a client pixel cannot carry the fractional
// points they need. Undo steps are counted closely, since a gesture that changes nothing must not
// leave a snapshot.
std::shared_ptr<ToastImage> Blank(int w, int h) {
  auto img = std::make_shared<ToastImage>();
  img->width = w;
  img->height = h;
  img->pixels.assign(static_cast<size_t>(w) * h, 0xFF808080u);
  return img;
}

EditorModifiers Shift() {
  EditorModifiers m;
  m.shift = true;
  return m;
}

struct Gestures : EditorTest {
  void SetUp() override {
    // The base comes first: it supplies the measurer and zoom 1, on which the canvas geometry
    // depends.
    EditorTest::SetUp();
    // No window reports a size here, so the client size and scale are set by hand.
    ed.width = 1052;
    ed.height = 653;
    ed.s = 1;
    ed.SetImage(Blank(600, 401));
  }
  // Client position of an image point (whole pixels in this set-up).
  POINT Client(float x, float y) const {
    // Messages carry whole pixels, so the position is rounded. A point such as 133.6 therefore
    // reaches the editor up to half a pixel away.
    ShotPoint q = ed.Canvas().ImageToClient({x, y});
    return {static_cast<LONG>(std::lround(q.x)), static_cast<LONG>(std::lround(q.y))};
  }
  void Send(UINT msg, float x, float y, EditorModifiers mods = {}) {
    POINT c = Client(x, y);
    ed.OnMouse(msg, 0, c.x, c.y, mods);
  }
  void Drag(float x0, float y0, float x1, float y1, EditorModifiers mods = {}) {
    // One move straight to the end point: tools that collect points along the way need their own
    // moves.
    Send(WM_LBUTTONDOWN, x0, y0, mods);
    Send(WM_MOUSEMOVE, x1, y1, mods);
    Send(WM_LBUTTONUP, x1, y1, mods);
  }
  // A selected annotation, as a select-tool press would leave it.
  int Place(const Annotation& a) {
    // Adds the annotation without an undo snapshot, so a test that counts steps afterwards still
    // starts from an empty stack.
    ed.annotations.push_back(a);
    ed.selected = static_cast<int>(ed.annotations.size()) - 1;
    return ed.selected;
  }
  const Annotation& Last() const { return ed.annotations.back(); }
};

TEST_F(Gestures, SetUpMapsImagePointsToWholeClientPixels) {
  const CanvasGeometry g = ed.Canvas();
  // If the origin fell between pixels, Client would shift points by a fraction and the exact
  // coordinate checks in other tests would fail.
  EXPECT_FLOAT_EQ(g.zoom, 1);
  EXPECT_FLOAT_EQ(g.origin.x, std::round(g.origin.x));
  EXPECT_FLOAT_EQ(g.origin.y, std::round(g.origin.y));
}

TEST_F(Gestures, RectangleClickWithoutDragCreatesNothingAndKeepsHistory) {
  ed.tool = ShotTool::Rect;
  Drag(10, 10, 60, 40);
  Drag(100, 100, 160, 140);
  ed.Undo();  // one undo step and one redo step to keep
  ASSERT_EQ(ed.annotations.size(), 1u);
  ASSERT_EQ(ed.undoStack.size(), 1u);
  ASSERT_EQ(ed.redoStack.size(), 1u);
  // A press and release on one spot must drop the annotation and its snapshot, and must also leave
  // the redo step, which a finished drawing would clear.
  Send(WM_LBUTTONDOWN, 300, 200);
  Send(WM_LBUTTONUP, 300, 200);
  EXPECT_EQ(ed.annotations.size(), 1u);
  EXPECT_EQ(ed.undoStack.size(), 1u);
  EXPECT_EQ(ed.redoStack.size(), 1u);
  EXPECT_EQ(ed.selected, -1);
  EXPECT_EQ(ed.dragMode, DragMode::None);
  // A drag of 3 px is still a click.
  Drag(300, 200, 302, 202);
  EXPECT_EQ(ed.annotations.size(), 1u);
  EXPECT_EQ(ed.undoStack.size(), 1u);
}

TEST_F(Gestures, RectangleDrawnUpLeftIsNormalisedAndSelected) {
  ed.tool = ShotTool::Rect;
  // Drawn from the bottom right to the top left: the release must swap the ends so that x1 <= x2
  // and y1 <= y2.
  Drag(200, 150, 100, 50);
  ASSERT_EQ(ed.annotations.size(), 1u);
  const Annotation& a = Last();
  EXPECT_EQ(a.type, kAnnotRect);
  EXPECT_FLOAT_EQ(a.x1, 100);
  EXPECT_FLOAT_EQ(a.y1, 50);
  EXPECT_FLOAT_EQ(a.x2, 200);
  EXPECT_FLOAT_EQ(a.y2, 150);
  EXPECT_EQ(ed.selected, 0);
  EXPECT_EQ(ed.undoStack.size(), 1u);
}

TEST_F(Gestures, ShiftMakesBoxesSquareAndLinesSnap) {
  // Boxes take the longer side for both, so (100, 30) becomes 100 x 100. Lines keep their length
  // and turn to the nearest 45 degrees: (100, 30) is 104.403 long at 16.7 degrees and goes to 0,
  // and (50, 52) is 72.14 long at 46.1 degrees and goes to (51.01, 51.01).
  struct Case {
    ShotTool tool;
    ShotPoint end;
    ShotPoint want;
  } cases[] = {
      {ShotTool::Rect, {100, 30}, {100, 100}},
      {ShotTool::Ellipse, {40, 90}, {90, 90}},
      {ShotTool::Arrow, {100, 30}, {104.403f, 0}},
      {ShotTool::Line, {50, 52}, {51.0f, 51.0f}},
      {ShotTool::Line, {3, 80}, {0, 80.056f}},
  };
  for (const Case& c : cases) {
    ed.annotations.clear();
    ed.tool = c.tool;
    Send(WM_LBUTTONDOWN, 0, 0, Shift());
    Send(WM_MOUSEMOVE, c.end.x, c.end.y, Shift());
    // Copied before the release, so the constraint is checked while the shape is still being
    // drawn.
    const Annotation a = Last();
    Send(WM_LBUTTONUP, c.end.x, c.end.y, Shift());
    EXPECT_NEAR(a.x2, c.want.x, 0.01f) << static_cast<int>(c.tool) << " to " << c.end.x << "," << c.end.y;
    EXPECT_NEAR(a.y2, c.want.y, 0.01f) << static_cast<int>(c.tool) << " to " << c.end.x << "," << c.end.y;
  }
}

TEST_F(Gestures, PenKeepsPointsApartAndIsNotSelected) {
  for (float zoom : {1.f, 2.f}) {
    ed.annotations.clear();
    ed.zoom = zoom;
    ed.tool = ShotTool::Pen;
    const CanvasGeometry g = ed.Canvas();
    POINT start = Client(50, 50);
    ed.OnMouse(WM_LBUTTONDOWN, 0, start.x, start.y, {});
    // The pointer moves one pixel to the right at a time with a small wobble, so steps come out
    // 1.41 or 2.24 pixels long and the short ones must be skipped. The least distance is 1.5
    // client pixels, which at zoom 2 is 0.75 image pixels.
    for (int i = 1; i <= 40; ++i) ed.OnMouse(WM_MOUSEMOVE, 0, start.x + i, start.y + (i % 3), {});
    ed.OnMouse(WM_LBUTTONUP, 0, start.x + 40, start.y, {});
    ASSERT_EQ(ed.annotations.size(), 1u);
    const auto& pts = Last().points;
    ASSERT_GT(pts.size(), 5u) << zoom;
    for (size_t i = 1; i < pts.size(); ++i)
      EXPECT_GE(std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y), 1.5f / g.zoom - 1e-4f) << zoom;
    EXPECT_EQ(ed.selected, -1);
  }
}

TEST_F(Gestures, MarkerWithShiftIsStraight) {
  ed.tool = ShotTool::Marker;
  Send(WM_LBUTTONDOWN, 20, 20, Shift());
  for (int i = 1; i <= 10; ++i) Send(WM_MOUSEMOVE, 20.f + 10 * i, 20.f + i, Shift());
  Send(WM_LBUTTONUP, 120, 30, Shift());
  ASSERT_EQ(ed.annotations.size(), 1u);
  // With Shift, later moves replace the end point instead of adding to the stroke, so ten moves
  // leave two points. The end stays at y 30: the 5.7 degree slope is not snapped to level.
  ASSERT_EQ(Last().points.size(), 2u);
  EXPECT_FLOAT_EQ(Last().points[0].x, 20);
  EXPECT_FLOAT_EQ(Last().points[1].x, 120);
  EXPECT_FLOAT_EQ(Last().points[1].y, 30);
}

TEST_F(Gestures, FreehandShapeBecomesAnOutlineOrNothing) {
  ed.tool = ShotTool::Shape;
  // With this kind the Shape tool follows the pointer and makes an outline from the path at the
  // release.
  ed.style.shapeKind = 11;
  // A circle of radius 60 about (300, 200).
  Send(WM_LBUTTONDOWN, 360, 200);
  // Steps of 7.5 degrees, close to 8 pixels apart, ending where the press was, so the path closes
  // on itself.
  for (int i = 1; i <= 48; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / 48;
    Send(WM_MOUSEMOVE, 300 + 60 * std::cos(a), 200 + 60 * std::sin(a));
  }
  Send(WM_LBUTTONUP, 360, 200);
  ASSERT_EQ(ed.annotations.size(), 1u);
  EXPECT_TRUE(Last().customShape);
  EXPECT_GE(Last().vertices.size(), 3u);
  EXPECT_NEAR(Last().x1, 240, 2);
  EXPECT_NEAR(Last().x2, 360, 2);
  EXPECT_EQ(ed.selected, 0);
  EXPECT_EQ(ed.undoStack.size(), 1u);
  // A dab makes no outline: nothing stays, nor its snapshot.
  Send(WM_LBUTTONDOWN, 100, 100);
  Send(WM_MOUSEMOVE, 101, 100);
  Send(WM_LBUTTONUP, 101, 100);
  EXPECT_EQ(ed.annotations.size(), 1u);
  // The one step left belongs to the circle; the dab's own has been taken back.
  EXPECT_EQ(ed.undoStack.size(), 1u);
  EXPECT_EQ(ed.selected, -1);
}

TEST_F(Gestures, MoveStartsAtTwoPixelsWithOneSnapshot) {
  Annotation r = Shape(kAnnotRect, 100, 100, 200, 160);
  // The press lands well inside the box, 30 pixels from the nearest edge, so the rectangle gets a
  // fill to be hit there.
  r.fill = 1;
  ed.annotations.push_back(r);
  ed.tool = ShotTool::Select;
  Send(WM_LBUTTONDOWN, 150, 130);
  ASSERT_EQ(ed.dragMode, DragMode::Move);
  EXPECT_EQ(ed.selected, 0);
  // Movement counts as a straight distance from the press: 1.9 here and 1.35 in the next call,
  // both under 2.
  ed.MoveDrag({151.9f, 130}, 1);
  EXPECT_FLOAT_EQ(Last().x1, 100);
  EXPECT_TRUE(ed.undoStack.empty());
  ed.MoveDrag({151, 130.9f}, 1);
  EXPECT_TRUE(ed.undoStack.empty());
  ed.MoveDrag({153, 130}, 1);
  // Once past the threshold the box moves by the full 3 pixels; the first 2 are not lost.
  EXPECT_FLOAT_EQ(Last().x1, 103);
  EXPECT_EQ(ed.undoStack.size(), 1u);
  Send(WM_MOUSEMOVE, 160, 140);
  Send(WM_LBUTTONUP, 160, 140);
  // The offset is taken from the press point to the pointer, 10 in x and y, and not added to the
  // earlier 3.
  EXPECT_FLOAT_EQ(Last().x1, 110);
  EXPECT_FLOAT_EQ(Last().y2, 170);
  EXPECT_EQ(ed.undoStack.size(), 1u);
  ed.Undo();
  EXPECT_FLOAT_EQ(ed.annotations[0].x1, 100);
}

TEST_F(Gestures, MoveStopsFollowingAtTheImageEdge) {
  Annotation pen = Shape(kAnnotPen, 0, 0, 0, 0, 6);
  pen.points = {{500, 300}, {550, 320}};
  ed.annotations.push_back(pen);
  ed.tool = ShotTool::Select;
  // The midpoint of the stroke's only segment, so the press hits the line itself.
  Send(WM_LBUTTONDOWN, 525, 310);
  ASSERT_EQ(ed.dragMode, DragMode::Move);
  const POINT beyond = Client(900, 600);  // right of and below the image
  ed.OnMouse(WM_MOUSEMOVE, 0, beyond.x, beyond.y, {});
  ed.OnMouse(WM_LBUTTONUP, 0, beyond.x, beyond.y, {});
  // The pointer is held at the image's corner (600, 401), which gives an offset of 75 and 91. The
  // stroke itself is not held back: its second point ends at (625, 411), outside the image.
  EXPECT_FLOAT_EQ(Last().points[0].x, 500 + (600 - 525));
  EXPECT_FLOAT_EQ(Last().points[0].y, 300 + (401 - 310));
}

TEST_F(Gestures, RotationFollowsThePointerAndSnaps) {
  // The result is origin plus the pointer's angle about the centre minus start, brought into the
  // range above -pi up to and including pi. In the last case pi + pi / 2 - 0 is 3 pi / 2, which
  // becomes -pi / 2. Snapping goes to the nearest 15 degrees.
  struct Case {
    ShotPoint p;
    float start, origin;
    bool snap;
    float want;
  } cases[] = {
      {{10, 0}, 0, 0, false, 0},
      {{0, 10}, 0, 0, false, kPi / 2},
      {{10, 0.004f}, 0, 0, false, 0},  // 0.0004 rad: stored as exactly 0
      {{10, 0.006f}, 0, 0, false, 0.0006f},
      {{10, 2.9f}, 0, 0, true, kPi / 12},  // 16.2 degrees: 15
      {{10, 2.6f}, 0, 0, true, kPi / 12},  // 14.6 degrees
      {{-10, -0.001f}, 0, 0, false, -kPi + 0.0001f},
      {{-10, 0}, 0, 0, false, kPi},  // pi itself stays, -pi is brought to pi
      {{0, -10}, -kPi / 2, 0.25f, false, 0.25f},
      {{0, 10}, 0, kPi, false, -kPi / 2},
  };
  for (const Case& c : cases) {
    float a = DragRotation(c.p, {0, 0}, c.origin, c.start, c.snap);
    EXPECT_NEAR(a, c.want, 1e-4f) << c.p.x << "," << c.p.y;
    EXPECT_GT(a, -kPi);
    EXPECT_LE(a, kPi);
  }
  // The loop allows a difference of 1e-4; this asks for a true zero.
  EXPECT_EQ(DragRotation({10, 0.004f}, {0, 0}, 0, 0, false), 0.f);
}

TEST_F(Gestures, RotationHandleDragTurnsTheRectangle) {
  Place(Shape(kAnnotRect, 200, 200, 300, 260));
  ed.tool = ShotTool::Select;
  // The handle stands above the box, straight up from its centre, so the drag starts at an angle
  // of -90 degrees.
  const ShotPoint h = ed.RotationHandlePoint(Last());
  Send(WM_LBUTTONDOWN, h.x, h.y);
  ASSERT_EQ(ed.dragMode, DragMode::Handle);
  ASSERT_EQ(ed.dragHandle, kHandleRotation);
  // Right of the centre (250, 230): a quarter turn clockwise.
  Send(WM_MOUSEMOVE, 350, 230);
  EXPECT_NEAR(Last().rotation, kPi / 2, 1e-3f);
  // (350, 255) lies 14 degrees below the centre's level. With the quarter turn that makes 104
  // degrees, which Shift snaps to 105.
  Send(WM_MOUSEMOVE, 350, 255, Shift());
  EXPECT_NEAR(Last().rotation, kPi / 2 + kPi / 12, 1e-4f);
  Send(WM_LBUTTONUP, 350, 255);
  EXPECT_EQ(ed.undoStack.size(), 1u);
}

TEST_F(Gestures, RotationHandleAboveTheImageStillTakesThePress) {
  Place(Shape(kAnnotRect, 200, 5, 300, 60));
  ed.tool = ShotTool::Select;
  const ShotPoint h = ed.RotationHandlePoint(Last());
  ASSERT_LT(h.y, 0);
  // Handles have to be tried before the check for a press outside the image; otherwise this press
  // would clear the selection instead of starting a turn.
  Send(WM_LBUTTONDOWN, h.x, h.y);
  EXPECT_EQ(ed.dragMode, DragMode::Handle);
  EXPECT_EQ(ed.selected, 0);
}

TEST_F(Gestures, TextCornerScalesItsSizeWithinLimits) {
  // The size is ratio * 28, rounded to a tenth and held between 4 and 400: 0.5137 gives 14.38 and
  // so 14.4, 0.01 gives 0.28 and so 4, and 100 gives 2800 and so 400. A negative ratio means the
  // pointer crossed the opposite corner, which also ends at 4.
  struct Case {
    float ratio;
    float want;
  } cases[] = {{0.5137f, 14.4f}, {0.01f, 4}, {100, 400}, {1, 28}, {1.5f, 42}, {-3, 4}};
  for (const Case& c : cases) {
    ed.annotations.clear();
    ed.undoStack.clear();
    Annotation t = Shape(kAnnotText, 100, 100, 100, 100);
    t.text = L"Hola";
    t.size = 28;
    Place(t);  // bounds 33.6 x 33.6
    ed.tool = ShotTool::Select;
    Send(WM_LBUTTONDOWN, 133.6f, 133.6f);
    ASSERT_EQ(ed.dragMode, DragMode::Handle);
    ASSERT_EQ(ed.dragHandle, 2);
    // u is the corner that stays and q the one dragged. The point passed below lies on the line
    // through both, at ratio times their distance from u.
    const ShotPoint u{100, 100}, q{133.6f, 133.6f};
    ed.HandleDrag({}, {u.x + c.ratio * (q.x - u.x), u.y + c.ratio * (q.y - u.y)}, false);
    ed.MouseRelease();
    EXPECT_FLOAT_EQ(Last().size, c.want) << c.ratio;
    EXPECT_FLOAT_EQ(ed.style.textSize, c.want) << c.ratio;
    // The opposite corner stays where it was.
    EXPECT_NEAR(Last().x1, 100, 1e-3f) << c.ratio;
    EXPECT_NEAR(Last().y1, 100, 1e-3f) << c.ratio;
  }
}

TEST_F(Gestures, RotatedTextKeepsItsOppositeCorner) {
  Annotation t = Shape(kAnnotText, 100, 100, 100, 100);
  t.text = L"Hola";
  t.size = 28;
  t.rotation = 0.6f;
  Place(t);
  // Corners run clockwise from the top left, 0 to 3, so corner 2 is opposite the dragged corner 0.
  // The box turns about its centre, and growing moves that centre, so the position must be
  // corrected for corner 2 to stay on screen.
  ShotPoint before[4];
  RotatedCorners(Last(), fixed, before);
  ed.tool = ShotTool::Select;
  Send(WM_LBUTTONDOWN, before[0].x, before[0].y);
  ASSERT_EQ(ed.dragHandle, 0);
  ed.HandleDrag({}, {before[0].x - 20, before[0].y - 5}, false);
  ShotPoint after[4];
  RotatedCorners(Last(), fixed, after);
  EXPECT_GT(Last().size, 28);
  EXPECT_NEAR(after[2].x, before[2].x, 1e-3f);
  EXPECT_NEAR(after[2].y, before[2].y, 1e-3f);
}

// A corner drag of a rotated box: the opposite corner stays on screen, with
// and without keeping the aspect (Shift; stickers always).
TEST_F(Gestures, RotatedBoxKeepsItsOppositeCorner) {
  // The drag by (-150, -90) is about -173 across and 28 down in the axes of the box turned by 0.7.
  // The box is 100 wide, so it flips in width but not in height.
  struct Case {
    int32_t type;
    int handle;
    ShotPoint by;
    bool shift;
  } cases[] = {
      {kAnnotRect, 2, {30, 10}, false}, {kAnnotRect, 0, {-12, 25}, false}, {kAnnotEllipse, 1, {15, -40}, true},
      {kAnnotShape, 3, {-5, 5}, false}, {kAnnotSticker, 2, {40, 3}, false}, {kAnnotRect, 2, {-150, -90}, false},
  };
  for (const Case& c : cases) {
    ed.annotations.clear();
    Annotation a = Shape(c.type, 250, 150, 350, 210);
    a.rotation = 0.7f;
    Place(a);
    ShotPoint before[4];
    RotatedCorners(Last(), fixed, before);
    ed.tool = ShotTool::Select;
    // The press is rounded to a client pixel and need only hit the handle; the exact corner is
    // given to HandleDrag afterwards.
    ed.MousePress(Client(before[c.handle].x, before[c.handle].y).x, Client(before[c.handle].x, before[c.handle].y).y,
                  false, {});
    ASSERT_EQ(ed.dragMode, DragMode::Handle) << c.handle;
    ASSERT_EQ(ed.dragHandle, c.handle);
    ed.HandleDrag({}, {before[c.handle].x + c.by.x, before[c.handle].y + c.by.y}, c.shift);
    ed.MouseRelease();
    const Annotation& r = Last();
    EXPECT_LE(r.x1, r.x2);
    EXPECT_LE(r.y1, r.y2);
    ShotPoint after[4];
    RotatedCorners(r, fixed, after);
    // The fixed corner is wherever the opposite one went (a drag across
    // flips the box).
    const ShotPoint fixedPt = before[(c.handle + 2) % 4];
    // After a flip the fixed point carries another corner number, so the nearest of the four is
    // taken.
    float best = 1e9f;
    for (const ShotPoint& p : after) best = std::min(best, std::hypot(p.x - fixedPt.x, p.y - fixedPt.y));
    EXPECT_LT(best, 1e-3f) << c.type << " handle " << c.handle;
    if (c.shift || c.type == kAnnotSticker) {
      EXPECT_NEAR((r.x2 - r.x1) / (r.y2 - r.y1), 100.f / 60, 1e-3f);
    }
  }
}

TEST_F(Gestures, CornerDragOfAnUnrotatedBox) {
  Place(Shape(kAnnotRect, 100, 100, 200, 160));
  ed.tool = ShotTool::Select;
  Send(WM_LBUTTONDOWN, 200, 160);
  ASSERT_EQ(ed.dragHandle, 2);
  // A rectangle without Shift follows the pointer in both directions, whatever that does to its
  // aspect.
  Send(WM_MOUSEMOVE, 250, 300);
  EXPECT_FLOAT_EQ(Last().x2, 250);
  EXPECT_FLOAT_EQ(Last().y2, 300);
  Send(WM_MOUSEMOVE, 50, 40);  // past the opposite corner
  Send(WM_LBUTTONUP, 50, 40);
  // The corner (100, 100) stays and has become the bottom right. The box is worked out from where
  // the drag began, so the earlier stop at (250, 300) leaves no trace.
  EXPECT_FLOAT_EQ(Last().x1, 50);
  EXPECT_FLOAT_EQ(Last().y1, 40);
  EXPECT_FLOAT_EQ(Last().x2, 100);
  EXPECT_FLOAT_EQ(Last().y2, 100);
  // A sticker keeps its aspect without Shift, a rectangle only with it.
  ed.annotations.clear();
  Place(Shape(kAnnotSticker, 100, 100, 200, 150));
  Send(WM_LBUTTONDOWN, 200, 150);
  // The 100 x 50 sticker would grow 2 times in x and 1.2 times in y. The larger factor is used for
  // both, giving 200 x 100 and a corner at (300, 200).
  Send(WM_MOUSEMOVE, 300, 160);
  Send(WM_LBUTTONUP, 300, 160);
  EXPECT_FLOAT_EQ(Last().x2, 300);
  EXPECT_FLOAT_EQ(Last().y2, 200);
}

TEST_F(Gestures, KeepAspectCornerLevelWithTheOppositeTakesTheDraggedSide) {
  const ShotRect b{100, 100, 200, 150};  // 100 x 50
  // The larger of the two factors scales both sides, measured from the opposite corner. Case 1 has
  // factors 2 and 0 and becomes 200 x 100; case 2 has 0 and 150 / 50 = 3 and becomes 300 x 150. A
  // pointer level with that corner gives no direction on one axis, so the side the handle belongs
  // to decides it; without that rule the box could flip or collapse.
  struct Case {
    int handle;
    ShotPoint c;
    ShotPoint want;
  } cases[] = {
      {2, {300, 100}, {300, 200}},  // level in y with the opposite (top-left): bottom side
      {0, {200, 0}, {-100, 0}},     // level in x with the opposite (bottom-right): left side
      {1, {100, 150}, {108, 146}},  // on the opposite corner: the smallest box, top-right
      {3, {200, 100}, {192, 104}},  // bottom-left, on the opposite corner
      {2, {150, 150}, {200, 150}},  // inside: the factor never drops below the old box
  };
  for (const Case& c : cases) {
    const ShotPoint r = KeepAspectCorner(b, c.handle, c.c);
    // The minimum factor is 8 / 100: an 8 x 4 box.
    EXPECT_NEAR(r.x, c.want.x, 1e-3f) << c.handle << " " << c.c.x << "," << c.c.y;
    EXPECT_NEAR(r.y, c.want.y, 1e-3f) << c.handle << " " << c.c.x << "," << c.c.y;
  }
}

TEST_F(Gestures, LineEndsMoveAndSnap) {
  Place(Shape(kAnnotArrow, 100, 100, 200, 100));
  ed.tool = ShotTool::Select;
  Send(WM_LBUTTONDOWN, 100, 100);
  ASSERT_EQ(ed.dragHandle, 0);
  Send(WM_MOUSEMOVE, 120, 190, Shift());  // 90 degrees from the end (200, 100)
  Send(WM_LBUTTONUP, 120, 190, Shift());
  const float len = std::hypot(80.f, 90.f);
  // The pointer is 80 left of and 90 below the fixed end, at 131.6 degrees, which snaps to 135.
  // The length of 120.4 is kept, so the end lands near (114.8, 185.1).
  EXPECT_NEAR(Last().x1, 200 - len * std::cos(kPi / 4), 1e-2f);
  EXPECT_NEAR(Last().y1, 100 + len * std::sin(kPi / 4), 1e-2f);
  EXPECT_FLOAT_EQ(Last().x2, 200);
}

TEST_F(Gestures, SelectClickOnEmptyImageClearsTheSelection) {
  Place(Shape(kAnnotRect, 100, 100, 200, 160));
  ed.tool = ShotTool::Select;
  Send(WM_LBUTTONDOWN, 400, 300);
  Send(WM_LBUTTONUP, 400, 300);
  EXPECT_EQ(ed.selected, -1);
  Place(Shape(kAnnotRect, 100, 100, 200, 160));
  Send(WM_LBUTTONDOWN, 700, 300);  // outside the image
  EXPECT_EQ(ed.selected, -1);
  EXPECT_EQ(ed.dragMode, DragMode::None);
}

TEST_F(Gestures, PressesOutsideTheImageByTool) {
  ed.tool = ShotTool::Rect;
  // The press is outside the image, so nothing starts, even though the move and release that
  // follow are inside.
  Drag(-40, 50, 100, 100);
  EXPECT_TRUE(ed.annotations.empty());
  EXPECT_TRUE(ed.undoStack.empty());
  ed.tool = ShotTool::Crop;
  // Crop does start outside: both the start and the moving end are brought to the nearest point of
  // the image, so a crop can begin at the very edge.
  Send(WM_LBUTTONDOWN, -40, -30);
  EXPECT_EQ(ed.dragMode, DragMode::Crop);
  EXPECT_FLOAT_EQ(ed.dragX0, 0);
  EXPECT_FLOAT_EQ(ed.dragY0, 0);
  Send(WM_MOUSEMOVE, 650, 120);
  EXPECT_FLOAT_EQ(ed.dragX1, 600);
  EXPECT_FLOAT_EQ(ed.dragY1, 120);
}

TEST_F(Gestures, CropDragCropsWithShiftSquare) {
  ed.tool = ShotTool::Crop;
  Send(WM_LBUTTONDOWN, 250, 160);
  Send(WM_MOUSEMOVE, 50, 100, Shift());  // 200 left, 60 up: a 200 square up-left
  EXPECT_FLOAT_EQ(ed.dragX1, 50);
  // The square's side is the longer distance, 200, so its top is 160 - 200 = -40. That value is
  // not held at the image's edge during the drag.
  EXPECT_FLOAT_EQ(ed.dragY1, -40);
  // Shift is read from the message being handled, so this move without it returns to a free
  // rectangle of 200 x 120.
  Send(WM_MOUSEMOVE, 50, 40);
  Send(WM_LBUTTONUP, 50, 40);
  EXPECT_EQ(ed.imageWidth, 200);
  EXPECT_EQ(ed.imageHeight, 120);
  EXPECT_EQ(ed.toastText, L"Recortada \u00B7 Ctrl+Z para deshacer");
  EXPECT_EQ(ed.undoStack.size(), 1u);
}

TEST_F(Gestures, StripsOfOnePixelDoNothing) {
  // Only the extent across the strip counts, in either direction. One pixel is ignored without a
  // message, two rows take 401 to 399, and 140 back to 100 takes 40 columns from 600. A strip over
  // the full width is refused with a message, since no image would remain.
  struct Case {
    ShotTool tool;
    ShotPoint from, to;
    int width, height;
    const wchar_t* toast;
  } cases[] = {
      {ShotTool::CutH, {100, 100}, {300, 101}, 600, 401, L""},
      {ShotTool::CutH, {100, 100}, {300, 102}, 600, 399, L"Franja horizontal eliminada \u00B7 Ctrl+Z la devuelve"},
      {ShotTool::CutV, {100, 100}, {101, 300}, 600, 401, L""},
      {ShotTool::CutV, {140, 100}, {100, 300}, 560, 401, L"Franja vertical eliminada \u00B7 Ctrl+Z la devuelve"},
      {ShotTool::CutV, {0, 10}, {600, 300}, 600, 401, L"No se puede eliminar la imagen entera"},
  };
  for (const Case& c : cases) {
    // A new image for the next case, because a cut changes the size.
    ed.SetImage(Blank(600, 401));
    ed.toastText.clear();
    ed.tool = c.tool;
    Drag(c.from.x, c.from.y, c.to.x, c.to.y);
    EXPECT_EQ(ed.imageWidth, c.width) << static_cast<int>(c.tool) << " " << c.to.x;
    EXPECT_EQ(ed.imageHeight, c.height) << static_cast<int>(c.tool) << " " << c.to.x;
    EXPECT_EQ(ed.toastText, c.toast);
  }
}

TEST_F(Gestures, NumberDoubleClickMakesTwoUnselectedBadges) {
  ed.tool = ShotTool::Number;
  Send(WM_LBUTTONDOWN, 50, 50);
  Send(WM_LBUTTONUP, 50, 50);
  // Windows sends the second press of a double click as this message instead of a button-down, so
  // the Number tool must treat it as an ordinary press or quick clicks would lose badges.
  Send(WM_LBUTTONDBLCLK, 50, 50);
  Send(WM_LBUTTONUP, 50, 50);
  ASSERT_EQ(ed.annotations.size(), 2u);
  EXPECT_EQ(ed.annotations[0].number, 1);
  EXPECT_EQ(ed.annotations[1].number, 2);
  EXPECT_EQ(ed.nextNumber, 3);
  EXPECT_EQ(ed.selected, -1);
  EXPECT_EQ(ed.undoStack.size(), 2u);
}

TEST_F(Gestures, TextToolPressMakesOrEditsAText) {
  ed.tool = ShotTool::Text;
  Send(WM_LBUTTONDOWN, 80, 90);
  Send(WM_LBUTTONUP, 80, 90);
  ASSERT_EQ(ed.annotations.size(), 1u);
  EXPECT_EQ(Last().type, kAnnotText);
  // The new text opens for editing at once, and its snapshot is already on the stack.
  EXPECT_EQ(ed.textEditIndex, 0);
  EXPECT_EQ(ed.undoStack.size(), 1u);
  // Left empty: removed, and its snapshot with it.
  ed.EndTextEdit();
  EXPECT_TRUE(ed.annotations.empty());
  EXPECT_TRUE(ed.undoStack.empty());
  Annotation t = Shape(kAnnotText, 80, 90, 80, 90);
  t.text = L"Hola";
  t.size = 20;
  ed.annotations.push_back(t);
  // The press falls inside the existing text, so that one is edited instead of a second being
  // made. Opening it changes nothing, so no snapshot is taken.
  Send(WM_LBUTTONDOWN, 85, 95);
  EXPECT_EQ(ed.annotations.size(), 1u);
  EXPECT_EQ(ed.textEditIndex, 0);
  EXPECT_TRUE(ed.undoStack.empty());
}

// A press inside the text being edited places the caret where the layout
// puts it (DirectWrite's hit test, else the fallback from prefix widths).
TEST_F(Gestures, PressInTheEditedTextPlacesTheCaret) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  Annotation t = Shape(kAnnotText, 100, 100, 100, 100);
  t.text = L"Hola\nmundo";
  t.font = L"Segoe UI";
  t.size = 40;
  // Without the fixed measurer the bounds come from the real layout, the same one the expected
  // caret places are worked out from below.
  ed.measurer = nullptr;  // bounds as laid out
  ed.annotations.push_back(t);
  auto layout = MakeAnnotationLayout(t.text, t.font, t.size, false);
  auto hola = MakeAnnotationLayout(L"Hola", t.font, t.size, false);
  ASSERT_TRUE(layout && hola);
  DWRITE_LINE_METRICS lines[2] = {};
  UINT32 count = 0;
  ASSERT_TRUE(SUCCEEDED(layout->GetLineMetrics(lines, 2, &count)));
  DWRITE_TEXT_METRICS holaSize{};
  ASSERT_TRUE(SUCCEEDED(hola->GetMetrics(&holaSize)));
  // Three pixels below the top of the second line, using the real height of the first.
  const float line2 = 100 + lines[0].height + 3;
  const float afterHola = 100 + holaSize.widthIncludingTrailingWhitespace + 2;
  ed.tool = ShotTool::Select;
  ed.BeginTextEdit(0);
  // Editing begins with the caret at the end: 4 letters, the line break and 5 letters.
  ASSERT_EQ(ed.caret, 10);
  // Hidden on purpose, as in the off half of a blink, so that the press has to bring it back.
  ed.caretVisible = false;
  Send(WM_LBUTTONDOWN, 100.4f, 102);  // before the first letter
  EXPECT_EQ(ed.caret, 0);
  EXPECT_TRUE(ed.caretVisible);
  EXPECT_EQ(ed.textEditIndex, 0);
  Send(WM_LBUTTONUP, 100.4f, 102);
  Send(WM_LBUTTONDOWN, 101, line2);  // the start of the second line
  // The line break is character 4, so the second line begins at 5. Past the end of the first line
  // the caret must stop at 4, before the break.
  EXPECT_EQ(ed.caret, 5);
  Send(WM_LBUTTONUP, 101, line2);
  Send(WM_LBUTTONDOWN, afterHola, 110);  // past the end of "Hola"
  EXPECT_EQ(ed.caret, 4);
  Send(WM_LBUTTONUP, afterHola, 110);
  EXPECT_TRUE(ed.undoStack.empty());
  // Outside the text: editing ends and the press goes on (the select tool
  // clears the selection on empty image).
  Send(WM_LBUTTONDOWN, 400, 300);
  EXPECT_EQ(ed.textEditIndex, -1);
  EXPECT_EQ(ed.selected, -1);
  EXPECT_EQ(ed.annotations.size(), 1u);
}

TEST_F(Gestures, SelectDoublePressEditsTextsAndShapes) {
  Annotation t = Shape(kAnnotText, 80, 90, 80, 90);
  t.text = L"Hola";
  t.size = 20;
  t.color = 0x34C759;
  ed.annotations.push_back(t);
  Annotation sh = Shape(kAnnotShape, 300, 200, 400, 300);
  sh.fill = 1;
  ed.annotations.push_back(sh);
  ed.tool = ShotTool::Select;
  Send(WM_LBUTTONDOWN, 90, 95);
  EXPECT_EQ(ed.selected, 0);
  EXPECT_EQ(ed.style.color, 0x34C759u);  // the style takes the selection's values
  Send(WM_LBUTTONUP, 90, 95);
  // The second press opens the text and starts no move, so the release after it has no drag to
  // finish.
  Send(WM_LBUTTONDBLCLK, 90, 95);
  EXPECT_EQ(ed.textEditIndex, 0);
  EXPECT_EQ(ed.dragMode, DragMode::None);
  Send(WM_LBUTTONUP, 90, 95);
  // A press elsewhere ends the text editing and goes on as a press.
  Send(WM_LBUTTONDOWN, 350, 250);
  EXPECT_EQ(ed.textEditIndex, -1);
  // One press does both jobs: it closes the text and selects the shape under it, without a second
  // click.
  EXPECT_EQ(ed.selected, 1);
  Send(WM_LBUTTONUP, 350, 250);
  Send(WM_LBUTTONDBLCLK, 350, 250);
  EXPECT_EQ(ed.vertexEditIndex, 1);
}

TEST_F(Gestures, VertexDragTakesOneSnapshotAndNormalises) {
  Annotation sh = Shape(kAnnotShape, 300, 200, 400, 300);
  sh.shapeKind = 1;
  sh.fill = 1;
  ed.annotations.push_back(sh);
  ed.tool = ShotTool::Select;
  // The shape starts with no vertices of its own; entering vertex editing fills them in from its
  // kind.
  ed.BeginVertexEdit(0);
  ASSERT_GE(ed.annotations[0].vertices.size(), 3u);
  // Kept as a copy, since the drag and the normalising at its end rewrite the stored vertices.
  const ShapeVertex v0 = ed.annotations[0].vertices[0];
  const ShotPoint anchor = VertexToImage(ed.annotations[0], {v0.x, v0.y}, fixed);
  Send(WM_LBUTTONDOWN, anchor.x, anchor.y);
  ASSERT_EQ(ed.dragMode, DragMode::VertexAnchor);
  // The press alone takes no snapshot. The first real move takes it, and the next one must not add
  // another.
  EXPECT_TRUE(ed.undoStack.empty());
  Send(WM_MOUSEMOVE, anchor.x - 30, anchor.y - 30);
  Send(WM_MOUSEMOVE, anchor.x - 40, anchor.y - 40);
  EXPECT_EQ(ed.undoStack.size(), 1u);
  Send(WM_LBUTTONUP, anchor.x - 40, anchor.y - 40);
  EXPECT_EQ(ed.dragMode, DragMode::None);
  // Normalised: the box grew to hold the moved vertex (the top one, 40 up).
  EXPECT_NEAR(ed.annotations[0].y1, 160, 0.5f);
  // The release ends the drag but not the vertex editing, so further vertices can be dragged.
  EXPECT_EQ(ed.vertexEditIndex, 0);
}

TEST_F(Gestures, RightClickOnAPresetSlotReplacesIt) {
  // Replacing a preset writes to the real editor.ini, so the file is set aside here.
  desk::FileSetAside aside(EditorIniPath());
  ed.style.color = 0x112233;
  // Nothing has been painted, so the hit areas are given by hand: left, top, right, bottom, kind
  // and index. The click at (640, 80) falls in the second one, whose index 2 is shown to the user
  // as Preset 3.
  ed.hitItems = {{600, 66, 630, 96, 15, 1}, {634, 66, 664, 96, 15, 2}};
  ed.OnMouse(WM_RBUTTONUP, 0, 640, 80, {});
  EXPECT_EQ(ed.toastText, L"Preset 3 reemplazado con la configuraci\u00f3n actual");
  EXPECT_TRUE(ed.presetSaved[2]);
  EXPECT_EQ(ed.presets[2].color, 0x112233u);
  EXPECT_FALSE(ed.presetSaved[1]);
  // Below the toolbar or off the slots: nothing.
  ed.toastText.clear();
  ed.OnMouse(WM_RBUTTONUP, 0, 500, 80, {});
  ed.OnMouse(WM_RBUTTONUP, 0, 640, 300, {});
  EXPECT_TRUE(ed.toastText.empty());
}

TEST_F(Gestures, HoverFollowsTheTopmostItem) {
  // The first two overlap between 30 and 50, and the later one is taken as lying on top. The third
  // has no area and must never be found.
  ed.hitItems = {{10, 10, 50, 50, 1, 0}, {30, 30, 70, 70, 2, 0}, {0, 0, 0, 0, 3, 0}};
  ed.dirty = false;
  ed.OnMouse(WM_MOUSEMOVE, 0, 40, 40, {});
  EXPECT_EQ(ed.hoveredHit, 1);
  EXPECT_TRUE(ed.dirty);
  ed.dirty = false;
  ed.OnMouse(WM_MOUSEMOVE, 0, 41, 40, {});
  EXPECT_FALSE(ed.dirty);  // no gesture and the same item: no repaint
  ed.OnMouse(WM_MOUSEMOVE, 0, 20, 20, {});
  EXPECT_EQ(ed.hoveredHit, 0);
  ed.OnMouse(WM_MOUSEMOVE, 0, 70, 70, {});  // right and bottom edges are outside
  EXPECT_EQ(ed.hoveredHit, -1);
}

TEST_F(Gestures, SliderDragSetsTheValueAndEnds) {
  ed.tool = ShotTool::Pen;
  ed.hitItems = {{200, 70, 288, 98, 20, 0}};
  const float before = ed.style.width;
  ed.OnMouse(WM_LBUTTONDOWN, 0, 200, 80, {});
  // A press sets the value at once, without waiting for a move; at the left edge, 200, that is the
  // lowest one.
  EXPECT_EQ(ed.dragMode, DragMode::Slider);
  EXPECT_EQ(ed.sliderIndex, 0);
  const float atLeft = ed.style.width;
  // The pointer has left the slider's area, which ends at 288, yet the drag still holds it and the
  // value stops at the maximum.
  ed.OnMouse(WM_MOUSEMOVE, 0, 400, 80, {});  // past the right end: the largest value
  const float atRight = ed.style.width;
  EXPECT_GT(atRight, atLeft);
  EXPECT_LE(atLeft, before);
  ed.OnMouse(WM_LBUTTONUP, 0, 400, 80, {});
  EXPECT_EQ(ed.dragMode, DragMode::None);
  EXPECT_EQ(ed.sliderIndex, -1);
  EXPECT_FALSE(ed.sliderUndoTaken);
}

TEST_F(Gestures, PressAboveTheToolbarOnlyClosesThePopup) {
  ed.tool = ShotTool::Rect;
  ed.openPopup = 2;
  ed.OnMouse(WM_LBUTTONDOWN, 0, 500, 50, {});
  EXPECT_EQ(ed.openPopup, 0);
  ed.openPopup = 3;
  // The press is used up by closing the popup, so the Rect tool must not start drawing beneath it.
  Send(WM_LBUTTONDOWN, 100, 100);  // on the image, but a popup is open
  EXPECT_EQ(ed.openPopup, 0);
  EXPECT_TRUE(ed.annotations.empty());
  EXPECT_EQ(ed.dragMode, DragMode::None);
}

TEST_F(Gestures, MiddleButtonPansOnlyWhenTheImageDoesNotFit) {
  ed.zoom = 1;
  ed.OnMouse(WM_MBUTTONDOWN, 0, 500, 400, {});
  EXPECT_EQ(ed.dragMode, DragMode::None);  // 600 x 401 fits at zoom 1
  ed.zoom = 2;
  const CanvasGeometry g = ed.Canvas();
  ed.OnMouse(WM_MBUTTONDOWN, 0, 500, 400, {});
  ASSERT_EQ(ed.dragMode, DragMode::Pan);
  // The pan begins at the centre now shown, so the image does not jump when the button goes down.
  EXPECT_FLOAT_EQ(ed.panX, g.centre.x);
  EXPECT_FLOAT_EQ(ed.panY, g.centre.y);
  ed.OnMouse(WM_MOUSEMOVE, 0, 460, 380, {});
  // The pointer went 40 left and 20 up. At zoom 2 that is 20 and 10 image pixels, and the centre
  // moves the opposite way so that the image follows the pointer.
  EXPECT_FLOAT_EQ(ed.panX, g.centre.x + 20);
  EXPECT_FLOAT_EQ(ed.panY, g.centre.y + 10);
  ed.OnMouse(WM_LBUTTONUP, 0, 460, 380, {});  // not the pan's button
  EXPECT_EQ(ed.dragMode, DragMode::Pan);
  ed.OnMouse(WM_MBUTTONUP, 0, 460, 380, {});
  EXPECT_EQ(ed.dragMode, DragMode::None);
  // Above the toolbar's bottom it does not start.
  ed.OnMouse(WM_MBUTTONDOWN, 0, 500, 50, {});
  EXPECT_EQ(ed.dragMode, DragMode::None);
}

// Losing the capture mid-drag ends the gesture as a release, once: the
// button's own release later and further moves change nothing.
TEST_F(Gestures, CaptureLostMidDragReleasesOnce) {
  ed.tool = ShotTool::Crop;
  Send(WM_LBUTTONDOWN, 50, 40);
  Send(WM_MOUSEMOVE, 250, 160);
  // The message carries no useful position, so the crop must use the last move: from (50, 40) to
  // (250, 160), 200 x 120.
  ed.OnMouse(WM_CAPTURECHANGED, 0, 0, 0, {});
  EXPECT_EQ(ed.dragMode, DragMode::None);
  EXPECT_EQ(ed.imageWidth, 200);
  EXPECT_EQ(ed.imageHeight, 120);
  EXPECT_EQ(ed.undoStack.size(), 1u);
  Send(WM_MOUSEMOVE, 100, 100);
  Send(WM_LBUTTONUP, 100, 100);
  EXPECT_EQ(ed.imageWidth, 200);
  EXPECT_EQ(ed.undoStack.size(), 1u);
  // A rectangle being drawn stays as drawn; moves with the button up do not draw on.
  ed.tool = ShotTool::Rect;
  // A drag of no length creates nothing, so the single annotation counted below is the one drawn
  // next.
  Drag(10, 10, 10, 10);
  Send(WM_LBUTTONDOWN, 10, 10);
  Send(WM_MOUSEMOVE, 60, 50);
  ed.OnMouse(WM_CAPTURECHANGED, 0, 0, 0, {});
  Send(WM_MOUSEMOVE, 150, 100);
  ASSERT_EQ(ed.annotations.size(), 1u);
  EXPECT_NEAR(Last().x2, 60, 0.5f);  // the cropped image sits at half pixels
  EXPECT_NEAR(Last().y2, 50, 0.5f);
}

// With a real window: the release ends its drag before it lets the capture
// go, so the capture change that ReleaseCapture sends finds no drag.
TEST_F(Gestures, ReleaseWithARealCaptureCropsOnce) {
  ASSERT_TRUE(ed.Create(L"Quorvane.ShotEditorTest", L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, 0, 0, 1052,
                        653));
  // Set again after Create, so that the canvas geometry matches the size the scripted points
  // assume.
  ed.width = 1052;
  ed.height = 653;
  ed.tool = ShotTool::Crop;
  Send(WM_LBUTTONDOWN, 50, 40);
  // A real window takes the capture at the press, so moves outside it still reach the drag.
  ASSERT_EQ(GetCapture(), ed.hwnd);
  Send(WM_MOUSEMOVE, 250, 160);
  Send(WM_LBUTTONUP, 250, 160);
  EXPECT_NE(GetCapture(), ed.hwnd);
  // A second crop, run from the capture change, would show as another size or a second undo step.
  EXPECT_EQ(ed.imageWidth, 200);
  EXPECT_EQ(ed.imageHeight, 120);
  EXPECT_EQ(ed.undoStack.size(), 1u);
  // Another window taking the capture mid-drag ends the drag there.
  ed.tool = ShotTool::Rect;
  Send(WM_LBUTTONDOWN, 10, 10);
  Send(WM_MOUSEMOVE, 60, 50);
  HWND other = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
  // SetCapture sends the capture change to the previous owner before it returns, so the drag has
  // already ended at the next line.
  SetCapture(other);
  EXPECT_EQ(ed.dragMode, DragMode::None);
  ReleaseCapture();
  DestroyWindow(other);
  Send(WM_MOUSEMOVE, 150, 100);
  ASSERT_EQ(ed.annotations.size(), 1u);
  // The move to (150, 100) came after the drag had ended, so the rectangle keeps the end it had
  // when the capture was lost.
  EXPECT_FLOAT_EQ(Last().x2, 60);
  ed.Destroy();
}

}  // namespace
