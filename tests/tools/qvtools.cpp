// qvtools: plays the other programs that Quorvane's tests need.
//   qvtools exit CODE                       exits with CODE
//   qvtools exit-sequence STATEFILE         exits with the next code listed in
//                                           STATEFILE ("4 7 0"), appending the
//                                           tick count of each start to
//                                           STATEFILE.log
//   qvtools record-window CLASS LOGFILE [SECONDS]
//                                           a window of CLASS that appends one
//                                           line per message it receives
//   qvtools hang-window CLASS [SECONDS]     a window of CLASS that stops pumping
//   qvtools crash on|off [locked]           logs, then dies from an access
//                                           violation with the crash report on
//                                           (logging switched off with "off";
//                                           another thread holding the log lock
//                                           with "locked")
//   qvtools app-window TITLE RRGGBB X Y W H [SECONDS]
//                                           an application window (in the
//                                           taskbar, can be minimized) of that
//                                           title and size filled with one
//                                           colour; ends when closed
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/log.h"

namespace {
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
  if (msg >= WM_USER || msg == WM_COPYDATA || msg == WM_CLOSE || msg == WM_HOTKEY) {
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

COLORREF g_fill = 0;

LRESULT CALLBACK AppWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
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
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// A plain application window for the dock's effects to show.
int AppWindow(const std::vector<std::wstring>& args) {
  const std::wstring& title = args[2];
  unsigned long rgb = wcstoul(args[3].c_str(), nullptr, 16);
  g_fill = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  int x = _wtoi(args[4].c_str()), y = _wtoi(args[5].c_str());
  int w = _wtoi(args[6].c_str()), h = _wtoi(args[7].c_str());
  DWORD seconds = args.size() > 8 ? _wtoi(args[8].c_str()) : 120;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = AppWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"QvToolsAppWindow";
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(WS_EX_APPWINDOW, wc.lpszClassName, title.c_str(),
                              WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU, x, y, w, h, nullptr, nullptr,
                              wc.hInstance, nullptr);
  if (!hwnd) return 3;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  SetTimer(nullptr, 0, seconds * 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) break;
    DispatchMessageW(&msg);
  }
  return 0;
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers) {
  WriteCrashReport(pointers);
  return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::wstring> args = Args();
  if (args.size() < 2) return 2;
  const std::wstring& mode = args[1];
  if (mode == L"exit" && args.size() > 2) return _wtoi(args[2].c_str());
  if (mode == L"exit-sequence" && args.size() > 2) return ExitSequence(args[2]);
  if (mode == L"record-window" && args.size() > 3) {
    g_log = args[3];
    DWORD seconds = args.size() > 4 ? _wtoi(args[4].c_str()) : 60;
    HWND hwnd = MakeWindow(args[2], RecordProc);
    if (!hwnd) return 3;
    AppendLine(g_log, "ready");
    SetTimer(nullptr, 0, seconds * 1000, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.message == WM_TIMER && !msg.hwnd) break;
      DispatchMessageW(&msg);
    }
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
  if (mode == L"app-window" && args.size() > 7) return AppWindow(args);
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
