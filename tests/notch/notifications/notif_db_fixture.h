// The notification database of the tests: the test build of SQLite put into
// this session's system32 as winsqlite3.dll, and a writer that makes a
// database shaped like Windows' own (WAL mode) through that library.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

#include "support/test_support.h"

namespace notiftest {

inline std::wstring System32Sqlite() {
  wchar_t dir[MAX_PATH] = {};
  GetSystemDirectoryW(dir, MAX_PATH);
  return std::wstring(dir) + L"\\winsqlite3.dll";
}

// Puts the test library where the notch looks for Windows' own (true when it
// is there afterwards), or takes it away.
inline bool InstallSqlite() {
  std::wstring built = qvtest::BinDir() + L"\\..\\testdll\\winsqlite3.dll";
  return CopyFileW(built.c_str(), System32Sqlite().c_str(), FALSE) || qvtest::FileExists(System32Sqlite());
}
// A library this test program still has loaded cannot be deleted, but it
// can be renamed out of the way. True when the name is free afterwards.
inline bool RemoveSqlite() {
  std::wstring path = System32Sqlite();
  if (!DeleteFileW(path.c_str())) {
    std::wstring aside = path + L"." + std::to_wstring(GetTickCount64()) + L".old";
    MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  return !qvtest::FileExists(path);
}

inline std::string Hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    snprintf(b, sizeof(b), "%02X", c);
    out += b;
  }
  return out;
}

inline uint64_t FileTimeNow(double offsetSeconds = 0) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  uint64_t t = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return t + static_cast<int64_t>(offsetSeconds * 10000000.0);
}

inline std::string Fixture(const char* name) {
  // The fixtures sit next to this file; Wine sees the Linux tree on Z:.
  std::string dir = __FILE__;
  dir = "Z:" + dir.substr(0, dir.find_last_of("/\\")) + "/fixtures/" + name;
  return qvtest::ReadFileBytes(std::wstring(dir.begin(), dir.end()));
}

// A writable connection to a notification database, kept open until it goes
// (so rows it wrote last may stay in its write-ahead log).
class WpnDb {
 public:
  WpnDb() = default;
  WpnDb(const WpnDb&) = delete;
  WpnDb& operator=(const WpnDb&) = delete;
  ~WpnDb() { Close(); }

  bool Open(const std::wstring& path) {
    lib_ = LoadLibraryExW(L"winsqlite3.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!lib_) return false;
    open_ = reinterpret_cast<OpenFn>(reinterpret_cast<void*>(GetProcAddress(lib_, "sqlite3_open_v2")));
    exec_ = reinterpret_cast<ExecFn>(reinterpret_cast<void*>(GetProcAddress(lib_, "sqlite3_exec")));
    close_ = reinterpret_cast<CloseFn>(reinterpret_cast<void*>(GetProcAddress(lib_, "sqlite3_close")));
    if (!open_ || !exec_ || !close_) return false;
    std::string utf8;
    int n = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    utf8.resize(n);
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, utf8.data(), n, nullptr, nullptr);
    return open_(utf8.c_str(), &db_, 2 | 4, nullptr) == 0;
  }
  bool Exec(const std::string& sql) {
    char* error = nullptr;
    int rc = exec_(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != 0) fprintf(stderr, "sqlite: %s\n", error ? error : "?");
    return rc == 0;
  }
  void Close() {
    if (db_) close_(db_);
    db_ = nullptr;
    if (lib_) FreeLibrary(lib_);
    lib_ = nullptr;
  }

  // The schema and the rows of the shared fixture: toasts 10, 11, 14, 15 and
  // 18 (blank text) and the rows a reader must skip (a tile, a badge, a binary
  // payload, a toast without its handler row), all an hour old.
  bool MakeFixture() {
    bool ok = Exec("PRAGMA journal_mode=WAL;"
                   "CREATE TABLE NotificationHandler(RecordId INTEGER PRIMARY KEY, PrimaryId TEXT NOT NULL "
                   "COLLATE NOCASE, WNSId TEXT COLLATE NOCASE, HandlerType TEXT, WNFEventName INT64, "
                   "SystemDataPropertySet BLOB, CreatedTime DATETIME, ModifiedTime DATETIME, ParentId TEXT "
                   "COLLATE NOCASE, ContainerSid TEXT COLLATE NOCASE);"
                   "CREATE TABLE Notification(\"Order\" INTEGER NOT NULL PRIMARY KEY, Id INTEGER NOT NULL, "
                   "HandlerId INTEGER REFERENCES NotificationHandler(RecordId) ON DELETE CASCADE, ActivityId "
                   "GUID, Type TEXT NOT NULL, Payload BLOB, Tag TEXT, \"Group\" TEXT, ExpiryTime INT64, "
                   "ArrivalTime INT64, DataVersion INT64 DEFAULT 0, PayloadType TEXT NOT NULL, BootId INT64 "
                   "DEFAULT 0, ExpiresOnReboot BOOLEAN DEFAULT FALSE, UNIQUE(Id) ON CONFLICT REPLACE);"
                   "INSERT INTO NotificationHandler(RecordId, PrimaryId, HandlerType) VALUES"
                   "(1,'Contoso.Chat_8wekyb3d8bbwe!App','app:immersive'),"
                   "(2,'Microsoft.Office.OUTLOOK.EXE.15','app:desktop'),(3,'Fabrikam.Backup','app:desktop');");
    uint64_t old = FileTimeNow(-3600);
    std::string legacy = Fixture("toast3_legacy.xml");
    std::string legacy16 = "\xFF\xFE";
    {
      int n = MultiByteToWideChar(CP_UTF8, 0, legacy.data(), static_cast<int>(legacy.size()), nullptr, 0);
      std::wstring w(n, L'\0');
      MultiByteToWideChar(CP_UTF8, 0, legacy.data(), static_cast<int>(legacy.size()), w.data(), n);
      legacy16.append(reinterpret_cast<const char*>(w.data()), w.size() * 2);
    }
    ok = ok && Insert(10, 1, "toast", Fixture("toast1_chat.xml"), "'92187'", "'chat'", old);
    ok = ok && Insert(11, 2, "toast", Fixture("toast2_reminder.xml"), "'ev77'", "'cal'", old);
    ok = ok && Insert(12, 3, "tile", "<tile><visual/></tile>", "NULL", "NULL", old);
    ok = ok && Insert(13, 3, "badge", "<badge value=\"3\"/>", "NULL", "NULL", old);
    ok = ok && Insert(14, 3, "toast", "\xEF\xBB\xBF" + legacy, "NULL", "NULL", old);
    ok = ok && Insert(15, 3, "toast", legacy16, "'u16'", "NULL", old);
    ok = ok && Insert(16, 3, "toast", std::string("\x00\x01", 2), "NULL", "NULL", old, "Binary");
    ok = ok && Insert(17, 99, "toast", legacy, "NULL", "NULL", old);
    ok = ok && Insert(18, 3, "toast",
                      "<toast><visual><binding template=\"ToastGeneric\"><text>  </text></binding></visual></toast>",
                      "NULL", "NULL", old);
    return ok;
  }

  bool Insert(uint64_t order, int handler, const char* type, const std::string& payload, const std::string& tag,
              const std::string& group, uint64_t arrival, const char* payloadType = "Xml") {
    return Exec("INSERT INTO Notification(\"Order\",Id,HandlerId,Type,Payload,Tag,\"Group\",ArrivalTime,"
                "PayloadType) VALUES(" + std::to_string(order) + "," + std::to_string(5000 + order) + "," +
                std::to_string(handler) + ",'" + type + "',X'" + Hex(payload) + "'," + tag + "," + group + "," +
                std::to_string(arrival) + ",'" + payloadType + "');");
  }
  bool Delete(uint64_t order) {
    return Exec("DELETE FROM Notification WHERE \"Order\"=" + std::to_string(order) + ";");
  }

 private:
  using OpenFn = int (*)(const char*, void**, int, const char*);
  using ExecFn = int (*)(void*, const char*, int (*)(void*, int, char**, char**), void*, char**);
  using CloseFn = int (*)(void*);
  HMODULE lib_ = nullptr;
  void* db_ = nullptr;
  OpenFn open_ = nullptr;
  ExecFn exec_ = nullptr;
  CloseFn close_ = nullptr;
};

// The notification folder of this session's user, made when missing.
inline std::wstring MakeNotificationsFolder(const std::wstring& folder) {
  std::wstring path;
  size_t start = 0;
  while (start < folder.size()) {
    size_t slash = folder.find(L'\\', start);
    if (slash == std::wstring::npos) slash = folder.size();
    path = folder.substr(0, slash);
    if (path.size() > 2) CreateDirectoryW(path.c_str(), nullptr);
    start = slash + 1;
  }
  return folder;
}

}  // namespace notiftest
