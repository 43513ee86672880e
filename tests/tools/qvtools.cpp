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
//   qvtools other-app X Y W H [SECONDS]     "another application": a plain visible
//                                           window of class "QvTools.OtherApp"
//                                           at that rectangle, brought to the
//                                           foreground
//   qvtools crash on|off [locked]           logs, then dies from an access
//                                           violation with the crash report on
//                                           (logging switched off with "off";
//                                           another thread holding the log lock
//                                           with "locked")
//   qvtools write-marker FILE [TEXT]        writes TEXT (or "launched") to FILE
//   qvtools frame-window CLASS READYFILE [SECONDS]
//                                           a visible top-level window of CLASS;
//                                           writes its handle (decimal) to
//                                           READYFILE
//   qvtools child-window PARENT READYFILE [SECONDS]
//                                           a child window inside the window
//                                           PARENT (decimal handle, may belong to
//                                           another process); writes "ready"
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
  SetTimer(nullptr, 0, seconds * 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) break;
    DispatchMessageW(&msg);
  }
  DestroyWindow(hwnd);
  return 0;
}

// Pumps until WM_CLOSE reaches a window of this thread or the seconds pass.
void PumpFor(DWORD seconds) {
  SetTimer(nullptr, 0, seconds * 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) break;
    DispatchMessageW(&msg);
  }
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
  if (mode == L"other-app" && args.size() > 5) return OtherApp(args);
  if (mode == L"write-marker" && args.size() > 2) {
    std::string text = args.size() > 3 ? std::string(args[3].begin(), args[3].end()) : "launched";
    FILE* f = _wfopen(args[2].c_str(), L"wb");
    if (!f) return 3;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return 0;
  }
  if ((mode == L"frame-window" || mode == L"child-window") && args.size() > 3) return WindowHostModes(args);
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
