// Times one notch window frame: Animate with its window region, for a card
// panel that keeps moving (a special app's card agitates it, so the region
// changes every frame) and for a settled resting drop.
#include <windows.h>
#include <ole2.h>

#include <cstdio>

#include "config/config.h"
#include "notch/app/process_rules.h"
#include "notch/window/notch_window.h"
#include "bench_clock.h"

namespace {

struct BenchHost : NotchHost {
  int cards = 0;
  bool special = false;
  bool resting = false;
  Config DisplayConfig(const std::wstring&) const override { return Config{}; }
  int CardCount() const override { return cards; }
  bool SpecialCardShown() const override { return special; }
  bool RestingWanted() const override { return resting; }
};

double PerFrame(NotchWindow& w, int frames) {
  double start = Seconds();
  for (int i = 0; i < frames; ++i) w.Animate(0, 1 / 60.f);
  return (Seconds() - start) / frames;
}

}  // namespace

int main() {
  OleInitialize(nullptr);
  SeedRand01(7);
  const RECT monitor{0, 0, 1920, 1080};

  BenchHost cardHost;
  cardHost.cards = 2;
  cardHost.special = true;
  NotchWindow card(cardHost, L"\\\\.\\DISPLAY1", monitor);
  if (!card.Create()) return 3;
  card.Present(true);
  for (int i = 0; i < 120; ++i) card.Animate(0, 1 / 60.f);  // into Holding, agitated
  const double cardFrame = PerFrame(card, 3000);

  BenchHost restHost;
  restHost.resting = true;
  NotchWindow drop(restHost, L"\\\\.\\DISPLAY1", monitor);
  if (!drop.Create()) return 3;
  drop.Present(false);
  for (int i = 0; i < 400; ++i) drop.Animate(0, 1 / 60.f);  // settled
  const double dropFrame = PerFrame(drop, 3000);

  std::printf("notch card window: %.2f us per Animate with its region (phase %d)\n",
              cardFrame * 1e6, card.phase);
  std::printf("notch resting drop: %.2f us per Animate with its region (settled %d)\n",
              dropFrame * 1e6, drop.settled ? 1 : 0);
  card.Destroy();
  drop.Destroy();
  OleUninitialize();
  return 0;
}
