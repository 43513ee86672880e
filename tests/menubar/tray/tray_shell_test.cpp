// The tray host in the real Quorvane.exe under Wine: a program's real
// Shell_NotifyIconW puts its icon in the bar, clicks reach the program, and
// the icon can be hidden behind the chevron and brought back from the panel.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/util.h"
#include "config/config.h"
#include "support/screen_grab.h"
#include "support/shell_run.h"
#include "support/test_support.h"
#include "ui/menu_item.h"
#include "ui/menu_layout.h"

using namespace qvtest;

namespace {

// The box of pure red pixels in the rectangle; empty when there are none.
RECT RedBox(const RECT& r) {
  const std::vector<uint32_t> px = qvtest::GrabScreen(r);
  const int w = r.right - r.left;
  RECT box{LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
  for (size_t i = 0; i < px.size(); ++i) {
    const uint32_t p = px[i];
    if (((p >> 16) & 0xFF) > 220 && ((p >> 8) & 0xFF) < 40 && (p & 0xFF) < 40) {
      const LONG x = r.left + static_cast<LONG>(i % w), y = r.top + static_cast<LONG>(i / w);
      box = RECT{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  }
  if (box.left == LONG_MAX) return RECT{};
  return box;
}

void Mouse(POINT pt, DWORD down, DWORD up) {
  SetCursorPos(pt.x, pt.y);
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = down;
  in[1].mi.dwFlags = up;
  SendInput(2, in, sizeof(INPUT));
}

std::string ClassUnder(POINT pt) {
  wchar_t name[128] = L"";
  GetClassNameW(WindowFromPoint(pt), name, 128);
  return WideToUtf8(name);
}

// Clicks entry i of an open menu whose entries are items.
void PickEntry(HWND menu, const std::vector<MenuItem>& items, size_t i) {
  RECT wr{};
  GetWindowRect(menu, &wr);
  const std::vector<RectF> rows = MenuLayout::Rows(items, wr.right - wr.left, 1.f);
  const POINT at{wr.left + (wr.right - wr.left) / 2,
                 wr.top + static_cast<LONG>((rows[i].top + rows[i].bottom) / 2)};
  // The menu's first frame is on screen: the menu is what is under the row.
  EXPECT_TRUE(WaitFor([&] { return WindowFromPoint(at) == menu; }, 10000));
  Mouse(at, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
}

MenuItem Entry(const std::wstring& text, int32_t kind = MenuKind::Item) {
  MenuItem m;
  m.text = text;
  m.kind = kind;
  return m;
}

std::wstring TrayHiddenSetting() {
  std::wstring v(1024, L'\0');
  v.resize(GetPrivateProfileStringW(L"General", L"TrayHidden", L"", v.data(), 1024, Config::SettingsPath().c_str()));
  return v;
}

struct TrayShellE2E : ShellRunTest {
  TrayShellE2E() : ShellRunTest(L"tray-shell") {}
};

TEST_F(TrayShellE2E, ARealIconShowsInTheBarAnswersClicksAndHidesBehindTheChevron) {
  Process shell = Start(exe, L"--no-watchdog");
  ASSERT_TRUE(WaitFor([&] { return LogText().find("tray: host thread started") != std::string::npos; }, 30000))
      << LogText();
  HWND bar = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (bar = FindWindowOf(L"Quorvane.MenuBar", shell.pid)) != nullptr; }, 30000));
  ASSERT_TRUE(WaitFor([&] {
    HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(tray, &pid);
    return pid == shell.pid;
  }, 10000)) << "the host's window is the one programs find";

  const std::wstring iconLog = dir + L"\\icon.log";
  Process icon = Start(BinDir() + L"\\qvtools.exe", L"tray-icon \"" + iconLog + L"\" FF0000 7 0 --tip Rojo --seconds 120");
  const RECT barRect{0, 0, 1920, 24};
  RECT red{};
  ASSERT_TRUE(WaitFor([&] {
    red = RedBox(barRect);
    return red.right - red.left == 16 && red.bottom - red.top == 16;
  }, 30000)) << "a red 16x16 icon in the bar; box " << red.left << "," << red.top << " " << red.right << ","
             << red.bottom << "\n"
             << ReadFileBytes(iconLog);
  const POINT centre{(red.left + red.right) / 2, (red.top + red.bottom) / 2};

  // A click on it reaches the program as it asked (version 0: the id in wParam).
  // Tried again as a person would: on a loaded machine Wine now and then
  // loses the first synthetic click on a window that has just been drawn.
  const auto clicked = [&] {
    const std::string t = ReadFileBytes(iconLog);
    return t.find("callback wParam=0x7 lParam=0x201") != std::string::npos &&
           t.find("callback wParam=0x7 lParam=0x202") != std::string::npos;
  };
  for (int attempt = 0; attempt < 3 && !clicked(); ++attempt) {
    Mouse(centre, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    WaitFor(clicked, 4000);
  }
  ASSERT_TRUE(clicked()) << ReadFileBytes(iconLog) << "under the click: " << ClassUnder(centre) << "\n" << LogText();

  // Right click: the bar's menu for the icon; "Ocultar este icono" hides it.
  Mouse(centre, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
  HWND menu = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (menu = OpenMenu(shell.pid)) != nullptr; }, 10000));
  PickEntry(menu, {Entry(L"Men\u00fa de Rojo"), Entry(L"", MenuKind::Separator), Entry(L"Ocultar este icono")}, 2);
  ASSERT_TRUE(WaitFor([&] { return TrayHiddenSetting() == L"qvtools.exe|*"; }, 10000)) << TrayHiddenSetting();
  ASSERT_TRUE(WaitFor([&] { return RedBox(barRect).right == 0; }, 10000)) << "gone from the bar";

  // The chevron took the icon's place at the right of the tray; its panel
  // holds the icon.
  const POINT chevron{red.right - 2, 12};
  HWND panel = nullptr;
  RECT panelRect{};
  RECT inPanel{};
  // One click, then a patient wait: a second click while the first is still
  // queued (a loaded machine) would toggle the panel shut again behind us.
  const auto panelShown = [&] {
    return (panel = FindWindowOf(L"Quorvane.TrayPanel", shell.pid)) != nullptr && IsWindowVisible(panel);
  };
  for (int attempt = 0; attempt < 3 && !panelShown(); ++attempt) {
    Mouse(chevron, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    WaitFor(panelShown, 8000);
  }
  ASSERT_TRUE(panelShown()) << "the chevron opens the panel";
  ASSERT_TRUE(WaitFor([&] {
    GetWindowRect(panel, &panelRect);
    inPanel = RedBox(panelRect);
    return inPanel.right - inPanel.left == 16;
  }, 10000)) << "the panel with the red icon";
  EXPECT_FALSE(WaitFor([&] { return !panelShown(); }, 300)) << "the panel stays open";
  ASSERT_TRUE(panelShown()) << "the panel stays open";
  EXPECT_EQ(panelRect.right - panelRect.left, 42);
  EXPECT_EQ(panelRect.top, 28);

  // Shift + right click there: "Mostrar en la barra de menús" brings it back.
  const POINT cell{(inPanel.left + inPanel.right) / 2, (inPanel.top + inPanel.bottom) / 2};
  // Wine brings its modifier state back in line with the X server's whenever
  // the focus moves, so a Shift held through SendInput can be let go behind
  // our back; the right click comes as Windows delivers a held Shift.
  POINT client = cell;
  ScreenToClient(panel, &client);
  SetCursorPos(cell.x, cell.y);
  PostMessageW(panel, WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, MAKELPARAM(client.x, client.y));
  PostMessageW(panel, WM_RBUTTONUP, MK_SHIFT, MAKELPARAM(client.x, client.y));
  ASSERT_TRUE(WaitFor([&] { return (menu = OpenMenu(shell.pid)) != nullptr; }, 10000))
      << "Shift + right click opens the icon's menu";
  PickEntry(menu, {Entry(L"Mostrar en la barra de men\u00fas")}, 0);
  ASSERT_TRUE(WaitFor([&] { return TrayHiddenSetting().empty(); }, 10000)) << TrayHiddenSetting();
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(panel); }, 10000)) << "its last icon left the panel";
  EXPECT_TRUE(WaitFor([&] {
    RECT r = RedBox(barRect);
    return r.right - r.left == 16;
  }, 10000)) << "back in the bar";
  EXPECT_NE(LogText().find("tray notify msg=0"), std::string::npos) << "the add was logged";

  PostMessageW(FindWindowOf(L"QvTrayIconOwner", icon.pid), WM_CLOSE, 0, 0);
  icon.Wait(5000);
}

// Each change of a program's icon gives the bar a new Direct2D bitmap; the
// one it replaces must go with the icon it was made for. The shell's watch
// on its icon bitmaps (the registered message below) counts those made and
// those still held by anyone but the watch.
TEST_F(TrayShellE2E, FiveHundredIconChangesLeaveTheLiveBitmapCountWhereItStarted) {
  Process shell = Start(exe, L"--no-watchdog");
  ASSERT_TRUE(WaitFor([&] { return Logged("tray: host thread started"); }, 30000)) << LogText();
  HWND main = nullptr, bar = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    return (main = FindWindowOf(L"Quorvane.Main", shell.pid)) != nullptr &&
           (bar = FindWindowOf(L"Quorvane.MenuBar", shell.pid)) != nullptr;
  }, 30000));
  ASSERT_TRUE(WaitFor([&] {
    DWORD pid = 0;
    GetWindowThreadProcessId(FindWindowW(L"Shell_TrayWnd", nullptr), &pid);
    return pid == shell.pid;
  }, 10000)) << "the host's window is the one programs find";

  const UINT probe = RegisterWindowMessageW(L"Quorvane.IconBitmapProbe");
  ASSERT_NE(probe, 0u);
  const auto ask = [&](WPARAM what) {
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutW(main, probe, what, 0, SMTO_ABORTIFHUNG, Deadline(10000), &answer));
    return static_cast<uint64_t>(answer);
  };
  struct Counts {
    int made, live;
  };
  const auto counts = [&] {
    const uint64_t a = ask(2);
    return Counts{static_cast<int>(a >> 32), static_cast<int>(a & 0xFFFFFFFFu)};
  };
  ASSERT_EQ(ask(1), 1u) << "the watch starts";
  EXPECT_EQ(counts().made, 0);
  EXPECT_EQ(counts().live, 0);

  const std::wstring iconLog = dir + L"\\icon.log";
  Process icon = Start(BinDir() + L"\\qvtools.exe", L"tray-icon \"" + iconLog + L"\" FF0000 7 0 --tip Rojo --seconds 600");
  Counts c{};
  ASSERT_TRUE(WaitFor([&] { return (c = counts()).made >= 1; }, 30000))
      << "the icon drawn in the bar\n" << ReadFileBytes(iconLog);
  ASSERT_EQ(c.live, 1) << "one icon, one bitmap";
  const int startMade = c.made, startLive = c.live;
  HWND owner = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (owner = FindWindowOf(L"QvTrayIconOwner", icon.pid)) != nullptr; }, 10000));

  // One change at a time, each drawn before the next, so that every change
  // makes its own bitmap. While the shell's app-bar calls move the host's
  // window to the bottom for a moment, Shell_NotifyIconW finds Explorer's
  // tray instead and the change never reaches the host: such a change is
  // made again, as the program would on its next change.
  for (int i = 1; i <= 500; ++i) {
    bool drawn = false;
    for (int attempt = 0; attempt < 5 && !drawn; ++attempt) {
      DWORD_PTR taken = 0;
      ASSERT_TRUE(SendMessageTimeoutW(owner, WM_APP + 1, 0, 0, SMTO_ABORTIFHUNG, Deadline(10000), &taken) &&
                  taken == 1)
          << "change " << i;
      drawn = WaitFor([&] { return (c = counts()).made >= startMade + i; }, 3000);
    }
    ASSERT_TRUE(drawn) << "change " << i << " drawn: made " << c.made << ", live " << c.live;
  }
  EXPECT_TRUE(WaitFor([&] { return (c = counts()).live == startLive; }, 10000))
      << "made " << c.made << ", live " << c.live;
  EXPECT_GE(c.made, startMade + 500);

  // The icon goes: so does its bitmap.
  PostMessageW(owner, WM_CLOSE, 0, 0);
  EXPECT_EQ(icon.Wait(10000), 0);
  EXPECT_TRUE(WaitFor([&] { return (c = counts()).live == 0; }, 10000)) << "live " << c.live;
  ask(0);
}

}  // namespace
