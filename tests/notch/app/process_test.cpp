// The real Quorvane.exe --notch: one copy per session, the one request a
// second start forwards, the announcement to the shell, the capture shortcuts
// and a clean end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "config/config.h"
#include "notch/app/messages.h"
#include "support/desktop_support.h"
#include "notch/notch_test_waits.h"

namespace {

std::wstring BinExe() { return qvtest::BinDir() + L"\\Quorvane.exe"; }

// UTF-16 with its terminator, as record-copydata writes it.
std::string HexUtf16(const std::wstring& text) {
  std::string out;
  char hex[8];
  for (size_t i = 0; i <= text.size(); ++i) {
    unsigned v = i < text.size() ? static_cast<unsigned>(text[i]) : 0u;
    snprintf(hex, sizeof(hex), "%02X%02X", v & 0xFF, (v >> 8) & 0xFF);
    out += hex;
  }
  return out;
}

std::string LastLine(const std::string& text) {
  size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return "";
  size_t start = text.find_last_of('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
}

// A notch that already runs, played by the recorder: the test holds the
// mutex and the recorder owns "Notch.Main".
class NotchForwarding : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qvtest::NewTempDir(L"notchfwd");
    log = dir + L"\\notch.txt";
    mutex = CreateMutexW(nullptr, TRUE, L"Local\\Notch.Shell");
    ASSERT_TRUE(notchtest::StartStandIn(recorder, L"record-copydata Notch.Main \"" + log + L"\" 120",
                                        L"Notch.Main"));
    ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::ReadFileBytes(log).find("ready\n") != std::string::npos; },
                                qvtest::StartDeadline()));
  }
  void TearDown() override {
    recorder.Close();
    if (mutex) CloseHandle(mutex);
    qvtest::RemoveTree(dir);
  }

  // Runs a second start and returns what the recorder saw of it. A message
  // the test posts after the start has ended marks the end of its share.
  std::string Forward(const std::wstring& args) {
    size_t before = qvtest::ReadFileBytes(log).size();
    EXPECT_EQ(qvtest::Run(BinExe(), args), 0) << "the second start ends with 0";
    constexpr UINT kFence = 0xBFFF;
    PostMessageW(recorder.window, kFence, 0, 0);
    std::string added;
    EXPECT_TRUE(desk::PumpUntil([&] {
      added = qvtest::ReadFileBytes(log).substr(before);
      return added.find("msg=0xBFFF") != std::string::npos;
    }, qvtest::Deadline(5000)));
    return added.substr(0, added.find("msg=0xBFFF"));
  }

  std::wstring dir, log;
  HANDLE mutex = nullptr;
  desk::Helper recorder;
};

TEST_F(NotchForwarding, EditShotSendsThePathAsUtf16WithItsTerminator) {
  std::string seen = Forward(L"--notch --edit-shot \"C:\\a b\\x.png\"");
  EXPECT_EQ(seen, "copydata data=3 bytes=26 hex=" + HexUtf16(L"C:\\a b\\x.png") + "\n");
}

TEST_F(NotchForwarding, EachCommandLineSendsExactlyOneRequest) {
  struct Case {
    const wchar_t* args;
    std::string line;
  } cases[] = {
      {L"--notch --test-media", "msg=0x802B wParam=0x0 lParam=0x0"},
      {L"--notch --test", "msg=0x8028 wParam=0x0 lParam=0x0"},
      {L"--notch --quit", "msg=0x8029 wParam=0x0 lParam=0x0"},
      {L"--notch --gmail-logout", "msg=0x802E wParam=0x0 lParam=0x0"},
      {L"--notch --edit-video x --quit", "copydata data=2 bytes=18 hex=" + HexUtf16(L"x --quit")},
      {L"--notch", "msg=0x0 wParam=0x0 lParam=0x0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Forward(c.args), c.line + "\n") << std::string(c.args, c.args + wcslen(c.args));
}

// A real notch from a copy of the program, so its log is its own.
class NotchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::KillAllQuorvane();
    dir = qvtest::NewTempDir(L"notchrun");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    logPath = dir + L"\\Quorvane.log";
  }
  void TearDown() override {
    qvtest::KillAllQuorvane();
    qvtest::RemoveTree(dir);
  }
  std::string Log() const { return qvtest::ReadFileBytes(logPath); }
  HWND WaitForNotch(DWORD pid) {
    HWND main = nullptr;
    desk::PumpUntil([&] { return (main = qvtest::FindWindowOf(L"Notch.Main", pid)) != nullptr; },
                    qvtest::StartDeadline());
    return main;
  }

  desk::SettingsGuard settings;
  std::wstring dir, exe, logPath;
};

TEST_F(NotchRun, QuitWithoutANotchStartsNone) {
  EXPECT_EQ(qvtest::Run(exe, L"--notch --quit"), 0);
  EXPECT_FALSE(
      desk::PumpUntil([] { return FindWindowW(L"Notch.Main", nullptr) != nullptr; }, qvtest::Deadline(3000)));
}

TEST_F(NotchRun, APathHoldingASwitchStillStartsTheNotch) {
  qvtest::Process notch = qvtest::Start(exe, L"--notch --edit-shot \"C:\\x --quit.png\"");
  HWND main = WaitForNotch(notch.pid);
  ASSERT_TRUE(main) << Log();
  PostMessageW(main, MsgQuit, 0, 0);
  EXPECT_EQ(notch.Wait(15000), 0);
}

// Announces itself to the shell with code 11, stays the only copy, and ends
// cleanly when a second start asks it to quit.
TEST_F(NotchRun, AnnouncesItselfAndQuitsOnRequest) {
  std::wstring shellLog = dir + L"\\shell.txt";
  desk::Helper shell;
  ASSERT_TRUE(notchtest::StartStandIn(shell, L"record-window Quorvane.Main \"" + shellLog + L"\" 60",
                                      L"Quorvane.Main"));
  qvtest::Process notch = qvtest::Start(exe, L"--notch --test");
  ASSERT_TRUE(WaitForNotch(notch.pid)) << Log();
  EXPECT_TRUE(desk::PumpUntil(
      [&] { return qvtest::ReadFileBytes(shellLog).find("msg=0x4A") != std::string::npos; },
      qvtest::Deadline(10000)));
  std::string seen = qvtest::ReadFileBytes(shellLog);
  EXPECT_NE(seen.find("msg=0x4A wParam=0x"), std::string::npos) << seen;
  EXPECT_NE(seen.find(" data=11 bytes=0"), std::string::npos) << seen;

  // A second copy never runs beside the first.
  EXPECT_EQ(qvtest::Run(exe, L"--notch"), 0);
  EXPECT_TRUE(notch.Running());

  EXPECT_EQ(qvtest::Run(exe, L"--notch --quit"), 0);
  EXPECT_EQ(notch.Wait(15000), 0) << "not killed (137) on the way out";
  std::string log = Log();
  EXPECT_NE(log.find("===== Notch 1.0.2612.010 start"), std::string::npos) << log;
  EXPECT_NE(LastLine(log).find("notch exit code=0"), std::string::npos) << log;
  shell.Close();
}

TEST_F(NotchRun, ShortcutTakenByAnotherAppLeavesTheOthersToTheNotch) {
  HWND mine = desk::MakeTestWindow(L"QvTest.HotKeys", DefWindowProcW);
  ASSERT_TRUE(mine);
  const UINT mods = MOD_CONTROL | MOD_ALT | MOD_NOREPEAT;
  ASSERT_TRUE(RegisterHotKey(mine, 1, mods, 'A')) << GetLastError();
  qvtest::Process notch = qvtest::Start(exe, L"--notch");
  HWND main = WaitForNotch(notch.pid);
  ASSERT_TRUE(main) << Log();
  EXPECT_TRUE(desk::PumpUntil([&] {
    return Log().find("notch: the area screenshot shortcut is taken by another app") != std::string::npos;
  }, qvtest::Deadline(10000))) << Log();
  EXPECT_EQ(Log().find("long screenshot shortcut is taken"), std::string::npos);
  EXPECT_EQ(Log().find("video shortcut is taken"), std::string::npos);
  // Long screenshot (Ctrl+Alt+S) and video (Ctrl+Alt+V) belong to the notch.
  for (UINT key : {static_cast<UINT>('S'), static_cast<UINT>('V')}) {
    SetLastError(0);
    EXPECT_FALSE(RegisterHotKey(mine, 2, mods, key)) << static_cast<char>(key);
    EXPECT_EQ(GetLastError(), 1409u) << static_cast<char>(key);
    UnregisterHotKey(mine, 2);
  }
  UnregisterHotKey(mine, 1);
  PostMessageW(main, MsgQuit, 0, 0);
  EXPECT_EQ(notch.Wait(15000), 0);
  DestroyWindow(mine);
}

// The shell starts the notch as a process of its own; the shell's quit
// (0x8029 to the notch, then the end of its own loop) ends both cleanly.
TEST_F(NotchRun, TheShellStartsTheNotchAndItsQuitEndsIt) {
  WritePrivateProfileStringW(L"General", L"ShowIntro", L"0", Config::SettingsPath().c_str());
  qvtest::Process shell = qvtest::Start(exe, L"--no-watchdog");
  HWND shellMain = nullptr;
  ASSERT_TRUE(desk::PumpUntil(
      [&] { return (shellMain = qvtest::FindWindowOf(L"Quorvane.Main", shell.pid)) != nullptr; },
      qvtest::StartDeadline()))
      << Log();
  HWND notchMain = nullptr;
  ASSERT_TRUE(desk::PumpUntil([&] { return (notchMain = FindWindowW(L"Notch.Main", nullptr)) != nullptr; },
                              qvtest::StartDeadline()))
      << Log();
  DWORD notchPid = 0;
  GetWindowThreadProcessId(notchMain, &notchPid);
  EXPECT_NE(notchPid, shell.pid);
  HANDLE notch = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, notchPid);
  ASSERT_TRUE(notch);
  EXPECT_TRUE(
      desk::PumpUntil([&] { return Log().find("[notch ") != std::string::npos; }, qvtest::Deadline(10000)))
      << "the notch logs beside the shell";

  // What the shell's quit does: QuitNotch, then PostQuitMessage(0).
  PostMessageW(notchMain, MsgQuit, 0, 0);
  PostMessageW(shellMain, WM_QUIT, 0, 0);
  EXPECT_EQ(shell.Wait(30000), 0) << Log();
  EXPECT_EQ(WaitForSingleObject(notch, qvtest::Deadline(15000)), static_cast<DWORD>(WAIT_OBJECT_0)) << Log();
  DWORD code = 1234;
  GetExitCodeProcess(notch, &code);
  EXPECT_EQ(code, 0u) << Log();
  CloseHandle(notch);
  EXPECT_NE(Log().find("notch exit code=0"), std::string::npos) << Log();
}

}  // namespace
