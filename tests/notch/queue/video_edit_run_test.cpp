// The video editor end to end: a copy of Quorvane.exe --notch, a second
// --notch --edit-video on a 10-s stand-in AVI, plain keys (Right 30 times, I,
// Right 45 times, O, Delete) and a click on the save button, and the copy it
// writes beside the source.
#include <gtest/gtest.h>
#include <windows.h>
#include <mfapi.h>
#include <objbase.h>

#include <memory>
#include <string>
#include <vector>

#include "base/util.h"
#include "capture/video_reader.h"
#include "capture/video_sink.h"
#include "support/desktop_support.h"
#include "support/test_support.h"

namespace {

using qvtest::Narrow;

void Key(WORD vk) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

void ClickAt(POINT pt) {
  SetCursorPos(pt.x, pt.y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
}

// Frames the source reader reads from a file; -1 when it cannot open it.
int CountFrames(const std::wstring& path) {
  if (FAILED(MFStartup(MF_VERSION, MFSTARTUP_LITE))) return -1;
  int n = -1;
  {
    VideoReader reader;
    if (reader.Open(path)) {
      n = 0;
      VideoFrame f;
      while (reader.Read(f)) ++n;
    }
  }
  MFShutdown();
  return n;
}

class VideoEditRun : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    qvtest::KillAllQuorvane();
    dir = qvtest::NewTempDir(L"veditrun");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
  }
  void TearDown() override {
    if (notch && notch->Running()) qvtest::Run(exe, L"--notch --quit");
    qvtest::KillAllQuorvane();
    qvtest::RemoveTree(dir);
    CoUninitialize();
  }
  desk::SettingsGuard settings;
  std::wstring dir, exe;
  std::unique_ptr<qvtest::Process> notch;
};

TEST_F(VideoEditRun, KeysAndTheSaveButtonWriteATrimmedCopyBesideTheSource) {
  // The source: 10 s at 15 frames a second, frame k solid with k in red.
  VideoFormat f;
  f.width = 320;
  f.height = 240;
  f.fps = 15;
  std::wstring source;
  {
    std::unique_ptr<VideoSink> sink = MakeAviSink();
    const SinkBeginResult b = sink->Begin(dir, L"clip", f);
    ASSERT_EQ(b.status, SinkBegin::Ok);
    source = b.path;
    std::vector<uint32_t> px(320 * 240);
    for (int k = 0; k < 150; ++k) {
      std::fill(px.begin(), px.end(), static_cast<uint32_t>(k) << 16);
      ASSERT_EQ(sink->Write(px.data(), k * (10000000 / 15), 10000000 / 15).status, SinkWrite::Ok);
    }
    ASSERT_TRUE(SUCCEEDED(sink->Finalize()));
  }
  if (CountFrames(source) != 150) {
    ASSERT_TRUE(UnderWine());
    GTEST_SKIP() << "Wine's source reader cannot open an AVI here: install gstreamer1.0-plugins-base and "
                    "gstreamer1.0-plugins-good (scripts/deps.sh)";
  }
  const std::string original = qvtest::ReadFileBytes(source);

  notch = std::make_unique<qvtest::Process>(qvtest::Start(exe, L"--notch"));
  ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FindWindowOf(L"Notch.Main", notch->pid) != nullptr; },
                              qvtest::StartDeadline()));
  EXPECT_EQ(qvtest::Run(exe, L"--notch --edit-video \"" + source + L"\""), 0);
  HWND editor = nullptr;
  ASSERT_TRUE(desk::PumpUntil(
      [&] {
        editor = qvtest::FindWindowOf(L"Quorvane.VideoEditor", notch->pid);
        return editor && IsWindowVisible(editor);
      },
      qvtest::StartDeadline()));
  wchar_t title[128] = {};
  GetWindowTextW(editor, title, 128);
  EXPECT_STREQ(title, L"Editor de video \u00b7 clip.avi");
  if (GetForegroundWindow() != editor) SetForegroundWindow(editor);
  ASSERT_TRUE(desk::PumpUntil([&] { return GetForegroundWindow() == editor; }, 10000));

  for (int i = 0; i < 30; ++i) Key(VK_RIGHT);
  Key('I');
  for (int i = 0; i < 45; ++i) Key(VK_RIGHT);
  Key('O');
  Key(VK_DELETE);
  // The save button: right-aligned 16 from the client's right, its row 196 -
  // 112 above the bottom, 38 high (at the screen's DPI).
  RECT rc{};
  GetClientRect(editor, &rc);
  int dpi = 96;
  if (HDC dc = GetDC(nullptr)) {
    dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
  }
  auto s = [&](int v) { return MulDiv(v, dpi, 96); };
  POINT save{rc.right - s(16) - s(24), rc.bottom - s(196) + s(112) + s(19)};
  ClientToScreen(editor, &save);
  ClickAt(save);

  const std::wstring copy = dir + L"\\clip_editado.avi";
  int frames = -1;
  // The copy is opened only once it has all its bytes, so that no open of
  // ours gets in the way of the save's own.
  const uint64_t full = AviFileBytes(104, 320 * 240 * 4);
  ASSERT_TRUE(desk::PumpUntil(
      [&] {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(copy.c_str(), GetFileExInfoStandard, &data)) return false;
        const uint64_t bytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        if (bytes < full) return false;
        frames = CountFrames(copy);
        return frames >= 104 && frames <= 106;
      },
      60000))
      << "frames read: " << frames << ", bytes: " << [&] {
           WIN32_FILE_ATTRIBUTE_DATA data{};
           return GetFileAttributesExW(copy.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0xFFFFFFFFu;
         }();
  EXPECT_EQ(qvtest::ReadFileBytes(source), original);
  EXPECT_TRUE(notch->Running());
}

}  // namespace
