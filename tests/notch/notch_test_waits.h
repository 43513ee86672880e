// Waits the notch's tests share, each for a condition: a timer of this thread
// as the proof that an earlier one would have fired, clicks repeated until the
// notch answers them, a qvtools stand-in given the time of a start, and a
// region box that has come to rest.
#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "support/desktop_support.h"
#include "support/test_support.h"

namespace notchtest {

inline bool& TimerFired() {
  static bool fired = false;
  return fired;
}
inline void CALLBACK OnFenceTimer(HWND, UINT, UINT_PTR, DWORD) { TimerFired() = true; }

// Pumps this thread's messages until a timer of ms, set now on this thread,
// has fired. A timer of this thread that falls due earlier fires before it,
// however slow the machine: "nothing happened by then" keeps its meaning.
inline bool PumpUntilTimerFired(UINT ms) {
  TimerFired() = false;
  UINT_PTR id = SetTimer(nullptr, 0, ms, OnFenceTimer);
  if (!id) return false;
  bool fired = desk::PumpUntil([] { return TimerFired(); }, ms + qvtest::Deadline(10000));
  KillTimer(nullptr, id);
  desk::PumpOnce();
  return fired;
}

// Moves the pointer onto the screen point and clicks there until done holds:
// the notch answers a click once it has painted what is under it, later on a
// busy machine. Each click gets Deadline(1500) to be answered; all of them
// together the time of a window's start.
inline bool ClickUntil(POINT at, const std::function<bool()>& done, bool right = false) {
  const ULONGLONG end = GetTickCount64() + qvtest::StartDeadline();
  while (GetTickCount64() < end) {
    SetCursorPos(at.x - 3, at.y);
    INPUT in[3]{};
    for (INPUT& i : in) i.type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE;
    in[0].mi.dx = 3;
    in[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    SendInput(3, in, sizeof(INPUT));
    if (desk::PumpUntil(done, qvtest::Deadline(1500))) return true;
  }
  return done();
}

// Starts exe --notch and waits the time of a start for its Notch.Main window.
inline bool StartNotch(const std::wstring& exe, std::optional<qvtest::Process>& proc, HWND& main) {
  proc.emplace(qvtest::Start(exe, L"--notch"));
  return desk::PumpUntil([&] { return (main = qvtest::FindWindowOf(L"Notch.Main", proc->pid)) != nullptr; },
                         qvtest::StartDeadline());
}

// The process's Notch.Window once it is visible, waited the time of a
// window's start; the last one seen (or null) when it did not show.
inline HWND WaitNotchWindow(DWORD pid) {
  HWND w = nullptr;
  desk::PumpUntil([&] {
    w = qvtest::FindWindowOf(L"Notch.Window", pid);
    return w && IsWindowVisible(w);
  }, qvtest::StartDeadline());
  return w;
}

// desk::StartHelper with the time a process gets to start and show its window.
inline bool StartStandIn(desk::Helper& h, const std::wstring& args, const wchar_t* cls) {
  h.proc.emplace(qvtest::Start(desk::Tools(), args));
  if (!h.proc->handle) return false;
  return desk::PumpUntil([&] { return (h.window = qvtest::FindWindowOf(cls, h.proc->pid)) != nullptr; },
                         qvtest::StartDeadline());
}

// Waits until the window's region box has stayed the same for
// Deadline(quietMs): the notch's springs have come to rest. The notch steps
// them by at most 50 ms a frame, so on a busy machine they take longer in
// wall time; a fixed wait would read a box still on its way.
inline bool WaitSteadyBox(HWND w, DWORD quietMs, RECT* box) {
  RECT last{};
  desk::RegionBox(w, &last);
  ULONGLONG since = GetTickCount64();
  const ULONGLONG quiet = qvtest::Deadline(quietMs);
  bool steady = desk::PumpUntil([&] {
    RECT now{};
    desk::RegionBox(w, &now);
    if (!EqualRect(&now, &last)) last = now, since = GetTickCount64();
    return GetTickCount64() - since >= quiet;
  }, qvtest::StartDeadline());
  *box = last;
  return steady;
}

}  // namespace notchtest
