// The real Quorvane.exe with the test plugin installed: the shell starts it,
// and when the shell dies however it dies, the plugin goes with it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/json.h"
#include "dock/dock_layout.h"
#include "plugins/plugins.h"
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
    DWORD_PTR result = 7;
    ASSERT_NE(SendMessageTimeoutW(shellMain, WM_COPYDATA, reinterpret_cast<WPARAM>(from),
                                  reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, Deadline(5000), &result),
              0);
    EXPECT_EQ(result, 0u) << "refused";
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
  HoldUntil(VK_ESCAPE, [&] { return OpenMenu(shell.pid) == nullptr; }, 5000);
  EXPECT_EQ(OpenMenu(shell.pid), nullptr);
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
}

}  // namespace
