// The real Quorvane.exe --notch reading this session's notification database
// (the test SQLite in system32, a database written like Windows' own): the
// baseline and replay, live toasts and removals, and no library at all.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <functional>

#include <memory>
#include <string>

#include "base/ini_file.h"
#include "config/config.h"
#include "notch/notifications/notif_db_fixture.h"
#include "notch/notifications/database_watch.h"
#include "support/desktop_support.h"
#include "notch/notch_test_waits.h"

namespace {

bool ProcessRunning(const wchar_t* image) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W pe{};
  pe.dwSize = sizeof(pe);
  bool found = false;
  for (BOOL ok = Process32FirstW(snap, &pe); ok && !found; ok = Process32NextW(snap, &pe))
    found = _wcsicmp(pe.szExeFile, image) == 0;
  CloseHandle(snap);
  return found;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class NotifRun : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::KillAllQuorvane();
    dir = qvtest::NewTempDir(L"notifrun");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    logPath = dir + L"\\Quorvane.log";
    folder = NotificationsFolder();
    ASSERT_FALSE(folder.empty());
    notiftest::MakeNotificationsFolder(folder);
    database = folder + L"\\wpndatabase.db";
    for (const wchar_t* ext : {L"", L"-wal", L"-shm"}) DeleteFileW((database + ext).c_str());
    SetEnvironmentVariableW(L"NOTCH_LOG", L"1");
  }
  void TearDown() override {
    qvtest::KillAllQuorvane();
    SetEnvironmentVariableW(L"NOTCH_LOG", nullptr);
    SetEnvironmentVariableW(L"NOTCH_REPLAY", nullptr);
    writer.Close();
    for (const wchar_t* ext : {L"", L"-wal", L"-shm"}) DeleteFileW((database + ext).c_str());
    notiftest::InstallSqlite();
    qvtest::RemoveTree(dir);
  }
  std::string Log() const { return qvtest::ReadFileBytes(logPath); }
  // Waits up to Deadline(ms) for the line in the notch's log.
  bool LogHas(const std::string& line, DWORD ms = 15000) {
    return desk::PumpUntil([&] { return Log().find(line) != std::string::npos; }, qvtest::Deadline(ms));
  }
  void WriteFixture() {
    ASSERT_TRUE(notiftest::InstallSqlite());
    ASSERT_TRUE(writer.Open(database));
    ASSERT_TRUE(writer.MakeFixture());
  }
  void StartNotch() {
    notch = std::make_unique<qvtest::Process>(qvtest::Start(exe, L"--notch"));
    ASSERT_TRUE(desk::PumpUntil(
        [&] { return qvtest::FindWindowOf(L"Notch.Main", notch->pid) != nullptr; }, qvtest::StartDeadline()))
        << Log();
  }
  void Quit() {
    EXPECT_EQ(qvtest::Run(exe, L"--notch --quit"), 0);
    EXPECT_EQ(notch->Wait(15000), 0) << Log();
  }
  bool CardShown() const {
    HWND w = qvtest::FindWindowOf(L"Notch.Window", notch->pid);
    return w && IsWindowVisible(w);
  }
  // The visible notch window once its region is the 400-px card panel: a
  // window's start.
  HWND WaitCardPanel() {
    HWND w = nullptr;
    desk::PumpUntil([&] {
      w = qvtest::FindWindowOf(L"Notch.Window", notch->pid);
      if (!w || !IsWindowVisible(w)) return false;
      RECT r{};
      desk::RegionBox(w, &r);
      return std::abs(r.left - 116) <= 1 && std::abs(r.right - 524) <= 1;
    }, qvtest::StartDeadline());
    return w;
  }

  desk::SettingsGuard settings;
  // notch.ini set aside: the notch starts with a fresh one.
  desk::FileSetAside notchIni{Config::DataDir() + L"\\notch.ini"};
  const std::wstring ini = notchIni.Path();
  std::wstring dir, exe, logPath, folder, database;
  notiftest::WpnDb writer;
  std::unique_ptr<qvtest::Process> notch;
};

TEST_F(NotifRun, ReplayShowsTheLastThreeToastsOfTheDatabase) {
  WriteFixture();
  writer.Close();
  SetEnvironmentVariableW(L"NOTCH_REPLAY", L"3");
  StartNotch();
  SetEnvironmentVariableW(L"NOTCH_REPLAY", nullptr);
  ASSERT_TRUE(LogHas("notch: toast 18 from Fabrikam.Backup has no text, skipped")) << Log();
  Quit();
  std::string log = Log();
  EXPECT_NE(log.find("notch: notification watcher started ("), std::string::npos) << log;
  size_t baseline = log.find("notch: poll max=18 seen=0 live=5 fresh=0");
  size_t replay = log.find("notch: poll max=18 seen=2 live=5 fresh=3");
  EXPECT_NE(baseline, std::string::npos) << log;
  EXPECT_NE(replay, std::string::npos) << log;
  EXPECT_LT(baseline, replay);
  // Toasts 14 and 15 are the same legacy toast, stored as UTF-8 with its mark
  // and as UTF-16: they read alike.
  EXPECT_EQ(Count(log, "notch: toast 14 from Fabrikam.Backup (2 lines, 0 actions)"), 1u) << log;
  EXPECT_EQ(Count(log, "notch: toast 15 from Fabrikam.Backup (2 lines, 0 actions)"), 1u) << log;
  EXPECT_EQ(log.find("notch: toast 10 "), std::string::npos) << "older than the replayed three";
}

TEST_F(NotifRun, NewToastsShowAndTheirRemovalHidesTheCard) {
  WriteFixture();
  // The writer stays open: every row written from here on sits only in its
  // write-ahead log, as Windows' own rows do while it runs.
  StartNotch();
  ASSERT_TRUE(LogHas("notch: poll max=18 seen=0 live=5 fresh=0")) << Log();
  EXPECT_FALSE(CardShown()) << "toasts already there at start stay out";

  ASSERT_TRUE(writer.Insert(19, 1, "toast", notiftest::Fixture("toast1_chat.xml"), "'92187'", "'chat'",
                            notiftest::FileTimeNow()));
  ASSERT_TRUE(LogHas("notch: toast 19 from Contoso.Chat_8wekyb3d8bbwe!App (2 lines, 2 actions)")) << Log();
  EXPECT_TRUE(WaitCardPanel()) << "a Notch.Window shows the card";
  // The card went into the queue: its app's name is kept in notch.ini.
  EXPECT_TRUE(desk::PumpUntil(
      [&] { return !ReadIniString(ini, L"AppNames", L"Contoso.Chat_8wekyb3d8bbwe!App", L"").empty(); },
      qvtest::Deadline(15000)))
      << Log();
  EXPECT_GT(qvtest::ReadFileBytes(database + L"-wal").size(), 0u);

  ASSERT_TRUE(writer.Insert(20, 1, "toast", notiftest::Fixture("toast1_chat.xml"), "'late'", "'chat'",
                            notiftest::FileTimeNow(-25)));
  EXPECT_TRUE(LogHas("notch: toast 20 is old, skipped")) << Log();

  ASSERT_TRUE(writer.Delete(19));
  EXPECT_TRUE(LogHas("notch: poll max=20 seen=7 live=6 fresh=0")) << Log();
  // A notch window, where one is made for the card, closes with it.
  EXPECT_TRUE(desk::PumpUntil([&] { return !CardShown(); }, qvtest::Deadline(15000)))
      << "dismissed in Windows, gone here";

  // Windows' own popup appearing is seen by the notch (and wakes its source).
  std::wstring host = qvtest::CopyFromBin(L"qvtools.exe", dir);
  std::wstring shellHost = dir + L"\\ShellExperienceHost.exe";
  ASSERT_TRUE(MoveFileW(host.c_str(), shellHost.c_str()));
  qvtest::Process popup = qvtest::Start(shellHost, L"toast-popup 400 120 60");
  // Its start first; then the notch gets its usual time to see it.
  HWND popupWindow = nullptr;
  desk::PumpUntil(
      [&] { return (popupWindow = qvtest::FindWindowOf(L"Windows.UI.Core.CoreWindow", popup.pid)) != nullptr; },
      qvtest::StartDeadline());
  bool seen = LogHas("notch: native toast popup appeared 400x120", 8000);
  if (!seen) {
    // On a loaded machine Wine can lose another process's first event:
    // the popup shows itself once more (as Windows does with a new toast).
    constexpr UINT kPopupReshow = WM_APP + 40;  // qvtools: uncloak again
    if (popupWindow) PostMessageW(popupWindow, kPopupReshow, 0, 0);
    seen = LogHas("notch: native toast popup appeared 400x120");
  }
  EXPECT_TRUE(seen) << Log();
  Quit();
  EXPECT_EQ(Count(Log(), "notch: toast 19 from"), 1u);
}

TEST_F(NotifRun, ClickingAProtocolToastOnAFilePathOpensNothing) {
  WriteFixture();
  StartNotch();
  ASSERT_TRUE(LogHas("notch: poll max=18 seen=0 live=5 fresh=0")) << Log();
  const std::string xml =
      "<toast launch=\"file:///C:/windows/system32/notepad.exe\" activationType=\"protocol\">"
      "<visual><binding template=\"ToastGeneric\"><text>Informe listo</text>"
      "<text>Pulsa para abrirlo</text></binding></visual></toast>";
  ASSERT_TRUE(writer.Insert(19, 1, "toast", xml, "'file'", "'chat'", notiftest::FileTimeNow()));
  ASSERT_TRUE(LogHas("notch: toast 19 from Contoso.Chat_8wekyb3d8bbwe!App (2 lines, 0 actions)")) << Log();
  HWND w = WaitCardPanel();
  ASSERT_TRUE(w) << Log();
  RECT wr{};
  GetWindowRect(w, &wr);
  // The card's body, left of its controls and below its top edge.
  const int x = wr.left + 220, y = wr.top + 50;
  const std::string activated = "notch: activate Contoso.Chat_8wekyb3d8bbwe!App action=-1 protocol=1";
  EXPECT_TRUE(notchtest::ClickUntil(POINT{x, y}, [&] { return Log().find(activated) != std::string::npos; }))
      << Log();
  EXPECT_TRUE(LogHas("notch: not opening file:///C:/windows/system32/notepad.exe")) << Log();
  EXPECT_TRUE(desk::PumpUntil([&] { return !CardShown(); }, qvtest::Deadline(15000))) << "the clicked card goes";
  EXPECT_FALSE(ProcessRunning(L"notepad.exe"));
  Quit();
  EXPECT_EQ(Count(Log(), activated), 1u) << "one click, one activation";
}

// A megabyte of bare '&' and entities in one toast's attribute, and entities
// in its texts: the watcher reads it at once and goes on to the next toast,
// and the notch still answers and ends cleanly.
TEST_F(NotifRun, AMegabyteOfEntitiesIsReadAndTheWatcherGoesOn) {
  WriteFixture();
  StartNotch();
  ASSERT_TRUE(LogHas("notch: poll max=18 seen=0 live=5 fresh=0")) << Log();
  std::string launch(1u << 20, '&');
  for (size_t at = 0; at + 16 < launch.size(); at += 4096) launch.replace(at, 16, "&amp;&#x1F600;&l");
  std::string text;
  while (text.size() < 1000) text += "&&amp;&lt;b&gt;&#225;&";
  const std::string xml = "<toast launch=\"" + launch +
                          "\"><visual><binding template=\"ToastGeneric\"><text>Aviso &amp; m&#225;s</text>"
                          "<text>" + text + "</text></binding></visual></toast>";
  ASSERT_TRUE(writer.Insert(19, 1, "toast", xml, "'amps'", "'chat'", notiftest::FileTimeNow()));
  // Ordinary toasts behind it until the watcher has read one: a change that
  // lands while it still reads the long row can go unnoticed until the next.
  const std::string big = "notch: toast 19 from Contoso.Chat_8wekyb3d8bbwe!App (2 lines, 0 actions)";
  const std::string next = "notch: toast 2";
  uint64_t order = 20;
  bool read = false;
  while (!read && order < 30) {
    ASSERT_TRUE(writer.Insert(order++, 1, "toast", notiftest::Fixture("toast1_chat.xml"), "'next'", "'chat'",
                              notiftest::FileTimeNow()));
    read = LogHas(next, 3000) && LogHas(big, 100);
  }
  EXPECT_TRUE(read) << Log();
  HWND main = qvtest::FindWindowOf(L"Notch.Main", notch->pid);
  DWORD_PTR result = 0;
  EXPECT_TRUE(main && SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, qvtest::Deadline(10000),
                                          &result) && result == 1);
  Quit();
}

// A text line of a megabyte, of plain letters or of entities, as title and as
// body: the notch shows the card, takes it away when Windows drops it, shows
// the next toast, still answers and ends cleanly.
TEST_F(NotifRun, AMegabyteTextLineLeavesTheNotchRunning) {
  std::string plain(1u << 20, 'a');
  std::string entities;
  while (entities.size() < (1u << 20)) entities += "a&amp;&lt;b&gt;&#225;&#x1F600;&";
  struct Case {
    const char* name;
    const std::string& line;
  } cases[] = {{"plain", plain}, {"entities", entities}};
  WriteFixture();
  StartNotch();
  ASSERT_TRUE(LogHas("notch: poll max=18 seen=0 live=5 fresh=0")) << Log();
  // A change that lands while the watcher still reads a long row can go
  // unnoticed until the next: until the notch has seen what the test waits
  // for, a row it never reads (not XML) wakes it again.
  uint64_t unread = 1000;
  auto seenWithNudges = [&](const std::function<bool()>& seen) {
    for (int i = 0; i < 10; ++i) {
      if (desk::PumpUntil(seen, qvtest::Deadline(3000))) return true;
      if (!writer.Insert(unread++, 1, "badge", "<badge value=\"1\"/>", "NULL", "NULL", notiftest::FileTimeNow(),
                         "Binary"))
        return false;
    }
    return false;
  };
  uint64_t order = 19;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int titleOrBody = 0; titleOrBody < 2; ++titleOrBody) {
      const std::string xml =
          std::string("<toast><visual><binding template=\"ToastGeneric\"><text>") +
          (titleOrBody == 0 ? c.line : std::string("Aviso")) + "</text><text>" +
          (titleOrBody == 0 ? std::string("Cuerpo") : c.line) + "</text></binding></visual></toast>";
      const uint64_t big = order++;
      const std::string tag = "'big" + std::to_string(big) + "'";
      ASSERT_TRUE(writer.Insert(big, 1, "toast", xml, tag, "'chat'", notiftest::FileTimeNow()));
      const std::string read =
          "notch: toast " + std::to_string(big) + " from Contoso.Chat_8wekyb3d8bbwe!App (2 lines, 0 actions)";
      ASSERT_TRUE(seenWithNudges([&] { return Log().find(read) != std::string::npos; })) << Log();
      ASSERT_TRUE(WaitCardPanel()) << Log();
      // Gone from Windows, gone here: the card is laid out and painted on
      // its way out too.
      ASSERT_TRUE(writer.Delete(big));
      ASSERT_TRUE(seenWithNudges([&] { return !CardShown(); })) << Log();
      ASSERT_TRUE(notch->Running()) << Log();
    }
  }
  // The next toast shows.
  ASSERT_TRUE(writer.Insert(order, 1, "toast", notiftest::Fixture("toast1_chat.xml"), "'next'", "'chat'",
                            notiftest::FileTimeNow()));
  const std::string next =
      "notch: toast " + std::to_string(order) + " from Contoso.Chat_8wekyb3d8bbwe!App (2 lines, 2 actions)";
  EXPECT_TRUE(seenWithNudges([&] { return Log().find(next) != std::string::npos; })) << Log();
  EXPECT_TRUE(WaitCardPanel()) << Log();
  HWND main = qvtest::FindWindowOf(L"Notch.Main", notch->pid);
  DWORD_PTR result = 0;
  EXPECT_TRUE(main && SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, qvtest::Deadline(10000),
                                          &result) && result == 1);
  Quit();
}

TEST_F(NotifRun, WithoutTheLibraryTheFailureIsLoggedOnce) {
  ASSERT_TRUE(notiftest::RemoveSqlite());
  qvtest::WriteFileBytes(database, "x");
  StartNotch();
  ASSERT_TRUE(LogHas("notch: winsqlite3.dll not available")) << Log();
  // Every change of the database file is a new trigger.
  for (int i = 1; i <= 3; ++i) {
    qvtest::WriteFileBytes(database, std::string(static_cast<size_t>(i) + 1, 'x'));
    EXPECT_TRUE(desk::PumpUntil(
        [&] { return Count(Log(), "notch: notification directory changed") >= static_cast<size_t>(i); },
        qvtest::Deadline(15000)))
        << Log();
  }
  Quit();
  EXPECT_EQ(Count(Log(), "notch: winsqlite3.dll not available"), 1u) << Log();
}

}  // namespace
