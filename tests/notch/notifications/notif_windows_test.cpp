// The notification source against this session's Windows: the database read
// through the system's SQLite library (the test build in system32), the
// data-folder watch, and the notification service through the real service
// manager with a stand-in service.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "config/config.h"
#include "notch/app/messages.h"
#include "notch/notifications/notif_db_fixture.h"
#include "notch/notifications/database_watch.h"
#include "support/desktop_support.h"

namespace {

class NotifDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(notiftest::InstallSqlite());
    dir = qvtest::NewTempDir(L"wpndb");
    path = dir + L"\\wpndatabase.db";
  }
  void TearDown() override { qvtest::RemoveTree(dir); }
  std::wstring dir, path;
};

TEST_F(NotifDatabase, TheQueryReadsTheXmlRowsWithAHandlerInOrder) {
  notiftest::WpnDb db;
  ASSERT_TRUE(db.Open(path));
  ASSERT_TRUE(db.MakeFixture());
  NotifRead read = ReadNotificationDatabase(path);
  ASSERT_EQ(read.status, NotifReadStatus::Ok);
  std::vector<uint64_t> orders;
  std::vector<uint64_t> toasts;
  for (const NotifDbRow& row : read.rows) {
    orders.push_back(row.order);
    if (row.toast) toasts.push_back(row.order);
  }
  EXPECT_EQ(orders, (std::vector<uint64_t>{10, 11, 12, 13, 14, 15, 18}))
      << "a binary payload and a toast without its handler are not read";
  EXPECT_EQ(toasts, (std::vector<uint64_t>{10, 11, 14, 15, 18}));
  const NotifDbRow& chat = read.rows[0];
  EXPECT_EQ(chat.app, "Contoso.Chat_8wekyb3d8bbwe!App");
  EXPECT_EQ(chat.tag, "92187");
  EXPECT_EQ(chat.group, "chat");
  EXPECT_GT(chat.arrival, 0u);
  // The same legacy toast stored as UTF-8 with a mark and as UTF-16 reads alike.
  std::wstring utf8 = DecodeNotifPayload(read.rows[4].payload);
  std::wstring utf16 = DecodeNotifPayload(read.rows[5].payload);
  EXPECT_NE(utf8.find(L"Copia de seguridad terminada"), std::wstring::npos);
  EXPECT_EQ(utf8, utf16);
  EXPECT_EQ(read.rows[5].tag, "u16");
  EXPECT_EQ(read.rows[4].tag, "") << "a null tag reads as empty";
}

TEST_F(NotifDatabase, ARowOnlyInTheLogOfAWriterStillOpenIsRead) {
  notiftest::WpnDb db;
  ASSERT_TRUE(db.Open(path));
  ASSERT_TRUE(db.MakeFixture());
  ASSERT_TRUE(db.Insert(20, 1, "toast", notiftest::Fixture("toast1_chat.xml"), "'wal-only'", "'chat'",
                        notiftest::FileTimeNow()));
  ASSERT_TRUE(qvtest::FileExists(path + L"-wal"));
  NotifRead read = ReadNotificationDatabase(path);
  ASSERT_EQ(read.status, NotifReadStatus::Ok);
  ASSERT_FALSE(read.rows.empty());
  EXPECT_EQ(read.rows.back().order, 20u);
  EXPECT_EQ(read.rows.back().tag, "wal-only");
}

TEST_F(NotifDatabase, MissingOrForeignFilesFailWithoutRows) {
  EXPECT_EQ(ReadNotificationDatabase(dir + L"\\none.db").status, NotifReadStatus::CannotOpen);
  qvtest::WriteFileBytes(path, "this is not a database, only some bytes that are long enough to matter....");
  NotifRead read = ReadNotificationDatabase(path);
  EXPECT_NE(read.status, NotifReadStatus::Ok);
  EXPECT_TRUE(read.rows.empty());
  // A database of another shape: the query cannot be prepared.
  std::wstring other = dir + L"\\other.db";
  {
    notiftest::WpnDb db;
    ASSERT_TRUE(db.Open(other));
    ASSERT_TRUE(db.Exec("CREATE TABLE Notification(x INTEGER);"));
  }
  EXPECT_EQ(ReadNotificationDatabase(other).status, NotifReadStatus::ReadFailed);
}

// The data-folder watch posts the settings message when one of the four
// settings files changes, by last-write time or by name.
std::atomic<int> g_settingsPosts{0};
LRESULT CALLBACK CountSettings(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == MsgSettingsChanged) ++g_settingsPosts;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(NotifWatcher, SettingsFilesPostTheMessageAndOtherFilesDoNot) {
  desk::SettingsGuard settings;
  std::wstring data = Config::DataDir();
  DeleteFileW((data + L"\\github.token").c_str());
  HWND window = desk::MakeTestWindow(L"QvTest.SettingsPosts", CountSettings);
  ASSERT_TRUE(window);
  NotifSource source;
  std::mutex lock;
  std::vector<std::wstring> lines;
  source.Watch().logLine = [&](const std::wstring& line) {
    std::lock_guard<std::mutex> hold(lock);
    lines.push_back(line);
  };
  auto saw = [&](const std::wstring& part) {
    std::lock_guard<std::mutex> hold(lock);
    for (const auto& l : lines)
      if (l.find(part) != std::wstring::npos) return true;
    return false;
  };
  g_settingsPosts = 0;
  ASSERT_TRUE(source.Start(window, MsgSettingsChanged));
  ASSERT_TRUE(
      desk::PumpUntil([&] { return saw(L"notch: notification watcher started ("); }, qvtest::Deadline(10000)));

  // A write may be seen in more than one step; the count settles first: no
  // new post for Deadline(500).
  auto settled = [] {
    int last = g_settingsPosts;
    ULONGLONG quietSince = GetTickCount64();
    const ULONGLONG quiet = qvtest::Deadline(500);
    desk::PumpUntil([&] {
      if (g_settingsPosts != last) last = g_settingsPosts, quietSince = GetTickCount64();
      return GetTickCount64() - quietSince >= quiet;
    }, qvtest::Deadline(10000));
    return static_cast<int>(g_settingsPosts);
  };
  qvtest::WriteFileBytes(Config::SettingsPath(), std::string("\xFF\xFE[\0G\0]\0", 8));
  EXPECT_TRUE(desk::PumpUntil([] { return g_settingsPosts > 0; }, qvtest::Deadline(10000)));
  int afterSettings = settled();
  qvtest::WriteFileBytes(data + L"\\other.txt", "x");
  desk::PumpFor(qvtest::Deadline(1000));
  EXPECT_EQ(g_settingsPosts, afterSettings) << "another file of the data folder";

  qvtest::WriteFileBytes(data + L"\\github.token", "token");
  EXPECT_TRUE(desk::PumpUntil([&] { return g_settingsPosts > afterSettings; }, qvtest::Deadline(10000)));
  int afterToken = settled();
  ASSERT_TRUE(DeleteFileW((data + L"\\github.token").c_str()));
  EXPECT_TRUE(desk::PumpUntil([&] { return g_settingsPosts > afterToken; }, qvtest::Deadline(10000)))
      << "a deleted token changes no last-write time, only a name";

  source.Stop();
  EXPECT_FALSE(source.Running());
  DestroyWindow(window);
  DeleteFileW((data + L"\\other.txt").c_str());
}

TEST(NotifWatcher, StartTwiceAndStopTwiceAreHarmless) {
  NotifSource source;
  source.Watch().logLine = [](const std::wstring&) {};
  ASSERT_TRUE(source.Start(nullptr, MsgSettingsChanged));
  HANDLE wake = source.wakeEvent;
  EXPECT_TRUE(wake);
  EXPECT_TRUE(source.Start(nullptr, MsgSettingsChanged));
  EXPECT_EQ(source.wakeEvent, wake);
  EXPECT_TRUE(SetEvent(source.wakeEvent)) << "the wake burst runs while Stop comes";
  source.Stop();
  source.Stop();
  EXPECT_FALSE(source.Running());
  EXPECT_EQ(source.wakeEvent, nullptr);
}

// The per-user notification service: none here, then a stopped stand-in made
// through the real service manager, then the start path.
TEST(NotifService, StateAndStartAgainstTheServiceManager) {
  const wchar_t* name = L"WpnUserService_t1";
  EXPECT_EQ(NotificationServiceState(false), -1);
  SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_TRUE(scm);
  std::wstring bin = L"\"" + desk::Tools() + L"\" wpn-service " + name;
  SC_HANDLE service = CreateServiceW(scm, name, L"Notificaciones (prueba)", SERVICE_ALL_ACCESS,
                                     SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                     bin.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(service) << GetLastError();
  EXPECT_EQ(NotificationServiceState(false), 0);
  EXPECT_EQ(NotificationServiceState(true), 1);
  // The stand-in service is a qvtools start.
  EXPECT_TRUE(desk::PumpUntil([] { return NotificationServiceState(false) == 1; }, qvtest::StartDeadline()));

  SERVICE_STATUS status{};
  ControlService(service, SERVICE_CONTROL_STOP, &status);
  desk::PumpUntil([&] {
    QueryServiceStatus(service, &status);
    return status.dwCurrentState == SERVICE_STOPPED;
  }, qvtest::Deadline(10000));
  DeleteService(service);
  CloseServiceHandle(service);
  CloseServiceHandle(scm);
}

}  // namespace
