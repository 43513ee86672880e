/*
 * Checks how a command line becomes a role, how the watchdog reacts to each exit code of the
 * shell, and how the built Quorvane.exe behaves in those roles. The early tests call the role
 * functions directly, with hooks that count taskbar restores and record delays, and RunScripted
 * adds a real child process whose exit codes are scripted. The RolesE2E tests run a copy of the
 * program from a temporary folder and judge it by exit codes, windows, messages and the log beside
 * that copy. They share session-wide mutex names, a window class and the user's settings file, so
 * each one starts and ends with no Quorvane process running.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <regex>
#include <string>
#include <vector>

#include "desktop/appbar.h"
#include "config/config.h"
#include "base/log.h"
#include "shell/roles.h"
#include "base/util.h"
#include "support/own_log.h"
#include "support/test_support.h"

using namespace qvtest;

namespace {

// The role follows a fixed precedence and not the position of the switches: "--shell --notch
// --test" gives Notch, and "--no-watchdog --shell" gives Shell. A null, empty or unknown command
// line falls back to Watchdog.
TEST(ChooseRole, SwitchOrder) {
  struct Case {
    const wchar_t* cmd;
    Role role;
  } cases[] = {
      {nullptr, Role::Watchdog},
      {L"", Role::Watchdog},
      {L"--list-monitors --notch --shell", Role::ListMonitors},
      {L"--shell --notch --test", Role::Notch},
      {L"x--shellx", Role::Shell},  // found anywhere as a substring
      {L"--SHELL", Role::Watchdog}, // case-sensitive
      {L"--no-watchdog", Role::ShellNoWatchdog},
      {L"--no-watchdog --shell", Role::Shell},
      {L"--restore-taskbar --force-close", Role::RestoreTaskbar},
      {L"--force-close", Role::ForceClose},
      {L"\"C:\\Program Files\\Quorvane\\Quorvane.exe\" --other", Role::Watchdog},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseRole(c.cmd), c.role) << (c.cmd ? c.cmd : L"(null)");
}

// Codes 0 and 3 end the watchdog, 4 is a requested restart after 300 ms, and 0xC0000005 counts as
// a crash: restore the taskbar, wait 1500 ms, start again. The one vector is passed to every call,
// so its size at the end shows that only the crash was recorded.
TEST(WatchdogDecision, CodesTable) {
  std::vector<uint64_t> exits;
  WatchdogStep s = DecideAfterExit(0, 1000, exits);
  EXPECT_FALSE(s.restart);
  EXPECT_FALSE(s.restoreTaskbar);
  s = DecideAfterExit(3, 1000, exits);
  EXPECT_FALSE(s.restart);
  s = DecideAfterExit(4, 1000, exits);
  EXPECT_TRUE(s.restart);
  EXPECT_EQ(s.delayMs, 300u);
  EXPECT_FALSE(s.restoreTaskbar);
  EXPECT_TRUE(exits.empty()) << "a requested restart is not counted";
  s = DecideAfterExit(0xC0000005, 1000, exits);
  EXPECT_TRUE(s.restart);
  EXPECT_TRUE(s.restoreTaskbar);
  EXPECT_EQ(s.delayMs, 1500u);
  EXPECT_EQ(exits.size(), 1u);
}

TEST(WatchdogDecision, FifthCrashWithin120sStops) {
  std::vector<uint64_t> exits;
  uint64_t t = 500000;
  // The four crashes fall at 500000, 520000, 540000 and 560000 ms. The fifth, at 600000, finds the
  // oldest only 100000 ms old, so all five lie inside the 120 s window and the restarts stop.
  for (int i = 0; i < 4; ++i) {
    WatchdogStep s = DecideAfterExit(1, t + i * 20000, exits);
    EXPECT_TRUE(s.restart) << i;
  }
  WatchdogStep fifth = DecideAfterExit(1, t + 100000, exits);
  EXPECT_FALSE(fifth.restart);
  EXPECT_TRUE(fifth.restoreTaskbar) << "the taskbar is back also when the watchdog gives up";
}

TEST(WatchdogDecision, OldCrashesAreForgotten) {
  std::vector<uint64_t> exits;
  // These crashes are recorded at 1000 to 1003 ms. The next one comes at 121004, which is 120001
  // ms after the newest of them, so all four drop out and the vector holds only the new entry.
  for (int i = 0; i < 4; ++i) DecideAfterExit(1, 1000 + i, exits);
  // More than 120 s after the earlier ones: a fresh count.
  WatchdogStep s = DecideAfterExit(1, 1003 + 120001, exits);
  EXPECT_TRUE(s.restart);
  EXPECT_EQ(exits.size(), 1u);
  // An entry exactly 120 s old still counts: this is the fifth.
  exits = {0, 1, 2, 3};
  // The oldest entry is 120000 - 0 = 120000 ms old, exactly the limit, and is kept. The four old
  // entries plus this one make five, which is the count that stops the restarts.
  s = DecideAfterExit(1, 120000, exits);
  EXPECT_EQ(exits.size(), 5u);
  EXPECT_FALSE(s.restart);
}

// The watchdog loop with a real child process that exits with scripted codes.
struct LoopResult {
  // Counted from what the child wrote, not from the loop, so it shows processes that really ran.
  int starts = 0;
  int restores = 0;
  // The delays the loop asked for, in order.
  std::vector<DWORD> sleeps;
};

// Runs the loop to its end against a child that takes its exit codes from a file holding the given
// space-separated list. The file carries the position from one run to the next, since every run is
// a new process. A list that ends in a crash code relies on the child repeating its last code: "9"
// alone has to yield five crashes.
LoopResult RunScripted(const std::string& codes) {
  std::wstring dir = NewTempDir(L"watchdog");
  std::wstring state = dir + L"\\codes.txt";
  WriteFileBytes(state, codes);
  LoopResult r;
  WatchdogHooks hooks;
  hooks.restoreTaskbar = [&] { ++r.restores; };
  // Records the delay and returns at once, so the tests don't spend the real 300 or 1500 ms per
  // restart.
  hooks.sleep = [&](DWORD ms) { r.sleeps.push_back(ms); };
  // The real clock is used here, so the scripted crashes must all happen within 120 s of each
  // other to be counted together.
  hooks.tick = [] { return static_cast<uint64_t>(GetTickCount64()); };
  RunWatchdogLoop(BinDir() + L"\\qvtools.exe", L"exit-sequence \"" + state + L"\"", hooks);
  // The child's own record lies beside the code file, and each newline in it stands for one start.
  // It has to be read before the folder is removed.
  std::string log = ReadFileBytes(state + L".log");
  for (char c : log)
    if (c == '\n') ++r.starts;
  RemoveTree(dir);
  return r;
}

// Code 4 gives a 300 ms delay and no restore. Code 7 and -1073741819, which is 0xC0000005 read as
// a signed number, each give a restore and 1500 ms. Code 0 ends the loop with no delay, so four
// starts leave three sleeps.
TEST(WatchdogLoop, RestartThenCrashThenNormalEnd) {
  LoopResult r = RunScripted("4 7 -1073741819 0");
  EXPECT_EQ(r.starts, 4);
  EXPECT_EQ(r.restores, 2);
  EXPECT_EQ(r.sleeps, (std::vector<DWORD>{300, 1500, 1500}));
}

// The taskbar is restored after all five crashes, but only the first four are followed by a delay,
// because the fifth ends the loop.
TEST(WatchdogLoop, GivesUpAtTheFifthQuickCrash) {
  LoopResult r = RunScripted("9");
  EXPECT_EQ(r.starts, 5);
  EXPECT_EQ(r.restores, 5);
  EXPECT_EQ(r.sleeps, (std::vector<DWORD>(4, 1500)));
}

// Exit code 3 ends the loop after one run without counting as a crash: no restore and no delay.
TEST(WatchdogLoop, CannotRunStops) {
  LoopResult r = RunScripted("3");
  EXPECT_EQ(r.starts, 1);
  EXPECT_EQ(r.restores, 0);
  EXPECT_TRUE(r.sleeps.empty());
}

// A start that fails is not treated as a crash, so the loop returns without restoring the taskbar
// or sleeping before a retry.
TEST(WatchdogLoop, MissingProgramEndsAtOnce) {
  int restores = 0;
  WatchdogHooks hooks;
  hooks.restoreTaskbar = [&] { ++restores; };
  hooks.sleep = [](DWORD) { FAIL(); };
  hooks.tick = [] { return uint64_t{0}; };
  RunWatchdogLoop(L"C:\\no\\such\\Quorvane.exe", L"--shell", hooks);
  EXPECT_EQ(restores, 0);
}

// A watchdog that cannot start the shell (a path it could not read, or a
// program that is not there) says so in the log before it ends.
TEST(WatchdogLoop, AFailedStartIsLogged) {
  // The log of a program in a folder of this test's own, not the shared bin folder.
  const std::wstring dir = NewTempDir(L"wdlog");
  // Only the path matters: no program is put there, and the log's place is worked out from its
  // folder.
  const std::wstring exe = dir + L"\\Quorvane.exe";
  qvtest::StartLogBeside(exe, L"watchdog");
  // Everything below reads the file at LogPath(), so the test stops here if the log did not move
  // to its own folder.
  ASSERT_EQ(LogPath(), dir + L"\\Quorvane.log");
  WatchdogHooks hooks;
  hooks.restoreTaskbar = [] { FAIL(); };
  hooks.sleep = [](DWORD) { FAIL(); };
  hooks.tick = [] { return uint64_t{0}; };
  RunWatchdogLoop(L"C:\\no\\such\\Quorvane.exe", L"--shell", hooks);
  // An empty path gets a message of its own without an error code, so the two runs must leave two
  // different lines.
  RunWatchdogLoop(L"", L"--shell", hooks);
  std::string log = ReadFileBytes(LogPath());
  // The pattern [1-9]\d* accepts any error code except 0, so a failure logged after the system
  // error was lost does not pass.
  EXPECT_TRUE(std::regex_search(
      log, std::regex("\\[watchdog \\d+\\] cannot start the shell \\(error [1-9]\\d*\\): "
                      "C:\\\\no\\\\such\\\\Quorvane\\.exe\r\n")))
      << log;
  EXPECT_NE(log.find("] cannot start the shell: the program's own path could not be read\r\n"),
            std::string::npos)
      << log;
  // The log's target belongs to the whole process. It is switched off and set back to normal
  // before the folder goes, so that later tests don't write to a deleted place.
  SetLogging(false);
  SetModuleFileNameReader(nullptr);
  LogInit(L"shell");
  RemoveTree(dir);
}

// A shell that no watchdog started ends a restart request by starting a new
// copy without switches. When that copy cannot start, the failure is in the
// log and the taskbar, which the shell left hidden for it, comes back.
TEST(ShellRestart, ACopyThatCannotStartIsLoggedAndTheTaskbarComesBack) {
  const std::wstring dir = NewTempDir(L"restartlog");
  const std::wstring own = dir + L"\\Quorvane.exe";
  qvtest::StartLogBeside(own, L"shell");
  ASSERT_EQ(LogPath(), dir + L"\\Quorvane.log");
  struct Case {
    const char* what;
    std::wstring exe;
    // What the start hook returns. It plays no part when exe is empty, because the hook must not
    // be called then.
    bool starts;
    DWORD error;
    const char* line;  // what the log gains, "" for nothing
  };
  // The last case has starts set to true, so its restore can come only from the check for an empty
  // path and not from a failed start.
  const Case cases[] = {
      {"the copy starts", L"C:\\Apps\\Quorvane.exe", true, 0, ""},
      {"the program is gone", L"C:\\Apps\\Quorvane.exe", false, ERROR_FILE_NOT_FOUND,
       "] restart failed: cannot start a new copy (error 2): C:\\Apps\\Quorvane.exe; restoring taskbar\r\n"},
      {"access denied", L"C:\\Apps\\Quorvane.exe", false, ERROR_ACCESS_DENIED,
       "] restart failed: cannot start a new copy (error 5): C:\\Apps\\Quorvane.exe; restoring taskbar\r\n"},
      {"no path of its own", L"", true, 0,
       "] restart failed: the program's own path could not be read; restoring taskbar\r\n"},
  };
  for (const Case& c : cases) {
    // All cases write to one log. Remembering its size lets each case look only at the text it
    // added itself.
    const size_t before = ReadFileBytes(LogPath()).size();
    std::vector<std::wstring> started;
    int restores = 0;
    RestartHooks hooks;
    // Takes the place of the real process start: it notes the program and its command line, joined
    // by "|", then reports the outcome the case asks for.
    hooks.start = [&](const std::wstring& exe, std::wstring& commandLine, DWORD& error) {
      started.push_back(exe + L"|" + commandLine);
      error = c.error;
      return c.starts;
    };
    hooks.restoreTaskbar = [&] { ++restores; };
    StartWatchdogCopy(c.exe, hooks);
    const std::string added = ReadFileBytes(LogPath()).substr(before);
    const bool failed = std::string(c.line).size() > 0;
    // A copy that started takes care of the taskbar itself, so the restore must happen exactly
    // once on failure and not at all on success.
    EXPECT_EQ(restores, failed ? 1 : 0) << c.what;
    if (failed) {
      EXPECT_NE(added.find(c.line), std::string::npos) << c.what << "\n" << added;
      EXPECT_NE(added.find("[shell "), std::string::npos) << c.what << "\n" << added;
    } else {
      EXPECT_EQ(added, "") << c.what;
    }
    if (!c.exe.empty()) {
      // No switch: the new copy is a watchdog.
      EXPECT_EQ(started, std::vector<std::wstring>{c.exe + L"|\"" + c.exe + L"\""}) << c.what;
    } else {
      EXPECT_TRUE(started.empty()) << c.what;
    }
  }
  // The real starter reports CreateProcessW's error.
  std::wstring cmd = L"\"C:\\no\\such\\Quorvane.exe\"";
  // Set to 0 first, so the nonzero check below shows that StartDetached filled it in.
  DWORD error = 0;
  EXPECT_FALSE(StartDetached(L"C:\\no\\such\\Quorvane.exe", cmd, error));
  EXPECT_NE(error, 0u);
  SetLogging(false);
  SetModuleFileNameReader(nullptr);
  LogInit(L"shell");
  RemoveTree(dir);
}

TEST(MonitorList, Bytes) {
  std::string b = MonitorListBytes({{L"\\\\.\\DISPLAY1", L"MON:ABC"}, {L"\\\\.\\DISPLAY2", L"x"}});
  std::wstring text = L"\\\\.\\DISPLAY1  ->  MON:ABC\r\n\\\\.\\DISPLAY2  ->  x\r\n";
  // Two bytes of byte order mark, FF FE, then two bytes for each UTF-16 unit. An empty list still
  // gives the mark alone, as the last check shows.
  ASSERT_EQ(b.size(), 2 + text.size() * 2);
  EXPECT_EQ(b.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(std::memcmp(b.data() + 2, text.data(), text.size() * 2), 0);
  EXPECT_EQ(MonitorListBytes({}), "\xFF\xFE");
}

TEST(DisplayOrder, PrimaryThenLeftThenTop) {
  // Names each display after its corner, so the checks can tell them apart after sorting. The
  // label is left unset, since OrderDisplays has to write it.
  auto make = [](int left, int top, bool primary) {
    DisplayInfo d;
    d.rect = RECT{left, top, left + 1920, top + 1080};
    d.primary = primary;
    d.deviceName = std::to_wstring(left) + L"," + std::to_wstring(top);
    return d;
  };
  // The primary display has the largest left edge, so it can come first only through its flag. Two
  // of the others share left 0 and are told apart by top: -1080 goes before 0.
  std::vector<DisplayInfo> list = {make(0, 0, false), make(1920, 0, true), make(-1920, 0, false),
                                   make(0, -1080, false)};
  OrderDisplays(list);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].deviceName, L"1920,0");
  EXPECT_EQ(list[1].deviceName, L"-1920,0");
  EXPECT_EQ(list[2].deviceName, L"0,-1080");
  EXPECT_EQ(list[3].deviceName, L"0,0");
  // The number in the label is the place after sorting, not the place in the input: the display at
  // 1920,0 was second in the list and becomes number 1.
  EXPECT_EQ(list[0].label, L"Pantalla 1 (principal) \u00b7 1920\u00d71080");
  EXPECT_EQ(list[1].label, L"Pantalla 2 \u00b7 1920\u00d71080");
}

// ---- The real Quorvane.exe roles ----

// The shells started here save settings.ini on exit: each test starts from
// the user's file as it was (usually none) and puts it back afterwards.
struct RolesE2E : ::testing::Test {
  std::wstring dir;
  // A copy in the test's own folder, so that its log starts empty and the file can be renamed.
  std::wstring exe;
  std::wstring settings = Config::SettingsPath();
  bool hadSettings = false;
  std::string savedSettings;
  // Running copies are ended before the settings are read. Otherwise a shell could still save over
  // the file after it was backed up, or hold the mutex that makes a new copy exit at once.
  void SetUp() override {
    KillAllQuorvane();
    hadSettings = FileExists(settings);
    if (hadSettings) savedSettings = ReadFileBytes(settings);
    dir = NewTempDir(L"roles");
    exe = CopyFromBin(L"Quorvane.exe", dir);
  }
  // The processes go first: a running program keeps its file from being deleted, and a live shell
  // could write the settings again after they were put back.
  void TearDown() override {
    KillAllQuorvane();
    RemoveTree(dir);
    if (hadSettings)
      WriteFileBytes(settings, savedSettings);
    else
      DeleteFileW(settings.c_str());
  }
  // Watchdog and shell started from the same copy write to this one log, so tests tell them apart
  // by the "[watchdog " and "[shell " tags.
  std::string LogText() { return ReadFileBytes(dir + L"\\Quorvane.log"); }
};

TEST_F(RolesE2E, ListMonitorsWritesTheFile) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  std::wstring path = std::wstring(temp) + L"Quorvane-monitors.txt";
  // A file left by an earlier run would let the comparison pass even if the role wrote nothing.
  DeleteFileW(path.c_str());
  EXPECT_EQ(qvtest::Run(exe, L"--list-monitors --shell"), 0);
  std::vector<std::pair<std::wstring, std::wstring>> lines;
  for (const DisplayInfo& d : EnumDisplays())
    lines.emplace_back(d.deviceName, Config::StableDisplayId(d.deviceName));
  ASSERT_FALSE(lines.empty());
  // The expected bytes come from the same function that the MonitorList test checks against
  // literal text, so this only has to show that the role lists the current displays and writes
  // them to this place.
  EXPECT_EQ(ReadFileBytes(path), MonitorListBytes(lines));
  EXPECT_FALSE(FindWindowW(L"Quorvane.Main", nullptr)) << "no other role ran";
}

// A second start turns into a request to the running shell and exits at once.
TEST_F(RolesE2E, SecondWatchdogAndSecondShellPostOpenSettings) {
  std::wstring record = dir + L"\\main.txt";
  // A helper owns a window of the shell's class and writes down the messages it gets, so the
  // posted request can be seen without a real shell.
  Process fakeMain = Start(BinDir() + L"\\qvtools.exe", L"record-window Quorvane.Main \"" + record + L"\" 30");
  ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(record).find("ready") != std::string::npos; }, kStartMs));

  // Holding this named mutex makes the new copy believe that a watchdog is already running. It is
  // closed before the shell's mutex is created, so each start meets only the one it is meant to
  // find.
  HANDLE watchdog = CreateMutexW(nullptr, TRUE, L"Local\\Quorvane.Watchdog");
  EXPECT_EQ(qvtest::Run(exe, L"", 10000), 0);
  CloseHandle(watchdog);
  HANDLE shell = CreateMutexW(nullptr, TRUE, L"Local\\Quorvane.Shell");
  EXPECT_EQ(qvtest::Run(exe, L"--no-watchdog", 10000), 0);
  CloseHandle(shell);

  ASSERT_TRUE(WaitFor([&] {
    std::string r = ReadFileBytes(record);
    // 0x8004 is WM_APP + 4. One such message is due from each of the two starts, so the search
    // goes on behind the first match for a second.
    size_t first = r.find("msg=0x8004 wParam=0x0 lParam=0x0");
    return first != std::string::npos && r.find("msg=0x8004", first + 1) != std::string::npos;
  }, 5000)) << ReadFileBytes(record);
}

TEST_F(RolesE2E, ForceCloseEndsOtherCopiesButNeverItself) {
  // Two programs named Quorvane.exe in this session.
  std::wstring other1 = NewTempDir(L"fc1"), other2 = NewTempDir(L"fc2");
  // The helper program is copied under the name Quorvane.exe, so that --force-close takes it for
  // another copy.
  CopyFileW((BinDir() + L"\\qvtools.exe").c_str(), (other1 + L"\\Quorvane.exe").c_str(), FALSE);
  CopyFileW((BinDir() + L"\\qvtools.exe").c_str(), (other2 + L"\\Quorvane.exe").c_str(), FALSE);
  Process a = Start(other1 + L"\\Quorvane.exe", L"hang-window QvTest.A 60");
  Process b = Start(other2 + L"\\Quorvane.exe", L"hang-window QvTest.B 60");
  ASSERT_TRUE(a.Running());
  ASSERT_TRUE(b.Running());
  // The closing program is itself called Quorvane.exe. Its exit code 0 shows that it left itself
  // out.
  EXPECT_EQ(qvtest::Run(exe, L"--force-close", 30000), 0);
  EXPECT_EQ(a.Wait(5000), 1);
  EXPECT_EQ(b.Wait(5000), 1);
  RemoveTree(other1);
  RemoveTree(other2);
}

// Waits for a main window owned by any process except notPid, which lets a test find the new shell
// while the old one's window may still exist. Passing 0 excludes nothing, as no window belongs to
// process 0. On timeout it returns null and leaves *pid untouched.
HWND WaitForShellWindow(DWORD notPid, DWORD timeoutMs, DWORD* pid = nullptr) {
  HWND found = nullptr;
  WaitFor([&] {
    HWND w = nullptr;
    // Each search goes on behind the last window found, so an excluded window in front does not
    // hide a second one.
    while ((w = FindWindowExW(nullptr, w, L"Quorvane.Main", nullptr)) != nullptr) {
      DWORD owner = 0;
      GetWindowThreadProcessId(w, &owner);
      if (owner != notPid) {
        found = w;
        if (pid) *pid = owner;
        return true;
      }
    }
    return false;
  }, timeoutMs);
  return found;
}

// WM_QUIT carries the exit code out of the frame loop.
void QuitShell(HWND main, int code) { PostMessageW(main, WM_QUIT, code, 0); }

TEST_F(RolesE2E, ShellStartsLogsAndQuits) {
  Process shell = Start(exe, L"--no-watchdog");
  HWND main = WaitForShellWindow(0, kStartMs);
  ASSERT_NE(main, nullptr);
  // The log is read as soon as the window is found, without a wait, so the start, display and
  // settings lines must already be written by then.
  std::string log = LogText();
  EXPECT_NE(log.find("[shell "), std::string::npos);
  EXPECT_NE(log.find("] ===== Quorvane 1.0.2612.010 start, Windows 10.0."), std::string::npos) << log;
  // The bytes C2 B7 are the label's middle dot in UTF-8, the encoding of the log, where the
  // display label itself is UTF-16.
  EXPECT_NE(log.find("] display \\\\.\\DISPLAY1 Pantalla 1 (principal) \xC2\xB7 "), std::string::npos) << log;
  EXPECT_NE(log.find("] settings: uiaMenus=1 showAppMenus=1 standardMenus=1 tray=1 temps=1 "
                     "menuExclude=gitextensions.exe trayBypass=gitextensions.exe\r\n"),
            std::string::npos)
      << log;
  QuitShell(main, 0);
  EXPECT_EQ(shell.Wait(20000), 0);
  EXPECT_NE(LogText().find("] shell exit code=0\r\n"), std::string::npos);
}

TEST_F(RolesE2E, RestartWithoutWatchdogStartsAWatchdog) {
  Process shell = Start(exe, L"--no-watchdog");
  HWND main = WaitForShellWindow(0, kStartMs);
  ASSERT_NE(main, nullptr);
  // Code 4 asks for a restart. With no watchdog to act on it, the shell starts the new copy itself
  // and its process then ends with 0, not 4.
  QuitShell(main, 4);
  EXPECT_EQ(shell.Wait(20000), 0);
  // The new copy is a watchdog, which starts a new shell.
  DWORD newPid = 0;
  EXPECT_NE(WaitForShellWindow(shell.pid, kStartMs, &newPid), nullptr);
  EXPECT_NE(LogText().find("[watchdog "), std::string::npos);
  // Ends the new watchdog together with its shell. Closing only the shell by force would look like
  // a crash and bring it back.
  EXPECT_EQ(qvtest::Run(exe, L"--force-close", 30000), 0);
}

// The same with a program file that has gone when the new copy should
// start: the shell says so and gives the taskbar back on its way out.
TEST_F(RolesE2E, RestartWithoutWatchdogWhoseCopyCannotStartRestoresTheTaskbar) {
  Process shell = Start(exe, L"--no-watchdog");
  HWND main = WaitForShellWindow(0, 20000);
  ASSERT_NE(main, nullptr);
  // Reads the key afresh on each call. -1 is the default for a missing key, so any other value
  // means that the shell has recorded the taskbar's state.
  const auto taskbarState = [&] {
    return static_cast<int>(GetPrivateProfileIntW(L"State", L"TaskbarState", -1, settings.c_str()));
  };
  // The main window may appear before the state is saved. Without this wait, the final check for
  // -1 could pass although nothing had ever been hidden.
  ASSERT_TRUE(WaitFor([&] { return taskbarState() != -1; }, 20000)) << "the shell hid the taskbar";
  // A running program can be renamed; its own path then names nothing.
  ASSERT_TRUE(MoveFileW(exe.c_str(), (exe + L".moved").c_str())) << GetLastError();
  QuitShell(main, 4);
  EXPECT_EQ(shell.Wait(20000), 0);
  const std::string log = LogText();
  // The log keeps the code carried by WM_QUIT, 4, while the process itself returned 0 above.
  EXPECT_NE(log.find("] shell exit code=4\r\n"), std::string::npos) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("\\[shell \\d+\\] restart failed: cannot start a new copy "
                                                "\\(error [1-9]\\d*\\): [^\r\n]*Quorvane\\.exe; restoring taskbar\r\n")))
      << log;
  EXPECT_EQ(taskbarState(), -1) << "the taskbar's state was given back";
  // No line with the watchdog's tag means that no new copy ever ran.
  EXPECT_EQ(log.find("[watchdog "), std::string::npos) << log;
}

TEST_F(RolesE2E, WatchdogRestartsTheShellAndStopsOnNormalEnd) {
  Process watchdog = Start(exe, L"");
  DWORD first = 0, second = 0;
  HWND main = WaitForShellWindow(0, kStartMs, &first);
  ASSERT_NE(main, nullptr);
  QuitShell(main, 4);
  // Leaves out the first process, so the old shell's window can't be taken for the restarted one.
  HWND again = WaitForShellWindow(first, kStartMs, &second);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(first, second);
  QuitShell(again, 0);
  EXPECT_EQ(watchdog.Wait(20000), 0);
  std::string log = LogText();
  EXPECT_NE(log.find("] watchdog start\r\n"), std::string::npos) << log;
  // The later searches begin at this position, which checks the order as well: exit with 4, then
  // the restart message, then the exit with 0 that ends the watchdog too.
  size_t restart = log.find("] shell exited code=0x00000004\r\n");
  ASSERT_NE(restart, std::string::npos) << log;
  EXPECT_NE(log.find("] restart requested: starting the shell again\r\n", restart), std::string::npos);
  EXPECT_NE(log.find("] shell exited code=0x00000000\r\n", restart), std::string::npos);
}

TEST_F(RolesE2E, CrashedShellIsRestarted) {
  Process watchdog = Start(exe, L"");
  DWORD first = 0, second = 0;
  ASSERT_NE(WaitForShellWindow(0, kStartMs, &first), nullptr);
  HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, first);
  ASSERT_NE(h, nullptr);
  // The watchdog sees only the exit code, so ending the process with the access violation code
  // 0xC0000005 looks the same to it as a real crash.
  TerminateProcess(h, 0xC0000005);
  CloseHandle(h);
  // A restart after a crash is held back by 1500 ms, and this wait has to cover that as well as
  // the shell's start.
  HWND again = WaitForShellWindow(first, kStartMs, &second);
  ASSERT_NE(again, nullptr);
  std::string log = LogText();
  EXPECT_NE(log.find("] shell exited code=0xC0000005\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] abnormal exit: restoring taskbar and restarting the shell\r\n"), std::string::npos);
  QuitShell(again, 0);
  EXPECT_EQ(watchdog.Wait(20000), 0);
}

}  // namespace

namespace {
// The program carries its icon as resource 1, a manifest asking for
// per-monitor DPI awareness and the version "1.0.2612.010".
TEST(Resources, IconManifestAndVersion) {
  std::wstring exe = BinDir() + L"\\Quorvane.exe";
  // Maps the program as data for reading its resources; none of its code runs.
  HMODULE m = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(FindResourceW(m, MAKEINTRESOURCEW(1), RT_GROUP_ICON), nullptr);
  HRSRC man = FindResourceW(m, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(man, nullptr);
  // The resource has no terminating null, so its size sets the length. The text is copied here
  // because the mapped bytes are gone after FreeLibrary.
  std::string manifest(static_cast<const char*>(LockResource(LoadResource(m, man))), SizeofResource(m, man));
  EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
  FreeLibrary(m);

  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &handle);
  // A size of 0 means there is no version resource, and the buffer below would then be empty.
  ASSERT_GT(size, 0u);
  std::vector<char> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, data.data()));
  wchar_t* text = nullptr;
  UINT len = 0;
  // The block name joins language 040A, Spanish, with code page 04B0, which is 1200, Unicode. The
  // returned text points into data, so that buffer must live until the comparison is done.
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\040A04B0\\FileVersion",
                             reinterpret_cast<void**>(&text), &len));
  EXPECT_STREQ(text, L"1.0.2612.010");
}
}  // namespace
