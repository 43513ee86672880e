// The area recording end to end: a copy of Quorvane.exe --notch over a
// qvtools counter-window, its shortcut pressed by SendInput, a drag in the
// region picker, the same shortcut about 3 s later, and the one recording it
// leaves in Videos\Capturas, whose length the system's source reader reads.
#include <gtest/gtest.h>
#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <objbase.h>
#include <wrl/client.h>

#include <memory>
#include <set>
#include <string>

#include "base/util.h"
#include "capture/capture.h"
#include "notch/queue/capture_run_input.h"
#include "support/desktop_support.h"
#include "support/test_support.h"

namespace {

using Microsoft::WRL::ComPtr;
using qvtest::Narrow;
using capturerun::Button;
using capturerun::CaptureOf;
using capturerun::KeyEvent;

// Each stage of the recording is followed by polling for a window of the notch process, so the
// only fixed wait is the span being recorded. The fixture lists the recordings folder before the
// notch starts, and both the test and TearDown work on the difference from that list: files
// already there are neither counted nor deleted. The input depends on order, since the picker has
// to be in front before the button goes down and has to hold the mouse before the pointer moves.
// The new file is measured only after the recording bar has gone.
std::set<std::wstring> Recordings(const std::wstring& folder) {
  return capturerun::Files(folder, L"Grabaci\u00f3n *");
}

void PressCtrlAltV() { capturerun::PressCtrlAlt('V'); }

// The length of a video as the system's source reader gives it, in seconds;
// negative when it cannot be read.
double VideoSeconds(const std::wstring& path) {
  // Stays negative on every path that does not reach a duration, so the test's lower bound of 2.5
  // rejects an unreadable file as well as a short one.
  double seconds = -1;
  if (FAILED(MFStartup(MF_VERSION, MFSTARTUP_LITE))) return seconds;
  {
    // Lives in its own block so that the reader is released before MFShutdown ends the platform it
    // belongs to.
    ComPtr<IMFSourceReader> reader;
    if (SUCCEEDED(MFCreateSourceReaderFromURL(path.c_str(), nullptr, &reader))) {
      PROPVARIANT v;
      PropVariantInit(&v);
      // The duration comes as a VT_UI8 count of 100 ns units: 30,000,000 / 1e7 is 3.0 s. A value
      // of another type leaves the result at -1.
      if (SUCCEEDED(reader->GetPresentationAttribute(static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE),
                                                     MF_PD_DURATION, &v)) &&
          v.vt == VT_UI8)
        seconds = static_cast<double>(v.uhVal.QuadPart) / 1e7;
      PropVariantClear(&v);
    }
  }
  MFShutdown();
  return seconds;
}

class VideoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    qvtest::KillAllQuorvane();
    dir = qvtest::NewTempDir(L"videorun");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    folder = Capture::RecordingsFolder();
    ASSERT_FALSE(folder.empty());
    before = Recordings(folder);
    // Parks the pointer away from the area the test drags over.
    SetCursorPos(1800, 1000);
  }
  void TearDown() override {
    // A polite quit first, then a kill for whatever is left. Both come before the deletions,
    // because a running process could still hold its exe or an open recording.
    if (notch && notch->Running()) qvtest::Run(exe, L"--notch --quit");
    qvtest::KillAllQuorvane();
    if (counter) {
      if (HWND w = qvtest::FindWindowOf(L"QvToolsCounterWindow", counter->pid)) PostMessageW(w, WM_CLOSE, 0, 0);
      counter->Wait(10000);
    }
    for (const std::wstring& f : Recordings(folder))
      if (!before.count(f)) DeleteFileW(f.c_str());
    qvtest::RemoveTree(dir);
    CoUninitialize();
  }

  // As a member it is built before SetUp and destroyed after TearDown, when the notch no longer
  // runs.
  desk::SettingsGuard settings;
  std::wstring dir, exe, folder;
  std::set<std::wstring> before;
  // Both pointers stay null when the test skips, which is why TearDown checks them.
  std::unique_ptr<qvtest::Process> counter;
  std::unique_ptr<qvtest::Process> notch;
};

TEST_F(VideoRun, TheShortcutADragAndTheShortcutAgainLeaveOneRecording) {
  if (!UnderWine()) GTEST_SKIP() << "checks the stand-in's file";
  counter = std::make_unique<qvtest::Process>(
      qvtest::Start(desk::Tools(), L"counter-window Contador 200 150 500 400 120"));
  HWND win = nullptr;
  ASSERT_TRUE(desk::PumpUntil([&] { return (win = qvtest::FindWindowOf(L"QvToolsCounterWindow", counter->pid)); },
                              qvtest::StartDeadline()));
  // The top left of the client area on the screen, so that the drag is measured from the counter's
  // content and not from its frame.
  POINT origin{0, 0};
  ClientToScreen(win, &origin);

  notch = std::make_unique<qvtest::Process>(qvtest::Start(exe, L"--notch"));
  ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FindWindowOf(L"Notch.Main", notch->pid) != nullptr; },
                              qvtest::StartDeadline()));
  ASSERT_TRUE(capturerun::ShortcutHeld(qvtest::FindWindowOf(L"Notch.Main", notch->pid), MOD_CONTROL | MOD_ALT, 'V'));

  PressCtrlAltV();
  HWND picker = nullptr;
  ASSERT_TRUE(desk::PumpUntil(
      [&] {
        picker = qvtest::FindWindowOf(L"Notch.RegionPicker", notch->pid);
        // Visible is not enough: a button press sent before the picker is in front could land on
        // another window.
        return picker && IsWindowVisible(picker) && GetForegroundWindow() == picker;
      },
      qvtest::StartDeadline()));
  RECT pr{};
  GetWindowRect(picker, &pr);

  // 320 x 240 of the counter window.
  const POINT from{origin.x + 60, origin.y + 40}, to{origin.x + 380, origin.y + 280};
  SetCursorPos(from.x, from.y);
  Button(false);
  // Mouse capture shows that the picker has handled the press, so the move that follows counts as
  // a drag.
  ASSERT_TRUE(desk::PumpUntil([&] { return CaptureOf(picker) == picker; }, 10000)) << "the press never arrived";
  SetCursorPos(to.x, to.y);
  DWORD_PTR ignored = 0;
  // A sent message returns once the picker has handled it, unless it times out, so the end point
  // is known before the release. Its coordinates are relative to the picker, hence the
  // subtraction.
  SendMessageTimeoutW(picker, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x - pr.left, to.y - pr.top), SMTO_ABORTIFHUNG,
                      qvtest::Deadline(5000), &ignored);
  Button(true);
  SetCursorPos(1800, 1000);  // out of the recorded area
  ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FindWindowOf(L"Notch.RegionPicker", notch->pid) == nullptr; },
                              10000));
  // Recording: its bar is up.
  ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FindWindowOf(L"Quorvane.RecBar", notch->pid) != nullptr; },
                              10000));
  desk::PumpFor(3000);  // the span recorded
  PressCtrlAltV();
  ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FindWindowOf(L"Quorvane.RecBar", notch->pid) == nullptr; },
                              20000));
  std::set<std::wstring> made;
  ASSERT_TRUE(desk::PumpUntil(
      [&] {
        // Starts afresh on each poll, so a file that has since been renamed or removed is not
        // counted.
        made.clear();
        for (const std::wstring& f : Recordings(folder))
          if (!before.count(f)) made.insert(f);
        return !made.empty();
      },
      10000));
  ASSERT_EQ(made.size(), 1u);
  const std::wstring file = *made.begin();
  EXPECT_EQ(file.substr(file.size() - 4), L".avi") << Narrow(file);
  const double seconds = VideoSeconds(file);
  // Allows 0.5 s less and 0.8 s more than the 3 s pumped, for the time that starting and stopping
  // take.
  EXPECT_GE(seconds, 2.5) << Narrow(file);
  EXPECT_LE(seconds, 3.8) << Narrow(file);
  EXPECT_TRUE(notch->Running());
}

}  // namespace
