// The countdown and the pomodoro against a scripted clock and recorded
// timers: periods and breaks, pause and resume, early expiries, the sound or
// beep, the card, and a finished timer that stays finished.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "notch/queue/notch_cards_fixture.h"
#include "notch/window/notch_window.h"
#include "support/gfx_fixture.h"

namespace {

using namespace cardtest;

class NotchTimer : public CardsTest {
 protected:
  // Moves the clock to the end of the period and lets timer 7 fire.
  void Expire() {
    clock = ctl.timerEnd;
    ctl.OnTimerExpired();
  }
};

TEST_F(NotchTimer, StartArmsTimerSevenAndCountsDown) {
  g_config.NotchIdle = 0;
  ctl.StartTimer(60, 0, false);
  EXPECT_EQ(schedule.Take(), Strings{"set 7 60050"});
  EXPECT_TRUE(ctl.timerRunning);
  EXPECT_DOUBLE_EQ(ctl.TimerRemaining(), 60);
  clock += 12.5;
  EXPECT_DOUBLE_EQ(ctl.TimerRemaining(), 47.5);
  clock += 100;
  EXPECT_DOUBLE_EQ(ctl.TimerRemaining(), 0);  // never negative
  // A running timer keeps the resting drop.
  EXPECT_EQ(windowLog, Strings{"present resting"});
  ctl.ClearTimer();
  EXPECT_EQ(schedule.Take(), Strings{"kill 7"});
  EXPECT_FALSE(ctl.timerRunning);
  EXPECT_DOUBLE_EQ(ctl.TimerRemaining(), 0);
  EXPECT_EQ(windowLog, (Strings{"present resting", "close"}));
  // Fractions of a millisecond are dropped.
  EXPECT_EQ(TimerDelayMs(0.0004), 50u);
  EXPECT_EQ(TimerDelayMs(1.2345678), 1284u);
}

TEST_F(NotchTimer, FourPomodorosEndWithALongBreak) {
  std::vector<double> breaks;
  for (int i = 0; i < 4; ++i) {
    ctl.StartPomodoro();
    EXPECT_DOUBLE_EQ(ctl.timerTotal, 1500);
    EXPECT_EQ(ctl.timerKind, 1);
    Expire();
    ASSERT_TRUE(ctl.timerRunning);
    EXPECT_EQ(ctl.timerKind, 2);
    EXPECT_TRUE(ctl.timerPomodoro);
    breaks.push_back(ctl.timerTotal);
    Expire();
    EXPECT_FALSE(ctl.timerRunning);  // a finished break starts nothing
  }
  EXPECT_EQ(breaks, (std::vector<double>{300, 300, 300, 900}));
  EXPECT_EQ(ctl.pomodorosDone, 4);
  Strings lines = CardLines();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Pomodoro terminado / Descanso de 5 minutos");
  EXPECT_EQ(lines[1], "Temporizador / Termin? el descanso");
  EXPECT_EQ(lines[6], "Pomodoro terminado / Descanso largo de 15 minutos");
  EXPECT_EQ(ctl.cards[1].toast.lines[1], L"Termin\u00f3 el descanso");
  // Focus ends with the pomodoro sound, breaks with the timer's.
  Strings played = sounds.Take();
  ASSERT_EQ(played.size(), 8u);
  EXPECT_EQ(played[0], "SND_CAMPANILLA");
  EXPECT_EQ(played[1], "SND_RADAR");

  const NotchCard& card = ctl.cards[0];
  EXPECT_EQ(Narrow(card.toast.appId), "notch:timer");
  EXPECT_EQ(Narrow(card.toast.activationType), "foreground");
  EXPECT_TRUE(card.toast.noBodyClick);
  EXPECT_TRUE(card.toast.actions.empty());
  EXPECT_TRUE(card.special);
  EXPECT_EQ(card.toast.id, 0x7FFE000000000001ull);
  EXPECT_EQ(ctl.cards[7].toast.id, 0x7FFE000000000001ull + 7);
}

TEST_F(NotchTimer, PauseAndResume) {
  ctl.StartTimer(60, 0, false);
  clock += 50;
  ctl.ToggleTimer();  // pause with 10 s left
  EXPECT_TRUE(ctl.timerPaused);
  EXPECT_DOUBLE_EQ(ctl.TimerRemaining(), 10);
  clock += 500;
  EXPECT_DOUBLE_EQ(ctl.TimerRemaining(), 10);
  ctl.OnTimerExpired();  // a stray expiry while paused does nothing
  EXPECT_TRUE(ctl.cards.empty());
  schedule.Take();
  ctl.ToggleTimer();  // resume
  EXPECT_EQ(schedule.Take(), Strings{"set 7 10050"});
  EXPECT_FALSE(ctl.timerPaused);
  EXPECT_DOUBLE_EQ(ctl.timerEnd, clock + 10);
  clock += 10;
  ctl.OnTimerExpired();
  EXPECT_EQ(CardLines(), Strings{"Temporizador / Se acab? el tiempo"});
  EXPECT_FALSE(ctl.timerRunning);
}

TEST_F(NotchTimer, ToggleStartsTheLastPeriodElseTwentyFiveMinutes) {
  ctl.ToggleTimer();
  EXPECT_EQ(schedule.Take(), Strings{"set 7 1500050"});
  EXPECT_DOUBLE_EQ(ctl.timerTotal, 1500);
  EXPECT_EQ(ctl.timerKind, 0);
  EXPECT_FALSE(ctl.timerPomodoro);
  // Paused, then cleared: the next toggle starts afresh.
  ctl.ToggleTimer();
  EXPECT_EQ(schedule.Take(), Strings{"kill 7"});
  ctl.ClearTimer();
  schedule.Take();
  ctl.ToggleTimer();
  EXPECT_EQ(schedule.Take(), Strings{"set 7 1500050"});
  // A stopped period with a total runs again as it was.
  ctl.ClearTimer();
  ctl.timerTotal = 300;
  ctl.timerKind = 2;
  ctl.timerPomodoro = true;
  schedule.Take();
  ctl.ToggleTimer();
  EXPECT_EQ(schedule.Take(), Strings{"set 7 300050"});
  EXPECT_EQ(ctl.timerKind, 2);
  EXPECT_TRUE(ctl.timerPomodoro);
}

TEST_F(NotchTimer, EarlyExpiries) {
  // A period of `seconds` from clock 0 that fires at `at`.
  struct Row {
    double seconds, at;
    Strings calls;
    size_t cards;
  } rows[] = {{0.6, 0, {"kill 7", "set 7 650"}, 0},
              {0.4, 0, {"kill 7"}, 1},
              {0.5, 0, {"kill 7"}, 1},
              {1, 4, {"kill 7"}, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.seconds);
    ctl.cards.clear();
    clock = 0;
    ctl.StartTimer(r.seconds, 0, false);
    clock = r.at;
    schedule.Take();
    ctl.OnTimerExpired();
    EXPECT_EQ(schedule.Take(), r.calls);
    EXPECT_EQ(ctl.cards.size(), r.cards);
    EXPECT_EQ(ctl.timerRunning, r.cards == 0);
    ctl.ClearTimer();
  }
}

TEST_F(NotchTimer, SoundBeepOrSilence) {
  struct Row {
    const char* what;
    uint8_t sounds, dnd;
    Strings played;
    bool beep;
    size_t cards;
  } rows[] = {
      {"sounds on", 1, 0, {"SND_RADAR"}, false, 1},
      {"sounds off: the system beep", 0, 0, {}, true, 1},
      {"do not disturb: silence, no card", 1, 1, {}, false, 0},
      {"both off", 0, 1, {}, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    g_config.NotchSounds = r.sounds;
    g_config.DoNotDisturb = r.dnd;
    ctl.cards.clear();
    ctl.StartTimer(30, 0, false);
    schedule.Take();
    Expire();
    EXPECT_EQ(sounds.Take(), r.played);
    Strings calls = schedule.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "beep"), r.beep ? 1 : 0);
    EXPECT_EQ(ctl.cards.size(), r.cards);
    EXPECT_FALSE(ctl.timerRunning);
  }
  // Under do-not-disturb a pomodoro still moves on to its break.
  ctl.StartPomodoro();
  Expire();
  EXPECT_TRUE(ctl.cards.empty());
  EXPECT_EQ(ctl.timerKind, 2);
  EXPECT_DOUBLE_EQ(ctl.timerTotal, 300);
  EXPECT_EQ(ctl.pomodorosDone, 1);
}

TEST_F(NotchTimer, ClearingKeepsTheFocusCount) {
  for (int i = 0; i < 3; ++i) {
    ctl.StartPomodoro();
    Expire();
  }
  ctl.StartPomodoro();
  clock += 100;
  ctl.ClearTimer();
  EXPECT_EQ(ctl.pomodorosDone, 3);
  EXPECT_FALSE(ctl.timerPomodoro);
  EXPECT_DOUBLE_EQ(ctl.timerTotal, 0);
  ctl.StartPomodoro();
  Expire();
  EXPECT_DOUBLE_EQ(ctl.timerTotal, 900);
  EXPECT_EQ(ctl.cards.back().toast.lines[1], L"Descanso largo de 15 minutos");
}

TEST_F(NotchTimer, AFinishedTimerNeverFiresAgain) {
  ctl.StartTimer(1500, 0, false);
  Expire();
  ASSERT_EQ(ctl.cards.size(), 1u);
  schedule.Take();
  // Whatever wakes the expiry later finds nothing to do and arms nothing.
  for (int i = 1; i <= 3; ++i) {
    clock += 1500;
    ctl.OnTimerExpired();
  }
  EXPECT_EQ(ctl.cards.size(), 1u);
  EXPECT_EQ(schedule.Take(), (Strings{"kill 7", "kill 7", "kill 7"}));
  // A later period is not cut short by the first one's schedule.
  ctl.StartTimer(600, 0, false);
  clock += 300;
  ctl.OnTimerExpired();
  EXPECT_TRUE(ctl.timerRunning);
  EXPECT_EQ(ctl.cards.size(), 1u);
  EXPECT_EQ(schedule.Take(), (Strings{"set 7 600050", "kill 7", "set 7 300050"}));
}

// A real notch window of the controller, with the drop off while idle: the
// timer page's "Pomodoro" (hit 25) keeps it after the pointer has gone, and
// "Reiniciar" (hit 24) lets it close.
TEST_F(NotchTimer, APomodoroKeepsTheRealWindowUntilReiniciar) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  g_config.NotchIdle = 0;
  ctl.windowFactory = MakeNotchWindowFactory();
  ctl.EnsureResting();  // the drop the pointer called up at the top edge
  ASSERT_EQ(ctl.windows.size(), 1u);
  auto* w = dynamic_cast<NotchWindow*>(ctl.windows[0].get());
  ASSERT_TRUE(w && w->hwnd);
  auto animate = [&](int frames) {
    for (int i = 0; i < frames && w->phase != kPhaseHidden; ++i) w->Animate(0, 1 / 60.f);
  };
  w->RunHit({{0, 0, 0, 0}, 25, 0, 0});
  EXPECT_TRUE(ctl.timerRunning);
  EXPECT_TRUE(ctl.timerPomodoro);
  // Ten seconds with the pointer far away (the fixture's cursor).
  animate(600);
  EXPECT_EQ(w->phase, kPhaseShown);
  EXPECT_TRUE(IsWindowVisible(w->hwnd));

  w->RunHit({{0, 0, 0, 0}, 24, 0, 0});
  EXPECT_FALSE(ctl.timerRunning);
  animate(600);
  EXPECT_EQ(w->phase, kPhaseHidden);
  EXPECT_FALSE(IsWindowVisible(w->hwnd));
}

}  // namespace
