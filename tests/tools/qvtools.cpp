// qvtools: plays the other programs that Quorvane's tests need.
//   qvtools exit CODE                       exits with CODE
//   qvtools exit-sequence STATEFILE         exits with the next code listed in
//                                           STATEFILE ("4 7 0"), appending the
//                                           tick count of each start to
//                                           STATEFILE.log
//   qvtools record-window CLASS LOGFILE [SECONDS]
//                                           a window of CLASS that appends one
//                                           line per message it receives
//                                           (WM_NULL, WM_CLOSE, WM_COPYDATA,
//                                           WM_HOTKEY and WM_USER and up;
//                                           WM_SETTINGCHANGE with its text)
//   qvtools hang-window CLASS [SECONDS]     a window of CLASS that stops pumping
//   qvtools other-app X Y W H [SECONDS]     "another application": a plain visible
//                                           window of class "QvTools.OtherApp"
//                                           at that rectangle, brought to the
//                                           foreground
//   qvtools crash on|off [locked]           logs, then dies from an access
//                                           violation with the crash report on
//                                           (logging switched off with "off";
//                                           another thread holding the log lock
//                                           with "locked")
//   qvtools app-windows CLASS COUNT LOGFILE [SECONDS]
//                                           COUNT visible application windows
//                                           of CLASS titled "CLASS N"; logs
//                                           "close N" per WM_CLOSE and ends
//                                           when all are closed
//   qvtools drag-files X0 Y0 X1 Y1 LISTFILE
//                                           drags the files listed in
//                                           LISTFILE (UTF-8, one per line)
//                                           as CF_HDROP only, from (X0,Y0) to
//                                           (X1,Y1), driven by SendInput; the
//                                           exit code is 100 + the effect of
//                                           a drop, 10 for a cancelled drag
//   qvtools write-marker FILE [TEXT]        writes TEXT (or "launched") to FILE
//   qvtools frame-window CLASS READYFILE [SECONDS]
//                                           a visible top-level window of CLASS;
//                                           writes its handle (decimal) to
//                                           READYFILE
//   qvtools child-window PARENT READYFILE [SECONDS]
//                                           a child window inside the window
//                                           PARENT (decimal handle, may belong to
//                                           another process); writes "ready"
//   qvtools fake-explorer [SECONDS]         plays Explorer's taskbars: visible
//                                           "Shell_TrayWnd" and
//                                           "Shell_SecondaryTrayWnd" windows
//   qvtools app-window TITLE [SECONDS [LOGFILE]]
//                                           plays an application: a captioned
//                                           window of class "QvApp" that obeys
//                                           the kApp* messages below and raises
//                                           the matching window event after
//                                           each change; with LOGFILE it logs
//                                           "key down 0xVK ctrl=C shift=S alt=A"
//                                           per key it receives
//   qvtools record-copydata CLASS LOGFILE [SECONDS]
//                                           like record-window, and logs each
//                                           WM_COPYDATA payload in hex
//   qvtools color-window TITLE RRGGBB X Y W H [SECONDS]
//                                           an application window of class
//                                           "QvToolsColorWindow" (in the
//                                           taskbar, can be minimized) filled
//                                           with one colour; ends when closed.
//                                           WM_APP + 2 minimizes it and then
//                                           raises the minimize-start event
//                                           (the order Windows has); WM_APP + 3
//                                           restores it
//   qvtools temps-writer LINESFILE [options]
//                                           writes the temperatures' shared
//                                           memory (options: qvtools_temps.h)
//   qvtools temps-service LINESFILE [options]
//                                           the same as the service
//                                           "QuorvaneSensors"
//   qvtools --install ARGS | --uninstall    plays the service program for the
//                                           installer (qvtools_temps.h)
//   qvtools http-serve DIR PORTFILE [S] [silent]  a loopback web server (qvtools_http.h)
//   qvtools drag-data ... | drop-target ... the vault's drags (qvtools_vault.h)
//   qvtools clip-hold ... | clip-copy ...   the clipboard's (qvtools_clip.h)
//   qvtools pattern-window TITLE X Y W H [SECONDS]
//                                           a window whose every client pixel
//                                           has a colour of its own
//                                           (qvtools_pattern.h)
//   qvtools scroll-doc TITLE X Y PNG [SECONDS]
//                                           a 3000-row document in a 400 x 600
//                                           view that the wheel scrolls
//                                           (qvtools_scrolldoc.h)
//   (copied as chrome.exe)                  plays a browser: writes its
//                                           arguments (argv[1] on), UTF-8, one
//                                           per line, to chrome.args beside
//                                           itself, then exits
//   qvtools counter-window TITLE X Y W H [SECONDS]
//                                           a window that steps through 8
//                                           colours 30 times a second
//                                           (qvtools_counter.h)
//   qvtools tray-icon | tray-record | tray-explorer ...
//                                           notification-area icons and
//                                           Explorer's tray (qvtools_tray.h)
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/util.h"
#include "qvtools_dock.h"
#include "qvtools_http.h"
#include "qvtools_temps.h"
#include "qvtools_clip.h"
#include "qvtools_vault.h"
#include "qvtools_tray.h"
#include "qvtools_notif.h"
#include "qvtools_pattern.h"
#include "qvtools_scrolldoc.h"
#include "qvtools_counter.h"

namespace {
// Dispatches this thread's messages until the seconds pass.
void PumpFor(DWORD seconds) {
  SetTimer(nullptr, 0, seconds * 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) break;
    DispatchMessageW(&msg);
  }
}

std::vector<std::wstring> Args() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  LocalFree(argv);
  return args;
}

std::string ReadFileBytes(const std::wstring& path) {
  std::string data;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return data;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) data.append(buf, n);
  fclose(f);
  return data;
}

void AppendLine(const std::wstring& path, const std::string& line) {
  FILE* f = _wfopen(path.c_str(), L"ab");
  if (!f) return;
  fwrite(line.data(), 1, line.size(), f);
  fwrite("\n", 1, 1, f);
  fclose(f);
}

int ExitSequence(const std::wstring& state) {
  std::string codes = ReadFileBytes(state);
  std::string log = ReadFileBytes(state + L".log");
  size_t started = 0;
  for (char c : log)
    if (c == '\n') ++started;
  AppendLine(state + L".log", std::to_string(GetTickCount64()));
  std::vector<long> list;
  char* p = codes.data();
  while (*p) {
    char* end;
    long v = strtol(p, &end, 10);
    if (end == p) break;
    list.push_back(v);
    p = end;
  }
  if (list.empty()) return 0;
  return static_cast<int>(list[started < list.size() ? started : list.size() - 1]);
}

std::wstring g_log;

LRESULT CALLBACK RecordProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER || msg == WM_NULL || msg == WM_COPYDATA || msg == WM_CLOSE || msg == WM_HOTKEY) {
    char line[256];
    snprintf(line, sizeof(line), "msg=0x%X wParam=0x%llX lParam=0x%llX", msg,
             static_cast<unsigned long long>(wParam), static_cast<unsigned long long>(lParam));
    std::string text = line;
    if (msg == WM_COPYDATA && lParam) {
      auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lParam);
      snprintf(line, sizeof(line), " data=%llu bytes=%lu", static_cast<unsigned long long>(cds->dwData),
               cds->cbData);
      text += line;
    }
    AppendLine(g_log, text);
    if (msg == WM_COPYDATA) return 1;
  }
  if (msg == WM_SETTINGCHANGE) {
    std::string text = "settingchange";
    if (lParam) {
      std::wstring area(reinterpret_cast<const wchar_t*>(lParam));
      text += " text=";
      for (wchar_t c : area) text += c < 128 ? static_cast<char>(c) : '?';
    }
    AppendLine(g_log, text);
  }
  if (msg == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(const std::wstring& cls, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls.c_str();
  RegisterClassExW(&wc);
  return CreateWindowExW(WS_EX_TOOLWINDOW, cls.c_str(), cls.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr,
                         nullptr, wc.hInstance, nullptr);
}

// Another program's ordinary window, for tests of what happens when the user
// clicks or works outside Quorvane's own windows.
int OtherApp(const std::vector<std::wstring>& args) {
  int x = _wtoi(args[2].c_str()), y = _wtoi(args[3].c_str());
  int w = _wtoi(args[4].c_str()), h = _wtoi(args[5].c_str());
  DWORD seconds = args.size() > 6 ? _wtoi(args[6].c_str()) : 60;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"QvTools.OtherApp";
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Other app", WS_POPUP | WS_VISIBLE, x, y, w, h,
                              nullptr, nullptr, wc.hInstance, nullptr);
  if (!hwnd) return 3;
  SetForegroundWindow(hwnd);
  PumpFor(seconds);
  DestroyWindow(hwnd);
  return 0;
}

// Pumps until WM_CLOSE reaches a window of this thread or the seconds pass.
// Messages that drive app-window (also known to the tests).
constexpr UINT kAppRename = WM_APP + 1;     // wParam n: title "TITLE n"
constexpr UINT kAppMinimize = WM_APP + 2;
constexpr UINT kAppRestore = WM_APP + 3;
constexpr UINT kAppMove = WM_APP + 4;       // wParam x, lParam y
constexpr UINT kAppDialog = WM_APP + 5;     // an owned dialog, activated
constexpr UINT kAppToolWindow = WM_APP + 6; // a shown tool window
constexpr UINT kAppHang = WM_APP + 7;       // wParam seconds without pumping
constexpr UINT kAppActivate = WM_APP + 8;   // foreground, with the event
constexpr UINT kAppBurst = WM_APP + 9;      // wParam n renames in a row
constexpr UINT kAppFullscreen = WM_APP + 10;// borderless, topmost, whole screen
constexpr UINT kAppHide = WM_APP + 11;

std::wstring g_title;
HWND g_dialog = nullptr;

void Raise(DWORD event, HWND hwnd) { NotifyWinEvent(event, hwnd, OBJID_WINDOW, CHILDID_SELF); }

void Rename(HWND hwnd, unsigned n) {
  std::wstring t = g_title + L" " + std::to_wstring(n);
  SetWindowTextW(hwnd, t.c_str());
  Raise(EVENT_OBJECT_NAMECHANGE, hwnd);
}

HWND MakeClassWindow(const wchar_t* cls, DWORD ex, DWORD style, const wchar_t* title, int x, int y,
                     int w, int h, HWND owner, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassExW(&wc);
  return CreateWindowExW(ex, cls, title, style, x, y, w, h, owner, nullptr, wc.hInstance, nullptr);
}

std::wstring g_appKeyLog;

LRESULT CALLBACK AppProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && !g_appKeyLog.empty()) {
    char line[96];
    snprintf(line, sizeof(line), "key down 0x%02X ctrl=%d shift=%d alt=%d", static_cast<unsigned>(wParam),
             GetKeyState(VK_CONTROL) < 0 ? 1 : 0, GetKeyState(VK_SHIFT) < 0 ? 1 : 0,
             GetKeyState(VK_MENU) < 0 ? 1 : 0);
    AppendLine(g_appKeyLog, line);
  }
  switch (msg) {
    case kAppRename:
      Rename(hwnd, static_cast<unsigned>(wParam));
      return 0;
    case kAppBurst:
      for (unsigned i = 1; i <= wParam; ++i) Rename(hwnd, i);
      return 0;
    case kAppMinimize:
      Raise(EVENT_SYSTEM_MINIMIZESTART, hwnd);
      ShowWindow(hwnd, SW_MINIMIZE);
      return 0;
    case kAppRestore:
      ShowWindow(hwnd, SW_RESTORE);
      Raise(EVENT_SYSTEM_MINIMIZEEND, hwnd);
      return 0;
    case kAppMove:
      SetWindowPos(hwnd, nullptr, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      Raise(EVENT_OBJECT_LOCATIONCHANGE, hwnd);
      Raise(EVENT_SYSTEM_MOVESIZEEND, hwnd);
      return 0;
    case kAppDialog:
      g_dialog = MakeClassWindow(L"QvDialog", WS_EX_DLGMODALFRAME, WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                 L"Dialog", 200, 200, 300, 200, hwnd, DefWindowProcW);
      Raise(EVENT_OBJECT_SHOW, g_dialog);
      SetForegroundWindow(g_dialog);
      Raise(EVENT_SYSTEM_FOREGROUND, g_dialog);
      return reinterpret_cast<LRESULT>(g_dialog);
    case kAppToolWindow: {
      HWND tool = MakeClassWindow(L"QvTool", WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE, L"Tool", 50,
                                  50, 120, 80, nullptr, DefWindowProcW);
      Raise(EVENT_OBJECT_SHOW, tool);
      return reinterpret_cast<LRESULT>(tool);
    }
    case kAppHang:
      ReplyMessage(0);
      Sleep(static_cast<DWORD>(wParam) * 1000);
      return 0;
    case kAppActivate:
      SetForegroundWindow(hwnd);
      Raise(EVENT_SYSTEM_FOREGROUND, hwnd);
      return 0;
    case kAppFullscreen:
      SetWindowLongPtrW(hwnd, GWL_STYLE, WS_POPUP | WS_VISIBLE);
      SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                   GetSystemMetrics(SM_CYSCREEN), SWP_NOACTIVATE | SWP_FRAMECHANGED);
      Raise(EVENT_OBJECT_LOCATIONCHANGE, hwnd);
      return 0;
    case kAppHide:
      ShowWindow(hwnd, SW_HIDE);
      Raise(EVENT_OBJECT_HIDE, hwnd);
      return 0;
    case WM_CLOSE:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT CALLBACK TaskbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK RecordCopyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA && lParam) {
    auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lParam);
    std::string line = "copydata data=" + std::to_string(cds->dwData) +
                       " bytes=" + std::to_string(cds->cbData) + " hex=";
    const unsigned char* p = static_cast<const unsigned char*>(cds->lpData);
    char hex[4];
    for (DWORD i = 0; p && i < cds->cbData; ++i) {
      snprintf(hex, sizeof(hex), "%02X", p[i]);
      line += hex;
    }
    AppendLine(g_log, line);
    return 1;
  }
  return RecordProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK QuitOnCloseProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Plays a frame host (copied under that name) or the app it hosts.
int WindowHostModes(const std::vector<std::wstring>& args) {
  const std::wstring& mode = args[1];
  DWORD seconds = args.size() > 4 ? _wtoi(args[4].c_str()) : 60;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = QuitOnCloseProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  HWND hwnd = nullptr;
  std::string ready = "ready";
  if (mode == L"frame-window") {
    wc.lpszClassName = args[2].c_str();
    RegisterClassExW(&wc);
    hwnd = CreateWindowExW(0, wc.lpszClassName, L"Frame", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr,
                           nullptr, wc.hInstance, nullptr);
    ready = std::to_string(reinterpret_cast<uintptr_t>(hwnd));
  } else {
    wc.lpszClassName = L"QvTools.Hosted";
    RegisterClassExW(&wc);
    HWND parent = reinterpret_cast<HWND>(static_cast<uintptr_t>(_wcstoui64(args[2].c_str(), nullptr, 10)));
    hwnd = CreateWindowExW(0, wc.lpszClassName, L"Hosted", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent, nullptr,
                           wc.hInstance, nullptr);
  }
  if (!hwnd) return 3;
  // Written whole under another name, so a reader never sees half of it.
  std::wstring part = args[3] + L".part";
  FILE* f = _wfopen(part.c_str(), L"wb");
  if (!f) return 4;
  fwrite(ready.data(), 1, ready.size(), f);
  fclose(f);
  if (!MoveFileExW(part.c_str(), args[3].c_str(), MOVEFILE_REPLACE_EXISTING)) return 4;
  PumpFor(seconds);
  DestroyWindow(hwnd);
  return 0;
}

COLORREF g_fill = 0;

LRESULT CALLBACK ColorWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      HBRUSH b = CreateSolidBrush(g_fill);
      FillRect(dc, &rc, b);
      DeleteObject(b);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_APP + 2:
      ShowWindow(hwnd, SW_MINIMIZE);
      NotifyWinEvent(EVENT_SYSTEM_MINIMIZESTART, hwnd, OBJID_WINDOW, CHILDID_SELF);
      return 0;
    case WM_APP + 3:
      ShowWindow(hwnd, SW_RESTORE);
      NotifyWinEvent(EVENT_SYSTEM_MINIMIZEEND, hwnd, OBJID_WINDOW, CHILDID_SELF);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// A plain coloured application window for the dock's effects to show.
int ColorWindow(const std::vector<std::wstring>& args) {
  const std::wstring& title = args[2];
  unsigned long rgb = wcstoul(args[3].c_str(), nullptr, 16);
  g_fill = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  int x = _wtoi(args[4].c_str()), y = _wtoi(args[5].c_str());
  int w = _wtoi(args[6].c_str()), h = _wtoi(args[7].c_str());
  DWORD seconds = args.size() > 8 ? _wtoi(args[8].c_str()) : 120;
  // "max" after the seconds plays a maximized window (Wine keeps the rectangle).
  const bool maximized = args.size() > 9 && args[9] == L"max";
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ColorWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"QvToolsColorWindow";
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(WS_EX_APPWINDOW, wc.lpszClassName, title.c_str(),
                              WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU | (maximized ? WS_MAXIMIZEBOX : 0), x, y,
                              w, h, nullptr, nullptr,
                              wc.hInstance, nullptr);
  if (!hwnd) return 3;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  if (maximized) ShowWindow(hwnd, SW_MAXIMIZE);
  UpdateWindow(hwnd);
  PumpFor(seconds);
  return 0;
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers) {
  WriteCrashReport(pointers);
  return EXCEPTION_EXECUTE_HANDLER;
}

// Chosen by the file name rather than by an argument: a browser is started
// with the browser's own arguments. The file appears whole (written beside,
// then renamed) so a test can wait for it and read it at once.
int RecordBrowserArguments(const std::vector<std::wstring>& args) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self);
  folder.resize(folder.find_last_of(L'\\') + 1);
  std::string text;
  for (size_t i = 1; i < args.size(); ++i) text += WideToUtf8(args[i]) + "\n";
  const std::wstring out = folder + L"chrome.args", temp = out + L".tmp";
  FILE* f = _wfopen(temp.c_str(), L"wb");
  if (!f) return 3;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  return MoveFileExW(temp.c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 3;
}

bool RunningAs(const wchar_t* fileName) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const wchar_t* name = wcsrchr(self, L'\\');
  return _wcsicmp(name ? name + 1 : self, fileName) == 0;
}
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::wstring> args = Args();
  if (RunningAs(L"chrome.exe")) return RecordBrowserArguments(args);
  if (args.size() < 2) return 2;
  const std::wstring& mode = args[1];
  if (mode == L"exit" && args.size() > 2) return _wtoi(args[2].c_str());
  if (mode == L"exit-sequence" && args.size() > 2) return ExitSequence(args[2]);
  if (mode == L"http-serve") return qvtools_http::HttpServe(args);
  if (mode.rfind(L"tray-", 0) == 0) return qvtools_tray::Run(args);
  if (mode == L"temps-writer") return qvtools_temps::TempsWriter(args);
  if (mode == L"temps-service") return qvtools_temps::TempsService(args);
  if (mode == L"--install" || mode == L"--uninstall") return qvtools_temps::RecordInstallerRun();
  if (mode == L"record-window" && args.size() > 3) {
    g_log = args[3];
    DWORD seconds = args.size() > 4 ? _wtoi(args[4].c_str()) : 60;
    HWND hwnd = MakeWindow(args[2], RecordProc);
    if (!hwnd) return 3;
    AppendLine(g_log, "ready");
    PumpFor(seconds);
    DestroyWindow(hwnd);
    return 0;
  }
  if (mode == L"hang-window" && args.size() > 2) {
    DWORD seconds = args.size() > 3 ? _wtoi(args[3].c_str()) : 60;
    HWND hwnd = MakeWindow(args[2], DefWindowProcW);
    if (!hwnd) return 3;
    Sleep(seconds * 1000);
    return 0;
  }
  if (mode == L"app-windows" && args.size() > 4)
    return QvToolsAppWindows(args[2], _wtoi(args[3].c_str()), args[4],
                             args.size() > 5 ? _wtoi(args[5].c_str()) : 60);
  if (mode == L"drag-files" && args.size() > 6)
    return QvToolsDragFiles(_wtoi(args[2].c_str()), _wtoi(args[3].c_str()), _wtoi(args[4].c_str()),
                            _wtoi(args[5].c_str()), args[6]);
  if (mode == L"other-app" && args.size() > 5) return OtherApp(args);
  if (mode == L"clip-hold" && args.size() > 3) return qvtools_clip::Hold(args[2], _wtoi(args[3].c_str()));
  if (mode == L"clip-copy" && args.size() > 2)
    return qvtools_clip::Copy(args[2], args.size() > 3 && args[3] == L"excluded");
  if (mode == L"drag-data" && args.size() > 7)
    return qvtools_vault::DragData(_wtoi(args[2].c_str()), _wtoi(args[3].c_str()), _wtoi(args[4].c_str()),
                                   _wtoi(args[5].c_str()), args[6], args[7]);
  if (mode == L"drop-target" && args.size() > 7)
    return qvtools_vault::DropTargetWindow(_wtoi(args[2].c_str()), _wtoi(args[3].c_str()), _wtoi(args[4].c_str()),
                                           _wtoi(args[5].c_str()), static_cast<DWORD>(_wtoi(args[6].c_str())),
                                           args[7], args.size() > 8 ? _wtoi(args[8].c_str()) : 30);
  if (mode == L"write-marker" && args.size() > 2) {
    std::string text = args.size() > 3 ? std::string(args[3].begin(), args[3].end()) : "launched";
    FILE* f = _wfopen(args[2].c_str(), L"wb");
    if (!f) return 3;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return 0;
  }
  if ((mode == L"frame-window" || mode == L"child-window") && args.size() > 3) return WindowHostModes(args);
  if (mode == L"fake-explorer") {
    DWORD seconds = args.size() > 2 ? _wtoi(args[2].c_str()) : 120;
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    HWND tray = MakeClassWindow(L"Shell_TrayWnd", WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE, L"",
                                0, cy - 40, cx, 40, nullptr, TaskbarProc);
    HWND second = MakeClassWindow(L"Shell_SecondaryTrayWnd", WS_EX_TOOLWINDOW,
                                  WS_POPUP | WS_VISIBLE, L"", 0, cy - 80, cx / 2, 40, nullptr,
                                  TaskbarProc);
    if (!tray || !second) return 3;
    PumpFor(seconds);
    return 0;
  }
  if (mode == L"app-window" && args.size() > 2) {
    g_title = args[2];
    DWORD seconds = args.size() > 3 ? _wtoi(args[3].c_str()) : 120;
    if (args.size() > 4) g_appKeyLog = args[4];
    HWND hwnd = MakeClassWindow(L"QvApp", 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, g_title.c_str(),
                                100, 100, 400, 300, nullptr, AppProc);
    if (!hwnd) return 3;
    Raise(EVENT_OBJECT_SHOW, hwnd);
    PumpFor(seconds);
    return 0;
  }
  if (mode == L"record-copydata" && args.size() > 3) {
    g_log = args[3];
    DWORD seconds = args.size() > 4 ? _wtoi(args[4].c_str()) : 60;
    HWND hwnd = MakeWindow(args[2], RecordCopyProc);
    if (!hwnd) return 3;
    AppendLine(g_log, "ready");
    PumpFor(seconds);
    DestroyWindow(hwnd);
    return 0;
  }
  if (mode == L"color-window" && args.size() > 7) return ColorWindow(args);
  if (mode == L"pattern-window" && args.size() > 6) return qvtools_pattern::PatternWindow(args);
  if (mode == L"scroll-doc" && args.size() > 5) return qvtools_scrolldoc::ScrollDoc(args);
  if (mode == L"counter-window" && args.size() > 6) return qvtools_counter::CounterWindow(args);
  if (mode == L"toast-popup" && args.size() > 3) return qvtools_notif::ToastPopup(args);
  if (mode == L"wpn-service" && args.size() > 2) return qvtools_notif::WpnService(args);
  if (mode == L"crash") {
    LogInit(L"shell");
    SetLogging(!(args.size() > 2 && args[2] == L"off"));
    Log(L"about to crash");
    if (args.size() > 3 && args[3] == L"locked") {
      // Another thread dies holding the log lock: the report must not wait forever.
      HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      CreateThread(nullptr, 0, [](void* ev) -> DWORD {
        LogHoldLockForTest(true);
        SetEvent(ev);
        Sleep(INFINITE);
        return 0;
      }, held, 0, nullptr);
      WaitForSingleObject(held, 5000);
    }
    SetUnhandledExceptionFilter(CrashFilter);
    volatile int* p = nullptr;
    *p = 42;
    return 0;
  }
  return 2;
}
