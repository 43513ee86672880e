// The menu bar in the real Quorvane.exe: its window, the slide-in after the
// intro, the application it names in the log, and the calendar under the
// clock.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "base/util.h"
#include "config/config.h"
#include "desktop/app_identity.h"
#include "desktop/window_tracker.h"
#include "menubar/calendar.h"
#include "support/shell_run.h"
#include "support/test_support.h"

using namespace qvtest;

namespace {

struct ShellBarE2E : ShellRunTest {
  ShellBarE2E() : ShellRunTest(L"menubar-shell") {}  // the defaults: intro and logging on
};

TEST_F(ShellBarE2E, OneBarThatSlidesInAfterTheIntroAndFollowsNotepad) {
  const ULONGLONG start = GetTickCount64();
  Process shell = Start(exe, L"--no-watchdog");
  HWND bar = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (bar = FindWindowOf(L"Quorvane.MenuBar", shell.pid)) != nullptr; }, kStartMs));
  wchar_t title[64] = {};
  GetWindowTextW(bar, title, 64);
  EXPECT_STREQ(title, L"Barra de menús");
  RECT wr{};
  GetWindowRect(bar, &wr);
  EXPECT_EQ(wr.left, 0);
  EXPECT_EQ(wr.top, 0);
  EXPECT_EQ(wr.right, 1920);
  EXPECT_EQ(wr.bottom, 24);
  int bars = 0;
  for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"Quorvane.MenuBar", nullptr)) != nullptr;) ++bars;
  EXPECT_EQ(bars, 1) << "one display, one bar";

  // The intro holds the bar back for 2 s from the shell's start, which came
  // after ours: it cannot be whole earlier than that.
  ULONGLONG whole = 0;
  bool seenHidden = false;
  ASSERT_TRUE(WaitFor([&] {
    int state = BarState(bar);
    if (state == 1) seenHidden = true;
    if (state == 2) whole = GetTickCount64();
    return whole != 0;
  }, kStartMs));
  EXPECT_TRUE(seenHidden) << "hidden by its region first";
  EXPECT_GE(whole - start, 2000u) << "whole before the intro hold ended";
  std::printf("menu bar whole %llu ms after the start\n", static_cast<unsigned long long>(whole - start));

  // Wine's notepad in front: the bar names it.
  Process notepad = Start(L"C:\\windows\\system32\\notepad.exe", L"");
  HWND note = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (note = FindWindowOf(L"Notepad", notepad.pid)) != nullptr; }, kStartMs));
  BringToFront(note, shell.pid);
  const std::wstring name = ShellDisplayName(ProcessImagePath(notepad.pid), L"");
  const std::string line = "menubar app=\"" + WideToUtf8(name) + "\" excluded=0 win32Menus=0 uia=";
  EXPECT_TRUE(WaitFor([&] { return LogText().find(line) != std::string::npos; }, 15000)) << LogText();
  PostMessageW(note, WM_CLOSE, 0, 0);
  notepad.Wait(5000);
}

TEST_F(ShellBarE2E, AClickOnTheClockOpensTheCalendarAndEscClosesIt) {
  Process shell = Start(exe, L"--no-watchdog");
  HWND bar = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (bar = FindWindowOf(L"Quorvane.MenuBar", shell.pid)) != nullptr; }, kStartMs));
  ASSERT_TRUE(WaitFor([&] { return BarState(bar) == 2; }, kStartMs));
  // The clock is the outermost slot, ending 8 px from the right edge. A whole
  // region is not yet a bar that takes clicks: for a while after it Wine
  // still finds the desktop under the clock, and a click there is lost. Wait,
  // as a person waits to see the clock, until the bar is what is there.
  const POINT clock{1912 - 12, 12};
  ASSERT_TRUE(WaitFor([&] { return WindowFromPoint(clock) == bar; }, kStartMs));
  ClickAt(clock);
  HWND calendar = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    calendar = FindWindowOf(L"Quorvane.Calendar", shell.pid);
    return calendar && IsWindowVisible(calendar);
  }, kStartMs)) << LogText();
  RECT cr{};
  GetWindowRect(calendar, &cr);
  EXPECT_EQ(cr.right - cr.left, 238);
  EXPECT_EQ(cr.bottom - cr.top, 300);
  EXPECT_EQ(cr.left, 1674);
  EXPECT_EQ(cr.top, 28);
  EXPECT_TRUE(HoldUntil(VK_ESCAPE, [&] { return !IsWindowVisible(calendar); }, 5000));
}

}  // namespace

namespace {

void Press(WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

RECT RectOf(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

std::string MenusNow(DWORD pid) {
  std::string out = "\nforeground " + WideToUtf8(DescribeWindow(GetForegroundWindow()));
  for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"Quorvane.Menu", nullptr)) != nullptr;) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    RECT r = RectOf(w);
    out += "\nmenu pid=" + std::to_string(owner) + " visible=" + std::to_string(IsWindowVisible(w) ? 1 : 0) +
           " left=" + std::to_string(r.left) + " width=" + std::to_string(r.right - r.left);
  }
  (void)pid;
  return out;
}

}  // namespace

// From the logo's drop-down, Right twice reaches the first title, "Archivo"
// of the standard menus; its "Guardar" sends Ctrl+S to the application in
// front: a program of ours that logs its keys, then Wine's notepad, whose own
// menu cannot be read from another process here, which opens its save dialog.
TEST_F(ShellBarE2E, TheLogoMenuLeadsToArchivoWhoseGuardarSendsCtrlS) {
  Process shell = Start(exe, L"--no-watchdog");
  HWND bar = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (bar = FindWindowOf(L"Quorvane.MenuBar", shell.pid)) != nullptr; }, kStartMs));
  ASSERT_TRUE(WaitFor([&] { return BarState(bar) == 2; }, kStartMs));
  const POINT logo{25, 12};
  ASSERT_TRUE(WaitFor([&] { return WindowFromPoint(logo) == bar; }, kStartMs));

  // Logo, Right, Right, four entries down and Enter: "Guardar" of "Archivo".
  auto pickGuardar = [&](HWND app, const std::string& appLine) {
    BringToFront(app, shell.pid);
    ASSERT_TRUE(WaitFor([&] { return LogText().find(appLine) != std::string::npos; }, 15000)) << LogText();
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == app; }, 5000));
    ClickAt(logo);
    HWND menu = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (menu = OpenMenu(shell.pid)) != nullptr; }, 10000)) << LogText();
    EXPECT_EQ(RectOf(menu).left, 8);
    EXPECT_EQ(RectOf(menu).top, 24);
    // The hand leaves the mouse, away from the bar and the menus: Wine
    // sends a window under a resting pointer a mouse move whenever the
    // windows around it change, and one over the logo would open it again.
    SetCursorPos(1400, 700);
    LONG left = RectOf(menu).left;
    for (int step = 0; step < 2; ++step) {
      ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == menu; }, 5000)) << "step " << step;
      Press(VK_RIGHT);
      HWND next = nullptr;
      ASSERT_TRUE(WaitFor([&] {
        next = OpenMenu(shell.pid);
        return next && RectOf(next).left > left;
      }, 10000)) << "step " << step << MenusNow(shell.pid) << "\n" << LogText();
      menu = next;
      left = RectOf(menu).left;
    }
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == menu; }, 5000));
    for (int i = 0; i < 4; ++i) Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return OpenMenu(shell.pid) == nullptr; }, 10000));
  };

  const std::wstring keys = dir + L"\\keys.txt";
  Process app = Start(BinDir() + L"\\qvtools.exe", L"app-window Sonda 120 \"" + keys + L"\"");
  HWND appWindow = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (appWindow = FindWindowOf(L"QvApp", app.pid)) != nullptr; }, kStartMs));
  const std::string appName = WideToUtf8(ShellDisplayName(ProcessImagePath(app.pid), L""));
  pickGuardar(appWindow, "menubar app=\"" + appName + "\" excluded=0 win32Menus=0 uia=");
  EXPECT_TRUE(WaitFor([&] { return ReadFileBytes(keys).find("key down 0x53 ctrl=1") != std::string::npos; }, 10000))
      << ReadFileBytes(keys);
  PostMessageW(appWindow, WM_CLOSE, 0, 0);
  app.Wait(5000);

  Process notepad = Start(L"C:\\windows\\system32\\notepad.exe", L"");
  HWND note = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (note = FindWindowOf(L"Notepad", notepad.pid)) != nullptr; }, kStartMs));
  const std::string noteName = WideToUtf8(ShellDisplayName(ProcessImagePath(notepad.pid), L""));
  pickGuardar(note, "menubar app=\"" + noteName + "\" excluded=0 win32Menus=0 uia=");
  HWND dialog = nullptr;
  EXPECT_TRUE(WaitFor([&] { return (dialog = FindWindowOf(L"#32770", notepad.pid)) != nullptr; }, kStartMs));
  if (dialog) PostMessageW(dialog, WM_CLOSE, 0, 0);
  WaitFor([&] { return FindWindowOf(L"#32770", notepad.pid) == nullptr; }, 5000);
  PostMessageW(note, WM_CLOSE, 0, 0);
  if (notepad.Wait(5000) < 0) TerminateProcess(notepad.handle, 0);
}
