#include "notch/notifications/database_watch.h"

#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <mutex>

#include "base/log.h"
#include "base/util.h"
#include "config/config.h"
#include "notch/notifications/toast_pictures.h"
#include "notch/notifications/toast_xml.h"

namespace {

// ---- The system's SQLite library, loaded at run time -----------------------

struct sqlite3;
struct sqlite3_stmt;
constexpr int kSqliteOk = 0;
constexpr int kSqliteRow = 100;
constexpr int kSqliteDone = 101;
constexpr int kSqliteOpenReadOnly = 1;

struct SqliteApi {
  HMODULE module = nullptr;
  int (*open_v2)(const char*, sqlite3**, int, const char*) = nullptr;
  int (*close)(sqlite3*) = nullptr;
  int (*prepare_v2)(sqlite3*, const char*, int, sqlite3_stmt**, const char**) = nullptr;
  int (*step)(sqlite3_stmt*) = nullptr;
  int (*finalize)(sqlite3_stmt*) = nullptr;
  int (*bind_int64)(sqlite3_stmt*, int, long long) = nullptr;
  long long (*column_int64)(sqlite3_stmt*, int) = nullptr;
  const unsigned char* (*column_text)(sqlite3_stmt*, int) = nullptr;
  const void* (*column_blob)(sqlite3_stmt*, int) = nullptr;
  int (*column_bytes)(sqlite3_stmt*, int) = nullptr;
  int (*busy_timeout)(sqlite3*, int) = nullptr;
};

std::mutex g_sqliteLock;
SqliteApi g_sqlite;

template <typename T>
bool Entry(HMODULE module, const char* name, T& out) {
  out = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return out != nullptr;
}

// Loaded once and kept; a missing library or entry is tried again next time.
// Only the system folder is searched, so no file beside the program can
// stand in for Windows' own library.
bool LoadSqlite() {
  if (g_sqlite.module) return true;
  UniqueLibrary library(LoadLibraryExW(L"winsqlite3.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!library) return false;
  HMODULE m = library.get();
  SqliteApi api;
  api.module = m;
  bool all = Entry(m, "sqlite3_open_v2", api.open_v2) && Entry(m, "sqlite3_close", api.close) &&
             Entry(m, "sqlite3_prepare_v2", api.prepare_v2) && Entry(m, "sqlite3_step", api.step) &&
             Entry(m, "sqlite3_finalize", api.finalize) &&
             Entry(m, "sqlite3_bind_int64", api.bind_int64) &&
             Entry(m, "sqlite3_column_int64", api.column_int64) &&
             Entry(m, "sqlite3_column_text", api.column_text) &&
             Entry(m, "sqlite3_column_blob", api.column_blob) &&
             Entry(m, "sqlite3_column_bytes", api.column_bytes) &&
             Entry(m, "sqlite3_busy_timeout", api.busy_timeout);
  if (!all) return false;
  // Kept loaded for the rest of the process.
  library.release();
  g_sqlite = api;
  return true;
}

// "Order" and "Group" are keywords and stay quoted; the text is fixed.
constexpr const char kToastQuery[] =
    "SELECT n.\"Order\", h.PrimaryId, n.Tag, n.\"Group\", n.Payload, n.ArrivalTime, n.Type "
    "FROM Notification AS n JOIN NotificationHandler AS h ON h.RecordId = n.HandlerId "
    "WHERE n.PayloadType = 'Xml' ORDER BY n.\"Order\"";

std::string ColumnText(sqlite3_stmt* st, int column) {
  const unsigned char* text = g_sqlite.column_text(st, column);
  if (!text) return {};
  int n = g_sqlite.column_bytes(st, column);
  return n > 0 ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(n)) : std::string();
}

std::string ColumnBlob(sqlite3_stmt* st, int column) {
  const void* blob = g_sqlite.column_blob(st, column);
  int n = g_sqlite.column_bytes(st, column);
  if (!blob || n <= 0) return {};
  return std::string(static_cast<const char*>(blob), static_cast<size_t>(n));
}

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  size_t n = wcslen(prefix);
  return text.size() >= n && _wcsnicmp(text.c_str(), prefix, n) == 0;
}

}  // namespace

NotifRead ReadNotificationDatabase(const std::wstring& databasePath) {
  std::lock_guard<std::mutex> hold(g_sqliteLock);
  NotifRead read;
  if (!LoadSqlite()) {
    read.status = NotifReadStatus::NoLibrary;
    return read;
  }
  sqlite3* db = nullptr;
  std::string path = WideToUtf8(databasePath);
  if (g_sqlite.open_v2(path.c_str(), &db, kSqliteOpenReadOnly, nullptr) != kSqliteOk) {
    if (db) g_sqlite.close(db);
    read.status = NotifReadStatus::CannotOpen;
    return read;
  }
  g_sqlite.busy_timeout(db, 800);
  sqlite3_stmt* st = nullptr;
  if (g_sqlite.prepare_v2(db, kToastQuery, -1, &st, nullptr) != kSqliteOk || !st) {
    if (st) g_sqlite.finalize(st);
    g_sqlite.close(db);
    read.status = NotifReadStatus::ReadFailed;
    return read;
  }
  int rc;
  while ((rc = g_sqlite.step(st)) == kSqliteRow) {
    NotifDbRow row;
    row.order = static_cast<uint64_t>(g_sqlite.column_int64(st, 0));
    row.app = ColumnText(st, 1);
    row.tag = ColumnText(st, 2);
    row.group = ColumnText(st, 3);
    row.payload = ColumnBlob(st, 4);
    row.arrival = static_cast<uint64_t>(g_sqlite.column_int64(st, 5));
    const unsigned char* type = g_sqlite.column_text(st, 6);
    row.toast = type && std::string(reinterpret_cast<const char*>(type)) == "toast";
    read.rows.push_back(std::move(row));
  }
  g_sqlite.finalize(st);
  g_sqlite.close(db);
  // A busy or changed database ends the reading early: the rows read so far
  // are not the database, so none of them counts.
  if (rc != kSqliteDone) {
    read.rows.clear();
    read.status = NotifReadStatus::ReadFailed;
  }
  return read;
}

std::wstring NotificationsFolder() {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path)) || !path[0]) return {};
  return std::wstring(path) + L"\\Microsoft\\Windows\\Notifications";
}

std::wstring DecodeNotifPayload(const std::string& bytes) {
  if (bytes.empty()) return {};
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    size_t units = (bytes.size() - 2) / 2;
    std::wstring out(units, L'\0');
    for (size_t i = 0; i < units; ++i) {
      out[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                    (static_cast<unsigned char>(bytes[3 + 2 * i]) << 8));
    }
    return out;
  }
  size_t skip = 0;
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
      static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF)
    skip = 3;
  return Utf8ToWide(bytes.data() + skip, static_cast<int>(bytes.size() - skip));
}

uint64_t FileStamp(const std::wstring& fileName) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  std::wstring path = Config::DataDir() + L"\\" + fileName;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
}

uint64_t FoldDatabaseStamp(const FileFacts& database, const FileFacts& wal) {
  uint64_t stamp = 1;
  for (const FileFacts& f : {database, wal}) stamp = (stamp * 1000003u + f.lastWrite) * 1000003u + f.size;
  return stamp;
}

uint64_t FoldSettingsStamp(uint64_t settingsIni, uint64_t notchIni, uint64_t githubIni,
                           uint64_t githubToken) {
  return settingsIni * 961u + notchIni * 31u + githubIni * 7u + githubToken;
}

namespace {
FileFacts FactsOf(const std::wstring& path) {
  FileFacts facts;
  UniqueHandle h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             0, nullptr));
  if (!h) return facts;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(h.get(), &info)) {
    facts.lastWrite = (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                      info.ftLastWriteTime.dwLowDateTime;
    facts.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  }
  return facts;
}
}  // namespace

uint64_t DatabaseStamp(const std::wstring& folder) {
  return FoldDatabaseStamp(FactsOf(folder + L"\\wpndatabase.db"), FactsOf(folder + L"\\wpndatabase.db-wal"));
}

uint64_t SettingsStamp() {
  return FoldSettingsStamp(FileStamp(L"settings.ini"), FileStamp(L"notch.ini"), FileStamp(L"github.ini"),
                           FileStamp(L"github.token"));
}

bool IsReservedNotifApp(const std::wstring& app) {
  return StartsWithNoCase(app, L"notch:") || StartsWithNoCase(app, L"plugin:");
}

// ---- The watch ---------------------------------------------------------------

void NotifWatch::Say(const std::wstring& line) {
  if (logLine)
    logLine(line);
  else
    Log(L"%ls", line.c_str());
}

void NotifWatch::Post(std::function<void()> fn) {
  if (post)
    post(std::move(fn));
  else
    PostToUi(std::move(fn));
}

void NotifWatch::Fail(const wchar_t* line) {
  if (!failureLogged) Say(line);
  failureLogged = true;
}

void NotifWatch::Poll() {
  NotifRead read = reader ? reader(folder + L"\\wpndatabase.db")
                          : ReadNotificationDatabase(folder + L"\\wpndatabase.db");
  switch (read.status) {
    case NotifReadStatus::NoLibrary: return Fail(L"notch: winsqlite3.dll not available");
    case NotifReadStatus::CannotOpen: return Fail(L"notch: cannot open the notification database");
    case NotifReadStatus::ReadFailed: return Fail(L"notch: cannot read the notification database");
    case NotifReadStatus::Ok: break;
  }
  failureLogged = false;

  std::set<uint64_t> live;
  std::set<std::pair<uint64_t, uint64_t>> current;
  std::vector<std::pair<uint64_t, uint64_t>> all;
  std::vector<NotifRow> fresh;
  uint64_t maxOrder = 0;
  for (const NotifDbRow& db : read.rows) {
    maxOrder = std::max(maxOrder, db.order);
    if (!db.toast) continue;
    std::wstring app = Utf8ToWide(db.app);
    if (IsReservedNotifApp(app)) continue;
    std::pair<uint64_t, uint64_t> key{db.order, db.arrival};
    live.insert(db.order);
    current.insert(key);
    all.push_back(key);
    if (initialized && !seen.count(key)) {
      NotifRow row;
      row.order = db.order;
      row.arrival = db.arrival;
      row.app = std::move(app);
      row.tag = Utf8ToWide(db.tag);
      row.group = Utf8ToWide(db.group);
      row.payload = DecodeNotifPayload(db.payload);
      fresh.push_back(std::move(row));
    }
  }
  Say(FormatW(L"notch: poll max=%llu seen=%d live=%d fresh=%d", static_cast<unsigned long long>(maxOrder),
              static_cast<int>(seen.size()), static_cast<int>(live.size()), static_cast<int>(fresh.size())));

  if (!initialized) {
    seen = current;
    initialized = true;
    std::wstring text;
    if (replayText) {
      text = replayText();
    } else {
      wchar_t buf[17] = {};
      DWORD n = GetEnvironmentVariableW(L"NOTCH_REPLAY", buf, 17);
      if (n > 0 && n <= 16) text = buf;
    }
    if (!text.empty() && text.size() <= 16) {
      replay = wcstoull(text.c_str(), nullptr, 10);
      size_t take = static_cast<size_t>(std::min<uint64_t>(replay, all.size()));
      for (size_t i = all.size() - take; i < all.size(); ++i) seen.erase(all[i]);
      if (take > 0) Poll();
    }
    return;
  }

  seen = std::move(current);
  uint64_t now = 0;
  if (systemTime) {
    now = systemTime();
  } else {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    now = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  }
  for (NotifRow& row : fresh) {
    // The same order with a new arrival is a new toast in the old one's
    // place: its card goes first, so the new one never sits beside it.
    auto reused = std::find(posted.begin(), posted.end(), row.order);
    if (reused != posted.end()) {
      posted.erase(reused);
      Post([cb = onRemoved, ids = std::vector<uint64_t>{row.order}] {
        if (cb) cb(ids);
      });
    }
    if (replay == 0 && row.arrival != 0 && row.arrival < now && now - row.arrival >= 210000000ull) {
      Say(FormatW(L"notch: toast %llu is old, skipped", static_cast<unsigned long long>(row.order)));
      continue;
    }
    Toast toast;
    toast.id = row.order;
    toast.appId = row.app;
    toast.tag = row.tag;
    toast.group = row.group;
    toast.arrival = row.arrival;
    if (!ParseToastXml(row.payload, toast)) {
      Say(FormatW(L"notch: toast %llu from %ls has no text, skipped", static_cast<unsigned long long>(row.order),
                  row.app.c_str()));
      continue;
    }
    posted.push_back(row.order);
    Say(FormatW(L"notch: toast %llu from %ls (%d lines, %d actions)", static_cast<unsigned long long>(row.order),
                row.app.c_str(), static_cast<int>(toast.lines.size()), static_cast<int>(toast.actions.size())));
    std::wstring image = toast.imageSrc;
    Post([cb = onToast, t = std::move(toast)]() mutable {
      if (cb) cb(std::move(t));
    });
    if (!image.empty()) {
      if (startImage) {
        startImage(row.order, row.arrival, image);
      } else {
        // Nobody waits for the picture thread: it owns its request (the
        // source and a copy of the callback) and posts to the UI thread only.
        auto* request = new ImageRequest{row.order, row.arrival, image, onImage};
        UniqueHandle t(CreateThread(nullptr, 0, ImageThread, request, 0, nullptr));
        if (!t) delete request;
      }
    }
  }

  std::vector<uint64_t> removed;
  for (auto it = posted.begin(); it != posted.end();) {
    if (!live.count(*it)) {
      removed.push_back(*it);
      it = posted.erase(it);
    } else {
      ++it;
    }
  }
  if (!removed.empty()) {
    Post([cb = onRemoved, ids = std::move(removed)] {
      if (cb) cb(ids);
    });
  }
}

void NotifWatch::Run() {
  HRESULT co = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  UniqueChangeNotification folderChange;
  if (!folder.empty())
    folderChange.reset(FindFirstChangeNotificationW(folder.c_str(), FALSE,
                                                    FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE));
  // File names too: deleting a token or replacing a file by renaming changes
  // no last-write time in the folder.
  std::wstring dataDir = Config::DataDir();
  UniqueChangeNotification dataChange(FindFirstChangeNotificationW(
      dataDir.c_str(), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME));
  Say(FormatW(L"notch: notification watcher started (%ls)", folder.c_str()));
  Poll();

  for (;;) {
    HANDLE waits[4];
    int kinds[4];
    DWORD n = 0;
    waits[n] = stopEvent.get(), kinds[n++] = 0;
    waits[n] = wakeEvent.get(), kinds[n++] = 1;
    if (folderChange) waits[n] = folderChange.get(), kinds[n++] = 2;
    if (dataChange) waits[n] = dataChange.get(), kinds[n++] = 3;
    DWORD r = WaitForMultipleObjects(n, waits, FALSE, INFINITE);
    if (r >= WAIT_OBJECT_0 + n) break;
    int kind = kinds[r - WAIT_OBJECT_0];
    if (kind == 0) break;
    if (kind == 1) {
      // Windows writes the row just after it shows the popup: a few polls
      // over 1.5 s catch it.
      bool stop = false;
      for (DWORD delay : {0u, 100u, 150u, 250u, 400u, 600u}) {
        if (WaitForSingleObject(stopEvent.get(), delay) == WAIT_OBJECT_0) {
          stop = true;
          break;
        }
        Poll();
      }
      if (stop) break;
    } else if (kind == 2) {
      if (WaitForSingleObject(stopEvent.get(), 40) == WAIT_OBJECT_0) break;
      FindNextChangeNotification(folderChange.get());
      uint64_t stamp = DatabaseStamp(folder);
      if (stamp != databaseStamp) {
        databaseStamp = stamp;
        Say(L"notch: notification directory changed");
        // SQLite makes a transaction visible in the shared-memory index after
        // it has written the log, and that last step changes neither file's
        // size or time: a poll that came between the two read the old rows,
        // so two more polls follow shortly.
        bool stop = false;
        for (DWORD delay : {0u, 150u, 400u}) {
          if (delay && WaitForSingleObject(stopEvent.get(), delay) == WAIT_OBJECT_0) {
            stop = true;
            break;
          }
          Poll();
        }
        if (stop) break;
      }
    } else {
      FindNextChangeNotification(dataChange.get());
      uint64_t stamp = SettingsStamp();
      if (stamp != settingsStamp && window) {
        PostMessageW(window, message, 0, 0);
        settingsStamp = stamp;
      }
    }
  }
  folderChange.reset();
  dataChange.reset();
  if (SUCCEEDED(co)) CoUninitialize();
}

// ---- The source -----------------------------------------------------------------

namespace {
DWORD WINAPI WatchThread(void* param) {
  // The thread's own share of the watch: it stays valid however long the
  // thread runs after its source has gone.
  std::unique_ptr<std::shared_ptr<NotifWatch>> watch(static_cast<std::shared_ptr<NotifWatch>*>(param));
  (*watch)->Run();
  return 0;
}
}  // namespace

NotifSource::NotifSource() : watch_(std::make_shared<NotifWatch>()) {}

NotifSource::~NotifSource() { Stop(); }

bool NotifSource::Start(HWND window, UINT settingsMessage) {
  if (thread_) return true;
  NotifWatch& w = *watch_;
  w.window = window;
  w.message = settingsMessage;
  w.onToast = onToast;
  w.onRemoved = onRemoved;
  w.onImage = onImage;
  if (w.folder.empty()) w.folder = NotificationsFolder();
  if (!w.stopEvent) w.stopEvent.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!w.wakeEvent) w.wakeEvent.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!w.stopEvent || !w.wakeEvent) return false;
  ResetEvent(w.stopEvent.get());
  auto* share = new std::shared_ptr<NotifWatch>(watch_);
  thread_.reset(CreateThread(nullptr, 0, WatchThread, share, 0, nullptr));
  if (!thread_) {
    delete share;
    w.stopEvent.reset();
    return false;
  }
  SetThreadPriority(thread_.get(), THREAD_PRIORITY_BELOW_NORMAL);
  wakeEvent = w.wakeEvent.get();
  return true;
}

void NotifSource::Stop() {
  if (!thread_) return;
  SetEvent(watch_->stopEvent.get());
  bool ended = WaitForSingleObject(thread_.get(), 3000) == WAIT_OBJECT_0;
  thread_.reset();
  wakeEvent = nullptr;
  if (ended) {
    watch_->stopEvent.reset();
    watch_->wakeEvent.reset();
  } else {
    // The thread still holds its own share and frees it when it ends; this
    // source goes on with a watch of its own.
    Log(L"notch: notification watcher did not stop in time");
    auto fresh = std::make_shared<NotifWatch>();
    fresh->folder = watch_->folder;
    watch_ = std::move(fresh);
  }
}

void NotifSource::Poll() {
  if (!thread_) {
    watch_->onToast = onToast;
    watch_->onRemoved = onRemoved;
    watch_->onImage = onImage;
  }
  watch_->Poll();
}

// ---- The notification service ------------------------------------------------------

int NotificationServiceStateOf(const std::vector<std::pair<std::wstring, bool>>& services,
                               std::vector<std::wstring>* stopped) {
  int result = -1;
  for (const auto& [name, running] : services) {
    if (name.size() < 15 || _wcsnicmp(name.c_str(), L"WpnUserService_", 15) != 0) continue;
    if (running) {
      result = 1;
    } else {
      if (stopped) stopped->push_back(name);
      if (result < 0) result = 0;
    }
  }
  return result;
}

int NotificationServiceState(bool start) {
  UniqueServiceHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE));
  if (!scm) return -1;
  std::vector<std::pair<std::wstring, bool>> services;
  bool listed = false;
  // Windows before user services rejects their type bits: the plain Win32
  // services are the list there.
  const DWORD typeSets[] = {0xF0, SERVICE_WIN32};
  for (DWORD types : typeSets) {
    DWORD needed = 0, count = 0, resume = 0;
    EnumServicesStatusExW(scm.get(), SC_ENUM_PROCESS_INFO, types, SERVICE_STATE_ALL, nullptr, 0, &needed, &count,
                          &resume, nullptr);
    DWORD err = GetLastError();
    if (err == ERROR_INVALID_PARAMETER) continue;
    if (err != ERROR_MORE_DATA && err != ERROR_SUCCESS) break;
    std::vector<BYTE> buffer(needed + 16384);
    resume = 0;
    if (!EnumServicesStatusExW(scm.get(), SC_ENUM_PROCESS_INFO, types, SERVICE_STATE_ALL, buffer.data(),
                               static_cast<DWORD>(buffer.size()), &needed, &count, &resume, nullptr))
      break;
    auto* entries = reinterpret_cast<ENUM_SERVICE_STATUS_PROCESSW*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      DWORD state = entries[i].ServiceStatusProcess.dwCurrentState;
      services.emplace_back(entries[i].lpServiceName ? entries[i].lpServiceName : L"",
                            state == SERVICE_RUNNING || state == SERVICE_START_PENDING);
    }
    listed = true;
    break;
  }
  if (!listed) return -1;
  std::vector<std::wstring> stopped;
  int result = NotificationServiceStateOf(services, &stopped);
  if (result == 0 && start) {
    for (const std::wstring& name : stopped) {
      UniqueServiceHandle service(OpenServiceW(scm.get(), name.c_str(), SERVICE_START));
      if (service && StartServiceW(service.get(), 0, nullptr)) {
        result = 1;
      } else {
        Log(L"notch: cannot start %ls (error %lu)", name.c_str(), GetLastError());
      }
    }
  }
  return result;
}
