#include "base/log.h"

#include <dbghelp.h>

#include <atomic>
#include <cstdarg>
#include <cwchar>
#include <string>
#include <utility>

#include "base/data_dir.h"
#include "base/unique_handle.h"
#include "base/util.h"

namespace {
bool g_initialised = false;
bool g_on = false;
const wchar_t* g_role = L"shell";
wchar_t g_roleBuf[32] = L"shell";
CRITICAL_SECTION g_lock;

// The log's paths, made whole by LogInit (a long install or profile folder is
// kept at any length), so that writing a line and the crash report never
// build or cut a path. Changed and read under the lock; never freed, so a
// line logged while the process ends still finds them.
struct LogPaths {
  std::wstring shown;     // the full path, as LogPath gives it
  std::wstring open;      // the same in the form file calls take at any length
  std::wstring old;       // open + ".old"
  std::wstring folder;    // the shown folder with its separator
  std::wstring dump;      // the open folder, then room the crash fills with the dump name
  size_t dumpNameAt = 0;  // where the dump name goes in dump
};
constexpr size_t kDumpNameRoom = 64;
LogPaths& Paths() {
  static LogPaths* paths = new LogPaths;
  return *paths;
}
// Recovery steps the crash filter runs; a fixed table, so the filter never
// allocates or takes a lock.
std::atomic<void (*)()> g_recovery[kCrashRecoverySlots];

constexpr size_t kMessageChars = 2048;
constexpr size_t kLineChars = kMessageChars + 96;

HANDLE OpenForAppend(const wchar_t* path) {
  return CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Caller holds the lock (or gave up waiting for it during a crash).
void AppendBytes(const char* bytes, DWORD len) {
  const LogPaths& paths = Paths();
  if (paths.open.empty()) return;
  UniqueHandle f(OpenForAppend(paths.open.c_str()));
  if (!f) return;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(f.get(), &size) &&
      LogNeedsRotation(static_cast<unsigned long long>(size.QuadPart))) {
    f.reset();
    MoveFileExW(paths.open.c_str(), paths.old.c_str(), MOVEFILE_REPLACE_EXISTING);
    f.reset(OpenForAppend(paths.open.c_str()));
    if (!f) return;
  }
  DWORD written = 0;
  WriteFile(f.get(), bytes, len, &written, nullptr);
}

// Builds the whole line on the stack so the crash path never needs the heap.
void EmitLine(const wchar_t* message, bool crashing) {
  wchar_t line[kLineChars];
  SYSTEMTIME t;
  GetLocalTime(&t);
  int n = FormatLogPrefix(line, kLineChars, t, g_role, GetCurrentThreadId());
  if (n < 0) n = 0;
  size_t pos = static_cast<size_t>(n);
  for (const wchar_t* p = message; *p && pos + 3 < kLineChars; ++p) line[pos++] = *p;
  line[pos++] = L'\r';
  line[pos++] = L'\n';
  char utf8[kLineChars * 3];
  int bytes = WideCharToMultiByte(CP_UTF8, 0, line, static_cast<int>(pos), utf8, sizeof(utf8),
                                  nullptr, nullptr);
  if (bytes <= 0) return;
  bool locked = false;
  if (crashing) {
    // Another thread may have died holding the lock: wait a little, then
    // write anyway, and do not wait again for the rest of the report.
    static bool gaveUp = false;
    for (int i = 0; i < 50 && !locked && !gaveUp; ++i) {
      locked = TryEnterCriticalSection(&g_lock);
      if (!locked) Sleep(10);
    }
    if (!locked) gaveUp = true;
  } else {
    EnterCriticalSection(&g_lock);
    locked = true;
  }
  AppendBytes(utf8, static_cast<DWORD>(bytes));
  if (locked) LeaveCriticalSection(&g_lock);
}

void FormatAndEmit(bool crashing, const wchar_t* fmt, va_list ap) {
  wchar_t msg[kMessageChars];
  __mingw_vsnwprintf(msg, kMessageChars, fmt, ap);
  msg[kMessageChars - 1] = 0;
  EmitLine(msg, crashing);
}

void CrashLine(const wchar_t* fmt, ...) {
  if (!g_initialised) return;
  va_list ap;
  va_start(ap, fmt);
  FormatAndEmit(true, fmt, ap);
  va_end(ap);
}
}  // namespace

int FormatLogPrefix(wchar_t* out, size_t cap, const SYSTEMTIME& t, const wchar_t* role, DWORD tid) {
  int n = __mingw_snwprintf(out, cap, L"%04d-%02d-%02d %02d:%02d:%02d.%03d [%ls %lu] ", t.wYear,
                            t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                            role ? role : L"shell", static_cast<unsigned long>(tid));
  if (n >= static_cast<int>(cap)) n = static_cast<int>(cap) - 1;
  return n;
}

std::wstring ChooseLogFolder(const std::wstring& programFolder) {
  std::wstring probe = LongPathForm(programFolder + L"\\.quorvane-write-test");
  UniqueHandle h(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY, nullptr));
  if (h) return programFolder;
  return DataDir();
}

std::wstring CrashDumpName(const SYSTEMTIME& t) {
  return FormatW(L"Quorvane-crash-%04d%02d%02d-%02d%02d%02d.dmp", t.wYear, t.wMonth, t.wDay,
                 t.wHour, t.wMinute, t.wSecond);
}

void LogInit(const wchar_t* role) {
  if (!g_initialised) {
    InitializeCriticalSection(&g_lock);
    g_initialised = true;
  }
  wcsncpy(g_roleBuf, role ? role : L"shell", 31);
  g_roleBuf[31] = 0;
  g_role = g_roleBuf;
  const std::wstring folder = ChooseLogFolder(ModuleFolder()) + L"\\";
  LogPaths fresh;
  fresh.shown = folder + L"Quorvane.log";
  fresh.open = LongPathForm(fresh.shown);
  fresh.old = fresh.open + L".old";
  fresh.folder = folder;
  fresh.dump = LongPathForm(folder + std::wstring(kDumpNameRoom, L'x'));
  fresh.dumpNameAt = fresh.dump.size() - kDumpNameRoom;
  fresh.dump[fresh.dumpNameAt] = 0;
  EnterCriticalSection(&g_lock);
  std::swap(Paths(), fresh);
  LeaveCriticalSection(&g_lock);
}

void LogHoldLockForTest(bool hold) {
  if (!g_initialised) return;
  if (hold)
    EnterCriticalSection(&g_lock);
  else
    LeaveCriticalSection(&g_lock);
}

void SetLogging(bool on) { g_on = on; }
bool LogEnabled() { return g_initialised && g_on; }
std::wstring LogPath() {
  if (!g_initialised) return {};
  EnterCriticalSection(&g_lock);
  std::wstring path = Paths().shown;
  LeaveCriticalSection(&g_lock);
  return path;
}

void Log(const wchar_t* fmt, ...) {
  if (!LogEnabled()) return;
  va_list ap;
  va_start(ap, fmt);
  FormatAndEmit(false, fmt, ap);
  va_end(ap);
}

void WriteMiniDump(EXCEPTION_POINTERS* pointers) {
  if (!g_initialised || Paths().dump.empty()) return;
  using MiniDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                   PMINIDUMP_EXCEPTION_INFORMATION, PMINIDUMP_USER_STREAM_INFORMATION,
                                   PMINIDUMP_CALLBACK_INFORMATION);
  HMODULE dbghelp = LoadLibraryW(L"dbghelp.dll");
  auto fn = dbghelp ? reinterpret_cast<MiniDumpFn>(
                          reinterpret_cast<void*>(GetProcAddress(dbghelp, "MiniDumpWriteDump")))
                    : nullptr;
  if (!fn) {
    CrashLine(L"CRASH dump: dbghelp.dll unavailable");
    return;
  }
  // The room for the name was made at LogInit: no allocation while dying.
  LogPaths& paths = Paths();
  wchar_t* name = paths.dump.data() + paths.dumpNameAt;
  SYSTEMTIME t;
  GetLocalTime(&t);
  __mingw_snwprintf(name, kDumpNameRoom, L"Quorvane-crash-%04d%02d%02d-%02d%02d%02d.dmp", t.wYear,
                    t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  name[kDumpNameRoom - 1] = 0;
  UniqueHandle file(CreateFileW(paths.dump.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    CrashLine(L"CRASH dump: cannot create %ls%ls (%lu)", paths.folder.c_str(), name, GetLastError());
    return;
  }
  MINIDUMP_EXCEPTION_INFORMATION info{};
  info.ThreadId = GetCurrentThreadId();
  info.ExceptionPointers = pointers;
  info.ClientPointers = FALSE;
  BOOL ok = fn(GetCurrentProcess(), GetCurrentProcessId(), file.get(),
               static_cast<MINIDUMP_TYPE>(0x1061), &info, nullptr, nullptr);
  DWORD err = GetLastError();
  file.reset();
  if (ok)
    CrashLine(L"CRASH dump written: %ls%ls", paths.folder.c_str(), name);
  else
    CrashLine(L"CRASH dump failed (0x%08lX): %ls%ls", err, paths.folder.c_str(), name);
}

void WriteCrashReport(EXCEPTION_POINTERS* pointers) {
  if (!g_initialised || !pointers || !pointers->ExceptionRecord) return;
  // A fault inside the report itself must not start another report.
  static volatile LONG reporting = 0;
  if (InterlockedExchange(&reporting, 1) != 0) return;
  EXCEPTION_RECORD* rec = pointers->ExceptionRecord;
  HMODULE module = nullptr;
  // Static: a module in a long folder is named whole without using the heap.
  static wchar_t name[32768];
  wcscpy(name, L"?");
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCWSTR>(rec->ExceptionAddress), &module);
  if (module) {
    if (!GetModuleFileNameW(module, name, 32768)) wcscpy(name, L"?");
  }
  unsigned long long offset =
      reinterpret_cast<unsigned long long>(rec->ExceptionAddress) - reinterpret_cast<unsigned long long>(module);
  bool wasOn = g_on;
  g_on = true;
  CrashLine(L"CRASH code=0x%08lX address=%p module=%ls offset=0x%llX",
            static_cast<unsigned long>(rec->ExceptionCode), rec->ExceptionAddress, name, offset);
  if (rec->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && rec->NumberParameters >= 2) {
    CrashLine(L"CRASH access=%llu target=%p exe base=%p",
              static_cast<unsigned long long>(rec->ExceptionInformation[0]),
              reinterpret_cast<void*>(rec->ExceptionInformation[1]),
              static_cast<void*>(GetModuleHandleW(nullptr)));
  }
  WriteMiniDump(pointers);
  g_on = wasOn;
}

void AddCrashRecovery(void (*step)()) {
  if (!step) return;
  for (auto& slot : g_recovery) {
    void (*empty)() = nullptr;
    if (slot.compare_exchange_strong(empty, step) || empty == step) return;
  }
}

void ClearCrashRecovery() {
  for (auto& slot : g_recovery) slot.store(nullptr);
}

LONG WINAPI ShellCrashFilter(EXCEPTION_POINTERS* pointers) {
  WriteCrashReport(pointers);
  // Whatever must not stay broken after we die (the hidden taskbar, the
  // switched-off minimize animation), in the order it was registered.
  for (auto& slot : g_recovery)
    if (void (*step)() = slot.load()) step();
  return EXCEPTION_EXECUTE_HANDLER;
}
