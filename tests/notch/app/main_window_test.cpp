// The notch's main window "Notch.Main": every message, copy-data code and
// timer reaches the right operation, deferred where the sender must not wait;
// the settings reload runs once in its order; the idle release gives the
// graphics back after seven idle ticks; the demo media and agenda.
#include <gtest/gtest.h>

#include <windows.h>
#include <wtsapi32.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/start_thread.h"
#include "base/util.h"
#include "config/config.h"
#include "gfx/gfx.h"
#include "notch/app/notch_app.h"
#include "notch/queue/controller.h"
#include "notch/app/messages.h"
#include "support/desktop_support.h"
#include "notch/notch_test_waits.h"
#include "support/gfx_fixture.h"
#include "support/github_ini_given.h"
#include "support/own_log.h"
#include "support/system_time.h"
#include "support/test_support.h"

namespace {

using Calls = std::vector<std::string>;

// Turns wide text into UTF-8, so recorded lines and expected lists compare byte for byte; an
// accented letter such as U+00F3 must then be written as the two bytes C3 B3 in an expectation.
std::string Narrow(const std::wstring& s) { return WideToUtf8(s); }

// Records every call as one line; arms no real timer unless asked, so only
// what the test sends reaches the App.
class Recorder : public notch::MainWindowTargets {
 public:
  // The base class keeps the App too, because some overrides below can pass a call on to the real
  // MainWindowTargets version.
  explicit Recorder(notch::App* app) : MainWindowTargets(app) {}

  // Holds the calls in the order they came, start-up calls included. Tests clear it right before
  // the step they check.
  Calls calls;
  // What IsIdle answers. Tests change it to act as a busy or a resting notch.
  bool idle = true;
  // While this is off, SetTimer and KillTimer are only written down, so no timer fires by itself
  // and a test sends WM_TIMER when it wants a tick.
  bool realTimers = false;
  // Passes the three graphics releases on to the real code. Off by default, so a test about call
  // order leaves the graphics alone.
  bool realGraphics = false;
  // Full copies of the last data handed over, because the recorded line carries just a title or a
  // count.
  MediaState lastMedia;
  std::vector<EventItem> lastEvents;
  std::vector<TaskItem> lastTasks;

  void Add(std::string line) { calls.push_back(std::move(line)); }
  // Matches the whole line with its arguments: "SetTimer 1 350" does not count a timer of another
  // length.
  size_t Count(const std::string& line) const { return std::count(calls.begin(), calls.end(), line); }

  // Records before passing on, so the line is there whether or not a real timer follows.
  void SetTimer(HWND hwnd, UINT_PTR id, UINT ms) override {
    Add("SetTimer " + std::to_string(id) + " " + std::to_string(ms));
    if (realTimers) MainWindowTargets::SetTimer(hwnd, id, ms);
  }
  void KillTimer(HWND hwnd, UINT_PTR id) override {
    Add("KillTimer " + std::to_string(id));
    if (realTimers) MainWindowTargets::KillTimer(hwnd, id);
  }
  void Quit() override { Add("Quit"); }
  // Only recorded, since the test runs in this same process and must live on to check what the
  // shutdown left behind.
  void EndProcess() override { Add("EndProcess"); }
  // Only recorded, so a reload leaves g_config with the values the test put there.
  void LoadConfig() override { Add("LoadConfig"); }
  void ApplyLogging() override { Add("ApplyLogging"); }
  void ApplyTheme() override { Add("ApplyTheme"); }
  void ApplySettings() override { Add("ApplySettings"); }
  void ReloadRules() override { Add("ReloadRules"); }
  void ApplyClipboard() override { Add("ApplyClipboard"); }
  void ApplyScreenshots() override { Add("ApplyScreenshots"); }
  void ApplyGitHub() override { Add("ApplyGitHub"); }
  void ReconfigureGoogle() override { Add("ReconfigureGoogle"); }
  void ScheduleIdleDrop() override { Add("ScheduleIdleDrop"); }
  void RedrawAll() override { Add("RedrawAll"); }
  void MediaTick() override { Add("MediaTick"); }
  void RaiseWindows() override { Add("RaiseWindows"); }
  void ToastPopupUpkeep() override { Add("ToastPopupUpkeep"); }
  // Drops the fraction of a second: 900.0 is recorded as "TrimIcons 900".
  void TrimIcons(double seconds) override { Add("TrimIcons " + std::to_string(static_cast<int>(seconds))); }
  // Not recorded, so asking whether the notch is idle adds no line to the exact lists the tests
  // compare.
  bool IsIdle() override { return idle; }
  void ReleaseGraphics() override {
    Add("ReleaseGraphics");
    if (realGraphics) MainWindowTargets::ReleaseGraphics();
  }
  void ShutdownIcons() override {
    Add("ShutdownIcons");
    if (realGraphics) MainWindowTargets::ShutdownIcons();
  }
  void ReleaseDevices() override {
    Add("ReleaseDevices");
    if (realGraphics) MainWindowTargets::ReleaseDevices();
  }
  void TrimWorkingSet() override { Add("TrimWorkingSet"); }
  void ShowDemo() override { Add("ShowDemo"); }
  void EnsureResting() override { Add("EnsureResting"); }
  void OnTimerExpired() override { Add("OnTimerExpired"); }
  void MeetingTick() override { Add("MeetingTick"); }
  void HoverOpen() override { Add("HoverOpen"); }
  void TrackPluginPages() override { Add("TrackPluginPages"); }
  void CheckNotificationService() override { Add("CheckNotificationService"); }
  void StartScrollShot() override { Add("StartScrollShot"); }
  void StartShot() override { Add("StartShot"); }
  void StartVideo() override { Add("StartVideo"); }
  void OpenEditor(const std::wstring& path) override { Add("OpenEditor " + Narrow(path)); }
  void OpenVideoEditor(const std::wstring& path) override { Add("OpenVideoEditor " + Narrow(path)); }
  void OnMedia(const MediaState& state) override {
    Add("OnMedia " + Narrow(state.title));
    lastMedia = state;
  }
  // Builds one line from the accounts in their order and then the flags that are set: one account
  // with both flags gives "SetGoogleAccounts <account> tasks calendar".
  void SetGoogleAccounts(const std::vector<std::wstring>& accounts, bool tasks, bool calendar) override {
    std::string line = "SetGoogleAccounts";
    for (const auto& a : accounts) line += " " + Narrow(a);
    Add(line + (tasks ? " tasks" : "") + (calendar ? " calendar" : ""));
  }
  void OnEvents(const std::vector<EventItem>& events) override {
    Add("OnEvents " + std::to_string(events.size()));
    lastEvents = events;
  }
  void OnTasks(const std::vector<TaskItem>& tasks) override {
    Add("OnTasks " + std::to_string(tasks.size()));
    lastTasks = tasks;
  }
  void OnMail(const MailItem& mail) override { Add("OnMail " + mail.id); }
  void StartUpdateCheck() override { Add("StartUpdateCheck"); }
  // An empty address leaves the line with a space at its end, "DisconnectGoogle ", which is how
  // the logout of every account shows in the table further down.
  void DisconnectGoogle(const std::wstring& address) override { Add("DisconnectGoogle " + Narrow(address)); }
  void ConnectGoogle(bool gmail) override { Add(gmail ? "ConnectGoogle gmail" : "ConnectGoogle"); }
  void PluginFromShell(const std::string& json) override { Add("PluginFromShell " + json); }
  void PlayCategory(int category) override { Add("PlayCategory " + std::to_string(category)); }
  void ClipboardUpdate() override { Add("ClipboardUpdate"); }
  void VaultZoneButton(bool down) override { Add(down ? "VaultZoneButton down" : "VaultZoneButton up"); }
  void VaultZoneTimer(UINT_PTR id) override { Add("VaultZoneTimer " + std::to_string(id)); }
};

// A started notch App whose main window is the real "Notch.Main" and whose
// calls go to the recorder.
class NotchMain : public ::testing::Test {
 protected:
  // The recorder and g_app are in place before Init, so the timers armed during start-up are
  // recorded as well; StartUpArmsItsTimers reads them without clearing the list first.
  void SetUp() override {
    g_config = Config{};
    app.targets = &rec;
    notch::g_app = &app;
    ASSERT_TRUE(app.Init());
    main = ::NotchMainWindow();
    ASSERT_TRUE(main && IsWindow(main));
  }
  // Shutdown runs while g_app still points to the App. The cards and the configuration are globals
  // that outlive the fixture, so they are put back here for the next test.
  void TearDown() override {
    app.Shutdown();
    notch::g_app = nullptr;
    g_notch.cards.clear();
    g_config = Config{};
  }

  // SendMessageW returns only after the window has handled the message. What is recorded by then
  // ran inside the send; posted work shows up only after Drain.
  LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageW(main, msg, wParam, lParam);
  }
  // The size is in bytes, not characters, so wide text needs its length times two. The struct
  // wants a pointer to non-const data, hence the cast.
  LRESULT SendCopy(ULONG_PTR code, const void* data, DWORD bytes) {
    COPYDATASTRUCT cds{code, bytes, const_cast<void*>(data)};
    return Send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  }
  // Runs what was posted so far: a message posted last marks the end.
  void Drain() {
    // Posted messages are handled in the order they were posted, so once this one has recorded
    // "ConnectGoogle", what was posted to the window before it has been handled.
    PostMessageW(main, MsgGoogleLogin, 0, 0);
    ASSERT_TRUE(desk::PumpUntil([&] { return rec.Count("ConnectGoogle") > 0; }, qvtest::Deadline(10000)));
    // Takes the marker out again, so callers compare only their own calls. A test that expects
    // "ConnectGoogle" itself cannot use Drain for it.
    rec.calls.erase(std::find(rec.calls.begin(), rec.calls.end(), "ConnectGoogle"));
  }

  // Members are built from top to bottom and destroyed in reverse: the guards outlive the App, and
  // the recorder comes after the App because it takes its address.
  desk::SettingsGuard settings;
  desk::GitHubIniGiven githubIni;
  notch::App app;
  Recorder rec{&app};
  HWND main = nullptr;
};

// Counts of exactly one also catch a timer armed twice. Ids 41 and 11 are the ones that later lead
// to CheckNotificationService and HoverOpen; the first update timer, id 9, waits 45 000 ms.
TEST_F(NotchMain, StartUpArmsItsTimers) {
  for (const char* line : {"SetTimer 9 45000", "SetTimer 41 60000", "SetTimer 2 3000", "SetTimer 11 100",
                           "ScheduleIdleDrop"})
    EXPECT_EQ(rec.Count(line), 1u) << line;
}

// The first update timer comes 45 s after start whatever AutoUpdate says.
TEST(NotchMainStart, UpdateTimerIsArmedWithAutoUpdateOff) {
  // Sets up its own App because the fixture resets g_config and calls Init before the test body
  // runs, which is too late to switch AutoUpdate off.
  desk::SettingsGuard settings;
  desk::GitHubIniGiven githubIni;
  g_config = Config{};
  g_config.AutoUpdate = 0;
  notch::App app;
  Recorder rec(&app);
  app.targets = &rec;
  notch::g_app = &app;
  ASSERT_TRUE(app.Init());
  EXPECT_EQ(rec.Count("SetTimer 9 45000"), 1u);
  app.Shutdown();
  notch::g_app = nullptr;
  g_config = Config{};
}

// An update check whose thread the system refuses is a failed check: the
// notch goes on, logs it, and the next timer tries again.
TEST(NotchMainStart, AnUpdateCheckWithoutAThreadIsLoggedAndSkipped) {
  // Gives the log a directory of its own, so the line searched for at the end can only come from
  // this run.
  const std::wstring dir = qvtest::NewTempDir(L"notchlog");
  qvtest::StartLogBeside(dir + L"\\Quorvane.exe", L"notch");
  notch::App app;
  Recorder rec(&app);
  // Thread starts are refused just around this one call. Naming the base class skips the
  // recorder's override and runs the real update check.
  SetThreadStartsRefusedForTest(true);
  rec.MainWindowTargets::StartUpdateCheck();
  SetThreadStartsRefusedForTest(false);
  // Read now, because the lines below reset the log and delete its directory; the check at the end
  // works on this copy.
  std::string log = qvtest::ReadFileBytes(LogPath());
  SetLogging(false);
  SetModuleFileNameReader(nullptr);
  LogInit(L"notch");
  qvtest::RemoveTree(dir);
  EXPECT_NE(log.find("notch: update check: the thread could not start"), std::string::npos) << log;
}

// An address is acted on only if text is left after cutting to whole characters and dropping the
// zeros at the end. That matters because an empty address means every account, as the logout row
// of the big table shows.
TEST_F(NotchMain, GoogleAccountCodeDisconnectsOnlyARealAddress) {
  rec.calls.clear();
  // 15 characters and two zeros make 17, so 34 bytes.
  std::wstring withZeros(L"ana@example.com\0\0", 17);
  std::wstring zeros(L"\0\0", 2);
  wchar_t one = L'a';
  // One message each: the data, its size in bytes and the full list of calls it may cause. In the
  // odd case 15 bytes hold seven whole two-byte characters, and the last byte is ignored; one byte
  // alone holds none.
  struct Case {
    const char* name;
    const void* data;
    DWORD bytes;
    Calls expected;
  } cases[] = {
      {"address and two zeros", withZeros.data(), 34, {"DisconnectGoogle ana@example.com"}},
      {"odd byte count", L"bo@x.es", 15, {"DisconnectGoogle bo@x.es"}},
      {"only zeros", zeros.data(), 4, {}},
      {"null pointer", nullptr, 10, {}},
      {"one byte", &one, 1, {}},
  };
  for (const Case& c : cases) {
    rec.calls.clear();
    // The answer is 1 even when nothing is done, so the sender cannot tell refused data from
    // accepted data.
    EXPECT_EQ(SendCopy(CopyGoogleAccount, c.data, c.bytes), 1) << c.name;
    EXPECT_EQ(rec.calls, c.expected) << c.name << ": at once, inside the send";
  }
  rec.calls.clear();
  EXPECT_EQ(Send(WM_COPYDATA, 0, 0), 1) << "no COPYDATASTRUCT at all";
  EXPECT_EQ(SendCopy(77, L"x", 4), 1) << "an unknown code";
  // An empty list right after the send would miss work put off until later, so the queue is run
  // before the check.
  Drain();
  EXPECT_TRUE(rec.calls.empty());
}

// Data above its code's limit is answered and dropped: nothing runs, at once
// or later; data at the limit still goes through.
TEST_F(NotchMain, CopyDataAboveItsLimitIsDropped) {
  rec.calls.clear();
  // Exactly the plugin limit of 256 KiB; the first send below adds one byte, the string's own
  // terminator, to go over it.
  std::string plugin(262144, 'p');
  // 3 + 32 764 characters and a terminator are 32 768 characters, or 65 536 bytes: exactly the
  // limit for a path.
  std::wstring path = L"C:\\" + std::wstring(32764, L'x');  // 32 767 characters
  // With its terminator this is 32 769 characters, 65 538 bytes, two over the limit.
  std::wstring account(32768, L'a');
  EXPECT_EQ(SendCopy(CopyPluginCommand, plugin.data(), static_cast<DWORD>(plugin.size() + 1)), 1);
  EXPECT_EQ(SendCopy(CopyEditShot, path.c_str(), static_cast<DWORD>((path.size() + 1) * 2 + 2)), 1);
  EXPECT_EQ(SendCopy(CopyGoogleAccount, account.c_str(), static_cast<DWORD>((account.size() + 1) * 2)), 1);
  // Plugin and editor calls run after the send has returned, so the list proves something only
  // once the queue has been worked off.
  Drain();
  EXPECT_TRUE(rec.calls.empty());

  EXPECT_EQ(SendCopy(CopyPluginCommand, plugin.data(), static_cast<DWORD>(plugin.size())), 1);
  EXPECT_EQ(SendCopy(CopyEditShot, path.c_str(), static_cast<DWORD>((path.size() + 1) * 2)), 1);
  Drain();
  // Stops here on a wrong count, since the next lines index the list. The full text is compared,
  // which also shows that data at the limit is not cut short.
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0], "PluginFromShell " + plugin);
  EXPECT_EQ(rec.calls[1], "OpenEditor " + Narrow(path));
  g_notch.googleAccounts.clear();
}

TEST_F(NotchMain, EditorAndPluginCodesRunOnlyAfterTheSenderHasItsAnswer) {
  // The five sends are answered at once and leave the list empty. After Drain the first three
  // appear in the order they were sent; the empty path and the null plugin data add nothing.
  rec.calls.clear();
  std::wstring video = L"C:\\v\\clip.mp4";
  std::wstring shot = L"C:\\s\\shot 1.png";
  std::string json = R"({"type":"page"})";
  EXPECT_EQ(SendCopy(CopyEditVideo, video.c_str(), static_cast<DWORD>((video.size() + 1) * 2)), 1);
  EXPECT_EQ(SendCopy(CopyEditShot, shot.c_str(), static_cast<DWORD>((shot.size() + 1) * 2)), 1);
  EXPECT_EQ(SendCopy(CopyPluginCommand, json.data(), static_cast<DWORD>(json.size())), 1);
  EXPECT_EQ(SendCopy(CopyEditShot, L"\0", 2), 1) << "an empty path opens nothing";
  EXPECT_EQ(SendCopy(CopyPluginCommand, nullptr, 5), 1);
  EXPECT_TRUE(rec.calls.empty()) << "nothing runs inside the send";
  Drain();
  EXPECT_EQ(rec.calls, (Calls{"OpenVideoEditor C:\\v\\clip.mp4", "OpenEditor C:\\s\\shot 1.png",
                              "PluginFromShell " + json}));
}

// Add returns true only when the caller has to post a pass that will empty the inbox. While a pass
// is pending it returns false, so many messages share one post.
TEST(NotchPluginInbox, KeepsTheNewest256AndAsksForOnePassAtATime) {
  notch::PluginInbox inbox;
  size_t passes = 0;
  // Of 300 messages only the first asks for a pass. The inbox holds 256, so the 44 oldest, "0" to
  // "43", are dropped and "44" is now at the front.
  for (int i = 0; i < 300; ++i)
    if (inbox.Add(std::to_string(i))) ++passes;
  EXPECT_EQ(passes, 1u);
  EXPECT_EQ(inbox.Size(), notch::PluginInbox::kMax);
  EXPECT_EQ(inbox.Dropped(), 300u - notch::PluginInbox::kMax);
  // Take empties the inbox and ends the pending pass, which is why the next Add returns true
  // again.
  std::deque<std::string> taken = inbox.Take();
  ASSERT_EQ(taken.size(), 256u);
  EXPECT_EQ(taken.front(), "44") << "the oldest go first";
  EXPECT_EQ(taken.back(), "299");
  EXPECT_EQ(inbox.Size(), 0u);
  EXPECT_TRUE(inbox.Add("a")) << "after a pass took them, the next message posts again";
  EXPECT_FALSE(inbox.Add("b"));
  // "a" asked for a pass and "b" relied on it. If that pass could not be posted, PassLost forgets
  // it, so "c" asks for a new one and the messages do not wait for good.
  inbox.PassLost();
  EXPECT_TRUE(inbox.Add("c")) << "a pass that never ran does not block the inbox";
}

// A flood of plugin messages posts one pass, not one closure each: a closure
// posted after it still runs, and the pass hands over the newest messages.
TEST_F(NotchMain, AFloodOfPluginMessagesLeavesRoomForOtherPosts) {
  rec.calls.clear();
  // Windows lets a queue hold 10 000 posted messages by default, so one post for each of these
  // would leave no room for anything else.
  for (int i = 0; i < 10000; ++i) {
    const std::string json = "{\"n\":" + std::to_string(i) + "}";
    ASSERT_EQ(SendCopy(CopyPluginCommand, json.data(), static_cast<DWORD>(json.size())), 1);
  }
  bool ran = false;
  // The closure writes to a local variable by reference, so it has to run before the test returns;
  // Drain sees to that.
  PostToUi([&] { ran = true; });
  Drain();
  EXPECT_TRUE(ran) << "a card posted after the flood still arrives";
  // The 256 newest of 10 000 messages are numbers 9744 to 9999, handed over with the oldest of
  // them first.
  ASSERT_EQ(rec.calls.size(), notch::PluginInbox::kMax);
  EXPECT_EQ(rec.calls.front(), "PluginFromShell {\"n\":" + std::to_string(10000 - 256) + "}");
  EXPECT_EQ(rec.calls.back(), "PluginFromShell {\"n\":9999}");
}

TEST_F(NotchMain, ABurstOfSettingsChangesReArmsTheTimerAndReloadsOnceInOrder) {
  // The order is part of the check. The timer is killed first because a window timer repeats until
  // it is killed, and the configuration is loaded before the steps that apply it.
  const Calls reload = {"KillTimer 1",     "LoadConfig",     "ApplyLogging",     "ApplySettings",
                        "ReloadRules",     "ApplyClipboard", "ApplyScreenshots", "ApplyGitHub",
                        "ReconfigureGoogle", "ScheduleIdleDrop", "RedrawAll"};
  for (bool ready : {false, true}) {
    app.graphicsReady = ready;
    rec.calls.clear();
    // Setting a timer with the same id replaces the old one, so each message starts the 350 ms
    // again and the reload waits for the end of the burst.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Send(MsgSettingsChanged), 0);
    EXPECT_EQ(rec.calls, Calls(3, "SetTimer 1 350"));
    rec.calls.clear();
    Send(WM_TIMER, notch::kTimerSettings);
    Calls expected = reload;
    // With graphics ready the theme joins as the fourth step, index 3: after ApplyLogging and
    // before ApplySettings.
    if (ready) expected.insert(expected.begin() + 3, "ApplyTheme");
    EXPECT_EQ(rec.calls, expected) << "graphics ready: " << ready;
  }
  // The flag was set by hand with no graphics made for it, so it is put back before TearDown shuts
  // the App down.
  app.graphicsReady = false;
}

TEST_F(NotchMain, WithRealTimersABurstReloadsOnce) {
  rec.realTimers = true;
  rec.calls.clear();
  // Three messages, each handled (it re-arms the 350-ms timer) before the
  // next is posted.
  for (size_t i = 1; i <= 3; ++i) {
    PostMessageW(main, MsgSettingsChanged, 0, 0);
    // Waits for this message's own timer call, so the three are handled one by one and not merged
    // into a single wait.
    desk::PumpUntil([&] { return rec.Count("SetTimer 1 350") >= i; }, qvtest::Deadline(5000));
  }
  ASSERT_TRUE(desk::PumpUntil([&] { return rec.Count("LoadConfig") > 0; }, qvtest::Deadline(10000)));
  // A timer left running would fire again before a 1200-ms timer set now.
  notchtest::PumpUntilTimerFired(1200);
  // A 350 ms timer that was not killed would have had time to fire about three more times by now,
  // each with another LoadConfig.
  EXPECT_EQ(rec.Count("LoadConfig"), 1u);
  EXPECT_EQ(rec.Count("RedrawAll"), 1u);
}

// Sent twice to show that each run arms the next: 12 × 60 × 60 × 1000 = 43 200 000 ms, in place of
// the first 45 s. The timer goes on with AutoUpdate off, so switching it on later needs no
// restart.
TEST_F(NotchMain, UpdateTimerRunsEveryTwelveHoursAndChecksOnlyWhenAsked) {
  for (uint8_t autoUpdate : {1, 0}) {
    g_config.AutoUpdate = autoUpdate;
    rec.calls.clear();
    Send(WM_TIMER, notch::kTimerUpdate);
    Send(WM_TIMER, notch::kTimerUpdate);
    Calls once = {"KillTimer 9", "SetTimer 9 43200000"};
    if (autoUpdate) once.push_back("StartUpdateCheck");
    Calls expected = once;
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(rec.calls, expected) << "AutoUpdate " << int(autoUpdate);
  }
}

TEST_F(NotchMain, EveryOtherRowReachesItsOperation) {
  // Each row is one message with lParam 0, the answer it must get and the complete list of calls.
  // For WM_HOTKEY and WM_TIMER, wParam is the id. An empty list means that the message is answered
  // and nothing else happens.
  struct Case {
    const char* name;
    UINT msg;
    WPARAM wParam;
    LRESULT result;
    Calls expected;
  } cases[] = {
      {"query end session", WM_QUERYENDSESSION, 0, 1, {}},
      {"end session 0", WM_ENDSESSION, 0, 0, {}},
      {"quit", MsgQuit, 0, 0, {"Quit"}},
      {"hot key 1", WM_HOTKEY, 1, 0, {"StartScrollShot"}},
      {"hot key 2", WM_HOTKEY, 2, 0, {"StartShot"}},
      {"hot key 3", WM_HOTKEY, 3, 0, {"StartVideo"}},
      {"hot key 4", WM_HOTKEY, 4, 0, {}},
      {"clipboard", WM_CLIPBOARDUPDATE, 0, 0, {"ClipboardUpdate"}},
      {"null closure", MsgRunOnUi, 0, 0, {}},
      {"demo card", MsgDemoCard, 0, 0, {"ShowDemo"}},
      {"gmail login", MsgGmailLogin, 0, 0, {"ConnectGoogle gmail"}},
      {"google login", MsgGoogleLogin, 0, 0, {"ConnectGoogle"}},
      {"gmail logout: every account", MsgGmailLogout, 0, 0, {"DisconnectGoogle "}},
      {"vault button down", MsgVaultZoneButton, 1, 0, {"VaultZoneButton down"}},
      {"vault button up", MsgVaultZoneButton, 0, 0, {"VaultZoneButton up"}},
      {"timer 4 idle", WM_TIMER, 4, 0, {"EnsureResting", "ScheduleIdleDrop"}},
      {"timer 5", WM_TIMER, 5, 0, {"VaultZoneTimer 5"}},
      {"timer 6", WM_TIMER, 6, 0, {"VaultZoneTimer 6"}},
      {"timer 7", WM_TIMER, 7, 0, {"KillTimer 7", "OnTimerExpired"}},
      {"timer 8", WM_TIMER, 8, 0, {"MeetingTick"}},
      {"timer 11", WM_TIMER, 11, 0, {"HoverOpen"}},
      {"timer 31", WM_TIMER, 31, 0, {"TrackPluginPages"}},
      {"timer 41", WM_TIMER, 41, 0, {"CheckNotificationService"}},
      {"timer 3", WM_TIMER, 3, 0, {"KillTimer 3", "EnsureResting"}},
      {"unknown timer", WM_TIMER, 99, 0, {}},
  };
  // The list is compared right after the send, without Drain, so these operations run inside the
  // message itself.
  for (const Case& c : cases) {
    rec.calls.clear();
    EXPECT_EQ(Send(c.msg, c.wParam), c.result) << c.name;
    EXPECT_EQ(rec.calls, c.expected) << c.name;
  }
  EXPECT_TRUE(IsWindow(main)) << "session end with wParam 0 leaves the notch running";

  // In the table the idle notch went to rest before the drop was scheduled again; a busy one only
  // schedules it again and so tries later.
  rec.idle = false;
  rec.calls.clear();
  Send(WM_TIMER, notch::kTimerIdleDrop);
  EXPECT_EQ(rec.calls, Calls{"ScheduleIdleDrop"}) << "a busy notch keeps its drop";

  // Timer 3 with the test switch shows the demo card once.
  app.demoPending = true;
  // The pending demo takes the place of EnsureResting for this one tick, and the handler clears
  // the flag, so the next tick rests as usual.
  rec.calls.clear();
  Send(WM_TIMER, notch::kTimerResting);
  EXPECT_EQ(rec.calls, (Calls{"KillTimer 3", "ShowDemo"}));
  EXPECT_FALSE(app.demoPending);

  // 0x8007 runs only closures this process registered.
  int stranger = 0;
  rec.calls.clear();
  // The pointer leads to a plain int. Run as a closure it would crash the process, so a result of
  // 0 with the test still going is the check.
  EXPECT_EQ(Send(MsgRunOnUi, 0, reinterpret_cast<LPARAM>(&stranger)), 0);
  bool ran = false;
  // A closure registered through PostToUi still runs through the same queue after the stranger was
  // ignored.
  PostToUi([&] { ran = true; });
  EXPECT_TRUE(desk::PumpUntil([&] { return ran; }, qvtest::Deadline(10000)));

  // Display changes reload the settings after the message returned.
  rec.calls.clear();
  // wParam carries the colour depth and lParam the width and height. The reload is posted, so the
  // list stays empty until Drain, and it has two steps, not the whole settings reload.
  EXPECT_EQ(Send(WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080)), 0);
  EXPECT_TRUE(rec.calls.empty());
  Drain();
  EXPECT_EQ(rec.calls, (Calls{"LoadConfig", "ApplySettings"}));
}

// Only the first two of the four codes play something: locking gives category 8 and unlocking 9.
// Logon and remote connect must add no line.
TEST_F(NotchMain, LockAndUnlockPlayLogoutThenLogin) {
  rec.calls.clear();
  // Wine sends no session changes itself: post what Windows would.
  for (WPARAM code : {WTS_SESSION_LOCK, WTS_SESSION_UNLOCK, WTS_SESSION_LOGON, WTS_REMOTE_CONNECT})
    PostMessageW(main, WM_WTSSESSION_CHANGE, code, 1);
  Drain();
  EXPECT_EQ(rec.calls, (Calls{"PlayCategory 8", "PlayCategory 9"}));
}

TEST_F(NotchMain, SessionEndAndQuitShutDownOnce) {
  // EndProcess is only recorded here, so the test lives on and can see that the window was gone by
  // the time the send returned.
  Send(WM_ENDSESSION, 1);
  EXPECT_EQ(rec.calls.back(), "EndProcess");
  EXPECT_FALSE(IsWindow(main)) << "the session end shut the notch down before ending the process";
  EXPECT_EQ(::NotchMainWindow(), nullptr);
  // The loop's own shutdown after WM_QUIT then finds nothing to do.
  g_notch.cards.push_back(NotchCard{});
  app.Shutdown();
  EXPECT_EQ(g_notch.cards.size(), 1u);
  // And a session end after the quit's shutdown only ends the process.
  rec.calls.clear();
  // The window no longer exists, so the handler is called directly. The exact list shows that no
  // shutdown step is repeated.
  app.Handle(nullptr, WM_ENDSESSION, 1, 0);
  EXPECT_EQ(rec.calls, Calls{"EndProcess"});
  EXPECT_EQ(g_notch.cards.size(), 1u);
}

// The exact list also shows that a busy tick adds no release call. Icons are trimmed with a limit
// of 900 seconds, which is 15 minutes.
TEST_F(NotchMain, TickRunsItsStepsInOrder) {
  rec.idle = false;
  rec.calls.clear();
  Send(WM_TIMER, notch::kTimerTick);
  EXPECT_EQ(rec.calls, (Calls{"MediaTick", "RaiseWindows", "ToastPopupUpkeep", "TrimIcons 900"}));
}

// Each tick also records its ordinary steps. This keeps only the four release calls, in their
// order and with repeats, so a second release would show.
Calls Releases(const Calls& calls) {
  Calls out;
  for (const std::string& c : calls)
    if (c == "ReleaseGraphics" || c == "ShutdownIcons" || c == "ReleaseDevices" || c == "TrimWorkingSet")
      out.push_back(c);
  return out;
}

// Looks for the text anywhere, so whatever the log writes in front of it on the same line does not
// matter.
size_t CountLines(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

TEST_F(NotchMain, SevenIdleTicksInARowReleaseTheGraphicsOnce) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  // The hook is what makes the graphics ready for the App; without it there would be nothing to
  // release.
  ASSERT_TRUE(g_notch.graphicsHook());
  ASSERT_TRUE(app.graphicsReady);
  // Sets what IsIdle will answer, then sends the tick directly, so the seven ticks need no real
  // waiting.
  auto tick = [&](bool idle) {
    rec.idle = idle;
    Send(WM_TIMER, notch::kTimerTick);
  };

  // Six idle ticks and a busy one start the count again.
  rec.calls.clear();
  // Twelve idle ticks in all, but no more than six in a row, since the busy one sets the count
  // back to zero.
  for (int i = 0; i < 6; ++i) tick(true);
  tick(false);
  for (int i = 0; i < 6; ++i) tick(true);
  EXPECT_TRUE(Releases(rec.calls).empty());

  // Without TrimMemory the seventh in a row keeps everything.
  g_config.TrimMemory = 0;
  // These are the seventh and eighth idle ticks in a row, enough to release if TrimMemory were on.
  tick(true);
  tick(true);
  EXPECT_TRUE(Releases(rec.calls).empty());
  EXPECT_TRUE(app.graphicsReady);

  // Reset the count and run seven in a row with it on.
  tick(false);
  // Switched on only after the busy tick above, so the idle ticks already counted cannot set off
  // an early release.
  g_config.TrimMemory = 1;
  LogInit(L"notch");
  SetLogging(true);
  std::string line = "notch: idle, graphics released";
  // The log may already hold this line from an earlier run, so the test compares against the count
  // from before instead of expecting one.
  size_t before = CountLines(qvtest::ReadFileBytes(LogPath()), line);
  // From here the releases are real, because the checks below ask Gfx itself and not just the
  // recorded calls.
  rec.realGraphics = true;
  rec.calls.clear();
  for (int i = 0; i < 6; ++i) tick(true);
  EXPECT_TRUE(Releases(rec.calls).empty());
  tick(true);
  // The working set is trimmed last, after the graphics, icons and devices have given up their
  // memory.
  EXPECT_EQ(Releases(rec.calls), (Calls{"ReleaseGraphics", "ShutdownIcons", "ReleaseDevices", "TrimWorkingSet"}));
  EXPECT_FALSE(app.graphicsReady);
  EXPECT_FALSE(Gfx::Get().IsReady());
  // Idle ticks eight to twelve: the list still has the four calls of the first release and the log
  // just one new line.
  for (int i = 0; i < 5; ++i) tick(true);
  EXPECT_EQ(Releases(rec.calls).size(), 4u) << "released once";
  EXPECT_EQ(CountLines(qvtest::ReadFileBytes(LogPath()), line), before + 1);
  SetLogging(false);

  // The next card asks the controller's hook for graphics: they come back.
  ASSERT_TRUE(g_notch.graphicsHook());
  EXPECT_TRUE(app.graphicsReady);
  EXPECT_TRUE(Gfx::Get().IsReady());
}

TEST_F(NotchMain, DemoMediaTogglesBetweenTheSongAndNothing) {
  rec.calls.clear();
  Send(MsgDemoMedia);
  EXPECT_TRUE(app.mediaDemo);
  ASSERT_EQ(rec.calls, Calls{"OnMedia Canci\xC3\xB3n de prueba"});
  // A reference to the recorder's field, not a copy, so these checks have to come before the
  // second send overwrites it.
  const MediaState& on = rec.lastMedia;
  EXPECT_EQ(on.artist, L"Artista de prueba");
  EXPECT_EQ(on.album, L"\u00C1lbum de prueba");
  EXPECT_TRUE(on.hasSession);
  EXPECT_TRUE(on.playing);
  // 42 seconds into a song of 3:35, that is 215 seconds.
  EXPECT_EQ(on.positionMs, 42000);
  EXPECT_EQ(on.durationMs, 215000);
  EXPECT_GT(on.sampledAt, 0);
  ASSERT_TRUE(on.artwork);
  EXPECT_EQ(on.artwork->width, 192);

  Send(MsgDemoMedia);
  EXPECT_FALSE(app.mediaDemo);
  // The same object as before, now holding the empty state of the second send.
  const MediaState& off = rec.lastMedia;
  EXPECT_TRUE(off.title.empty());
  EXPECT_FALSE(off.hasSession);
  EXPECT_FALSE(off.playing);
  EXPECT_FALSE(off.artwork);
}

TEST(NotchDemo, ArtworkFollowsItsGradient) {
  auto art = notch::DemoArtwork();
  ASSERT_EQ(art->width, 192);
  ASSERT_EQ(art->height, 192);
  ASSERT_EQ(art->pixels.size(), 192u * 192u);
  // The points show which way each channel runs. From x 0 to 96 to 191 red climbs from 60 to 135
  // to 209 and blue falls from 200 to 155 to 111; green follows y alone, from 40 to 129.
  struct Case {
    int x, y;
    uint32_t r, g, b;
  } cases[] = {{0, 0, 60, 40, 200}, {96, 0, 135, 40, 155}, {191, 191, 209, 129, 111}, {0, 191, 60, 129, 200}};
  for (const Case& c : cases) {
    // Pixels lie row by row, 192 to a row, with alpha in the top byte and then red, green and
    // blue.
    uint32_t p = art->pixels[static_cast<size_t>(c.y) * 192 + c.x];
    EXPECT_EQ(p >> 24, 255u) << c.x << "," << c.y;
    EXPECT_EQ((p >> 16) & 0xFF, c.r) << c.x << "," << c.y;
    EXPECT_EQ((p >> 8) & 0xFF, c.g) << c.x << "," << c.y;
    EXPECT_EQ(p & 0xFF, c.b) << c.x << "," << c.y;
  }
}

SYSTEMTIME At(int year, int month, int day, int hour, int minute, int second = 0) {
  return qvtest::MakeTime(year, month, day, hour, minute, second);
}

// A fixed layout, so times compare as text and can be cut: the first 10 characters are the date,
// and the time starts at position 11.
std::string Text(const SYSTEMTIME& t) {
  char buf[32];
  snprintf(buf, sizeof(buf), "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond);
  return buf;
}

TEST(NotchDemo, AgendaEventsTasksAndMail) {
  // The rows cross the borders where date sums go wrong. 23:58 on 31 December plus four minutes
  // falls in the next year, and three days before 1 March 2026 is 26 February. The first row has
  // 30 seconds on the clock, and the meeting still starts on the full minute, 10:04:00.
  struct Case {
    SYSTEMTIME now;
    const char* meetingStart;
    const char* meetingEnd;
    const char* delivery;  // +2 days at 10:00
    const char* retro;     // -3 days at 15:00
  } cases[] = {
      {At(2026, 3, 10, 10, 0, 30), "2026-03-10 10:04:00", "2026-03-10 11:04:00", "2026-03-12 10:00:00",
       "2026-03-07 15:00:00"},
      {At(2026, 12, 31, 23, 58), "2027-01-01 00:02:00", "2027-01-01 01:02:00", "2027-01-02 10:00:00",
       "2026-12-28 15:00:00"},
      {At(2026, 3, 1, 23, 30), "2026-03-01 23:34:00", "2026-03-02 00:34:00", "2026-03-03 10:00:00",
       "2026-02-26 15:00:00"},
  };
  const uint32_t colours[8] = {3389049, 4359668, 16011550, 9315498, 4359668, 16011550, 3389049, 236517};
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.now));
    notch::DemoAgenda agenda = notch::BuildDemoAgenda(c.now);
    ASSERT_FALSE(agenda.account.empty());

    ASSERT_EQ(agenda.tasks.size(), 9u);
    // Ids run from t0 to t8, and only the first two tasks are overdue.
    for (size_t i = 0; i < 9; ++i) {
      EXPECT_EQ(agenda.tasks[i].id, "t" + std::to_string(i));
      EXPECT_EQ(agenda.tasks[i].listId, "l");
      EXPECT_EQ(agenda.tasks[i].account, agenda.account);
      EXPECT_EQ(agenda.tasks[i].overdue, i < 2) << i;
      EXPECT_FALSE(agenda.tasks[i].title.empty());
    }
    // Finds a task by its title, so the check does not depend on its place in the list.
    auto hasTask = [&](const wchar_t* title) {
      return std::any_of(agenda.tasks.begin(), agenda.tasks.end(), [&](const TaskItem& t) { return t.title == title; });
    };
    EXPECT_TRUE(hasTask(L"Revisar el reporte de ventas"));
    EXPECT_TRUE(hasTask(L"Pagar el dominio"));
    EXPECT_TRUE(hasTask(L"Cerrar sprint"));

    const auto& ev = agenda.events;
    ASSERT_EQ(ev.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
      EXPECT_EQ(ev[i].id, "e" + std::to_string(i));
      EXPECT_EQ(ev[i].calendarName, L"Prueba");
      EXPECT_EQ(ev[i].account, agenda.account);
      EXPECT_EQ(ev[i].color, colours[i]) << i;
    }
    // The fixed events keep to the date of the given time, whatever its hour: at 23:58 the 09:30
    // event is still today's.
    std::string today = Text(c.now).substr(0, 10);
    EXPECT_TRUE(ev[0].allDay);
    EXPECT_EQ(Text(ev[0].start), today + " 00:00:00");
    EXPECT_EQ(Text(ev[0].end), today + " 12:00:00");
    EXPECT_EQ(ev[1].title, L"Daily del equipo");
    EXPECT_EQ(Text(ev[1].start), today + " 09:30:00");
    EXPECT_EQ(Text(ev[1].end), today + " 10:30:00");
    EXPECT_EQ(ev[2].title, L"Almuerzo con cliente");
    EXPECT_EQ(Text(ev[2].end), today + " 14:00:00");
    EXPECT_EQ(ev[3].title, L"Revisi\u00F3n de arquitectura");
    EXPECT_EQ(Text(ev[3].start), today + " 16:00:00");
    EXPECT_EQ(ev[4].title, L"Entrega de la demo");
    EXPECT_EQ(Text(ev[4].start), c.delivery);
    EXPECT_EQ(ev[5].title, L"Retrospectiva");
    EXPECT_EQ(Text(ev[5].start), c.retro);
    EXPECT_EQ(ev[6].title, L"Viaje");
    EXPECT_TRUE(ev[6].allDay);
    // Only the time of day is compared for this event, not its date.
    EXPECT_EQ(Text(ev[6].end).substr(11), "12:00:00");
    EXPECT_EQ(ev[7].title, L"Reuni\u00F3n de prueba");
    EXPECT_FALSE(ev[7].allDay);
    EXPECT_EQ(Text(ev[7].start), c.meetingStart) << "four minutes ahead, possibly tomorrow";
    EXPECT_EQ(Text(ev[7].end), c.meetingEnd) << "one hour after its start";
    EXPECT_FALSE(ev[7].meetingLink.empty());
    EXPECT_EQ(ev[7].response, L"needsAction");
    // Only the last event has a meeting link; the other seven must have none.
    for (size_t i = 0; i < 7; ++i) EXPECT_TRUE(ev[i].meetingLink.empty()) << i;

    EXPECT_EQ(agenda.mail.id, "fake");
    EXPECT_EQ(agenda.mail.subject, L"Reuni\u00F3n del jueves");
    EXPECT_EQ(agenda.mail.snippet,
              L"Hola, te escribo para confirmar la hora de la reuni\u00F3n de esta semana\u2026");
  }
}

TEST_F(NotchMain, DemoAgendaGoesToTheControllerWithTheDemoAccountAlone) {
  rec.calls.clear();
  EXPECT_EQ(Send(MsgDemoAgenda), 0);
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Built a moment after the message was handled, so its times may differ. Only the account is
  // taken from it, which keeps the comparison steady.
  notch::DemoAgenda agenda = notch::BuildDemoAgenda(now);
  EXPECT_EQ(rec.calls, (Calls{"SetGoogleAccounts " + Narrow(agenda.account) + " tasks calendar", "OnEvents 8",
                              "OnTasks 9", "OnMail fake"}));
  ASSERT_EQ(rec.lastEvents.size(), 8u);
  EXPECT_EQ(rec.lastEvents[7].response, L"needsAction");

  // The real target replaces the controller's account list.
  g_notch.googleAccounts = {L"someone@else.es", L"two@else.es"};
  g_notch.tasksWanted = g_notch.calendarWanted = false;
  // Calls the App's own targets directly, past the recorder, which would only write the call down.
  app.ownTargets.SetGoogleAccounts({agenda.account}, true, true);
  EXPECT_EQ(g_notch.googleAccounts, std::vector<std::wstring>{agenda.account});
  EXPECT_TRUE(g_notch.tasksWanted);
  EXPECT_TRUE(g_notch.calendarWanted);
  // The list lives in the global g_notch, and TearDown itself empties only the cards.
  g_notch.googleAccounts.clear();
}

// Unknown codes, here 77 and 0, get the 64 KiB limit that paths and accounts have; only plugin
// messages may reach 256 KiB.
TEST(NotchCopyData, LimitPerCode) {
  struct Case {
    ULONG_PTR code;
    size_t limit;
  } cases[] = {
      {CopyGoogleAccount, 65536},
      {CopyEditVideo, 65536},  // 32 767 characters and the terminator
      {CopyEditShot, 65536},
      {CopyPluginCommand, 262144},
      {77, 65536},
      {0, 65536},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(notch::CopyDataLimit(c.code), c.limit) << c.code;
    // One byte longer than the limit, so both sizes below describe memory that is really there.
    std::vector<char> bytes(c.limit + 1, 'a');
    COPYDATASTRUCT at{c.code, static_cast<DWORD>(c.limit), bytes.data()};
    COPYDATASTRUCT over{c.code, static_cast<DWORD>(c.limit + 1), bytes.data()};
    EXPECT_TRUE(notch::CopyDataFits(&at)) << c.code;
    EXPECT_FALSE(notch::CopyDataFits(&over)) << c.code;
  }
  EXPECT_FALSE(notch::CopyDataFits(nullptr));
}

TEST(NotchCopyData, TextAndBytes) {
  // Five characters, 10 bytes. The two zeros at the end go and the one between the letters stays,
  // which leaves three characters.
  std::wstring text(L"a\0b\0\0", 5);
  COPYDATASTRUCT cds{1, 10, text.data()};
  EXPECT_EQ(notch::CopyDataText(&cds), std::wstring(L"a\0b", 3)) << "only trailing zeros go";
  // One byte is less than a wide character, so the text is empty. The byte reader still returns
  // it: the low byte of 'a' comes first in memory.
  cds.cbData = 1;
  EXPECT_EQ(notch::CopyDataText(&cds), L"");
  EXPECT_EQ(notch::CopyDataBytes(&cds), std::string("a", 1));
  cds.cbData = 0;
  EXPECT_EQ(notch::CopyDataBytes(&cds), "");
  // A size with no data behind it must give an empty result, not a read through the null pointer.
  cds.lpData = nullptr;
  cds.cbData = 8;
  EXPECT_EQ(notch::CopyDataText(&cds), L"");
  EXPECT_EQ(notch::CopyDataBytes(&cds), "");
  EXPECT_EQ(notch::CopyDataText(nullptr), L"");
}

}  // namespace
