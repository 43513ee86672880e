// The countdown and the pomodoro: one timer (7 of the main window) that
// chains focus periods and breaks, a sound and a card when a period ends.
#include <algorithm>

#include "config/config.h"
#include "notch/queue/controller.h"
#include "notch/queue/schedule.h"
#include "notch/queue/sounds.h"

namespace {
// A focus period lasts 25 minutes, a break 5 or 15. The card lines in OnTimerExpired spell the
// break minutes out, so both must change together.
constexpr double kFocusSeconds = 1500;
constexpr double kShortBreakSeconds = 300;
constexpr double kLongBreakSeconds = 900;
// Seconds: a tick at most this early counts as the end.
constexpr double kEarlyTolerance = 0.5;
}  // namespace

// Replaces whatever period runs or is paused. kind is 1 for focus, 2 for a break and 0 for a plain
// countdown.
void NotchController::StartTimer(double seconds, int kind, bool pomodoro) {
  timerRunning = true;
  timerPaused = false;
  timerPomodoro = pomodoro;
  timerKind = kind;
  timerRemaining = timerTotal = seconds;
  timerEnd = g_notchEnv.Now() + seconds;
  Schedule().SetTimer(kCountdownTimer, TimerDelayMs(seconds));
  RefreshWindows();
}

void NotchController::StartPomodoro() { StartTimer(kFocusSeconds, 1, true); }

// Start, pause and resume in one. After ClearTimer timerTotal is 0, so the next call starts a
// plain 25 minutes.
void NotchController::ToggleTimer() {
  if (!timerRunning) {
    if (timerTotal > 0)
      StartTimer(timerTotal, timerKind, timerPomodoro);
    else
      StartTimer(kFocusSeconds, 0, false);
    return;
  }
  if (timerPaused) {
    timerPaused = false;
    // The end moves by the length of the pause: paused with 90 s left, it is now 90 s ahead.
    timerEnd = g_notchEnv.Now() + timerRemaining;
    Schedule().SetTimer(kCountdownTimer, TimerDelayMs(timerRemaining));
  } else {
    timerPaused = true;
    timerRemaining = std::max(timerEnd - g_notchEnv.Now(), 0.0);
    Schedule().KillTimer(kCountdownTimer);
  }
  RefreshWindows();
}

void NotchController::ClearTimer() {
  Schedule().KillTimer(kCountdownTimer);
  timerRunning = timerPaused = timerPomodoro = false;
  timerKind = 0;
  timerEnd = timerRemaining = timerTotal = 0;
  RefreshWindows();
}

double NotchController::TimerRemaining() const {
  if (!timerRunning) return timerTotal;
  if (timerPaused) return timerRemaining;
  return std::max(timerEnd - g_notchEnv.Now(), 0.0);
}

void NotchController::OnTimerExpired() {
  NotchSchedule& schedule = Schedule();
  // One shot: a timer left periodic would fire again a whole period later
  // and cut a later countdown short.
  schedule.KillTimer(kCountdownTimer);
  if (!timerRunning || timerPaused) return;
  // timerEnd decides, not the tick: with 10 s left the timer is set again for those 10 s and
  // nothing is announced.
  double left = timerEnd - g_notchEnv.Now();
  if (left > kEarlyTolerance) {
    schedule.SetTimer(kCountdownTimer, TimerDelayMs(left));
    return;
  }
  const bool focus = timerPomodoro && timerKind == 1;
  if (g_config.NotchSounds)
    Sounds::PlayCat(focus ? Sounds::Pomodoro : Sounds::Timer, L"");
  else if (!g_config.DoNotDisturb)
    schedule.Beep();

  Toast t;
  t.id = kInfoCardBase + infoCounter++;
  t.appId = L"notch:timer";
  t.activationType = L"foreground";
  t.noBodyClick = true;
  if (focus) {
    ++pomodorosDone;
    // The count is raised first, so the 4th and 8th focus periods earn the long break and the 5th
    // (5 % 4 = 1) a short one.
    bool longBreak = pomodorosDone % 4 == 0;
    t.lines = {L"Pomodoro terminado",
               longBreak ? L"Descanso largo de 15 minutos" : L"Descanso de 5 minutos"};
    StartTimer(longBreak ? kLongBreakSeconds : kShortBreakSeconds, 2, true);
  } else {
    t.lines = {L"Temporizador", timerKind == 2 ? L"Termin\u00f3 el descanso" : L"Se acab\u00f3 el tiempo"};
    // A break or plain countdown ends here; the next focus period has to be started by hand.
    timerRunning = timerPaused = timerPomodoro = false;
    timerKind = 0;
    timerEnd = timerRemaining = timerTotal = 0;
  }
  AddToast(std::move(t));
  RefreshWindows();
}
