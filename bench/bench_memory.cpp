// Memory of the idle shell against bare graphics processes, and its growth
// while menus, previews and mission control open and close.
//
//   bench_memory [--rounds N] [--minutes M] [--settle S] [--only pointer|menus|mission]
//
// Starts Quorvane.exe --no-watchdog and this program twice more: --bare (a
// process that makes only a Direct3D 11 device, a Direct2D device context
// and a DirectWrite factory) and --bare-draw (the same, having drawn one
// rectangle: under Wine the first Direct2D draw costs about 75 MB that no
// drawing program avoids). Lets them settle (S seconds, 15 by default) and
// prints their resident and private bytes and the differences. Then, with
// two windows of its own open, it walks the pointer along the dock (tooltips,
// the hover preview), opens and closes a few dock menus and mission control,
// N rounds (20 by default) or for M minutes, and prints the shell's figures
// after each round (every tenth on long runs).
//
// Figures come from two sides: the process counters (GetProcessMemoryInfo)
// and the Linux kernel (/proc/PID/status VmRSS and RssAnon, smaps_rollup
// Private_Clean + Private_Dirty, read through Wine's Z: drive), since under
// Wine the counters' private bytes read as 0.
#include <windows.h>
#include <d2d1_1.h>
#include <d3d11.h>
#include <dwrite.h>
#define PSAPI_VERSION 2
#include <psapi.h>
#include <shellapi.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The bare process

// One filled rectangle on a 1920 x 140 target: the least any drawing costs.
// (Under Wine the first draw makes the driver set aside a 64 MB block for
// Direct2D's constant buffers and compile its shaders.)
bool DrawOnce(ID3D11Device* d3d, ID2D1DeviceContext* dc) {
  D3D11_TEXTURE2D_DESC d{};
  d.Width = 1920;
  d.Height = 140;
  d.MipLevels = 1;
  d.ArraySize = 1;
  d.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  d.SampleDesc.Count = 1;
  d.Usage = D3D11_USAGE_DEFAULT;
  d.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
  ID3D11Texture2D* texture = nullptr;
  IDXGISurface* surface = nullptr;
  ID2D1Bitmap1* target = nullptr;
  ID2D1SolidColorBrush* brush = nullptr;
  bool ok = false;
  D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.f, 96.f);
  if (SUCCEEDED(d3d->CreateTexture2D(&d, nullptr, &texture)) &&
      SUCCEEDED(texture->QueryInterface(IID_PPV_ARGS(&surface))) &&
      SUCCEEDED(dc->CreateBitmapFromDxgiSurface(surface, &props, &target)) &&
      SUCCEEDED(dc->CreateSolidColorBrush(D2D1::ColorF(1, 0, 0, 1), &brush))) {
    dc->SetTarget(target);
    dc->BeginDraw();
    dc->Clear(D2D1::ColorF(0, 0, 0, 0));
    dc->FillRectangle(D2D1::RectF(10, 10, 100, 100), brush);
    ok = SUCCEEDED(dc->EndDraw());
    dc->SetTarget(nullptr);
  }
  if (brush) brush->Release();
  if (target) target->Release();
  if (surface) surface->Release();
  if (texture) texture->Release();
  return ok;
}

int RunBare(bool draw) {
  ID3D11Device* d3d = nullptr;
  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0,
                                      D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
                                      D3D_FEATURE_LEVEL_9_3};
  for (D3D_DRIVER_TYPE kind : {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP}) {
    if (SUCCEEDED(D3D11CreateDevice(nullptr, kind, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels,
                                    static_cast<UINT>(std::size(levels)), D3D11_SDK_VERSION, &d3d,
                                    nullptr, nullptr)))
      break;
    d3d = nullptr;
  }
  IDXGIDevice* dxgi = nullptr;
  ID2D1Factory1* d2d = nullptr;
  ID2D1Device* device = nullptr;
  ID2D1DeviceContext* dc = nullptr;
  IDWriteFactory* dwrite = nullptr;
  D2D1_FACTORY_OPTIONS opts{};
  bool ok = d3d && SUCCEEDED(d3d->QueryInterface(IID_PPV_ARGS(&dxgi))) &&
            SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1),
                                        &opts, reinterpret_cast<void**>(&d2d))) &&
            SUCCEEDED(d2d->CreateDevice(dxgi, &device)) &&
            SUCCEEDED(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &dc)) &&
            SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                          reinterpret_cast<IUnknown**>(&dwrite)));
  if (ok && draw) ok = DrawOnce(d3d, dc);
  // Waits for WM_QUIT (posted to this thread) or 30 minutes.
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  DWORD end = GetTickCount() + 30 * 60 * 1000;
  bool quit = false;
  while (!quit && static_cast<int>(end - GetTickCount()) > 0) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) quit = true;
      DispatchMessageW(&msg);
    }
  }
  if (dwrite) dwrite->Release();
  if (dc) dc->Release();
  if (device) device->Release();
  if (d2d) d2d->Release();
  if (dxgi) dxgi->Release();
  if (d3d) d3d->Release();
  return ok ? 0 : 2;
}

// ---------------------------------------------------------------------------
// Figures

// Reads a whole file (works for Linux /proc files, whose size reads as 0).
std::string ReadAll(const std::wstring& path) {
  std::string out;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return out;
  char buf[8192];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof(buf), &got, nullptr) && got) out.append(buf, got);
  CloseHandle(f);
  return out;
}

// The path as the Linux side shows it in a command line (ASCII paths only).
std::string Narrow(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) out += c < 128 ? static_cast<char>(std::tolower(static_cast<int>(c))) : '?';
  return out;
}

// The value in kB after "key:" in a /proc text; -1 when missing.
long long ProcKb(const std::string& text, const char* key) {
  std::string k = std::string("\n") + key + ":";
  size_t at = ("\n" + text).find(k);
  if (at == std::string::npos) return -1;
  return std::atoll(text.c_str() + at + k.size() - 1);
}

// The Linux process whose command line holds the needle and ends with the
// given last argument, or 0.
long FindLinuxPid(const std::string& needle, const std::string& last) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(L"Z:\\proc\\*", &fd);
  if (find == INVALID_HANDLE_VALUE) return 0;
  long found = 0;
  unsigned long long bestStart = 0;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    wchar_t* endp = nullptr;
    long pid = std::wcstol(fd.cFileName, &endp, 10);
    if (pid <= 0 || *endp) continue;
    std::string cmd = ReadAll(std::wstring(L"Z:\\proc\\") + fd.cFileName + L"\\cmdline");
    for (char& c : cmd) c = c == '\0' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!cmd.empty() && cmd.back() == ' ') cmd.pop_back();
    bool match = cmd.find(needle) != std::string::npos && cmd.size() >= last.size() &&
                 cmd.compare(cmd.size() - last.size(), last.size(), last) == 0;
    if (match) {
      // The newest such process that holds real memory: a copy from an
      // earlier run may still be ending, and a small one is a loader stub.
      std::wstring base = std::wstring(L"Z:\\proc\\") + fd.cFileName;
      long long rss = ProcKb(ReadAll(base + L"\\status"), "VmRSS");
      std::string stat = ReadAll(base + L"\\stat");
      size_t close = stat.rfind(')');
      unsigned long long start = 0;
      if (close != std::string::npos) {
        // Fields after the command name: state is field 3, starttime field 22.
        const char* q = stat.c_str() + close + 1;
        for (int field = 3; field < 22 && *q; ++field) {
          while (*q == ' ') ++q;
          while (*q && *q != ' ') ++q;
        }
        start = std::strtoull(q, nullptr, 10);
      }
      if (rss > 50 * 1024 && (!found || start > bestStart)) {
        bestStart = start;
        found = pid;
      }
    }
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  return found;
}

struct Figures {
  double winWorkingSet = 0;  // MB, process counters
  double winPrivate = 0;
  double rss = -1;           // MB, Linux: VmRSS
  double priv = -1;          // MB, Linux: Private_Clean + Private_Dirty
  double anon = -1;          // MB, Linux: RssAnon
};

Figures Measure(HANDLE process, long linuxPid) {
  Figures f;
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  pmc.cb = sizeof(pmc);
  if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof(pmc))) {
    f.winWorkingSet = pmc.WorkingSetSize / 1048576.0;
    f.winPrivate = pmc.PrivateUsage / 1048576.0;
  }
  if (linuxPid > 0) {
    std::wstring base = L"Z:\\proc\\" + std::to_wstring(linuxPid);
    std::string status = ReadAll(base + L"\\status");
    long long rss = ProcKb(status, "VmRSS"), anon = ProcKb(status, "RssAnon");
    if (rss >= 0) f.rss = rss / 1024.0;
    if (anon >= 0) f.anon = anon / 1024.0;
    std::string rollup = ReadAll(base + L"\\smaps_rollup");
    long long pc = ProcKb(rollup, "Private_Clean"), pd = ProcKb(rollup, "Private_Dirty");
    if (pc >= 0 && pd >= 0) f.priv = (pc + pd) / 1024.0;
  }
  return f;
}

void Print(const char* what, const Figures& f) {
  std::printf("bench_memory: %-22s resident %7.1f MB  private %7.1f MB  anon %7.1f MB"
              "  (counters: working set %7.1f MB, private %7.1f MB)\n",
              what, f.rss, f.priv, f.anon, f.winWorkingSet, f.winPrivate);
}

void PrintDifference(const char* what, const Figures& a, const Figures& b) {
  std::printf("bench_memory: %-22s resident %+7.1f MB  private %+7.1f MB  anon %+7.1f MB"
              "  (counters: working set %+7.1f MB)\n",
              what, a.rss - b.rss, a.priv - b.priv, a.anon - b.anon, a.winWorkingSet - b.winWorkingSet);
}

// The benchmark's headline: what the idle shell holds beyond a process that
// has drawn once with Direct2D, as the Linux kernel counts it (resident set).
void PrintIdleDifference(const Figures& shell, const Figures& drawn) {
  if (shell.rss < 0 || drawn.rss < 0) {
    std::printf("bench_memory: idle shell minus bare-draw resident: unknown (Linux figures missing)\n");
    return;
  }
  std::printf("bench_memory: idle shell minus bare-draw resident: %+.1f MB"
              " (shell %.1f MB, bare-draw %.1f MB)\n",
              shell.rss - drawn.rss, shell.rss, drawn.rss);
}

// ---------------------------------------------------------------------------
// Driving the shell

// Pumps this thread's messages (the bench's own windows) for ms milliseconds.
void Pump(DWORD ms) {
  DWORD end = GetTickCount() + ms;
  MSG msg;
  for (;;) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    int left = static_cast<int>(end - GetTickCount());
    if (left <= 0) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
  }
}

void MoveTo(int x, int y) {
  int cx = GetSystemMetrics(SM_CXSCREEN) - 1, cy = GetSystemMetrics(SM_CYSCREEN) - 1;
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = static_cast<LONG>(x * 65535.0 / cx);
  in.mi.dy = static_cast<LONG>(y * 65535.0 / cy);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof(in));
}

void Click(bool right) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
}

void Key(WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

LRESULT CALLBACK AppProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    FillRect(dc, &ps.rcPaint, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Two windows of this program, so that its dock item has a preview.
std::vector<HWND> MakeAppWindows() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = AppProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvBenchApp";
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  RegisterClassW(&wc);
  std::vector<HWND> out;
  for (int i = 0; i < 2; ++i) {
    wchar_t title[32];
    std::swprintf(title, 32, L"Bench window %d", i + 1);
    HWND h = CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120 + 60 * i,
                             120 + 60 * i, 480, 320, nullptr, nullptr, wc.hInstance, nullptr);
    if (!h) continue;
    // Wine raises no show events for another process's windows: say it ourselves.
    NotifyWinEvent(EVENT_OBJECT_SHOW, h, OBJID_WINDOW, CHILDID_SELF);
    out.push_back(h);
  }
  return out;
}

// One round: the pointer walks the dock (tooltips and the preview over this
// program's item), a menu on a few items (opened by a right click, closed by
// Escape) and mission control on and off.
enum Parts { kPointer = 1, kMenus = 2, kMission = 4, kAll = 7 };

void OneRound(HWND mainWindow, int parts) {
  HWND dock = FindWindowW(L"Quorvane.Dock", nullptr);
  RECT r{};
  if (dock && GetWindowRect(dock, &r) && r.right > r.left) {
    int y = (r.top + r.bottom) / 2 + (r.bottom - r.top) / 6;
    int step = 48;
    for (int x = r.left + step / 2; (parts & kPointer) && x < r.right; x += step) {
      MoveTo(x, y);
      Pump(IsWindowVisible(FindWindowW(L"Quorvane.Preview", nullptr)) ? 400 : 120);
    }
    for (int i = 1; (parts & kMenus) && i <= 3; ++i) {
      MoveTo(r.left + (r.right - r.left) * i / 4, y);
      Pump(150);
      Click(true);
      Pump(500);
      Key(VK_ESCAPE);
      Pump(250);
    }
    MoveTo((r.left + r.right) / 2, r.top - 400);
    Pump(300);
  }
  if (mainWindow && (parts & kMission)) {
    PostMessageW(mainWindow, WM_HOTKEY, 0x4D43, 0);
    Pump(1500);
    PostMessageW(mainWindow, WM_HOTKEY, 0x4D43, 0);
    Pump(1000);
  }
}

HANDLE Start(const std::wstring& exe, const std::wstring& args, PROCESS_INFORMATION& pi) {
  std::wstring cmd = L"\"" + exe + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return nullptr;
  return pi.hProcess;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  int rounds = 20;
  double minutes = 0;
  int settle = 15;
  int parts = kAll;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    if (a == L"--bare") return RunBare(false);
    if (a == L"--bare-draw") return RunBare(true);
    if (a == L"--rounds" && i + 1 < argc) rounds = _wtoi(argv[++i]);
    if (a == L"--minutes" && i + 1 < argc) minutes = _wtof(argv[++i]);
    if (a == L"--settle" && i + 1 < argc) settle = _wtoi(argv[++i]);
    if (a == L"--only" && i + 1 < argc) {
      std::wstring p = argv[++i];
      parts = p == L"pointer" ? kPointer : p == L"menus" ? kMenus : p == L"mission" ? kMission : kAll;
    }
  }
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring self = path;
  std::wstring dir = self.substr(0, self.find_last_of(L"\\/"));
  std::wstring shellExe = dir + L"\\Quorvane.exe";

  PROCESS_INFORMATION shell{}, bare{}, drawing{};
  if (!Start(shellExe, L"--no-watchdog", shell)) {
    std::printf("bench_memory: cannot start %ls\n", shellExe.c_str());
    return 1;
  }
  bool started = Start(self, L"--bare", bare) != nullptr;
  started = Start(self, L"--bare-draw", drawing) != nullptr && started;
  if (!started) std::printf("bench_memory: cannot start the bare processes\n");
  HWND main = nullptr;
  for (int i = 0; i < 400 && !main && started; ++i) {
    Pump(50);
    main = FindWindowW(L"Quorvane.Main", nullptr);
  }
  int status = 0;
  if (!main) {
    if (started) std::printf("bench_memory: the shell did not start\n");
    status = 1;
  } else {
    Pump(static_cast<DWORD>(settle) * 1000);
    // Matched by full path: other Wine sessions on the machine may run
    // programs of the same names.
    long shellPid = FindLinuxPid(Narrow(shellExe), "--no-watchdog");
    long barePid = FindLinuxPid(Narrow(self), "--bare");
    long drawingPid = FindLinuxPid(Narrow(self), "--bare-draw");
    if (!shellPid || !barePid || !drawingPid)
      std::printf("bench_memory: Linux process not found (shell %ld, bare %ld, drawing %ld): "
                  "Linux figures missing\n", shellPid, barePid, drawingPid);
    Figures s0 = Measure(shell.hProcess, shellPid);
    Figures b0 = Measure(bare.hProcess, barePid);
    Figures d0 = Measure(drawing.hProcess, drawingPid);
    Print("idle shell", s0);
    Print("bare process", b0);
    Print("bare that drew once", d0);
    PrintDifference("shell over bare", s0, b0);
    PrintDifference("shell over drawn bare", s0, d0);
    PrintIdleDifference(s0, d0);

    std::vector<HWND> windows = MakeAppWindows();
    Pump(2000);
    OneRound(main, parts);  // the first round fills what is meant to stay (fonts, icons, menus)
    Pump(3000);
    Figures s1 = Measure(shell.hProcess, shellPid);
    Print("after 1 round", s1);
    DWORD start = GetTickCount();
    int done = 1;
    for (;;) {
      bool more = minutes > 0 ? (GetTickCount() - start) < minutes * 60000.0 : done < rounds;
      if (!more) break;
      OneRound(main, parts);
      ++done;
      if (done % 10 == 0 || (minutes <= 0 && rounds <= 30)) {
        wchar_t label[32];
        std::swprintf(label, 32, L"after %d rounds", done);
        char l8[32];
        std::snprintf(l8, sizeof(l8), "%ls", label);
        Print(l8, Measure(shell.hProcess, shellPid));
      }
    }
    Pump(3000);
    Figures s2 = Measure(shell.hProcess, shellPid);
    char label[48];
    std::snprintf(label, sizeof(label), "after %d rounds", done);
    Print(label, s2);
    PrintDifference("growth after round 1", s2, s1);
    PrintIdleDifference(s0, d0);  // once more, as the run's last word
    for (HWND h : windows) DestroyWindow(h);
    PostMessageW(main, WM_QUIT, 0, 0);
  }
  for (PROCESS_INFORMATION* p : {&bare, &drawing})
    if (p->hProcess) PostThreadMessageW(p->dwThreadId, WM_QUIT, 0, 0);
  for (PROCESS_INFORMATION* p : {&shell, &bare, &drawing}) {
    if (!p->hProcess) continue;
    if (WaitForSingleObject(p->hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(p->hProcess, 1);
    CloseHandle(p->hThread);
    CloseHandle(p->hProcess);
  }
  return status;
}
