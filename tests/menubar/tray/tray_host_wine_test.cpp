// The tray host's window and thread, fed Windows-format WM_COPYDATA records
// the way Shell_NotifyIcon sends them on Windows.
#include "menubar/tray/tray_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/util.h"
#include "support/desktop_support.h"
#include "support/test_support.h"

namespace {

TrayHost* g_host = nullptr;
int g_snapshots = 0;
std::vector<std::pair<WPARAM, LPARAM>> g_callbacks;

LRESULT CALLBACK ListenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgTrayIcons) {
    // As the shell does: only a list this process posted is taken.
    if (lParam && TakePayload(reinterpret_cast<const void*>(lParam)) && g_host) {
      ++g_snapshots;
      g_host->ApplySnapshot(lParam);
    }
    return 0;
  }
  if (msg == 0x8123) {
    g_callbacks.emplace_back(wParam, lParam);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(const wchar_t* cls) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ListenerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls;
  RegisterClassW(&wc);
  return CreateWindowExW(0, cls, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
}

std::vector<uint8_t> Record(uint32_t message, HWND owner, uint32_t id, uint32_t flags,
                            const wchar_t* tip = L"") {
  std::vector<uint8_t> b(964, 0);
  auto put = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
  put(0, kTrayRecordSignature);
  put(4, message);
  put(8, 956);
  put(12, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner)));
  put(16, id);
  put(20, flags);
  put(24, 0x8123);
  std::memcpy(b.data() + 32, tip, wcslen(tip) * 2);
  return b;
}

LRESULT Send(HWND tray, HWND from, ULONG_PTR type, const std::vector<uint8_t>& block) {
  COPYDATASTRUCT cds{type, static_cast<DWORD>(block.size()), const_cast<uint8_t*>(block.data())};
  DWORD_PTR result = 0;
  SendMessageTimeoutW(tray, WM_COPYDATA, reinterpret_cast<WPARAM>(from),
                      reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, 5000, &result);
  return static_cast<LRESULT>(result);
}

class TrayHostWine : public ::testing::Test {
 protected:
  void SetUp() override {
    listener = MakeWindow(L"QvTrayListener");
    owner = MakeWindow(L"QvTrayOwner");
    g_host = &host;
    g_snapshots = 0;
    g_callbacks.clear();
    ASSERT_TRUE(host.Start(listener));
    ASSERT_TRUE(host.windowCreated);
  }
  void TearDown() override {
    host.Stop();
    g_host = nullptr;
    if (owner && IsWindow(owner)) DestroyWindow(owner);
    DestroyWindow(listener);
  }
  TrayHost host;
  HWND listener = nullptr;
  HWND owner = nullptr;
};

TEST_F(TrayHostWine, RecordsBecomeOneSnapshotAndOwnersGoWithTheirWindows) {
  HWND tray = host.Window();
  ASSERT_TRUE(tray);
  // The host's window is the one Shell_NotifyIcon callers find first.
  EXPECT_TRUE(desk::PumpUntil([&] { return FindWindowW(L"Shell_TrayWnd", nullptr) == tray; }, 5000));

  EXPECT_EQ(Send(tray, owner, 1, Record(kTrayAdd, owner, 7, 0x1 | 0x4, L"Chat")), 1);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(Send(tray, owner, 1, Record(kTrayModify, owner, 7, 0x4, L"Chat!")), 1);
  ASSERT_TRUE(desk::PumpUntil([&] { return host.icons.size() == 1 && host.icons[0].tip == L"Chat!"; }, 5000));
  desk::PumpUntil([&] { return g_snapshots > 2; }, 300);  // room for a snapshot per record
  // Changes close together are published together (a loaded machine may
  // split them once, never per record).
  EXPECT_LE(g_snapshots, 2);
  EXPECT_EQ(host.icons[0].id, 7u);
  EXPECT_EQ(host.icons[0].owner, owner);
  EXPECT_EQ(host.icons[0].callbackMessage, 0x8123u);

  // Short blocks and other dwData values change nothing.
  std::vector<uint8_t> shortBlock = Record(kTrayDelete, owner, 7, 0);
  shortBlock.resize(31);
  Send(tray, owner, 1, shortBlock);
  Send(tray, owner, 2, Record(kTrayDelete, owner, 7, 0));
  desk::PumpUntil([&] { return host.icons.size() != 1; }, 200);
  EXPECT_EQ(host.icons.size(), 1u);

  // An owner that goes away without deleting its icon loses it at the upkeep.
  DestroyWindow(owner);
  owner = nullptr;
  EXPECT_TRUE(desk::PumpUntil([&] { return host.icons.empty(); }, 5000));
}

TEST_F(TrayHostWine, StopAndStartAgainHostsIconsAgain) {
  EXPECT_EQ(Send(host.Window(), owner, 1, Record(kTrayAdd, owner, 3, 0x4, L"one")), 1);
  ASSERT_TRUE(desk::PumpUntil([&] { return host.icons.size() == 1; }, 5000));
  int changes = 0;
  host.onChanged = [&] { ++changes; };
  host.Stop();
  EXPECT_TRUE(host.icons.empty());
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(host.running);
  // The class is still registered from the first start.
  ASSERT_TRUE(host.Start(listener));
  ASSERT_TRUE(host.windowCreated);
  EXPECT_EQ(Send(host.Window(), owner, 1, Record(kTrayAdd, owner, 3, 0x4, L"two")), 1);
  EXPECT_TRUE(desk::PumpUntil([&] { return host.icons.size() == 1 && host.icons[0].tip == L"two"; }, 5000));
  // Its own "TaskbarCreated" is known to the shell as its own.
  EXPECT_GT(host.LastOwnBroadcast(), NowSeconds() - 60.0);
}

TEST_F(TrayHostWine, ClickReachesTheOwnerWithItsCallback) {
  EXPECT_EQ(Send(host.Window(), owner, 1, Record(kTrayAdd, owner, 7, 0x1)), 1);
  ASSERT_TRUE(desk::PumpUntil([&] { return host.icons.size() == 1; }, 5000));
  host.Click(0, false, false, POINT{100, 20});
  EXPECT_TRUE(desk::PumpUntil([&] { return g_callbacks.size() >= 2; }, 3000));
  using Call = std::pair<WPARAM, LPARAM>;
  EXPECT_EQ(g_callbacks, (std::vector<Call>{{7, 0x201}, {7, 0x202}}));
  // Out of range: nothing. Clicks post to the owner's queue, so a marker
  // posted after them arrives after anything they would have posted.
  g_callbacks.clear();
  for (int index : {1, 5, -1}) {
    host.Click(index, false, false, POINT{});
    host.Click(index, true, false, POINT{});
    host.Click(index, false, true, POINT{});
  }
  constexpr WPARAM kMarker = 0xC0FFEE;
  PostMessageW(owner, 0x8123, kMarker, 0);
  ASSERT_TRUE(desk::PumpUntil([] { return !g_callbacks.empty(); }, qvtest::Deadline(3000)));
  EXPECT_EQ(g_callbacks, (std::vector<Call>{{kMarker, 0}})) << "only the marker arrived";
}

// The window hook serves one host's thread state at a time. A host whose
// Stop timed out ends its thread later, when the next host may already run:
// that late end must leave the next host's state in place.
HANDLE g_gate = nullptr;       // the late thread waits for it
HANDLE g_entered = nullptr;    // set once the late thread waits
HANDLE g_lateThread = nullptr; // the late thread, to wait for its end
void HoldTheThreadEnd() {
  g_lateThread = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
  SetEvent(g_entered);
  WaitForSingleObject(g_gate, 120000);
}

TEST_F(TrayHostWine, AHostEndingLateLeavesTheNextHostsHookState) {
  ASSERT_EQ(TrayHookWindowForTest(), host.Window());
  g_gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetTrayThreadEndHookForTest(HoldTheThreadEnd);
  host.Stop();  // gives up after its 2 s: the thread is held
  ASSERT_EQ(WaitForSingleObject(g_entered, qvtest::Deadline(10000)), WAIT_OBJECT_0) << "the first thread is held";
  SetTrayThreadEndHookForTest(nullptr);
  ASSERT_NE(g_lateThread, nullptr);
  EXPECT_EQ(WaitForSingleObject(g_lateThread, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "it outlived Stop";

  TrayHost next;
  ASSERT_TRUE(next.Start(listener));
  ASSERT_TRUE(next.windowCreated);
  ASSERT_NE(next.Window(), nullptr);
  EXPECT_EQ(TrayHookWindowForTest(), next.Window());

  SetEvent(g_gate);
  ASSERT_EQ(WaitForSingleObject(g_lateThread, qvtest::Deadline(10000)), WAIT_OBJECT_0) << "the first thread ended";
  EXPECT_EQ(TrayHookWindowForTest(), next.Window()) << "the next host's state survived the late end";

  next.Stop();
  EXPECT_EQ(TrayHookWindowForTest(), nullptr) << "its own end withdraws it";
  for (HANDLE* h : {&g_gate, &g_entered, &g_lateThread}) {
    CloseHandle(*h);
    *h = nullptr;
  }
}

}  // namespace
