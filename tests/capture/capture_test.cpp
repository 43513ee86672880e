// Still capture: cutting a shot out of a frozen monitor image, the names a
// shot may take, the clipboard's DIB, the grab of a real window, the PNG
// writer and the area screenshot's worker from request to callback.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "support/png_pixels.h"
#include "support/popup_ui_env.h"
#include "support/test_support.h"

namespace {

using qvtest::Narrow;

// A w x h image whose every pixel tells where it is: blue x, green y, red a
// mix, alpha 255.
Capture::Image Pattern(int w, int h) {
  Capture::Image img;
  img.width = w;
  img.height = h;
  // Widened before the product so that it is not computed in int.
  img.pixels.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.pixels[static_cast<size_t>(y) * w + x] =
          0xFF000000u | (static_cast<uint32_t>((x * 7 + y * 3) & 0xFF) << 16) |
          (static_cast<uint32_t>(y & 0xFF) << 8) | static_cast<uint32_t>(x & 0xFF);
  return img;
}

// The pixel at (x, y) of Pattern, wherever the pattern was cut.
uint32_t PatternAt(int x, int y) {
  // Must stay the same formula as in Pattern. At (10, 20) red is 70 + 60 = 130, green 20 and blue
  // 10, which gives 0xFF82140A.
  return 0xFF000000u | (static_cast<uint32_t>((x * 7 + y * 3) & 0xFF) << 16) |
         (static_cast<uint32_t>(y & 0xFF) << 8) | static_cast<uint32_t>(x & 0xFF);
}

// Both monitor and rect are in screen coordinates, with right and bottom exclusive. Subtracting
// the monitor's origin gives image pixels: -1900 on a monitor that starts at -1920 is column 20,
// and 1910 on one that starts at 1920 is -10, clipped to 0.
struct CropCase {
  const char* name;
  RECT monitor;
  RECT rect;
  bool ok;
  RECT expect;  // in image pixels
};

TEST(CaptureCrop, CutsTheRectangleOutOfTheFrozenImageClippedToIt) {
  const Capture::Image frozen = Pattern(100, 80);
  const CropCase cases[] = {
      {"inside", {0, 0, 100, 80}, {10, 20, 40, 30}, true, {10, 20, 40, 30}},
      {"past the left edge", {0, 0, 100, 80}, {-15, 5, 30, 25}, true, {0, 5, 30, 25}},
      {"past the top edge", {0, 0, 100, 80}, {5, -9, 30, 25}, true, {5, 0, 30, 25}},
      {"past the right edge", {0, 0, 100, 80}, {60, 5, 180, 25}, true, {60, 5, 100, 25}},
      {"past the bottom edge", {0, 0, 100, 80}, {5, 70, 30, 300}, true, {5, 70, 30, 80}},
      {"past every edge", {0, 0, 100, 80}, {-5, -5, 105, 85}, true, {0, 0, 100, 80}},
      {"one pixel", {0, 0, 100, 80}, {99, 79, 100, 80}, true, {99, 79, 100, 80}},
      {"monitor at a negative origin", {-1920, -200, -1820, -120}, {-1900, -190, -1850, -150}, true,
       {20, 10, 70, 50}},
      {"monitor right of the primary", {1920, 0, 2020, 80}, {1910, 70, 1930, 90}, true, {0, 70, 10, 80}},
      {"left of the image", {0, 0, 100, 80}, {-50, 10, 0, 20}, false, {}},
      {"below the image", {0, 0, 100, 80}, {10, 80, 20, 90}, false, {}},
      {"another monitor entirely", {1920, 0, 2020, 80}, {10, 10, 50, 50}, false, {}},
      {"empty", {0, 0, 100, 80}, {30, 30, 30, 40}, false, {}},
  };
  for (const CropCase& c : cases) {
    SCOPED_TRACE(c.name);
    Capture::Image out;
    out.width = 3;  // a failed crop leaves it alone
    out.height = 1;
    out.pixels = {1, 2, 3};
    ASSERT_EQ(Capture::CropFrozen(frozen, c.monitor, c.rect, out), c.ok);
    // The failing rows include rectangles that just touch the image: a right edge of 0, or a top
    // of 80 on an image 80 high, covers no pixel.
    if (!c.ok) {
      EXPECT_EQ(out.width, 3);
      EXPECT_EQ(out.pixels, (std::vector<uint32_t>{1, 2, 3}));
      continue;
    }
    ASSERT_EQ(out.width, c.expect.right - c.expect.left);
    ASSERT_EQ(out.height, c.expect.bottom - c.expect.top);
    // Size and pixel count are fatal checks because the loops below index by them.
    ASSERT_EQ(out.pixels.size(), static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        ASSERT_EQ(out.pixels[static_cast<size_t>(y) * out.width + x],
                  PatternAt(c.expect.left + x, c.expect.top + y))
            << x << "," << y;
  }
}

TEST(CaptureCrop, NoFrozenImageGivesNothing) {
  Capture::Image none, out;
  EXPECT_FALSE(Capture::CropFrozen(none, RECT{0, 0, 100, 80}, RECT{0, 0, 50, 50}, out));
  Capture::Image lying;  // claims a size its pixels do not have
  lying.width = 100;
  lying.height = 80;
  // 10 pixels where 100 x 80 needs 8000: the crop has to compare the two before it copies.
  lying.pixels.resize(10);
  EXPECT_FALSE(Capture::CropFrozen(lying, RECT{0, 0, 100, 80}, RECT{0, 0, 50, 50}, out));
}

TEST(CaptureNames, StemCarriesTheDateAndTime) {
  // The third field of SYSTEMTIME is the day of the week, so the day here is 5, not 1. The
  // milliseconds do not appear in the name.
  SYSTEMTIME t{2026, 1, 1, 5, 9, 7, 8, 123};
  EXPECT_EQ(Capture::ShotStem(t), L"Captura de \u00e1rea 2026-01-05 090708");
  SYSTEMTIME late{2027, 12, 5, 31, 23, 59, 59, 0};
  EXPECT_EQ(Capture::ShotStem(late), L"Captura de \u00e1rea 2027-12-31 235959");
}

// Number 1 is the plain name and higher ones go in brackets. A folder that already ends in a
// backslash gets no second one.
TEST(CaptureNames, CandidatesNumberFromTwo) {
  struct Case {
    const wchar_t* folder;
    int n;
    const wchar_t* expect;
  } cases[] = {
      {L"C:\\Shots", 1, L"C:\\Shots\\Captura.png"},
      {L"C:\\Shots\\", 1, L"C:\\Shots\\Captura.png"},
      {L"C:\\Shots", 2, L"C:\\Shots\\Captura (2).png"},
      {L"C:\\Shots", 999, L"C:\\Shots\\Captura (999).png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Capture::ReservedCandidate(c.folder, L"Captura", L".png", c.n), c.expect) << c.n;
}

TEST(CaptureNames, ReservingNeverReplacesAFile) {
  const std::wstring dir = qvtest::NewTempDir(L"capnames");
  const std::wstring plain = dir + L"\\Shot.png";
  qvtest::WriteFileBytes(plain, "kept");
  qvtest::WriteFileBytes(dir + L"\\Shot (3).png", "kept too");

  // The plain name is taken, so the search goes on to (2). The name is held by creating an empty
  // file, which is what makes the next call pass over it.
  const std::wstring second = Capture::ReserveName(dir, L"Shot", L".png");
  EXPECT_EQ(second, dir + L"\\Shot (2).png");
  EXPECT_TRUE(qvtest::FileExists(second));
  EXPECT_EQ(qvtest::ReadFileBytes(second), "");
  // (3) is taken as well: the next one skips it.
  EXPECT_EQ(Capture::ReserveName(dir, L"Shot", L".png"), dir + L"\\Shot (4).png");
  EXPECT_EQ(qvtest::ReadFileBytes(plain), "kept");
  EXPECT_EQ(qvtest::ReadFileBytes(dir + L"\\Shot (3).png"), "kept too");
  // A name nobody holds is taken as it is.
  EXPECT_EQ(Capture::ReserveName(dir, L"Other", L".png"), dir + L"\\Other.png");

  // No folder, or a file where the folder should be: nothing is reserved.
  EXPECT_EQ(Capture::ReserveName(dir + L"\\missing", L"Shot", L".png"), L"");
  EXPECT_EQ(Capture::ReserveName(plain, L"Shot", L".png"), L"");
  // With an empty folder the name would otherwise be a path at the root of the drive.
  EXPECT_EQ(Capture::ReserveName(L"", L"Shot", L".png"), L"");
  qvtest::RemoveTree(dir);
}

TEST(CaptureFolders, ScreenshotsUnderPicturesAndRecordingsUnderVideos) {
  struct Case {
    const char* what;
    int csidl;
    std::wstring got;
    const wchar_t* tail;
  } cases[] = {
      {"screenshots", CSIDL_MYPICTURES, ScreenshotsFolder(), L"\\Screenshots"},
      {"recordings", CSIDL_MYVIDEO, Capture::RecordingsFolder(), L"\\Capturas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wchar_t base[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, base)));
    // SUCCEEDED lets S_FALSE through as well, so the path itself is checked; an empty one would
    // leave just the tail to compare with.
    ASSERT_NE(base[0], 0);
    EXPECT_EQ(c.got, std::wstring(base) + c.tail);
  }
}

TEST(CaptureClipboardDib, BottomRowFirstBehindAPositiveHeight) {
  Capture::Image img;
  img.width = 3;
  img.height = 2;
  img.pixels = {0xFF010203u, 0xFF040506u, 0xFF070809u,   // top row
                0xFF0A0B0Cu, 0xFF0D0E0Fu, 0xFF101112u};  // bottom row
  const std::vector<uint8_t> dib = Capture::ClipboardDib(img);
  // A header of 40 bytes, then 6 pixels of 4 bytes. Rows of 32-bit pixels are always a multiple of
  // 4 bytes and need no padding.
  ASSERT_EQ(dib.size(), 40u + 3 * 2 * 4);
  BITMAPINFOHEADER h{};
  std::memcpy(&h, dib.data(), sizeof(h));
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 3);
  // A positive height tells readers that the bottom row comes first, which the pixel order below
  // has to match.
  EXPECT_EQ(h.biHeight, 2);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 32);
  EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
  // For BI_RGB a size of 0 is allowed.
  EXPECT_EQ(h.biSizeImage, 0u);
  EXPECT_EQ(h.biClrUsed, 0u);
  std::vector<uint32_t> rows(6);
  std::memcpy(rows.data(), dib.data() + 40, 24);
  EXPECT_EQ(rows, (std::vector<uint32_t>{0xFF0A0B0Cu, 0xFF0D0E0Fu, 0xFF101112u, 0xFF010203u,
                                         0xFF040506u, 0xFF070809u}));
  // Alpha is the highest byte of a pixel, so in memory it is the fourth.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(dib[40 + i * 4 + 3], 0xFF) << i;
  EXPECT_TRUE(Capture::ClipboardDib(Capture::Image{}).empty());
}

// ---- Under Wine: the screen, files, the clipboard and the worker.

// The image of the clipboard's CF_DIB, rows top to bottom, as 32-bit pixels;
// false when there is none of 32 bits.
bool ReadClipboardImage(Capture::Image& out, std::vector<uint8_t>* raw = nullptr) {
  if (!OpenClipboard(nullptr)) return false;
  bool ok = false;
  // The handle stays the clipboard's property: it is locked and unlocked here but never freed.
  if (HANDLE h = GetClipboardData(CF_DIB)) {
    const SIZE_T size = GlobalSize(h);
    if (const auto* p = static_cast<const uint8_t*>(GlobalLock(h))) {
      BITMAPINFOHEADER bh{};
      // When the block is too small for a header, bh stays zero and fails the 32-bit check below.
      if (size >= sizeof(bh)) std::memcpy(&bh, p, sizeof(bh));
      const int w = bh.biWidth, hgt = bh.biHeight < 0 ? -bh.biHeight : bh.biHeight;
      // The block must hold the header and all rows before anything is copied out of it.
      if (bh.biBitCount == 32 && w > 0 && hgt > 0 && size >= bh.biSize + size_t(w) * hgt * 4) {
        if (raw) raw->assign(p, p + size);
        out.width = w;
        out.height = hgt;
        out.pixels.resize(size_t(w) * hgt);
        for (int y = 0; y < hgt; ++y) {
          // Turns a bottom-up image over: with a height of 2, row 0 comes from stored row 1. A
          // negative height means the rows are top-down already.
          const int src = bh.biHeight > 0 ? hgt - 1 - y : y;
          std::memcpy(out.pixels.data() + size_t(y) * w, p + bh.biSize + size_t(src) * w * 4, size_t(w) * 4);
        }
        ok = true;
      }
      GlobalUnlock(h);
    }
  }
  // Reached whether or not an image was found; while the clipboard stays open here, no other
  // window can open it.
  CloseClipboard();
  return ok;
}

// Called before a copy, so that what is read back afterwards cannot be left over from earlier.
void EmptyTheClipboard() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

// Held by a shared pointer in both the test and the callback, so it lives as long as either needs
// it.
struct ShotResult {
  int calls = 0;
  std::wstring path;
  std::shared_ptr<ToastImage> thumb;
  std::wstring message;
};

class CaptureRun : public popuptest::UiSuite {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The clipboard's owner, and where the worker posts its result.
    SetNotchMainWindow(ShellMainWindow());
    folder = ScreenshotsFolder();
    ASSERT_FALSE(folder.empty());
  }
  void TearDown() override {
    // The shots land in the real screenshots folder, so the files the callbacks reported are
    // removed after each test.
    for (const std::wstring& f : made) DeleteFileW(f.c_str());
    SetNotchMainWindow(nullptr);
    CoUninitialize();
  }

  // Starts a shot and returns the state its callback fills in.
  std::shared_ptr<ShotResult> Shoot(const RECT& rect, std::shared_ptr<const Capture::Image> frozen,
                                    const RECT& monitor) {
    // The callback also holds this, to note the file for TearDown, so a test must wait for its
    // shot before it ends.
    auto r = std::make_shared<ShotResult>();
    Capture::Screenshot(
        rect,
        [this, r](const std::wstring& path, std::shared_ptr<ToastImage> thumb, const std::wstring& message) {
          ++r->calls;
          r->path = path;
          r->thumb = std::move(thumb);
          r->message = message;
          if (!path.empty()) made.push_back(path);
        },
        std::move(frozen), monitor);
    return r;
  }
  // Waits for the callback, then makes sure no second call follows.
  void Await(const std::shared_ptr<ShotResult>& r) {
    // A failed ASSERT here leaves Await alone, not the test that called it, so the tests check the
    // result again themselves.
    ASSERT_TRUE(popuptest::PumpUntil([&] { return r->calls > 0; }, 10000));
    ASSERT_TRUE(popuptest::DrainPosted());
    EXPECT_EQ(r->calls, 1);
  }

  std::wstring folder;
  std::vector<std::wstring> made;
};

// A qvtools color-window of that colour, painted: what a live grab reads.
struct ColorWindow {
  std::unique_ptr<qvtest::Process> process;
  HWND hwnd = nullptr;
};

bool StartColorWindow(ColorWindow& w, const wchar_t* title, const wchar_t* rgb, const RECT& r) {
  // The tool takes a position and a size, not two corners: {300, 200, 700, 500} becomes 300 200
  // 400 300.
  wchar_t args[200];
  swprintf(args, 200, L"color-window \"%ls\" %ls %ld %ld %ld %ld 60", title, rgb, r.left, r.top,
           r.right - r.left, r.bottom - r.top);
  w.process = std::make_unique<qvtest::Process>(qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe", args));
  // The predicate stores the handle as it polls. After a timeout it is null, which
  // CloseColorWindow allows for.
  return popuptest::PumpUntil(
      [&] { return (w.hwnd = qvtest::FindWindowOf(L"QvToolsColorWindow", w.process->pid)) != nullptr; },
      qvtest::kStartMs);
}

// Waits until a live grab of rect is all one colour (the window has painted).
bool ScreenShows(const RECT& rect, uint32_t bgra) {
  // The window exists before it has painted, and it does both in another process, so the screen
  // has to be polled. A grab that fails counts as not ready yet.
  return popuptest::PumpUntil(
      [&] {
        Capture::Image img;
        if (!Capture::Grab(rect, false, img)) return false;
        for (uint32_t p : img.pixels)
          if (p != bgra) return false;
        return true;
      },
      qvtest::kStartMs);
}

void CloseColorWindow(ColorWindow& w) {
  // DestroyWindow does not work on a window of another thread, so the tool is asked to close its
  // window itself.
  if (w.hwnd) PostMessageW(w.hwnd, WM_CLOSE, 0, 0);
  // Waits for the process to end, so that its window is gone before the test goes on.
  if (w.process) w.process->Wait(10000);
}

TEST_F(CaptureRun, GrabReadsTheWindowOpaque) {
  ColorWindow win;
  const RECT where{300, 200, 700, 500};
  ASSERT_TRUE(StartColorWindow(win, L"Grab", L"2080C0", where));
  // Starts 50 pixels in from the window's left and top edges and ends 150 short of the other two,
  // so no frame gets into the grab.
  const RECT inside{350, 250, 550, 350};
  ASSERT_TRUE(ScreenShows(inside, 0xFF2080C0u));

  Capture::Image img;
  ASSERT_TRUE(Capture::Grab(inside, false, img));
  EXPECT_EQ(img.width, 200);
  EXPECT_EQ(img.height, 100);
  ASSERT_EQ(img.pixels.size(), 200u * 100u);
  for (uint32_t p : img.pixels) ASSERT_EQ(p, 0xFF2080C0u);
  // With the cursor drawn the grab still succeeds.
  Capture::Image withCursor;
  // The pixels are not compared here, as the pointer may lie inside the rectangle.
  EXPECT_TRUE(Capture::Grab(inside, true, withCursor));
  EXPECT_EQ(withCursor.width, 200);

  // An empty rectangle fails and leaves the image as it was.
  const RECT empties[] = {{350, 250, 350, 350}, {350, 250, 550, 250}, {550, 350, 350, 250}};
  for (const RECT& e : empties) {
    EXPECT_FALSE(Capture::Grab(e, false, img));
    EXPECT_EQ(img.width, 200);
    EXPECT_EQ(img.height, 100);
    EXPECT_EQ(img.pixels.size(), 200u * 100u);
    EXPECT_EQ(img.pixels[0], 0xFF2080C0u);
  }
  CloseColorWindow(win);
}

TEST_F(CaptureRun, PngAndClipboardHoldTheSamePixels) {
  const Capture::Image img = Pattern(123, 45);
  const std::wstring dir = qvtest::NewTempDir(L"cappng");
  const std::wstring path = dir + L"\\shot.png";
  // A longer file there is replaced, not written into.
  qvtest::WriteFileBytes(path, std::string(1 << 20, 'x'));
  ASSERT_TRUE(Capture::SavePng(img, path));
  // The raw pixels are 123 * 45 * 4 = 22140 bytes, so a file still a mebibyte long would have kept
  // the tail of the old one.
  EXPECT_LT(qvtest::ReadFileBytes(path).size(), static_cast<size_t>(1 << 20));
  qvtest::DecodedImage back;
  ASSERT_TRUE(qvtest::DecodeImageFile(path, back));
  ASSERT_EQ(back.width, 123);
  ASSERT_EQ(back.height, 45);
  EXPECT_EQ(back.pixels, img.pixels);
  EXPECT_FALSE(Capture::SavePng(Capture::Image{}, dir + L"\\none.png"));
  EXPECT_FALSE(Capture::SavePng(img, dir + L"\\missing\\shot.png"));

  // A picture saved as new never replaces a file and is whole when it
  // appears; nothing that cannot be encoded takes a name.
  const std::wstring fresh = Capture::SavePngAsNew(img, dir, L"shot");
  // SavePng left shot.png in the folder, so the first free name is (2).
  EXPECT_EQ(fresh, dir + L"\\shot (2).png");
  ASSERT_TRUE(qvtest::DecodeImageFile(fresh, back));
  EXPECT_EQ(back.pixels, img.pixels);
  EXPECT_EQ(Capture::SavePngAsNew(Capture::Image{}, dir, L"shot"), L"");
  // The failed save above must not leave an empty file that holds the next number.
  EXPECT_FALSE(qvtest::FileExists(dir + L"\\shot (3).png"));
  EXPECT_EQ(Capture::SavePngAsNew(img, dir + L"\\missing", L"shot"), L"");

  EmptyTheClipboard();
  Capture::CopyToClipboard(img);
  Capture::Image clip;
  std::vector<uint8_t> raw;
  ASSERT_TRUE(ReadClipboardImage(clip, &raw));
  EXPECT_EQ(clip.width, 123);
  EXPECT_EQ(clip.height, 45);
  EXPECT_EQ(clip.pixels, img.pixels);
  // The clipboard block is exactly header and pixels, 40 + 22140 = 22180 bytes.
  EXPECT_EQ(raw.size(), Capture::ClipboardDib(img).size());
  qvtest::RemoveTree(dir);
}

TEST_F(CaptureRun, ScreenshotSavesCopiesAndCallsBackOnce) {
  auto frozen = std::make_shared<Capture::Image>(Pattern(640, 480));
  const RECT monitor{0, 0, 640, 480};
  EmptyTheClipboard();
  auto r = Shoot(RECT{100, 50, 300, 150}, frozen, monitor);
  Await(r);
  ASSERT_FALSE(r->path.empty()) << Narrow(r->message);
  EXPECT_EQ(r->message, L"Captura de 200 \u00d7 100 copiada al portapapeles");
  // Just the start of the name is compared, because the time in it is that of the shot.
  const std::wstring prefix = folder + L"\\Captura de \u00e1rea ";
  EXPECT_EQ(r->path.compare(0, prefix.size(), prefix), 0) << Narrow(r->path);
  EXPECT_EQ(r->path.substr(r->path.size() - 4), L".png");
  ASSERT_TRUE(r->thumb);
  // The thumbnail is square although the shot is twice as wide as it is high.
  EXPECT_EQ(r->thumb->width, 96);
  EXPECT_EQ(r->thumb->height, 96);

  qvtest::DecodedImage file;
  ASSERT_TRUE(qvtest::DecodeImageFile(r->path, file));
  ASSERT_EQ(file.width, 200);
  ASSERT_EQ(file.height, 100);
  // The shot starts at (100, 50), so pixel (0, 0) of the file is pixel (100, 50) of the pattern.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(file.At(x, y), PatternAt(100 + x, 50 + y)) << x << "," << y;
  Capture::Image clip;
  ASSERT_TRUE(ReadClipboardImage(clip));
  EXPECT_EQ(clip.width, 200);
  EXPECT_EQ(clip.pixels, file.pixels);
}

TEST_F(CaptureRun, ScreenshotReportsWhatItCouldNotDo) {
  auto frozen = std::make_shared<Capture::Image>(Pattern(640, 480));
  // The frozen image has pixels, so there is no falling back to a live grab. In the second row 10
  // - 1920 = -1910 lies left of the image.
  struct Case {
    const char* name;
    RECT rect;
    RECT monitor;
  } cases[] = {
      {"left of the frozen monitor", {-300, 10, -100, 110}, {0, 0, 640, 480}},
      {"on another monitor", {10, 10, 210, 110}, {1920, 0, 2560, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Shoot(c.rect, frozen, c.monitor);
    Await(r);
    EXPECT_EQ(r->path, L"");
    EXPECT_FALSE(r->thumb);
    EXPECT_EQ(r->message, L"No se pudo capturar la pantalla");
  }
}

TEST_F(CaptureRun, FrozenPixelsStayWhenTheScreenChanges) {
  ColorWindow first;
  const RECT where{200, 150, 700, 450};
  const RECT shot{300, 200, 500, 300};
  ASSERT_TRUE(StartColorWindow(first, L"Antes", L"C02040", where));
  ASSERT_TRUE(ScreenShows(shot, 0xFFC02040u));
  RECT monitor{};
  {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    // Asks for the monitor that holds the shot's top left corner; its rectangle later turns screen
    // coordinates into pixels of the frozen image.
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{300, 200}, MONITOR_DEFAULTTOPRIMARY), &mi));
    monitor = mi.rcMonitor;
  }
  auto frozen = std::make_shared<Capture::Image>();
  ASSERT_TRUE(Capture::Grab(monitor, false, *frozen));
  CloseColorWindow(first);
  ColorWindow second;
  ASSERT_TRUE(StartColorWindow(second, L"Despues", L"30D060", where));
  // The new colour must be on the screen before the shot starts; otherwise a live grab could
  // return the old colour and pass for the frozen one.
  ASSERT_TRUE(ScreenShows(shot, 0xFF30D060u));

  auto frozenShot = Shoot(shot, frozen, monitor);
  Await(frozenShot);
  ASSERT_FALSE(frozenShot->path.empty()) << Narrow(frozenShot->message);
  qvtest::DecodedImage file;
  ASSERT_TRUE(qvtest::DecodeImageFile(frozenShot->path, file));
  ASSERT_EQ(file.width, 200);
  for (uint32_t p : file.pixels) ASSERT_EQ(p, 0xFFC02040u);

  // Without a frozen image (or with an empty one) the screen is grabbed live.
  auto empty = std::make_shared<Capture::Image>();
  // A null pointer and an image without pixels both count as not frozen.
  const std::shared_ptr<const Capture::Image> lives[] = {nullptr, empty};
  for (const auto& none : lives) {
    auto live = Shoot(shot, none, monitor);
    Await(live);
    ASSERT_FALSE(live->path.empty()) << Narrow(live->message);
    qvtest::DecodedImage now;
    ASSERT_TRUE(qvtest::DecodeImageFile(live->path, now));
    ASSERT_EQ(now.width, 200);
    ASSERT_EQ(now.height, 100);
    for (uint32_t p : now.pixels) ASSERT_EQ(p, 0xFF30D060u);
  }
  CloseColorWindow(second);
}

TEST_F(CaptureRun, AFileInPlaceOfTheFolderFailsTheSave) {
  // The folder steps aside for a file of its name, and comes back after.
  const std::wstring aside = folder + L".kept-by-test";
  const bool hadFolder = GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (hadFolder) {
    // Renamed, not deleted, since it may hold the user's own pictures.
    ASSERT_TRUE(MoveFileW(folder.c_str(), aside.c_str()));
  }
  qvtest::WriteFileBytes(folder, "not a folder");

  auto r = Shoot(RECT{0, 0, 200, 100}, std::make_shared<Capture::Image>(Pattern(640, 480)),
                 RECT{0, 0, 640, 480});
  Await(r);
  EXPECT_EQ(r->path, L"");
  EXPECT_FALSE(r->thumb);
  EXPECT_EQ(r->message, L"No se pudo guardar la captura");
  EXPECT_EQ(qvtest::ReadFileBytes(folder), "not a folder");

  // The file has to go before the folder can take its name back. The checks above do not end the
  // test, so this is reached even when one of them fails.
  DeleteFileW(folder.c_str());
  if (hadFolder) {
    EXPECT_TRUE(MoveFileW(aside.c_str(), folder.c_str()));
  }
}

TEST_F(CaptureRun, WithoutAScreenshotsFolderNothingIsSaved) {
  // A bare name would land in the current folder: nothing may appear there.
  const std::wstring here = qvtest::NewTempDir(L"capnofolder");
  wchar_t kept[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, kept);
  ASSERT_TRUE(SetCurrentDirectoryW(here.c_str()));
  const Capture::Image frozen = Pattern(640, 480);
  // Called directly, with no worker or callback, because the folder is a parameter here and can be
  // given as empty.
  Capture::ShotOutcome r = Capture::TakeShot(RECT{0, 0, 200, 100}, &frozen, RECT{0, 0, 640, 480}, L"");
  // Set back before RemoveTree, as Windows does not delete a folder that is the current one of a
  // process.
  SetCurrentDirectoryW(kept);
  EXPECT_EQ(r.path, L"");
  EXPECT_FALSE(r.thumbnail);
  EXPECT_EQ(r.message, L"No se pudo guardar la captura");
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((here + L"\\*.png").c_str(), &fd);
  // The message is built only when the check fails, which means a file was found and fd is filled.
  EXPECT_EQ(h, INVALID_HANDLE_VALUE) << Narrow(fd.cFileName);
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
  qvtest::RemoveTree(here);
}

TEST_F(CaptureRun, AWorkerThatCannotStartCallsBackAtOnce) {
  Capture::FailShotThreadsForTest(true);
  auto r = Shoot(RECT{0, 0, 200, 100}, std::make_shared<Capture::Image>(Pattern(640, 480)), RECT{0, 0, 640, 480});
  // Switched off right after the call, as it would stop the workers of later tests too.
  Capture::FailShotThreadsForTest(false);
  // Already called, before anything was pumped.
  EXPECT_EQ(r->calls, 1);
  EXPECT_EQ(r->path, L"");
  EXPECT_FALSE(r->thumb);
  EXPECT_EQ(r->message, L"No se pudo iniciar la captura");
  // Pumps what is queued to show that no second call arrives by way of the window.
  ASSERT_TRUE(popuptest::DrainPosted());
  EXPECT_EQ(r->calls, 1);
}

TEST_F(CaptureRun, TwoShotsInOneSecondKeepBothFiles) {
  auto big = std::make_shared<Capture::Image>(Pattern(640, 480));
  const RECT monitor{0, 0, 640, 480};
  // Two shots started together land in the same second unless a second
  // boundary falls between them; then the pair is taken again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // The two sizes differ so that each file can be matched to its shot.
    auto a = Shoot(RECT{0, 0, 200, 100}, big, monitor);
    auto b = Shoot(RECT{0, 0, 120, 80}, big, monitor);
    Await(a);
    Await(b);
    ASSERT_FALSE(a->path.empty());
    ASSERT_FALSE(b->path.empty());
    ASSERT_NE(a->path, b->path);
    // Either worker may reach the name first. The number " (2)" adds four characters, so the
    // shorter path is the plain one.
    const std::wstring& plain = a->path.size() < b->path.size() ? a->path : b->path;
    const std::wstring& other = a->path.size() < b->path.size() ? b->path : a->path;
    // Two different names of equal length are both plain, so the seconds in them differ.
    if (plain.size() == other.size()) {  // two seconds: again, from no files
      DeleteFileW(a->path.c_str());
      DeleteFileW(b->path.c_str());
      continue;
    }
    EXPECT_EQ(other, plain.substr(0, plain.size() - 4) + L" (2).png");
    // Neither replaced the other: each file holds its own shot.
    qvtest::DecodedImage fa, fb;
    ASSERT_TRUE(qvtest::DecodeImageFile(a->path, fa));
    ASSERT_TRUE(qvtest::DecodeImageFile(b->path, fb));
    EXPECT_EQ(fa.width, 200);
    EXPECT_EQ(fb.width, 120);
    return;
  }
  FAIL() << "no two shots fell in the same second";
}

}  // namespace
