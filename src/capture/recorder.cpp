/*
 * Records a screen rectangle to a video file on a worker thread, while a red frame and a small bar
 * with a stop button are shown. Start fills an Impl, makes the windows and gives the thread its
 * own shared reference. The thread grabs, stamps, writes and paces frames until the stop flag, a
 * limit or an error ends the loop, then closes the file, stores the results and sets doneEvent.
 * The end is handled once on the UI thread, either by the posted OnFinished or by StopAndWait, and
 * the handled flag decides which. RecorderRules holds the arithmetic and choices, apart from
 * windows and threads.
 */
#include "capture/recorder.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <utility>

#include "base/log.h"
#include "base/owners.h"
#include "base/util.h"
#include "capture/capture.h"

namespace RecorderRules {

// Rounds each side down to an even number, so 101 becomes 100, and accepts 64 to 32766. The 64-bit
// subtraction cannot overflow, and a reversed rectangle turns negative and is refused. On refusal
// the outputs are untouched.
bool FrameSize(const RECT& selection, int32_t& width, int32_t& height) {
  const int64_t w = (static_cast<int64_t>(selection.right) - selection.left) & ~int64_t{1};
  const int64_t h = (static_cast<int64_t>(selection.bottom) - selection.top) & ~int64_t{1};
  if (w < 64 || h < 64 || w > 0x7FFE || h > 0x7FFE) return false;
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  return true;
}

// 0.09 bits per pixel and frame, held between 600000 and 8000000. 1920 by 1080 at 15 fps gives
// 2799360; 640 by 480 gives 414720 and is raised to the minimum.
uint32_t Bitrate(int32_t width, int32_t height, int32_t fps) {
  const double bits = static_cast<double>(width) * height * fps * 0.09;
  return static_cast<uint32_t>(std::clamp(bits, 600000.0, 8000000.0));
}

// Centres the 196-pixel bar on the area: left 100 and right 900 give x = 402. The left limit is
// applied last, so it wins on a monitor too narrow for both.
POINT BarPosition(const RECT& rect, const RECT& monitor) {
  LONG x = (rect.left + rect.right) / 2 - 98;
  x = std::min<LONG>(x, monitor.right - 200);
  x = std::max<LONG>(x, monitor.left + 4);
  // Below the area the bar needs a 12-pixel gap plus its height of 42, 54 in all, which is what
  // the test checks. Otherwise it goes above with the same gap, and if that leaves the monitor,
  // inside the area near its bottom edge.
  LONG y = rect.bottom + 53 < monitor.bottom ? rect.bottom + 12 : rect.top - 54;
  if (y < monitor.top) y = rect.bottom - 54;
  return POINT{x, y};
}

// Whole seconds and the remainder are converted apart, because delta * 10000000 could overflow for
// a large counter difference. A delta of 7 at frequency 3 gives 20000000 + 3333333.
int64_t CounterTo100ns(int64_t delta, int64_t frequency) {
  if (frequency <= 0) return 0;
  const int64_t q = delta / frequency, r = delta % frequency;
  return q * 10000000 + r * 10000000 / frequency;
}

// Makes sample times strictly increasing even when the clock has not moved: 500 after 500 becomes
// 501. The caller starts previous at -1, so a first time of 0 stays 0.
int64_t SampleTime(int64_t elapsed, int64_t previous) {
  return elapsed <= previous ? previous + 1 : elapsed;
}

// Milliseconds until the next frame is due. After 3 frames of 666666 units the due time is
// 1999998; at 1500000 elapsed, 499998 units remain, a wait of 49 ms. A late recorder gets 0 and
// catches up without waiting.
DWORD PacingWait(int64_t framesWritten, int64_t frameDuration, int64_t elapsed) {
  const int64_t w = framesWritten * frameDuration - elapsed;
  if (w <= 0 || w / 10000 < 1) return 0;
  return static_cast<DWORD>(std::min<int64_t>(w / 10000, 60000));
}

// Decides whether the file is kept: seconds above 0 means yes. It takes at least two frames and a
// successful finalize. An error can come with a kept file, when encoding stopped partway but the
// earlier frames were closed properly.
Outcome Finish(int64_t framesWritten, const std::wstring& errorSoFar, HRESULT finalizeHr,
               double clockSeconds) {
  Outcome o;
  if (framesWritten <= 1) {
    o.error = errorSoFar.empty() ? L"La grabaci\u00f3n fue demasiado corta" : errorSoFar;
    return o;
  }
  if (FAILED(finalizeHr)) {
    o.finalizeFailed = true;
    o.error = L"No se pudo cerrar el archivo de video";
    return o;
  }
  o.seconds = clockSeconds > 0 ? clockSeconds : 0;
  o.error = errorSoFar;
  return o;
}

std::wstring BeginError(SinkBegin status) {
  switch (status) {
    case SinkBegin::NoMediaFoundation:
      return L"Este Windows no tiene Media Foundation (edici\u00f3n N): instala el Media Feature Pack";
    case SinkBegin::CannotPrepare:
      return L"Este equipo no pudo preparar el codificador de video";
    case SinkBegin::Ok:
      return {};
    // Shares the default branch, so a status not listed still produces a message.
    case SinkBegin::CannotCreate:
    default:
      return L"No se pudo crear el archivo de video";
  }
}

// The time is written without colons, which Windows does not allow in file names.
std::wstring Stem(const SYSTEMTIME& t) {
  wchar_t buf[64];
  swprintf(buf, sizeof(buf) / sizeof(buf[0]), L"Grabaci\u00f3n %04d-%02d-%02d %02d%02d%02d", t.wYear,
           t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return buf;
}

// Minutes run on past 59 instead of turning into hours: 3725000 ms reads 62:05.
std::wstring ElapsedText(uint64_t milliseconds) {
  const uint64_t s = milliseconds / 1000;
  wchar_t buf[32];
  swprintf(buf, sizeof(buf) / sizeof(buf[0]), L"%02u:%02u", static_cast<unsigned>(s / 60),
           static_cast<unsigned>(s % 60));
  return buf;
}

}  // namespace RecorderRules

namespace {

// In the bar's client coordinates, a few pixels larger than the red disc PaintBar draws, so
// presses at its rim count.
constexpr RECT kStopButton{152, 2, 194, 40};
constexpr int kBarWidth = 196, kBarHeight = 42;
constexpr COLORREF kRed = RGB(255, 69, 58);

}  // namespace

// Shared by the UI thread, the recording thread and the posted end, and freed with the last
// reference. Settings are filled in before the thread starts; the flags both sides touch while it
// runs are atomic.
struct Recorder::Impl {
  RECT rect{};
  int32_t width = 0, height = 0;
  int32_t fps = 15;
  std::wstring folder, stem;
  RecordCallback callback;
  std::atomic<bool> stop{false};
  // Cleared by CleanUp, not by the thread, so a recording counts as running until its end has been
  // handled.
  std::atomic<bool> running{true};
  UniqueHandle stopEvent;
  // Set by the thread once the file is finished and the results below are
  // written; never closed before the Impl goes.
  UniqueHandle doneEvent;
  // 0 until the first frame is about to be taken; the bar shows 00:00 meanwhile.
  std::atomic<uint64_t> startTick{0};
  HWND bar = nullptr;
  HWND frame = nullptr;
  RECT stopButton = kStopButton;
  // The thread's results, written before doneEvent is set.
  std::wstring path;
  // Above 0 only when the file is worth keeping; CleanUp deletes the file otherwise.
  double seconds = 0;
  // The end has been handled on the UI thread (callback or shutdown).
  std::atomic<bool> handled{false};
  std::function<std::unique_ptr<VideoSink>()> sinkFactory;
  RecorderClock clock;
};

namespace {

using ImplPtr = std::shared_ptr<Recorder::Impl>;

// A failure is only logged: recording goes on, and the window may then appear in the video.
void ExcludeFromCapture(HWND hwnd) {
  if (!SetWindowDisplayAffinity(hwnd, WDA_EXCLUDEFROMCAPTURE))
    Log(L"record: this Windows cannot hide the bar from the capture");
}

// Removes the windows and the stop event, and the file when nothing is
// kept; once per recording. False when it was done before.
bool CleanUp(Recorder::Impl& i) {
  // The exchange lets one caller through, whichever of OnFinished and StopAndWait comes first.
  if (i.handled.exchange(true)) return false;
  if (i.bar) {
    // Cleared before the window goes, so that messages sent while it is destroyed find no Impl.
    // DestroyWindow works only on the thread that created the window, so this must run there.
    SetWindowLongPtrW(i.bar, GWLP_USERDATA, 0);
    DestroyWindow(i.bar);
    i.bar = nullptr;
  }
  if (i.frame) {
    DestroyWindow(i.frame);
    i.frame = nullptr;
  }
  i.running = false;
  // The thread is past its last wait on this event by now: both ways here come after its loop has
  // ended.
  i.stopEvent.reset();
  // Only the file this recording reserved: a sink that could not begin
  // left no path.
  if (i.seconds <= 0 && !i.path.empty()) DeleteFileW(i.path.c_str());
  return true;
}

void OnFinished(const ImplPtr& i, double seconds, std::shared_ptr<ToastImage> thumbnail,
                const std::wstring& error) {
  (void)seconds;
  // When StopAndWait has already handled the end, the callback is not called.
  if (!CleanUp(*i)) return;
  if (i->callback)
    i->callback(i->seconds > 0 ? i->path : std::wstring(), std::move(thumbnail), i->seconds, error);
}

int64_t DefaultCounter() {
  LARGE_INTEGER v{};
  QueryPerformanceCounter(&v);
  return v.QuadPart;
}

DWORD WINAPI RecordThread(void* param) {
  // Takes over the reference Start put on the heap, then frees the holder. This copy keeps the
  // Impl alive even if the Recorder is destroyed meanwhile.
  ImplPtr i = std::move(*static_cast<ImplPtr*>(param));
  delete static_cast<ImplPtr*>(param);
  const std::function<int64_t()> counter = i->clock.counter ? i->clock.counter : DefaultCounter;
  int64_t frequency = i->clock.frequency;
  if (frequency <= 0) {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    // Never 0, since CounterTo100ns would then return 0 for every time and the 20-minute limit
    // could not be reached.
    frequency = f.QuadPart > 0 ? f.QuadPart : 1;
  }

  const HRESULT co = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  double seconds = 0;
  std::wstring error;
  Capture::Image first;
  {
    // Lives in this inner block so that it is released before CoUninitialize.
    std::unique_ptr<VideoSink> sink = i->sinkFactory ? i->sinkFactory() : MakeVideoSink();
    VideoFormat format;
    format.width = i->width;
    format.height = i->height;
    format.fps = i->fps;
    format.bitrate = RecorderRules::Bitrate(i->width, i->height, i->fps);
    const SinkBeginResult begun = sink ? sink->Begin(i->folder, i->stem, format) : SinkBeginResult{};
    if (begun.status != SinkBegin::Ok) {
      error = RecorderRules::BeginError(begun.status);
      if (begun.status == SinkBegin::CannotCreate)
        Log(L"record: sink writer failed hr=0x%08lx", static_cast<unsigned long>(begun.hr));
      else if (begun.status == SinkBegin::CannotPrepare)
        Log(L"record: encoder setup failed hr=0x%08lx", static_cast<unsigned long>(begun.hr));
    } else {
      // Stored as soon as the file is reserved, so that CleanUp can delete it if a later step
      // fails.
      i->path = begun.path;
      // Taken once before the loop, as the source of the thumbnail.
      Capture::Grab(i->rect, true, first);
      Capture::Dib dib;
      if (!dib.Create(i->width, i->height, false)) {
        error = L"No se pudo capturar la pantalla";
      } else {
        // Frame length in 100 ns units: 666666 at 15 fps.
        const int64_t d = 10000000 / i->fps;
        const int64_t start = counter();
        // Set after the encoder is ready, so that its setup does not count in the bar's time.
        i->startTick = GetTickCount64();
        int64_t previous = -1, written = 0;
        while (!i->stop) {
          const int64_t e = RecorderRules::CounterTo100ns(counter() - start, frequency);
          if (e > 12000000000LL) break;  // 20 minutes: the recording ends by itself
          // A failed grab ends the recording without an error text; two or more frames already
          // written are still kept.
          if (!dib.Grab(i->rect, true)) break;
          const int64_t t = RecorderRules::SampleTime(e, previous);
          const SinkWriteResult w = sink->Write(static_cast<const uint32_t*>(dib.bits), t, d);
          previous = t;
          if (w.status == SinkWrite::Ok) {
            // Only frames the sink accepted count, both for the pacing and for the two-frame
            // minimum.
            ++written;
          } else if (w.status == SinkWrite::Failed) {
            Log(L"record: WriteSample failed hr=0x%08lx", static_cast<unsigned long>(w.hr));
            error = L"El video se detuvo: fall\u00f3 la codificaci\u00f3n";
            break;
          } else if (w.status == SinkWrite::Full) {
            Log(L"record: stand-in file limit reached");
            break;
          }
          // The clock is read again, so the time spent grabbing and writing comes off the wait.
          const DWORD wait = RecorderRules::PacingWait(
              written, d, RecorderRules::CounterTo100ns(counter() - start, frequency));
          // Waiting on the event instead of sleeping lets a stop request wake the thread at once.
          if (wait > 0 && i->stopEvent) WaitForSingleObject(i->stopEvent.get(), wait);
        }
        // Runs however the loop ended, also after a failed write, so that the frames before it can
        // be saved.
        const HRESULT fin = sink->Finalize();
        const int64_t after = counter();
        const RecorderRules::Outcome out = RecorderRules::Finish(
            written, error, fin, static_cast<double>(RecorderRules::CounterTo100ns(after - start, frequency)) / 1e7);
        if (out.finalizeFailed) Log(L"record: Finalize failed hr=0x%08lx", static_cast<unsigned long>(fin));
        seconds = out.seconds;
        error = out.error;
      }
      dib.Release();
    }
    sink.reset();
  }
  if (SUCCEEDED(co)) CoUninitialize();
  // Must precede SetEvent: StopAndWait reads seconds and path as soon as the event is set.
  i->seconds = seconds;
  SetEvent(i->doneEvent.get());

  // Made after doneEvent, so a caller in StopAndWait does not wait for it.
  std::shared_ptr<ToastImage> thumbnail;
  if (seconds > 0 && first.width > 0) {
    // COM was left above because a thread in the multithreaded apartment cannot enter a
    // single-threaded one.
    const HRESULT sta = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    // GetTempPathW returns 0 on failure and the size needed when the buffer is too small. On
    // success the path ends in a backslash, so the name can simply be appended.
    if (n > 0 && n <= MAX_PATH) {
      const std::wstring file = std::wstring(temp) + L"quorvane-vthumb.png";
      if (Capture::SavePng(first, file)) thumbnail = LoadFile(file, 96);
      DeleteFileW(file.c_str());
    }
    if (SUCCEEDED(sta)) CoUninitialize();
  }
  // The captured reference keeps the Impl alive until the UI thread has run this.
  PostToUi([i, seconds, thumbnail, error] { OnFinished(i, seconds, thumbnail, error); });
  return 0;
}

// ---- The windows ----

void PaintBar(HWND hwnd, Recorder::Impl* i) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  const int w = rc.right, h = rc.bottom;
  UniqueMemoryDc mem(CreateCompatibleDC(dc));
  // Made from the window's DC: a new memory DC holds a monochrome bitmap, and one compatible with
  // it would have no colour.
  UniqueBitmap bmp(CreateCompatibleBitmap(dc, std::max(w, 1), std::max(h, 1)));
  if (mem && bmp) {
    HDC m = mem.get();
    HGDIOBJ oldBmp = SelectObject(m, bmp.get());
    UniqueBrush bg(CreateSolidBrush(RGB(28, 28, 32)));
    FillRect(m, &rc, bg.get());
    // Without a pen the ellipses are drawn with no outline.
    HGDIOBJ oldPen = SelectObject(m, GetStockObject(NULL_PEN));
    {
      // The dot changes shade every 500 ms of system time, whenever a repaint happens to come.
      const bool dim = (GetTickCount64() / 500) % 2 == 1;
      UniqueBrush dot(CreateSolidBrush(dim ? RGB(120, 40, 36) : kRed));
      HGDIOBJ old = SelectObject(m, dot.get());
      Ellipse(m, 16, 14, 30, 28);
      // The old brush goes back first, as GDI does not delete an object still selected into a DC.
      // The fonts and the bitmap follow the same rule.
      SelectObject(m, old);
    }
    const uint64_t startTick = i ? i->startTick.load() : 0;
    const std::wstring elapsed = RecorderRules::ElapsedText(startTick ? GetTickCount64() - startTick : 0);
    SetBkMode(m, TRANSPARENT);
    {
      UniqueFont big(CreateFontW(-18, 0, 0, 0, FW_SEMIBOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                 CLEARTYPE_QUALITY, 0, L"Segoe UI"));
      HGDIOBJ old = SelectObject(m, big.get());
      SetTextColor(m, RGB(245, 245, 247));
      RECT t{40, 0, 120, h};
      DrawTextW(m, elapsed.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      SelectObject(m, old);
    }
    {
      UniqueFont small(CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                   CLEARTYPE_QUALITY, 0, L"Segoe UI"));
      HGDIOBJ old = SelectObject(m, small.get());
      SetTextColor(m, RGB(160, 160, 170));
      RECT t{96, 0, 150, h};
      DrawTextW(m, L"grabando", -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      SelectObject(m, old);
    }
    {
      UniqueBrush red(CreateSolidBrush(kRed));
      HGDIOBJ old = SelectObject(m, red.get());
      Ellipse(m, w - 40, 5, w - 6, 37);
      SelectObject(m, old);
      RECT sq{w - 29, 14, w - 17, 26};
      FillRect(m, &sq, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    SelectObject(m, oldPen);
    BitBlt(dc, 0, 0, w, h, m, 0, 0, SRCCOPY);
    SelectObject(m, oldBmp);
  }
  EndPaint(hwnd, &ps);
}

// The Impl pointer is null until MakeBar stores it and again once the end is handled, so each use
// checks it.
LRESULT CALLBACK RecBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* i = reinterpret_cast<Recorder::Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_CREATE:
      SetTimer(hwnd, 1, 400, nullptr);
      return 0;
    case WM_TIMER:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      PaintBar(hwnd, i);
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      return TRUE;
    case WM_ERASEBKGND:
      // Claims the erase as done; PaintBar covers the whole client area in one copy, which avoids
      // flicker.
      return 1;
    case WM_MOUSEACTIVATE:
      // A press on the bar leaves the keyboard focus with the program being recorded.
      return MA_NOACTIVATE;
    case WM_LBUTTONDOWN: {
      const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (i && PtInRect(&i->stopButton, pt)) {
        // The flag is set before the event, so the woken thread sees it at its next loop test.
        i->stop = true;
        if (i->stopEvent) SetEvent(i->stopEvent.get());
      }
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT CALLBACK RecFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCHITTEST) return HTTRANSPARENT;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterClasses() {
  // A static initialiser runs once per process, so later recordings do not register the classes
  // again.
  static const bool done = [] {
    const HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW bar{};
    bar.cbSize = sizeof(bar);
    bar.lpfnWndProc = RecBarProc;
    bar.hInstance = inst;
    bar.hCursor = LoadCursorW(nullptr, IDC_HAND);
    bar.lpszClassName = L"Quorvane.RecBar";
    RegisterClassExW(&bar);
    WNDCLASSEXW frame{};
    frame.cbSize = sizeof(frame);
    frame.lpfnWndProc = RecFrameProc;
    frame.hInstance = inst;
    frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The class's own brush for the process's life.
    frame.hbrBackground = CreateSolidBrush(kRed);
    frame.lpszClassName = L"Quorvane.RecFrame";
    RegisterClassExW(&frame);
    return true;
  }();
  (void)done;
}

// The 3-pixel ring just outside the recorded area. Layered (opaque) as
// well as transparent, so that the mouse goes through it to every program's
// windows, not only to this thread's.
HWND MakeFrame(const Recorder::Impl& i) {
  HWND hwnd = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST |
                                  WS_EX_LAYERED,
                              L"Quorvane.RecFrame", L"", WS_POPUP, i.rect.left - 3, i.rect.top - 3,
                              i.width + 6, i.height + 6, nullptr, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
  if (!hwnd) return nullptr;
  // A layered window does not appear until its attributes are set; 255 is fully opaque.
  SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA);
  UniqueRegion outer(CreateRectRgn(0, 0, i.width + 6, i.height + 6));
  // For an area of 200 by 100 the window is 206 by 106 and the hole runs from 3 to 203 and 3 to
  // 103, exactly the recorded pixels.
  UniqueRegion inner(CreateRectRgn(3, 3, i.width + 3, i.height + 3));
  if (outer && inner && CombineRgn(outer.get(), outer.get(), inner.get(), RGN_DIFF) != ERROR) {
    if (SetWindowRgn(hwnd, outer.get(), TRUE)) outer.release();  // the window owns it now
  }
  ExcludeFromCapture(hwnd);
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return hwnd;
}

HWND MakeBar(Recorder::Impl& i) {
  HMONITOR mon = MonitorFromRect(&i.rect, MONITOR_DEFAULTTONEAREST);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  // Without monitor data the primary screen's size is used.
  if (!mon || !GetMonitorInfoW(mon, &mi)) mi.rcMonitor = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const POINT at = RecorderRules::BarPosition(i.rect, mi.rcMonitor);
  HWND hwnd = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"Quorvane.RecBar", L"",
                              WS_POPUP, at.x, at.y, kBarWidth, kBarHeight, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return nullptr;
  i.stopButton = kStopButton;
  // A raw pointer that holds no reference; it must be cleared before the Impl can go, as CleanUp
  // and Start's failure path do.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&i));
  // One more than the bar's size, because a region leaves out its right and bottom edges.
  UniqueRegion round(CreateRoundRectRgn(0, 0, kBarWidth + 1, kBarHeight + 1, 24, 24));
  if (round && SetWindowRgn(hwnd, round.get(), TRUE)) round.release();
  ExcludeFromCapture(hwnd);
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetTimer(hwnd, 1, 400, nullptr);
  return hwnd;
}

}  // namespace

// Asks the thread to stop but does not wait. The thread's own reference lets it finish, and the
// posted end still removes the windows and calls the callback.
Recorder::~Recorder() { Stop(); }

// Call it on the UI thread, which then owns both windows and serves their messages. A false result
// means nothing is running and the callback will not be called.
bool Recorder::Start(RECT rect, RecordCallback callback) {
  if (IsRecording()) return false;
  auto i = std::make_shared<Impl>();
  if (!RecorderRules::FrameSize(rect, i->width, i->height)) return false;
  // The area shrinks to the even size, so the grabs, the frame window and the video format agree.
  rect.right = rect.left + i->width;
  rect.bottom = rect.top + i->height;
  i->rect = rect;
  i->callback = std::move(callback);
  i->folder = folder ? folder() : Capture::RecordingsFolder();
  if (i->folder.empty()) return false;
  // Fails when the folder already exists, so the result is not checked.
  CreateDirectoryW(i->folder.c_str(), nullptr);
  SYSTEMTIME now{};
  if (localTime)
    now = localTime();
  else
    GetLocalTime(&now);
  i->stem = RecorderRules::Stem(now);
  // Manual reset: a stop requested before the thread's first wait stays signalled.
  i->stopEvent.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  i->doneEvent.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!i->stopEvent || !i->doneEvent) return false;
  i->sinkFactory = sinkFactory;
  i->clock = clock;

  RegisterClasses();
  // Either window may be null; the recording goes on without it and Stop still works.
  i->frame = MakeFrame(*i);
  i->bar = MakeBar(*i);

  // A thread takes only a raw pointer, so the shared reference travels in a heap holder, which the
  // thread deletes, or this function if no thread starts.
  auto* ref = new ImplPtr(i);
  // Detached: the thread holds its own reference; its handle goes at once.
  const UniqueHandle thread(failThreadForTest ? nullptr
                                              : CreateThread(nullptr, 0, &RecordThread, ref, 0, nullptr));
  if (!thread) {
    delete ref;
    i->handled = true;
    if (i->bar) {
      SetWindowLongPtrW(i->bar, GWLP_USERDATA, 0);
      DestroyWindow(i->bar);
      i->bar = nullptr;
    }
    if (i->frame) DestroyWindow(i->frame);
    i->frame = nullptr;
    i->running = false;
    i->stopEvent.reset();
    return false;
  }
  impl_ = std::move(i);
  return true;
}

// Only a request, and it may be repeated. The event is gone once the end has been handled, hence
// the test.
void Recorder::Stop() {
  if (!impl_) return;
  impl_->stop = true;
  if (impl_->stopEvent) SetEvent(impl_->stopEvent.get());
}

bool Recorder::IsRecording() const { return impl_ && impl_->running; }

// On a timeout the stop request stands and OnFinished completes the recording later. On success
// this call does the cleanup itself, so the callback stays silent. It destroys windows and so
// belongs on the UI thread.
bool Recorder::StopAndWait(DWORD ms) {
  if (!IsRecording()) return true;
  Stop();
  if (WaitForSingleObject(impl_->doneEvent.get(), ms) != WAIT_OBJECT_0) return false;
  CleanUp(*impl_);
  return true;
}

HWND Recorder::BarWindow() const { return impl_ ? impl_->bar : nullptr; }
HWND Recorder::FrameWindow() const { return impl_ ? impl_->frame : nullptr; }
RECT Recorder::StopButton() { return kStopButton; }
