// The real Quorvane.exe with the test plugin installed: the shell starts it,
// and when the shell dies however it dies, the plugin goes with it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "base/json.h"
#include "dock/dock_layout.h"
#include "plugins/plugins.h"
#include "support/screen_grab.h"
#include "support/shell_run.h"
#include "support/test_support.h"

using namespace qvtest;

namespace {

struct PluginShellE2E : ShellRunTest {
  PluginShellE2E() : ShellRunTest(L"plugins-shell") {}
  void SetUp() override {
    ShellRunTest::SetUp();
    RemoveTree(Plugins::PluginsFolder());
    plugin = Plugins::PluginsFolder() + L"\\echo-folder";
    CreateDirectoryW(plugin.c_str(), nullptr);
    CreateDirectoryW((plugin + L"\\bin").c_str(), nullptr);
    CopyFromBin(L"qvtools.exe", plugin + L"\\bin");
    WriteFileBytes(plugin + L"\\plugin.json",
                   "{\"id\":\"test.echo\",\"name\":\"Echo\",\"run\":[\"bin/qvtools.exe\",\"plugin\",\"echo\"],"
                   "\"permissions\":[\"notifications\"]}");
  }
  void TearDown() override {
    if (pluginProcess) {
      TerminateProcess(pluginProcess, 1);
      CloseHandle(pluginProcess);
    }
    ShellRunTest::TearDown();
    RemoveTree(Plugins::PluginsFolder());
  }
  std::wstring plugin;
  HANDLE pluginProcess = nullptr;
};

TEST_F(PluginShellE2E, TheShellStartsThePluginAndItEndsWithTheShell) {
  Process shell = Start(exe, L"--no-watchdog");
  ASSERT_TRUE(WaitFor([&] { return Logged("plugin test.echo: started"); }, kStartMs)) << LogText();
  EXPECT_TRUE(Logged("plugins: 1 found"));
  EXPECT_TRUE(Logged("plugin test.echo may read the notifications"));
  ASSERT_TRUE(WaitFor([&] { return FileExists(plugin + L"\\pid.txt"); }, kStartMs));
  const DWORD pid = strtoul(ReadFileBytes(plugin + L"\\pid.txt").c_str(), nullptr, 10);
  pluginProcess = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
  ASSERT_NE(pluginProcess, nullptr);
  ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(plugin + L"\\received.jsonl").find("\"type\":\"hello\"") != std::string::npos; },
                      kStartMs));
  EXPECT_EQ(WaitForSingleObject(pluginProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "running with the shell";

  // The shell dies without stopping its plugins: the job ends them.
  ASSERT_TRUE(TerminateProcess(shell.handle, 9));
  EXPECT_EQ(WaitForSingleObject(pluginProcess, Deadline(2000)), static_cast<DWORD>(WAIT_OBJECT_0));
}

// The dock's drawn part (its window region) in screen pixels.
RECT DockRegion(HWND dock) {
  RECT box{}, win{};
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  if (GetWindowRgn(dock, rgn) != ERROR) GetRgnBox(rgn, &box);
  DeleteObject(rgn);
  GetWindowRect(dock, &win);
  OffsetRect(&box, win.left, win.top);
  return box;
}
LONG Width(const RECT& r) { return r.right - r.left; }

void Key(WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

// One press and release of the button whose down flag is given, at pt.
void Press(POINT pt, DWORD down) {
  SetCursorPos(pt.x, pt.y);
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = down;
  in[1].mi.dwFlags = down << 1;  // every button's up flag follows its down flag
  SendInput(2, in, sizeof(INPUT));
}

// The region once the dock has slid in whole and the region has kept its
// width for half a second (fades and magnification over).
bool SettledRegion(HWND dock, RECT& out) {
  LONG last = -1;
  ULONGLONG since = 0;
  return WaitFor([&] {
    const RECT r = DockRegion(dock);
    RECT win{};
    GetWindowRect(dock, &win);
    if (r.bottom != win.bottom || r.bottom - r.top < 60) {
      last = -1;
      return false;
    }
    if (Width(r) != last) {
      last = Width(r);
      since = GetTickCount64();
      return false;
    }
    out = r;
    return GetTickCount64() - since >= 500;
  }, kStartMs);
}

// Pixels of the screen inside r near echo's tint (30, 144, 255): the menu
// bar draws its item's text in it, and nothing else of the bar is that blue.
int TintPixels(const RECT& r) {
  int n = 0;
  for (const uint32_t p : qvtest::GrabScreen(r)) {
    const int R = (p >> 16) & 0xFF, G = (p >> 8) & 0xFF, B = p & 0xFF;
    if (std::abs(R - 30) < 40 && std::abs(G - 144) < 40 && B > 200) ++n;
  }
  return n;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(PluginShellE2E, EchoesDockItemsTakeClicksAndComeBackAfterTheirPluginDies) {
  Process shell = Start(exe, L"--no-watchdog");
  ASSERT_TRUE(WaitFor([&] { return Logged("plugin test.echo: dock") && Logged("plugin test.echo: menubar"); },
                      kStartMs))
      << LogText();
  HWND dock = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (dock = FindWindowOf(L"Quorvane.Dock", shell.pid)) != nullptr; }, kStartMs));
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  SetCursorPos(sw / 2, sh / 2);
  RECT with{};
  ASSERT_TRUE(SettledRegion(dock, with));
  // The menu bar shows echo's item "Eco" in its tint.
  HWND bar = FindWindowOf(L"Quorvane.MenuBar", shell.pid);
  ASSERT_NE(bar, nullptr);
  RECT barRect{};
  GetWindowRect(bar, &barRect);
  EXPECT_TRUE(WaitFor([&] { return TintPixels(barRect) >= 10; }, 5000)) << TintPixels(barRect);

  // Echo's two dock items sit between the applications and the recycle bin,
  // one slot (spacing and icon) each.
  const DockMetrics m = ComputeDockMetrics(DockMetricsInput{}, 1.f);
  const float slot = m.spacing + m.baseSize;
  RECT win{};
  GetWindowRect(dock, &win);
  const POINT d1{static_cast<LONG>(with.right - m.sidePad - 2.5f * slot),
                 static_cast<LONG>(win.bottom - m.margin - m.barHeight / 2)};
  // A window of another program that calls itself the notch is not heard:
  // its forged click never reaches the plugin (the real click after it does).
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Notch.Main";
  RegisterClassExW(&wc);
  HWND forger = CreateWindowExW(0, L"Notch.Main", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(forger, nullptr);
  HWND shellMain = FindWindowOf(L"Quorvane.Main", shell.pid);
  ASSERT_NE(shellMain, nullptr);
  const std::string forged =
      R"({"type":"click","plugin":"test.echo","surface":"notch.page","item":"forged","action":""})";
  for (HWND from : {forger, static_cast<HWND>(nullptr)}) {
    COPYDATASTRUCT cds{};
    cds.dwData = 12;
    cds.cbData = static_cast<DWORD>(forged.size());
    cds.lpData = const_cast<char*>(forged.data());
    DWORD_PTR result = 0;
    ASSERT_NE(SendMessageTimeoutW(shellMain, WM_COPYDATA, reinterpret_cast<WPARAM>(from),
                                  reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, Deadline(5000), &result),
              0);
  }
  DestroyWindow(forger);
  UnregisterClassW(L"Notch.Main", wc.hInstance);

  ClickAt(d1);
  const std::string click = R"({"type":"click","surface":"dock","item":"d1","button":"left"})";
  ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(plugin + L"\\received.jsonl").find(click) != std::string::npos; },
                      5000))
      << ReadFileBytes(plugin + L"\\received.jsonl") << " at " << d1.x << "," << d1.y << " region " << with.left << ","
      << with.top << "-" << with.right << "," << with.bottom << " window " << win.left << "," << win.top << "-" << win.right
      << "," << win.bottom;
  EXPECT_EQ(ReadFileBytes(plugin + L"\\received.jsonl").find("forged"), std::string::npos);
  // Echo answers the click with an untinted item "click" in place of "Eco":
  // the bar follows.
  EXPECT_TRUE(WaitFor([&] { return TintPixels(barRect) == 0; }, 5000)) << TintPixels(barRect);
  // The middle button and the right one on an item without a menu go to the
  // plugin; the right one on an item with a menu opens it and sends nothing.
  for (DWORD down : {static_cast<DWORD>(MOUSEEVENTF_MIDDLEDOWN), static_cast<DWORD>(MOUSEEVENTF_RIGHTDOWN)}) {
    Press(d1, down);
    const std::string line = std::string(R"({"type":"click","surface":"dock","item":"d1","button":")") +
                             (down == MOUSEEVENTF_MIDDLEDOWN ? "middle" : "right") + "\"}";
    EXPECT_TRUE(WaitFor([&] { return ReadFileBytes(plugin + L"\\received.jsonl").find(line) != std::string::npos; },
                        5000))
        << line;
  }
  EXPECT_EQ(OpenMenu(shell.pid), nullptr) << "no menu for an item without entries";
  const POINT d2{static_cast<LONG>(d1.x + slot), d1.y};
  Press(d2, MOUSEEVENTF_RIGHTDOWN);
  EXPECT_TRUE(WaitFor([&] { return OpenMenu(shell.pid) != nullptr; }, 5000)) << "d2's menu";
  EXPECT_EQ(ReadFileBytes(plugin + L"\\received.jsonl").find("\"item\":\"d2\""), std::string::npos);
  // Its entry picked from the keyboard goes to the plugin as a menu command.
  SetCursorPos(sw / 2, sh / 2);
  HWND menu = OpenMenu(shell.pid);
  ASSERT_TRUE(WaitFor([&] { return menu && GetForegroundWindow() == menu; }, 5000));
  Key(VK_DOWN);
  Key(VK_RETURN);
  const std::string pick = R"({"type":"menu","surface":"dock","item":"d2","command":"x"})";
  EXPECT_TRUE(WaitFor([&] { return ReadFileBytes(plugin + L"\\received.jsonl").find(pick) != std::string::npos; },
                      5000))
      << ReadFileBytes(plugin + L"\\received.jsonl");
  EXPECT_TRUE(WaitFor([&] { return OpenMenu(shell.pid) == nullptr; }, 5000));
  SetCursorPos(sw / 2, sh / 2);
  ASSERT_TRUE(SettledRegion(dock, with));

  // The plugin dies: its items go at once, and come back with the relaunch.
  const DWORD pid = strtoul(ReadFileBytes(plugin + L"\\pid.txt").c_str(), nullptr, 10);
  pluginProcess = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
  ASSERT_NE(pluginProcess, nullptr);
  ASSERT_TRUE(TerminateProcess(pluginProcess, 1));
  RECT without{};
  ASSERT_TRUE(WaitFor([&] {
    without = DockRegion(dock);
    return Width(with) - Width(without) == static_cast<LONG>(2 * slot);
  }, 5000)) << Width(with) << " then " << Width(without);
  ASSERT_TRUE(WaitFor([&] { return Count(ReadFileBytes(plugin + L"\\received.jsonl"), "\"type\":\"hello\"") == 2; },
                      10000))
      << "relaunched about 2 s later";
  RECT again{};
  ASSERT_TRUE(WaitFor([&] {
    again = DockRegion(dock);
    return Width(again) == Width(with);
  }, 10000)) << Width(again) << " for " << Width(with);
  EXPECT_TRUE(WaitFor([&] { return TintPixels(barRect) >= 10; }, 5000)) << "and the bar's";
}

}  // namespace
