// The editor's history and its whole-image operations on plain values: a
// never-opened editor, a fixed text measurer and small images.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "capture/editor/annotation_draw.h"
#include "capture/editor/pixel_ops.h"
#include "capture/shot_editor.h"
#include "capture/editor/editor_fixture.h"
#include "gfx/toast_image.h"

namespace {

using namespace editortest;

// Pixel (x, y) holds y * w + x + 1, so a value found after a crop, cut or turn names the place it
// came from. In a 300 wide image, 6011 is column 10 of row 20. Zero never appears, so a blank
// pixel can't pass for a copied one.
std::shared_ptr<ToastImage> Numbered(int w, int h) {
  auto img = std::make_shared<ToastImage>();
  img->width = w;
  img->height = h;
  img->pixels.resize(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < img->pixels.size(); ++i) img->pixels[i] = static_cast<uint32_t>(i + 1);
  return img;
}

// Each test starts from a fresh 300 x 200 image. Tests that need other sizes call SetImage again
// themselves.
struct History : EditorTest {
  void SetUp() override {
    EditorTest::SetUp();
    ed.SetImage(Numbered(300, 200));
  }
  // The push must come before the change, because a snapshot holds the state to go back to. x
  // becomes the left edge, which lets a test tell which rectangle survived.
  void AddRect(float x) {
    ed.PushUndo();
    ed.annotations.push_back(Shape(kAnnotRect, x, 0, x + 10, 10));
  }
};

TEST_F(History, HundredStepsKept) {
  for (int i = 0; i < 101; ++i) AddRect(static_cast<float>(i));
  // The stack holds at most 100 snapshots, so the 101st push discards the oldest, the one with the
  // empty list. The oldest left was taken with one rectangle present, hence undoing everything
  // ends at the rectangle with x1 = 0.
  EXPECT_EQ(ed.undoStack.size(), 100u);
  int undone = 0;
  while (!ed.undoStack.empty()) {
    ed.Undo();
    ++undone;
  }
  EXPECT_EQ(undone, 100);
  // The first change is lost: one rectangle stays.
  ASSERT_EQ(ed.annotations.size(), 1u);
  EXPECT_EQ(ed.annotations[0].x1, 0);
  ed.Undo();  // nothing left
  EXPECT_EQ(ed.annotations.size(), 1u);
  // An undo with an empty stack must not add a redo step either, so the count stays at 100.
  EXPECT_EQ(ed.redoStack.size(), 100u);
}

TEST_F(History, UndoRedoAndANewChangeEmptiesRedo) {
  // The counter belongs to the snapshot. The pushes record 3 with no rectangle and 4 with one, and
  // the two undos bring them back in reverse, 4 and then 3.
  ed.nextNumber = 3;
  AddRect(1);
  ed.nextNumber = 4;
  AddRect(2);
  ed.selected = 1;
  ed.Undo();
  EXPECT_EQ(ed.annotations.size(), 1u);
  EXPECT_EQ(ed.nextNumber, 4);
  EXPECT_EQ(ed.selected, -1);
  ed.Undo();
  EXPECT_TRUE(ed.annotations.empty());
  EXPECT_EQ(ed.nextNumber, 3);
  ed.Redo();
  EXPECT_EQ(ed.annotations.size(), 1u);
  EXPECT_EQ(ed.undoStack.size(), 1u);
  EXPECT_EQ(ed.redoStack.size(), 1u);
  AddRect(3);
  EXPECT_TRUE(ed.redoStack.empty());
  ed.Redo();
  // One rectangle came back through Redo and one was added. A third would mean the redo step
  // outlived the new change.
  EXPECT_EQ(ed.annotations.size(), 2u);
}

TEST_F(History, ADroppedSnapshotGivesBackRedoAndTheTrimmedEntry) {
  // Exactly 100 pushes fill the stack without trimming, so the snapshots hold 0 to 99 rectangles
  // and the front one holds none.
  for (int i = 0; i < 100; ++i) AddRect(static_cast<float>(i));
  ed.Undo();
  ed.Undo();
  ASSERT_EQ(ed.redoStack.size(), 2u);
  ASSERT_EQ(ed.undoStack.size(), 98u);
  const float oldest = ed.undoStack.front().annotations.size();
  // A press that made nothing: its push and its drop leave the history as it was.
  ed.PushUndo();
  EXPECT_TRUE(ed.redoStack.empty());
  // PushUndo has just emptied the redo stack, so DropUndo has to put back what that push removed
  // as well as take its snapshot away.
  ed.DropUndo();
  EXPECT_EQ(ed.redoStack.size(), 2u);
  EXPECT_EQ(ed.undoStack.size(), 98u);
  // With a full stack the trimmed oldest entry comes back too.
  ed.Redo();
  ed.Redo();
  // The two redos refilled the stack to 100. This push trims the snapshot with no rectangles,
  // leaving one with a single rectangle in front.
  ed.PushUndo();
  ed.annotations.push_back(Shape(kAnnotRect, 0, 0, 1, 1));
  ASSERT_EQ(ed.undoStack.size(), 100u);
  const size_t front = ed.undoStack.front().annotations.size();
  ed.PushUndo();
  // The front now holds two rectangles instead of one. DropUndo must bring back the trimmed
  // snapshot, or a press that changed nothing would cost the user the oldest undo step.
  EXPECT_NE(ed.undoStack.front().annotations.size(), front);
  ed.DropUndo();
  EXPECT_EQ(ed.undoStack.size(), 100u);
  EXPECT_EQ(ed.undoStack.front().annotations.size(), front);
  EXPECT_EQ(oldest, 0);
}

TEST_F(History, RestoringSwapsTheImageOnlyWhenItDiffers) {
  auto original = ed.image;
  AddRect(5);
  ed.Device().screenshotGeneration = 7;  // stands for made tiles
  ed.Undo();
  // Compares pointers, not pixels: undo hands back the same image object.
  EXPECT_EQ(ed.image, original);
  EXPECT_EQ(ed.Device().screenshotGeneration, 7);
  ASSERT_TRUE(ed.Crop({10, 10, 60, 60}));
  // Set again after the crop, so the -1 below can come only from the undo. Without that reset,
  // tiles made from the cropped image would still count as current.
  ed.Device().screenshotGeneration = 7;
  ed.Undo();
  EXPECT_EQ(ed.image, original);
  EXPECT_EQ(ed.imageWidth, 300);
  EXPECT_EQ(ed.imageHeight, 200);
  EXPECT_EQ(ed.Device().screenshotGeneration, -1);
}

TEST_F(History, UndoOfACropRestoresImageAndPlacesRedoCropsAgain) {
  ed.annotations.push_back(Shape(kAnnotArrow, 30, 40, 80, 90));
  // Set to a non-zero value so that the crop's reset to 0 shows.
  ed.zoom = 2;
  // Fractional edges grow outwards to whole pixels: 10.2 and 20.7 go down to 10 and 20, 50.9 and
  // 60.1 go up to 51 and 61, which gives 41 x 41.
  ASSERT_TRUE(ed.Crop({10.2f, 20.7f, 50.9f, 60.1f}));
  EXPECT_EQ(ed.imageWidth, 41);
  EXPECT_EQ(ed.imageHeight, 41);
  EXPECT_EQ(ed.zoom, 0);
  EXPECT_EQ(ed.image->pixels[0], static_cast<uint32_t>(20 * 300 + 10 + 1));
  // Column 3 of row 2 in the crop is column 13 of row 22 in the source.
  EXPECT_EQ(ed.image->pixels[41 * 2 + 3], static_cast<uint32_t>(22 * 300 + 13 + 1));
  // Annotations move by the rounded corner (10, 20), not by the fractional one, so they stay on
  // the same pixels.
  EXPECT_EQ(ed.annotations[0].x1, 20);
  EXPECT_EQ(ed.annotations[0].y2, 70);
  ed.Undo();
  EXPECT_EQ(ed.imageWidth, 300);
  EXPECT_EQ(ed.annotations[0].x1, 30);
  EXPECT_EQ(ed.annotations[0].y2, 90);
  ed.Redo();
  EXPECT_EQ(ed.imageWidth, 41);
  EXPECT_EQ(ed.annotations[0].x1, 20);
}

// The smallest side accepted is 4 pixels. Rectangles are clamped to the image first, and a crop
// that would keep all of it is refused. The sizes of refused cases are not compared.
TEST_F(History, CropRefusals) {
  struct Case {
    ShotRect r;
    bool ok;
    int w, h;
  } cases[] = {
      {{10, 10, 13, 110}, false, 0, 0},   // 3 wide
      {{10, 10, 14, 14}, true, 4, 4},
      {{0, 0, 300, 200}, false, 0, 0},    // the whole image
      {{-50, -50, 400, 400}, false, 0, 0},  // clamped to the whole image
      {{250, 150, 400, 400}, true, 50, 50},
      {{60, 60, 20, 20}, true, 40, 40},   // corners either way round
      {{NAN, 0, 50, 50}, false, 0, 0},  // a NaN corner spans nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r.left);
    // An accepted crop replaces the image and adds an undo step, so both are reset for the next
    // case.
    ed.SetImage(Numbered(300, 200));
    ed.undoStack.clear();
    EXPECT_EQ(ed.Crop(c.r), c.ok);
    if (c.ok) {
      EXPECT_EQ(ed.imageWidth, c.w);
      EXPECT_EQ(ed.imageHeight, c.h);
      EXPECT_EQ(ed.undoStack.size(), 1u);
    } else {
      EXPECT_EQ(ed.imageWidth, 300);
      EXPECT_TRUE(ed.undoStack.empty());
    }
  }
}

TEST_F(History, CutStripMovesAnnotations) {
  ed.SetImage(Numbered(100, 50));
  ed.annotations.push_back(Shape(kAnnotArrow, 15, 5, 50, 5));
  Annotation sticker = Shape(kAnnotSticker, 5, 0, 25, 20);  // centre x 15
  ed.annotations.push_back(sticker);
  Annotation pen = Shape(kAnnotPen, 0, 0, 0, 0);
  pen.points = {{5, 1}, {12, 2}, {30, 3}};
  ed.annotations.push_back(pen);
  ed.selected = 0;
  // The bounds may come in either order; this removes columns 10 to 19. Points before the strip
  // stay, points inside it land on its near edge, and points beyond it move back by 10, so the
  // arrow's 15 becomes 10 and its 50 becomes 40.
  ASSERT_TRUE(ed.CutStrip(false, 20, 10));
  EXPECT_EQ(ed.imageWidth, 90);
  EXPECT_EQ(ed.imageHeight, 50);
  EXPECT_EQ(ed.selected, -1);
  EXPECT_EQ(ed.annotations[0].x1, 10);
  EXPECT_EQ(ed.annotations[0].x2, 40);
  // The sticker moves as a whole by its centre, 15 to 10, and stays 20 wide. Mapping its edges one
  // by one would give 5 and 15 and squeeze it.
  EXPECT_EQ(ed.annotations[1].x1, 0);
  EXPECT_EQ(ed.annotations[1].x2, 20);
  EXPECT_EQ(ed.annotations[2].points[0].x, 5);
  EXPECT_EQ(ed.annotations[2].points[1].x, 10);
  EXPECT_EQ(ed.annotations[2].points[2].x, 20);
  // Row 0 of the result: columns 0..9 then 20..99.
  EXPECT_EQ(ed.image->pixels[9], 10u);
  EXPECT_EQ(ed.image->pixels[10], 21u);
  // The first pixel of row 1, which shows that rows are packed at the new width of 90.
  EXPECT_EQ(ed.image->pixels[90], 101u);
  ed.Undo();
  EXPECT_EQ(ed.imageWidth, 100);
  EXPECT_EQ(ed.annotations[0].x1, 15);
}

TEST_F(History, HorizontalStripAndRefusals) {
  ed.SetImage(Numbered(4, 10));
  ed.annotations.push_back(Shape(kAnnotRect, 0, 1, 2, 8));
  // Removes rows 2 to 4, so row 2 of the result is the old row 5, and the rectangle's lower edge
  // moves from 8 to 5.
  ASSERT_TRUE(ed.CutStrip(true, 2, 5));
  EXPECT_EQ(ed.imageHeight, 7);
  EXPECT_EQ(ed.image->pixels[2 * 4], 5u * 4 + 1);
  EXPECT_EQ(ed.annotations[0].y1, 1);
  EXPECT_EQ(ed.annotations[0].y2, 5);
  const size_t steps = ed.undoStack.size();
  // An empty strip, one that covers all rows once clamped, and one across all 4 columns are
  // refused without leaving an undo step.
  EXPECT_FALSE(ed.CutStrip(true, 3, 3));
  EXPECT_FALSE(ed.CutStrip(true, -5, 50));  // the whole image
  EXPECT_FALSE(ed.CutStrip(false, 0, 4));
  EXPECT_EQ(ed.undoStack.size(), steps);
  EXPECT_EQ(ed.imageHeight, 7);
}

// True turns clockwise: the left column, read from the bottom up as 4, 1, becomes the top row.
TEST(PixelOps, RotationOfPixels) {
  ToastImage img;
  img.width = 3;
  img.height = 2;
  img.pixels = {1, 2, 3, 4, 5, 6};
  auto r = RotatePixels(img, true);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->width, 2);
  EXPECT_EQ(r->height, 3);
  EXPECT_EQ(r->pixels, (std::vector<uint32_t>{4, 1, 5, 2, 6, 3}));
  auto l = RotatePixels(img, false);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->pixels, (std::vector<uint32_t>{3, 6, 2, 5, 1, 4}));
  auto back = RotatePixels(*r, false);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels, img.pixels);
}

TEST(PixelOps, BrokenOrOversizedImagesRefused) {
  // Three pixels where 3 x 2 needs six; reading by the stated size would run past the end.
  ToastImage shortRows;
  shortRows.width = 3;
  shortRows.height = 2;
  shortRows.pixels = {1, 2, 3};
  EXPECT_FALSE(RotatePixels(shortRows, true));
  EXPECT_FALSE(CropPixels(shortRows, 0, 0, 1, 1));
  EXPECT_FALSE(CutPixels(shortRows, true, 0, 1));
  size_t bytes = 0;
  EXPECT_TRUE(PixelBytes(1920, 29999, 0, bytes));
  EXPECT_EQ(bytes, 1920ull * 29999 * 4);
  EXPECT_FALSE(PixelBytes(0x7FFFFFFF, 0x7FFFFFFF, 0, bytes));
  EXPECT_FALSE(PixelBytes(0, 10, 0, bytes));
  EXPECT_FALSE(PixelBytes(40000, 40000, 40, bytes, true));  // beyond 32 bits
  EXPECT_TRUE(PixelBytes(300, 200, 40, bytes, true));
  // 300 * 200 * 4 is 240000, and the third argument adds 40 bytes on top.
  EXPECT_EQ(bytes, 240040u);
  EXPECT_FALSE(AllocateImage(0x7FFFFFFF, 0x7FFFFFFF));
}

TEST_F(History, RotationMovesAnnotations) {
  Annotation rect = Shape(kAnnotRect, 10, 10, 110, 60);
  Annotation arrow = Shape(kAnnotArrow, 50, 40, 40, 250);
  Annotation pix = Shape(kAnnotPixelate, 10, 20, 30, 50);
  Annotation text = Shape(kAnnotText, 100, 100, 100, 100);
  text.text = L"abc";
  text.size = 20;
  text.rotation = kPi * 0.75f;
  Annotation pen = Shape(kAnnotPen, 0, 0, 0, 0);
  pen.points = {{50, 40}, {60, 70}};
  ed.annotations = {rect, arrow, pix, text, pen};
  // A clockwise turn of the 200 high image sends (x, y) to (200 - y, x), so the arrow's start (50,
  // 40) goes to (160, 50).
  ASSERT_TRUE(ed.Rotate(true));
  EXPECT_EQ(ed.imageWidth, 200);
  EXPECT_EQ(ed.imageHeight, 300);
  const Annotation& r = ed.annotations[0];
  // A rectangle keeps its 100 x 50 size and gains a quarter turn of rotation; only its centre is
  // mapped, (60, 35) to (165, 60).
  EXPECT_FLOAT_EQ(r.x1, 115);
  EXPECT_FLOAT_EQ(r.x2, 215);
  EXPECT_FLOAT_EQ(r.y1, 35);
  EXPECT_FLOAT_EQ(r.y2, 85);
  EXPECT_FLOAT_EQ(r.rotation, kPi / 2);
  EXPECT_FLOAT_EQ(ed.annotations[1].x1, 160);
  EXPECT_FLOAT_EQ(ed.annotations[1].y1, 50);
  const Annotation& p = ed.annotations[2];
  EXPECT_LT(p.x1, p.x2);  // normalised after the turn
  EXPECT_LT(p.y1, p.y2);
  // The pixelate area has its corners mapped instead, to (180, 10) and (150, 30), and they are
  // then sorted.
  EXPECT_FLOAT_EQ(p.x1, 150);
  EXPECT_FLOAT_EQ(p.y2, 30);
  EXPECT_NEAR(ed.annotations[3].rotation, -0.75f * kPi, 1e-5);  // wrapped into (-pi, pi]
  EXPECT_FLOAT_EQ(ed.annotations[4].points[1].x, 130);
  EXPECT_FLOAT_EQ(ed.annotations[4].points[1].y, 60);
  ASSERT_TRUE(ed.Rotate(false));
  EXPECT_EQ(ed.imageWidth, 300);
  // The opposite turn must restore everything within rounding. The arrow ends at y = 250, below
  // the image, so this also shows that points outside are not clamped.
  const std::vector<Annotation> before = {rect, arrow, pix, text, pen};
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(ed.annotations[i].x1, before[i].x1, 1e-3);
    EXPECT_NEAR(ed.annotations[i].y1, before[i].y1, 1e-3);
    EXPECT_NEAR(ed.annotations[i].x2, before[i].x2, 1e-3);
    EXPECT_NEAR(ed.annotations[i].y2, before[i].y2, 1e-3);
    EXPECT_NEAR(ed.annotations[i].rotation, before[i].rotation, 1e-5);
  }
  EXPECT_FLOAT_EQ(ed.annotations[4].points[1].x, 60);
  EXPECT_EQ(ed.image->pixels, Numbered(300, 200)->pixels);
  EXPECT_EQ(ed.undoStack.size(), 2u);
}

TEST_F(History, RotateLeftMapsPoints) {
  ed.annotations = {Shape(kAnnotLine, 40, 250, 50, 40)};
  ed.SetImage(Numbered(300, 400));
  ASSERT_TRUE(ed.Rotate(false));
  // A left turn sends (x, y) to (y, width - x) using the width before the turn: (40, 250) becomes
  // (250, 300 - 40).
  EXPECT_FLOAT_EQ(ed.annotations[0].x1, 250);
  EXPECT_FLOAT_EQ(ed.annotations[0].y1, 260);
  EXPECT_FLOAT_EQ(ed.annotations[0].x2, 40);
  EXPECT_FLOAT_EQ(ed.annotations[0].y2, 250);
}

TEST_F(History, ReplaceImageRefusesAnEmptyOne) {
  auto empty = std::make_shared<ToastImage>();
  EXPECT_FALSE(ed.ReplaceImage(empty));
  EXPECT_FALSE(ed.ReplaceImage(nullptr));
  EXPECT_TRUE(ed.undoStack.empty());
  EXPECT_EQ(ed.imageWidth, 300);
  // No annotation exists here; the index is set just to see the replacement clear it.
  ed.selected = 0;
  ed.zoom = 3;
  EXPECT_TRUE(ed.ReplaceImage(Numbered(5, 5)));
  EXPECT_EQ(ed.imageWidth, 5);
  EXPECT_EQ(ed.selected, -1);
  EXPECT_EQ(ed.zoom, 0);
  EXPECT_EQ(ed.undoStack.size(), 1u);
}

TEST_F(History, EndingTextEditRemovesABlankText) {
  Annotation t = Shape(kAnnotText, 5, 5, 5, 5);
  t.text = L" \t\r\n ";
  ed.annotations = {t};
  ed.selected = ed.textEditIndex = 0;
  ed.Undo();  // ends editing first, even with nothing to undo
  EXPECT_TRUE(ed.annotations.empty());
  EXPECT_EQ(ed.textEditIndex, -1);
  // One visible character is enough to keep the text, leading space included.
  t.text = L" x";
  ed.annotations = {t};
  ed.textEditIndex = 0;
  ed.EndTextEdit();
  EXPECT_EQ(ed.annotations.size(), 1u);
}

}  // namespace
