// The vault's drop zones and drags under Wine: the zones in this process
// (geometry, showing and hiding with the button, switched off with the
// vault), drags from qvtools onto the real Quorvane.exe --notch, and items
// dragged out of a vault to a qvtools drop target.
#include <gtest/gtest.h>

#include <algorithm>
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/ini_file.h"
#include "base/owners.h"
#include "base/util.h"
#include "config/config.h"
#include "notch/queue/notch_ini.h"
#include "notch/shelf/vault.h"
#include "notch/shelf/vault_zones.h"
#include "support/desktop_support.h"
#include "notch/notch_test_waits.h"
#include "support/test_support.h"
#include "huge_png.h"

namespace {

using qvtest::Narrow;

LRESULT CALLBACK ZoneUiProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgRunClosure && RunPostedClosure(lParam)) return 0;
  if (msg == WM_TIMER && (wParam == 5 || wParam == 6)) {
    VaultZones::OnTimer(wParam);
    return 0;
  }
  if (msg == 0x802F) {
    VaultZones::OnMouseButton(wParam != 0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class VaultZonesHere : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ZoneUiProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VaultZonesTest.Ui";
    RegisterClassExW(&wc);
    ui = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    previousMain = NotchMainWindow();
    SetNotchMainWindow(ui);
    g_config.NotchEnabled = 1;
    g_config.NotchVault = 1;
  }
  void TearDown() override {
    VaultZones::Stop();
    SetNotchMainWindow(previousMain);
    DestroyWindow(ui);
    OleUninitialize();
  }
  bool AllShown(bool shown) {
    for (const VaultZone& z : VaultZones::Zones())
      if ((IsWindowVisible(z.hwnd) != FALSE) != shown) return false;
    return VaultZones::Shown() == shown;
  }

  desk::SettingsGuard settings;
  HWND ui = nullptr;
  HWND previousMain = nullptr;
};

TEST_F(VaultZonesHere, ZonesFollowTheButtonAndGoWithTheVault) {
  g_config.NotchDropTop = 50;
  VaultZones::Sync();
  ASSERT_TRUE(VaultZones::HookInstalled());
  ASSERT_FALSE(VaultZones::Zones().empty());
  const VaultZone& z = VaultZones::Zones()[0];
  RECT r{};
  GetWindowRect(z.hwnd, &r);
  EXPECT_EQ(r.right - r.left, 360);
  EXPECT_EQ(r.bottom - r.top, 120);
  EXPECT_EQ(r.left, 780);
  EXPECT_EQ(r.top, 0);
  wchar_t cls[64] = {};
  GetClassNameW(z.hwnd, cls, 64);
  EXPECT_EQ(Narrow(cls), "Notch.VaultZone");
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(z.hwnd, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 1);
  LONG_PTR ex = GetWindowLongPtrW(z.hwnd, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_NE(z.target, nullptr);
  EXPECT_TRUE(AllShown(false));

  // A short click never shows them: the 250-ms show timer, were it still
  // set, would fire before a 400-ms timer set now.
  VaultZones::OnMouseButton(true);
  VaultZones::OnMouseButton(false);
  notchtest::PumpUntilTimerFired(400);
  EXPECT_TRUE(AllShown(false));
  // A held button shows them; the release hides them again.
  VaultZones::OnMouseButton(true);
  ASSERT_TRUE(desk::PumpUntil([&] { return AllShown(true); }, qvtest::Deadline(5000)));
  VaultZones::OnMouseButton(false);
  ASSERT_TRUE(desk::PumpUntil([&] { return AllShown(false); }, qvtest::Deadline(5000)));

  // A second Sync remakes them; turning the vault off removes zones and hook.
  HWND first = z.hwnd;
  VaultZones::Sync();
  ASSERT_FALSE(VaultZones::Zones().empty());
  EXPECT_FALSE(IsWindow(first));
  HWND second = VaultZones::Zones()[0].hwnd;
  g_config.NotchVault = 0;
  VaultZones::Sync();
  EXPECT_TRUE(VaultZones::Zones().empty());
  EXPECT_FALSE(VaultZones::HookInstalled());
  EXPECT_FALSE(IsWindow(second));
  g_config.NotchVault = 1;
  g_config.NotchEnabled = 0;
  VaultZones::Sync();
  EXPECT_TRUE(VaultZones::Zones().empty());
  EXPECT_FALSE(VaultZones::HookInstalled());
}

TEST_F(VaultZonesHere, TheHookReportsRealPresses) {
  VaultZones::Sync();
  ASSERT_TRUE(VaultZones::HookInstalled());
  SetCursorPos(1500, 900);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &in, sizeof(in));
  bool shown = desk::PumpUntil([&] { return AllShown(true); }, qvtest::Deadline(5000));
  in.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &in, sizeof(in));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(desk::PumpUntil([&] { return AllShown(false); }, qvtest::Deadline(5000)));
}

// Mouse input as the user gives it, from a thread of its own (the test's
// thread plays the notch's UI thread).
void SendButton(DWORD flags) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  SendInput(1, &in, sizeof(in));
}
void SendMoveTo(POINT p) {
  SetCursorPos(p.x, p.y);
  INPUT m{};
  m.type = INPUT_MOUSE;
  m.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  m.mi.dx = p.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  m.mi.dy = p.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  SendInput(1, &m, sizeof(m));
}

// The UI thread busy for 2 s (a 4K image decoded, a dropped file copied)
// while the user presses a button and then drags to the top edge: the press
// still reaches the zones, which show once the UI thread is back.
TEST_F(VaultZonesHere, APressWhileTheUiThreadIsBusyStillShowsTheZone) {
  VaultZones::Sync();
  ASSERT_TRUE(VaultZones::HookInstalled());
  ASSERT_FALSE(VaultZones::Zones().empty());
  const RECT zone = VaultZones::Zones()[0].rect;
  const POINT from{(zone.left + zone.right) / 2, 500}, to{(zone.left + zone.right) / 2, zone.top + 20};
  SetCursorPos(from.x, from.y);
  UniqueHandle pressed(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  UniqueHandle uiBack(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::thread user([&] {
    SendButton(MOUSEEVENTF_LEFTDOWN);
    SetEvent(pressed.get());
    WaitForSingleObject(uiBack.get(), qvtest::Deadline(30000));
    for (int i = 1; i <= 10; ++i) {
      SendMoveTo(POINT{from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10});
      Sleep(30);
    }
  });
  // Busy: not a message is read for 2 s, the press included.
  const ULONGLONG busyFrom = GetTickCount64();
  WaitForSingleObject(pressed.get(), qvtest::Deadline(30000));
  const ULONGLONG busyFor = GetTickCount64() - busyFrom;
  if (busyFor < 2000) Sleep(static_cast<DWORD>(2000 - busyFor));
  SetEvent(uiBack.get());
  bool shown = desk::PumpUntil([&] { return AllShown(true); }, 5000);
  user.join();
  POINT at{};
  GetCursorPos(&at);
  SendButton(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(PtInRect(&zone, at)) << at.x << "," << at.y;
  EXPECT_TRUE(desk::PumpUntil([&] { return AllShown(false); }, 5000));
}

// Windows drops a hook that missed its time-out without a word: the hook's
// thread sees the pointer move while no event arrives, installs the hook
// again, and the next press shows the zones.
TEST_F(VaultZonesHere, AHookWindowsDroppedIsInstalledAgainWhenThePointerMoves) {
  VaultZones::Sync();
  const HHOOK first = VaultZones::HookHandle();
  ASSERT_NE(first, nullptr);
  UniqueHook(first).reset();  // what Windows does to a hook that timed out
  int step = 0;
  ASSERT_TRUE(desk::PumpUntil(
      [&] {
        SetCursorPos(400 + (++step % 2) * 20, 400);
        return VaultZones::HookHandle() != nullptr && VaultZones::HookHandle() != first;
      },
      10000));
  SetCursorPos(1500, 900);
  SendButton(MOUSEEVENTF_LEFTDOWN);
  bool shown = desk::PumpUntil([&] { return AllShown(true); }, 5000);
  SendButton(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(desk::PumpUntil([&] { return AllShown(false); }, 5000));
}

TEST(VaultHook, SeemsRemovedOnlyWhenSilentWhileThePointerMoves) {
  struct Case {
    bool moved;
    ULONGLONG silentMs;
    bool removed;
  } cases[] = {
      {false, 0, false},
      {false, 60000, false},  // a pointer at rest sends nothing
      {true, 0, false},
      {true, kVaultHookSilenceMs - 1, false},
      {true, kVaultHookSilenceMs, true},
      {true, 60000, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VaultHookSeemsRemoved(c.moved, c.silentMs), c.removed) << c.moved << " " << c.silentMs;
}

// ---- drags out of a vault in this process ----

std::function<void()>& OnPress() {
  static std::function<void()> f;
  return f;
}
LRESULT CALLBACK PressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN && OnPress()) {
    std::function<void()> f = OnPress();
    OnPress() = nullptr;
    f();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class VaultDragOut : public VaultZonesHere {
 protected:
  void SetUp() override {
    VaultZonesHere::SetUp();
    dir = qvtest::NewTempDir(L"vaultdrag");
    SetNotchIniPathForTest(dir + L"\\notch.ini");
    vault.folderOverride = dir + L"\\vault";
    vault.thumbSource = [](const std::wstring&, std::vector<uint32_t>& px, int& w, int& h) {
      px.assign(16 * 16, 0x80FF0000u);
      w = h = 16;
      return true;
    };
    log = dir + L"\\target.log";
  }
  void TearDown() override {
    SetNotchIniPathForTest(L"");
    qvtest::RemoveTree(dir);
    VaultZonesHere::TearDown();
  }
  // A qvtools drop target at (1500, 500) answering effect; the item is
  // pressed at (300, 300) and dragged there.
  bool DragTo(uint64_t id, int effect, bool& left) {
    auto target = std::make_unique<qvtest::Process>(qvtest::Start(
        qvtest::BinDir() + L"\\qvtools.exe", L"drop-target 1500 500 200 200 " + std::to_wstring(effect) + L" \"" +
                                                 log + L"\" 20"));
    if (!desk::PumpUntil([&] { return qvtest::ReadFileBytes(log).find("ready") != std::string::npos; },
                         qvtest::StartDeadline()))
      return false;
    bool ok = DragItem(id, POINT{1600, 600}, left);
    target->Wait(10000);
    return ok;
  }
  // Presses the item at (300, 300) and drags it to the point.
  bool DragItem(uint64_t id, POINT to, bool& left) {
    POINT from{300, 300};
    // The drag starts from a press on a window of this thread, as a tile's
    // drag does.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PressProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VaultDragTest.Tile";
    RegisterClassExW(&wc);
    HWND tile = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, from.x - 20,
                                from.y - 20, 40, 40, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(tile, SW_SHOWNOACTIVATE);
    UpdateWindow(tile);
    bool vanished = false, done = false;
    std::atomic<bool> pressed{false};
    OnPress() = [&] {
      pressed = true;
      left = vault.DragOut(id, vanished);
      done = true;
    };
    // The press goes to the tile once it is the window under the point.
    desk::PumpUntil([&] { return IsWindowVisible(tile) && WindowFromPoint(from) == tile; },
                    qvtest::Deadline(5000));
    SetCursorPos(from.x, from.y);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &in, sizeof(in));
    // The hand: it moves once the press has started the drag (the drag loop
    // holds the capture of this thread), at the pace of a person: the pauses
    // below pace the input and wait for nothing.
    const DWORD uiThread = GetCurrentThreadId();
    std::thread mover([from, to, &pressed, uiThread] {
      auto dragging = [&] {
        GUITHREADINFO gui{};
        gui.cbSize = sizeof(gui);
        return pressed && GetGUIThreadInfo(uiThread, &gui) && gui.hwndCapture != nullptr;
      };
      const ULONGLONG end = GetTickCount64() + qvtest::Deadline(10000);
      while (!dragging() && GetTickCount64() < end) Sleep(10);
      for (int i = 1; i <= 10; ++i) {
        int x = from.x + (to.x - from.x) * i / 10, y = from.y + (to.y - from.y) * i / 10;
        SetCursorPos(x, y);
        INPUT m{};
        m.type = INPUT_MOUSE;
        m.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        m.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
        m.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
        SendInput(1, &m, sizeof(m));
        Sleep(60);
      }
      Sleep(300);
      INPUT up{};
      up.type = INPUT_MOUSE;
      up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
      SendInput(1, &up, sizeof(up));
    });
    desk::PumpUntil([&] { return done; }, qvtest::Deadline(20000));
    OnPress() = nullptr;
    DestroyWindow(tile);
    mover.join();
    return !vanished;
  }
  std::string Dropped() {
    std::string s = qvtest::ReadFileBytes(log);
    size_t at = s.find("drop ");
    return at == std::string::npos ? "<no drop>" : s.substr(at, s.find('\n', at) - at);
  }

  std::wstring dir, log;
  Vault vault;
};

TEST_F(VaultDragOut, AFileInCopyModeIsCopiedAndStays) {
  std::wstring doc = dir + L"\\doc.txt";
  qvtest::WriteFileBytes(doc, "d");
  ASSERT_TRUE(vault.AddFile(doc));
  desk::PumpUntil([&] { return vault.items[0].thumb != nullptr; }, qvtest::Deadline(5000));  // the drag image too
  bool left = true;
  ASSERT_TRUE(DragTo(vault.items[0].id, 1, left));
  EXPECT_EQ(Dropped(), "drop effect=1 hdrop=" + Narrow(doc) + " preferred=1");
  EXPECT_FALSE(left);
  ASSERT_EQ(vault.items.size(), 1u);
  EXPECT_FALSE(VaultDragOutRunning());
}

TEST_F(VaultDragOut, AFileInMoveModeLeavesTheIndexWhenTheTargetMovesIt) {
  std::wstring doc = dir + L"\\doc.txt";
  qvtest::WriteFileBytes(doc, "d");
  ASSERT_TRUE(vault.AddFile(doc));
  vault.SetMode(true);
  uint64_t id = vault.items[0].id;
  bool left = false;
  ASSERT_TRUE(DragTo(id, 2, left));
  EXPECT_EQ(Dropped(), "drop effect=2 hdrop=" + Narrow(doc) + " preferred=2");
  EXPECT_TRUE(left);
  EXPECT_TRUE(vault.items.empty());
  EXPECT_TRUE(IniSectionNames(vault.IndexPath()).empty());
  EXPECT_TRUE(qvtest::FileExists(doc));  // a reference: the user's file is never deleted here
}

TEST_F(VaultDragOut, ATextInMoveModeLeavesAfterADrop) {
  ASSERT_TRUE(vault.AddText(L"para mover"));
  vault.SetMode(true);
  std::wstring file = vault.items[0].path;
  bool left = false;
  ASSERT_TRUE(DragTo(vault.items[0].id, 2, left));
  EXPECT_TRUE(left);
  EXPECT_TRUE(vault.items.empty());
  EXPECT_FALSE(qvtest::FileExists(file));
}

TEST_F(VaultDragOut, TheNotchsOwnZonesRefuseAnItemBeingDraggedOut) {
  VaultZones::Sync();
  ASSERT_FALSE(VaultZones::Zones().empty());
  VaultZones::OnTimer(5);  // shown, as while a button is held
  ASSERT_TRUE(AllShown(true));
  ASSERT_TRUE(vault.AddText(L"no vuelve"));
  vault.SetMode(true);
  bool left = true;
  ASSERT_TRUE(DragItem(vault.items[0].id, POINT{960, 40}, left));
  EXPECT_FALSE(left);
  EXPECT_EQ(vault.items.size(), 1u);
}

TEST_F(VaultDragOut, AVanishedFileIsReportedAndForgotten) {
  std::wstring doc = dir + L"\\gone.txt";
  qvtest::WriteFileBytes(doc, "d");
  ASSERT_TRUE(vault.AddFile(doc));
  DeleteFileW(doc.c_str());
  bool vanished = false;
  EXPECT_FALSE(vault.DragOut(vault.items[0].id, vanished));
  EXPECT_TRUE(vanished);
  EXPECT_TRUE(vault.items.empty());
  EXPECT_FALSE(vault.DragOut(12345, vanished));
  EXPECT_FALSE(vanished);
}

// ---- the real notch process ----

class VaultZonesRun : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::KillAllQuorvane();
    dir = qvtest::NewTempDir(L"vaultrun");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    vaultDir = Config::DataDir() + L"\\vault";
    qvtest::RemoveTree(vaultDir);
    publicFile = L"C:\\users\\Public\\a.txt";
    qvtest::WriteFileBytes(publicFile, "a");
  }
  void TearDown() override {
    if (notch && notch->Running()) qvtest::Run(exe, L"--notch --quit");
    qvtest::KillAllQuorvane();
    qvtest::RemoveTree(vaultDir);
    DeleteFileW(publicFile.c_str());
    qvtest::RemoveTree(dir);
  }
  void StartNotch() {
    notch = std::make_unique<qvtest::Process>(qvtest::Start(exe, L"--notch"));
    ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FindWindowOf(L"Notch.Main", notch->pid) != nullptr; },
                                qvtest::StartDeadline()));
  }
  HWND Zone() { return qvtest::FindWindowOf(L"Notch.VaultZone", notch->pid); }
  std::wstring Index() const { return vaultDir + L"\\index.ini"; }
  std::vector<std::wstring> VaultFiles() {
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((vaultDir + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return out;
  }
  // Runs a qvtools drag to the zone of the primary display (a start of its
  // own, then the drag); reports whether the zone was seen shown meanwhile.
  long Drag(const std::wstring& args, bool& zoneSeen) {
    qvtest::Process drag = qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe", args);
    zoneSeen = false;
    desk::PumpUntil(
        [&] {
          HWND z = Zone();
          if (z && IsWindowVisible(z)) zoneSeen = true;
          NotePanel();
          return !drag.Running();
        },
        qvtest::StartDeadline());
    return drag.Wait(5000);
  }

  // The tallest region a shown notch window had: the open vault page makes
  // the drop far taller than the resting one.
  void NotePanel() {
    HWND w = qvtest::FindWindowOf(L"Notch.Window", notch->pid);
    if (!w || !IsWindowVisible(w)) return;
    RECT box{};
    if (desk::RegionBox(w, &box)) panelHeight = std::max(panelHeight, static_cast<int>(box.bottom - box.top));
  }

  desk::SettingsGuard settings;
  int panelHeight = 0;
  std::wstring dir, exe, vaultDir, publicFile;
  std::unique_ptr<qvtest::Process> notch;
};

TEST_F(VaultZonesRun, DroppingAFileOnTheZoneAddsAReference) {
  StartNotch();
  ASSERT_TRUE(desk::PumpUntil([&] { return Zone() != nullptr; }, qvtest::StartDeadline()));
  EXPECT_FALSE(IsWindowVisible(Zone()));
  std::wstring list = dir + L"\\files.txt";
  qvtest::WriteFileBytes(list, Narrow(publicFile) + "\n");
  bool seen = false;
  EXPECT_EQ(Drag(L"drag-files 960 400 960 40 \"" + list + L"\"", seen), 101);
  EXPECT_TRUE(seen);
  desk::PumpUntil([&] {
    NotePanel();
    return panelHeight > 150;
  }, qvtest::Deadline(3000));
  EXPECT_GT(panelHeight, 150) << "the vault page opened over the zone";
  ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FileExists(Index()); }, qvtest::Deadline(5000)));
  EXPECT_EQ(qvtest::ReadFileBytes(Index()).substr(0, 2), std::string("\xFF\xFE", 2));
  std::vector<std::wstring> sections = IniSectionNames(Index());
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(ReadIniString(Index(), sections[0], L"Path", L""), publicFile);
  EXPECT_EQ(ReadIniString(Index(), sections[0], L"Owned", L""), L"0");
  EXPECT_TRUE(desk::PumpUntil([&] { return !IsWindowVisible(Zone()); }, qvtest::Deadline(5000)));
}

TEST_F(VaultZonesRun, AVirtualFileCannotClimbOutOfTheVault) {
  StartNotch();
  ASSERT_TRUE(desk::PumpUntil([&] { return Zone() != nullptr; }, qvtest::StartDeadline()));
  bool seen = false;
  EXPECT_EQ(Drag(L"drag-data 960 400 960 40 virtual \"..\\..\\Start Menu\\Programs\\Startup\\x.lnk\"", seen), 101);
  ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FileExists(Index()); }, qvtest::Deadline(5000)));
  std::vector<std::wstring> files = VaultFiles();
  ASSERT_EQ(files.size(), 2u);
  std::vector<std::wstring> sections = IniSectionNames(Index());
  ASSERT_EQ(sections.size(), 1u);
  std::wstring id = sections[0].substr(1);
  std::wstring expected = id + L"_x.lnk";
  EXPECT_TRUE(files[0] == expected || files[1] == expected) << Narrow(files[0]) << " " << Narrow(files[1]);
  EXPECT_EQ(qvtest::ReadFileBytes(vaultDir + L"\\" + expected), "LNK!");
  EXPECT_EQ(ReadIniString(Index(), sections[0], L"Kind", L""), L"0");
  EXPECT_EQ(ReadIniString(Index(), sections[0], L"Owned", L""), L"1");
  EXPECT_EQ(ReadIniString(Index(), sections[0], L"Name", L""), L"x.lnk");
  wchar_t appdata[MAX_PATH] = {};
  GetEnvironmentVariableW(L"APPDATA", appdata, MAX_PATH);
  EXPECT_FALSE(qvtest::FileExists(std::wstring(appdata) + L"\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\x.lnk"));
}

TEST_F(VaultZonesRun, AHugePngIsRefusedAndTheNotchRunsOn) {
  StartNotch();
  ASSERT_TRUE(desk::PumpUntil([&] { return Zone() != nullptr; }, 10000));
  const std::wstring png = dir + L"\\grande.png";
  qvtest::WriteFileBytes(png, vaulttest::HugePng(30000));
  bool seen = false;
  // The drop returns once the notch has handled it.
  long code = Drag(L"drag-data 960 400 960 40 png \"" + png + L"\"", seen);
  EXPECT_TRUE(code == 101 || code == 100) << code;
  EXPECT_TRUE(seen);
  EXPECT_TRUE(notch->Running());
  EXPECT_NE(qvtest::FindWindowOf(L"Notch.Main", notch->pid), nullptr);
  EXPECT_TRUE(IniSectionNames(Index()).empty());
  for (const std::wstring& f : VaultFiles()) EXPECT_EQ(f, L"index.ini");
}

TEST_F(VaultZonesRun, AUrlOnlyDragIsRefused) {
  StartNotch();
  ASSERT_TRUE(desk::PumpUntil([&] { return Zone() != nullptr; }, qvtest::StartDeadline()));
  bool seen = false;
  long code = Drag(L"drag-data 960 400 960 40 url https://example.com/", seen);
  EXPECT_TRUE(code == 10 || code == 100) << code;
  desk::PumpUntil([] { return false; }, qvtest::Deadline(500));
  EXPECT_TRUE(IniSectionNames(Index()).empty());
}

TEST_F(VaultZonesRun, WithTheVaultOffThereIsNoZone) {
  ASSERT_TRUE(WriteIniString(Config::SettingsPath(), L"Notch", L"NotchVault", L"0"));
  StartNotch();
  // The zones would be made during the start: wait until the notch's loop
  // answers, then a while longer.
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(qvtest::FindWindowOf(L"Notch.Main", notch->pid), WM_NULL, 0, 0, SMTO_ABORTIFHUNG,
                      qvtest::StartDeadline(), &answer);
  desk::PumpUntil([] { return false; }, qvtest::Deadline(1500));
  EXPECT_EQ(Zone(), nullptr);
}

}  // namespace
