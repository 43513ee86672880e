#include "desktop/window_poll.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include "base/owners.h"
#include "desktop/window_tracker.h"

namespace {
const PolledWindow* FindPolled(const std::vector<PolledWindow>& list, HWND hwnd) {
  for (const PolledWindow& w : list)
    if (w.hwnd == hwnd) return &w;
  return nullptr;
}

// ---- The probe ----
//
// Windows raises show, hide, rename, minimize, foreground and destroy events
// for every window; Wine raises only the creation of a window (and passes on
// what programs raise themselves with NotifyWinEvent). Which of the two the
// shell runs on shows on a window of its own: a hook for this process sees a
// helper thread's window shown and hidden, then a second window created. The
// events of one thread arrive in the order they were raised, and both systems
// raise the creation, so once the second window's creation has arrived the
// show and hide have arrived too, or never will. The windows are 1 × 1 tool
// windows far off screen, shown without activation: nobody sees them, and the
// whole look costs a few milliseconds once per process.
struct ProbeEvents {
  std::vector<std::pair<DWORD, HWND>> seen;
};
thread_local ProbeEvents* t_probe = nullptr;

void CALLBACK ProbeProc(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG idObject, LONG idChild, DWORD,
                        DWORD) {
  if (t_probe && idObject == OBJID_WINDOW && idChild == CHILDID_SELF)
    t_probe->seen.emplace_back(event, hwnd);
}

HWND MakeProbeWindow() {
  static const wchar_t kClass[] = L"Quorvane.EventProbe";
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClass;
  RegisterClassExW(&wc);  // a second registration fails harmlessly
  return CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClass, L"", WS_POPUP, -32000, -32000,
                         1, 1, nullptr, nullptr, wc.hInstance, nullptr);
}

// Runs on a thread of its own: the hook's events are delivered to the thread
// that set it, which must pump while the helper thread works (Wine hands each
// event over while the raising thread waits).
bool ProbeOnThisThread() {
  ProbeEvents events;
  t_probe = &events;
  UniqueWinEventHook hook(SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_HIDE, nullptr, ProbeProc,
                                          GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT));
  if (!hook) {
    t_probe = nullptr;
    return false;
  }
  std::atomic<HWND> probe{nullptr}, marker{nullptr};
  std::atomic<bool> done{false};
  std::thread helper([&] {
    HWND a = MakeProbeWindow();
    probe = a;
    if (a) {
      ShowWindow(a, SW_SHOWNA);
      ShowWindow(a, SW_HIDE);
    }
    marker = MakeProbeWindow();
    if (a) DestroyWindow(a);
    if (HWND b = marker.load()) DestroyWindow(b);
    done = true;
  });
  auto markerSeen = [&] {
    HWND m = marker.load();
    return m && std::any_of(events.seen.begin(), events.seen.end(), [&](const auto& e) {
             return e.first == EVENT_OBJECT_CREATE && e.second == m;
           });
  };
  auto pump = [] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  };
  const ULONGLONG deadline = GetTickCount64() + 1000;
  while (!(done && markerSeen()) && GetTickCount64() < deadline) {
    pump();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  pump();
  helper.join();
  hook.reset();
  t_probe = nullptr;
  HWND a = probe.load();
  auto saw = [&](DWORD event) {
    return a && std::any_of(events.seen.begin(), events.seen.end(),
                            [&](const auto& e) { return e.first == event && e.second == a; });
  };
  return saw(EVENT_OBJECT_SHOW) && saw(EVENT_OBJECT_HIDE);
}
}  // namespace

std::vector<WindowNotice> DiffPollPasses(const PollPass& last, const PollPass& now) {
  std::vector<WindowNotice> notices;
  for (const PolledWindow& w : last.visible) {
    if (FindPolled(now.visible, w.hwnd)) continue;
    bool alive = std::binary_search(now.alive.begin(), now.alive.end(), w.hwnd);
    notices.push_back({alive ? static_cast<DWORD>(EVENT_OBJECT_HIDE) : static_cast<DWORD>(EVENT_OBJECT_DESTROY),
                       w.hwnd});
  }
  for (const PolledWindow& w : now.visible) {
    const PolledWindow* before = FindPolled(last.visible, w.hwnd);
    if (!before) {
      notices.push_back({EVENT_OBJECT_SHOW, w.hwnd});
      continue;
    }
    if (before->minimized && !w.minimized) notices.push_back({EVENT_SYSTEM_MINIMIZEEND, w.hwnd});
    if (!before->minimized && w.minimized) notices.push_back({EVENT_SYSTEM_MINIMIZESTART, w.hwnd});
    if (before->title != w.title) notices.push_back({EVENT_OBJECT_NAMECHANGE, w.hwnd});
  }
  if (now.foreground && now.foreground != last.foreground)
    notices.push_back({EVENT_SYSTEM_FOREGROUND, now.foreground});
  return notices;
}

PollPass ReadPollPass() {
  PollPass pass;
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&pass.alive));
  const DWORD self = GetCurrentProcessId();
  for (HWND w : pass.alive) {
    // Most top-level windows are hidden: they cost one question each.
    if (!IsWindowVisible(w)) continue;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == self) continue;
    PolledWindow polled;
    polled.hwnd = w;
    polled.minimized = IsIconic(w) != FALSE;
    // Another process's title is read without a message, so a hung program
    // cannot stall the look.
    polled.title = WindowTitle(w);
    pass.visible.push_back(std::move(polled));
  }
  std::sort(pass.alive.begin(), pass.alive.end());
  pass.foreground = GetForegroundWindow();
  return pass;
}

bool SystemRaisesWindowEvents() {
  static const bool raises = [] {
    bool result = false;
    std::thread probe([&] { result = ProbeOnThisThread(); });
    probe.join();
    return result;
  }();
  return raises;
}
