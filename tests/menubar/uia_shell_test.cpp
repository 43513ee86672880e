// The UI Automation reader in the real Quorvane.exe: its thread starts with
// the shell, a program without a readable menu still gets the standard
// menus (Wine has no UI Automation to read it with), and the shell ends
// cleanly with the reader stopped.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "base/util.h"
#include "config/config.h"
#include "desktop/app_identity.h"
#include "gfx/gfx.h"
#include "support/gfx_fixture.h"
#include "support/shell_run.h"
#include "support/test_support.h"

using namespace qvtest;

namespace {

struct UiaShellE2E : ShellRunTest {
  UiaShellE2E() : ShellRunTest(L"uia-shell") {}  // the defaults: logging, menus and UI Automation on
};

// Slot width at scale 1: the text plus 9 px each side.
float SlotWidth(const std::wstring& text, uint32_t weight) {
  const Config defaults;
  Gfx& g = Gfx::Get();
  return 18 + g.MeasureText(text, g.TextFormat(static_cast<float>(defaults.MenuBarFontSize), weight)).width;
}

TEST_F(UiaShellE2E, TheReaderRunsWithTheShellAndTheStandardMenusStay) {
  ASSERT_TRUE(EnsureGfx());
  Process shell = Start(exe, L"--no-watchdog");
  HWND bar = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (bar = FindWindowOf(L"Quorvane.MenuBar", shell.pid)) != nullptr; }, 30000));
  EXPECT_TRUE(WaitFor([&] { return Logged("uia: reader thread started"); }, 10000)) << LogText();
  ASSERT_TRUE(WaitFor([&] { return BarWhole(bar); }, 20000));

  // Wine's notepad: its menu cannot be read from another process, so the bar
  // asks the reader, which has no UI Automation here and answers nothing.
  Process notepad = Start(L"C:\\windows\\system32\\notepad.exe", L"");
  HWND note = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (note = FindWindowOf(L"Notepad", notepad.pid)) != nullptr; }, 20000));
  BringToFront(note, shell.pid);
  const std::wstring name = ShellDisplayName(ProcessImagePath(notepad.pid), L"");
  const std::string line = "menubar app=\"" + WideToUtf8(name) + "\" excluded=0 win32Menus=0 uia=requested";
  ASSERT_TRUE(WaitFor([&] { return Logged(line); }, 15000)) << LogText();

  // The standard "Archivo" after the logo and the bold application name
  // still opens its drop-down.
  const float archivo = 8 + 34 + SlotWidth(name, 700);
  const POINT at{static_cast<LONG>(archivo + SlotWidth(L"Archivo", 400) / 2), 12};
  ASSERT_TRUE(WaitFor([&] { return WindowFromPoint(at) == bar; }, 20000));
  ClickAt(at);
  HWND menu = nullptr;
  EXPECT_TRUE(WaitFor([&] {
    menu = FindWindowOf(L"Quorvane.Menu", shell.pid);
    return menu && IsWindowVisible(menu);
  }, 10000)) << LogText();
  if (menu) {
    // Under the slot that was clicked, not under the application's name.
    RECT mr{};
    GetWindowRect(menu, &mr);
    EXPECT_NEAR(mr.left, archivo, 16) << mr.left << " for " << archivo;
  }
  EXPECT_EQ(LogText().find("uia read"), std::string::npos) << "nothing to read with";

  PostMessageW(note, WM_CLOSE, 0, 0);
  notepad.Wait(5000);
  // The shell stops the reader on its way out and ends with the code it was given.
  HWND main = FindWindowOf(L"Quorvane.Main", shell.pid);
  ASSERT_NE(main, nullptr);
  PostMessageW(main, WM_QUIT, 0, 0);
  EXPECT_EQ(shell.Wait(20000), 0) << LogText();
}

}  // namespace
