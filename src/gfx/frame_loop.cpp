#include "gfx/frame_loop.h"

#include <windows.h>
#include <dwmapi.h>

#include <cmath>
#include <vector>

#include "gfx/surface.h"
#include "base/util.h"

bool IsInputMessage(unsigned msg) {
  return (msg >= 0x0200 && msg <= 0x020E) || (msg >= 0x0100 && msg <= 0x0109);
}

double NextFrameBoundary(double now) {
  return (std::floor(now * 60.0) + 1.0) / 60.0;
}

namespace {
HANDLE FrameTimer() {
  static HANDLE timer = [] {
    // High-resolution where Windows has it; an ordinary timer elsewhere.
    HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, 0x00000002 /* HIGH_RESOLUTION */,
                                      TIMER_ALL_ACCESS);
    if (!t) t = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    return t;
  }();
  return timer;
}
}  // namespace

void WaitForFrame() {
  double start = NowSeconds();
  HRESULT hr = DwmFlush();
  double end = NowSeconds();
  if (SUCCEEDED(hr) && end - start >= 0.001) return;
  double wait = NextFrameBoundary(end) - end;
  if (wait <= 0) return;
  HANDLE timer = FrameTimer();
  if (timer) {
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(wait * 1e7);  // relative, 100 ns units
    if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
      MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
      return;
    }
  }
  MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::ceil(wait * 1000.0)),
                              QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

int RunFrameLoop(const FrameLoopHooks& hooks) {
  bool localAnimating = false;
  bool& animating = hooks.animating ? *hooks.animating : localAnimating;
  double previous = NowSeconds();
  for (;;) {
    if (!animating) {
      bool pending = false;
      for (SurfaceWindow* w : SurfaceWindow::All()) {
        if (w->dirty && w->hwnd && IsWindowVisible(w->hwnd)) {
          pending = true;
          break;
        }
      }
      if (!pending) {
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT | QS_POINTER | QS_TOUCH,
                                    MWMO_INPUTAVAILABLE);
        previous = NowSeconds();
      }
    }

    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
      if (hooks.onInput && IsInputMessage(msg.message)) hooks.onInput();
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }

    double now = NowSeconds();
    float dt = static_cast<float>(now - previous);

    bool more = false;
    if (hooks.effectBusy && hooks.effectBusy()) {
      more = true;
      if (hooks.effectTick) hooks.effectTick(now);
    }

    // Animate may create or destroy surfaces: walk a copy, skipping any that
    // went away during the walk.
    std::vector<SurfaceWindow*> copy = SurfaceWindow::All();
    for (SurfaceWindow* w : copy) {
      const auto& live = SurfaceWindow::All();
      bool alive = false;
      for (SurfaceWindow* l : live)
        if (l == w) { alive = true; break; }
      if (alive && w->Animate(now, dt)) more = true;
    }
    for (size_t i = 0; i < SurfaceWindow::All().size(); ++i) SurfaceWindow::All()[i]->Render();

    if (!more && hooks.effectBusy) more = hooks.effectBusy();
    animating = more;
    if (animating) WaitForFrame();
    previous = now;
  }
}
