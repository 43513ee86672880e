// The real Quorvane.exe shell for end-to-end tests of the bar: a copy of the
// program in a folder of its own (so its log is its own) started with the
// default settings, and what such tests do to it: clicks, held keys, a window
// brought to the front as Windows would tell the shell, the bar's state.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "config/config.h"
#include "support/test_support.h"

namespace qvtest {

// settings.ini is set aside for the test (the shell runs on the defaults)
// and put back afterwards; the shell is asked to quit, then ended.
class ShellRunTest : public ::testing::Test {
 protected:
  explicit ShellRunTest(std::wstring folder) : folder_(std::move(folder)) {}
  void SetUp() override {
    KillAllQuorvane();
    hadSettings_ = FileExists(settings);
    if (hadSettings_) savedSettings_ = ReadFileBytes(settings);
    DeleteFileW(settings.c_str());
    dir = NewTempDir(folder_);
    exe = CopyFromBin(L"Quorvane.exe", dir);
  }
  void TearDown() override {
    if (HWND main = FindWindowW(L"Quorvane.Main", nullptr)) PostMessageW(main, WM_QUIT, 0, 0);
    WaitFor([] { return FindWindowW(L"Quorvane.Main", nullptr) == nullptr; }, 10000);
    KillAllQuorvane();
    RemoveTree(dir);
    if (hadSettings_)
      WriteFileBytes(settings, savedSettings_);
    else
      DeleteFileW(settings.c_str());
  }
  std::string LogText() const { return ReadFileBytes(dir + L"\\Quorvane.log"); }
  bool Logged(const std::string& line) const { return LogText().find(line) != std::string::npos; }
  size_t LogCount(const std::string& line) const {
    const std::string log = LogText();
    size_t n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  }

  std::wstring dir, exe;
  const std::wstring settings = Config::SettingsPath();

 private:
  std::wstring folder_;
  bool hadSettings_ = false;
  std::string savedSettings_;
};

inline void ClickAt(POINT pt) {
  SetCursorPos(pt.x, pt.y);
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
}

// Held as a person holds a key on a slow machine: until what it does shows,
// or the deadline. The calendar and the control centre look at the keyboard
// from their polls, which run only when the shell's UI thread is free; under
// load a short press can fall between two looks. The key repeats as a held
// key does (every 250 ms): Wine lines its key state up with the X server's
// whenever the focus moves, which lets go of a key only SendInput pressed.
inline bool HoldUntil(WORD vk, const std::function<bool()>& done, DWORD ms) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(1, &in[0], sizeof(INPUT));
  ULONGLONG repeat = GetTickCount64() + 250;
  const bool ok = WaitFor([&] {
    if (done()) return true;
    if (GetTickCount64() >= repeat) {
      SendInput(1, &in[0], sizeof(INPUT));
      repeat = GetTickCount64() + 250;
    }
    return false;
  }, ms);
  SendInput(1, &in[1], sizeof(INPUT));
  return ok;
}

// The bar: 0 not visible, 1 visible but cut to nothing by its region, 2 whole.
inline int BarState(HWND bar) {
  if (!IsWindowVisible(bar)) return 0;
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  const int type = GetWindowRgn(bar, rgn);
  RECT box{};
  GetRgnBox(rgn, &box);
  DeleteObject(rgn);
  if (type == ERROR) return 2;
  return box.bottom > box.top ? 2 : 1;
}
inline bool BarWhole(HWND bar) { return BarState(bar) == 2; }

// Puts a window in front and tells the shell, as Windows would: Wine raises
// no foreground event for it and has no shell hook.
inline void BringToFront(HWND window, DWORD shellPid) {
  SetForegroundWindow(window);
  NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, window, OBJID_WINDOW, CHILDID_SELF);
  if (HWND main = FindWindowOf(L"Quorvane.Main", shellPid))
    PostMessageW(main, RegisterWindowMessageW(L"SHELLHOOK"), HSHELL_WINDOWACTIVATED, reinterpret_cast<LPARAM>(window));
}

// The shell's visible drop-down (a visible menu level of its process), or null.
inline HWND OpenMenu(DWORD pid) {
  for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"Quorvane.Menu", nullptr)) != nullptr;) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == pid && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

}  // namespace qvtest
