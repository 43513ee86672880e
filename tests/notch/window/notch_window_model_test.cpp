// The notch window as a plain model: its phases, springs, hover panel, drag
// hold and region on synthetic time against a recording host, and what its
// mouse handler calls. No system window is made here.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "notch/app/process_rules.h"
#include "notch/window/notch_window.h"
#include "support/offering_data.h"

namespace {

// Queries answer from plain fields that a test sets, and operations are written to calls as text
// with their arguments, so a test can compare the whole list and also catch a call too many.
// Queries leave no trace there. Nothing here reacts to an operation: after SelectCard the selected
// card is still the one the test set.
struct FakeHost : NotchHost {
  Config cfg;
  int cards = 0;
  int selected = 0;
  bool special = false;
  bool restingWanted = false;
  bool media = false;
  bool playing = false;
  bool meeting = false;
  bool timer = false;
  int lit = 0;
  // Heights at scale 1 by card index; a card without an entry is 100 high.
  std::map<int, float> cardHeights;
  std::vector<EventItem> events;
  std::vector<TaskItem> tasks;
  // Far outside the display, so the pointer counts as away unless a test says otherwise.
  POINT cursor{-1000, -1000};
  // The host's clock in seconds. It moves only when a test moves it, which makes time limits such
  // as the slider's sending rate exact.
  double now = 0;
  NotchSliderInfo sliderInfo;
  bool hasSlider = false;
  bool succeed = false;  // what the vault and clipboard operations answer
  VaultOpenResult openResult = VaultOpenResult::Missing;
  bool vanished = false;
  std::wstring savePath = L"C:\\out\\x.png";  // what the save dialog answers; empty: cancelled
  std::wstring savedTo;
  std::vector<VaultSaveRequest> saveRequests;
  std::vector<std::string> calls;
  std::vector<std::wstring> sentTexts;
  // Counts the reports that a window has closed; a drop that merely changes from resting to cards
  // must leave it at 0.
  int windowOff = 0;
  int panelOpened = 0;

  void Rec(const std::string& s) { calls.push_back(s); }

  Config DisplayConfig(const std::wstring&) const override { return cfg; }
  int CardCount() const override { return cards; }
  int SelectedCard() const override { return selected; }
  bool SpecialCardShown() const override { return special; }
  bool RestingWanted() const override { return restingWanted; }
  bool MediaActive() const override { return media; }
  bool MediaPlaying() const override { return playing; }
  bool MeetingSoon() const override { return meeting; }
  bool TimerRunning() const override { return timer; }
  int PrivacyLit() const override { return lit; }
  // The scale is applied here, so the heights in the map stay independent of it.
  float CardLayoutHeight(int index, float s) const override {
    auto it = cardHeights.find(index);
    return (it == cardHeights.end() ? 100.f : it->second) * s;
  }
  const std::vector<EventItem>& Events() const override { return events; }
  const std::vector<TaskItem>& Tasks() const override { return tasks; }
  bool CursorPos(POINT* pt) const override {
    *pt = cursor;
    return true;
  }
  double Now() const override { return now; }
  void OnWindowOff(NotchWindow*) override { ++windowOff; }
  void OnPanelOpened() override { ++panelOpened; }

  void RemoveToast(uint64_t id) override { Rec("RemoveToast " + std::to_string(id)); }
  void ToggleFavourite(uint64_t id) override { Rec("ToggleFavourite " + std::to_string(id)); }
  void ToggleBlocked(uint64_t id) override { Rec("ToggleBlocked " + std::to_string(id)); }
  void Activate(uint64_t id, int a) override {
    Rec("Activate " + std::to_string(id) + " " + std::to_string(a));
  }
  void SelectCard(int i) override { Rec("SelectCard " + std::to_string(i)); }
  void MediaCommand(int c) override { Rec("MediaCommand " + std::to_string(c)); }
  void CompleteTask(int i) override { Rec("CompleteTask " + std::to_string(i)); }
  void OpenNewTask() override { Rec("OpenNewTask"); }
  // Each wide character is cut to one byte, which is enough for the plain ASCII links used in
  // these tests.
  void OpenLink(const std::wstring& url) override {
    Rec("OpenLink " + std::string(url.begin(), url.end()));
  }
  void AnswerInvitation(int e, bool accept) override {
    Rec("AnswerInvitation " + std::to_string(e) + (accept ? " yes" : " no"));
  }
  void StartTimer(int seconds) override { Rec("StartTimer " + std::to_string(seconds)); }
  void ToggleTimer() override { Rec("ToggleTimer"); }
  void StopTimer() override { Rec("StopTimer"); }
  void StartPomodoro() override { Rec("StartPomodoro"); }
  // Recorded as a rounded percentage, so tests compare "SetVolume 25" and not a float.
  void SetVolume(float v) override { Rec("SetVolume " + std::to_string(std::lround(v * 100))); }
  void ToggleMute() override { Rec("ToggleMute"); }
  void StartShot() override { Rec("StartShot"); }
  void StartScrollShot() override { Rec("StartScrollShot"); }
  void StartVideo() override { Rec("StartVideo"); }
  void OpenSettings() override { Rec("OpenSettings"); }
  VaultOpenResult VaultOpen(uint64_t id) override {
    Rec("VaultOpen " + std::to_string(id));
    return openResult;
  }
  void VaultRemove(uint64_t id) override { Rec("VaultRemove " + std::to_string(id)); }
  void VaultSetMode(bool move) override { Rec(move ? "VaultSetMode move" : "VaultSetMode copy"); }
  void VaultClear() override { Rec("VaultClear"); }
  // The call is recorded even when it fails. A null result means the clipboard had nothing to
  // import; otherwise the object offers Unicode text.
  Microsoft::WRL::ComPtr<IDataObject> VaultImportClipboard() override {
    Rec("VaultImportClipboard");
    if (!succeed) return nullptr;
    return qvtest::MakeOfferingData({{CF_UNICODETEXT, TYMED_HGLOBAL}});
  }
  bool VaultDrop(IDataObject*) override { return succeed; }
  bool VaultEdit(uint64_t id) override { Rec("VaultEdit " + std::to_string(id)); return succeed; }
  // The path is kept in savedTo and left out of the recorded call, which holds just the id.
  bool VaultSaveAs(uint64_t id, const std::wstring& path) override {
    Rec("VaultSaveAs " + std::to_string(id));
    savedTo = path;
    return succeed;
  }
  // The request is stored before the answer, so a cancelled dialog is recorded too. On cancel the
  // path is left untouched.
  bool AskSavePath(const VaultSaveRequest& request, std::wstring* path) override {
    saveRequests.push_back(request);
    if (savePath.empty()) return false;
    *path = savePath;
    return true;
  }
  // Answers from vanished, not from succeed like the other vault operations.
  bool VaultDragOut(uint64_t id) override {
    Rec("VaultDragOut " + std::to_string(id));
    return vanished;
  }
  void VaultReveal(uint64_t id) override { Rec("VaultReveal " + std::to_string(id)); }
  bool ClipboardCopyBack(int i) override { Rec("ClipboardCopyBack " + std::to_string(i)); return succeed; }
  void ClipboardRemove(int i) override { Rec("ClipboardRemove " + std::to_string(i)); }
  void ClipboardClear() override { Rec("ClipboardClear"); }
  bool ClipboardToVault(int i) override { Rec("ClipboardToVault " + std::to_string(i)); return succeed; }
  bool ClipboardEdit(int i) override { Rec("ClipboardEdit " + std::to_string(i)); return succeed; }
  void PluginClick(int page, int32_t arg, int kind) override {
    Rec("PluginClick " + std::to_string(page) + " " + std::to_string(arg) + " " +
        std::to_string(kind));
  }
  // The output is written only when there is a slider, so a caller must check the result before it
  // reads the values.
  bool PluginSlider(int, int, int, NotchSliderInfo* out) override {
    if (hasSlider) *out = sliderInfo;
    return hasSlider;
  }
  // Only the text is kept, as that is what the slider tests compare; the number is dropped.
  void PluginSliderValue(const NotchSliderInfo&, float, const std::wstring& text) override {
    sentTexts.push_back(text);
  }
};

// A host and its window driven by hand. The window is declared after the host because it holds a
// reference to it: members are destroyed in reverse order, so the host outlives the window.
struct Model {
  FakeHost host;
  std::unique_ptr<NotchWindow> w;
  // A fixed seed makes everything that draws random numbers repeat from run to run.
  Model() { SeedRand01(12345); }
  // Builds the window for a 1920 x 1080 display. The model flag must be set before the first
  // Present, so that no system window is created. A second call replaces the earlier window, and
  // references to it go stale.
  NotchWindow& Make() {
    w = std::make_unique<NotchWindow>(host, L"\\\\.\\DISPLAY1", RECT{0, 0, 1920, 1080});
    w->model = true;
    return *w;
  }
  // Runs frames of dt seconds of wall time; returns the wall time each new
  // phase began at, starting from t0.
  std::vector<std::pair<int, double>> Run(double seconds, float dt = 1 / 120.f) {
    std::vector<std::pair<int, double>> changes;
    int last = w->phase;
    for (double t = 0; t < seconds; t += dt) {
      // The host's clock and the frame time advance together, so limits read from either one
      // agree.
      host.now += dt;
      w->Animate(host.now, dt);
      if (w->phase != last) {
        // The time is that of the end of the frame in which the change was seen, so it can be late
        // by up to one frame. Two changes within one frame show up as one, with the later phase.
        changes.push_back({w->phase, t + dt});
        last = w->phase;
      }
    }
    return changes;
  }
  // Gives up quietly at the limit, so a test that depends on the phase has to check it afterwards.
  // It returns at once if the phase is already there.
  void RunUntil(int phase, double limit = 5) {
    for (double t = 0; t < limit && w->phase != phase; t += 1 / 120.) {
      host.now += 1 / 120.;
      w->Animate(host.now, 1 / 120.f);
    }
  }
};

TEST(NotchWindowModel, CardDuringTheRestingDropClosesItAndComesBackAsCards) {
  struct Case { int speedChoice; float speed; } cases[] = {{0, 0.75f}, {1, 1.f}, {2, 1.5f}};
  for (const Case& c : cases) {
    Model m;
    m.host.restingWanted = true;
    m.host.cfg.NotchSpeed = c.speedChoice;
    NotchWindow& w = m.Make();
    w.Present(false);
    ASSERT_EQ(w.phase, kPhaseOpening);
    m.Run(0.1);
    // The card arrives while the resting drop is still on its way in, which forces the window to
    // turn round in the middle of a movement.
    m.host.cards = 1;
    w.Present(true);
    ASSERT_EQ(w.phase, kPhaseClosing) << "the resting drop retracts first";
    // The waiting card has to be remembered through the retraction, as otherwise nothing would
    // open the drop again.
    EXPECT_TRUE(w.pendingCard);
    auto changes = m.Run(3);
    ASSERT_GE(changes.size(), 4u);
    // Two frames of tolerance, since a phase can only change on a frame. Times are divided by the
    // speed: closing takes 0.5 s at speed 1 and about 0.67 s at 0.75. The first one counts from
    // the Present that brought the card, the others from the change before.
    const double tol = 2 / 120.;
    EXPECT_EQ(changes[0].first, kPhaseOpening);
    EXPECT_NEAR(changes[0].second, 0.5 / c.speed, tol);
    EXPECT_EQ(changes[1].first, kPhaseShown);
    EXPECT_NEAR(changes[1].second - changes[0].second, 0.34 / c.speed, tol);
    EXPECT_EQ(changes[2].first, kPhaseArriving);
    EXPECT_NEAR(changes[2].second - changes[1].second, 0.16 / c.speed, tol);
    EXPECT_EQ(changes[3].first, kPhaseHolding);
    EXPECT_NEAR(changes[3].second - changes[2].second, 0.65 / c.speed, tol);
    EXPECT_FALSE(w.resting);
    EXPECT_FLOAT_EQ(w.dropScale, 1);
    // The window went through closing but was never reported off, because it opened again for the
    // card.
    EXPECT_EQ(m.host.windowOff, 0);
  }
}

TEST(NotchWindowModel, LastCardClosedLeavesTheRestingDropOrCloses) {
  // With the resting drop wanted it still closes if a card remains in the host: only an empty list
  // turns the card drop back into a resting one.
  struct Case { bool wanted; int cardsLeft; bool closeAgain; int want; } cases[] = {
      {true, 0, false, kPhaseShown},
      {true, 1, false, kPhaseClosing},
      {false, 0, false, kPhaseClosing},
      // Closed again while leaving (its display left the targets): no
      // resting drop stays behind there.
      {true, 0, true, kPhaseClosing},
  };
  for (const Case& c : cases) {
    Model m;
    m.host.restingWanted = c.wanted;
    m.host.cards = 1;
    NotchWindow& w = m.Make();
    w.Present(true);
    m.RunUntil(kPhaseHolding);
    ASSERT_EQ(w.phase, kPhaseHolding);
    m.host.cards = c.cardsLeft;
    w.Close();
    ASSERT_EQ(w.phase, kPhaseLeaving);
    // The second Close comes while the card is leaving and sets closing, which overrides the wish
    // for a resting drop.
    if (c.closeAgain) w.Close();
    m.RunUntil(c.want, 1.5);
    EXPECT_EQ(w.phase, c.want) << c.wanted << c.cardsLeft << c.closeAgain;
    if (c.want == kPhaseShown) {
      EXPECT_TRUE(w.resting);
      // Ten more seconds show that the kept drop has no time limit of its own.
      m.Run(10);
      EXPECT_EQ(w.phase, kPhaseShown) << "the kept drop stays";
    } else {
      m.RunUntil(kPhaseHidden, 1.5);
      EXPECT_EQ(w.phase, kPhaseHidden);
      // Exactly one report for each closing, even where Close was called twice.
      EXPECT_EQ(m.host.windowOff, 1);
    }
  }
}

TEST(NotchWindowModel, CardsComingBackForgetAnEarlierClose) {
  Model m;
  m.host.restingWanted = true;
  m.host.cards = 1;
  NotchWindow& w = m.Make();
  w.Present(true);
  m.RunUntil(kPhaseHolding);
  w.Close();
  w.Close();
  ASSERT_TRUE(w.closing);
  // Presenting while leaving goes straight back to arriving and must clear the closing flag. If
  // the flag survived, the later Close would take the drop away and not leave it resting.
  w.Present(true);
  EXPECT_EQ(w.phase, kPhaseArriving);
  EXPECT_FALSE(w.closing);
  m.RunUntil(kPhaseHolding);
  m.host.cards = 0;
  w.Close();
  m.RunUntil(kPhaseShown, 1.5);
  EXPECT_EQ(w.phase, kPhaseShown);
  EXPECT_TRUE(w.resting);
}

TEST(NotchWindowModel, LongFramesAreCutAndScaledBySpeed) {
  for (auto [choice, speed] : {std::pair{0, 0.75f}, {1, 1.f}, {2, 1.5f}}) {
    Model m;
    m.host.cfg.NotchSpeed = choice;
    NotchWindow& w = m.Make();
    w.Present(false);
    // A frame of 0.5 s is cut to 0.05 s and then multiplied by the speed, so at 0.75 the phase
    // moves on by 0.0375 s. Without the cut one slow frame could skip a whole phase.
    w.Animate(0, 0.5f);
    EXPECT_FLOAT_EQ(w.phaseTime, 0.05f * speed);
    // A frame without time still counts as 0.001 s. This minimum applies after the speed, as the
    // same 0.001 is added at all three speeds.
    w.Animate(0, 0);
    EXPECT_FLOAT_EQ(w.phaseTime, 0.05f * speed + 0.001f);
  }
}

// Setting 1 is the reduced one. The loop runs 5 s with a bump every 20 frames, so droplets keep
// being made while older ones are alive and the limit of 24 is put under pressure. The peak is
// tracked because the number at the end could already have fallen.
TEST(NotchWindowModel, DropletsNeverWithReducedEffectsAndNeverMoreThan24) {
  for (int effects : {0, 1}) {
    Model m;
    m.host.cfg.NotchEffects = effects;
    m.host.cfg.NotchAlert = 0;
    m.host.special = true;
    m.host.cards = 2;
    NotchWindow& w = m.Make();
    w.Present(true);
    size_t most = 0;
    for (int i = 0; i < 600; ++i) {
      m.host.now += 1 / 120.;
      w.Animate(m.host.now, 1 / 120.f);
      if (i % 20 == 0) w.Bump(true);
      most = std::max(most, w.droplets.size());
    }
    if (effects == 1)
      EXPECT_EQ(most, 0u);
    else {
      EXPECT_GT(most, 0u);
      EXPECT_LE(most, 24u);
    }
  }
}

// The resting drop after it has settled.
RectF SettledRestingShape(Model& m) {
  NotchWindow& w = m.Make();
  w.Present(false);
  m.RunUntil(kPhaseShown);
  // Reaching the shown phase does not stop the springs, so they get 3 more seconds before the
  // shape is measured.
  m.Run(3);
  return w.Shape();
}

// Extras add to the base width. Media alone takes 66 and a timer beside it 42 more, which makes
// 108. One lit privacy mark takes 19 and the second only 11 more. A configured width of 10 is
// raised to 18, the height of the drop, so it never gets narrower than a circle.
TEST(NotchWindowModel, RestingDropWidthAndExtras) {
  struct Case {
    int dropWidth;
    bool meeting, timer, media;
    int lit;
    float wantWidth;
  } cases[] = {
      {18, false, false, false, 0, 18},  {54, false, false, false, 0, 54},
      {18, true, true, true, 0, 18 + 250}, {18, false, true, true, 0, 18 + 108},
      {18, false, false, true, 0, 18 + 66}, {18, false, false, false, 2, 18 + 30},
      {18, false, false, false, 1, 18 + 19}, {10, false, false, false, 0, 18},
  };
  for (const Case& c : cases) {
    Model m;
    m.host.restingWanted = true;
    m.host.cfg.NotchDropWidth = c.dropWidth;
    m.host.meeting = c.meeting;
    m.host.timer = c.timer;
    m.host.media = c.media;
    m.host.lit = c.lit;
    // The width is read from the settled springs, which stop close to the target and not exactly
    // on it, hence the half pixel.
    RectF r = SettledRestingShape(m);
    EXPECT_NEAR(r.right - r.left, c.wantWidth, 0.5f) << c.dropWidth << " " << c.lit;
    EXPECT_NEAR(r.bottom - r.top, 18, 0.5f);
    EXPECT_NEAR(r.top, 10, 0.5f);
  }
}

TEST(NotchWindowModel, FusedRestingDropHangsFromAboveTheEdge) {
  Model m;
  m.host.restingWanted = true;
  m.host.cfg.NotchIdle = 5;
  m.host.cfg.MenuBarHeight = 24;
  RectF r = SettledRestingShape(m);
  // The drop starts 26 px above the screen edge and ends at 24 + 10 = 34 below it, so its upper
  // corners stay out of sight and it seems to grow out of the edge.
  EXPECT_NEAR(r.top, -26, 0.5f);
  EXPECT_NEAR(r.bottom - r.top, 24 + 10 + 26, 0.5f);
  EXPECT_NEAR(m.w->corner.value, 10, 0.5f);
  // Its region is a plain rectangle from the drop's top margin, 14 px wider.
  EXPECT_TRUE(m.w->regionPlain);
  // The region is centred on 320, the middle of a window 640 px wide.
  const float half = (r.right - r.left) / 2;
  EXPECT_NEAR(m.w->region.left, 320 - half - 4 - 14, 1);
  EXPECT_NEAR(m.w->region.right, 320 + half + 4 + 14, 1);
  EXPECT_EQ(m.w->region.top, 10);
}

TEST(NotchWindowModel, RegionFollowsTheShape) {
  Model m;
  m.host.restingWanted = true;
  NotchWindow& w = m.Make();
  w.Present(false);
  // The window has its full size from the start, and only the region follows the shape inside it.
  EXPECT_EQ(w.width, 640);
  EXPECT_EQ(w.height, 348);
  m.Run(0.1);
  // Moving: the shape grown by 44 on the sides and below, from the top.
  RectF r = w.Shape();
  EXPECT_EQ(w.region.top, 0);
  EXPECT_NEAR(w.region.left, r.left - 44, 1);
  EXPECT_NEAR(w.region.bottom, r.bottom + 44, 1);
  EXPECT_FALSE(w.regionPlain);
  // Settled: the resting drop grown by 4.
  m.Run(3);
  ASSERT_TRUE(w.settled);
  // Without the 4 px on each side this is a drop 50 px wide around the centre at 320, from 295 to
  // 345, and 18 px high starting at 10.
  EXPECT_EQ(w.region.left, 291);
  EXPECT_EQ(w.region.top, 6);
  EXPECT_EQ(w.region.right, 349);
  EXPECT_EQ(w.region.bottom, 32);
  EXPECT_FALSE(w.Animate(0, 1 / 60.f)) << "a settled drop asks for no frames";
  // A special app's card agitates: grown by 72 while the alert lasts.
  Model a;
  a.host.cards = 1;
  a.host.special = true;
  a.host.cfg.NotchAlert = 0;
  NotchWindow& v = a.Make();
  v.Present(true);
  a.RunUntil(kPhaseHolding);
  a.Run(0.5);
  RectF s = v.Shape();
  EXPECT_GT(v.alert, 0.5f);
  // 72 px more on the left can pass the window's edge, so the region is held at 0.
  EXPECT_NEAR(v.region.left, std::max(0.f, std::floor(s.left - 72)), 1);
}

// A settled drop draws no frames, so whatever changes by itself needs a timer. Playing media ticks
// every 50, or 250 once the panel is open; a running timer ticks every 1000. Paused media and an
// open panel alone need none.
TEST(NotchWindowModel, TickTimerWhileSettled) {
  struct Case { bool media, playing, timer, panel; int want; } cases[] = {
      {false, false, false, false, 0},   {true, true, false, false, 50},
      {true, true, false, true, 250},    {true, false, false, false, 0},
      {false, false, true, false, 1000}, {false, false, false, true, 0},
  };
  for (const Case& c : cases) {
    Model m;
    m.host.restingWanted = true;
    m.host.media = c.media;
    m.host.playing = c.playing;
    m.host.timer = c.timer;
    NotchWindow& w = m.Make();
    w.Present(false);
    m.RunUntil(kPhaseShown);
    // The pointer enters only after the drop is shown; the 3 s that follow are enough for the
    // panel to open and for everything to settle again.
    if (c.panel) w.pointerInside = true;
    m.Run(3);
    ASSERT_TRUE(w.settled) << c.media << c.playing << c.timer << c.panel;
    EXPECT_EQ(w.panelOpen, c.panel);
    EXPECT_EQ(w.tickPeriod, c.want) << c.media << c.playing << c.timer << c.panel;
  }
}

// A spring still moving through its target is no rest: the drop would stop
// drawing mid-overshoot.
TEST(NotchWindowModel, ADropCrossingItsTargetAtSpeedIsNotAtRest) {
  Model m;
  m.host.restingWanted = true;
  NotchWindow& w = m.Make();
  w.Present(false);
  m.RunUntil(kPhaseShown);
  m.Run(3);
  ASSERT_TRUE(w.AtRest());
  // Each spring is disturbed alone and put back before the next one, so a single spring missing
  // from the rest check makes the test fail. Its value sits exactly on the target, which leaves
  // speed as the only sign of movement.
  for (Spring* spring : {&w.dropTop, &w.dropWidth, &w.dropHeight, &w.corner}) {
    const Spring kept = *spring;
    spring->value = spring->target;
    spring->velocity = 60;
    EXPECT_FALSE(w.AtRest()) << "crossing at 60 px/s";
    *spring = kept;
    EXPECT_TRUE(w.AtRest());
  }
}

// The open panel on the agenda at scale 1: its top inset, the page, the dots
// below it and the margins.
TEST(NotchWindowModel, TheAgendaPanelsHeightAtScaleOne) {
  Model m;
  m.host.restingWanted = true;
  NotchWindow& w = m.Make();
  ASSERT_FLOAT_EQ(w.s, 1);
  w.Present(false);
  m.RunUntil(kPhaseShown);
  m.Run(1);
  w.pointerInside = true;
  m.Run(2);
  ASSERT_TRUE(w.panelOpen);
  ASSERT_EQ(w.CurrentPageKind(), PageKind::Agenda);
  EXPECT_FLOAT_EQ(w.TopInset(), 14);
  // The sum is 230, of which 176 is the agenda page at scale 1. The target is compared exactly,
  // while the shape is still a spring near it and gets a tolerance.
  EXPECT_FLOAT_EQ(w.dropHeight.target, 18 + 176 + 14 + 22);
  EXPECT_NEAR(w.Shape().bottom - w.Shape().top, 230, 0.5);
}

TEST(NotchWindowModel, CardHeightBetweenTwoCards) {
  Model m;
  m.host.cards = 2;
  m.host.cardHeights = {{0, 100}, {1, 140}};
  NotchWindow& w = m.Make();
  w.cardPos.value = 0.5f;
  // Halfway between 100 and 140 the height is blended to 120. The extra 20 is added only when
  // there is more than one card.
  EXPECT_FLOAT_EQ(w.CardHeight(), 120 + 20);
  w.cardPos.value = 7;
  // A position past the end counts as the last card and must not ask for the height of a card that
  // does not exist.
  EXPECT_FLOAT_EQ(w.CardHeight(), 140 + 20);
  m.host.cards = 1;
  w.cardPos.value = 0;
  EXPECT_FLOAT_EQ(w.CardHeight(), 100);
  m.host.cards = 0;
  // Card 0's height of 100 was remembered, so the drop does not change size when its last card
  // goes.
  EXPECT_FLOAT_EQ(w.CardHeight(), 100) << "the last height without cards";
  Model fresh;
  // A window that has never had a card has no height to remember and starts from 80.
  EXPECT_FLOAT_EQ(fresh.Make().CardHeight(), 80);
}

TEST(NotchWindowModel, HoverPanelOpensAfterAMomentInsideAndClosesAfterAMomentOutside) {
  Model m;
  m.host.restingWanted = true;
  NotchWindow& w = m.Make();
  w.Present(false);
  m.RunUntil(kPhaseShown);
  m.Run(1);
  w.pointerInside = true;
  // Frames of 10 ms bracket the delay: still shut after about 0.12 s inside, open by about 0.16 s.
  // Passing over the drop quickly therefore opens nothing.
  m.Run(0.12, 0.01f);
  EXPECT_FALSE(w.panelOpen);
  m.Run(0.04, 0.01f);
  EXPECT_TRUE(w.panelOpen);
  EXPECT_EQ(m.host.panelOpened, 1);
  m.Run(1);
  EXPECT_GT(w.panelAmount, 0.99f);
  // The open panel: 560 wide (not the media page).
  EXPECT_NEAR(w.Shape().right - w.Shape().left, 560, 1);
  // 560 px centred on 320 is 40 to 600, and the 4 px around it give 36 to 604.
  EXPECT_NEAR(w.region.left, 36, 1);
  EXPECT_NEAR(w.region.right, 604, 1);
  w.pointerInside = false;
  // Leaving is bracketed the same way, between about 0.30 s and 0.37 s, so a short slip off the
  // panel does not shut it.
  m.Run(0.3, 0.01f);
  EXPECT_TRUE(w.panelOpen);
  m.Run(0.07, 0.01f);
  EXPECT_FALSE(w.panelOpen);
}

// Opening for a drag holds the panel for a limited time. A hover sets the hold to 1.0 s and stops
// the countdown; a leave sets 0.9 s and starts it again. The pointer is never inside here, so the
// hold alone keeps the panel open.
TEST(NotchWindowModel, DragHoldKeepsThePanelWhileSomethingIsDraggedOver) {
  Model m;
  m.host.restingWanted = false;
  NotchWindow& w = m.Make();
  w.Present(false);
  m.RunUntil(kPhaseShown);
  VaultDropTarget::Callbacks cb = w.DropCallbacks();
  ASSERT_TRUE(w.OpenVaultForDrag(false));
  EXPECT_EQ(w.CurrentPageKind(), PageKind::Vault);
  EXPECT_TRUE(w.panelOpen);
  m.Run(1.1, 0.01f);
  EXPECT_TRUE(w.dragHold) << "1.2 s after opening";
  cb.hover();
  EXPECT_FLOAT_EQ(w.dragHoldTime, 1.0f);
  m.Run(3, 0.01f);
  EXPECT_TRUE(w.dragHold) << "no countdown while over";
  cb.leave();
  EXPECT_FLOAT_EQ(w.dragHoldTime, 0.9f);
  // 0.85 s is still inside the 0.9 s after the leave; the next 0.1 s passes it.
  m.Run(0.85, 0.01f);
  EXPECT_TRUE(w.dragHold);
  m.Run(0.1, 0.01f);
  EXPECT_FALSE(w.dragHold);
  // Not wanted and the pointer away: the drop goes once the panel is shut.
  m.RunUntil(kPhaseHidden, 3);
  EXPECT_EQ(w.phase, kPhaseHidden);
}

// A drop target can outlive the window that handed out its callbacks, so they have to notice that
// the window is gone and not use it. Drop and accept then answer false, which refuses the data.
TEST(NotchWindowModel, DropCallbacksDoNothingOnceTheWindowIsGone) {
  Model m;
  NotchWindow& w = m.Make();
  w.Present(false);
  VaultDropTarget::Callbacks cb = w.DropCallbacks();
  m.w.reset();
  cb.hover();
  cb.leave();
  EXPECT_FALSE(cb.drop(nullptr));
  EXPECT_FALSE(cb.accept(nullptr));
}

// Two separate refusals: the first window rests but has its vault switched off, the second has the
// vault setting untouched but is showing a card.
TEST(NotchWindowModel, OpenVaultForDragOnlyForAVisibleRestingDropWithTheVaultOn) {
  Model m;
  m.host.cfg.NotchVault = 0;
  NotchWindow& w = m.Make();
  w.Present(false);
  EXPECT_FALSE(w.OpenVaultForDrag(true));
  Model c;
  c.host.cards = 1;
  NotchWindow& v = c.Make();
  v.Present(true);
  EXPECT_FALSE(v.OpenVaultForDrag(true)) << "a card drop";
}

// ---- Input ----

struct InputModel : Model {
  InputModel() {
    host.cards = 3;
    Make();
    w->Present(true);
    RunUntil(kPhaseHolding);
    host.calls.clear();
  }
  // Sends a single mouse message of any kind, moves included. A full click needs a button down and
  // a button up.
  void Click(int msg, int x, int y) { w->OnMouse(msg, x, y, 0); }
};

// 120 units make one step and the rest waits for the next message: 200 selects once and keeps 80,
// while -120 and -130 select twice and keep -10. A message of 240 makes a single call for two
// steps, not two calls.
TEST(NotchWindowInput, WheelKeepsTheRemainder) {
  struct Case { std::vector<int> deltas; int selects; int rest; } cases[] = {
      {{60}, 0, 60}, {{60, 60}, 1, 0}, {{200}, 1, 80}, {{-120, -130}, 2, -10}, {{240}, 1, 0}};
  for (const Case& c : cases) {
    InputModel m;
    m.host.selected = 1;
    for (int d : c.deltas) m.w->OnWheel(d, false, false);
    EXPECT_EQ(m.host.calls.size(), static_cast<size_t>(c.selects));
    EXPECT_EQ(m.w->wheelRest, c.rest);
  }
  InputModel m;
  m.host.selected = 1;
  m.w->OnWheel(240, false, false);
  // From card 1, two steps up ask for card -1. The window passes it on as it is and leaves the
  // limits to the host.
  EXPECT_EQ(m.host.calls, std::vector<std::string>{"SelectCard -1"});
  m.host.calls.clear();
  // A horizontal wheel counts the other way round: a positive step goes to the next card.
  m.w->OnWheel(120, true, false);
  EXPECT_EQ(m.host.calls, std::vector<std::string>{"SelectCard 2"});
}

// Adds a number of vault items, which the scroll limit depends on.
struct FakeHostWithVault : FakeHost {
  int items = 0;
  int VaultCount() const override { return items; }
};

TEST(NotchWindowInput, WheelOnTheOpenPanelTurnsPagesAndScrollsTheVault) {
  // The window is built by hand here, since Model is tied to the plain FakeHost.
  FakeHostWithVault host;
  host.restingWanted = true;
  host.items = 10;
  NotchWindow w(host, L"\\\\.\\DISPLAY1", RECT{0, 0, 1920, 1080});
  w.model = true;
  w.Present(false);
  // Two seconds for the drop to open and settle. The clock stays at 0, because the phases advance
  // by the frame time.
  for (int i = 0; i < 240; ++i) w.Animate(0, 1 / 120.f);
  w.OnWheel(-120, false, false);
  EXPECT_TRUE(host.calls.empty()) << "a closed resting drop ignores the wheel";
  w.pointerInside = true;
  for (int i = 0; i < 60; ++i) w.Animate(0, 1 / 120.f);
  ASSERT_TRUE(w.panelOpen);
  // Agenda, Vault, Clipboard, Timer, System.
  w.OnWheel(-120, false, true);
  EXPECT_EQ(w.CurrentPageKind(), PageKind::Vault);
  w.OnWheel(-120, true, false);
  EXPECT_EQ(w.CurrentPageKind(), PageKind::Agenda) << "horizontal wheel goes the other way";
  w.OnWheel(120, false, true);
  EXPECT_EQ(w.pageIndex, 0) << "no page before the first";
  w.ShowPage(1);
  w.OnWheel(-120, false, false);
  EXPECT_FLOAT_EQ(w.vaultScrollTarget, 105);
  // Ten more steps of 105 would reach 1155. The target stops at 525, the limit for ten items in a
  // panel 560 wide.
  for (int i = 0; i < 10; ++i) w.OnWheel(-120, false, false);
  EXPECT_FLOAT_EQ(w.vaultScrollTarget, 525);
  EXPECT_TRUE(host.calls.empty());
}

// One plugin with an empty placement, so its page follows the built-in ones.
struct FakeHostWithPluginPage : FakeHost {
  std::vector<std::wstring> PluginPlacements() const override { return {L""}; }
};

// The wheel over a plugin page's slider reads the hit the pointer was last
// over: the hits painted since may be fewer, or none.
TEST(NotchWindowInput, WheelOverAPluginPageAfterTheHitsWerePaintedAgain) {
  FakeHostWithPluginPage host;
  host.restingWanted = true;
  host.hasSlider = true;
  // The value is 0.5 in a range from 0 to 1 with a step of 0.1, so one wheel step up has to send
  // 0.60.
  host.sliderInfo = {"plug", "vol", false, 0.5f, 0, 1, 0.1f};
  NotchWindow w(host, L"\\\\.\\DISPLAY1", RECT{0, 0, 1920, 1080});
  w.model = true;
  w.Present(false);
  for (int i = 0; i < 240; ++i) w.Animate(0, 1 / 120.f);
  w.pointerInside = true;
  for (int i = 0; i < 60; ++i) w.Animate(0, 1 / 120.f);
  ASSERT_TRUE(w.panelOpen);
  const int plugin = PageIndexOf(w.Pages(), PageKind::PluginPanel);
  ASSERT_GE(plugin, 0);
  w.ShowPage(plugin);
  ASSERT_EQ(w.CurrentPageKind(), PageKind::PluginPanel);
  // Kind 46 is a plugin's slider. The hits are set by hand, since nothing is painted in the model.
  w.hits = {{{100, 100, 312, 120}, 46, 0, 0}};
  w.hoverHit = 0;
  w.OnWheel(120, false, false);
  EXPECT_EQ(host.sentTexts, std::vector<std::wstring>{L"0.60"}) << "over the slider: one step";
  // Painted again with fewer hits: the hover index is past them.
  w.hits = {{{0, 0, 10, 10}, 12, 0, 0}};
  // Index 3 with one hit in the list: the wheel has to check the index against the current list
  // before it reads from it.
  w.hoverHit = 3;
  w.OnWheel(120, false, false);
  // And with none at all (no storage behind the list).
  std::vector<NotchHit>().swap(w.hits);
  w.hoverHit = 0;
  w.OnWheel(120, false, false);
  // Still one text, from the first wheel step; the two later steps sent nothing.
  EXPECT_EQ(host.sentTexts.size(), 1u);
}

// The page is a member because the window is handed a pointer to it, which stays good as long as
// the host lives. Every index but 0 answers no page and no height.
struct FakeHostWithTallPage : FakeHostWithPluginPage {
  FakeHostWithTallPage() {
    page.plugin = "tall";
    page.height = 200;
    for (int i = 0; i < 30; ++i) {
      PageRow row;
      row.kind = kRowValue;  // 22 px each
      row.text = L"fila " + std::to_wstring(i);
      page.rows.push_back(row);
    }
  }
  float PluginPageHeight(int i) const override { return i == 0 ? page.height : 0; }
  PluginPage* PluginPageAt(int i) override { return i == 0 ? &page : nullptr; }
  PluginPage page;
};

// A page of 30 rows scrolls by whole rows down to its last row and back.
TEST(NotchWindowInput, WheelScrollsATallPluginPageToItsEndAndBack) {
  FakeHostWithTallPage host;
  host.restingWanted = true;
  NotchWindow w(host, L"\\\\.\\DISPLAY1", RECT{0, 0, 1920, 1080});
  w.model = true;
  w.Present(false);
  for (int i = 0; i < 240; ++i) w.Animate(0, 1 / 120.f);
  w.pointerInside = true;
  for (int i = 0; i < 60; ++i) w.Animate(0, 1 / 120.f);
  ASSERT_TRUE(w.panelOpen);
  const int plugin = PageIndexOf(w.Pages(), PageKind::PluginPanel);
  ASSERT_GE(plugin, 0);
  w.ShowPage(plugin);
  const float s = w.s;
  // 22 px of title, 30 rows of 22 px, in a page 200 px high.
  const float maximum = w.PluginScrollMax();
  EXPECT_NEAR(maximum, (22 + 30 * 22 - 200) * s, 0.01f);
  w.OnWheel(-120, false, false);
  EXPECT_NEAR(w.pluginScrollTarget, 22 * s, 0.01f) << "one row down";
  w.OnWheel(-240, false, false);
  EXPECT_NEAR(w.pluginScrollTarget, 66 * s, 0.01f);
  // 40 steps of 22 px are 880, more than the whole way, so both ends are reached and pushed
  // against.
  for (int i = 0; i < 40; ++i) w.OnWheel(-120, false, false);
  EXPECT_NEAR(w.pluginScrollTarget, maximum, 0.01f) << "the end, and no further";
  for (int i = 0; i < 40; ++i) w.OnWheel(120, false, false);
  EXPECT_FLOAT_EQ(w.pluginScrollTarget, 0) << "back to the top, and no further";
  // Set by hand to the end, to prove that ShowPage resets the scroll even when the page is already
  // the current one.
  w.pluginScrollTarget = maximum;
  w.ShowPage(plugin);
  EXPECT_FLOAT_EQ(w.pluginScrollTarget, 0) << "showing the page again starts at its top";
}

TEST(NotchWindowInput, StackDragSelectsTheNextCardPastHalfACard) {
  // A card is 400 + 40 px wide here.
  struct Case { int dx; std::string want; } cases[] = {
      {-44, "SelectCard 0"}, {-242, "SelectCard 1"}, {-2000, "SelectCard 1"}, {5, "none"}};
  for (const Case& c : cases) {
    InputModel m;
    m.Click(WM_LBUTTONDOWN, 300, 40);
    // Two moves, so that the drag passes through the middle as a real one would and does not jump
    // to its end.
    m.Click(WM_MOUSEMOVE, 300 + c.dx / 2, 40);
    m.Click(WM_MOUSEMOVE, 300 + c.dx, 40);
    m.Click(WM_LBUTTONUP, 300 + c.dx, 40);
    if (c.want == "none")
      EXPECT_TRUE(m.host.calls.empty()) << c.dx;
    else
      EXPECT_EQ(m.host.calls, std::vector<std::string>{c.want}) << c.dx;
  }
}

// Moves come every 10 ms for one second, far more often than values may be sent. The release has
// to send its value whatever the time since the last one, or the plugin would be left with an
// older position.
TEST(NotchWindowInput, FastSliderSendsAtMostFiveValuesASecondAndAlwaysTheLast) {
  InputModel m;
  m.host.hasSlider = true;
  m.host.sliderInfo = {"plug", "vol", false, 0.25f, -1, 1, 0};
  // The track is 6 px inside the hit on both sides: 106 to 306, which is 200 px.
  m.w->hits = {{{100, 100, 312, 120}, 46, 0, (2 << 8) | 1}};
  m.Click(WM_LBUTTONDOWN, 106, 110);  // track starts at 106: the minimum
  ASSERT_TRUE(m.w->sliderDrag);
  for (int i = 1; i <= 100; ++i) {
    m.host.now += 0.01;
    m.Click(WM_MOUSEMOVE, 106 + i * 2, 110);
  }
  const size_t duringDrag = m.host.sentTexts.size();
  EXPECT_LE(duringDrag, 6u) << "one second of moves";
  EXPECT_GE(duringDrag, 4u);
  m.host.now += 0.01;
  m.Click(WM_LBUTTONUP, 299, 110);
  ASSERT_FALSE(m.host.sentTexts.empty());
  // x 299 on a 200-px track from 106: t = 0.965 → -1 + 2 · 0.965.
  EXPECT_EQ(m.host.sentTexts.back(), L"0.93");
  EXPECT_FALSE(m.w->sliderDrag);
}

// Two decimals and a point are always written. The minus sign has to survive in -0.05, where the
// whole part is 0 and cannot carry it.
TEST(NotchWindowInput, SliderText) {
  EXPECT_EQ(SliderText(0.93f), L"0.93");
  EXPECT_EQ(SliderText(-0.05f), L"-0.05");
  EXPECT_EQ(SliderText(-1.5f), L"-1.50");
  EXPECT_EQ(SliderText(12), L"12.00");
  EXPECT_EQ(SliderText(0), L"0.00");
}

// The agenda's items as its rows hold them: a task or an event by its id.
TaskItem Task(const char* id, const char* list = "l") {
  TaskItem t;
  t.id = id;
  t.listId = list;
  t.account = L"ana@example.com";
  return t;
}
// The two links differ, so a test can tell which one a hit opened.
EventItem Event(const char* id) {
  EventItem e;
  e.id = id;
  e.calendarId = "primary";
  e.account = L"ana@example.com";
  e.htmlLink = L"https://cal/e";
  e.meetingLink = L"http://meet/x";
  return e;
}

// Each kind must make exactly one call, with the right arguments. Some values are converted on the
// way: a timer of 5 minutes becomes 300 seconds, and a click on the card's body activates it with
// action -1. A plugin's argument goes through whole, so 0xFF02 arrives as 65282. Kinds that only
// move pages or months have their own test.
TEST(NotchWindowInput, EveryHitKindCallsItsOperation) {
  const std::vector<TaskItem> tasks = {Task("t0"), Task("t1"), Task("t2"), Task("t3"), Task("t4")};
  const EventItem event = Event("ev");
  // Agenda hits carry the key of their item, not a plain id; the argument only tells where the row
  // was at the paint.
  const uint64_t task4 = TaskKey(tasks[4]), eventKey = EventKey(event);
  struct Case { int kind; uint64_t id; int arg; std::string want; } cases[] = {
      {1, 7, 0, "RemoveToast 7"},        {2, 7, 0, "ToggleFavourite 7"},
      {3, 7, 2, "Activate 7 2"},         {4, 0, 2, "SelectCard 2"},
      {5, 7, 0, "Activate 7 -1"},        {6, 0, 0, "MediaCommand 2"},
      {7, 0, 0, "MediaCommand 0"},       {8, 0, 0, "MediaCommand 1"},
      {13, task4, 4, "CompleteTask 4"},  {14, 0, 0, "OpenLink https://cal/e"},
      {16, 9, 0, "VaultRemove 9"},       {17, 0, 1, "VaultSetMode move"},
      {17, 0, 0, "VaultSetMode copy"},   {18, 0, 0, "VaultClear"},
      {19, 0, 0, "VaultImportClipboard"}, {21, 0, 0, "ToggleMute"},
      {22, 0, 5, "StartTimer 300"},      {23, 0, 0, "ToggleTimer"},
      {24, 0, 0, "StopTimer"},           {25, 0, 0, "StartPomodoro"},
      {26, 0, 3, "ClipboardCopyBack 3"}, {27, 0, 3, "ClipboardRemove 3"},
      {28, 0, 0, "ClipboardClear"},      {29, 0, 3, "ClipboardToVault 3"},
      {30, 0, 0, "OpenLink http://meet/x"}, {31, 9, 0, "VaultEdit 9"},
      {32, 0, 3, "ClipboardEdit 3"},     {33, 0, 0, "OpenNewTask"},
      {34, eventKey, 0, "AnswerInvitation 0 yes"}, {35, eventKey, 0, "AnswerInvitation 0 no"},
      {36, 0, 0, "StartScrollShot"},     {37, 9, 0, "VaultSaveAs 9"},
      {38, 0, 0, "StartShot"},           {39, 0, 0, "StartVideo"},
      {40, 7, 0, "ToggleBlocked 7"},     {43, 0, 0, "OpenSettings"},
      {47, 9, 0, "VaultReveal 9"},
      {44, 1, 0xFF02, "PluginClick 1 65282 44"}, {45, 1, 0x0203, "PluginClick 1 515 45"},
  };
  for (const Case& c : cases) {
    // A new model for each case, so no press or recorded call carries over to the next one.
    InputModel m;
    m.host.events = {event};
    m.host.tasks = tasks;
    m.w->hits = {{{0, 0, 640, 300}, c.kind, c.id, c.arg}};
    m.Click(WM_LBUTTONDOWN, 50, 50);
    m.Click(WM_LBUTTONUP, 50, 50);
    EXPECT_EQ(m.host.calls, std::vector<std::string>{c.want}) << "kind " << c.kind;
  }
}

// A task's check box and an invitation's answers act on the item the row
// showed at the paint, wherever a list that came in since has put it; one
// that is gone is left alone.
TEST(NotchWindowInput, AgendaHitsActOnTheItemTheyShowedAfterTheListsChange) {
  using Ids = std::vector<const char*>;
  // In "one came before" the row showed "b" at index 1. With "x" put in front, "b" is now at 2,
  // and that is the index the host must get.
  struct Case {
    const char* what;
    int kind;
    Ids painted;  // the list at the paint; the hit is for its item 1
    Ids now;      // the list at the click
    std::string want;
  } cases[] = {
      {"unchanged", 13, {"a", "b", "c"}, {"a", "b", "c"}, "CompleteTask 1"},
      {"one came before", 13, {"a", "b", "c"}, {"x", "a", "b", "c"}, "CompleteTask 2"},
      {"one before it went", 13, {"a", "b", "c"}, {"b", "c"}, "CompleteTask 0"},
      {"it went", 13, {"a", "b", "c"}, {"a", "c"}, ""},
      {"the list emptied", 13, {"a", "b"}, {}, ""},
      {"unchanged", 34, {"a", "b", "c"}, {"a", "b", "c"}, "AnswerInvitation 1 yes"},
      {"one came before", 34, {"a", "b", "c"}, {"x", "y", "a", "b"}, "AnswerInvitation 3 yes"},
      {"reordered", 35, {"a", "b", "c"}, {"b", "a", "c"}, "AnswerInvitation 0 no"},
      {"it went", 35, {"a", "b", "c"}, {"a", "c", "d"}, ""},
  };
  for (const Case& c : cases) {
    InputModel m;
    std::vector<TaskItem> paintedTasks, nowTasks;
    std::vector<EventItem> paintedEvents, nowEvents;
    // The same ids build both lists, so one table serves tasks and events, and the kind decides
    // which one is used.
    for (const char* id : c.painted) paintedTasks.push_back(Task(id)), paintedEvents.push_back(Event(id));
    for (const char* id : c.now) nowTasks.push_back(Task(id)), nowEvents.push_back(Event(id));
    const uint64_t key = c.kind == 13 ? TaskKey(paintedTasks[1]) : EventKey(paintedEvents[1]);
    m.w->hits = {{{0, 0, 640, 300}, c.kind, key, 1}};
    // The lists change while the hits stay as painted, as happens when new data arrives between a
    // paint and a click.
    m.host.tasks = nowTasks;
    m.host.events = nowEvents;
    m.Click(WM_LBUTTONDOWN, 50, 50);
    m.Click(WM_LBUTTONUP, 50, 50);
    if (c.want.empty())
      EXPECT_TRUE(m.host.calls.empty()) << c.kind << " " << c.what;
    else
      EXPECT_EQ(m.host.calls, std::vector<std::string>{c.want}) << c.kind << " " << c.what;
  }
}

TEST(NotchWindowInput, AgendaKeysNameTheItemNotItsPlace) {
  EXPECT_EQ(TaskKey(Task("a")), TaskKey(Task("a")));
  EXPECT_NE(TaskKey(Task("a")), TaskKey(Task("b")));
  EXPECT_NE(TaskKey(Task("a", "l")), TaskKey(Task("a", "m"))) << "the same id in another list";
  // Simply joining the parts would give "abc" both times, so the key has to keep the border
  // between list and id.
  EXPECT_NE(TaskKey(Task("ab", "c")), TaskKey(Task("a", "bc")));
  TaskItem other = Task("a");
  other.account = L"luis@example.com";
  EXPECT_NE(TaskKey(Task("a")), TaskKey(other)) << "another account";
  EventItem e = Event("a"), f = Event("a");
  f.calendarId = "team";
  EXPECT_NE(EventKey(e), EventKey(f));
  // Even an item with empty fields gets a key other than 0, the id that hits without an item
  // carry.
  EXPECT_NE(TaskKey(TaskItem{}), 0u);
  EXPECT_NE(EventKey(EventItem{}), 0u);
  // Two rows with one key: the recorded row while it still holds it.
  const std::vector<TaskItem> twice = {Task("a"), Task("a")};
  // The last argument is the recorded row. It wins while it still holds the key; with 7, past the
  // end, the first match is taken, and an unknown key gives -1.
  EXPECT_EQ(TaskIndexOf(twice, TaskKey(Task("a")), 1), 1);
  EXPECT_EQ(TaskIndexOf(twice, TaskKey(Task("a")), 7), 0);
  EXPECT_EQ(TaskIndexOf(twice, TaskKey(Task("z")), 0), -1);
  EXPECT_EQ(EventIndexOf({}, EventKey(e), 0), -1);
}

TEST(NotchWindowInput, PageAndCalendarHitsAndFlashTexts) {
  InputModel m;
  NotchWindow& w = *m.w;
  // Puts one hit over the whole area before each click, so the point clicked does not matter.
  auto click = [&](int kind, int arg) {
    w.hits = {{{0, 0, 640, 300}, kind, 0, arg}};
    m.Click(WM_LBUTTONDOWN, 5, 5);
    m.Click(WM_LBUTTONUP, 5, 5);
  };
  // Kind 9 goes one month back, 10 one forward, and 11 returns to the current month from wherever
  // it is.
  click(9, 0);
  click(9, 0);
  EXPECT_EQ(w.monthOffset, -2);
  click(10, 0);
  EXPECT_EQ(w.monthOffset, -1);
  click(11, 0);
  EXPECT_EQ(w.monthOffset, 0);
  const int pages = static_cast<int>(w.Pages().size());
  click(41, 0);
  EXPECT_EQ(w.pageIndex, pages - 1) << "wraps backwards";
  // From the last page, one step forward wraps round to the first.
  click(42, 0);
  EXPECT_EQ(w.pageIndex, 0);
  click(12, 2);
  EXPECT_EQ(w.pageIndex, 2);
  struct Flash { int kind; bool ok; const wchar_t* text; } flashes[] = {
      {19, false, L"No hay nada que importar en el portapapeles"},
      {26, true, L"Copiado al portapapeles"},     {26, false, L"No se pudo copiar"},
      {29, true, L"Guardado en la bóveda"},       {29, false, L"No se pudo guardar"},
      {31, false, L"No se encontró el archivo"}, {32, false, L"No se pudo abrir la imagen"},
  };
  for (const Flash& f : flashes) {
    // Cleared each time, so that a text left by the case before cannot pass for this one.
    w.flashText.clear();
    m.host.succeed = f.ok;
    click(f.kind, 0);
    EXPECT_EQ(w.flashText, f.text) << f.kind;
  }
  w.flashText.clear();
  m.host.succeed = true;
  click(19, 0);
  EXPECT_EQ(w.flashText, L"Guardado en la bóveda") << "an import says what a drop says";
}

TEST(NotchWindowInput, EventLinksOpenOnlyWebAddresses) {
  for (const wchar_t* link : {L"file:///C:/x.exe", L"C:\\x.exe", L"", L"javascript:1", L"httpx://a"}) {
    InputModel m;
    EventItem e;
    e.htmlLink = link;
    e.meetingLink = link;
    m.host.events = {e};
    for (int kind : {14, 30}) {
      m.w->hits = {{{0, 0, 640, 300}, kind, 0, 0}};
      m.Click(WM_LBUTTONDOWN, 5, 5);
      m.Click(WM_LBUTTONUP, 5, 5);
    }
    // An index past the list does nothing either.
    m.w->hits = {{{0, 0, 640, 300}, 14, 0, 3}};
    m.Click(WM_LBUTTONUP, 5, 5);
    EXPECT_TRUE(m.host.calls.empty());
  }
}

// The kinds that dismiss belong to a card and carry its id. The others belong to pages, the vault,
// the clipboard or a plugin, where a right or middle click must not remove anything.
TEST(NotchWindowInput, RightAndMiddleClicksDismissOnlyCards) {
  struct Case { int kind; bool dismisses; } cases[] = {
      {1, true}, {2, true}, {3, true}, {5, true}, {40, true},
      {4, false}, {12, false}, {16, false}, {26, false}, {44, false}};
  for (const Case& c : cases)
    for (int msg : {WM_RBUTTONUP, WM_MBUTTONUP}) {
      InputModel m;
      m.w->hits = {{{0, 0, 640, 300}, c.kind, 11, 1}};
      m.Click(msg, 5, 5);
      if (c.dismisses)
        EXPECT_EQ(m.host.calls, std::vector<std::string>{"RemoveToast 11"}) << c.kind;
      else
        EXPECT_TRUE(m.host.calls.empty()) << c.kind;
    }
}

// The level runs from x 100 to 300, so 150 is 25 % and 250 is 75 %. The press itself already sets
// the volume, and a pointer past the end is held at 100 %.
TEST(NotchWindowInput, VolumeDragFollowsThePointerUntilTheCaptureIsLost) {
  InputModel m;
  m.w->levelLeft = 100;
  m.w->levelRight = 300;
  m.w->hits = {{{90, 90, 310, 110}, 20, 0, 0}};
  m.Click(WM_LBUTTONDOWN, 150, 100);
  m.Click(WM_MOUSEMOVE, 250, 100);
  m.Click(WM_MOUSEMOVE, 400, 100);
  EXPECT_EQ(m.host.calls, (std::vector<std::string>{"SetVolume 25", "SetVolume 75", "SetVolume 100"}));
  m.host.calls.clear();
  // Losing the capture means no button up will come, so the drag has to end here. Otherwise every
  // later move would go on changing the volume.
  m.w->WndProc(WM_CAPTURECHANGED, 0, 0);
  m.Click(WM_MOUSEMOVE, 120, 100);
  EXPECT_TRUE(m.host.calls.empty());
  EXPECT_FALSE(m.w->levelDrag);
  EXPECT_FALSE(m.w->pressed);
}

TEST(NotchWindowInput, LostCaptureSendsTheSliderValueItHad) {
  InputModel m;
  m.host.hasSlider = true;
  m.host.sliderInfo = {"plug", "vol", false, 0, 0, 1, 0};
  m.w->hits = {{{100, 100, 312, 120}, 46, 0, 0}};
  // The slider is already at 0, so pressing at the start of its track sends nothing.
  m.Click(WM_LBUTTONDOWN, 106, 110);
  m.host.now += 0.01;
  m.Click(WM_MOUSEMOVE, 206, 110);
  ASSERT_EQ(m.host.sentTexts, std::vector<std::wstring>{L"0.50"});
  m.host.now += 0.01;
  m.Click(WM_MOUSEMOVE, 256, 110);  // too soon after the last value to send
  ASSERT_EQ(m.host.sentTexts.size(), 1u);
  // The 0.75 was held back by the sending limit. It has to go out now, since no release follows to
  // send it.
  m.w->WndProc(WM_CAPTURECHANGED, 0, 0);
  EXPECT_EQ(m.host.sentTexts, (std::vector<std::wstring>{L"0.50", L"0.75"}));
  EXPECT_FALSE(m.w->sliderDrag);
}

// A row can be clicked or dragged. A move of 4 px across and 2 down keeps it a click, while 8 px
// starts the drag with the item's id.
TEST(NotchWindowInput, VaultRowPressThenMoveDragsTheItemOut) {
  InputModel m;
  m.w->hits = {{{0, 0, 200, 100}, 15, 42, 0}};
  m.Click(WM_LBUTTONDOWN, 50, 50);
  m.Click(WM_MOUSEMOVE, 54, 52);
  EXPECT_TRUE(m.host.calls.empty()) << "a small move is still a click";
  m.Click(WM_MOUSEMOVE, 58, 50);
  EXPECT_EQ(m.host.calls, std::vector<std::string>{"VaultDragOut 42"});
  m.host.calls.clear();
  // A double click opens the item, and the drag before it must leave no state that gets in the
  // way.
  m.Click(WM_LBUTTONDBLCLK, 50, 50);
  EXPECT_EQ(m.host.calls, std::vector<std::string>{"VaultOpen 42"});
}

// The body (kind 5) covers the whole card and comes first in the list, so a plain first match
// would always find it. Skipping it lets the button at index 1 light up, and over the bare body
// nothing does.
TEST(NotchWindowInput, HoverSkipsTheCardBody) {
  InputModel m;
  m.w->hits = {{{0, 0, 640, 300}, 5, 1, 0}, {{10, 10, 30, 30}, 1, 1, 0}};
  m.Click(WM_MOUSEMOVE, 100, 100);
  EXPECT_EQ(m.w->hoverHit, -1);
  m.Click(WM_MOUSEMOVE, 20, 20);
  EXPECT_EQ(m.w->hoverHit, 1);
}

}  // namespace
