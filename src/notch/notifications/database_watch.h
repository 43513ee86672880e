// The Windows notification source: a worker thread that watches the user's
// notification database and hands new toasts and removed ids to the UI
// thread, and watches the data folder for changed settings files. The
// database is Windows' own live file: it is opened, read and closed on every
// poll, and a failed read never changes what the notch shows.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/owners.h"
#include "notch/queue/toast.h"

// One new toast row of a poll, decoded.
struct NotifRow {
  uint64_t order = 0;
  uint64_t arrival = 0;  // Windows file time
  std::wstring app;      // the handler's AppUserModelID
  std::wstring tag;
  std::wstring group;
  std::wstring payload;  // the toast XML
};

// One row as the database reader gives it: text columns in UTF-8 and the
// payload as stored.
struct NotifDbRow {
  uint64_t order = 0;
  uint64_t arrival = 0;
  bool toast = false;  // Type is exactly "toast"
  std::string app, tag, group;
  std::string payload;
};

enum class NotifReadStatus { Ok, NoLibrary, CannotOpen, ReadFailed };

// What one read of the database gave: every row of the query in ascending
// order (toasts or not), or a failure and nothing.
struct NotifRead {
  NotifReadStatus status = NotifReadStatus::Ok;
  std::vector<NotifDbRow> rows;
};

// Reads the notification database at a path. The real reader goes through
// the system's SQLite library; tests put in rows of their own.
using NotifReader = std::function<NotifRead(const std::wstring& databasePath)>;
NotifRead ReadNotificationDatabase(const std::wstring& databasePath);

// "<local app data>\Microsoft\Windows\Notifications", or empty.
std::wstring NotificationsFolder();
// A payload blob as text: UTF-16LE after FF FE (whole characters only),
// UTF-8 after EF BB BF, else UTF-8.
std::wstring DecodeNotifPayload(const std::string& bytes);
// Last-write time of a file of the data folder; 0 when it cannot be read.
uint64_t FileStamp(const std::wstring& fileName);

// The two change stamps, from plain file facts.
struct FileFacts {
  uint64_t lastWrite = 0;
  uint64_t size = 0;
};
uint64_t FoldDatabaseStamp(const FileFacts& database, const FileFacts& wal);
uint64_t FoldSettingsStamp(uint64_t settingsIni, uint64_t notchIni, uint64_t githubIni,
                           uint64_t githubToken);
// The database stamp of a notification folder, read from the disk.
uint64_t DatabaseStamp(const std::wstring& folder);
// The settings stamp of the data folder, read from the disk.
uint64_t SettingsStamp();

// Handler ids that belong to the notch's own cards; a desktop app using one
// is ignored.
bool IsReservedNotifApp(const std::wstring& app);

// Everything the watcher thread uses, shared between the source and the
// thread so a thread that outlives Stop still finds it.
struct NotifWatch {
  // Copies of the source's callbacks, taken at Start.
  std::function<void(Toast&&)> onToast;
  std::function<void(const std::vector<uint64_t>&)> onRemoved;
  std::function<void(uint64_t id, uint64_t arrival, std::shared_ptr<ToastImage> image)> onImage;

  UniqueHandle stopEvent;
  UniqueHandle wakeEvent;
  HWND window = nullptr;
  UINT message = 0;

  std::set<std::pair<uint64_t, uint64_t>> seen;  // (order, arrival)
  bool initialized = false;
  std::vector<uint64_t> posted;
  bool failureLogged = false;
  uint64_t databaseStamp = 0;
  uint64_t settingsStamp = 0;
  uint64_t replay = 0;

  // Seams; empty means the real thing.
  NotifReader reader;                                          // ReadNotificationDatabase
  std::function<void(std::function<void()>)> post;             // PostToUi
  std::function<uint64_t()> systemTime;                        // GetSystemTimeAsFileTime
  std::function<std::wstring()> replayText;                    // NOTCH_REPLAY, "" when unset
  std::function<void(uint64_t order, uint64_t arrival, const std::wstring&)> startImage;  // an ImageThread
  std::function<void(const std::wstring&)> logLine;            // Log
  std::wstring folder;  // the notification folder; NotificationsFolder() at Start

  void Poll();
  void Run();

 private:
  void Say(const std::wstring& line);
  void Post(std::function<void()> fn);
  void Fail(const wchar_t* line);
};

class NotifSource {
 public:
  std::function<void(Toast&&)> onToast;
  std::function<void(const std::vector<uint64_t>&)> onRemoved;
  std::function<void(uint64_t id, uint64_t arrival, std::shared_ptr<ToastImage> image)> onImage;
  // Set from the UI thread when Windows shows a toast popup: polls at once.
  // The watch owns the event; this is its handle while the thread runs.
  HANDLE wakeEvent = nullptr;

  NotifSource();
  ~NotifSource();
  NotifSource(const NotifSource&) = delete;
  NotifSource& operator=(const NotifSource&) = delete;

  bool Start(HWND window, UINT settingsMessage);
  void Stop();
  bool Running() const { return static_cast<bool>(thread_); }
  // One read of the database; the watcher thread's own step, callable
  // directly while no thread runs (tests).
  void Poll();
  NotifWatch& Watch() { return *watch_; }

 private:
  UniqueHandle thread_;
  std::shared_ptr<NotifWatch> watch_;
};

// Whether the user's Windows notification service runs: 1 running (or
// started, with start true), 0 instances exist and none runs, -1 none or the
// service list cannot be read.
int NotificationServiceState(bool start);
// The rule over a service list: name and whether it runs (or is starting).
int NotificationServiceStateOf(const std::vector<std::pair<std::wstring, bool>>& services,
                               std::vector<std::wstring>* stopped);
