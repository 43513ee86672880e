#include "base/log.h"

#include <dbghelp.h>

#include <atomic>
#include <cstdarg>
#include <cwchar>

#include "base/data_dir.h"
#include "base/util.h"

namespace {
bool g_initialised = false;
bool g_on = false;
const wchar_t* g_role = L"shell";
wchar_t g_roleBuf[32] = L"shell";
wchar_t g_path[MAX_PATH + 8] = L"";
CRITICAL_SECTION g_lock;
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
  if (!g_path[0]) return;
  HANDLE f = OpenForAppend(g_path);
  if (f == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(f, &size) && LogNeedsRotation(static_cast<unsigned long long>(size.QuadPart))) {
    CloseHandle(f);
    wchar_t old[MAX_PATH + 16];
    _snwprintf(old, MAX_PATH + 16, L"%ls.old", g_path);
    old[MAX_PATH + 15] = 0;
    MoveFileExW(g_path, old, MOVEFILE_REPLACE_EXISTING);
    f = OpenForAppend(g_path);
    if (f == INVALID_HANDLE_VALUE) return;
  }
  DWORD written = 0;
  WriteFile(f, bytes, len, &written, nullptr);
  CloseHandle(f);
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
  std::wstring probe = programFolder + L"\\.quorvane-write-test";
  HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return programFolder;
  }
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
  std::wstring path = ChooseLogFolder(ModuleFolder()) + L"\\Quorvane.log";
  EnterCriticalSection(&g_lock);
  wcsncpy(g_path, path.c_str(), MAX_PATH + 7);
  g_path[MAX_PATH + 7] = 0;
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
std::wstring LogPath() { return g_path; }

void Log(const wchar_t* fmt, ...) {
  if (!LogEnabled()) return;
  va_list ap;
  va_start(ap, fmt);
  FormatAndEmit(false, fmt, ap);
  va_end(ap);
}

void WriteMiniDump(EXCEPTION_POINTERS* pointers) {
  if (!g_initialised || !g_path[0]) return;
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
  wchar_t path[MAX_PATH + 64];
  wcsncpy(path, g_path, MAX_PATH);
  path[MAX_PATH] = 0;
  wchar_t* slash = wcsrchr(path, L'\\');
  wchar_t* slash2 = wcsrchr(path, L'/');
  if (slash2 > slash) slash = slash2;
  if (slash) *(slash + 1) = 0; else path[0] = 0;
  SYSTEMTIME t;
  GetLocalTime(&t);
  size_t len = wcslen(path);
  __mingw_snwprintf(path + len, MAX_PATH + 64 - len, L"Quorvane-crash-%04d%02d%02d-%02d%02d%02d.dmp",
                    t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    CrashLine(L"CRASH dump: cannot create %ls (%lu)", path, GetLastError());
    return;
  }
  MINIDUMP_EXCEPTION_INFORMATION info{};
  info.ThreadId = GetCurrentThreadId();
  info.ExceptionPointers = pointers;
  info.ClientPointers = FALSE;
  BOOL ok = fn(GetCurrentProcess(), GetCurrentProcessId(), file, static_cast<MINIDUMP_TYPE>(0x1061),
               &info, nullptr, nullptr);
  DWORD err = GetLastError();
  CloseHandle(file);
  if (ok)
    CrashLine(L"CRASH dump written: %ls", path);
  else
    CrashLine(L"CRASH dump failed (0x%08lX): %ls", err, path);
}

void WriteCrashReport(EXCEPTION_POINTERS* pointers) {
  if (!g_initialised || !pointers || !pointers->ExceptionRecord) return;
  // A fault inside the report itself must not start another report.
  static volatile LONG reporting = 0;
  if (InterlockedExchange(&reporting, 1) != 0) return;
  EXCEPTION_RECORD* rec = pointers->ExceptionRecord;
  HMODULE module = nullptr;
  wchar_t name[MAX_PATH] = L"?";
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCWSTR>(rec->ExceptionAddress), &module);
  if (module) {
    if (!GetModuleFileNameW(module, name, MAX_PATH)) wcscpy(name, L"?");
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
