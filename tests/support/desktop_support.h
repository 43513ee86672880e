// Helpers of the desktop-shell tests: message pumping, stand-in programs from
// qvtools, and a settings.ini that is put back afterwards.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/util.h"
#include "config/config.h"
#include "support/test_support.h"

namespace desk {

// The messages qvtools app-window obeys.
constexpr UINT kAppRename = WM_APP + 1;
constexpr UINT kAppMinimize = WM_APP + 2;
constexpr UINT kAppRestore = WM_APP + 3;
constexpr UINT kAppMove = WM_APP + 4;
constexpr UINT kAppDialog = WM_APP + 5;
constexpr UINT kAppToolWindow = WM_APP + 6;
constexpr UINT kAppHang = WM_APP + 7;
constexpr UINT kAppActivate = WM_APP + 8;
constexpr UINT kAppBurst = WM_APP + 9;
constexpr UINT kAppFullscreen = WM_APP + 10;
constexpr UINT kAppHide = WM_APP + 11;

inline void PumpOnce() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Pumps this thread's messages (window events arrive through them) for ms,
// unscaled: a step of a polling loop, or the span a test measures. A test
// that waits for something uses PumpUntil.
inline void PumpFor(DWORD ms) {
  ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    PumpOnce();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  PumpOnce();
}

// Pumps until pred holds or qvtest::Deadline(ms) passes.
inline bool PumpUntil(const std::function<bool()>& pred, DWORD ms) {
  ULONGLONG end = GetTickCount64() + qvtest::Deadline(ms);
  for (;;) {
    PumpOnce();
    if (pred()) return true;
    if (GetTickCount64() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// Runs every closure posted to the UI thread (PostToUi) before this call:
// posts one more and pumps until it has run, since they run in order. What
// a test would otherwise give a few milliseconds to happen has then happened.
inline bool DrainPosted(DWORD ms = 5000) {
  auto done = std::make_shared<bool>(false);
  PostToUi([done] { *done = true; });
  return PumpUntil([&] { return *done; }, ms);
}

// The screen shows that colour at p (a window of another program has painted).
inline bool ScreenShows(POINT p, COLORREF colour) {
  HDC screen = GetDC(nullptr);
  const COLORREF seen = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return seen == colour;
}

inline std::wstring Tools() { return qvtest::BinDir() + L"\\qvtools.exe"; }

// A started stand-in and its first top-level window of a class.
struct Helper {
  std::optional<qvtest::Process> proc;
  HWND window = nullptr;
  DWORD pid() const { return proc ? proc->pid : 0; }
  void Close() {
    if (window && IsWindow(window)) PostMessageW(window, WM_CLOSE, 0, 0);
    // Pump meanwhile: the helper's last window events may wait for us.
    if (proc && proc->handle) PumpUntil([&] { return !proc->Running(); }, 3000);
    proc.reset();
    window = nullptr;
  }
  ~Helper() { Close(); }
};

inline bool StartHelper(Helper& h, const std::wstring& args, const wchar_t* cls) {
  h.proc.emplace(qvtest::Start(Tools(), args));
  if (!h.proc->handle) return false;
  return PumpUntil([&] { return (h.window = qvtest::FindWindowOf(cls, h.proc->pid)) != nullptr; },
                   qvtest::kStartMs);
}

inline LRESULT Command(HWND hwnd, UINT msg, WPARAM w = 0, LPARAM l = 0) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(hwnd, msg, w, l, SMTO_NORMAL, qvtest::Deadline(5000), &result);
  return static_cast<LRESULT>(result);
}

// The box of a window's region (empty when it has none); false without one.
inline bool RegionBox(HWND w, RECT* box) {
  RECT r{};
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  const bool has = GetWindowRgn(w, rgn) != ERROR;
  if (has) GetRgnBox(rgn, &r);
  DeleteObject(rgn);
  if (box) *box = r;
  return has;
}

// The box of a window's region (an empty box when it has none).
inline RECT RegionBoxOf(HWND w) {
  RECT r{};
  RegionBox(w, &r);
  return r;
}

// Puts the pointer 3 px left of the screen point and moves it there with
// real input, so the window under it hears the mouse arrive.
inline void MovePointerTo(int x, int y) {
  SetCursorPos(x - 3, y);
  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dwFlags = MOUSEEVENTF_MOVE;
  move.mi.dx = 3;
  SendInput(1, &move, sizeof(move));
}

// One absolute mouse input at the screen point: a move, plus the button
// flags given (MOUSEEVENTF_LEFTDOWN, ...).
inline void SendMouseAt(POINT screen, DWORD flags) {
  INPUT i{};
  i.type = INPUT_MOUSE;
  i.mi.dx = static_cast<LONG>(screen.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1));
  i.mi.dy = static_cast<LONG>(screen.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1));
  i.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | flags;
  SendInput(1, &i, sizeof(INPUT));
}

// Sets a file aside for a test: removed now, written back (or removed again)
// at the end.
class FileSetAside {
 public:
  explicit FileSetAside(std::wstring path) : path_(std::move(path)) {
    existed_ = qvtest::FileExists(path_);
    if (existed_) before_ = qvtest::ReadFileBytes(path_);
    DeleteFileW(path_.c_str());
  }
  ~FileSetAside() {
    if (existed_)
      qvtest::WriteFileBytes(path_, before_);
    else
      DeleteFileW(path_.c_str());
  }
  FileSetAside(const FileSetAside&) = delete;
  FileSetAside& operator=(const FileSetAside&) = delete;
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
  bool existed_ = false;
  std::string before_;
};

// Keeps settings.ini as it was: saved now, written back (or removed) at the
// end. The file is created empty in UTF-16 so [State] can be written.
class SettingsGuard {
 public:
  SettingsGuard() : path_(Config::SettingsPath()) {
    existed_ = qvtest::FileExists(path_);
    if (existed_) before_ = qvtest::ReadFileBytes(path_);
    qvtest::WriteFileBytes(path_, std::string("\xFF\xFE", 2));
    saved_ = g_config;
  }
  ~SettingsGuard() {
    if (existed_)
      qvtest::WriteFileBytes(path_, before_);
    else
      DeleteFileW(path_.c_str());
    g_config = saved_;
  }
  int StateValue(const wchar_t* key) const {
    return static_cast<int>(GetPrivateProfileIntW(L"State", key, -99, path_.c_str()));
  }
  void WriteState(const wchar_t* key, int value) const {
    WritePrivateProfileStringW(L"State", key, std::to_wstring(value).c_str(), path_.c_str());
  }

 private:
  std::wstring path_;
  bool existed_ = false;
  std::string before_;
  Config saved_;
};

// A plain hidden window of this process whose procedure is given.
inline HWND MakeTestWindow(const wchar_t* cls, WNDPROC proc, DWORD ex = WS_EX_TOOLWINDOW,
                           DWORD style = WS_POPUP) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls;
  RegisterClassExW(&wc);
  return CreateWindowExW(ex, cls, L"", style, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
}

// Saves one registry value now and puts it back (or removes it) at the end.
class SavedValue {
 public:
  SavedValue(HKEY root, std::wstring key, std::wstring name)
      : root_(root), key_(std::move(key)), name_(std::move(name)) {
    HKEY k;
    if (RegOpenKeyExW(root_, key_.c_str(), 0, KEY_QUERY_VALUE, &k) == ERROR_SUCCESS) {
      DWORD type = 0, bytes = 0;
      if (RegQueryValueExW(k, name_.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS) {
        std::string data(bytes, '\0');
        RegQueryValueExW(k, name_.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes);
        value_ = data;
        type_ = type;
      }
      RegCloseKey(k);
    }
  }
  ~SavedValue() {
    HKEY k;
    if (RegCreateKeyExW(root_, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
      return;
    if (value_)
      RegSetValueExW(k, name_.c_str(), 0, type_, reinterpret_cast<const BYTE*>(value_->data()),
                     static_cast<DWORD>(value_->size()));
    else
      RegDeleteValueW(k, name_.c_str());
    RegCloseKey(k);
  }

 private:
  HKEY root_;
  std::wstring key_, name_;
  std::optional<std::string> value_;
  DWORD type_ = REG_SZ;
};

}  // namespace desk
