// The long screenshot and the screenshots folder watch end to end, in a copy
// of Quorvane.exe --notch: its shortcut pressed by SendInput and a drag over
// a qvtools scroll-doc window give the whole document as one file in
// Pictures\Screenshots, listed in the vault's index; a picture that another
// program puts there is logged and listed too.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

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
#include "tools/qvtools_scrolldoc.h"

namespace {

using qvtest::Narrow;
using capturerun::Files;
using capturerun::Button;
using capturerun::CaptureOf;

class LongShotRun : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    qvtest::KillAllQuorvane();
    dir = qvtest::NewTempDir(L"longshot-e2e");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    vaultDir = Config::DataDir() + L"\\vault";
    qvtest::RemoveTree(vaultDir);
    folder = ScreenshotsFolder();
    ASSERT_FALSE(folder.empty());
    CreateDirectoryW(folder.c_str(), nullptr);
    before = Files(folder, L"*");
    SetCursorPos(900, 900);
  }
  void TearDown() override {
    if (notch && notch->Running()) qvtest::Run(exe, L"--notch --quit");
    qvtest::KillAllQuorvane();
    if (doc) {
      if (HWND w = qvtest::FindWindowOf(L"QvToolsScrollDoc", doc->pid)) PostMessageW(w, WM_CLOSE, 0, 0);
      doc->Wait(10000);
    }
    for (const std::wstring& f : Files(folder, L"*"))
      if (!before.count(f)) DeleteFileW(f.c_str());
    qvtest::RemoveTree(vaultDir);
    qvtest::RemoveTree(dir);
    CoUninitialize();
  }

  std::string Log() { return qvtest::ReadFileBytes(dir + L"\\Quorvane.log"); }

  // The document's window at (x, y) showing its first rows; its client
  // origin on screen.
  POINT StartDoc(int x, int y) {
    wchar_t args[600];
    swprintf(args, 600, L"scroll-doc \"Documento\" %d %d \"%ls\" 120", x, y, Reference().c_str());
    doc = std::make_unique<qvtest::Process>(qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe", args));
    HWND win = nullptr;
    EXPECT_TRUE(desk::PumpUntil([&] { return (win = qvtest::FindWindowOf(L"QvToolsScrollDoc", doc->pid)); },
                                qvtest::kStartMs));
    POINT origin{0, 0};
    if (win) ClientToScreen(win, &origin);
    const Capture::Image top = qvtools_scrolldoc::DocImage(400, 0, 600);
    EXPECT_TRUE(desk::PumpUntil(
        [&] {
          Capture::Image img;
          return Capture::Grab(RECT{origin.x, origin.y, origin.x + 400, origin.y + 600}, false, img) &&
                 img.pixels == top.pixels;
        },
        qvtest::kStartMs));
    return origin;
  }
  std::wstring Reference() const { return dir + L"\\documento.png"; }

  void StartNotch() {
    notch = std::make_unique<qvtest::Process>(qvtest::Start(exe, L"--notch"));
    ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FindWindowOf(L"Notch.Main", notch->pid) != nullptr; },
                                qvtest::kStartMs));
    // The shortcuts are registered just before the folder watch starts.
    ASSERT_TRUE(capturerun::ShortcutHeld(qvtest::FindWindowOf(L"Notch.Main", notch->pid), MOD_CONTROL | MOD_ALT, 'S'));
  }

  bool Listed(const std::wstring& file) {
    const std::wstring index = vaultDir + L"\\index.ini";
    return desk::PumpUntil(
        [&] {
          for (const std::wstring& sec : IniSectionNames(index))
            if (_wcsicmp(ReadIniString(index, sec, L"Path", L"").c_str(), file.c_str()) == 0) return true;
          return false;
        },
        10000);
  }

  desk::SettingsGuard settings;
  std::wstring dir, exe, vaultDir, folder;
  std::set<std::wstring> before;
  std::unique_ptr<qvtest::Process> doc;
  std::unique_ptr<qvtest::Process> notch;
};

TEST_F(LongShotRun, ADragOverTheViewSavesTheWholeDocument) {
  const POINT origin = StartDoc(100, 200);
  StartNotch();
  capturerun::PressCtrlAlt('S');
  HWND picker = nullptr;
  ASSERT_TRUE(desk::PumpUntil(
      [&] {
        picker = qvtest::FindWindowOf(L"Notch.RegionPicker", notch->pid);
        return picker && IsWindowVisible(picker) && GetForegroundWindow() == picker;
      },
      qvtest::kStartMs));
  RECT pr{};
  GetWindowRect(picker, &pr);

  // The whole view: 400 x 600 from the client origin.
  const POINT to{origin.x + 400, origin.y + 600};
  SetCursorPos(origin.x, origin.y);
  Button(false);
  ASSERT_TRUE(desk::PumpUntil([&] { return CaptureOf(picker) == picker; }, 10000)) << "the press never arrived";
  SetCursorPos(to.x, to.y);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(picker, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x - pr.left, to.y - pr.top), SMTO_ABORTIFHUNG,
                      qvtest::Deadline(5000), &ignored);
  Button(true);
  ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FindWindowOf(L"Notch.RegionPicker", notch->pid) == nullptr; },
                              10000));

  // The worker scrolls the view to its end, then writes the file.
  std::wstring file;
  qvtest::DecodedImage got;
  ASSERT_TRUE(desk::PumpUntil(
      [&] {
        for (const std::wstring& f : Files(folder, L"Captura larga *.png"))
          if (!before.count(f)) file = f;
        return !file.empty() && qvtest::DecodeImageFile(file, got);
      },
      60000))
      << Narrow(file);
  qvtest::DecodedImage want;
  ASSERT_TRUE(qvtest::DecodeImageFile(Reference(), want));
  ASSERT_EQ(got.width, 400);
  ASSERT_EQ(got.height, 3000);
  EXPECT_TRUE(got.pixels == want.pixels);
  EXPECT_TRUE(Listed(file)) << Narrow(file);
  EXPECT_TRUE(notch->Running());
}

TEST_F(LongShotRun, APictureCopiedIntoScreenshotsIsLoggedAndListed) {
  Capture::Image img = qvtools_scrolldoc::DocImage(64, 0, 48);
  const std::wstring source = dir + L"\\source.png";
  ASSERT_TRUE(Capture::SavePng(img, source));
  StartNotch();
  const std::wstring target = folder + L"\\Foo.PNG";
  // The watch lists the folder on its own thread, after the shortcuts are
  // registered; a copy that lands before that counts as already there. So
  // the copy is made again until announced: removed first, and made again
  // only once the watch has had time to list the folder without it (removed
  // and made again within one listing, the name would look unchanged).
  ULONGLONG next = 0;
  bool copied = false;
  ASSERT_TRUE(desk::PumpUntil(
      [&] {
        if (Log().find("notch: new screenshot Foo.PNG") != std::string::npos) return true;
        if (GetTickCount64() >= next) {
          if (copied) {
            DeleteFileW(target.c_str());
            next = GetTickCount64() + qvtest::Deadline(1000);
          } else {
            CopyFileW(source.c_str(), target.c_str(), FALSE);
            next = GetTickCount64() + qvtest::Deadline(4000);
          }
          copied = !copied;
        }
        return false;
      },
      qvtest::kStartMs))
      << Log();
  EXPECT_TRUE(Listed(target)) << Narrow(target);
  EXPECT_TRUE(notch->Running());
}

}  // namespace
