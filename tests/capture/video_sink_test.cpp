// The video sinks: which one may be used, the AVI stand-in's slots, headers,
// size limit and file as read back chunk by chunk and by the system's own
// source reader, the names they reserve, and Media Foundation's writer where
// it has no encoder.
#include <gtest/gtest.h>
#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <wrl/client.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/util.h"
#include "capture/avi_file.h"
#include "capture/video_sink.h"
#include "support/test_support.h"

namespace {

using Microsoft::WRL::ComPtr;

TEST(VideoSinkChoice, TheStandInOnlyWhereAllowed) {
  struct Case {
    const wchar_t* env;
    bool wine;
    bool allowed;
  } cases[] = {
      {nullptr, false, false}, {nullptr, true, true},   {L"mf", true, false}, {L"MF", true, false},
      {L"mf", false, false},   {L"avi", false, true},   {L"avi", true, true}, {L"AVI", false, true},
      {L"", false, false},     {L"other", true, true},  {L"other", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qvtest::Narrow(c.env ? c.env : L"(unset)") + (c.wine ? " wine" : " windows"));
    EXPECT_EQ(VideoStandInAllowed(c.env, c.wine), c.allowed);
  }
}

// The slot is the time divided by the frame duration, rounded to nearest, but at least one past
// the last slot used. With last 1 and time 700000 the division rounds to 1, which is taken, so the
// frame goes to 2. A last slot of -1 means nothing has been written yet.
TEST(AviRules, FramesFillConstantRateSlots) {
  const int64_t d = 666666;  // 15 frames a second
  struct Case {
    const char* name;
    int64_t last, time, slot;
  } cases[] = {
      {"first frame at 0", -1, 0, 0},
      {"first frame a little late", -1, 200000, 0},
      {"on time", 0, 666666, 1},
      {"a little early rounds to its slot", 0, 500000, 1},
      {"early frames never share a slot", 1, 700000, 2},
      {"the clock stood still", 3, 2000000, 4},
      {"one slot missed", 1, 2000000, 3},
      {"a second missed", 2, 2666666 + 10000000, 19},
      {"rounding half up", 0, 3 * d + d / 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AviSlot(c.last, c.time, d), c.slot);
  }
}

TEST(AviRules, FileBytesAndTheLimit) {
  // Even a file without frames carries the 8-byte header of its index chunk.
  EXPECT_EQ(AviFileBytes(0, 100), kAviHeaderBytes + 8u);
  // Each frame costs its pixels plus an 8-byte chunk header, and 16 more bytes in the index: 3 *
  // 108 + 8 + 48 = 380 bytes after the headers.
  EXPECT_EQ(AviFileBytes(3, 100), kAviHeaderBytes + 3u * 108u + 8u + 3u * 16u);
  // A 1920 x 1080 area fills the gigabyte in about 8 seconds at 15 a second.
  const uint64_t frame = 1920ull * 1080 * 4;
  // Counts up to the largest number of frames whose whole file, index included, stays within the
  // limit.
  uint64_t fit = 0;
  while (AviFileBytes(fit + 1, frame) <= kAviMaxFileBytes) ++fit;
  // 120 to 135 frames are 8 to 9 seconds at 15 a second.
  EXPECT_GE(fit, 120u);
  EXPECT_LE(fit, 135u);
}

TEST(AviRules, HeadersDescribeOneUncompressedStream) {
  VideoFormat f;
  f.width = 320;
  f.height = 240;
  f.fps = 15;
  const std::vector<uint8_t> h = AviHeaders(f, 7);
  // The size must match before anything is appended, because the frame chunks built below start
  // right where the headers end.
  ASSERT_EQ(h.size(), kAviHeaderBytes);
  // Completed into a whole file of 7 frames, it reads back as one.
  std::string file(h.begin(), h.end());
  const uint32_t fb = 320 * 240 * 4;
  for (int i = 0; i < 7; ++i) {
    // A chunk is its four-character tag, a 32-bit little-endian size and the data. At 4 bytes a
    // pixel the rows need no padding, and the even size needs no pad byte.
    file += "00db";
    file.append(reinterpret_cast<const char*>(&fb), 4);
    file.append(fb, '\x11');
  }
  file += "idx1";
  const uint32_t idx = 7 * 16;
  file.append(reinterpret_cast<const char*>(&idx), 4);
  for (uint32_t i = 0; i < 7; ++i) {
    // An index entry holds the tag ("00db" read as a little-endian number), the key frame flag,
    // the offset and the size. Offsets count from the "movi" tag, so the first chunk is at 4 and
    // the second at 4 + 307208 = 307212.
    const uint32_t entry[4] = {0x62643030u, 0x10, 4 + i * (8 + fb), fb};
    file.append(reinterpret_cast<const char*>(entry), 16);
  }
  const qvtest::AviFile a = qvtest::ParseAvi(file);
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.fccType, "vids");
  EXPECT_EQ(a.fccHandler, "DIB ");
  EXPECT_EQ(a.scale, 1u);
  EXPECT_EQ(a.rate, 15u);
  EXPECT_EQ(a.length, 7u);
  EXPECT_EQ(a.avihFrames, 7u);
  EXPECT_EQ(a.avihWidth, 320u);
  EXPECT_EQ(a.avihHeight, 240u);
  // 1000000 / 15 is 66666.67, cut down to a whole number of microseconds.
  EXPECT_EQ(a.microSecPerFrame, 66666u);
  EXPECT_EQ(a.biWidth, 320);
  EXPECT_EQ(a.biHeight, 240);  // positive: bottom-up rows
  EXPECT_EQ(a.biBitCount, 32);
  EXPECT_EQ(a.biCompression, static_cast<uint32_t>(BI_RGB));
  EXPECT_EQ(a.frames.size(), 7u);
}

// ---- The stand-in on disk ----

class AviSinkRun : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so names taken in one test cannot change the
  // numbering seen in another.
  void SetUp() override { dir = qvtest::NewTempDir(L"avisink"); }
  void TearDown() override { qvtest::RemoveTree(dir); }

  static std::vector<uint32_t> Solid(int w, int h, uint32_t c) {
    return std::vector<uint32_t>(static_cast<size_t>(w) * h, c);
  }
  std::wstring dir;
};

TEST_F(AviSinkRun, WritesFramesInSlotsWithGapsRepeatedAndOpaque) {
  std::unique_ptr<VideoSink> sink = MakeAviSink();
  VideoFormat f;
  f.width = 64;
  f.height = 64;
  f.fps = 15;
  const SinkBeginResult b = sink->Begin(dir, L"clip", f);
  ASSERT_EQ(b.status, SinkBegin::Ok);
  EXPECT_EQ(b.path, dir + L"\\clip.avi");
  const int64_t d = 10000000 / 15;
  // Alpha 0 in, as the screen gives it; the bottom row differs from the rest.
  std::vector<uint32_t> a = Solid(64, 64, 0x00102030u), c = Solid(64, 64, 0x00A0B0C0u);
  for (int x = 0; x < 64; ++x) a[x] = 0x00FF0000u;  // first row in memory = bottom row
  ASSERT_EQ(sink->Write(a.data(), 0, d).status, SinkWrite::Ok);
  // The time rounds to slot 3. Slots 1 and 2 are filled by repeating the previous picture, which
  // keeps the constant rate in step with the clock.
  ASSERT_EQ(sink->Write(c.data(), 3 * d + 1000, d).status, SinkWrite::Ok);  // slots 1 and 2 missed
  // This time also rounds to slot 3, now taken, so the frame moves on to slot 4 and the file ends
  // with five frames.
  ASSERT_EQ(sink->Write(c.data(), 3 * d + 2000, d).status, SinkWrite::Ok);  // same time: next slot
  ASSERT_TRUE(SUCCEEDED(sink->Finalize()));

  const std::string bytes = qvtest::ReadFileBytes(b.path);
  const qvtest::AviFile avi = qvtest::ParseAvi(bytes);
  ASSERT_TRUE(avi.ok) << avi.error;
  ASSERT_EQ(avi.frames.size(), 5u);  // a, a, a (gap), c, c
  EXPECT_EQ(avi.length, 5u);
  EXPECT_EQ(avi.avihFrames, 5u);
  EXPECT_EQ(avi.frameBytes, 64u * 64u * 4u);
  ASSERT_EQ(avi.indexOffsets.size(), 5u);
  // An index offset leads to the chunk header, and the pixels begin 8 bytes later, where the
  // parser's frame position points.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(avi.moviTag + avi.indexOffsets[i] + 8, avi.frames[i]) << i;
  // The alpha byte comes back as FF although the input had 0. The first three entries are the same
  // picture: the frame itself and its two repeats.
  const uint32_t expectFirst[5] = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFA0B0C0u, 0xFFA0B0C0u};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(qvtest::Le32(bytes, avi.frames[i]), expectFirst[i]) << i;
    // Byte 64 * 4 * 10 is the first pixel of row 10, outside the red row, so a file with its rows
    // flipped or shifted would not pass both checks.
    EXPECT_EQ(qvtest::Le32(bytes, avi.frames[i] + 64 * 4 * 10), i < 3 ? 0xFF102030u : 0xFFA0B0C0u) << i;
  }
}

TEST_F(AviSinkRun, NamesAreReservedAndNeverReplaced) {
  qvtest::WriteFileBytes(dir + L"\\same.avi", "someone's video");
  VideoFormat f;
  f.width = 64;
  f.height = 64;
  // Both sinks are open at once, so the second must step past a name that the first has reserved
  // but not finished.
  std::unique_ptr<VideoSink> one = MakeAviSink(), two = MakeAviSink();
  const SinkBeginResult a = one->Begin(dir, L"same", f);
  const SinkBeginResult b = two->Begin(dir, L"same", f);
  ASSERT_EQ(a.status, SinkBegin::Ok);
  ASSERT_EQ(b.status, SinkBegin::Ok);
  EXPECT_EQ(a.path, dir + L"\\same (2).avi");
  EXPECT_EQ(b.path, dir + L"\\same (3).avi");
  EXPECT_EQ(qvtest::ReadFileBytes(dir + L"\\same.avi"), "someone's video");
  // Finalizing succeeds even when no frame was ever written.
  EXPECT_TRUE(SUCCEEDED(one->Finalize()));
  EXPECT_TRUE(SUCCEEDED(two->Finalize()));
}

TEST_F(AviSinkRun, NoFolderCannotCreateAndLeavesNothing) {
  VideoFormat f;
  f.width = 64;
  f.height = 64;
  std::unique_ptr<VideoSink> sink = MakeAviSink();
  // Begin does not create the missing folder; it reports the failure and hands back an empty path.
  const SinkBeginResult r = sink->Begin(dir + L"\\missing", L"clip", f);
  EXPECT_EQ(r.status, SinkBegin::CannotCreate);
  EXPECT_TRUE(r.path.empty());
  EXPECT_FALSE(qvtest::FileExists(dir + L"\\missing\\clip.avi"));
}

TEST_F(AviSinkRun, AFullFileStopsTakingFramesAndStaysReadable) {
  VideoFormat f;
  f.width = 64;
  f.height = 64;
  const uint64_t frame = 64 * 64 * 4;
  // The limit covers headers, chunks and index together: 5 * 16392 + 8 + 80 = 82048 bytes after
  // the headers.
  const uint64_t limit = AviFileBytes(5, frame);  // room for exactly 5 frames
  std::unique_ptr<VideoSink> sink = MakeAviSink(limit);
  const SinkBeginResult b = sink->Begin(dir, L"full", f);
  ASSERT_EQ(b.status, SinkBegin::Ok);
  std::vector<uint32_t> px = Solid(64, 64, 0x00445566u);
  const int64_t d = 10000000 / 15;
  int written = 0;
  SinkWrite last = SinkWrite::Ok;
  // Nine frames are offered, more than fit, and the loop ends at the first answer other than Ok.
  // Frame i lands in slot i, so no repeats use up room.
  for (int i = 0; i < 9 && last == SinkWrite::Ok; ++i) {
    last = sink->Write(px.data(), i * d, d).status;
    if (last == SinkWrite::Ok) ++written;
  }
  EXPECT_EQ(last, SinkWrite::Full);
  EXPECT_EQ(written, 5);
  ASSERT_TRUE(SUCCEEDED(sink->Finalize()));
  const std::string bytes = qvtest::ReadFileBytes(b.path);
  // The finished file is exactly as long as AviFileBytes predicted, which shows that room for the
  // index was held back while frames were written.
  EXPECT_EQ(bytes.size(), limit);
  const qvtest::AviFile avi = qvtest::ParseAvi(bytes);
  ASSERT_TRUE(avi.ok) << avi.error;
  EXPECT_EQ(avi.frames.size(), 5u);
  EXPECT_EQ(avi.length, 5u);
}

TEST_F(AviSinkRun, AGapPastTheLimitEndsTheFileFull) {
  VideoFormat f;
  f.width = 64;
  f.height = 64;
  // There is room for 10 frames, while a time of one minute rounds to slot 900. The first frame
  // and nine repeats use up the file, and it must still finalize into a readable one.
  std::unique_ptr<VideoSink> sink = MakeAviSink(AviFileBytes(10, 64 * 64 * 4));
  const SinkBeginResult b = sink->Begin(dir, L"gap", f);
  ASSERT_EQ(b.status, SinkBegin::Ok);
  std::vector<uint32_t> px = Solid(64, 64, 0);
  const int64_t d = 10000000 / 15;
  ASSERT_EQ(sink->Write(px.data(), 0, d).status, SinkWrite::Ok);
  // The clock jumped a minute: the repeats fill the file and stop there.
  EXPECT_EQ(sink->Write(px.data(), 60 * 10000000LL, d).status, SinkWrite::Full);
  ASSERT_TRUE(SUCCEEDED(sink->Finalize()));
  const qvtest::AviFile avi = qvtest::ParseAvi(qvtest::ReadFileBytes(b.path));
  ASSERT_TRUE(avi.ok) << avi.error;
  EXPECT_EQ(avi.frames.size(), 10u);
}

// ---- Media Foundation ----

TEST(MediaFoundationSink, WithoutAnEncoderNothingIsLeftOnDisk) {
  if (!UnderWine()) GTEST_SKIP() << "Windows has the encoder";
  const std::wstring dir = qvtest::NewTempDir(L"mfsink");
  VideoFormat f;
  f.width = 320;
  f.height = 240;
  f.bitrate = 600000;
  const HRESULT co = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  {
    // The inner scope destroys the sink before COM is uninitialized.
    std::unique_ptr<VideoSink> sink = MakeMediaFoundationSink();
    const SinkBeginResult r = sink->Begin(dir, L"clip", f);
    EXPECT_EQ(r.status, SinkBegin::CannotCreate);
    // This is E_INVALIDARG. HRESULT is signed, so it is cast to compare with the unsigned
    // constant.
    EXPECT_EQ(static_cast<unsigned long>(r.hr), 0x80070057ul);
    EXPECT_TRUE(r.path.empty());
  }
  // Only a successful CoInitializeEx, S_FALSE included, may be balanced by CoUninitialize.
  if (SUCCEEDED(co)) CoUninitialize();
  EXPECT_FALSE(qvtest::FileExists(dir + L"\\clip.mp4"));
  qvtest::RemoveTree(dir);
}

// The system's source reader on a stand-in file: RGB32, each frame at its
// time, and a seek. Wine's reader needs GStreamer's base and good plugins
// even for an AVI; without them it fails 0x80004005 and the test says so.
TEST(AviThroughTheSourceReader, ReadsEveryFrameAtItsTimeAndSeeks) {
  const std::wstring dir = qvtest::NewTempDir(L"avireader");
  VideoFormat f;
  // Width and height differ so that a reader swapping them would be noticed.
  f.width = 96;
  f.height = 64;
  f.fps = 15;
  const int64_t d = 10000000 / 15;
  const uint32_t colours[6] = {0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0x00FFFF00u, 0x00FF00FFu, 0x0000FFFFu};
  std::wstring path;
  {
    // The sink is finalized and destroyed before the reader opens its file; only the path is kept.
    std::unique_ptr<VideoSink> sink = MakeAviSink();
    const SinkBeginResult b = sink->Begin(dir, L"read", f);
    ASSERT_EQ(b.status, SinkBegin::Ok);
    path = b.path;
    for (int i = 0; i < 6; ++i) {
      std::vector<uint32_t> px(96 * 64, colours[i]);
      ASSERT_EQ(sink->Write(px.data(), i * d, d).status, SinkWrite::Ok);
    }
    ASSERT_TRUE(SUCCEEDED(sink->Finalize()));
  }
  const HRESULT co = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  ASSERT_TRUE(SUCCEEDED(MFStartup(MF_VERSION, MFSTARTUP_LITE)));
  // GTEST_SKIP returns from the test at once, so the skip is remembered here and issued after the
  // shutdown and removal of the folder.
  bool skipped = false;
  {
    // The COM pointers live in this scope so that they are released before MFShutdown.
    ComPtr<IMFAttributes> attrs;
    ASSERT_TRUE(SUCCEEDED(MFCreateAttributes(&attrs, 1)));
    // Lets the reader convert video to the RGB32 requested below.
    attrs->SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, 1);
    ComPtr<IMFSourceReader> reader;
    const HRESULT hr = MFCreateSourceReaderFromURL(path.c_str(), attrs.Get(), &reader);
    if (FAILED(hr)) {
      skipped = true;
      // A reader that cannot open the file is accepted under Wine; on Windows it fails the test.
      ASSERT_TRUE(UnderWine()) << "hr=" << std::hex << hr;
    } else {
      const DWORD video = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);
      ComPtr<IMFMediaType> type;
      ASSERT_TRUE(SUCCEEDED(MFCreateMediaType(&type)));
      type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
      type->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
      ASSERT_TRUE(SUCCEEDED(reader->SetCurrentMediaType(video, nullptr, type.Get())));
      ComPtr<IMFMediaType> current;
      ASSERT_TRUE(SUCCEEDED(reader->GetCurrentMediaType(video, &current)));
      UINT32 w = 0, h = 0;
      MFGetAttributeSize(current.Get(), MF_MT_FRAME_SIZE, &w, &h);
      EXPECT_EQ(w, 96u);
      EXPECT_EQ(h, 64u);
      // Collects the time and one pixel of each frame until the stream ends or a call fails.
      // Failures are not reported here; they show up as too few frames in the caller's checks.
      auto readAll = [&](std::vector<std::pair<int64_t, uint32_t>>& out) {
        // The bound keeps a reader that never signals the end from hanging the test.
        for (int guard = 0; guard < 50; ++guard) {
          DWORD flags = 0;
          LONGLONG ts = 0;
          ComPtr<IMFSample> sample;
          if (FAILED(reader->ReadSample(video, 0, nullptr, &flags, &ts, &sample))) return;
          if (flags & (MF_SOURCE_READERF_ENDOFSTREAM | MF_SOURCE_READERF_ERROR)) return;
          // ReadSample can succeed without delivering a sample, so this is not the end of the
          // stream.
          if (!sample) continue;
          ComPtr<IMFMediaBuffer> buf;
          if (FAILED(sample->ConvertToContiguousBuffer(&buf))) return;
          BYTE* p = nullptr;
          DWORD len = 0;
          if (FAILED(buf->Lock(&p, nullptr, &len))) return;
          uint32_t px = 0;
          if (len >= 4) std::memcpy(&px, p + len / 2, 4);  // a pixel in the middle
          buf->Unlock();
          // The top byte of RGB32 carries no colour, and the sink stores FF there while the
          // expected colours have 0, so it is masked off.
          out.emplace_back(ts, px & 0x00FFFFFFu);
        }
      };
      std::vector<std::pair<int64_t, uint32_t>> got;
      readAll(got);
      // Stops here on a wrong count, since the loop below uses the same index into the six
      // colours.
      ASSERT_EQ(got.size(), 6u);
      for (size_t i = 0; i < got.size(); ++i) {
        // The tolerance is 1 ms in 100 ns units. It absorbs the rounding between the truncated d
        // and the exact rate: frame 5 is at 3333330 by d and about 3333333 at 15 a second.
        EXPECT_NEAR(static_cast<double>(got[i].first), static_cast<double>(i * d), 10000.0) << i;
        EXPECT_EQ(got[i].second, colours[i]) << i;
      }
      PROPVARIANT pos;
      PropVariantInit(&pos);
      pos.vt = VT_I8;
      // With GUID_NULL the position is a VT_I8 in 100 ns units.
      pos.hVal.QuadPart = 3 * d;
      ASSERT_TRUE(SUCCEEDED(reader->SetCurrentPosition(GUID_NULL, pos)));
      std::vector<std::pair<int64_t, uint32_t>> after;
      readAll(after);
      ASSERT_FALSE(after.empty());
      EXPECT_EQ(after.back().second, colours[5]);
      bool sawThird = false;
      // A seek may land on an earlier frame, so the test does not require the frame at index 3 to
      // come first, only to appear before the stream runs out.
      for (const auto& fr : after) sawThird = sawThird || fr.second == colours[3];
      EXPECT_TRUE(sawThird);
    }
  }
  MFShutdown();
  if (SUCCEEDED(co)) CoUninitialize();
  qvtest::RemoveTree(dir);
  if (skipped)
    GTEST_SKIP() << "Wine's source reader cannot open an AVI here: install gstreamer1.0-plugins-base and "
                    "gstreamer1.0-plugins-good (scripts/deps.sh)";
}

}  // namespace
