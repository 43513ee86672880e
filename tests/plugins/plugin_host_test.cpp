// The plugins host with real plugin processes: launch and hello, restarts,
// enabling and disabling, plugins that flood, stall, ignore quit or leave a
// grandchild on the pipes, line rules over a real pipe, argument quoting,
// program search and the scan.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "base/ini_file.h"
#include "plugins/plugins.h"
#include "plugins/plugin_fixture.h"

using namespace plugintest;
using Plugins::PluginState;

namespace {

// Runs the plugins host against real child processes and judges it from outside. A test writes
// plugin folders first, then calls Plugins::Start, then pumps this thread's messages until an
// effect shows. Effects are read from three places: files in the plugin's folder (received.jsonl,
// pid.txt and others), the state and error in Plugins::List, and the host's log. Waits go through
// PumpUntil because closures posted to the main window run only while this thread dispatches
// messages. Each launch appends to the plugin's files, so their line counts tell how many launches
// there were.
const std::string kHelloStart =
    "{\"type\":\"hello\",\"protocol\":1,\"host\":\"Quorvane\",\"version\":\"1.0.2612.010\",\"id\":\"test.echo\",\"dir\":";

struct PluginHost : HostTest {};

// The hello line as a plugin in dir receives it.
void ExpectHello(const std::string& line, const std::wstring& dir) {
  // The constant stops right before the value of dir, so this fixes the member order and every
  // value up to there byte for byte.
  EXPECT_EQ(line.rfind(kHelloStart, 0), 0u) << line;
  JsonValue v;
  ASSERT_TRUE(ParseJson(line, v)) << line;
  // Compared after parsing, because the path's backslashes are escaped in the raw line.
  EXPECT_EQ(Utf8ToWide(v.GetString("dir")), dir);
  const std::wstring models = Utf8ToWide(v.GetString("models"));
  EXPECT_EQ(models, qvtest::BinDir() + L"\\Models") << "beside the executable";
  const DWORD a = GetFileAttributesW(models.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would also pass for a
  // folder that does not exist.
  EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) << "made at the launch";
  const size_t models_at = line.find(",\"models\":");
  EXPECT_NE(models_at, std::string::npos);
  // Lines cuts at '\n' only, so a '\r' sent before it would still be the last byte here and fail
  // the check.
  EXPECT_EQ(line.back(), '}');
}

TEST_F(PluginHost, ExitNowIsRelaunchedTwiceThenErrorUntilEnabledAgain) {
  const std::wstring dir = MakePlugin(L"exits", "test.echo", Run("exit-now"));
  const ULONGLONG start = GetTickCount64();
  Plugins::Start();
  // When the test first saw each hello. Lines returns finished lines only, so a half-written hello
  // is not counted yet; two that turn up between polls get the same time.
  std::vector<ULONGLONG> seenAt;
  ASSERT_TRUE(PumpUntil([&] {
    const size_t n = Received(dir).size();
    while (seenAt.size() < n) seenAt.push_back(GetTickCount64());
    return InState(L"test.echo", PluginState::Error);
  }, 15000)) << "state " << static_cast<int>(Info(L"test.echo").state);
  EXPECT_EQ(Info(L"test.echo").error, L"se cerró varias veces seguidas");
  const std::vector<std::string> received = Received(dir);
  ASSERT_EQ(received.size(), 3u) << "three launches";
  for (const std::string& line : received) ExpectHello(line, dir);
  ASSERT_GE(seenAt.size(), 3u);
  EXPECT_GE(seenAt[1] - start, 2000u) << "relaunched after 2 s";
  // Two restart delays lie between the first and the third hello: 2 x 2000 ms = 4000 ms.
  EXPECT_GE(seenAt[2] - seenAt[0], 4000u) << "each relaunch after 2 s";

  // Enabling it again starts a fresh count: three more launches.
  Plugins::SetEnabled(L"test.echo", true);
  EXPECT_TRUE(Info(L"test.echo").error.empty());
  // Waiting for the fourth hello first proves a new launch took place before the wait for Error
  // begins.
  ASSERT_TRUE(PumpUntil([&] { return Received(dir).size() >= 4; }, 5000));
  ASSERT_TRUE(PumpUntil([&] { return InState(L"test.echo", PluginState::Error); }, 15000));
  // 3 launches before enabling plus 3 after it, in one file that is never emptied between them.
  EXPECT_EQ(Received(dir).size(), 6u);
}

TEST_F(PluginHost, DisablingWritesTheIniStopsTheProcessAndDoesNotRestart) {
  const std::wstring dir = MakePlugin(L"echo-folder", "test.echo", Run("echo"));
  Plugins::Start();
  ASSERT_TRUE(InState(L"test.echo", PluginState::Running));
  // Running is reported as soon as Start returns, before the child need have read anything, so the
  // hello still has to be waited for.
  ASSERT_TRUE(PumpUntil([&] { return !Received(dir).empty(); }, qvtest::kStartMs));
  ExpectHello(Received(dir)[0], dir);
  ASSERT_TRUE(PumpUntil([&] { return !SeenLines().empty(); }, 5000)) << "the echo of hello";
  EXPECT_EQ(SeenLines()[0].type, "menubar");
  EXPECT_NE(LogText().find("plugin test.echo: first output ("), std::string::npos);

  const std::string pid = Lines(qvtest::ReadFileBytes(dir + L"\\pid.txt")).at(0);
  // Opened while the plugin still runs: an open handle stays valid after the exit and can be
  // waited on, whereas the number could by then belong to another process.
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, strtoul(pid.c_str(), nullptr, 10));
  ASSERT_NE(process, nullptr);
  Plugins::SetEnabled(L"test.echo", false);
  EXPECT_TRUE(InState(L"test.echo", PluginState::Disabled));
  EXPECT_EQ(ReadIniInt(Plugins::PluginsIniPath(), L"Disabled", L"test.echo", 0), 1);
  EXPECT_FALSE(Plugins::IsEnabled(L"test.echo"));
  EXPECT_EQ(WaitForSingleObject(process, qvtest::Deadline(2000)), WAIT_OBJECT_0);
  CloseHandle(process);
  const std::vector<std::string> received = Received(dir);
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.back(), "{\"type\":\"quit\"}") << "asked to quit, and it did";

  // No relaunch: the 2 s of a restart pass with nothing started.
  PumpFor(3000);
  // One line means one launch. The 3 s just pumped cover the 2 s restart delay with a second to
  // spare.
  EXPECT_EQ(Lines(qvtest::ReadFileBytes(dir + L"\\pid.txt")).size(), 1u);
  EXPECT_TRUE(InState(L"test.echo", PluginState::Disabled));

  Plugins::SetEnabled(L"test.echo", true);
  EXPECT_TRUE(Plugins::IsEnabled(L"test.echo"));
  EXPECT_TRUE(IniKeyNames(Plugins::PluginsIniPath(), L"Disabled").empty()) << "enabling deletes the key";
  EXPECT_TRUE(InState(L"test.echo", PluginState::Running));
  ASSERT_TRUE(PumpUntil([&] { return Lines(qvtest::ReadFileBytes(dir + L"\\pid.txt")).size() == 2; }, qvtest::kStartMs));
}

TEST_F(PluginHost, ADisabledPluginIsNotStarted) {
  const std::wstring dir = MakePlugin(L"off", "test.echo", Run("echo"));
  // The key is the plugin's id, not its folder name, and it has to be in place before Start reads
  // it.
  ASSERT_TRUE(WriteIniInt(Plugins::PluginsIniPath(), L"Disabled", L"test.echo", 1));
  Plugins::Start();
  EXPECT_TRUE(InState(L"test.echo", PluginState::Disabled));
  EXPECT_FALSE(qvtest::FileExists(dir + L"\\pid.txt"));
  Plugins::Start();
  EXPECT_EQ(Plugins::List().size(), 1u) << "a second start does nothing";
}

TEST_F(PluginHost, SendsToAPluginThatNeverReadsReturnAtOnceAndItStillStops) {
  MakePlugin(L"noread", "test.echo", Run("noread"));
  Plugins::Start();
  ASSERT_TRUE(InState(L"test.echo", PluginState::Running));
  const std::string line = "{\"type\":\"click\",\"surface\":\"menubar\",\"item\":\"" + std::string(200, 'x') + "\"}";
  ULONGLONG t0 = GetTickCount64();
  // Each line is 44 + 200 + 2 = 246 bytes, so 246,000 bytes pile up that the child never reads. A
  // send that wrote to the pipe on this thread would block as soon as the pipe's buffer was full.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(Plugins::SendForTest(L"test.echo", line));
  EXPECT_LT(GetTickCount64() - t0, qvtest::Deadline(200)) << "1,000 sends";
  t0 = GetTickCount64();
  // A child that never reads cannot act on a quit line, so the stop must not depend on its
  // cooperation.
  Plugins::SetEnabled(L"test.echo", false);
  EXPECT_LT(GetTickCount64() - t0, qvtest::Deadline(2600)) << "disabling a plugin stuck in its input";
  EXPECT_TRUE(InState(L"test.echo", PluginState::Disabled));
}

TEST_F(PluginHost, APluginThatIgnoresQuitIsEndedAfterTheGraceTime) {
  const std::wstring dir = MakePlugin(L"stubborn", "test.echo", Run("ignore-quit"));
  Plugins::Start();
  ASSERT_TRUE(PumpUntil([&] { return !Received(dir).empty(); }, qvtest::kStartMs));
  const std::string pid = Lines(qvtest::ReadFileBytes(dir + L"\\pid.txt")).at(0);
  // SYNCHRONIZE is for the wait and the query right for GetExitCodeProcess; both are asked for
  // before the stop, while the process still exists.
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, strtoul(pid.c_str(), nullptr, 10));
  ASSERT_NE(process, nullptr);
  const ULONGLONG t0 = GetTickCount64();
  Plugins::StopAll();
  EXPECT_LT(GetTickCount64() - t0, qvtest::Deadline(2000));
  // A timeout of 0 only polls: the process must already be gone when StopAll returns, not some
  // time later.
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0) << "terminated";
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  EXPECT_EQ(code, 1u);
  CloseHandle(process);
  // StopAll empties the list, unlike SetEnabled(false), which keeps the plugin listed as Disabled.
  EXPECT_TRUE(Plugins::List().empty());
  EXPECT_EQ(Received(dir).back(), "{\"type\":\"quit\"}");
}

TEST_F(PluginHost, AGrandchildHoldingThePipesNeverHangsTheStop) {
  const std::wstring dir = MakePlugin(L"grand", "test.echo", Run("grandchild"));
  Plugins::Start();
  ASSERT_TRUE(PumpUntil([&] { return qvtest::FileExists(dir + L"\\grandchild.pid"); }, qvtest::kStartMs));
  // The plugin itself has gone: its exit is seen although its output pipe
  // stays open in the grandchild.
  ULONGLONG t0 = GetTickCount64();
  ASSERT_TRUE(PumpUntil([&] { return !InState(L"test.echo", PluginState::Running); }, 5000));
  EXPECT_LT(GetTickCount64() - t0, qvtest::Deadline(2500));
  // Stopped lasts only for the restart delay, so it is read here without pumping any messages in
  // between.
  EXPECT_TRUE(InState(L"test.echo", PluginState::Stopped)) << "to be relaunched";
  ASSERT_TRUE(PumpUntil([&] { return InState(L"test.echo", PluginState::Running); }, 5000)) << "relaunched";
  t0 = GetTickCount64();
  Plugins::SetEnabled(L"test.echo", false);
  EXPECT_LT(GetTickCount64() - t0, qvtest::Deadline(2500));
}

TEST_F(PluginHost, AFloodEndsOnItsLastItemWhileTheUiKeepsRunning) {
  MakePlugin(L"flood", "test.echo", Run("flood", {"100000"}));
  std::atomic<bool> stop{false};
  std::atomic<ULONGLONG> worst{0};
  std::atomic<int> ran{0};
  std::thread poster([&] {
    while (!stop) {
      const ULONGLONG posted = GetTickCount64();
      // posted is captured by value, so each closure measures its own delay; the counters are
      // shared by reference. The closures all run on the pumping thread, so comparing with worst
      // and then storing it cannot interleave.
      PostToUi([&, posted] {
        const ULONGLONG late = GetTickCount64() - posted;
        if (late > worst) worst = late;
        ++ran;
      });
      Sleep(50);
    }
  });
  Plugins::Start();
  auto lastText = [&] {
    // Searches a copy of the handled lines from the newest back, and gives the first item's text
    // of the latest menubar line, or an empty string if there is none.
    const std::vector<Seen> seen = SeenLines();
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
      if (it->type != "menubar") continue;
      const JsonValue* items = it->line.Find("items");
      return items && !items->items.empty() ? items->items[0].GetString("text") : std::string();
    }
    return std::string();
  };
  // The result is kept instead of asserted here: a failed ASSERT returns from the test, and
  // destroying a std::thread that has not been joined ends the whole program.
  const bool ended = PumpUntil([&] { return lastText() == "end"; }, 60000);
  stop = true;
  poster.join();
  ASSERT_TRUE(ended) << "last " << lastText();
  // worst starts at 0, so without a closure that really ran the next check would pass without
  // having measured anything.
  EXPECT_GT(ran.load(), 0);
  EXPECT_LT(worst.load(), qvtest::Deadline(100)) << "a closure from another thread waited behind the flood";
  EXPECT_LT(SeenLines().size(), 100000u) << "repeated items collapse";
}

TEST_F(PluginHost, OverLongAndBrokenLinesOverARealPipe) {
  MakePlugin(L"big", "test.echo", Run("bigline"));
  MakePlugin(L"bad", "test.bad", Run("badutf8"));
  Plugins::Start();
  // Both plugins run at once and SawLog does not tell them apart. The absence of "tail" is checked
  // only after these lines were handled, since a missing line proves nothing earlier.
  ASSERT_TRUE(PumpUntil([&] { return SawLog("ok") && SawLog("after"); }, qvtest::kStartMs));
  EXPECT_FALSE(SawLog("tail")) << "the end of an over-long line is no line of its own";
  EXPECT_TRUE(SawLog("bom")) << "a line behind a byte-order mark";
  const std::string log = LogText();
  EXPECT_NE(log.find("plugin test.bad: a line that is not JSON (8 bytes)"), std::string::npos);
  EXPECT_NE(log.find("plugin test.echo: ok"), std::string::npos);
  EXPECT_NE(log.find("plugin test.bad: bom"), std::string::npos);
}

TEST_F(PluginHost, ArgumentsArriveAsWritten) {
  // Windows hands a process one command line, so the host has to quote these so that the child
  // splits them back unchanged: spaces, a tab, a backslash before a quote, a backslash before a
  // closing space, and an empty argument that would vanish unquoted.
  const std::vector<std::string> args = {"a b", "a\\\"b", "c:\\dir\\ ", "plain\\x", "", "t\tab"};
  const std::wstring dir = MakePlugin(L"argv", "test.echo", Run("argv", args));
  Plugins::Start();
  ASSERT_TRUE(PumpUntil([&] { return qvtest::FileExists(dir + L"\\argv.txt"); }, qvtest::kStartMs));
  // The file can exist before all of it is written, hence a second wait. The empty argument counts
  // as an empty line, which Lines keeps, so 6 arguments give 6 lines.
  ASSERT_TRUE(PumpUntil([&] { return Lines(qvtest::ReadFileBytes(dir + L"\\argv.txt")).size() >= args.size(); }, 5000));
  EXPECT_EQ(Lines(qvtest::ReadFileBytes(dir + L"\\argv.txt")), args);
}

TEST_F(PluginHost, ABareNameIsSoughtInThePluginFolderThenAlongPathNeverInTheCurrentFolder) {
  // The real program along PATH, a decoy of the same name in the current folder.
  const std::wstring onPath = qvtest::NewTempDir(L"plugins-path"), current = qvtest::NewTempDir(L"plugins-cwd");
  qvtest::CopyFromBin(L"qvtools.exe", onPath);
  qvtest::CopyFromBin(L"qvtools.exe", current);
  wchar_t oldCwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, oldCwd);
  const DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  // With no buffer the call returns the size including the terminator, with one the length without
  // it: for a PATH of 4 characters, 5 and then 4. The resize drops the extra null.
  std::wstring oldPath(n, L'\0');
  oldPath.resize(GetEnvironmentVariableW(L"PATH", oldPath.data(), n));
  SetCurrentDirectoryW(current.c_str());
  SetEnvironmentVariableW(L"PATH", (oldPath + L";" + onPath).c_str());

  // The name has no extension and no copy goes into the plugin's folder, so the search has to move
  // on to PATH.
  const std::wstring dir = MakePlugin(L"bare", "test.echo", "[\"qvtools\",\"plugin\",\"echo\"]", false);
  const std::wstring none = MakePlugin(L"missing", "test.none", "[\"no-such-program-here\"]", false);
  Plugins::Start();
  const bool started = PumpUntil([&] { return qvtest::FileExists(dir + L"\\self.txt"); }, qvtest::kStartMs);
  const std::string self = qvtest::ReadFileBytes(dir + L"\\self.txt");
  // The current folder and PATH belong to the whole process, so they are put back before the first
  // ASSERT can leave the test. A folder also cannot be removed while it is the current one.
  SetCurrentDirectoryW(oldCwd);
  SetEnvironmentVariableW(L"PATH", oldPath.c_str());
  ASSERT_TRUE(started);
  EXPECT_EQ(_stricmp(Lines(self).at(0).c_str(), WideToUtf8(onPath + L"\\qvtools.exe").c_str()), 0) << self;
  EXPECT_TRUE(InState(L"test.none", PluginState::Error));
  // Windows error 2 is ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(Info(L"test.none").error, L"no se pudo iniciar (error 2)");
  EXPECT_NE(LogText().find("plugin test.none: no se pudo iniciar (error 2)"), std::string::npos);
  // Stopped here rather than in TearDown, because Windows does not delete the file of a running
  // program and onPath holds the plugin's.
  Plugins::StopAll();
  qvtest::RemoveTree(onPath);
  qvtest::RemoveTree(current);
}

TEST_F(PluginHost, ScanSkipsDotFoldersFilesEmptyFoldersAndInvalidIds) {
  // The program does not exist, so no process runs; a plugin that passes the scan is still listed,
  // in the Error state.
  auto bare = [&](const std::wstring& folder, const std::string& id, const std::string& extra = "") {
    MakePlugin(folder, id, "[\"no-such-program-here\"]", false, extra);
  };
  // The id is valid, so only the folder's name can be the reason to skip it.
  bare(L".git", "dot.git");
  qvtest::WriteFileBytes(plugins + L"\\loose.json", "{\"id\":\"loose\",\"run\":\"x\"}");
  bare(L"bad-id", "bad id");
  // The extra text goes in right behind the run value, so it must bring its own leading comma.
  bare(L"notifier", "a.notifier", ",\"permissions\":[\"notifications\"]");
  CreateDirectoryW((plugins + L"\\empty").c_str(), nullptr);
  Plugins::Start();
  const std::vector<Plugins::PluginInfo> list = Plugins::List();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, L"a.notifier");
  EXPECT_EQ(list[0].name, L"Test");
  EXPECT_EQ(list[0].folder, plugins + L"\\notifier");
  EXPECT_EQ(list[0].state, PluginState::Error) << "its program is missing";
  const std::string log = LogText();
  EXPECT_NE(log.find("plugin in bad-id: invalid id"), std::string::npos);
  EXPECT_NE(log.find("plugin a.notifier may read the notifications"), std::string::npos);
  EXPECT_NE(log.find("plugins: 1 found"), std::string::npos);
  EXPECT_EQ(Plugins::Scan(), 0) << "a rescan adds nothing new";
}

TEST_F(PluginHost, AThirtyThirdPluginIsNotScanned) {
  // Folders p100 to p132, 33 in all, each with a valid id of its own, so only the limit of 32 can
  // leave one out.
  for (int i = 0; i < 33; ++i)
    MakePlugin(L"p" + std::to_wstring(100 + i), std::string("p") + std::to_string(100 + i), "[\"no-such-program-here\"]", false);
  Plugins::Start();
  EXPECT_EQ(Plugins::List().size(), 32u);
  EXPECT_NE(LogText().find("plugins: 32 found"), std::string::npos);
}

TEST_F(PluginHost, DuplicateIdsKeepTheFirstFolderInEnumerationOrder) {
  MakePlugin(L"dup-a", "same.id", "[\"no-such-program-here\"]", false);
  MakePlugin(L"dup-b", "same.id", "[\"no-such-program-here\"]", false);
  Plugins::Start();
  const std::vector<Plugins::PluginInfo> list = Plugins::List();
  ASSERT_EQ(list.size(), 1u);
  // Which folder comes first depends on the file system, so the expected name is taken from the
  // same kind of enumeration instead of being assumed to be dup-a.
  WIN32_FIND_DATAW fd{};
  HANDLE find = FindFirstFileW((plugins + L"\\dup-*").c_str(), &fd);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  EXPECT_EQ(list[0].folder, plugins + L"\\" + fd.cFileName);
}

TEST_F(PluginHost, ManifestsOnDisk) {
  const std::wstring dir = qvtest::NewTempDir(L"plugins-manifest");
  JsonValue v;
  // The last case is valid JSON of 9 + 65,536 + 1 = 65,546 bytes, so only its size can get it
  // refused. A byte-order mark is skipped, and a top-level array is not a manifest.
  struct Case {
    std::string bytes;
    bool ok;
  } cases[] = {{"", false}, {"\xEF\xBB\xBF{\"id\":\"a\"}", true}, {"[]", false},
               {"{\"id\":\"a\"" + std::string(65536, ' ') + "}", false}};
  for (const Case& c : cases) {
    qvtest::WriteFileBytes(dir + L"\\plugin.json", c.bytes);
    EXPECT_EQ(Plugins::ReadManifestFile(dir + L"\\plugin.json", v), c.ok) << c.bytes.size();
  }
  EXPECT_FALSE(Plugins::ReadManifestFile(dir + L"\\missing.json", v));
  qvtest::RemoveTree(dir);
}

}  // namespace

namespace {

TEST_F(PluginHost, LinesForTheNotchGoWrappedAndWholeToItsWindow) {
  const std::wstring dir = MakePlugin(L"fw", "test.echo", Run("listen"));
  const std::wstring notchDir = qvtest::NewTempDir(L"plugins-notch");
  const std::wstring log = notchDir + L"\\notch.log";
  qvtest::Process notch = qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe", L"record-copydata Notch.Main \"" + log + L"\" 120");
  // The window must exist before anything is forwarded; the recorder's "ready" shows that it does.
  ASSERT_TRUE(PumpUntil([&] { return qvtest::ReadFileBytes(log).find("ready") != std::string::npos; }, qvtest::kStartMs));
  Plugins::Start();

  const std::string page = R"({"type":"notch.page","title":"Caf\u00e9 \"x\""})";
  // 30 + 98,304 + 2 = 98,336 bytes, just over the limit.
  const std::string tooBig = "{\"type\":\"notch.page\",\"title\":\"" + std::string(98304, 'b') + "\"}";
  const std::string last = R"({"type":"notch.agent","state":"say"})";
  ASSERT_TRUE(Plugins::ForwardToNotchForTest(L"test.echo", page));
  // True even for the line that is dropped later: the result does not say that the notch got it.
  // An unknown plugin id gives false.
  ASSERT_TRUE(Plugins::ForwardToNotchForTest(L"test.echo", tooBig));
  ASSERT_TRUE(Plugins::ForwardToNotchForTest(L"test.echo", last));
  EXPECT_FALSE(Plugins::ForwardToNotchForTest(L"nobody", last));
  ASSERT_TRUE(PumpUntil([&] { return NotchCommands(log).size() >= 2; }, 5000));
  const std::vector<std::string> got = NotchCommands(log);
  const std::string head = "{\"plugin\":\"test.echo\",\"name\":\"Test\",\"dir\":" + JsonQuote(WideToUtf8(dir)) + ",\"msg\":";
  ASSERT_EQ(got.size(), 2u) << "a line over 98,304 bytes is not passed on";
  EXPECT_EQ(got[0], head + page + "}");
  EXPECT_EQ(got[1], head + last + "}");
  JsonValue v;
  ASSERT_TRUE(ParseJson(got[0], v));
  EXPECT_EQ(Utf8ToWide(v.GetString("dir")), dir);

  Plugins::NotchStarted();
  // Lines forwarded through the test call are not remembered as the plugin's page, so there is
  // none to send again.
  EXPECT_NE(LogText().find("plugins: Notch started, 0 page(s) sent to it"), std::string::npos);
  Plugins::StopAll();
  qvtest::RemoveTree(notchDir);
}

TEST_F(PluginHost, ReloadStopsAndStartsEveryPluginAgain) {
  const std::wstring dir = MakePlugin(L"reload", "test.echo", Run("echo"));
  Plugins::Start();
  ASSERT_TRUE(PumpUntil([&] { return !Received(dir).empty(); }, qvtest::kStartMs));
  Plugins::Reload();
  EXPECT_TRUE(InState(L"test.echo", PluginState::Running));
  ASSERT_TRUE(PumpUntil([&] { return Lines(qvtest::ReadFileBytes(dir + L"\\pid.txt")).size() == 2; }, qvtest::kStartMs));
  // The file runs on across the reload: index 0 is the first hello, 1 the quit, 2 the new hello.
  // The wait before Reload makes sure the first hello is in it.
  ASSERT_TRUE(PumpUntil([&] {
    const std::vector<std::string> r = Received(dir);
    return r.size() >= 3 && r[2].rfind(kHelloStart, 0) == 0;
  }, qvtest::kStartMs)) << "hello, quit, then hello of the new launch";
  EXPECT_EQ(Received(dir)[1], "{\"type\":\"quit\"}");
}

}  // namespace
