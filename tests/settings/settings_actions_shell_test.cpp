// The action rows of "Acerca de" in the real Quorvane.exe: "Buscar" answers
// with the updater's text in a box owned by the settings window,
// "Restablecer" brings the defaults back but keeps the dock's apps,
// "Reiniciar" brings up a new shell and "Salir" ends the watchdog and the
// shell with code 0.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "config/config.h"
#include "desktop/appbar.h"
#include "settings/action_rows.h"
#include "settings/settings_window.h"
#include "support/desktop_support.h"
#include "support/shell_run.h"
#include "support/test_support.h"

namespace {

using qvtest::FindWindowOf;
using qvtest::Process;
using qvtest::WaitFor;

// A press at client coordinates of the settings window.
void ClickClient(HWND w, float x, float y) {
  POINT pt{static_cast<LONG>(x), static_cast<LONG>(y)};
  ClientToScreen(w, &pt);
  qvtest::ClickAt(pt);
}

// The centre of the control of an "Acerca de" row as the window lays it out
// (this process sees the same displays as the shell).
POINT AboutControl(HWND w, const std::wstring& label) {
  AboutFacts facts;
  facts.displays.resize(EnumDisplays().size());
  std::vector<SettingsRow> rows;
  AppendAboutRows(rows, facts, AboutActions{});
  RECT client{};
  GetClientRect(w, &client);
  LayoutSettingsRows(rows, static_cast<float>(client.right), 1.f, 0.f, [](int) { return -1; });
  for (size_t i = 0; i < rows.size(); ++i) {
    // The log's row carries the log's path in its label.
    const bool match = rows[i].label == label ||
                       (label == L"Registro" && rows[i].label.rfind(L"Registro de diagnóstico (", 0) == 0);
    if (match)
      return POINT{static_cast<LONG>((rows[i].controlRect.left + rows[i].controlRect.right) / 2),
                   static_cast<LONG>((rows[i].controlRect.top + rows[i].controlRect.bottom) / 2)};
  }
  ADD_FAILURE() << "no row " << qvtest::Narrow(label);
  return POINT{0, 0};
}

// The texts of a message box's static controls.
std::wstring BoxText(HWND box) {
  std::wstring all;
  for (HWND c = nullptr; (c = FindWindowExW(box, c, L"Static", nullptr)) != nullptr;) {
    wchar_t text[512] = L"";
    GetWindowTextW(c, text, 512);
    all += text;
  }
  return all;
}

// A visible dialog of the process titled "Quorvane".
HWND FindBox(DWORD pid) {
  for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"#32770", L"Quorvane")) != nullptr;) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == pid && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

// The current tab is filled with the accent colour, the others with the
// sidebar's grey: a saturated pixel between the tab's badge and its name.
bool TabShownSelected(HWND w, int i) {
  const RectF tab = SettingsTabRect(i, 1.f);
  POINT pt{static_cast<LONG>(tab.left + 32), static_cast<LONG>(tab.top + 3)};
  ClientToScreen(w, &pt);
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, pt.x, pt.y);
  ReleaseDC(nullptr, screen);
  if (c == CLR_INVALID) return false;
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  return std::max({r, g, b}) - std::min({r, g, b}) > 40;
}

// Clicks tab i until the window shows it (a click before the window is on
// screen reaches whatever lies below).
bool ShowTab(HWND w, int i) {
  const RectF tab = SettingsTabRect(i, 1.f);
  return WaitFor(
      [&] {
        if (TabShownSelected(w, i)) return true;
        ClickClient(w, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
        return WaitFor([&] { return TabShownSelected(w, i); }, 1000);
      },
      10000);
}

struct SettingsActionsShell : qvtest::ShellRunTest {
  SettingsActionsShell() : ShellRunTest(L"settings-actions-shell") {}

  void Prepare() {
    // No intro over the screen and no notch process: the clicks go to the window.
    WriteIniInt(settings, L"General", L"ShowIntro", 0);
    WriteIniInt(settings, L"Notch", L"NotchEnabled", 0);
  }

  // The shell's settings window on "Acerca de", opened by a second start.
  HWND OpenAbout(DWORD shellPid) {
    HWND bar = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (bar = FindWindowOf(L"Quorvane.MenuBar", shellPid)) != nullptr; },
                        qvtest::StartDeadline()));
    EXPECT_TRUE(WaitFor([&] { return bar && IsWindowVisible(bar); }, qvtest::StartDeadline()));
    EXPECT_EQ(qvtest::Run(exe, L"--no-watchdog", 10000), 0);
    HWND w = nullptr;
    EXPECT_TRUE(WaitFor(
        [&] { return (w = FindWindowOf(L"Quorvane.Settings", shellPid)) != nullptr && IsWindowVisible(w); },
        qvtest::StartDeadline()));
    if (!w) return nullptr;
    SetForegroundWindow(w);
    EXPECT_TRUE(ShowTab(w, 5));
    return w;
  }

  void Press(HWND w, const std::wstring& label) {
    const POINT at = AboutControl(w, label);
    ClickClient(w, static_cast<float>(at.x), static_cast<float>(at.y));
  }
};

DWORD ShellPidOf(HWND main) {
  DWORD pid = 0;
  if (main) GetWindowThreadProcessId(main, &pid);
  return pid;
}

}  // namespace

TEST_F(SettingsActionsShell, BuscarShowsTheUpdatersAnswerOwnedByTheWindow) {
  Prepare();
  SetEnvironmentVariableW(L"QUORVANE_UPDATE_URL", L"https://127.0.0.1:1/m.json");
  Process shell = qvtest::Start(exe, L"--no-watchdog");
  SetEnvironmentVariableW(L"QUORVANE_UPDATE_URL", nullptr);
  HWND w = OpenAbout(shell.pid);
  ASSERT_NE(w, nullptr);
  // The page is shown once its rows are laid out: the press may come before,
  // so it is repeated until the box shows.
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        if ((box = FindBox(shell.pid)) != nullptr) return true;
        Press(w, L"Buscar actualizaciones ahora");
        return WaitFor([&] { return (box = FindBox(shell.pid)) != nullptr; }, 3300);
      },
      10000))
      << LogText();
  EXPECT_EQ(GetWindow(box, GW_OWNER), w);
  ASSERT_TRUE(WaitFor([&] { return !BoxText(box).empty(); }, 3000));
  const std::wstring text = BoxText(box);
  EXPECT_EQ(text.rfind(L"No se pudo comprobar: ", 0), 0u) << qvtest::Narrow(text);
  EXPECT_GT(text.size(), std::wstring(L"No se pudo comprobar: ").size());
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }, 5000));
}

TEST_F(SettingsActionsShell, RestablecerBringsTheDefaultsBackAndKeepsThePins) {
  Prepare();
  WriteIniInt(settings, L"Pinned", L"Count", 1);
  WriteIniString(settings, L"Pinned", L"Item0", exe + L"|Pin|" + exe + L"||");
  Process shell = qvtest::Start(exe, L"--no-watchdog");
  HWND w = OpenAbout(shell.pid);
  ASSERT_NE(w, nullptr);
  // Dock: the size slider to 64 as a user drags it; the save that follows
  // also writes the dock's apps.
  ASSERT_TRUE(ShowTab(w, 1));
  ASSERT_TRUE(WaitFor(
      [&] {
        ClickClient(w, 564, 150);
        return WaitFor([&] { return ReadIniInt(settings, L"Dock", L"IconSize", 0) == 64; }, 1500);
      },
      10000));
  // The save writes the dock's apps after the options.
  std::wstring first;
  EXPECT_TRUE(WaitFor(
      [&] {
        first = ReadIniString(settings, L"Pinned", L"Item0", L"");
        return ReadIniInt(settings, L"Pinned", L"Count", 0) == 1 && first.find(L"|pin|") == std::wstring::npos &&
               first.find(L"quorvane.exe") != std::wstring::npos;
      },
      5000))
      << qvtest::Narrow(first);
  ASSERT_TRUE(ShowTab(w, 5));
  ASSERT_TRUE(WaitFor(
      [&] {
        Press(w, L"Restablecer todos los ajustes (se conservan las apps del Dock)");
        return WaitFor([&] { return ReadIniInt(settings, L"Dock", L"IconSize", 0) == 48; }, 2000);
      },
      10000))
      << ReadIniInt(settings, L"Dock", L"IconSize", 0);
  EXPECT_TRUE(WaitFor(
      [&] {
        return ReadIniInt(settings, L"Pinned", L"Count", 0) == 1 &&
               ReadIniString(settings, L"Pinned", L"Item0", L"") == first;
      },
      5000))
      << qvtest::Narrow(ReadIniString(settings, L"Pinned", L"Item0", L""));
}

TEST_F(SettingsActionsShell, ReiniciarBringsUpANewShell) {
  Prepare();
  Process shell = qvtest::Start(exe, L"--no-watchdog");
  HWND w = OpenAbout(shell.pid);
  ASSERT_NE(w, nullptr);
  HWND oldMain = FindWindowOf(L"Quorvane.Main", shell.pid);
  ASSERT_NE(oldMain, nullptr);
  Press(w, L"Reiniciar Quorvane (corrige problemas del Dock o de la barra)");
  ASSERT_TRUE(WaitFor(
      [&] {
        if (!shell.Running()) return true;
        Press(w, L"Reiniciar Quorvane (corrige problemas del Dock o de la barra)");
        return WaitFor([&] { return !shell.Running(); }, 2000);
      },
      10000));
  HWND fresh = nullptr;
  EXPECT_TRUE(WaitFor(
      [&] {
        fresh = FindWindowW(L"Quorvane.Main", nullptr);
        return fresh && fresh != oldMain && ShellPidOf(fresh) != shell.pid;
      },
      5000));
}

TEST_F(SettingsActionsShell, SalirEndsTheWatchdogAndTheShellWithCodeZero) {
  Prepare();
  Process watchdog = qvtest::Start(exe, L"");
  HWND main = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (main = FindWindowW(L"Quorvane.Main", nullptr)) != nullptr; },
                      qvtest::StartDeadline()));
  const DWORD shellPid = ShellPidOf(main);
  ASSERT_NE(shellPid, watchdog.pid);
  HANDLE shell = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shellPid);
  ASSERT_NE(shell, nullptr);
  HWND w = OpenAbout(shellPid);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(WaitFor(
      [&] {
        if (WaitForSingleObject(shell, 0) == WAIT_OBJECT_0) return true;
        Press(w, L"Cerrar Quorvane y restaurar la barra de tareas");
        return WaitForSingleObject(shell, qvtest::Deadline(2000)) == WAIT_OBJECT_0;
      },
      10000));
  DWORD code = 1234;
  GetExitCodeProcess(shell, &code);
  CloseHandle(shell);
  EXPECT_EQ(code, 0u) << LogText();
  EXPECT_EQ(watchdog.Wait(10000), 0);
}

TEST_F(SettingsActionsShell, SensorsInstallWithoutTheLibraryShowsHowToAtOnce) {
  Prepare();
  Process shell = qvtest::Start(exe, L"--no-watchdog");
  HWND w = OpenAbout(shell.pid);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(ShowTab(w, 2));
  // The page's rows as the window lays them out, scrolled to the bottom.
  Config defaults;
  defaults.ShowIntro = 0;
  std::vector<SettingsRow> rows;
  AppendOptionRows(rows, BuildOptionTable(defaults), L"Barra de menús", false);
  AppendSensorRows(rows, false, true, false, nullptr);
  RECT client{};
  GetClientRect(w, &client);
  auto type = [&](int option) {
    static const std::vector<OptionDesc> table = BuildOptionTable(defaults);
    return option >= 0 && static_cast<size_t>(option) < table.size() ? table[static_cast<size_t>(option)].type : -1;
  };
  const float H = static_cast<float>(client.bottom);
  const float content = LayoutSettingsRows(rows, static_cast<float>(client.right), 1.f, 0.f, type);
  LayoutSettingsRows(rows, static_cast<float>(client.right), 1.f, MaxSettingsScroll(content, H), type);
  const SettingsRow& sensors = rows.back();
  ASSERT_EQ(sensors.value, L"Instalar");
  for (int i = 0; i < 60; ++i) PostMessageW(w, WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        if ((box = FindBox(shell.pid)) != nullptr) return true;
        ClickClient(w, (sensors.controlRect.left + sensors.controlRect.right) / 2,
                    (sensors.controlRect.top + sensors.controlRect.bottom) / 2);
        return WaitFor([&] { return (box = FindBox(shell.pid)) != nullptr; }, 1500);
      },
      10000));
  EXPECT_EQ(GetWindow(box, GW_OWNER), w);
  ASSERT_TRUE(WaitFor([&] { return !BoxText(box).empty(); }, 3000));
  EXPECT_EQ(BoxText(box).rfind(L"No se encontró LibreHardwareMonitor.", 0), 0u) << qvtest::Narrow(BoxText(box));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }, 5000));
}
