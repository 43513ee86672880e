// The settings window of the real Quorvane.exe: opened by a second start,
// one window however often, edits that reach settings.ini, the start-up entry
// and the shell's own bar and dock, the smallest size and window.ini.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/ini_file.h"
#include "base/util.h"
#include "config/config.h"
#include "settings/settings_window.h"
#include "support/desktop_support.h"
#include "support/shell_run.h"
#include "support/test_support.h"

namespace {

using qvtest::FindWindowOf;
using qvtest::Process;
using qvtest::WaitFor;

const wchar_t* const kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool RunValueExists() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  bool found = RegQueryValueExW(key, L"Quorvane", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

void DeleteRunValue() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, L"Quorvane");
  RegCloseKey(key);
}

int CountVisible(const wchar_t* cls, DWORD pid) {
  int n = 0;
  for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, cls, nullptr)) != nullptr;) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == pid && IsWindowVisible(w)) ++n;
  }
  return n;
}

// A click at client coordinates of the settings window.
// The press and the release carry the point themselves: under Wine a click
// sent just after SetCursorPos can still land where the pointer was, on the
// control the previous click hit.
void ClickClient(HWND w, int x, int y) {
  POINT pt{x, y};
  ClientToScreen(w, &pt);
  SetCursorPos(pt.x, pt.y);
  desk::SendMouseAt(pt, MOUSEEVENTF_LEFTDOWN);
  desk::SendMouseAt(pt, MOUSEEVENTF_LEFTUP);
}

struct SettingsShellE2E : qvtest::ShellRunTest {
  SettingsShellE2E() : ShellRunTest(L"settings-shell") {}
  int Ini(const wchar_t* section, const wchar_t* key) const {
    return ReadIniInt(settings, section, key, -99);
  }
};

}  // namespace

TEST_F(SettingsShellE2E, SecondStartOpensOneWindowThatEditsTheShell) {
  desk::SavedValue run(HKEY_CURRENT_USER, kRunKey, L"Quorvane");
  DeleteRunValue();
  desk::FileSetAside windowIni(WindowIniPath());
  // No intro over the screen and no notch process: the clicks go to the window.
  WriteIniInt(settings, L"General", L"ShowIntro", 0);
  WriteIniInt(settings, L"Notch", L"NotchEnabled", 0);

  Process shell = qvtest::Start(exe, L"--no-watchdog");
  HWND bar = nullptr, dock = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (bar = FindWindowOf(L"Quorvane.MenuBar", shell.pid)) != nullptr; },
                      qvtest::StartDeadline()));
  ASSERT_TRUE(WaitFor([&] { return (dock = FindWindowOf(L"Quorvane.Dock", shell.pid)) != nullptr; },
                      qvtest::StartDeadline()));
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(bar) && IsWindowVisible(dock); },
                      qvtest::StartDeadline()));

  // A second start asks the running shell to open its settings.
  EXPECT_EQ(qvtest::Run(exe, L"--no-watchdog", 10000), 0);
  HWND w = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] { return (w = FindWindowOf(L"Quorvane.Settings", shell.pid)) != nullptr && IsWindowVisible(w); },
      qvtest::StartDeadline()));
  wchar_t title[64] = L"";
  GetWindowTextW(w, title, 64);
  EXPECT_STREQ(title, L"Ajustes de Quorvane");
  RECT r, client;
  GetWindowRect(w, &r);
  GetClientRect(w, &client);
  const RECT expected = InitialSettingsRect(0, 0, 1, PrimaryWorkArea());
  EXPECT_EQ(r.left, expected.left);
  EXPECT_EQ(r.top, expected.top);
  EXPECT_EQ(r.right, expected.right);
  EXPECT_EQ(r.bottom, expected.bottom);
  EXPECT_EQ(client.right, 772);
  EXPECT_EQ(client.bottom, 573);
  // A third start: still one window.
  EXPECT_EQ(qvtest::Run(exe, L"--no-watchdog", 10000), 0);
  EXPECT_EQ(CountVisible(L"Quorvane.Settings", shell.pid), 1);

  // "Iniciar con Windows": the file and the start-up entry, then back.
  ClickClient(w, 400, 252);
  EXPECT_TRUE(WaitFor([&] { return Ini(L"General", L"StartWithWindows") == 1 && RunValueExists(); },
                      3000))
      << Ini(L"General", L"StartWithWindows");
  ClickClient(w, 400, 252);
  EXPECT_TRUE(WaitFor([&] { return Ini(L"General", L"StartWithWindows") == 0 && !RunValueExists(); },
                      3000))
      << Ini(L"General", L"StartWithWindows");

  // Dock: the size slider.
  ClickClient(w, 105, 101);
  ClickClient(w, 564, 150);
  EXPECT_TRUE(WaitFor([&] { return Ini(L"Dock", L"IconSize") == 64; }, 3000)) << Ini(L"Dock", L"IconSize");
  // The shell applied it at once: the dock grew for 64-pixel icons.
  RECT dockRect{};
  EXPECT_TRUE(WaitFor([&] { return GetWindowRect(dock, &dockRect) && dockRect.bottom - dockRect.top == 149; },
                      3000))
      << dockRect.bottom - dockRect.top;
  ClickClient(w, 666, 150);
  EXPECT_TRUE(WaitFor(
      [&] { return Ini(L"Dock", L"IconSize") == 128 && Ini(L"Dock", L"MagnifiedSize") == 128; }, 3000))
      << Ini(L"Dock", L"IconSize") << " " << Ini(L"Dock", L"MagnifiedSize");

  // General: the master switches hide the bar and the dock.
  ClickClient(w, 105, 67);
  ClickClient(w, 665, 106);
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(bar) || !IsWindow(bar); }, 5000));
  ClickClient(w, 665, 150);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(dock) || !IsWindowVisible(dock); }, 5000));
  // Both in one wait: a save writes key after key, the dock's before the bar's.
  EXPECT_TRUE(WaitFor(
      [&] { return Ini(L"Dock", L"DockEnabled") == 0 && Ini(L"Barra de menús", L"MenuBarEnabled") == 0; },
      3000));

  // Dragged down to 100 x 100: the smallest size; the end of the drag
  // writes window.ini, which the next opening uses.
  SetWindowPos(w, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 640);
  EXPECT_EQ(r.bottom - r.top, 420);
  SendMessageW(w, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_EQ(ReadIniInt(WindowIniPath(), L"Settings", L"W", 0), 640);
  EXPECT_EQ(ReadIniInt(WindowIniPath(), L"Settings", L"H", 0), 420);
  PostMessageW(w, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(w); }, 5000));
  HWND main = FindWindowOf(L"Quorvane.Main", shell.pid);
  ASSERT_NE(main, nullptr);
  PostMessageW(main, kMsgOpenSettings, 0, 0);
  ASSERT_TRUE(WaitFor(
      [&] { return (w = FindWindowOf(L"Quorvane.Settings", shell.pid)) != nullptr && IsWindowVisible(w); },
      qvtest::StartDeadline()));
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 640);
  EXPECT_EQ(r.bottom - r.top, 420);
}
