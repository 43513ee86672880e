/*
 * Small Windows helpers, with one piece of machinery among them: posting closures to the UI
 * thread. PostToUi moves a closure to the heap, registers its address and posts it to the main
 * window; RunPostedClosure, given that message's lParam, takes the address off the register before
 * it runs and frees the closure. The register is a set behind a mutex, since sender and receiver
 * may be on different threads. The rest converts text, formats, reads the Windows version and
 * finds the executable's path; some answers that cannot change while the process runs are cached.
 */
#include "base/util.h"

#include <cstdarg>
#include <cwchar>
#include <mutex>
#include <unordered_set>

namespace {
HWND g_shellMain = nullptr;
HWND g_notchMain = nullptr;

std::mutex& PayloadLock() {
  static std::mutex m;
  return m;
}
std::unordered_set<const void*>& Payloads() {
  static std::unordered_set<const void*> set;
  return set;
}
}  // namespace

void SetShellMainWindow(HWND hwnd) { g_shellMain = hwnd; }
void SetNotchMainWindow(HWND hwnd) { g_notchMain = hwnd; }
HWND ShellMainWindow() { return g_shellMain; }
HWND NotchMainWindow() { return g_notchMain; }

void RegisterPayload(const void* p) {
  std::lock_guard<std::mutex> lock(PayloadLock());
  Payloads().insert(p);
}

bool TakePayload(const void* p) {
  if (!p) return false;
  std::lock_guard<std::mutex> lock(PayloadLock());
  // erase answers 1 only while the address is still in the set, so a second message with the same
  // pointer gets false and the payload is neither used nor freed twice.
  return Payloads().erase(p) == 1;
}

void ForgetPayload(const void* p) { TakePayload(p); }

void PostToUi(std::function<void()> fn) {
  if (!fn) return;
  auto* heap = new std::function<void()>(std::move(fn));
  HWND target = g_notchMain ? g_notchMain : g_shellMain;
  if (!target) {
    delete heap;
    return;
  }
  // Registered before the post: the UI thread may handle the message before PostMessageW returns,
  // and would then refuse the pointer.
  RegisterPayload(heap);
  if (!PostMessageW(target, kMsgRunClosure, 0, reinterpret_cast<LPARAM>(heap))) {
    // No message will arrive, so the address leaves the set before the memory is freed; a stale
    // entry could match a later allocation at the same address.
    ForgetPayload(heap);
    delete heap;
  }
}

bool RunPostedClosure(LPARAM lParam) {
  auto* heap = reinterpret_cast<std::function<void()>*>(lParam);
  // The lookup uses the address as a mere value; nothing is read through it until it is known to
  // be registered.
  if (!TakePayload(heap)) return false;
  (*heap)();
  delete heap;
  return true;
}

double NowSeconds() {
  // The counter's frequency is fixed at system start, so one query serves the later calls too.
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / frequency;
}

bool AnyMouseButtonDown() {
  return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) || (GetAsyncKeyState(VK_RBUTTON) & 0x8000) ||
         (GetAsyncKeyState(VK_MBUTTON) & 0x8000);
}

std::wstring FormatV(const wchar_t* fmt, va_list ap) {
  wchar_t buf[1024];
  // MinGW's own C99 formatter: always terminates, cuts long output.
  int n = __mingw_vsnwprintf(buf, 1024, fmt, ap);
  // A failed conversion gives an empty string instead of whatever the buffer holds; long text is
  // cut to 1023 characters.
  if (n < 0) buf[0] = 0;
  buf[1023] = 0;
  return buf;
}

std::wstring FormatW(const wchar_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::wstring s = FormatV(fmt, ap);
  va_end(ap);
  return s;
}

bool ConfirmYesNo(const std::wstring& question) {
  return MessageBoxW(nullptr, question.c_str(), L"Quorvane",
                     MB_YESNO | MB_ICONQUESTION | MB_TOPMOST | MB_SETFOREGROUND) == IDYES;
}

void WindowsVersion(DWORD& major, DWORD& minor, DWORD& build) {
  major = minor = build = 0;
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto fn = ntdll ? reinterpret_cast<RtlGetVersionFn>(
                        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                  : nullptr;
  if (!fn) return;
  OSVERSIONINFOW vi{};
  vi.dwOSVersionInfoSize = sizeof(vi);
  if (fn(&vi) != 0) return;
  major = vi.dwMajorVersion;
  minor = vi.dwMinorVersion;
  build = vi.dwBuildNumber;
}

// Windows 11 starts at build 22000.
bool IsWindows11Build(DWORD build) { return build > 21999; }

bool UnderWine() {
  static const bool wine = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return wine;
}

bool IsWindows11() {
  static const bool answer = [] {
    DWORD major, minor, build;
    WindowsVersion(major, minor, build);
    return IsWindows11Build(build);
  }();
  return answer;
}

float SmoothStep(float x) {
  if (x < 0.f) x = 0.f;
  if (x > 1.f) x = 1.f;
  // x = 0.25 gives (3 - 0.5) * 0.0625 = 0.15625; the slope is 0 at both ends.
  return (3.f - 2.f * x) * x * x;
}

bool PointInRectF(const RectF& r, float x, float y) {
  return x >= r.left && y >= r.top && x < r.right && y < r.bottom;
}

std::wstring Utf8ToWide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::wstring Utf8ToWide(const char* bytes, int count) {
  if (!bytes || count <= 0) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, bytes, count, nullptr, 0);
  if (n <= 0) return {};
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes, count, w.data(), n);
  return w;
}

std::wstring CodePageToWide(std::string_view bytes, UINT codePage) {
  // The API takes the length as an int, so a longer text could not be passed in one call.
  if (bytes.empty() || bytes.size() > 0x7fffffff) return {};
  int count = static_cast<int>(bytes.size());
  int n = MultiByteToWideChar(codePage, 0, bytes.data(), count, nullptr, 0);
  if (n <= 0) return {};
  std::wstring w(n, L'\0');
  if (MultiByteToWideChar(codePage, 0, bytes.data(), count, w.data(), n) != n) return {};
  return w;
}

std::string WideToUtf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

namespace {
ModuleFileNameReader& ModuleReader() {
  static ModuleFileNameReader reader;
  return reader;
}
}  // namespace

void SetModuleFileNameReader(ModuleFileNameReader reader) { ModuleReader() = std::move(reader); }

std::wstring ExePath() {
  // A long install path must not be cut at MAX_PATH: grow until it fits.
  const ModuleFileNameReader& reader = ModuleReader();
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(buf.size());
    DWORD n = reader ? reader(buf.data(), size) : GetModuleFileNameW(nullptr, buf.data(), size);
    if (n == 0) return {};
    // A fit is reported without the terminator, so n is below size. n == size means the path was
    // cut, and the buffer doubles: 260, 520 and so on up to 33280, the last size tried.
    if (n < size) {
      buf.resize(n);
      return buf;
    }
    if (buf.size() >= 32768) return {};
    buf.resize(buf.size() * 2);
  }
}

std::wstring ModulePath() { return ExePath(); }

std::wstring LongPathForm(const std::wstring& path) {
  // Below this length every file call takes the path as it is (directories
  // are limited to MAX_PATH minus an 8.3 file name).
  constexpr size_t kPlainLimit = MAX_PATH - 12;
  if (path.size() < kPlainLimit || path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0)
    return path;
  std::wstring p = path;
  for (wchar_t& c : p)
    if (c == L'/') c = L'\\';  // the prefixed form is taken literally
  // C:\dir\file becomes \\?\C:\dir\file; \\server\share\file loses its two leading backslashes and
  // becomes \\?\UNC\server\share\file.
  if (p.size() >= 3 && p[1] == L':' && p[2] == L'\\') return L"\\\\?\\" + p;
  if (p.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + p.substr(2);
  return path;
}

std::wstring ModuleFolder() {
  std::wstring p = ModulePath();
  size_t cut = p.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring(L".") : p.substr(0, cut);
}

bool OpenClipboardWithRetry(HWND owner) {
  for (int i = 0; i < 8; ++i) {
    if (OpenClipboard(owner)) return true;
    // No wait after the last try, so the sleeps add up to at most 7 * 15 = 105 ms.
    if (i < 7) Sleep(15);
  }
  return false;
}
