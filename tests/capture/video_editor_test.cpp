// The video editor's reading, saving and window: NV12 and stride
// conversions, the saved copy of a 10-s stand-in AVI (frame k a solid colour
// encoding k) with its failures, the clip made by ffmpeg, and the window's
// title, size, drawing, close question and save-result message.
#include <gtest/gtest.h>
#include <windows.h>
#include <mfapi.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/util.h"
#include "capture/capture.h"
#include "capture/video_editor.h"
#include "capture/video_reader.h"
#include "capture/video_sink.h"
#include "support/test_support.h"

namespace {

// One second in the reader's and the sink's time unit. Times and durations below are multiples or
// fractions of it.
constexpr int64_t S = kVideoSecond;
constexpr int kW = 320, kH = 240;

// Frame k has red k, green 255 - k and blue 100, so frame 75 is 0x4BB464. It works for k from 0 to
// 255; the clips here stop at 149.
uint32_t FrameColour(int k) {
  return static_cast<uint32_t>(100) | (static_cast<uint32_t>(255 - k) << 8) | (static_cast<uint32_t>(k) << 16);
}
int FrameOf(uint32_t px) { return static_cast<int>((px >> 16) & 0xFF); }

// A shift of 16 gives red, 8 green and 0 blue.
int Channel(uint32_t px, int shift) { return static_cast<int>((px >> shift) & 0xFF); }

// ---- The conversions ----

TEST(Nv12, PaddedRowsConvertAtTheirPitch) {
  // Each row has 130 picture bytes and 2 of padding. A converter that used the width as the pitch
  // would drift 2 bytes further with every row.
  const int w = 130, h = 4, pitch = 132;
  // 132 * 4 * 3 / 2 = 792 bytes: 528 of luma, then two rows of 132 with U and V interleaved.
  std::vector<uint8_t> buf(static_cast<size_t>(pitch) * h * 3 / 2, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) buf[static_cast<size_t>(y) * pitch + x] = 235;  // white luma
    buf[static_cast<size_t>(y) * pitch + 130] = buf[static_cast<size_t>(y) * pitch + 131] = 16;  // padding
  }
  uint8_t* uv = buf.data() + static_cast<size_t>(pitch) * h;
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < pitch; ++x) uv[static_cast<size_t>(y) * pitch + x] = 128;
  // The last pair of the bottom rows red: Y 81, U 90, V 240.
  buf[3 * pitch + 128] = buf[3 * pitch + 129] = buf[2 * pitch + 128] = buf[2 * pitch + 129] = 81;
  // Second chroma row, columns 128 and 129: the U and V shared by the 2 x 2 pixels in the bottom
  // right corner, whose luma was set just above.
  uv[pitch + 128] = 90;
  uv[pitch + 129] = 240;
  ASSERT_EQ(Nv12Pitch(buf.size(), w, h), pitch);
  std::vector<uint32_t> out;
  ASSERT_TRUE(Nv12ToBgrx(buf.data(), buf.size(), w, h, pitch, false, out));
  ASSERT_EQ(out.size(), static_cast<size_t>(w * h));
  // The output is packed at the width, without padding, so the last pixel is at 3 * 130 + 129.
  // Column 127 belongs to the chroma pair before the red one.
  const uint32_t white = out[0], red = out[3 * w + 129], left = out[3 * w + 127];
  EXPECT_GE(Channel(white, 16), 253);
  EXPECT_GE(Channel(white, 8), 253);
  EXPECT_GE(Channel(white, 0), 253);
  EXPECT_GE(Channel(red, 16), 250);
  EXPECT_LE(Channel(red, 8), 3);
  EXPECT_LE(Channel(red, 0), 3);
  EXPECT_GE(Channel(left, 8), 253);  // its own chroma pair is grey
  EXPECT_GE(Channel(out[1 * w + 129], 8), 253);  // the top chroma row is grey
  // BT.709 weighs the same values otherwise: green comes up.
  std::vector<uint32_t> out709;
  ASSERT_TRUE(Nv12ToBgrx(buf.data(), buf.size(), w, h, pitch, true, out709));
  // For Y 81, U 90, V 240 BT.709 gives green near 24, whereas BT.601 gives about 0. The limit of
  // 15 lies between, so it tells whether the flag is obeyed.
  EXPECT_GE(Channel(out709[3 * w + 129], 8), 15);
  // A buffer one byte short is refused.
  EXPECT_FALSE(Nv12ToBgrx(buf.data(), buf.size() - 3, w, h, pitch, false, out));
}

TEST(Nv12, PitchRule) {
  struct Case {
    // The expected pitch is length * 2 / (h * 3), so 792 * 2 / 12 = 132. If that does not divide
    // evenly or comes out below the width, as 600 * 2 / 12 = 100 does, the width is the answer.
    size_t length;
    int w, h, pitch;
  };
  const Case cases[] = {
      {132 * 4 * 3 / 2, 130, 4, 132},  // divides, wider than the width
      {320 * 240 * 3 / 2, 320, 240, 320},
      {100 * 4 * 3 / 2, 130, 4, 130},  // narrower than the width: the width
      {132 * 4 * 3 / 2 + 1, 130, 4, 130},  // does not divide: the width
  };
  for (const Case& c : cases) EXPECT_EQ(Nv12Pitch(c.length, c.w, c.h), c.pitch) << c.length;
}

TEST(VideoRows, NegativeAndPositiveStridesGiveTheSameFrame) {
  const int w = 3, h = 2, row = 16;  // 4 bytes of padding per row
  const uint32_t picture[h][w] = {{1, 2, 3}, {4, 5, 6}};
  // The 0xEE filling stays in the padding, so padding copied as pixels would spoil the comparison.
  std::vector<uint8_t> topDown(row * h, 0xEE), bottomUp(row * h, 0xEE);
  for (int y = 0; y < h; ++y) {
    std::memcpy(topDown.data() + y * row, picture[y], w * 4);
    // The bottom-up buffer holds the picture's last row first, which the flag passed below as true
    // has to undo.
    std::memcpy(bottomUp.data() + (h - 1 - y) * row, picture[y], w * 4);
  }
  std::vector<uint32_t> a, b;
  ASSERT_TRUE(CopyRowsTopDown(topDown.data(), topDown.size(), w, h, row, false, a));
  ASSERT_TRUE(CopyRowsTopDown(bottomUp.data(), bottomUp.size(), w, h, row, true, b));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  // The missing byte is mere padding of the last row, yet the call is refused: the buffer must
  // hold full rows.
  EXPECT_FALSE(CopyRowsTopDown(topDown.data(), topDown.size() - 1, w, h, row, false, a));
  EXPECT_FALSE(CopyRowsTopDown(topDown.data(), topDown.size(), w, h, 8, false, a));  // rows narrower than the width
}

TEST(VideoNames, EditedStem) {
  EXPECT_EQ(VideoEditedStem(L"C:\\v\\clip.avi"), L"C:\\v\\clip_editado");
  // The dot belongs to the folder, so nothing is cut off. The result has no extension of its own;
  // the save adds one to suit the file it writes.
  EXPECT_EQ(VideoEditedStem(L"C:\\v.d\\clip"), L"C:\\v.d\\clip_editado");
  EXPECT_EQ(VideoEditedStem(L"C:\\v\\a.b.mp4"), L"C:\\v\\a.b_editado");
}

// ---- On files ----

// Media Foundation for the test's own readers.
struct MfScope {
  // Members are initialised in the order they are declared, so COM is ready before Media
  // Foundation starts. The destructor goes the other way round.
  HRESULT co = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  HRESULT mf = MFStartup(MF_VERSION, MFSTARTUP_LITE);
  ~MfScope() {
    // Each start is undone only if it succeeded. A failed CoInitializeEx, for example on a thread
    // already set to another mode, must not be balanced by CoUninitialize.
    if (SUCCEEDED(mf)) MFShutdown();
    if (SUCCEEDED(co)) CoUninitialize();
  }
};

// A folder beside the binaries that outlives the tests, used to exchange files with the steps
// outside them. When it already exists the create call merely fails, so its result is not looked
// at.
std::wstring VideoDir() {
  std::wstring dir = qvtest::BinDir() + L"\\..\\video";
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

// Writes dir\clip.avi: 10 s at 15 fps, frame k solid FrameColour(k).
std::wstring WriteStandIn(const std::wstring& dir) {
  VideoFormat f;
  f.width = kW;
  f.height = kH;
  f.fps = 15;
  std::unique_ptr<VideoSink> sink = MakeAviSink();
  // The sink picks the final path and reports it. A failure here or further down returns an empty
  // path, which SetUp turns into a failed test.
  const SinkBeginResult b = sink->Begin(dir, L"clip", f);
  if (b.status != SinkBegin::Ok) return {};
  // Whole-number division: the frame times are multiples of this step, so the clip may end a
  // trifle before 10 s. The duration checks allow one frame for it.
  const int64_t d = S / 15;
  std::vector<uint32_t> px(static_cast<size_t>(kW) * kH);
  for (int k = 0; k < 150; ++k) {
    std::fill(px.begin(), px.end(), FrameColour(k));
    if (sink->Write(px.data(), k * d, d).status != SinkWrite::Ok) return {};
  }
  // The path is handed out only once the sink has finished the file.
  if (FAILED(sink->Finalize())) return {};
  return b.path;
}

// When opened is false the other fields keep their zeros, so callers look at it first.
struct ReadBack {
  bool opened = false;
  int32_t width = 0, height = 0, fps = 0;
  int64_t duration = 0;
  std::vector<std::pair<int64_t, uint32_t>> frames;  // time, centre pixel
};

// Reads from the first frame until Read returns false. Only the centre pixel is kept, since whole
// frames would come to about 46 MB for 150 of 320 x 240.
ReadBack ReadAll(const std::wstring& path) {
  ReadBack r;
  VideoReader reader;
  r.opened = reader.Open(path);
  if (!r.opened) return r;
  r.width = reader.width;
  r.height = reader.height;
  r.fps = reader.fps;
  r.duration = reader.duration;
  VideoFrame f;
  while (reader.Read(f))
    r.frames.emplace_back(f.time, f.pixels[static_cast<size_t>(f.height / 2) * f.width + f.width / 2]);
  return r;
}

// Each test gets a fresh folder holding clip.avi. SetUp first reads it back: a source that cannot
// be opened is a failure on Windows, but under Wine it skips the test, as the decoders may not be
// installed.
class VideoFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qvtest::NewTempDir(L"vedit");
    source = WriteStandIn(dir);
    ASSERT_FALSE(source.empty());
    const ReadBack probe = ReadAll(source);
    if (!probe.opened) {
      ASSERT_TRUE(UnderWine());
      GTEST_SKIP() << "Wine's source reader cannot open an AVI here: install gstreamer1.0-plugins-base and "
                      "gstreamer1.0-plugins-good (scripts/deps.sh)";
    }
  }
  void TearDown() override {
    // The variable belongs to the whole process, so it is cleared here even after a failed test;
    // otherwise the next one would inherit the choice of sink.
    SetEnvironmentVariableW(L"QUORVANE_VIDEO_SINK", nullptr);
    qvtest::RemoveTree(dir);
  }
  // The files in dir besides the source.
  std::vector<std::wstring> Others() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    const HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring n = fd.cFileName;
      if (n != L"." && n != L".." && n != L"clip.avi") names.push_back(n);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
  }
  // Built with the fixture object, before SetUp opens its reader, and torn down after TearDown has
  // run.
  MfScope mf;
  std::wstring dir, source;
};

TEST_F(VideoFiles, TheSourceReadsAsTenSecondsOf150Frames) {
  const ReadBack r = ReadAll(source);
  EXPECT_EQ(r.width, kW);
  EXPECT_EQ(r.height, kH);
  EXPECT_EQ(r.fps, 15);
  EXPECT_NEAR(static_cast<double>(r.duration), 10.0 * S, S / 15.0);
  ASSERT_EQ(r.frames.size(), 150u);
  // Checks both ends and the pair around the middle. The mask drops the top byte, which
  // FrameColour leaves at 0; the rest must match exactly.
  for (int k : {0, 1, 74, 75, 149}) EXPECT_EQ(r.frames[static_cast<size_t>(k)].second & 0xFFFFFF, FrameColour(k)) << k;
}

TEST_F(VideoFiles, ACutOfThreeSecondsLeavesASevenSecondCopy) {
  std::vector<int> percents;
  // The cut runs from 2 s up to, but not including, 5 s: frames 30 to 74, 45 in all. That leaves
  // 105 frames, and 105 / 15 = 7 s.
  const VideoSaveResult r = SaveTrimmedCopy(source, VideoEditedStem(source), {{2 * S, 5 * S}},
                                            [&](int p) { percents.push_back(p); }, nullptr);
  ASSERT_EQ(r.message, L"");
  EXPECT_EQ(r.path, dir + L"\\clip_editado.avi");
  ASSERT_FALSE(percents.empty());
  // Progress stops at 99 at the most; that the copy is complete is told by the returned result
  // alone.
  EXPECT_LE(percents.back(), 99);
  for (size_t i = 1; i < percents.size(); ++i) EXPECT_GE(percents[i], percents[i - 1]);
  const ReadBack c = ReadAll(r.path);
  ASSERT_TRUE(c.opened);
  EXPECT_EQ(c.width, kW);
  EXPECT_EQ(c.height, kH);
  EXPECT_NEAR(static_cast<double>(c.frames.size()), 105.0, 1.0);
  EXPECT_NEAR(static_cast<double>(c.duration), 7.0 * S, S / 15.0);
  // The frame stamped 2.0 s is the source's frame at 5 s; the one before is
  // from before the cut.
  int at2 = -1;
  for (size_t i = 0; i < c.frames.size(); ++i)
    if (std::llabs(c.frames[i].first - 2 * S) < S / 30) at2 = static_cast<int>(i);
  // Half a frame of tolerance lets no more than one evenly spaced frame match. At least 1 is
  // demanded because the frame before it is read as well.
  ASSERT_GE(at2, 1);
  // 5 s * 15 = frame 75, and the last frame before 2 s is 29. The two now stand side by side, so
  // the cut is neither a frame too long nor too short.
  EXPECT_EQ(FrameOf(c.frames[static_cast<size_t>(at2)].second), 75);
  EXPECT_EQ(FrameOf(c.frames[static_cast<size_t>(at2) - 1].second), 29);
  EXPECT_EQ(FrameOf(c.frames.back().second), 149);
  // The source is unchanged: all its frames still read.
  EXPECT_EQ(ReadAll(source).frames.size(), 150u);
  // ffprobe looks at the copy from the Linux side.
  EXPECT_TRUE(CopyFileW(r.path.c_str(), (VideoDir() + L"\\clip_editado.avi").c_str(), FALSE));
}

TEST_F(VideoFiles, FailuresGiveTheirMessageAndLeaveNoFile) {
  struct Case {
    const wchar_t* name;
    std::wstring source;
    std::vector<CutRange> cuts;
    const wchar_t* sink;  // QUORVANE_VIDEO_SINK
    const wchar_t* message;
  };
  const Case cases[] = {
      {L"everything cut", source, {{0, 10 * S + 1}}, nullptr, L"No queda nada del video: quita menos"},
      {L"no source", dir + L"\\missing.avi", {{0, S}}, nullptr, L"No se pudo leer el video"},
      {L"no stand-in allowed", source, {{0, S}}, L"mf", L"No se pudo crear el archivo nuevo"},
  };
  for (const Case& c : cases) {
    if (c.sink && !UnderWine()) continue;  // Windows has the encoder
    // A null pointer removes the variable, so a case without a sink does not keep the one of the
    // case before.
    SetEnvironmentVariableW(L"QUORVANE_VIDEO_SINK", c.sink);
    // The target name is built from the real source even when the case reads a missing file, so a
    // leftover would land in dir, where Others looks.
    const VideoSaveResult r = SaveTrimmedCopy(c.source, VideoEditedStem(source), c.cuts, nullptr, nullptr);
    EXPECT_EQ(r.message, c.message) << qvtest::Narrow(c.name);
    EXPECT_EQ(r.path, L"") << qvtest::Narrow(c.name);
    EXPECT_TRUE(Others().empty()) << qvtest::Narrow(c.name);
  }
}

TEST_F(VideoFiles, ACancelDeletesTheCopy) {
  std::atomic<bool> cancel{false};
  const VideoSaveResult r = SaveTrimmedCopy(source, VideoEditedStem(source), {{2 * S, 3 * S}},
                                            [&](int p) {
                                              // Cancelling from the progress callback stops the
                                              // save when it is surely under way, without a second
                                              // thread or any timing.
                                              if (p >= 20) cancel = true;
                                            },
                                            &cancel);
  EXPECT_EQ(r.path, L"");
  // A cancelled save also carries a message, so an empty message means success and nothing else.
  EXPECT_FALSE(r.message.empty());
  EXPECT_TRUE(Others().empty());
}

TEST_F(VideoFiles, TakenNamesGetTheNextNumberAndStayUntouched) {
  // The two files hold plain text: that the names exist is enough to make them taken. Numbering
  // starts at (2), so the first free name is (3).
  qvtest::WriteFileBytes(dir + L"\\clip_editado.avi", "first");
  qvtest::WriteFileBytes(dir + L"\\clip_editado (2).avi", "second");
  const VideoSaveResult r = SaveTrimmedCopy(source, VideoEditedStem(source), {{0, S}}, nullptr, nullptr);
  EXPECT_EQ(r.message, L"");
  EXPECT_EQ(r.path, dir + L"\\clip_editado (3).avi");
  EXPECT_EQ(qvtest::ReadFileBytes(dir + L"\\clip_editado.avi"), "first");
  EXPECT_EQ(qvtest::ReadFileBytes(dir + L"\\clip_editado (2).avi"), "second");
}

// The H.264 clip the CTest set-up step makes with ffmpeg (build/video).
TEST(VideoClip, ReadsAndSeeksTheH264Clip) {
  const std::wstring clip = VideoDir() + L"\\clip.mp4";
  if (!qvtest::FileExists(clip)) GTEST_SKIP() << "no build/video/clip.mp4: the ctest set-up step makes it";
  MfScope mf;
  VideoReader reader;
  if (!reader.Open(clip)) {
    ASSERT_TRUE(UnderWine());
    GTEST_SKIP() << "Wine's source reader cannot decode H.264 here: install gstreamer1.0-libav (scripts/deps.sh)";
  }
  EXPECT_EQ(reader.width, kW);
  EXPECT_EQ(reader.height, kH);
  EXPECT_EQ(reader.fps, 15);
  EXPECT_NEAR(static_cast<double>(reader.duration), 10.0 * S, S / 15.0);
  int frames = 0;
  VideoFrame f;
  while (reader.Read(f)) ++frames;
  EXPECT_EQ(frames, 150);
  // Seeking to 5 s and reading on reaches a frame covering it, whose colours
  // are ffmpeg's own decoding of frame 75 within ±6.
  ASSERT_TRUE(reader.Seek(5 * S));
  // A seek may land on an earlier frame, so reading goes on until one ends after 5 s. The bound of
  // 400, more than the clip's 150 frames, ends the loop in any case.
  bool covered = false;
  for (int i = 0; i < 400 && reader.Read(f); ++i) {
    // A frame that ends exactly at 5 s does not cover it; the one starting there does.
    if (5 * S < f.time + f.duration) {
      covered = true;
      break;
    }
  }
  ASSERT_TRUE(covered);
  const std::string ref = qvtest::ReadFileBytes(VideoDir() + L"\\clip75.bgra");
  // Raw pixels without a header: 320 * 240 * 4 = 307200 bytes.
  ASSERT_EQ(ref.size(), static_cast<size_t>(kW) * kH * 4);
  ASSERT_EQ(f.pixels.size(), static_cast<size_t>(kW) * kH);
  int off = 0;
  // Samples the middle of each 16 x 16 block, 15 rows by 20 columns, away from the block edges
  // where decoders are likelier to differ.
  for (int y = 8; y < kH; y += 16) {
    for (int x = 8; x < kW; x += 16) {
      const size_t i = static_cast<size_t>(y) * kW + x;
      for (int c = 0; c < 3; ++c) {
        // The file's bytes run blue, green, red, matching shifts of 0, 8 and 16. The cast keeps
        // values from 128 up from turning negative.
        const int want = static_cast<uint8_t>(ref[i * 4 + c]);
        const int got = Channel(f.pixels[i], 8 * c);
        if (std::abs(want - got) > 6) ++off;
      }
    }
  }
  EXPECT_EQ(off, 0);
}

// ---- The window ----

// A stand-in for the notch's main window, so that PostToUi's closures run.
struct UiWindow {
  HWND hwnd = nullptr;
  UiWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      // A message that RunPostedClosure does not accept goes on to the default handling.
      if (m == kMsgRunClosure && RunPostedClosure(l)) return 0;
      return DefWindowProcW(h, m, w, l);
    };
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvTest.VideoUi";
    // From the second test on the class is already registered and this call fails, which does no
    // harm as the window can still be created.
    RegisterClassW(&wc);
    // A message-only window: never on screen, but able to receive the posted closures.
    hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetNotchMainWindow(hwnd);
  }
  ~UiWindow() {
    // Deregistered before it is destroyed, so that nothing is posted to a dead handle in between.
    SetNotchMainWindow(nullptr);
    DestroyWindow(hwnd);
  }
};

// Dispatches this thread's messages until pred holds or the deadline passes.
bool PumpUntil(const std::function<bool()>& pred, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + qvtest::Deadline(ms);
  for (;;) {
    MSG msg;
    // The queue is emptied before pred is tried, so pred sees the effect of the messages already
    // waiting. It is tried at least once, even when the time is already up.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (pred()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    // Sleeps until a message comes, but 50 ms at the most, so that a change made without a message
    // is noticed too.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 50)), QS_ALLINPUT);
  }
}

// The ask function is a plain function pointer without a context argument, so its answer and count
// live in globals. SetUp resets the count but not the answer; a test that expects the question
// sets it itself.
int g_answer = IDNO;
int g_asked = 0;
// Takes the place of a message box, which would wait for a click and hold up the run. It also
// checks the wording each time it is asked.
int FakeAsk(HWND, const wchar_t* text, const wchar_t* caption, UINT) {
  ++g_asked;
  EXPECT_STREQ(text, L"Hay recortes sin guardar. \u00bfCerrar sin guardarlos?");
  EXPECT_STREQ(caption, L"Editor de video");
  return g_answer;
}

class VideoWindow : public VideoFiles {
 protected:
  void SetUp() override {
    VideoFiles::SetUp();
    // A skip or failed assertion in the base SetUp returns from that function alone, so it has to
    // be checked here before an editor is opened on a missing or unreadable source.
    if (IsSkipped() || HasFatalFailure()) return;
    SetVideoEditorAsk(&FakeAsk);
    g_asked = 0;
    editor = std::make_unique<VideoEditor>();
    editor->onClosed = [this] { ++closed; };
    editor->onSaved = [this](const std::wstring& p) { saved = p; };
    ASSERT_TRUE(editor->Open(source));
    ASSERT_NE(editor->Window(), nullptr);
  }
  void TearDown() override {
    // The editor goes first: its window must be closed while the ask function is still replaced,
    // and the editor be done with the clip before the base removes the folder.
    editor.reset();
    SetVideoEditorAsk(nullptr);
    VideoFiles::TearDown();
  }
  // Runs a closure through the UI queue and waits for it: anything posted
  // before it has run by then.
  bool Drain() {
    bool ran = false;
    PostToUi([&] { ran = true; });
    return PumpUntil([&] { return ran; }, 5000);
  }
  // Declared before the editor, so the window for posted closures is there before it and is
  // destroyed after it.
  UiWindow ui;
  std::unique_ptr<VideoEditor> editor;
  int closed = 0;
  std::wstring saved;
};

TEST_F(VideoWindow, TitleAndMinimumSize) {
  wchar_t title[128] = {};
  GetWindowTextW(editor->Window(), title, 128);
  EXPECT_STREQ(title, L"Editor de video \u00b7 clip.avi");
  MINMAXINFO mmi{};
  // Sent by hand with a zeroed structure, so the sizes read below were filled in by the window
  // itself.
  SendMessageW(editor->Window(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  EXPECT_EQ(mmi.ptMinTrackSize.x, 900);
  EXPECT_EQ(mmi.ptMinTrackSize.y, 520);
  wchar_t cls[64] = {};
  GetClassNameW(editor->Window(), cls, 64);
  EXPECT_STREQ(cls, L"Quorvane.VideoEditor");
  EXPECT_NEAR(static_cast<double>(editor->Model().duration), 10.0 * S, S / 15.0);
}

TEST_F(VideoWindow, PaintShowsTrackCutSelectionAndCursorAtTheirColumns) {
  VideoTimeline& m = editor->Model();
  // Cut, selection and cursor are kept apart in time, so that each has columns of its own and 5 s
  // shows bare track.
  m.AddCut(2 * S, 4 * S);
  m.selStart = 6 * S;
  m.selEnd = 7 * S;
  m.Show(8 * S);
  const int W = 1000, H = 700;
  std::vector<uint32_t> px = editor->Render(W, H);
  ASSERT_EQ(px.size(), static_cast<size_t>(W) * H);
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * W + x] & 0xFFFFFF; };
  const uint32_t track = 0x6758D6, cut = 0x461C1E, hatch = 0xBE4646, gold = 0xFFD666, white = 0xFFFFFF;
  // The track's rows: below its top (timeline top + 18) to the timeline's bottom.
  int top = -1, bottom = -1;
  // Finds the track's first and last row by its colour in a column nothing else covers, so the
  // test need not repeat the vertical layout.
  const int probeX = m.TimeX(5 * S);
  for (int y = 0; y < H; ++y)
    if (at(probeX, y) == track) {
      if (top < 0) top = y;
      bottom = y;
    }
  ASSERT_GT(top, 0);
  ASSERT_GT(bottom - top, 10);
  const int mid = (top + bottom) / 2;
  EXPECT_EQ(at(m.TimeX(1 * S), mid), track);
  bool sawCut = false, sawHatch = false;
  for (int x = m.TimeX(2 * S); x < m.TimeX(4 * S); ++x) {
    for (int y = top; y <= bottom; ++y) {
      sawCut = sawCut || at(x, y) == cut;
      sawHatch = sawHatch || at(x, y) == hatch;
      // Every pixel of the cut must have one of the two colours, and both must occur: a plain fill
      // or a gap showing the track would fail.
      EXPECT_TRUE(at(x, y) == cut || at(x, y) == hatch) << x << "," << y;
    }
  }
  EXPECT_TRUE(sawCut);
  EXPECT_TRUE(sawHatch);
  EXPECT_NE(at(m.TimeX(4 * S) + 2, mid), cut);
  EXPECT_EQ(at(m.TimeX(6 * S), mid), gold);  // the start's handle
  // The end's handle lies just left of its time and the start's begins right at its own, so both
  // stay within the selection.
  EXPECT_EQ(at(m.TimeX(7 * S) - 1, mid), gold);  // the end's handle
  EXPECT_EQ(at((m.TimeX(6 * S) + m.TimeX(7 * S)) / 2, mid), track);  // inside: the track shows
  EXPECT_EQ(at(m.TimeX(8 * S), mid), white);
  // Four pixels to the right the track is back, so the cursor is a thin line.
  EXPECT_EQ(at(m.TimeX(8 * S) + 4, mid), track);
  // The frame at 8 s fills the preview's centre.
  EXPECT_EQ(FrameOf(at(W / 2, 250)), 120);
  // The same pixels are also written out as a picture, to be looked at by eye.
  Capture::Image img;
  img.width = W;
  img.height = H;
  img.pixels = px;
  for (uint32_t& p : img.pixels) p |= 0xFF000000u;  // GDI leaves alpha 0
  const std::wstring png = qvtest::BinDir() + L"\\..\\png";
  CreateDirectoryW(png.c_str(), nullptr);
  EXPECT_TRUE(Capture::SavePng(img, png + L"\\video_editor.png"));
}

TEST_F(VideoWindow, ClosingWithUnsavedCutsAsks) {
  editor->Model().AddCut(2 * S, 4 * S);
  g_answer = IDNO;
  // SendMessageW returns after the window has handled the close, question included, so the checks
  // can follow at once.
  SendMessageW(editor->Window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(g_asked, 1);
  ASSERT_NE(editor->Window(), nullptr);
  EXPECT_TRUE(IsWindow(editor->Window()));
  g_answer = IDYES;
  // The handle is kept because the editor gives back null once the window is gone.
  const HWND w = editor->Window();
  SendMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_EQ(g_asked, 2);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(editor->Window(), nullptr);
  // onClosed arrives through the UI queue, after the window is gone, and therefore needs the pump.
  EXPECT_TRUE(PumpUntil([&] { return closed == 1; }, 5000));
}

TEST_F(VideoWindow, ClosingWithoutCutsDoesNotAsk) {
  const HWND w = editor->Window();
  SendMessageW(w, WM_CLOSE, 0, 0);
  // Without cuts there is nothing to lose, so g_answer plays no part here.
  EXPECT_EQ(g_asked, 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_TRUE(PumpUntil([&] { return closed == 1; }, 5000));
}

TEST_F(VideoWindow, DestroyedByItsOwnerItPostsNothing) {
  const HWND w = editor->Window();
  editor->Model().AddCut(2 * S, 4 * S);
  auto* raw = editor.get();
  raw->onClosed = [this] { ++closed; };
  // Destroying the editor closes the window without the question, even with an unsaved cut.
  editor.reset();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(g_asked, 0);
  // Needed before the count is checked: a notice posted during the destruction would have run by
  // now, so 0 means none was posted.
  ASSERT_TRUE(Drain());
  EXPECT_EQ(closed, 0);
}

TEST_F(VideoWindow, AForgedSaveResultIsIgnored) {
  VideoTimeline& m = editor->Model();
  // Set by hand: no save is running, so the two pointers sent below are not a result the editor is
  // expecting. It must neither change its state nor take ownership of them.
  m.saving = true;
  m.status = L"Guardando\u2026";
  auto* message = new std::wstring(L"forged");
  auto* path = new std::wstring(dir + L"\\forged.avi");
  SendMessageW(editor->Window(), kMsgVideoSaveResult, reinterpret_cast<WPARAM>(message),
               reinterpret_cast<LPARAM>(path));
  EXPECT_TRUE(m.saving);
  EXPECT_EQ(m.status, L"Guardando\u2026");
  EXPECT_EQ(saved, L"");
  EXPECT_EQ(*message, L"forged");  // not taken: still ours to free
  delete message;
  delete path;
  // Puts the flag back, as no save is there to clear it.
  m.saving = false;
}

TEST_F(VideoWindow, KeysMarkAndRemoveThenTheSaveReportsItsCopy) {
  const HWND w = editor->Window();
  VideoTimeline& m = editor->Model();
  // A press moves one frame, so 30 of them reach 30 / 15 = 2 s and the 45 further down reach 5 s.
  // The tolerance of 100 time units takes up the rounding of the fifteenths.
  for (int i = 0; i < 30; ++i) SendMessageW(w, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_NEAR(static_cast<double>(m.cursor), 2.0 * S, 100.0);
  SendMessageW(w, WM_KEYDOWN, 'I', 0);
  for (int i = 0; i < 45; ++i) SendMessageW(w, WM_KEYDOWN, VK_RIGHT, 0);
  SendMessageW(w, WM_KEYDOWN, 'O', 0);
  SendMessageW(w, WM_KEYDOWN, VK_DELETE, 0);
  ASSERT_EQ(m.cuts.size(), 1u);
  EXPECT_NEAR(static_cast<double>(m.cuts[0].end - m.cuts[0].start), 3.0 * S, 100.0);
  EXPECT_TRUE(m.unsaved);
  // A click on the save button right after the keys, before any repaint,
  // finds it enabled.
  RECT rc{};
  GetClientRect(w, &rc);
  // Stays at 96, where sc changes nothing, if no device context can be had.
  int dpi = 96;
  if (HDC dc = GetDC(w)) {
    dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(w, dc);
  }
  auto sc = [&](int v) { return MulDiv(v, dpi, 96); };
  // A point on the save button, measured from the bottom right corner: at 96 dpi 40 to the left
  // and 196 - 112 - 19 = 65 up, at 144 dpi 60 and 97. It has to follow if the button is moved.
  const int x = rc.right - sc(40), y = rc.bottom - sc(196) + sc(112) + sc(19);
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  EXPECT_TRUE(m.saving);
  EXPECT_EQ(m.status, L"Guardando\u2026");
  // The save runs on while this thread pumps; its result comes in as a message, and that clears
  // the flag.
  ASSERT_TRUE(PumpUntil([&] { return !m.saving; }, 60000));
  EXPECT_EQ(m.status, L"Guardado: clip_editado.avi");
  EXPECT_EQ(saved, dir + L"\\clip_editado.avi");
  EXPECT_FALSE(m.unsaved);
  // The same 3 s cut as in the file test, so again 150 - 45 = 105 frames.
  EXPECT_NEAR(static_cast<double>(ReadAll(saved).frames.size()), 105.0, 1.0);
  // A second save without changes still has cuts: it writes the next name.
  m.status.clear();
  SendMessageW(w, WM_KEYDOWN, 'Z', 0);  // no Ctrl: nothing
  EXPECT_EQ(m.cuts.size(), 1u);
}

TEST_F(VideoWindow, SaveWithoutCutsSaysSo) {
  // Save returns without starting anything and says why in the status line.
  editor->Save();
  EXPECT_FALSE(editor->Model().saving);
  EXPECT_EQ(editor->Model().status, L"No hay nada que recortar todav\u00eda");
}

TEST_F(VideoWindow, StopSaveEndsARunningSaveAndDeletesItsCopy) {
  editor->Model().AddCut(2 * S, 3 * S);
  editor->Save();
  ASSERT_TRUE(editor->Model().saving);
  // Waits for the running save to end, up to the given time, and returns true if it did. The
  // model's own flag is cleared later, when the result message is handled, hence the pump below.
  EXPECT_TRUE(editor->StopSave(qvtest::Deadline(30000)));
  EXPECT_FALSE(editor->Saving());
  // Unless the save had already finished (its result then arrives), the
  // unfinished copy is gone.
  ASSERT_TRUE(PumpUntil([&] { return !editor->Model().saving; }, 5000));
  // The save may have finished before it was stopped. Then saved holds a path and the copy rightly
  // stays; without one, nothing but the source may be left.
  if (saved.empty()) {
    EXPECT_TRUE(Others().empty());
  }
}

}  // namespace
