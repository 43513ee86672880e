// The area screenshot end to end: a copy of Quorvane.exe --notch over a
// qvtools pattern window, its shortcut pressed by SendInput, a drag in the
// region picker, and the file it writes in Pictures\Screenshots compared
// pixel by pixel with the pattern and found in the vault's index; Esc in the
// picker writes nothing.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "capture/capture.h"
#include "config/config.h"
#include "notch/queue/capture_run_input.h"
#include "support/desktop_support.h"
#include "support/png_pixels.h"
#include "support/test_support.h"
#include "tools/qvtools_pattern.h"

namespace {

using qvtest::Narrow;
using capturerun::Button;
using capturerun::CaptureOf;
using capturerun::KeyEvent;

std::set<std::wstring> Shots(const std::wstring& folder) {
  return capturerun::Files(folder, L"Captura de \u00e1rea *.png");
}

void PressCtrlAltA() { capturerun::PressCtrlAlt('A'); }

class AreaShotRun : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    qvtest::KillAllQuorvane();
    dir = qvtest::NewTempDir(L"areashot");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    vaultDir = Config::DataDir() + L"\\vault";
    qvtest::RemoveTree(vaultDir);
    folder = ScreenshotsFolder();
    ASSERT_FALSE(folder.empty());
    before = Shots(folder);
    SetCursorPos(400, 300);
  }
  void TearDown() override {
    if (notch && notch->Running()) qvtest::Run(exe, L"--notch --quit");
    qvtest::KillAllQuorvane();
    if (pattern) {
      if (HWND w = qvtest::FindWindowOf(L"QvToolsPatternWindow", pattern->pid)) PostMessageW(w, WM_CLOSE, 0, 0);
      pattern->Wait(10000);
    }
    for (const std::wstring& f : Shots(folder))
      if (!before.count(f)) DeleteFileW(f.c_str());
    qvtest::RemoveTree(vaultDir);
    qvtest::RemoveTree(dir);
    CoUninitialize();
  }

  // The pattern window at (x, y), painted; its client origin on screen.
  POINT StartPattern(int x, int y, int w, int h) {
    wchar_t args[160];
    swprintf(args, 160, L"pattern-window \"Patron\" %d %d %d %d 120", x, y, w, h);
    pattern = std::make_unique<qvtest::Process>(qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe", args));
    HWND win = nullptr;
    EXPECT_TRUE(desk::PumpUntil([&] { return (win = qvtest::FindWindowOf(L"QvToolsPatternWindow", pattern->pid)); },
                                qvtest::kStartMs));
    POINT origin{0, 0};
    if (win) ClientToScreen(win, &origin);
    // Painted: a grab of its corner shows the pattern.
    EXPECT_TRUE(desk::PumpUntil(
        [&] {
          Capture::Image img;
          if (!Capture::Grab(RECT{origin.x, origin.y, origin.x + 16, origin.y + 16}, false, img)) return false;
          for (int yy = 0; yy < 16; ++yy)
            for (int xx = 0; xx < 16; ++xx)
              if (img.pixels[static_cast<size_t>(yy) * 16 + xx] !=
                  (0xFF000000u | qvtools_pattern::PatternColor(xx, yy)))
                return false;
          return true;
        },
        qvtest::kStartMs));
    return origin;
  }

  void StartNotch() {
    notch = std::make_unique<qvtest::Process>(qvtest::Start(exe, L"--notch"));
    ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FindWindowOf(L"Notch.Main", notch->pid) != nullptr; },
                                qvtest::kStartMs));
    // Its shortcut is taken once the notch has registered it.
    ASSERT_TRUE(capturerun::ShortcutHeld(qvtest::FindWindowOf(L"Notch.Main", notch->pid), MOD_CONTROL | MOD_ALT, 'A'));
  }

  // Presses the shortcut and waits for the picker to be shown in front.
  HWND OpenPicker() {
    PressCtrlAltA();
    HWND picker = nullptr;
    EXPECT_TRUE(desk::PumpUntil(
        [&] {
          picker = qvtest::FindWindowOf(L"Notch.RegionPicker", notch->pid);
          return picker && IsWindowVisible(picker) && GetForegroundWindow() == picker;
        },
        qvtest::kStartMs));
    return picker;
  }

  bool PickerGone() {
    return desk::PumpUntil([&] { return qvtest::FindWindowOf(L"Notch.RegionPicker", notch->pid) == nullptr; },
                           10000);
  }

  desk::SettingsGuard settings;
  std::wstring dir, exe, vaultDir, folder;
  std::set<std::wstring> before;
  std::unique_ptr<qvtest::Process> pattern;
  std::unique_ptr<qvtest::Process> notch;
};

TEST_F(AreaShotRun, ADragLandsThePatternInScreenshotsAndTheVault) {
  const POINT origin = StartPattern(100, 150, 600, 400);
  StartNotch();
  HWND picker = OpenPicker();
  ASSERT_TRUE(picker);
  RECT pr{};
  GetWindowRect(picker, &pr);

  // From (60, 40) to (260, 140) of the pattern's client area: 200 x 100.
  const POINT from{origin.x + 60, origin.y + 40}, to{origin.x + 260, origin.y + 140};
  SetCursorPos(from.x, from.y);
  Button(false);
  ASSERT_TRUE(desk::PumpUntil([&] { return CaptureOf(picker) == picker; }, 10000)) << "the press never arrived";
  SetCursorPos(to.x, to.y);
  // The move reaches the picker before the release does.
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(picker, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x - pr.left, to.y - pr.top), SMTO_ABORTIFHUNG,
                      qvtest::Deadline(5000), &ignored);
  Button(true);
  ASSERT_TRUE(PickerGone());

  std::wstring file;
  ASSERT_TRUE(desk::PumpUntil(
      [&] {
        for (const std::wstring& f : Shots(folder))
          if (!before.count(f)) file = f;
        return !file.empty();
      },
      10000));
  qvtest::DecodedImage img;
  ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::DecodeImageFile(file, img); }, 10000)) << Narrow(file);
  ASSERT_EQ(img.width, 200);
  ASSERT_EQ(img.height, 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      ASSERT_EQ(img.At(x, y), 0xFF000000u | qvtools_pattern::PatternColor(60 + x, 40 + y)) << x << "," << y;

  // The vault lists it (as a reference: the file stays in Screenshots).
  const std::wstring index = vaultDir + L"\\index.ini";
  EXPECT_TRUE(desk::PumpUntil(
      [&] {
        for (const std::wstring& sec : IniSectionNames(index))
          if (_wcsicmp(ReadIniString(index, sec, L"Path", L"").c_str(), file.c_str()) == 0) return true;
        return false;
      },
      10000))
      << Narrow(file);
  EXPECT_TRUE(qvtest::FileExists(file));
  EXPECT_TRUE(notch->Running());
}

TEST_F(AreaShotRun, EscClosesThePickerAndWritesNothing) {
  StartPattern(100, 150, 600, 400);
  StartNotch();
  HWND picker = OpenPicker();
  ASSERT_TRUE(picker);
  KeyEvent(VK_ESCAPE, false);
  KeyEvent(VK_ESCAPE, true);
  ASSERT_TRUE(PickerGone());
  // Everything the notch had queued by then has run.
  DWORD_PTR ignored = 0;
  ASSERT_TRUE(SendMessageTimeoutW(qvtest::FindWindowOf(L"Notch.Main", notch->pid), WM_NULL, 0, 0, SMTO_ABORTIFHUNG,
                                  qvtest::Deadline(5000), &ignored));
  EXPECT_EQ(Shots(folder), before);
  EXPECT_TRUE(IniSectionNames(vaultDir + L"\\index.ini").empty());
  // The shortcut opens a picker again.
  EXPECT_TRUE(OpenPicker());
  EXPECT_TRUE(notch->Running());
}

}  // namespace
