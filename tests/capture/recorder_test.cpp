// The screen recorder: its plain rules (frame size, bit rate, the bar's
// place, the clock's units, pacing and how a recording ends), then real
// recordings of a qvtools counter-window with the stand-in and with scripted
// sinks, the bar and the ring, and the end at shutdown.
#include <gtest/gtest.h>
#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <wrl/client.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "base/util.h"
#include "capture/avi_file.h"
#include "capture/capture.h"
#include "capture/fake_video_sink.h"
#include "capture/recorder.h"
#include "support/own_log.h"
#include "support/popup_ui_env.h"
#include "support/test_support.h"
#include "tools/qvtools_counter.h"

namespace {

using Microsoft::WRL::ComPtr;
using namespace RecorderRules;

// FrameSize answers whether an area can be recorded and gives the frame's size. Each side loses
// its odd pixel, so 131 x 77 becomes 130 x 76, and 64 is the smallest side taken: 65 x 65 passes
// as 64 x 64, while 63 x 200 is refused. The size comes from differences, so negative coordinates
// count like others (-500 to -369 is 131), and a rectangle with its right edge left of its left
// one is refused.
TEST(RecorderRules, FrameSizeRoundsDownToEvenAndRefusesSmallAreas) {
  struct Case {
    RECT r;
    bool ok;
    int32_t w, h;
  } cases[] = {
      {{0, 0, 131, 77}, true, 130, 76},  {{10, 20, 74, 84}, true, 64, 64},
      {{0, 0, 65, 65}, true, 64, 64},    {{0, 0, 63, 200}, false, 0, 0},
      {{0, 0, 200, 63}, false, 0, 0},    {{-500, -300, -369, -223}, true, 130, 76},
      {{100, 100, 50, 300}, false, 0, 0}, {{0, 0, 1920, 1080}, true, 1920, 1080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.r.right - c.r.left) + " x " + std::to_string(c.r.bottom - c.r.top));
    // Both start at -1, which no row expects, so an accepted area whose size was never filled in
    // fails. For refused areas the outputs are not compared.
    int32_t w = -1, h = -1;
    ASSERT_EQ(FrameSize(c.r, w, h), c.ok);
    if (c.ok) {
      EXPECT_EQ(w, c.w);
      EXPECT_EQ(h, c.h);
    }
  }
}

// The rate is 0.09 bits per pixel and frame, held between 600000 and 8000000. 1920 x 1080 x 15 is
// 31104000 pixels a second, which gives 2799360; 320 x 240 would give 103680 and is raised to the
// floor; 3840 x 2160 would give 11197440 and is cut to the ceiling.
TEST(RecorderRules, BitrateFollowsTheAreaWithinItsLimits) {
  struct Case {
    int32_t w, h;
    uint32_t bits;
  } cases[] = {
      {320, 240, 600000}, {1920, 1080, 2799360}, {3840, 2160, 8000000}, {64, 64, 600000}, {2560, 1440, 4976640},
  };
  for (const Case& c : cases) EXPECT_EQ(Bitrate(c.w, c.h, 15), c.bits) << c.w << " x " << c.h;
}

// The expected places follow from a bar of 196 x 42 kept 12 pixels from the area's edge. For 400
// to 800 the centre is 600, so x is 600 - 98 = 502. Below an area ending at 1026 the bar takes
// 1038 to 1080 and just fits; at 1027 it would need 1081, so it goes above, to 300 - 12 - 42 =
// 246. At the sides it stays 4 pixels inside the monitor: 1920 - 196 - 4 = 1720.
TEST(RecorderRules, TheBarGoesBelowAboveOrInsideTheArea) {
  const RECT m{0, 0, 1920, 1080};
  struct Case {
    const char* name;
    RECT rect, monitor;
    LONG x, y;
  } cases[] = {
      {"below, centred", {400, 300, 800, 600}, m, 502, 612},
      {"no room below: above", {400, 800, 800, 1040}, m, 502, 746},
      {"just room below", {400, 300, 800, 1026}, m, 502, 1038},
      {"one pixel short below", {400, 300, 800, 1027}, m, 502, 246},
      {"no room above either: inside at the bottom", {400, 20, 800, 1060}, m, 502, 1006},
      {"the right edge", {1800, 300, 1920, 600}, m, 1720, 612},
      {"the left edge", {0, 300, 100, 600}, m, 4, 612},
      {"a monitor to the left", {-1800, 100, -1000, 500}, {-1920, 0, 0, 1080}, -1498, 512},
      {"a monitor above", {100, -1000, 300, -960}, {0, -1080, 1920, 0}, 102, -948},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const POINT p = BarPosition(c.rect, c.monitor);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
}

// Multiplying the delta by 10000000 first would overflow: 20 minutes at 3 GHz are 3.6e12 ticks,
// and the product 3.6e19 is beyond int64_t. Fractions are dropped, not rounded: 1000 ticks at
// 3579545 Hz are 2793.65 units and count as 2793. A frequency of zero gives 0 instead of a
// division by zero.
TEST(RecorderRules, CounterDeltasBecome100nsWithoutOverflow) {
  struct Case {
    const char* name;
    int64_t delta, frequency, expect;
  } cases[] = {
      {"3 GHz after 20 minutes", 3000000000LL * 1200, 3000000000LL, 12000000000LL},
      {"3 GHz after 20 minutes and a third of a tick", 3000000000LL * 1200 + 1, 3000000000LL, 12000000000LL},
      {"10 MHz (Windows' usual)", 123456789, 10000000, 123456789},
      {"1 kHz, 1.5 s", 1500, 1000, 15000000},
      {"3.579545 MHz, 1 s and a bit", 3579545 + 1000, 3579545, 10000000 + 2793},
      {"an hour at 4 GHz", 4000000000LL * 3600, 4000000000LL, 36000000000LL},
      {"zero", 0, 1000, 0},
      {"no frequency", 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CounterTo100ns(c.delta, c.frequency), c.expect);
  }
}

// The second argument is the time of the previous sample. A time that is not later than it becomes
// the previous one plus 1, so 150 after 200 gives 201. With -1 as the previous time, the first
// sample may be at 0.
TEST(RecorderRules, SampleTimesStrictlyIncrease) {
  EXPECT_EQ(SampleTime(0, -1), 0);
  EXPECT_EQ(SampleTime(500, 200), 500);
  EXPECT_EQ(SampleTime(200, 200), 201);
  EXPECT_EQ(SampleTime(150, 200), 201);
}

TEST(RecorderRules, PacingWaitsUntilTheNextFrameIsDue) {
  // One frame at 15 a second, in units of 100 ns. Frame n is due at n * d, and the wait is what
  // remains, cut to whole milliseconds: after one frame at 16666, 650000 units remain, which is 65
  // ms. Less than 10000 units, or a time already past, gives 0, so the wait never overshoots the
  // due time.
  const int64_t d = 666666;
  struct Case {
    const char* name;
    int64_t n, elapsed;
    DWORD wait;
  } cases[] = {
      {"one written, just after the start", 1, 16666, 65},
      {"two written, halfway", 2, 1000000, 33},
      {"behind: go on at once", 2, 1400000, 0},
      {"exactly on time", 3, 3 * d, 0},
      {"under a millisecond", 3, 3 * d - 9999, 0},
      {"one millisecond", 3, 3 * d - 10000, 1},
      {"nothing written yet", 0, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PacingWait(c.n, d, c.elapsed), c.wait);
  }
}

// Finish sets the order in which the outcomes win. A failed finalize replaces any earlier error
// and clears the duration. Otherwise an error from the writing is kept, even with a single frame,
// and fewer than two frames without an error count as too short. A recording with at least two
// frames keeps its duration even when the encoder failed.
TEST(RecorderRules, HowARecordingEnds) {
  const std::wstring tooShort = L"La grabaci\u00f3n fue demasiado corta";
  const std::wstring encoding = L"El video se detuvo: fall\u00f3 la codificaci\u00f3n";
  const std::wstring closing = L"No se pudo cerrar el archivo de video";
  // The clock gave 2 s whenever more than one frame was written.
  struct Case {
    const char* name;
    int64_t frames;
    std::wstring error;
    HRESULT fin;
    std::wstring expectError;
    bool finalizeFailed;
    double seconds;
  } cases[] = {
      {"many frames", 30, L"", S_OK, L"", false, 2.0},
      {"no frame", 0, L"", S_OK, tooShort, false, 0.0},
      {"one frame", 1, L"", S_OK, tooShort, false, 0.0},
      {"one frame, then the encoder failed", 1, encoding, S_OK, encoding, false, 0.0},
      {"two frames", 2, L"", S_OK, L"", false, 2.0},
      {"encoding failed after ten", 10, encoding, S_OK, encoding, false, 2.0},
      {"finalize failed", 30, L"", E_FAIL, closing, true, 0.0},
      {"finalize failed after a failed write", 30, encoding, E_FAIL, closing, true, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Finish(c.frames, c.error, c.fin, 2.0);
    EXPECT_EQ(o.error, c.expectError);
    EXPECT_EQ(o.finalizeFailed, c.finalizeFailed);
    EXPECT_DOUBLE_EQ(o.seconds, c.seconds);
  }
}

TEST(RecorderRules, TextsOfTheBarTheNameAndTheErrors) {
  // The argument is in milliseconds and part of a second is dropped: 999 still shows 00:00, and
  // 61500 shows 01:01.
  EXPECT_EQ(ElapsedText(0), L"00:00");
  EXPECT_EQ(ElapsedText(999), L"00:00");
  EXPECT_EQ(ElapsedText(61500), L"01:01");
  EXPECT_EQ(ElapsedText(1200000), L"20:00");
  // The third field of SYSTEMTIME is the day of the week, so the 1 is Monday and the 10 is the day
  // of the month. The hour is 9 and the minute 15, which gives 091500.
  SYSTEMTIME t{2025, 3, 1, 10, 9, 15, 0, 0};
  EXPECT_EQ(Stem(t), L"Grabaci\u00f3n 2025-03-10 091500");
  EXPECT_EQ(BeginError(SinkBegin::NoMediaFoundation),
            L"Este Windows no tiene Media Foundation (edici\u00f3n N): instala el Media Feature Pack");
  EXPECT_EQ(BeginError(SinkBegin::CannotCreate), L"No se pudo crear el archivo de video");
  EXPECT_EQ(BeginError(SinkBegin::CannotPrepare), L"Este equipo no pudo preparar el codificador de video");
}

// ---- Real recordings ----

struct Result {
  bool called = false;
  // Counted apart from the flag, so that a callback that comes twice is noticed.
  int calls = 0;
  std::wstring path, error;
  std::shared_ptr<ToastImage> thumbnail;
  // Starts at -1, so that a reported duration of 0 differs from no report at all.
  double seconds = -1;
};

// The callback holds its own reference to the result, so one that comes after the test's body has
// ended still writes to live memory.
RecordCallback Into(std::shared_ptr<Result> r) {
  return [r](const std::wstring& path, std::shared_ptr<ToastImage> thumb, double seconds, const std::wstring& error) {
    r->called = true;
    ++r->calls;
    r->path = path;
    r->thumbnail = std::move(thumb);
    r->seconds = seconds;
    r->error = error;
  };
}

// Gives names without their folder, leaving out subfolders and with them the "." and ".." entries.
// A search that cannot be opened gives an empty list, the same answer as a folder without files.
std::vector<std::wstring> FilesIn(const std::wstring& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  UniqueFindHandle h(FindFirstFileW((dir + L"\\*").c_str(), &fd));
  if (!h) return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
  } while (FindNextFileW(h.get(), &fd));
  return names;
}

// Where Linux-side checks (ffprobe) find the files: build/video.
std::wstring VideoDir() {
  std::wstring dir = qvtest::BinDir() + L"\\..\\video";
  // The result is ignored because the folder usually exists from an earlier run. If it could not
  // be made, the copy into it fails and the test reports that.
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

struct CounterWindow {
  std::unique_ptr<qvtest::Process> process;
  HWND hwnd = nullptr;
};

// Waits twice: first for the window of this very process, found by class and process id, then
// until the screen really shows it. A window can exist before it has painted, and a recording
// started then would hold frames without a counter colour. On false the process may still be
// running, held by w.
bool StartCounter(CounterWindow& w, const RECT& r) {
  wchar_t args[200];
  // The tool takes the left and top corner followed by width and height, not the right and bottom
  // edges.
  swprintf(args, 200, L"counter-window Counter %ld %ld %ld %ld 120", r.left, r.top, r.right - r.left,
           r.bottom - r.top);
  w.process = std::make_unique<qvtest::Process>(qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe", args));
  if (!popuptest::PumpUntil(
          [&] { return (w.hwnd = qvtest::FindWindowOf(L"QvToolsCounterWindow", w.process->pid)) != nullptr; },
          qvtest::kStartMs))
    return false;
  // Painting: a grab of its middle shows a counter colour.
  const RECT mid{(r.left + r.right) / 2, (r.top + r.bottom) / 2, (r.left + r.right) / 2 + 1,
                 (r.top + r.bottom) / 2 + 1};
  return popuptest::PumpUntil(
      [&] {
        Capture::Image img;
        // The mask removes the top byte, as CounterIndex is given the colour alone. A negative
        // index means the pixel is not one of the counter's colours, so the wait goes on.
        return Capture::Grab(mid, false, img) && qvtools_counter::CounterIndex(img.pixels[0] & 0xFFFFFF) >= 0;
      },
      qvtest::kStartMs);
}

// Also copes with a start that went only halfway: without a window nothing is posted, and without
// a process nothing is waited for.
void CloseCounter(CounterWindow& w) {
  if (w.hwnd) PostMessageW(w.hwnd, WM_CLOSE, 0, 0);
  if (w.process) w.process->Wait(10000);
}

// Gives each test a recorder of its own that saves into a fresh temporary folder. Tests that need
// a predictable sink call UseFake before Start; the others get whatever sink the recorder picks by
// itself.
class RecorderRun : public popuptest::UiSuite {
 protected:
  void SetUp() override {
    dir = qvtest::NewTempDir(L"recorder");
    rec.folder = [d = dir] { return d; };
    SetCursorPos(1900, 1060);  // the pointer stays outside every recorded area
  }
  void TearDown() override {
    // Runs also after a failed assertion, when a recording may still be going. The recorder has to
    // end before its folder is removed, and the posted messages are drained while the recorder
    // still exists.
    rec.StopAndWait(qvtest::Deadline(10000));
    popuptest::DrainPosted();
    qvtest::RemoveTree(dir);
  }
  // The end of a recording is posted to this thread, so the wait must pump messages; a plain sleep
  // would never see the callback. False means the time ran out.
  bool WaitEnd(const std::shared_ptr<Result>& r, DWORD ms = 20000) {
    return popuptest::PumpUntil([&] { return r->called; }, ms);
  }
  // Replaces the log and the factory together. The factory makes a new sink for each recording,
  // with the frame count back at zero, but they all share one log, so its frames and paths add up
  // until the next UseFake.
  void UseFake(qvtest::FakeSinkScript script) {
    fakeLog = std::make_shared<qvtest::FakeSinkLog>();
    rec.sinkFactory = [script, log = fakeLog] { return std::make_unique<qvtest::FakeVideoSink>(script, log); };
  }
  std::wstring dir;
  Recorder rec;
  // Null until UseFake has been called.
  std::shared_ptr<qvtest::FakeSinkLog> fakeLog;
};

TEST_F(RecorderRun, RecordsACounterWindowIntoTheStandIn) {
  if (!UnderWine()) GTEST_SKIP() << "the stand-in is Wine's";
  CounterWindow counter;
  const RECT area{300, 200, 620, 440};
  ASSERT_TRUE(StartCounter(counter, area));
  auto r = std::make_shared<Result>();
  ASSERT_TRUE(rec.Start(area, Into(r)));
  EXPECT_TRUE(rec.IsRecording());
  popuptest::Pump(2000);  // the span recorded
  rec.Stop();
  ASSERT_TRUE(WaitEnd(r));
  CloseCounter(counter);
  EXPECT_EQ(r->calls, 1);
  EXPECT_FALSE(rec.IsRecording());
  EXPECT_EQ(r->error, L"");
  ASSERT_FALSE(r->path.empty());
  EXPECT_EQ(r->path.substr(r->path.size() - 4), L".avi");
  // Position 0 means that the path begins with the folder and the name's fixed part; the date and
  // time after it vary from run to run.
  EXPECT_EQ(r->path.find(dir + L"\\Grabaci\u00f3n "), 0u);
  // Wide limits around the 2 seconds pumped, since starting and stopping take a varying time. The
  // frame count below is held against the duration reported, not against these 2 seconds.
  EXPECT_GT(r->seconds, 1.5);
  EXPECT_LT(r->seconds, 6.0);
  ASSERT_TRUE(r->thumbnail);
  EXPECT_EQ(r->thumbnail->width, 96);
  EXPECT_EQ(r->thumbnail->height, 96);

  const std::string bytes = qvtest::ReadFileBytes(r->path);
  const qvtest::AviFile avi = qvtest::ParseAvi(bytes);
  ASSERT_TRUE(avi.ok) << avi.error;
  EXPECT_EQ(avi.biWidth, 320);
  EXPECT_EQ(avi.biHeight, 240);
  EXPECT_EQ(avi.rate, 15u);
  // At 15 frames a second a reported 2.0 s should give 30 frames, with one more or less allowed
  // for the edges.
  const double expected = std::round(r->seconds * 15);
  EXPECT_NEAR(static_cast<double>(avi.frames.size()), expected, 1.0);
  // Every frame is a counter colour, and the colours only move forward
  // (less than half the cycle from one frame to the next).
  int previous = -1, moves = 0;
  for (size_t i = 0; i < avi.frames.size(); ++i) {
    // The middle pixel: row 120, column 160, four bytes each, so byte 154240 of the frame. The
    // same point was seen painted before the recording began.
    const uint32_t px = qvtest::Le32(bytes, avi.frames[i] + (120 * 320 + 160) * 4);
    EXPECT_EQ(px >> 24, 0xFFu) << i;
    const int index = qvtools_counter::CounterIndex(px & 0xFFFFFF);
    ASSERT_GE(index, 0) << "frame " << i << " " << std::hex << px;
    if (previous >= 0) {
      // The colours repeat after 8, so the step is taken round the cycle: from 7 to 1 is (1 - 7 +
      // 8) % 8 = 2. A step back by one comes out as 7 and fails.
      const int step = (index - previous + 8) % 8;
      EXPECT_LE(step, 4) << "frame " << i;
      if (step) ++moves;
    }
    previous = index;
  }
  // A recording stuck on one picture would pass the checks on order. At least a third of the
  // frames must bring a new colour, such as 10 of 30.
  EXPECT_GE(moves, static_cast<int>(avi.frames.size()) / 3);
  // For ffprobe on the Linux side.
  EXPECT_TRUE(CopyFileW(r->path.c_str(), (VideoDir() + L"\\counter.avi").c_str(), FALSE));

  // The system's own reader, where it can open the file.
  const HRESULT co = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  ASSERT_TRUE(SUCCEEDED(MFStartup(MF_VERSION, MFSTARTUP_LITE)));
  bool readable = true;
  {
    ComPtr<IMFAttributes> attrs;
    MFCreateAttributes(&attrs, 1);
    // Lets the reader convert what it decodes to RGB32, so that the pixel can be compared as in
    // the raw file.
    attrs->SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, 1);
    ComPtr<IMFSourceReader> reader;
    if (FAILED(MFCreateSourceReaderFromURL(r->path.c_str(), attrs.Get(), &reader))) {
      readable = false;
    } else {
      const DWORD video = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);
      ComPtr<IMFMediaType> type;
      MFCreateMediaType(&type);
      type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
      type->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
      ASSERT_TRUE(SUCCEEDED(reader->SetCurrentMediaType(video, nullptr, type.Get())));
      ComPtr<IMFMediaType> current;
      ASSERT_TRUE(SUCCEEDED(reader->GetCurrentMediaType(video, &current)));
      UINT32 w = 0, h = 0;
      MFGetAttributeSize(current.Get(), MF_MT_FRAME_SIZE, &w, &h);
      EXPECT_EQ(w, 320u);
      EXPECT_EQ(h, 240u);
      int frames = 0, last = -1;
      // A limit on the reads, so that a reader that never reports the end of the stream cannot
      // hang the test.
      for (int guard = 0; guard < 2000; ++guard) {
        DWORD flags = 0;
        LONGLONG ts = 0;
        ComPtr<IMFSample> sample;
        if (FAILED(reader->ReadSample(video, 0, nullptr, &flags, &ts, &sample))) break;
        if (flags & (MF_SOURCE_READERF_ENDOFSTREAM | MF_SOURCE_READERF_ERROR)) break;
        // ReadSample can succeed without a sample, for example at a gap in the stream. That is not
        // a frame and is not counted.
        if (!sample) continue;
        ComPtr<IMFMediaBuffer> buf;
        ASSERT_TRUE(SUCCEEDED(sample->ConvertToContiguousBuffer(&buf)));
        BYTE* p = nullptr;
        DWORD len = 0;
        ASSERT_TRUE(SUCCEEDED(buf->Lock(&p, nullptr, &len)));
        uint32_t px = 0;
        // A full frame is 307200 bytes. With a shorter buffer the pixel stays 0 and nothing is
        // read past the end.
        if (len >= 320u * 240u * 4u) std::memcpy(&px, p + (120 * 320 + 160) * 4, 4);
        buf->Unlock();
        const int index = qvtools_counter::CounterIndex(px & 0xFFFFFF);
        EXPECT_GE(index, 0) << "frame " << frames;
        if (last >= 0 && index >= 0) {
          EXPECT_LE((index - last + 8) % 8, 4) << "frame " << frames;
        }
        if (index >= 0) last = index;
        // Frame k is due at k * 666666 units of 100 ns, so frame 15 at 9999990, just under a
        // second. The tolerance of 20000 units is 2 ms.
        EXPECT_NEAR(static_cast<double>(ts), frames * 666666.0, 20000.0) << "frame " << frames;
        ++frames;
      }
      EXPECT_NEAR(static_cast<double>(frames), expected, 1.0);
    }
  }
  MFShutdown();
  if (SUCCEEDED(co)) CoUninitialize();
  // The skip comes last, after Media Foundation and COM are closed. It does not hide a failure
  // already noted by the checks on the file.
  if (!readable)
    GTEST_SKIP() << "the file checks passed; Wine's source reader cannot open it here: install "
                    "gstreamer1.0-plugins-base and gstreamer1.0-plugins-good (scripts/deps.sh)";
}

TEST_F(RecorderRun, AStopRightAfterTheStartIsTooShortAndLeavesNoFile) {
  auto r = std::make_shared<Result>();
  ASSERT_TRUE(rec.Start(RECT{100, 100, 260, 228}, Into(r)));
  // Called without pumping in between, so the recording has no time for the two frames it needs.
  // The end still comes through the callback, with the error and no path.
  rec.Stop();
  ASSERT_TRUE(WaitEnd(r));
  EXPECT_EQ(r->error, L"La grabaci\u00f3n fue demasiado corta");
  EXPECT_TRUE(r->path.empty());
  EXPECT_EQ(r->seconds, 0.0);
  EXPECT_FALSE(r->thumbnail);
  EXPECT_TRUE(FilesIn(dir).empty());
  EXPECT_FALSE(rec.IsRecording());
}

TEST_F(RecorderRun, MediaFoundationOnlyFailsWithoutAnEncoder) {
  if (!UnderWine()) GTEST_SKIP() << "Windows has the encoder";
  // The log in a folder of its own.
  const std::wstring logDir = qvtest::NewTempDir(L"reclog");
  const std::wstring exe = logDir + L"\\Quorvane.exe";
  qvtest::StartLogBeside(exe, L"notch");
  SetEnvironmentVariableW(L"QUORVANE_VIDEO_SINK", L"mf");
  auto r = std::make_shared<Result>();
  const bool started = rec.Start(RECT{100, 100, 260, 228}, Into(r));
  const bool ended = started && WaitEnd(r);
  // Cleared before the assertion that can leave the test, so that the choice of sink does not
  // carry over into later tests.
  SetEnvironmentVariableW(L"QUORVANE_VIDEO_SINK", nullptr);
  ASSERT_TRUE(ended);
  EXPECT_EQ(r->error, L"No se pudo crear el archivo de video");
  EXPECT_TRUE(r->path.empty());
  EXPECT_TRUE(FilesIn(dir).empty());
  // Read before the log is switched off, set up anew and its folder removed. The checks on the
  // text work on this copy.
  const std::string log = qvtest::ReadFileBytes(LogPath());
  SetLogging(false);
  SetModuleFileNameReader(nullptr);
  LogInit(L"shell");
  qvtest::RemoveTree(logDir);
  // 0x80070057 is E_INVALIDARG. The user gets only the general text about the file; the code goes
  // to the log.
  EXPECT_NE(log.find("record: sink writer failed hr=0x80070057"), std::string::npos) << log;
  // Wine refuses to hide the ring and the bar from the capture: only logged.
  EXPECT_NE(log.find("record: this Windows cannot hide the bar from the capture"), std::string::npos) << log;
}

TEST_F(RecorderRun, ScriptedSinkOutcomes) {
  const std::wstring encoding = L"El video se detuvo: fall\u00f3 la codificaci\u00f3n";
  struct Case {
    const char* name;
    // The values are, in order: begin and its code, the frame that ends it, what that frame
    // answers and its code, and the code of Finalize. The ending frame is not written itself: a
    // failure at frame 10 leaves 9 frames and the file is kept, while one at frame 2 leaves a
    // single frame and the file is deleted. A full sink is a normal end without an error.
    qvtest::FakeSinkScript script;
    bool kept;
    std::wstring error;
  } cases[] = {
      {"fails at frame 10", {SinkBegin::Ok, S_OK, 10, SinkWrite::Failed, E_FAIL, S_OK}, true, encoding},
      {"fails at frame 2", {SinkBegin::Ok, S_OK, 2, SinkWrite::Failed, E_FAIL, S_OK}, false, encoding},
      {"full at frame 6", {SinkBegin::Ok, S_OK, 6, SinkWrite::Full, S_OK, S_OK}, true, L""},
      {"no Media Foundation", {SinkBegin::NoMediaFoundation, E_FAIL, 0, SinkWrite::Ok, S_OK, S_OK}, false,
       L"Este Windows no tiene Media Foundation (edici\u00f3n N): instala el Media Feature Pack"},
      {"cannot create", {SinkBegin::CannotCreate, E_INVALIDARG, 0, SinkWrite::Ok, S_OK, S_OK}, false,
       L"No se pudo crear el archivo de video"},
      {"cannot prepare", {SinkBegin::CannotPrepare, E_FAIL, 0, SinkWrite::Ok, S_OK, S_OK}, false,
       L"Este equipo no pudo preparar el codificador de video"},
      {"finalize fails", {SinkBegin::Ok, S_OK, 8, SinkWrite::Full, S_OK, E_FAIL}, false,
       L"No se pudo cerrar el archivo de video"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFake(c.script);
    auto r = std::make_shared<Result>();
    // Start succeeds even when the script refuses at Begin: that failure arrives through the
    // callback, with its text.
    ASSERT_TRUE(rec.Start(RECT{100, 100, 228, 196}, Into(r)));
    // A scripted end comes by itself; the others are stopped after 20 frames.
    ASSERT_TRUE(popuptest::PumpUntil([&] { return r->called || fakeLog->Frames() >= 20; }, 20000));
    // The recording may have ended and called back already, so Stop must also be harmless on an
    // idle recorder.
    rec.Stop();
    ASSERT_TRUE(WaitEnd(r));
    EXPECT_EQ(r->error, c.error);
    EXPECT_EQ(!r->path.empty(), c.kept);
    // Path, duration, thumbnail and file go together: a recording that is not kept reports none of
    // them.
    EXPECT_EQ(r->seconds > 0, c.kept);
    EXPECT_EQ(static_cast<bool>(r->thumbnail), c.kept);
    EXPECT_EQ(FilesIn(dir).size(), c.kept ? 1u : 0u);
    if (c.kept) {
      EXPECT_TRUE(qvtest::FileExists(r->path));
    }
    // A sink that refuses at Begin returns before it logs the format, so there is nothing to
    // compare. After a good Begin, Finalize must come exactly once, also when a write has failed.
    if (c.script.begin == SinkBegin::Ok) {
      EXPECT_EQ(fakeLog->format.width, 128);
      EXPECT_EQ(fakeLog->format.height, 96);
      EXPECT_EQ(fakeLog->format.fps, 15);
      EXPECT_EQ(fakeLog->format.bitrate, 600000u);
      EXPECT_EQ(fakeLog->finalized, 1);
    }
    // Empties the folder, so that the next case's count of files starts from zero.
    for (const std::wstring& f : FilesIn(dir)) DeleteFileW((dir + L"\\" + f).c_str());
  }
}

TEST_F(RecorderRun, TwentyMinutesEndTheRecordingAndKeepTheFile) {
  UseFake({});
  LARGE_INTEGER f{};
  QueryPerformanceFrequency(&f);
  // The clock runs a thousand times fast: 1200 s pass in 1.2 s.
  rec.clock.frequency = f.QuadPart / 1000;
  auto r = std::make_shared<Result>();
  ASSERT_TRUE(rec.Start(RECT{100, 100, 228, 196}, Into(r)));
  ASSERT_TRUE(WaitEnd(r, 60000));  // no Stop: it ends by itself
  EXPECT_EQ(r->error, L"");
  ASSERT_FALSE(r->path.empty());
  EXPECT_TRUE(qvtest::FileExists(r->path));
  EXPECT_GE(r->seconds, 1200.0);
  // The 100 s above the limit are only 0.1 s of real time at this speed.
  EXPECT_LT(r->seconds, 1300.0);
  std::lock_guard<std::mutex> g(fakeLog->lock);
  ASSERT_FALSE(fakeLog->times.empty());
  // The limit in units of 100 ns: 1200 s * 10000000. No frame may carry a later time, though the
  // duration reported may be a little longer.
  EXPECT_LE(fakeLog->times.back(), 12000000000LL);
  for (size_t i = 1; i < fakeLog->times.size(); ++i) ASSERT_GT(fakeLog->times[i], fakeLog->times[i - 1]);
}

TEST_F(RecorderRun, TheBarStopsOnlyOnItsButtonAndNeverTakesTheForeground) {
  UseFake({});
  // A window of the test in front, which the bar must leave there.
  HWND front = CreateWindowExW(0, L"STATIC", L"front", WS_POPUP | WS_VISIBLE, 1300, 700, 200, 100, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(front);
  SetForegroundWindow(front);
  // The change of foreground may take effect late. Waiting here makes sure that the later checks
  // compare against a window that really was in front.
  ASSERT_TRUE(popuptest::PumpUntil([&] { return GetForegroundWindow() == front; }, 5000));
  auto r = std::make_shared<Result>();
  ASSERT_TRUE(rec.Start(RECT{400, 300, 800, 600}, Into(r)));
  HWND bar = rec.BarWindow();
  ASSERT_TRUE(bar);
  RECT br{};
  GetWindowRect(bar, &br);
  // The same place as the first row of the bar's rules: centred at 600 and 12 pixels below 600.
  EXPECT_EQ(br.left, 502);
  EXPECT_EQ(br.top, 612);
  EXPECT_EQ(br.right - br.left, 196);
  EXPECT_EQ(br.bottom - br.top, 42);
  ASSERT_TRUE(popuptest::PumpUntil([&] { return fakeLog->Frames() >= 3; }, 20000));
  // Outside the button: nothing happens.
  popuptest::Click(POINT{br.left + 60, br.top + 20}, true, true);
  ASSERT_TRUE(popuptest::PumpUntilUp(VK_LBUTTON));
  // Three more frames than at this point show that the recording outlived the click; the frames
  // from before it would prove nothing.
  const size_t before = fakeLog->Frames();
  ASSERT_TRUE(popuptest::PumpUntil([&] { return fakeLog->Frames() >= before + 3; }, 20000));
  EXPECT_FALSE(r->called);
  EXPECT_TRUE(rec.IsRecording());
  EXPECT_EQ(GetForegroundWindow(), front);
  // On it: the recording ends.
  const RECT stop = Recorder::StopButton();
  popuptest::Click(POINT{br.left + (stop.left + stop.right) / 2, br.top + (stop.top + stop.bottom) / 2}, true, true);
  ASSERT_TRUE(WaitEnd(r));
  EXPECT_FALSE(r->path.empty());
  EXPECT_EQ(GetForegroundWindow(), front);
  EXPECT_FALSE(IsWindow(bar));
  DestroyWindow(front);
}

TEST_F(RecorderRun, TheRingLetsThePointerThroughToOtherPrograms) {
  UseFake({});
  CounterWindow counter;
  ASSERT_TRUE(StartCounter(counter, RECT{200, 200, 600, 500}));
  auto r = std::make_shared<Result>();
  ASSERT_TRUE(rec.Start(RECT{300, 300, 500, 400}, Into(r)));
  HWND ring = rec.FrameWindow();
  ASSERT_TRUE(ring);
  RECT fr{};
  GetWindowRect(ring, &fr);
  // The ring lies 3 pixels outside the area on all sides, from 297 to 503 across and 297 to 403
  // down, so it does not cover what is recorded.
  EXPECT_EQ(fr.left, 297);
  EXPECT_EQ(fr.top, 297);
  EXPECT_EQ(fr.right, 503);
  EXPECT_EQ(fr.bottom, 403);
  EXPECT_TRUE(GetWindowLongW(ring, GWL_EXSTYLE) & WS_EX_LAYERED);
  // Asked from another thread, which HTTRANSPARENT alone would not pass:
  // a point on the ring finds the counter window below it.
  HWND found = nullptr;
  // x = 298 falls in the ring's left band, 297 to 299. The join comes before found is read, so the
  // two threads never use it at once.
  std::thread([&] { found = WindowFromPoint(POINT{298, 350}); }).join();
  EXPECT_EQ(found, counter.hwnd);
  rec.Stop();
  ASSERT_TRUE(WaitEnd(r));
  EXPECT_FALSE(IsWindow(ring));
  CloseCounter(counter);
}

TEST_F(RecorderRun, ASecondStartIsRefusedAndTheFirstGoesOn) {
  UseFake({});
  auto first = std::make_shared<Result>(), second = std::make_shared<Result>();
  ASSERT_TRUE(rec.Start(RECT{100, 100, 228, 196}, Into(first)));
  HWND bar = rec.BarWindow();
  // A refused Start must leave the running recording and its bar as they were, and must not keep
  // the second callback.
  EXPECT_FALSE(rec.Start(RECT{300, 300, 428, 396}, Into(second)));
  EXPECT_TRUE(rec.IsRecording());
  EXPECT_EQ(rec.BarWindow(), bar);
  ASSERT_TRUE(popuptest::PumpUntil([&] { return fakeLog->Frames() >= 3; }, 20000));
  rec.Stop();
  ASSERT_TRUE(WaitEnd(first));
  EXPECT_FALSE(first->path.empty());
  // Delivers what may still be queued, so that a late call to the second callback would be seen.
  popuptest::DrainPosted();
  EXPECT_FALSE(second->called);
}

TEST_F(RecorderRun, RefusalsLeaveNothingBehind) {
  auto r = std::make_shared<Result>();
  EXPECT_FALSE(rec.Start(RECT{100, 100, 163, 300}, Into(r)));  // 63 wide
  rec.folder = [] { return std::wstring(); };
  EXPECT_FALSE(rec.Start(RECT{100, 100, 300, 300}, Into(r)));  // no Videos folder
  // The folder is made valid again, so that the next refusal can come only from the thread that
  // fails to start.
  rec.folder = [d = dir] { return d; };
  rec.failThreadForTest = true;
  EXPECT_FALSE(rec.Start(RECT{100, 100, 300, 300}, Into(r)));
  EXPECT_FALSE(rec.IsRecording());
  EXPECT_FALSE(rec.BarWindow());
  EXPECT_FALSE(rec.FrameWindow());
  // Searched by class as well, because the recorder could forget a handle and still leave its
  // window on the screen.
  EXPECT_FALSE(FindWindowW(L"Quorvane.RecBar", nullptr));
  EXPECT_FALSE(FindWindowW(L"Quorvane.RecFrame", nullptr));
  popuptest::DrainPosted();
  EXPECT_FALSE(r->called);
  EXPECT_TRUE(FilesIn(dir).empty());
}

TEST_F(RecorderRun, TwoRecordingsInOneSecondGiveTwoFiles) {
  UseFake({});
  // A fixed clock gives both recordings the same name, which forces the second to take the number
  // (2) before its extension.
  rec.localTime = [] { return SYSTEMTIME{2025, 3, 1, 10, 9, 15, 0, 0}; };
  std::vector<std::wstring> paths;
  for (int i = 0; i < 2; ++i) {
    auto r = std::make_shared<Result>();
    ASSERT_TRUE(rec.Start(RECT{100, 100, 228, 196}, Into(r)));
    // Both recordings write to one log. Without this starting count the second wait would be met
    // at once by the frames of the first.
    const size_t before = fakeLog->Frames();
    ASSERT_TRUE(popuptest::PumpUntil([&] { return fakeLog->Frames() >= before + 3; }, 20000));
    rec.Stop();
    ASSERT_TRUE(WaitEnd(r));
    paths.push_back(r->path);
  }
  EXPECT_EQ(paths[0], dir + L"\\Grabaci\u00f3n 2025-03-10 091500.fake");
  EXPECT_EQ(paths[1], dir + L"\\Grabaci\u00f3n 2025-03-10 091500 (2).fake");
  EXPECT_TRUE(qvtest::FileExists(paths[0]));
  EXPECT_TRUE(qvtest::FileExists(paths[1]));
}

TEST_F(RecorderRun, StopAndWaitFinishesTheFileAndRemovesTheWindowsWithoutTheCallback) {
  if (!UnderWine()) GTEST_SKIP() << "the stand-in is Wine's";
  auto r = std::make_shared<Result>();
  ASSERT_TRUE(rec.Start(RECT{100, 100, 228, 196}, Into(r)));
  HWND bar = rec.BarWindow(), ring = rec.FrameWindow();
  ASSERT_TRUE(bar && ring);
  // Some frames written: the file grows past its headers.
  ASSERT_TRUE(popuptest::PumpUntil(
      [&] {
        for (const std::wstring& f : FilesIn(dir)) {
          WIN32_FILE_ATTRIBUTE_DATA d{};
          // A frame takes an 8-byte chunk header and 128 * 96 * 4 = 49152 bytes of pixels. The
          // file must exceed its headers by more than three of these, 147480 bytes, so at least
          // three whole frames are in it.
          if (GetFileAttributesExW((dir + L"\\" + f).c_str(), GetFileExInfoStandard, &d) &&
              d.nFileSizeLow > kAviHeaderBytes + 3 * (8 + 128 * 96 * 4))
            return true;
        }
        return false;
      },
      20000));
  // As at the process's end: nothing pumps while it waits.
  EXPECT_TRUE(rec.StopAndWait(qvtest::Deadline(5000)));
  EXPECT_FALSE(rec.IsRecording());
  EXPECT_FALSE(IsWindow(bar));
  EXPECT_FALSE(IsWindow(ring));
  const std::vector<std::wstring> files = FilesIn(dir);
  ASSERT_EQ(files.size(), 1u);
  const qvtest::AviFile avi = qvtest::ParseAvi(qvtest::ReadFileBytes(dir + L"\\" + files[0]));
  ASSERT_TRUE(avi.ok) << avi.error;
  EXPECT_GE(avi.frames.size(), 3u);
  // The length in the headers must match the frames found, which shows that the file was completed
  // and not just cut off.
  EXPECT_EQ(avi.length, avi.frames.size());
  // The end the thread posts finds it handled and does nothing.
  popuptest::DrainPosted();
  EXPECT_FALSE(r->called);
  // With nothing running, even a deadline of zero is met.
  EXPECT_TRUE(rec.StopAndWait(0));  // nothing runs any more
}

}  // namespace
