// The tray host between real processes under Wine: qvtools plays Explorer's
// tray (recording what reaches it, answering as scripted, or hanging) and
// the programs that send icon records, in Windows' format byte for byte or
// through Wine's own Shell_NotifyIconW.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/util.h"
#include "desktop/taskbar.h"
#include "menubar/tray/tray_host.h"
#include "support/desktop_support.h"
#include "tools/qvtools_tray.h"

using namespace qvtest;

namespace {

TrayHost* g_host = nullptr;
int g_snapshots = 0;

LRESULT CALLBACK ListenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgTrayIcons) {
    if (lParam && TakePayload(reinterpret_cast<const void*>(lParam)) && g_host) {
      ++g_snapshots;
      g_host->ApplySnapshot(lParam);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::vector<std::string> Lines(const std::wstring& path) {
  std::vector<std::string> out;
  std::istringstream in(ReadFileBytes(path));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// One "STEP answer=N ms=T" line of tray-record.
struct Answer {
  std::string step;
  long long answer = -2;
  unsigned long long ms = 0;
};
std::vector<Answer> Answers(const std::wstring& path) {
  std::vector<Answer> out;
  for (const std::string& line : Lines(path)) {
    Answer a;
    char step[128] = {};
    if (std::sscanf(line.c_str(), "%127s answer=%lld ms=%llu", step, &a.answer, &a.ms) == 3) {
      a.step = step;
      out.push_back(a);
    }
  }
  return out;
}

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The copy-data blocks the recording tray logged: (dwData, bytes).
std::vector<std::pair<unsigned long long, std::vector<uint8_t>>> Blocks(const std::wstring& path) {
  std::vector<std::pair<unsigned long long, std::vector<uint8_t>>> out;
  for (const std::string& line : Lines(path)) {
    unsigned long long type = 0;
    if (std::sscanf(line.c_str(), "copydata data=%llu", &type) != 1) continue;
    const size_t at = line.find("hex=");
    out.emplace_back(type, FromHex(at == std::string::npos ? "" : line.substr(at + 4)));
  }
  return out;
}

class TrayCrossProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = NewTempDir(L"tray-cross");
    listener = desk::MakeTestWindow(L"QvTrayCrossListener", ListenerProc);
    g_host = &host;
    g_snapshots = 0;
  }
  void TearDown() override {
    host.Stop();
    g_host = nullptr;
    SetTrayAgeOverrideForTest(-1);
    host.SetBypass(L"");
    Taskbar::SetExplorerFilter(nullptr);
    for (desk::Helper* h : {&explorer, &icon, &icon2}) h->Close();
    DestroyWindow(listener);
    RemoveTree(dir);
  }
  // Explorer's tray first (as at a real start), then the host, which every
  // sender finds before it.
  void Begin(int answer, int hangMs) {
    const std::wstring args = L"tray-explorer Shell_TrayWnd \"" + dir + L"\\explorer.log\" " +
                              std::to_wstring(answer) + L" " + std::to_wstring(hangMs) + L" 120";
    ASSERT_TRUE(desk::StartHelper(explorer, args, L"Shell_TrayWnd"));
    const DWORD pid = explorer.pid();
    Taskbar::SetExplorerFilter([pid](HWND w) {
      DWORD p = 0;
      GetWindowThreadProcessId(w, &p);
      return p == pid;
    });
    ASSERT_TRUE(host.Start(listener));
    ASSERT_TRUE(host.windowCreated);
    ASSERT_TRUE(desk::PumpUntil([&] { return FindWindowW(L"Shell_TrayWnd", nullptr) == host.Window(); }, 5000));
  }
  // Runs tray-record with the steps, pumping meanwhile; its answers.
  std::vector<Answer> Record(const std::wstring& steps) {
    const std::wstring log = dir + L"\\record.log";
    DeleteFileW(log.c_str());
    Process p = Start(desk::Tools(), L"tray-record \"" + log + L"\" " + steps);
    desk::PumpUntil([&] { return !p.Running(); }, 60000);
    return Answers(log);
  }

  std::wstring dir;
  HWND listener = nullptr;
  TrayHost host;
  desk::Helper explorer, icon, icon2;
};

TEST_F(TrayCrossProcess, ExplorerGetsEveryMessageUnchangedAndHandledRecordsAnswerOne) {
  Begin(5, 0);
  const std::vector<Answer> a = Record(L"add:7:5 type:2 short:31 user:5 mod:99:4 burst:10:7 wait:300");
  ASSERT_EQ(a.size(), 7u);
  EXPECT_EQ(a[0].answer, 1) << "an add the host keeps";
  EXPECT_EQ(a[1].answer, 5) << "another copy-data type: Explorer's answer";
  EXPECT_EQ(a[2].answer, 5) << "31 bytes: ignored";
  EXPECT_EQ(a[3].answer, 5) << "WM_USER + 5 forwarded";
  EXPECT_EQ(a[4].answer, 5) << "a modify of an unknown icon";
  EXPECT_EQ(a[5].answer, 1) << "a modify of a known one";

  const auto blocks = Blocks(dir + L"\\explorer.log");
  ASSERT_GE(blocks.size(), 4u + 10u);
  ASSERT_EQ(blocks[0].first, 1u);
  ASSERT_EQ(blocks[0].second.size(), 964u);
  // Byte for byte what tray-record sent, rebuilt with the owner it used.
  uint32_t owner = 0;
  std::memcpy(&owner, blocks[0].second.data() + 12, 4);
  EXPECT_EQ(blocks[0].second,
            qvtools_tray::WindowsRecord(0, reinterpret_cast<HWND>(static_cast<uintptr_t>(owner)), 7, 5, 956));
  EXPECT_EQ(blocks[1].first, 2u);
  EXPECT_EQ(blocks[2].second.size(), 31u);
  bool user = false;
  for (const std::string& line : Lines(dir + L"\\explorer.log"))
    if (line == "msg=0x405 wParam=0x1 lParam=0x2") user = true;
  EXPECT_TRUE(user) << ReadFileBytes(dir + L"\\explorer.log");

  // The add and the ten modifies reached the bar as few snapshots (a loaded
  // machine may split them, never one per record); then the owner ended and
  // its icon goes at the next upkeep.
  ASSERT_TRUE(desk::PumpUntil([&] { return host.icons.size() == 1 || g_snapshots > 0; }, 5000));
  EXPECT_LE(g_snapshots, 4);
  EXPECT_TRUE(desk::PumpUntil([&] { return g_snapshots > 0 && host.icons.empty(); }, 6000))
      << "the owner's window is gone";
}

TEST_F(TrayCrossProcess, AHungExplorerCostsATimeOutButHandledRecordsStillAnswerOne) {
  Begin(5, 2500);
  const std::vector<Answer> a = Record(L"add:1:4 user:3 mod:42:4");
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].answer, 1) << "kept although Explorer did not answer";
  EXPECT_GE(a[0].ms, 900u) << "waited for Explorer up to 1000 ms";
  EXPECT_LT(a[0].ms, 2400u) << "and no longer than its time-out";
  EXPECT_EQ(a[1].answer, 0) << "WM_USER + 3: nothing from a hung Explorer";
  EXPECT_GE(a[1].ms, 250u);
  EXPECT_LT(a[1].ms, 2400u);
  EXPECT_EQ(a[2].answer, 0) << "an unknown icon gets Explorer's answer, here none";
}

TEST_F(TrayCrossProcess, WinesOwnShellNotifyIconReachesTheHostWithItsIcon) {
  Begin(1, 0);
  const std::wstring log = dir + L"\\icon.log";
  ASSERT_TRUE(desk::StartHelper(icon, L"tray-icon \"" + log + L"\" FF0000 7 0 --tip Rojo", L"QvTrayIconOwner"));
  ASSERT_TRUE(desk::PumpUntil([&] { return host.icons.size() == 1; }, 10000)) << ReadFileBytes(log);
  {
    const TrayIcon& t = host.icons[0];
    EXPECT_EQ(t.owner, icon.window);
    EXPECT_EQ(t.id, 7u);
    EXPECT_EQ(t.tip, L"Rojo");
    EXPECT_EQ(t.callbackMessage, 0x8123u);
    EXPECT_EQ(t.version, 0u);
    ASSERT_NE(t.icon, nullptr) << "made from the bits Wine sent";
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(t.icon, &ii));
    BITMAP bm{};
    GetObjectW(ii.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 16);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 16;
    bi.bmiHeader.biHeight = -16;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> px(256);
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, ii.hbmColor, 0, 16, px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    EXPECT_EQ(px[8 * 16 + 8] & 0xFFFFFF, 0xFF0000u) << std::hex << px[8 * 16 + 8];
  }
  // Explorer got Wine's block as it was sent.
  const auto blocks = Blocks(dir + L"\\explorer.log");
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks[0].first, 0u);
  EXPECT_EQ(blocks[0].second.size(), 2016u);

  // A left click comes back as the owner asked for (version 0).
  host.Click(0, false, false, POINT{1800, 24});
  auto has = [&](const std::string& line) {
    return desk::PumpUntil([&] { return ReadFileBytes(log).find(line) != std::string::npos; }, 5000);
  };
  EXPECT_TRUE(has("callback wParam=0x7 lParam=0x201"));
  EXPECT_TRUE(has("callback wParam=0x7 lParam=0x202")) << ReadFileBytes(log);

  // Version 4 with a GUID: the point in wParam, the id in lParam's high word.
  const std::wstring log2 = dir + L"\\icon2.log";
  ASSERT_TRUE(desk::StartHelper(icon2,
                                L"tray-icon \"" + log2 +
                                    L"\" 00FF00 8 4 --guid {11111111-2222-3333-4455-66778899AABB}",
                                L"QvTrayIconOwner"));
  ASSERT_TRUE(desk::PumpUntil([&] { return host.icons.size() == 2 && host.icons[1].version == 4; }, 10000));
  EXPECT_TRUE(host.icons[1].hasGuid);
  host.Click(1, false, false, POINT{1800, 24});
  EXPECT_TRUE(desk::PumpUntil([&] { return ReadFileBytes(log2).find("lParam=0x80400") != std::string::npos; }, 5000))
      << ReadFileBytes(log2);
  const std::string clicks = ReadFileBytes(log2);
  EXPECT_NE(clicks.find("callback wParam=0x180708 lParam=0x80201"), std::string::npos) << clicks;

  // Deleted by its owner, and dropped with an owner that ends without
  // deleting.
  icon.Close();
  ASSERT_TRUE(desk::PumpUntil([&] { return host.icons.size() == 1; }, 5000));
  EXPECT_EQ(host.icons[0].id, 8u);
  TerminateProcess(icon2.proc->handle, 0);
  EXPECT_TRUE(desk::PumpUntil([&] { return host.icons.empty(); }, 6000));
}

TEST_F(TrayCrossProcess, AListedProgramStartingMakesTheHostStepAsideForTwentySeconds) {
  Begin(1, 0);
  const std::wstring listed = dir + L"\\bypassme.exe";
  ASSERT_TRUE(CopyFileW(desk::Tools().c_str(), listed.c_str(), FALSE));
  host.SetBypass(L" BypassMe.exe ; other.exe");
  auto hostInFront = [&] { return FindWindowW(L"Shell_TrayWnd", nullptr) == host.Window(); };

  // A listed program 70 s old opens a window: nothing changes.
  SetTrayAgeOverrideForTest(70);
  const std::wstring oldLog = dir + L"\\old.log";
  {
    desk::Helper old;
    old.proc.emplace(Start(listed, L"tray-icon \"" + oldLog + L"\" 0000FF 3 0"));
    ASSERT_TRUE(desk::PumpUntil([&] { return (old.window = FindWindowOf(L"QvTrayIconOwner", old.pid())) != nullptr; }, qvtest::kStartMs));
    ASSERT_TRUE(desk::PumpUntil([&] { return host.icons.size() == 1; }, 10000)) << "its icon reached the host";
    desk::PumpUntil([&] { return !hostInFront(); }, 500);
    EXPECT_TRUE(hostInFront());
    old.Close();
    ASSERT_TRUE(desk::PumpUntil([&] { return host.icons.empty(); }, 5000));
  }

  // One 10 s old: the host steps aside, so its icon goes to Explorer alone.
  // The program adds its icon a little after its window shows: the host
  // learns of the window from a window event, which a loaded machine can
  // deliver after an add made at once.
  SetTrayAgeOverrideForTest(10);
  const std::wstring log = dir + L"\\young.log";
  icon.proc.emplace(Start(listed, L"tray-icon \"" + log + L"\" 0000FF 4 0 --add-after 3000"));
  ASSERT_TRUE(desk::PumpUntil([&] { return !hostInFront(); }, 10000)) << "stepped aside";
  const ULONGLONG aside = GetTickCount64();
  const double broadcastBefore = host.LastOwnBroadcast();
  ASSERT_TRUE(desk::PumpUntil([&] { return ReadFileBytes(log).find("added ok=") != std::string::npos; }, 10000));
  desk::PumpUntil([&] { return !host.icons.empty() || hostInFront(); }, 300);
  EXPECT_TRUE(host.icons.empty()) << "the add went past the host";
  EXPECT_FALSE(hostInFront());

  // Back in front 20 s later (give or take the 2 s upkeep), with one
  // "TaskbarCreated" that the program answers by adding its icon again, now
  // to the host. The shell knows that broadcast as the host's own.
  ASSERT_TRUE(desk::PumpUntil(hostInFront, 40000));
  EXPECT_GE(GetTickCount64() - aside, 17000u);
  ASSERT_TRUE(desk::PumpUntil([&] { return host.icons.size() == 1; }, 10000)) << ReadFileBytes(log);
  EXPECT_GT(host.LastOwnBroadcast(), broadcastBefore);
  const std::string text = ReadFileBytes(log);
  size_t broadcasts = 0;
  for (size_t at = 0; (at = text.find("taskbarcreated", at)) != std::string::npos; ++at) ++broadcasts;
  EXPECT_EQ(broadcasts, 1u) << text;
}

}  // namespace
