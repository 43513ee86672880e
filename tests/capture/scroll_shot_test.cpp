// The scrolling screenshot: the pixel comparisons, the search for how far a
// view moved, the stitch's growth, the whole worker over a synthetic view
// (one case per way it can end), the saved file, and the real worker
// scrolling a qvtools scroll-doc window.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "capture/scroll_shot.h"
#include "support/png_pixels.h"
#include "support/popup_ui_env.h"
#include "support/shell_run.h"
#include "support/test_support.h"
#include "tools/qvtools_scrolldoc.h"

namespace {

using qvtools_scrolldoc::DocImage;

// Builds a one-colour image. The cast to size_t comes before the multiplication, so the pixel
// count is not computed in int. With no texture in it, such an image serves as the base for
// single-pixel changes and as a view that cannot be aligned.
Capture::Image Flat(int w, int h, uint32_t bgra) {
  Capture::Image img;
  img.width = w;
  img.height = h;
  img.pixels.assign(static_cast<size_t>(w) * h, bgra);
  return img;
}

// The tests compare these texts word for word, so a change of wording must be made here as well.
// The first two come with a single saved view and kLostAlign with a partial stitch; the last three
// come with nothing saved.
const wchar_t kNoScroll[] = L"El \u00e1rea no se desplaza: se guard\u00f3 una captura normal";
const wchar_t kNoAlign[] = L"No se pudo alinear el desplazamiento: se guard\u00f3 una captura normal";
const wchar_t kLostAlign[] = L"Se detuvo: no se pudo alinear una parte";
const wchar_t kCancelled[] = L"Captura cancelada";
const wchar_t kNoGrab[] = L"No se pudo capturar la pantalla";
const wchar_t kNoSave[] = L"No se pudo guardar la captura";

TEST(ScrollPixels, PixelDiffSumsTheColourChannelsAndIgnoresAlpha) {
  EXPECT_EQ(ScrollShot::PixelDiff(0xFF102030u, 0xFF102030u), 0);
  EXPECT_EQ(ScrollShot::PixelDiff(0x00102030u, 0xFF102030u), 0);
  EXPECT_EQ(ScrollShot::PixelDiff(0xFF000000u, 0xFFFFFFFFu), 765);
  // Red differs by 10 (0x0A against 0), green by 10 (0x14 against 0x0A) and blue by 20 (0 against
  // 0x14). The signs must not cancel out, hence a sum of absolute differences, which can reach 3 x
  // 255 = 765.
  EXPECT_EQ(ScrollShot::PixelDiff(0xFF0A1400u, 0xFF000A14u), 10 + 10 + 20);
}

TEST(ScrollPixels, MeanPixelDiffSamplesEveryThirdRowAndFifthColumn) {
  const Capture::Image a = Flat(10, 10, 0xFF000000u);
  struct Case {
    const char* name;
    int x, y;
    double mean;
  };
  // 10 x 10 has rows 0, 3, 6, 9 and columns 0, 5 sampled: 8 samples.
  const Case cases[] = {
      {"column between samples", 1, 0, 0.0},
      {"row between samples", 0, 1, 0.0},
      {"last column, not sampled", 9, 9, 0.0},
      {"sampled pixel", 5, 3, 30.0 / 8},
      {"last sampled row", 0, 9, 30.0 / 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Capture::Image b = a;
    // Only one pixel changes, by 10 in each channel, which is 30 in all. If it is sampled the mean
    // is 30 / 8 = 3.75; if it falls between samples the change goes unseen and the mean stays 0.
    b.pixels[static_cast<size_t>(c.y) * 10 + c.x] = 0xFF0A0A0Au;
    EXPECT_DOUBLE_EQ(ScrollShot::MeanPixelDiff(a, b), c.mean);
  }
  // Images of unlike size get a huge mean instead of an error, so a caller that compares the mean
  // with a threshold sees them as different.
  EXPECT_EQ(ScrollShot::MeanPixelDiff(a, Flat(10, 11, 0xFF000000u)), 1000000000.0);
  EXPECT_EQ(ScrollShot::MeanPixelDiff(a, Flat(11, 10, 0xFF000000u)), 1000000000.0);
}

// Both views are cut from the same document, the second one starting shift rows lower, so the
// right answer is known exactly.
TEST(ScrollOffset, FindsHowFarATexturedViewMoved) {
  struct Case {
    const char* name;
    int width, height, shift;
    int expect;
  };
  // No move gives -1, the same as a failed search, so the offset alone cannot tell a still view
  // from one that cannot be aligned. The reach is limited too: at 200 rows a shift of 120 leaves
  // 80 rows in common and is found, while 121 is refused.
  const Case cases[] = {
      {"two rows", 400, 600, 2, 2},
      {"37 rows", 400, 600, 37, 37},
      {"300 rows: only the band at a fifth reaches", 400, 600, 300, 300},
      {"one row", 400, 600, 1, 1},
      {"no move", 400, 600, 0, -1},
      {"a band of 40 at 200 rows reaches 120", 300, 200, 120, 120},
      {"but not 121", 300, 200, 121, -1},
      {"80 rows searched", 300, 80, 20, 20},
      {"79 rows never", 300, 79, 10, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Capture::Image a = DocImage(c.width, 100, c.height);
    const Capture::Image b = DocImage(c.width, 100 + c.shift, c.height);
    EXPECT_EQ(ScrollShot::FindScrollOffset(a, b), c.expect);
  }
}

// Cases where a guess would corrupt the stitch: a flat view where every shift fits equally well,
// views of unlike width or height, a page with another seed, and empty images, which must be
// refused without reading a pixel.
TEST(ScrollOffset, RefusesWhatCannotBeAligned) {
  const Capture::Image a = DocImage(400, 0, 600);
  EXPECT_EQ(ScrollShot::FindScrollOffset(Flat(400, 600, 0xFF808080u), Flat(400, 600, 0xFF808080u)), -1);
  EXPECT_EQ(ScrollShot::FindScrollOffset(a, DocImage(400, 40, 599)), -1);
  EXPECT_EQ(ScrollShot::FindScrollOffset(a, DocImage(399, 40, 600)), -1);
  EXPECT_EQ(ScrollShot::FindScrollOffset(a, DocImage(400, 0, 600, 9)), -1);  // another page
  EXPECT_EQ(ScrollShot::FindScrollOffset(Capture::Image{}, Capture::Image{}), -1);
}

TEST(ScrollOffset, TiesTakeTheSmallestShift) {
  // Rows repeat every 50, so shifts 10, 60, 110 ... all match exactly.
  auto periodic = [](int top) {
    Capture::Image img;
    img.width = 200;
    img.height = 600;
    img.pixels.resize(200u * 600u);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 200; ++x)
        img.pixels[static_cast<size_t>(y) * 200 + x] =
            0xFF000000u | qvtools_scrolldoc::DocColor(x, (top + y) % 50);
    return img;
  };
  // Taking 60 instead of 10 would match just as well, but appending 60 rows would then repeat 50
  // that the stitch already holds.
  EXPECT_EQ(ScrollShot::FindScrollOffset(periodic(0), periodic(10)), 10);
}

TEST(ScrollStitch, CapacityStaysWithinAQuarterOfWhatIsHeld) {
  struct Case {
    size_t held, needed, expect;
  };
  // The expected capacity is the larger of what is needed and a quarter more than what is held.
  // With 1000 held, 1100 needed gives 1250, but 1300 needed gives 1300. With 3 held a quarter more
  // is still below 4, so the need decides.
  const Case cases[] = {
      {0, 100, 100}, {1000, 1100, 1250}, {1000, 1250, 1250}, {1000, 1300, 1300}, {3, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.held << " held, " << c.needed << " needed");
    EXPECT_EQ(ScrollShot::StitchCapacity(c.held, c.needed), c.expect);
  }
}

TEST(ScrollStitch, LimitsOnRowsAndBytes) {
  struct Case {
    int64_t rows, width;
    bool past;
  };
  // Reaching either limit already counts as past it. At four bytes a pixel, 25600 x 6144 lands
  // exactly on the byte limit and is past. At 6000 wide, 26214 rows make 629 136 000 bytes and
  // stay below it, while 26215 make 629 160 000 and do not. The row limit holds even for a width
  // of 1.
  const Case cases[] = {
      {29999, 1920, false}, {30000, 1920, true},  {30000, 1, true},
      {25599, 6144, false}, {25600, 6144, true},  // 629 145 600 bytes
      {26214, 6000, false}, {26215, 6000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.width);
    EXPECT_EQ(ScrollShot::PastLimits(c.rows, c.width), c.past);
  }
}

// Appends the tail of the same step again and again, since only size, order and capacity matter
// here, not a continuous document. The height runs 640, 970, 1300 and so on, and the loop ends at
// 30010 rows.
TEST(ScrollStitch, ATallStitchNeverReservesMuchMoreThanItHolds) {
  const int w = 1920;
  Capture::Image stitched = DocImage(w, 0, 600);
  const Capture::Image step = DocImage(w, 600, 600);
  ScrollShot::AppendRows(stitched, step, 40);
  int appended = 40;
  while (stitched.height < 29999) {
    ScrollShot::AppendRows(stitched, step, 330);
    appended += 330;
    ASSERT_EQ(stitched.height, 600 + appended);
    ASSERT_EQ(stitched.pixels.size(), static_cast<size_t>(w) * stitched.height);
    // Growth left to the vector may reserve half as much again or double, which at this height
    // means many megabytes held for nothing. The bound is checked after each append because the
    // peak comes just after a reallocation.
    ASSERT_LE(static_cast<double>(stitched.pixels.capacity()), 1.25 * stitched.pixels.size())
        << "at " << stitched.height << " rows";
  }
  // The rows went on in order: the end is the step's last rows.
  EXPECT_EQ(stitched.pixels.back(), step.pixels.back());
  // The first appended row is row 560 of the step: appending 40 rows of a 600-row view takes its
  // last 40, 600 - 40 = 560.
  EXPECT_EQ(stitched.pixels[static_cast<size_t>(w) * 600], step.pixels[static_cast<size_t>(w) * 560]);
}

// A view over a document of its own: each notch moves it by rowsPerNotch
// rows, clamped to the document's end. Optionally it glides there over a few
// grabs, turns into another document after a given wheel turn, fails a given
// grab, or reports Esc from a given poll on.
class FakeView : public ScrollEnv {
 public:
  int width = 64;
  int view = 600;
  // With a 600-row view the top can go no further than row 2400, and turns beyond that leave the
  // view where it is.
  int docRows = 3000;
  int rowsPerNotch = 40;
  int glide = 0;          // grabs after a turn that show the view on its way
  int otherDocAtWheel = 0;  // from this turn on the view shows another page
  bool jitter = false;    // every grab differs (a video, say)
  int failGrab = 0;       // this grab (1 = the first) fails
  int escFromPoll = 0;    // Esc reads as down from this poll on

  // What the worker did, in order, for the tests to compare: the size of each turn, each pause,
  // and the rectangle each turn was aimed at.
  std::vector<int> notches;
  std::vector<DWORD> sleeps;
  std::vector<RECT> wheelRects;
  int grabs = 0;
  int escPolls = 0;

  // Ignores the rectangle, so the size comes from width and view alone. A failing grab returns
  // before it writes out or uses up a gliding step, yet it still counts in grabs.
  bool Grab(const RECT&, Capture::Image& out) override {
    ++grabs;
    if (grabs == failGrab) return false;
    int shown = top;
    if (pending > 0) {
      // Integer steps from the old top to the new one. With glide 2 and a move from 0 to 120,
      // pending runs 2, 1 and the grabs show rows 40 and 80; the next grab finds pending at 0 and
      // shows 120.
      shown = from + (top - from) * (glide - pending + 1) / (glide + 1);
      --pending;
    }
    // With jitter the grab's number is the seed, so no two grabs show the same page and the view
    // never seems to settle.
    out = DocImage(width, shown, view, jitter ? static_cast<uint32_t>(grabs) : seed);
    return true;
  }
  void Wheel(const RECT& rect, int n) override {
    notches.push_back(n);
    wheelRects.push_back(rect);
    from = top;
    // The inner max keeps the upper bound from going negative when the document is shorter than
    // the view; std::clamp is undefined if its bounds are reversed.
    top = std::clamp(top + n * rowsPerNotch, 0, std::max(0, docRows - view));
    // This turn is already in notches, so a value of 1 switches pages on the first turn. The new
    // seed then stays for the turns that follow.
    if (otherDocAtWheel && static_cast<int>(notches.size()) >= otherDocAtWheel) seed = 77;
    // A turn that moved nothing, as at the document's end, has no glide to show.
    pending = top == from ? 0 : glide;
  }
  void Sleep(DWORD ms) override { sleeps.push_back(ms); }
  // Polls are counted only when escFromPoll is set; at 0 the key reads as up for the whole run.
  bool EscDown() override { return escFromPoll && ++escPolls >= escFromPoll; }

 private:
  int top = 0;
  int from = 0;
  int pending = 0;
  uint32_t seed = 0;
};

// 64 x 600, the same as FakeView's default width and view. Cases with another view height can keep
// it, since the fake does not read the size.
const RECT kViewRect{100, 60, 164, 660};

// Three notches of 40 rows take the view to row 120. The four grabs show rows 40, 80, 120 and 120,
// and only the last two agree.
TEST(ScrollStep, WaitsForTheViewToSettle) {
  FakeView v;
  v.glide = 2;
  Capture::Image out;
  ASSERT_TRUE(ScrollShot::ScrollAndGrab(v, kViewRect, 3, out));
  EXPECT_EQ(v.notches, std::vector<int>{3});
  // 220 ms, then 90 ms between grabs until two agree: the view glides over
  // two grabs, lands on the third and is seen twice there.
  EXPECT_EQ(v.sleeps, (std::vector<DWORD>{220, 90, 90, 90}));
  EXPECT_EQ(out.pixels, DocImage(64, 120, 600).pixels);
}

// A view that keeps changing must not hold up the worker for ever. One grab after the turn plus
// fourteen more make 15, and the step still succeeds with the last one.
TEST(ScrollStep, GivesUpWaitingAfterFourteenTries) {
  FakeView v;
  v.jitter = true;
  Capture::Image out;
  ASSERT_TRUE(ScrollShot::ScrollAndGrab(v, kViewRect, 1, out));
  EXPECT_EQ(v.grabs, 15);
  EXPECT_EQ(v.sleeps.size(), 15u);
  EXPECT_EQ(out.pixels, DocImage(64, 40, 600, 15).pixels);  // the last grab
}

// Grab 1 is the one right after the turn, grab 2 the one compared with it. Losing the second fails
// the step as well, although a first picture was there.
TEST(ScrollStep, AFailedGrabFailsTheStep) {
  for (int fail : {1, 2}) {
    SCOPED_TRACE(fail);
    FakeView v;
    v.failGrab = fail;
    Capture::Image out;
    EXPECT_FALSE(ScrollShot::ScrollAndGrab(v, kViewRect, 1, out));
  }
}

struct WorkerCase {
  const char* name;
  void (*setUp)(FakeView&);
  const wchar_t* message;
  int savedFrom;   // -1: nothing saved; else rows savedFrom ... savedTo - 1
  int savedTo;     // of the first document
  std::vector<int> notches;  // the turns the worker made
};

TEST(ScrollWorker, EndsAsEachSituationAsks) {
  // One notch first, then eight at a time. The top goes to 40, then by 320 to 2280 after seven
  // more turns; the eighth is cut short at 2400, and the ninth moves nothing, which is how the
  // worker learns that it is at the end.
  const std::vector<int> docTurns = {1, 8, 8, 8, 8, 8, 8, 8, 8, 8};
  // Saved heights follow from the turns. When the third turn changes the page, 600 + 40 + 320 =
  // 960 rows are kept. Grab 1 is the starting view and grabs 2 and 3 settle the first step, so a
  // failure at grab 4 leaves 640. Esc is polled before each step after the first, so a fourth poll
  // follows four turns.
  const WorkerCase cases[] = {
      {"a 600-row view over 3000 rows gives the whole document", [](FakeView&) {}, L"", 0, 3000,
       docTurns},
      {"a view that glides still lines up", [](FakeView& v) { v.glide = 3; }, L"", 0, 3000, docTurns},
      {"a view that does not move", [](FakeView& v) { v.rowsPerNotch = 0; }, kNoScroll, 0, 600, {1}},
      {"a view that changes but cannot be aligned", [](FakeView& v) { v.otherDocAtWheel = 1; }, kNoAlign,
       0, 600, {1}},
      {"a first move of one row", [](FakeView& v) { v.rowsPerNotch = 1; }, kNoAlign, 0, 600, {1}},
      {"a view of 70 rows that moves", [](FakeView& v) { v.view = 70; }, kNoAlign, 0, 70, {1}},
      {"a view of 70 rows that does not", [](FakeView& v) { v.view = 70; v.rowsPerNotch = 0; }, kNoScroll,
       0, 70, {1}},
      {"a later step that cannot be aligned keeps the stitch", [](FakeView& v) { v.otherDocAtWheel = 3; },
       kLostAlign, 0, 960, {1, 8, 8}},
      {"Esc before the second step", [](FakeView& v) { v.escFromPoll = 1; }, kCancelled, -1, 0, {1}},
      {"Esc later discards the stitch", [](FakeView& v) { v.escFromPoll = 4; }, kCancelled, -1, 0,
       {1, 8, 8, 8}},
      {"the first grab fails", [](FakeView& v) { v.failGrab = 1; }, kNoGrab, -1, 0, {}},
      {"the first step's grab fails", [](FakeView& v) { v.failGrab = 2; }, kNoGrab, -1, 0, {1}},
      {"a later grab fails: the stitch so far", [](FakeView& v) { v.failGrab = 4; }, L"", 0, 640, {1, 8}},
  };
  for (const WorkerCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeView v;
    c.setUp(v);
    const ScrollShot::Stitch s = ScrollShot::Run(v, kViewRect);
    EXPECT_EQ(qvtest::Narrow(s.message), qvtest::Narrow(c.message));
    EXPECT_EQ(v.notches, c.notches);
    // Holds even where the first grab fails, because the pause comes before it.
    ASSERT_FALSE(v.sleeps.empty());
    EXPECT_EQ(v.sleeps.front(), 250u);  // the picker leaves the screen first
    for (const RECT& r : v.wheelRects) EXPECT_TRUE(EqualRect(&r, &kViewRect));
    // Cancelled and failed runs must hand back an empty image, since an image with pixels would be
    // saved.
    if (c.savedFrom < 0) {
      EXPECT_TRUE(s.image.pixels.empty());
      continue;
    }
    ASSERT_EQ(s.image.width, v.width);
    ASSERT_EQ(s.image.height, c.savedTo - c.savedFrom);
    EXPECT_TRUE(s.image.pixels == DocImage(v.width, c.savedFrom, c.savedTo - c.savedFrom).pixels);
  }
}

// The document is longer than the limit, so the limit and not the end stops the run. Heights go
// 640, 960 and so on in steps of 320; the first one past 29999 is 30080, inside the one step
// allowed. The narrow width keeps the image to a few megabytes.
TEST(ScrollWorker, StopsWithinOneStepOfTheRowLimit) {
  FakeView v;
  v.width = 32;
  v.docRows = 40000;
  const ScrollShot::Stitch s = ScrollShot::Run(v, kViewRect);
  EXPECT_EQ(qvtest::Narrow(s.message), "");
  EXPECT_GT(s.image.height, 29999);
  EXPECT_LE(s.image.height, 29999 + 8 * 40);
  EXPECT_TRUE(s.image.pixels == DocImage(32, 0, s.image.height).pixels);
}

class ScrollSave : public ::testing::Test {
 protected:
  // If no folder can be made the test body is skipped, but TearDown still runs and balances this
  // CoInitializeEx.
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    dir = qvtest::NewTempDir(L"longshot");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { CoUninitialize(); }
  std::wstring dir;
  // SYSTEMTIME puts the day of the week third, ahead of the day of the month, so 9 is the day and
  // 14, 5, 7 become the 140507 in the file name.
  SYSTEMTIME when{2026, 3, 0, 9, 14, 5, 7, 0};
};

TEST_F(ScrollSave, WritesTheStitchUnderAReservedLongName) {
  ScrollShot::Stitch s;
  s.image = DocImage(120, 0, 700);
  const ScrollShot::Result first = ScrollShot::Save(s, dir, when);
  EXPECT_EQ(first.path, dir + L"\\Captura larga 2026-03-09 140507.png");
  EXPECT_EQ(qvtest::Narrow(first.message), qvtest::Narrow(L"Captura larga de 120 \u00d7 700"));
  ASSERT_TRUE(first.thumbnail);
  EXPECT_EQ(first.thumbnail->width, 96);
  qvtest::DecodedImage back;
  ASSERT_TRUE(qvtest::DecodeImageFile(first.path, back));
  ASSERT_EQ(back.width, 120);
  ASSERT_EQ(back.height, 700);
  EXPECT_TRUE(back.pixels == s.image.pixels);

  // The same folder and time again: the name is taken, so the second file gets a number and the
  // first is not overwritten.
  const ScrollShot::Result second = ScrollShot::Save(s, dir, when);
  EXPECT_EQ(second.path, dir + L"\\Captura larga 2026-03-09 140507 (2).png");
}

TEST_F(ScrollSave, AFileOverEightMegabytesHasNoThumbnail) {
  // Noise does not compress: 2000 x 1600 opaque pixels make a PNG of about
  // 9 MiB.
  ScrollShot::Stitch s;
  s.image.width = 2000;
  s.image.height = 1600;
  s.image.pixels.resize(2000u * 1600u);
  for (size_t i = 0; i < s.image.pixels.size(); ++i)
    s.image.pixels[i] = 0xFF000000u | qvtools_scrolldoc::Hash(static_cast<uint32_t>(i) + 7u);
  const ScrollShot::Result r = ScrollShot::Save(s, dir, when);
  ASSERT_FALSE(r.path.empty());
  WIN32_FILE_ATTRIBUTE_DATA fa{};
  ASSERT_TRUE(GetFileAttributesExW(r.path.c_str(), GetFileExInfoStandard, &fa));
  // Checks the premise: were the PNG smaller than 8 MiB, a missing thumbnail would prove nothing.
  // The raw colour bytes come to 2000 x 1600 x 3 = 9.6 million, and noise leaves the compression
  // little to gain.
  ASSERT_TRUE(fa.nFileSizeHigh > 0 || fa.nFileSizeLow > 8u * 1024 * 1024);
  EXPECT_FALSE(r.thumbnail);
  EXPECT_EQ(qvtest::Narrow(r.message), qvtest::Narrow(L"Captura larga de 2000 \u00d7 1600"));
  DeleteFileW(r.path.c_str());
}

TEST_F(ScrollSave, KeepsTheNoteOrSaysWhyNothingWasSaved) {
  struct Case {
    const char* name;
    bool image;
    const wchar_t* note;
    bool folder;
    bool saved;
    const wchar_t* message;
  };
  // A note that came with the stitch wins over the size text, but a failed save wins over the
  // note: telling the user that the alignment was lost would suggest that a file exists.
  const Case cases[] = {
      {"a note stays", true, kNoScroll, true, true, kNoScroll},
      {"nothing to save keeps the note", false, kCancelled, true, false, kCancelled},
      {"nothing to save, no note", false, L"", true, false, L""},
      {"no folder", true, L"", false, false, kNoSave},
      {"no folder, a note", true, kLostAlign, false, false, kNoSave},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollShot::Stitch s;
    if (c.image) s.image = DocImage(50, 0, 90);
    s.message = c.note;
    const ScrollShot::Result r = ScrollShot::Save(s, c.folder ? dir : std::wstring(), when);
    EXPECT_EQ(qvtest::Narrow(r.message), qvtest::Narrow(c.message));
    EXPECT_EQ(!r.path.empty(), c.saved);
    if (!r.path.empty()) DeleteFileW(r.path.c_str());
  }
}

TEST_F(ScrollSave, AFileInPlaceOfTheFolderLeavesNothing) {
  const std::wstring blocker = dir + L"\\Screenshots";
  UniqueHandle f(CreateFileW(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  ASSERT_TRUE(f);
  // The handle was opened without sharing. Closing it first makes sure that Save fails because a
  // file stands where the folder should be, not because that file is locked.
  f.reset();
  ScrollShot::Stitch s;
  s.image = DocImage(50, 0, 90);
  const ScrollShot::Result r = ScrollShot::Save(s, blocker, when);
  EXPECT_TRUE(r.path.empty());
  EXPECT_EQ(qvtest::Narrow(r.message), qvtest::Narrow(kNoSave));
  EXPECT_FALSE(r.thumbnail);
}

// What the callback delivered. The count is kept so that a test can tell one answer from two.
struct LongResult {
  int calls = 0;
  std::wstring path;
  std::shared_ptr<ToastImage> thumb;
  std::wstring message;
};

// The real worker on a qvtools scroll-doc window: real grabs, the pointer
// moved there and wheel turns sent to whatever is under it.
class ScrollRun : public popuptest::UiSuite {
 protected:
  // The main window must be set before a worker starts, as its answer is posted there and reaches
  // the test only while messages are pumped.
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SetNotchMainWindow(ShellMainWindow());  // where the worker posts
    folder = ScreenshotsFolder();
    ASSERT_FALSE(folder.empty());
    reference = qvtest::NewTempDir(L"scrolldoc") + L"\\doc.png";
  }
  // The window is asked to close by a posted message, so a hung program cannot block here, and the
  // wait for its process is bounded. Both checks are needed because a test may fail before either
  // exists.
  void TearDown() override {
    if (hwnd) PostMessageW(hwnd, WM_CLOSE, 0, 0);
    if (process) process->Wait(10000);
    for (const std::wstring& f : made) DeleteFileW(f.c_str());
    SetNotchMainWindow(nullptr);
    CoUninitialize();
  }

  // Opens the document at the top-left corner of rect and waits until its
  // first rows are on screen.
  bool OpenDoc() {
    wchar_t args[600];
    swprintf(args, 600, L"scroll-doc \"Doc\" %ld %ld \"%ls\" 120", rect.left, rect.top, reference.c_str());
    process = std::make_unique<qvtest::Process>(qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe", args));
    if (!popuptest::PumpUntil(
            [&] { return (hwnd = qvtest::FindWindowOf(L"QvToolsScrollDoc", process->pid)) != nullptr; },
            qvtest::kStartMs))
      return false;
    const Capture::Image top = DocImage(400, 0, 600);
    return popuptest::PumpUntil(
        [&] {
          Capture::Image img;
          // An exact match with the first 600 rows proves that the window is painted, at the right
          // place and not covered, before the worker takes its first grab.
          return Capture::Grab(rect, false, img) && img.pixels == top.pixels;
        },
        qvtest::kStartMs);
  }

  // Returns at once, before the answer is there. The callback shares ownership of the result, but
  // it also writes to made through this, so the fixture must still exist when the answer arrives.
  std::shared_ptr<LongResult> Shoot() {
    auto r = std::make_shared<LongResult>();
    ScrollShot::Start(rect, [this, r](const std::wstring& path, std::shared_ptr<ToastImage> thumb,
                                      const std::wstring& message) {
      ++r->calls;
      r->path = path;
      r->thumb = std::move(thumb);
      r->message = message;
      if (!path.empty()) made.push_back(path);
    });
    return r;
  }

  std::set<std::wstring> LongFiles() {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW fd{};
    UniqueFindHandle find(FindFirstFileW((folder + L"\\Captura larga*").c_str(), &fd));
    if (find) {
      // FindFirstFileW has already filled in the first name, so it is stored before the next is
      // asked for. With no match the handle is empty and so is the set.
      do names.insert(fd.cFileName);
      while (FindNextFileW(find.get(), &fd));
    }
    return names;
  }

  // 400 x 600, which OpenDoc relies on when it compares a grab with DocImage(400, 0, 600).
  const RECT rect{100, 60, 500, 660};
  std::wstring folder, reference;
  std::unique_ptr<qvtest::Process> process;
  HWND hwnd = nullptr;
  std::vector<std::wstring> made;
};

TEST(ScrollStart, AWorkerThatCannotStartAnswersAtOnce) {
  ScrollShot::FailThreadsForTest(true);
  int calls = 0;
  // The starting values are the opposite of what is expected, so the checks below fail if the
  // callback leaves them alone.
  std::wstring path = L"x", message;
  bool thumb = true;
  ScrollShot::Start(RECT{0, 0, 100, 100},
                    [&](const std::wstring& p, std::shared_ptr<ToastImage> t, const std::wstring& m) {
                      ++calls;
                      path = p;
                      thumb = t != nullptr;
                      message = m;
                    });
  // Switched back before the checks, as the setting would otherwise make later tests in this
  // process fail to start their workers. No messages are pumped in between, so the answer must
  // come from within Start.
  ScrollShot::FailThreadsForTest(false);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(path.empty());
  EXPECT_FALSE(thumb);
  EXPECT_EQ(qvtest::Narrow(message), "No se pudo iniciar la captura");
}

TEST_F(ScrollRun, StitchesTheWholeDocument) {
  ASSERT_TRUE(OpenDoc());
  auto r = Shoot();
  ASSERT_TRUE(popuptest::PumpUntil([&] { return r->calls > 0; }, 60000));
  // Runs whatever is still queued, so that a second answer would show up in the count.
  ASSERT_TRUE(popuptest::DrainPosted());
  EXPECT_EQ(r->calls, 1);
  EXPECT_EQ(qvtest::Narrow(r->message), qvtest::Narrow(L"Captura larga de 400 \u00d7 3000"));
  ASSERT_FALSE(r->path.empty());
  EXPECT_EQ(r->path.rfind(folder + L"\\Captura larga ", 0), 0u) << qvtest::Narrow(r->path);
  EXPECT_TRUE(r->thumb);
  qvtest::DecodedImage got, want;
  ASSERT_TRUE(qvtest::DecodeImageFile(r->path, got));
  ASSERT_TRUE(qvtest::DecodeImageFile(reference, want));
  ASSERT_EQ(got.width, 400);
  ASSERT_EQ(got.height, 3000);
  EXPECT_TRUE(got.pixels == want.pixels);
  EXPECT_TRUE(got.pixels == DocImage(400, 0, 3000).pixels);
}

TEST_F(ScrollRun, EscHeldBeforeTheSecondStepCancels) {
  ASSERT_TRUE(OpenDoc());
  // The folder may hold long screenshots from other runs, so the test compares its contents before
  // and after instead of expecting none.
  const std::set<std::wstring> before = LongFiles();
  std::shared_ptr<LongResult> r;
  // Held from the start, so that it is down when the second step begins.
  EXPECT_TRUE(qvtest::HoldUntil(VK_ESCAPE, [&] {
    // Started from inside the hold, and only on the first pass, so the key is already down when
    // the worker begins.
    if (!r) r = Shoot();
    popuptest::Pump(10);
    return r->calls > 0;
  }, 60000));
  ASSERT_TRUE(r && r->calls > 0);
  ASSERT_TRUE(popuptest::DrainPosted());
  EXPECT_EQ(r->calls, 1);
  EXPECT_EQ(qvtest::Narrow(r->message), qvtest::Narrow(kCancelled));
  EXPECT_TRUE(r->path.empty());
  EXPECT_EQ(LongFiles(), before);
}

// A window of some other program: Wine's own notepad showing a 400-line
// file, its text view picked as the area.
TEST_F(ScrollRun, NotepadScrolledToItsEnd) {
  const std::wstring text = qvtest::NewTempDir(L"scrollnotepad") + L"\\lineas.txt";
  std::string body;
  static const char* const kWords[] = {"alfa", "bravo", "carta", "delta", "eco", "foto", "golf", "hotel"};
  for (int i = 1; i <= 400; ++i) {
    char line[160];
    const uint32_t h = qvtools_scrolldoc::Hash(static_cast<uint32_t>(i));
    // Each index takes three bits of the hash, which fits the eight words. The number and the
    // mixed words make the lines differ, so a shift by whole lines does not match by chance, and
    // the text is the same on every run.
    snprintf(line, sizeof(line), "Linea %03d %s %s %s %u %s %s\r\n", i, kWords[h & 7], kWords[(h >> 3) & 7],
             kWords[(h >> 6) & 7], h % 100000, kWords[(h >> 9) & 7], kWords[(h >> 12) & 7]);
    body += line;
  }
  qvtest::WriteFileBytes(text, body);
  process = std::make_unique<qvtest::Process>(qvtest::Start(L"C:\\windows\\notepad.exe", L"\"" + text + L"\""));
  HWND pad = nullptr, edit = nullptr;
  ASSERT_TRUE(popuptest::PumpUntil(
      [&] {
        pad = qvtest::FindWindowOf(L"Notepad", process->pid);
        edit = pad ? FindWindowExW(pad, nullptr, L"Edit", nullptr) : nullptr;
        return edit != nullptr && IsWindowVisible(pad);
      },
      qvtest::kStartMs));
  hwnd = pad;  // closed by TearDown
  // Topmost, so that no ordinary window covers the text while it is grabbed and scrolled.
  SetWindowPos(pad, HWND_TOPMOST, 100, 60, 520, 700, SWP_SHOWWINDOW);
  RECT view{};
  GetClientRect(edit, &view);
  // Maps both corners of the client rectangle to screen coordinates, which the grabs and the
  // worker use.
  MapWindowPoints(edit, nullptr, reinterpret_cast<POINT*>(&view), 2);
  ASSERT_GT(view.bottom - view.top, 300);
  // Painted, with text in it, and holding still.
  Capture::Image last;
  ASSERT_TRUE(popuptest::PumpUntil(
      [&] {
        Capture::Image now;
        if (!Capture::Grab(view, false, now)) return false;
        // Two equal grabs in a row are not enough, as an empty window holds still too. The mean
        // difference from a flat image of the first pixel's colour must exceed 1, which takes some
        // text. The first pass cannot succeed because last is still empty.
        const bool still = now.pixels == last.pixels && ScrollShot::MeanPixelDiff(now, Flat(now.width, now.height,
                                                                                          now.pixels[0])) > 1.0;
        last = std::move(now);
        return still;
      },
      qvtest::kStartMs));
  auto r = std::make_shared<LongResult>();
  ScrollShot::Start(view, [this, r](const std::wstring& path, std::shared_ptr<ToastImage> thumb,
                                    const std::wstring& message) {
    ++r->calls;
    r->path = path;
    r->thumb = std::move(thumb);
    r->message = message;
    if (!path.empty()) made.push_back(path);
  });
  ASSERT_TRUE(popuptest::PumpUntil([&] { return r->calls > 0; }, 120000));
  ASSERT_FALSE(r->path.empty()) << qvtest::Narrow(r->message);
  EXPECT_EQ(r->message.rfind(L"Captura larga de ", 0), 0u) << qvtest::Narrow(r->message);
  qvtest::DecodedImage got;
  ASSERT_TRUE(qvtest::DecodeImageFile(r->path, got));
  const int h = view.bottom - view.top;
  ASSERT_EQ(got.width, view.right - view.left);
  // Guards against a stitch that stopped early: more than three views' worth of rows must have
  // been collected.
  EXPECT_GT(got.height, 3 * h);
  // Notepad now shows its end; the long screenshot ends with the same rows.
  // Wine's edit control leaves a line now and then unpainted after a wheel
  // scroll (blank on screen until the window is repainted as a whole), so a
  // row of the long screenshot may be blank where the last view has text;
  // any other difference is a fault of the stitch.
  Capture::Image end;
  ASSERT_TRUE(Capture::Grab(view, false, end));
  ASSERT_GE(got.height, h);
  // Takes the last end.height rows as one run of pixels. That is valid only because the widths
  // were found equal and the long picture is at least h rows tall; otherwise the start would lie
  // before the buffer or the rows would be skewed.
  const std::vector<uint32_t> tail(got.pixels.end() - static_cast<ptrdiff_t>(end.pixels.size()), got.pixels.end());
  // The bottom right pixel of the final view stands for the background colour, against which blank
  // rows are recognised.
  const uint32_t paper = end.pixels.back();
  int blank = 0, wrong = -1;
  for (int y = 0; y < end.height && wrong < 0; ++y) {
    const auto row = tail.begin() + static_cast<ptrdiff_t>(y) * end.width;
    if (std::equal(row, row + end.width, end.pixels.begin() + static_cast<ptrdiff_t>(y) * end.width)) continue;
    if (std::all_of(row, row + end.width, [&](uint32_t p) { return p == paper; }))
      ++blank;
    else
      wrong = y;
  }
  EXPECT_EQ(wrong, -1) << "the last rows differ from the final view at row " << wrong;
  // A few unpainted lines are tolerated, but without a bound a tail that is blank from top to
  // bottom would pass as well.
  EXPECT_LT(blank, h / 4);
  if (wrong >= 0 || blank) {
    // Both pictures go to build/png for a look.
    Capture::Image whole;
    whole.width = got.width;
    whole.height = got.height;
    whole.pixels = got.pixels;
    Capture::SavePng(whole, popuptest::PngDir() + L"\\notepad-long.png");
    Capture::SavePng(end, popuptest::PngDir() + L"\\notepad-end.png");
  }
}

}  // namespace
