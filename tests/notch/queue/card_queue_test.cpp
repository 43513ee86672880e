// The card queue against recording notch windows and a scripted desktop:
// which cards the rules let in, which card a toast replaces, which displays
// get a window, when the resting drop stays and when the pointer opens one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "base/strings.h"
#include "config/config.h"
#include "desktop/appbar.h"
#include "notch/queue/controller.h"
#include "notch/queue/notch_ini.h"
#include "base/util.h"
#include "support/desktop_support.h"
#include "support/test_support.h"

namespace {

using qvtest::Narrow;

// A notch window that records what the controller asks of it.
class FakeWindow : public INotchWindow {
 public:
  // The log belongs to the fixture and is only borrowed, so it must outlive every window that
  // writes to it. createOk fixes in advance what Create will answer.
  FakeWindow(std::vector<std::string>* log, std::wstring device, RECT rect, bool createOk)
      : log_(log), device_(std::move(device)), rect_(rect), createOk_(createOk) {}
  // Logs the attempt even when it is going to fail, so a test can see the failed create followed
  // by the controller's destroy.
  bool Create() override {
    Note("create");
    return createOk_;
  }
  // Only a hidden window moves on to opening. Any other phase stays as the test set it, so a
  // window presented while closing still reports closing here.
  void Present(bool withCards) override {
    Note(withCards ? "present cards" : "present resting");
    if (phase == kPhaseHidden) phase = kPhaseOpening;
  }
  // Stops at closing because no animation runs in this fake. A test that needs the window fully
  // gone sets kPhaseHidden by hand and then calls the controller.
  void Close() override {
    Note("close");
    phase = kPhaseClosing;
  }
  void Bump(bool arrival) override { Note(arrival ? "bump new" : "bump"); }
  void Expand() override { Note("expand"); }
  void Relayout() override { Note("relayout"); }
  bool OpenVaultForDrag(bool on) override {
    Note(on ? "vault on" : "vault off");
    return true;
  }
  void Raise() override { Note("raise"); }
  int Phase() const override { return phase; }
  std::wstring Device() const override { return device_; }
  RECT Rect() const override { return rect_; }
  void Destroy() override { Note("destroy"); }

  // Public so that tests can put a window in any phase before they call the controller, which
  // reads it through Phase().
  int phase = kPhaseHidden;

 private:
  // The first four characters of the device name are cut off, so a device given to this fake needs
  // a name of at least four characters; substr throws on a shorter one.
  void Note(const char* what) {
    // "MON:A" is written "A".
    log_->push_back(std::string(what) + " " + Narrow(device_.substr(4)));
  }
  std::vector<std::string>* log_;
  std::wstring device_;
  RECT rect_;
  bool createOk_;
};

// The monitor handle is just a small number cast to HMONITOR. The scripted monitorAt hands back
// the same values, which is how a pointer position is matched to one of these displays.
DisplayInfo Display(const wchar_t* device, intptr_t handle, RECT rect, bool primary) {
  DisplayInfo d;
  d.deviceName = device;
  d.monitor = reinterpret_cast<HMONITOR>(handle);
  d.rect = rect;
  d.primary = primary;
  return d;
}

// A is the primary display, B lies to its left with negative x and C to its right. PtInRect leaves
// out the right and bottom edges, so x 0 belongs to A and x 1920 to C.
const RECT kRectA{0, 0, 1920, 1080};
const RECT kRectB{-1920, 0, 0, 1080};
const RECT kRectC{1920, 0, 3840, 1080};

// Without a tag a toast never replaces another, so tests that only need several cards leave it
// empty. arrival keeps its default, which the picture tests match with 0.
Toast MakeToast(uint64_t id, const wchar_t* appId, const wchar_t* tag = L"",
                const wchar_t* title = L"Hola", const wchar_t* group = L"") {
  Toast t;
  t.id = id;
  t.appId = appId;
  t.tag = tag;
  t.group = group;
  t.lines = {title, L"cuerpo"};
  return t;
}

// Runs a real NotchController on fake windows, displays, pointer, foreground and clock. The hooks
// read the fixture's fields when they are called, so a test changes the desktop by assigning a
// field.
class NotchQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    // g_config is shared by the whole test program. It is saved here, replaced by the defaults,
    // and put back in TearDown so that no setting leaks into another test.
    savedConfig = g_config;
    g_config = Config{};
    dir = qvtest::NewTempDir(L"notchqueue");
    ini = dir + L"\\notch.ini";
    SetNotchIniPathForTest(ini);
    // Enumerated C, A (primary), B: the notch keeps that order after the
    // primary, where the dock and menu bar sort by left edge.
    displays = {Display(L"MON:C", 3, kRectC, false), Display(L"MON:A", 1, kRectA, true),
                Display(L"MON:B", 2, kRectB, false)};
    // Hands out the current list on every call, so a test can edit displays and have the
    // controller see the change at its next look.
    SetDisplaySource([this] { return displays; });
    g_notchEnv.cursor = [this](POINT* p) {
      if (!cursorReadable) return false;
      *p = cursor;
      return true;
    };
    g_notchEnv.leftButtonDown = [this] { return buttonDown; };
    g_notchEnv.monitorAt = [this](POINT p) {
      for (const DisplayInfo& d : displays)
        if (PtInRect(&d.rect, p)) return d.monitor;
      // A point on no display falls to handle 1, the primary A. The hover case at y = -1 relies on
      // it: the point still resolves to A and has to be refused for its height.
      return reinterpret_cast<HMONITOR>(1);
    };
    g_notchEnv.foreground = [this] { return foreground; };
    g_notchEnv.now = [this] { return clock; };
    ctl.windowFactory = [this](NotchController&, const std::wstring& device, const RECT& rect) {
      return std::unique_ptr<INotchWindow>(new FakeWindow(&log, device, rect, createOk));
    };
    ctl.graphicsHook = [this] { return graphicsOk; };
    // Comes after the ini path is set, so the rules are read from the temporary folder. No
    // notch.ini exists there yet, so the controller starts from the default rules.
    ctl.ReloadRules();
  }
  void TearDown() override {
    // The windows go first, while the log they write to and the scripted hooks are still in place.
    // The global hooks and the configuration are restored only after that.
    ctl.DestroyAll();
    g_notchEnv = NotchEnv{};
    SetDisplaySource(nullptr);
    SetNotchIniPathForTest(L"");
    qvtest::RemoveTree(dir);
    g_config = savedConfig;
  }

  // The cast holds because windowFactory creates nothing but FakeWindow. An index past the end
  // throws instead of reading beyond the list.
  FakeWindow* Window(size_t i) { return static_cast<FakeWindow*>(ctl.windows.at(i).get()); }
  std::vector<std::string> Devices() {
    std::vector<std::string> out;
    for (auto& w : ctl.windows) out.push_back(Narrow(w->Device().substr(4)));
    return out;
  }
  // Empties the log as it returns it, so each expectation covers only what happened since the
  // previous call. Tests also call it alone to discard the log of their preparation.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }
  // Only writes the file; the tests here call ReloadRules afterwards to make the controller read
  // it. A failed write marks the test as failed but returns only from this helper.
  void SetIni(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    ASSERT_TRUE(WriteIniString(ini, section, key, value));
  }

  // Declared first and so destroyed last, after log and the other fields its windows and hooks
  // refer to. That is why TearDown has to empty it with DestroyAll.
  NotchController ctl;
  Config savedConfig;
  std::wstring dir, ini;
  std::vector<DisplayInfo> displays;
  std::vector<std::string> log;
  POINT cursor{100, 500};
  bool cursorReadable = true;
  bool buttonDown = false;
  ForegroundFacts foreground;
  // In seconds. Tests move it by assignment, so nothing here waits for real time.
  double clock = 1000.0;
  bool createOk = true;
  bool graphicsOk = true;
};

using Strings = std::vector<std::string>;

// The gates a toast passes, in order; each case starts from an empty queue.
TEST_F(NotchQueue, GatesInOrder) {
  const wchar_t* kWin = L"Fabrikam.Chat_x1!App";
  // The card count and the recorded name together show where a toast stopped. Off, do not disturb
  // and blocked leave no name; an ignored word or refused graphics leave no card but do record the
  // name, so those gates come later.
  struct Case {
    const char* what;
    const wchar_t* appId;
    const wchar_t* tag;
    const wchar_t* title;
    bool enabled, dnd, graphics;
    const wchar_t* blocked;  // [Blocked] Apps
    const wchar_t* words;    // [Ignore] Words
    size_t cards;
    const wchar_t* recordedName;  // [AppNames] value for the lower-cased id, "" none
  } cases[] = {
      {"accepted", kWin, L"", L"Hola", true, false, true, L"", L"", 1, L"Chat"},
      {"notch off", kWin, L"", L"Hola", false, false, true, L"", L"", 0, L""},
      {"do not disturb", kWin, L"", L"Hola", true, true, true, L"", L"", 0, L""},
      {"blocked exactly", kWin, L"", L"Hola", true, false, true, L"fabrikam.chat_x1!app", L"", 0, L""},
      {"info card: not recorded", L"notch:info", L"", L"Hola", true, false, true, L"", L"", 1, L""},
      {"gmail: recorded", L"notch:gmail:ana@example.com", L"", L"Hola", true, false, true, L"", L"", 1,
       L"Gmail \u00b7 ana@example.com"},
      {"github: recorded", L"notch:github", L"", L"Hola", true, false, true, L"", L"", 1, L"GitHub"},
      {"timer: not recorded", L"notch:timer", L"", L"Hola", true, false, true, L"", L"", 1, L""},
      {"ignore word in the title", kWin, L"", L"Gran OFERTA", true, false, true, L"", L"oferta", 0, L"Chat"},
      {"ignore word, with a tag", kWin, L"t", L"Gran oferta", true, false, true, L"", L"oferta", 0, L"Chat"},
      {"ignore word in the app's name", kWin, L"", L"Hola", true, false, true, L"", L"chat", 0, L"Chat"},
      {"words skip the notch's own cards", L"notch:info", L"", L"oferta", true, false, true, L"", L"oferta", 1,
       L""},
      {"words filter meetings", L"notch:meeting", L"", L"oferta", true, false, true, L"", L"oferta", 0, L""},
      {"graphics refused", kWin, L"", L"Hola", true, false, false, L"", L"", 0, L"Chat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorded names live in the ini file, so it is deleted for each case along with the
    // cards. Otherwise a Chat recorded by one case would show up in the cases that expect no name.
    ctl.DestroyAll();
    DeleteFileW(ini.c_str());
    if (*c.blocked) SetIni(L"Blocked", L"Apps", c.blocked);
    if (*c.words) SetIni(L"Ignore", L"Words", c.words);
    ctl.ReloadRules();
    g_config.NotchEnabled = c.enabled;
    g_config.DoNotDisturb = c.dnd;
    graphicsOk = c.graphics;
    ctl.AddToast(MakeToast(1, c.appId, c.tag, c.title));
    EXPECT_EQ(ctl.cards.size(), c.cards);
    EXPECT_EQ(ReadIniString(ini, L"AppNames", ToLower(c.appId), L""), c.recordedName);
  }
}

// The same app, tag and group replace the older card, which becomes current.
TEST_F(NotchQueue, SameKeyReplacesAndBecomesCurrent) {
  // The key is app, tag and group together. Card 4 matches card 1 in all three and takes over its
  // slot 0, while card 3 differs only in its group and stays at index 2.
  ctl.AddToast(MakeToast(1, L"a", L"t", L"primero", L"g"));
  ctl.AddToast(MakeToast(2, L"b", L"", L"otro"));
  ctl.AddToast(MakeToast(3, L"a", L"t", L"otra vez", L"h"));  // another group: a card of its own
  ASSERT_EQ(ctl.cards.size(), 3u);
  EXPECT_EQ(ctl.current, 2);
  // Moves the clock so that the replacement can be told from the original: shownAt must become
  // 2000, not keep the time of the first card.
  clock = 2000;
  ctl.AddToast(MakeToast(4, L"a", L"t", L"segundo", L"g"));
  ASSERT_EQ(ctl.cards.size(), 3u);
  EXPECT_EQ(ctl.current, 0) << "made current even when not last";
  EXPECT_EQ(ctl.cards[0].toast.id, 4u);
  EXPECT_EQ(ctl.cards[0].toast.lines[0], L"segundo");
  EXPECT_EQ(ctl.cards[0].shownAt, 2000.0);
  EXPECT_EQ(ctl.cards[2].toast.lines[0], L"otra vez");
}

TEST_F(NotchQueue, EmptyTagsNeverReplace) {
  // Both toasts have the same app and the same empty group, so only the empty tag keeps them
  // apart.
  ctl.AddToast(MakeToast(1, L"a"));
  ctl.AddToast(MakeToast(2, L"a"));
  EXPECT_EQ(ctl.cards.size(), 2u);
  EXPECT_EQ(ctl.current, 1);
}

// An ignored toast with a tag takes its older card with it; without a tag
// the older card stays.
TEST_F(NotchQueue, IgnoredToastWithATagRemovesItsOlderCard) {
  // Two cards of one app, the first with tag t and the second with none. Neither contains the word
  // added next, so the reload leaves both.
  ctl.AddToast(MakeToast(1, L"a", L"t", L"precio"));
  ctl.AddToast(MakeToast(2, L"a", L"", L"precio"));
  SetIni(L"Ignore", L"Words", L"oferta");
  ctl.ReloadRules();
  ctl.AddToast(MakeToast(3, L"a", L"", L"oferta"));
  EXPECT_EQ(ctl.cards.size(), 2u);
  // Tag t matches card 1, whose content the new toast was meant to replace. The old card goes
  // although the new one is not shown, which leaves card 2 alone.
  ctl.AddToast(MakeToast(4, L"a", L"t", L"oferta"));
  ASSERT_EQ(ctl.cards.size(), 1u);
  EXPECT_EQ(ctl.cards[0].toast.id, 2u);
}

// Removing keeps the shown card; removing the last closes every window and
// the resting drop comes back when it is wanted.
TEST_F(NotchQueue, RemovalKeepsTheShownCardAndTheLastClosesEverything) {
  for (uint64_t id = 1; id <= 4; ++id) ctl.AddToast(MakeToast(id, L"a"));
  // The current index follows the card. Index 2 shows id 3; removing id 1 moves it to 1, removing
  // id 3 leaves 1, where id 4 now stands, and removing id 4 pulls it back to 0, where id 2 is.
  ctl.SelectCard(2);  // id 3
  ctl.RemoveToast(1);
  EXPECT_EQ(ctl.cards[static_cast<size_t>(ctl.current)].toast.id, 3u) << "a card before the current one";
  ctl.RemoveToast(3);
  EXPECT_EQ(ctl.cards[static_cast<size_t>(ctl.current)].toast.id, 4u) << "the next takes its place";
  ctl.RemoveToast(4);
  EXPECT_EQ(ctl.current, 0) << "the last removed: the new last";
  // An id that is not in the queue changes nothing.
  ctl.RemoveToast(99);
  EXPECT_EQ(ctl.cards.size(), 1u);

  g_config.NotchIdle = 4;  // "Siempre activa"
  TakeLog();
  ctl.RemoveToast(2);
  EXPECT_TRUE(ctl.cards.empty());
  EXPECT_EQ(TakeLog(), (Strings{"close A", "close C", "close B"}));
  // The windows were only told to close. Setting them hidden does the work of the closing
  // animation, and PruneWindows can then remove them.
  for (auto& w : ctl.windows) static_cast<FakeWindow*>(w.get())->phase = kPhaseHidden;
  ctl.PruneWindows();
  // All hidden windows are destroyed before the first new one is created, so no display has two at
  // once. The order is the primary first, then the order of enumeration.
  EXPECT_EQ(TakeLog(), (Strings{"destroy A", "destroy C", "destroy B", "create A", "present resting A",
                                "create C", "present resting C", "create B", "present resting B"}));
  EXPECT_EQ(Devices(), (Strings{"A", "C", "B"}));

  g_config.NotchIdle = 2;
  for (auto& w : ctl.windows) static_cast<FakeWindow*>(w.get())->phase = kPhaseHidden;
  ctl.PruneWindows();
  EXPECT_TRUE(ctl.windows.empty()) << "no resting drop when none is wanted";
}

// NotchScreens against three displays, B's notch off in its own settings.
TEST_F(NotchQueue, TargetsPerNotchScreens) {
  // A setting stored for one display overrides the general one, so B drops out while NotchEnabled
  // stays on for the others.
  g_config.ScreenSets[L"MON:B"][L"NotchEnabled"] = 0;
  std::vector<std::wstring> listed;
  for (const NotchMonitor& m : ListNotchMonitors()) listed.push_back(m.device);
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"MON:A", L"MON:C"}));
  struct Case {
    // The cases show the three values: 0 takes every display whose notch is on, 1 the primary
    // wherever the pointer is, and 2 the display under the pointer, or none if its notch is off.
    int screens;
    POINT pointer;
    Strings targets;
  } cases[] = {
      {0, {100, 100}, {"A", "C"}},
      {1, {2000, 100}, {"A"}},
      {2, {2000, 100}, {"C"}},
      {2, {100, 100}, {"A"}},
      {2, {-100, 100}, {}},  // on B, whose notch is off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screens);
    g_config.NotchScreens = c.screens;
    cursor = c.pointer;
    Strings got;
    for (const NotchMonitor& m : TargetMonitors()) got.push_back(Narrow(m.device.substr(4)));
    EXPECT_EQ(got, c.targets);
  }
  // The pointer on B: the card waits in the queue and no window shows it,
  // and with no target the App leaves Windows' own pop-up alone.
  ctl.AddToast(MakeToast(1, L"a"));
  EXPECT_EQ(ctl.cards.size(), 1u);
  EXPECT_TRUE(ctl.windows.empty());
  EXPECT_TRUE(TargetMonitors().empty());
  g_config.NotchEnabled = 0;
  EXPECT_TRUE(ListNotchMonitors().empty());
}

// A new card: each target display gets a window (or the one it has shows
// the cards) and the arrival feedback; other windows close.
TEST_F(NotchQueue, SyncWindowsAgainstEachPhase) {
  // Keeps the test to display A, so each log below describes a single window.
  g_config.NotchScreens = 1;
  ctl.AddToast(MakeToast(1, L"a"));
  EXPECT_EQ(TakeLog(), (Strings{"create A", "present cards A", "bump new A"}));
  // Every phase but hidden reuses the window, even one that is leaving or closing. A hidden one is
  // destroyed and created anew before it presents the cards.
  struct Case {
    int phase;
    Strings log;
  } cases[] = {
      {kPhaseOpening, {"present cards A", "bump new A"}},
      {kPhaseShown, {"present cards A", "bump new A"}},
      {kPhaseArriving, {"present cards A", "bump new A"}},
      {kPhaseHolding, {"present cards A", "bump new A"}},
      {kPhaseLeaving, {"present cards A", "bump new A"}},
      {kPhaseClosing, {"present cards A", "bump new A"}},
      {kPhaseHidden, {"destroy A", "create A", "present cards A", "bump new A"}},
  };
  // Each toast gets a new id and no tag, so none replaces another and the queue grows by one each
  // time. The last check of this test counts on it.
  uint64_t id = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    Window(0)->phase = c.phase;
    ctl.AddToast(MakeToast(id++, L"a"));
    EXPECT_EQ(TakeLog(), c.log);
    EXPECT_EQ(ctl.windows.size(), 1u);
  }
  // Another display chosen: the old window closes, the new one opens.
  g_config.NotchScreens = 2;
  cursor = POINT{2000, 10};
  ctl.AddToast(MakeToast(id++, L"a"));
  EXPECT_EQ(TakeLog(), (Strings{"close A", "create C", "present cards C", "bump new A", "bump new C"}))
      << "a closing window still shows the arrival";
  // A window that cannot be created is destroyed; the card stays.
  Window(0)->phase = kPhaseHidden;
  Window(1)->phase = kPhaseHidden;
  createOk = false;
  ctl.AddToast(MakeToast(id++, L"a"));
  // Both hidden windows are destroyed first. C is the only target, so it alone is tried; its
  // creation fails and it is destroyed without being presented or bumped.
  EXPECT_EQ(TakeLog(), (Strings{"destroy A", "destroy C", "create C", "destroy C"}));
  EXPECT_TRUE(ctl.windows.empty());
  // The next free id is one more than the number of cards added: ten cards with ids 1 to 10 leave
  // id at 11.
  EXPECT_EQ(ctl.cards.size(), id - 1);
}

// A window that reaches Hidden reports it from inside its own animation
// step: it is destroyed only once that step has returned.
TEST_F(NotchQueue, AHiddenWindowIsDestroyedAfterItsReport) {
  // Plays the notch's main window. The controller posts the destruction to it as a closure, and
  // this procedure runs the closure when the message is dispatched.
  HWND main = desk::MakeTestWindow(L"QvTest.NotchQueueMain", [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == kMsgRunClosure) {
      RunPostedClosure(l);
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  });
  ASSERT_TRUE(main);
  HWND before = NotchMainWindow();
  SetNotchMainWindow(main);
  g_config.NotchIdle = 4;
  ctl.EnsureResting();
  ASSERT_EQ(ctl.windows.size(), 3u);
  Window(1)->phase = kPhaseHidden;
  TakeLog();
  // The call stands for the report a window makes from its own animation step. The window must
  // survive the call, so the list still holds three and the log is empty until messages are
  // pumped.
  ctl.OnWindowOff(Window(1));
  EXPECT_EQ(ctl.windows.size(), 3u);
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_TRUE(desk::PumpUntil([&] { return ctl.windows.size() == 2; }, qvtest::Deadline(5000)));
  EXPECT_EQ(TakeLog(), (Strings{"destroy C"}));
  EXPECT_EQ(Devices(), (Strings{"A", "B"}));
  // The previous main window is put back before this one is destroyed, so nothing is posted to a
  // window that no longer exists.
  SetNotchMainWindow(before);
  DestroyWindow(main);
}

// Settings changed while resting drops show.
TEST_F(NotchQueue, SyncRestingAgainstEachPhase) {
  g_config.NotchIdle = 4;
  ctl.EnsureResting();
  EXPECT_EQ(Devices(), (Strings{"A", "C", "B"}));
  TakeLog();
  // B's rectangle changed; C is leaving; A still matches.
  displays[2].rect = RECT{-1280, 0, 0, 720};
  // Index 1 is C, because the windows follow the order A, C, B.
  Window(1)->phase = kPhaseLeaving;
  ctl.SyncResting();
  // A is left alone. B no longer matches its display's rectangle, so it is closed and replaced; C
  // is already leaving, so it gets a successor without another close.
  EXPECT_EQ(TakeLog(), (Strings{"close B", "create C", "present resting C", "create B", "present resting B"}));
  // The outgoing windows stay in the list beside their successors until they are hidden and
  // pruned, so five windows for three displays is correct here.
  EXPECT_EQ(Devices(), (Strings{"A", "C", "B", "C", "B"}));

  // Opening, shown, arriving and holding count as a resting drop that is there. Hidden, leaving
  // and closing do not, so the display gets a new one.
  struct Case {
    int phase;
    bool replaced;
  } cases[] = {
      {kPhaseHidden, true},   {kPhaseOpening, false}, {kPhaseShown, false}, {kPhaseArriving, false},
      {kPhaseHolding, false}, {kPhaseLeaving, true},  {kPhaseClosing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    ctl.DestroyAll();
    ctl.EnsureResting();
    Window(0)->phase = c.phase;
    TakeLog();
    ctl.SyncResting();
    Strings expected;
    // No destroy or close is expected even for a hidden window: SyncResting only adds what is
    // missing and leaves the removal to pruning.
    if (c.replaced) expected = {"create A", "present resting A"};
    EXPECT_EQ(TakeLog(), expected);
  }
  // No graphics: nothing new.
  ctl.DestroyAll();
  // The display source still offers three displays, so the refused graphics alone keep the list
  // empty.
  graphicsOk = false;
  ctl.SyncResting();
  EXPECT_TRUE(ctl.windows.empty());
}

TEST_F(NotchQueue, ApplySettingsAndRefreshWindows) {
  g_config.NotchScreens = 1;
  struct Case {
    const char* what;
    bool card;
    bool window;
    int idle;
    Strings apply;
  } cases[] = {
      {"nothing, resting not wanted", false, false, 2, {}},
      {"nothing, resting wanted", false, false, 4, {"create A", "present resting A"}},
      {"a window, resting not wanted", false, true, 2, {"relayout A", "close A"}},
      {"a window, resting wanted", false, true, 4, {"relayout A"}},
      {"a card", true, true, 2, {"relayout A", "present cards A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctl.DestroyAll();
    // The preparation always wants the resting drop, so that EnsureResting really creates a
    // window. The value of the case is set only afterwards, as if the user had just changed it.
    g_config.NotchIdle = 4;
    if (c.card) ctl.AddToast(MakeToast(1, L"a"));
    else if (c.window) ctl.EnsureResting();
    g_config.NotchIdle = c.idle;
    TakeLog();
    // Existing windows are laid out again first, and only then closed or given their cards. With a
    // card in the queue the window stays even though idle 2 wants no resting drop.
    ctl.ApplySettings();
    EXPECT_EQ(TakeLog(), c.apply);
  }

  // RefreshWindows: the resting drop follows the timer.
  ctl.DestroyAll();
  g_config.NotchIdle = 2;
  TakeLog();
  ctl.RefreshWindows();
  EXPECT_TRUE(TakeLog().empty());
  // With idle 2 a running timer alone makes the resting drop wanted, and its end makes it unwanted
  // again.
  ctl.timerRunning = true;
  ctl.RefreshWindows();
  EXPECT_EQ(TakeLog(), (Strings{"create A", "present resting A"}));
  ctl.timerRunning = false;
  ctl.RefreshWindows();
  EXPECT_EQ(TakeLog(), (Strings{"close A"}));
  // The window of A is still in the list, closing since the timer stopped. The new card takes it
  // over, and the refresh that follows must not close it again.
  ctl.AddToast(MakeToast(1, L"a"));
  TakeLog();
  ctl.RefreshWindows();
  EXPECT_TRUE(TakeLog().empty()) << "cards keep their window";
}

// The pointer at the top centre of a display opens a notch on the second
// tick in a row.
TEST_F(NotchQueue, HoverOpen) {
  // Turns off B's notch for the case on B, where the pointer is at the top centre and only this
  // setting refuses it.
  g_config.ScreenSets[L"MON:B"][L"NotchEnabled"] = 0;
  // A's centre is x 960, C's 2880.
  struct Case {
    const char* what;
    // The spot reaches 110 pixels to each side of the centre and 3 below the top, limits included.
    // On A that is x 850 to 1070 and y 0 to 3.
    POINT pt;
    bool button;
    // A foreground window that covers the display blocks the opening, unless it is the desktop or
    // the shell, recognised by its class name or by the second flag. With the third and fourth
    // members left empty nothing blocks.
    ForegroundFacts fg;
    bool opens;
  } cases[] = {
      {"y = top", {960, 0}, false, {}, true},
      {"y = top + 3", {960, 3}, false, {}, true},
      {"y = top + 4", {960, 4}, false, {}, false},
      {"y above the top", {960, -1}, false, {}, false},
      {"110 px left of the centre", {850, 1}, false, {}, true},
      {"110 px right", {1070, 1}, false, {}, true},
      {"111 px", {1071, 1}, false, {}, false},
      {"on C", {2880, 0}, false, {}, true},
      {"on B, notch off there", {-960, 0}, false, {}, false},
      {"button down", {960, 0}, true, {}, false},
      {"a full-screen window", {960, 0}, false, {true, false, L"Game", {0, 0, 1920, 1080}}, false},
      {"a window smaller than the display", {960, 0}, false, {true, false, L"Game", {0, 0, 1920, 1000}}, true},
      {"Progman", {960, 0}, false, {true, false, L"Progman", {0, 0, 1920, 1080}}, true},
      {"WorkerW", {960, 0}, false, {true, false, L"WorkerW", {0, 0, 1920, 1080}}, true},
      {"Wine's desktop window", {960, 0}, false, {true, false, L"#32769", {-1920, 0, 3840, 1080}}, true},
      {"the shell window", {960, 0}, false, {true, true, L"Shell", {0, 0, 1920, 1080}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case must start with no window and no ticks counted. A tick carried over from the case
    // before would open the notch on the first call and fail the check after it.
    ctl.DestroyAll();
    TakeLog();
    cursor = c.pt;
    buttonDown = c.button;
    foreground = c.fg;
    ctl.HoverOpen();
    EXPECT_TRUE(ctl.windows.empty()) << "one tick is not enough";
    ctl.HoverOpen();
    EXPECT_EQ(ctl.windows.size(), c.opens ? 1u : 0u);
    if (c.opens) {
      std::string d = c.pt.x > 1920 ? "C" : "A";
      // Hovering opens a resting window without cards and then expands it, in that order. The
      // display is the one under the pointer, and C begins at x 1920.
      EXPECT_EQ(TakeLog(), (Strings{"create " + d, "present resting " + d, "expand " + d}));
    }
  }
  // A tick off the spot starts the count again; so does an unreadable cursor.
  ctl.DestroyAll();
  foreground = {};
  buttonDown = false;
  cursor = POINT{960, 0};
  // One tick on the spot, one off it and one on it again make a count of 1, not 2, so the notch
  // stays shut.
  ctl.HoverOpen();
  cursor = POINT{960, 500};
  ctl.HoverOpen();
  cursor = POINT{960, 0};
  ctl.HoverOpen();
  EXPECT_TRUE(ctl.windows.empty());
  cursorReadable = false;
  // The unreadable cursor clears the tick already counted. The next good tick is therefore the
  // first again, and the one after it opens the notch.
  ctl.HoverOpen();
  cursorReadable = true;
  ctl.HoverOpen();
  EXPECT_TRUE(ctl.windows.empty());
  ctl.HoverOpen();
  EXPECT_EQ(ctl.windows.size(), 1u);
  // Nothing while a card, a window or the resting drop is there.
  ctl.DestroyAll();
  // With idle 4 a resting drop is wanted, so hovering leaves the display to it even though none
  // has been created yet.
  g_config.NotchIdle = 4;
  ctl.HoverOpen();
  ctl.HoverOpen();
  EXPECT_TRUE(ctl.windows.empty());
}

TEST_F(NotchQueue, SpecialBySubstringBlockedOnlyExactly) {
  // The id only contains slack, and that is enough for the special mark. The same id is used
  // further down to show that blocking compares the whole id.
  ctl.AddToast(MakeToast(1, L"com.squirrel.slack.slack"));
  ASSERT_EQ(ctl.cards.size(), 1u);
  EXPECT_TRUE(ctl.cards[0].special) << "no notch.ini: the default entry slack";
  EXPECT_TRUE(ctl.AnySpecial());
  // The value 2 turns the special mark off for the next card even though its id still matches.
  g_config.NotchAlert = 2;
  ctl.AddToast(MakeToast(2, L"com.squirrel.slack.slack"));
  EXPECT_FALSE(ctl.cards[1].special) << "Sin aviso especial";
  g_config.NotchAlert = 0;
  ctl.AddToast(MakeToast(3, L"notch:timer"));
  EXPECT_TRUE(ctl.cards[2].special);
  Toast alert = MakeToast(4, L"other");
  // The toast's own flag makes it special although its app id matches no entry.
  alert.alert = true;
  ctl.AddToast(std::move(alert));
  EXPECT_TRUE(ctl.cards[3].special);

  SetIni(L"Blocked", L"Apps", L"slack");
  ctl.ReloadRules();
  EXPECT_EQ(ctl.cards.size(), 4u) << "slack blocks no app whose id only contains it";
  ctl.AddToast(MakeToast(5, L"com.squirrel.slack.slack"));
  EXPECT_EQ(ctl.cards.size(), 5u);
  ctl.AddToast(MakeToast(6, L"Slack"));
  EXPECT_EQ(ctl.cards.size(), 5u) << "the exact id, lower-cased";
}

// Blocking by display name: another Windows app of the same name goes too,
// the notch's own cards of that name never do.
TEST_F(NotchQueue, BlockedNamesNeverSilenceTheNotchsOwnCards) {
  // The block list holds ids, and the recorded name turns a blocked id into a name as well. The
  // reload lower-cases Calendario into an alias, which then catches the other package of that
  // name.
  SetIni(L"AppNames", L"fabrikam.calendario_x1!app", L"Calendario");
  SetIni(L"Blocked", L"Apps", L"fabrikam.calendario_x1!app");
  ctl.ReloadRules();
  EXPECT_EQ(ctl.blockedAliases, (std::vector<std::wstring>{L"calendario"}));
  ctl.AddToast(MakeToast(1, L"Contoso.Calendario_y2!App"));  // also named Calendario
  EXPECT_TRUE(ctl.cards.empty());
  ctl.AddToast(MakeToast(2, L"notch:meeting"));
  EXPECT_EQ(ctl.cards.size(), 1u) << "meeting reminders are not the Windows calendar";
  // This replaces the earlier entry. Aliases do not touch the notch's own cards, but their exact
  // id does, so the user can still block them on purpose.
  SetIni(L"Blocked", L"Apps", L"notch:meeting");
  ctl.ReloadRules();
  EXPECT_TRUE(ctl.cards.empty()) << "blocked by its exact id, and the reload clears its card";
}

// A reload removes the cards the new rules filter.
TEST_F(NotchQueue, ReloadRemovesWhatTheRulesNowFilter) {
  ctl.AddToast(MakeToast(1, L"a", L"", L"Caf\u00e9 gratis"));
  ctl.AddToast(MakeToast(2, L"b", L"", L"Hola"));
  ctl.AddToast(MakeToast(3, L"c", L"", L"Hola"));
  // The shown card is the last of three. Both cards before it are removed, so the index must go
  // from 2 to 0 to stay on id 3.
  ctl.SelectCard(2);
  // Words are compared without case or accents: CAFE finds the lower-case accented word in the
  // first title, and later the upper-case accented one in the hidden text.
  SetIni(L"Ignore", L"Words", L"CAFE");
  SetIni(L"Blocked", L"Apps", L"b");
  ctl.ReloadRules();
  ASSERT_EQ(ctl.cards.size(), 1u);
  EXPECT_EQ(ctl.cards[0].toast.id, 3u);
  EXPECT_EQ(ctl.current, 0);
  Toast hidden = MakeToast(4, L"d");
  hidden.hidden = L"un caf\u00c9 m\u00e1s";
  ctl.AddToast(std::move(hidden));
  EXPECT_EQ(ctl.cards.size(), 1u) << "the hidden text is searched, folded";
}

// Whoever made a card, it carries at most kMaxToastTextUnits of each line, of
// its hidden text and of each button label; what goes to the sender stays whole.
TEST_F(NotchQueue, ACardCarriesBoundedText) {
  // k + 1 is the shortest text that has to be cut and catches a limit that is off by one; 1 << 20
  // is far beyond it. The arguments keep all k + 1 characters, since a cut would change what the
  // sender receives.
  const size_t k = kMaxToastTextUnits;
  Toast t = MakeToast(1, L"a");
  t.lines = {std::wstring(1u << 20, L't'), std::wstring(k + 1, L'c')};
  t.hidden = std::wstring(1u << 20, L'h');
  t.actions = {ToastAction{std::wstring(k + 1, L'l'), std::wstring(k + 1, L'x'), L"foreground"}};
  ctl.AddToast(std::move(t));
  ASSERT_EQ(ctl.cards.size(), 1u);
  const Toast& card = ctl.cards[0].toast;
  EXPECT_EQ(card.lines[0].size(), k);
  EXPECT_EQ(card.lines[1].size(), k);
  EXPECT_EQ(card.hidden.size(), k);
  EXPECT_EQ(card.actions[0].label.size(), k);
  EXPECT_EQ(card.actions[0].arguments.size(), k + 1);
}

TEST_F(NotchQueue, LateImages) {
  ctl.AddToast(MakeToast(1, L"a"));
  auto image = std::make_shared<ToastImage>();
  // No card has id 2, so the picture is dropped and does not fall to the only card there is.
  ctl.SetToastImage(2, 0, image);
  EXPECT_FALSE(ctl.cards[0].toast.image) << "an image for a card that is gone is dropped";
  ctl.SetToastImage(1, 0, image);
  EXPECT_EQ(ctl.cards[0].toast.image, image);
}

// The database reuses an order for a new toast; the old toast's picture,
// still loading then, must not land on the new card.
TEST_F(NotchQueue, ALatePictureOfAReusedOrderStaysOffTheNewCard) {
  // Only the difference between the two arrivals matters: both toasts carry id 5, so the arrival
  // is what tells them apart.
  constexpr uint64_t kOld = 133999999990000000ull, kNew = 134000000000000000ull;
  Toast first = MakeToast(5, L"a", L"", L"primero");
  first.arrival = kOld;
  ctl.AddToast(std::move(first));
  ctl.RemoveToasts({5});
  Toast second = MakeToast(5, L"a", L"", L"segundo");
  second.arrival = kNew;
  ctl.AddToast(std::move(second));
  ASSERT_EQ(ctl.cards.size(), 1u);
  auto oldPicture = std::make_shared<ToastImage>();
  auto newPicture = std::make_shared<ToastImage>();
  // The id matches the new card but the arrival does not, so the picture is refused.
  ctl.SetToastImage(5, kOld, oldPicture);
  EXPECT_FALSE(ctl.cards[0].toast.image) << "the old toast's picture";
  ctl.SetToastImage(5, kNew, newPicture);
  EXPECT_EQ(ctl.cards[0].toast.image, newPicture);
  // Checked once more after the right picture is in place, because a late one could also overwrite
  // it.
  ctl.SetToastImage(5, kOld, oldPicture);
  EXPECT_EQ(ctl.cards[0].toast.image, newPicture) << "nor after the new one's";
}

TEST_F(NotchQueue, MediaKeepsTheNotchFor90SecondsAfterAPause) {
  struct Case {
    bool session, playing;
    // A value of 0 means that no pause has been noted, so a paused session with 0 still counts as
    // active although the clock is at 1000.
    double pausedAt;
    bool active;
  } cases[] = {
      {false, false, 0, false}, {true, true, 0, true},     {true, false, 0, true},
      {true, false, 911, true}, {true, false, 909, false},
  };
  // Against this clock a pause at 911 is 89 seconds old and still holds the notch, while one at
  // 909 is 91 seconds old and does not.
  clock = 1000;
  for (const Case& c : cases) {
    ctl.media.hasSession = c.session;
    ctl.media.playing = c.playing;
    ctl.mediaPausedAt = c.pausedAt;
    EXPECT_EQ(ctl.MediaActive(), c.active) << c.pausedAt;
    // No timer runs and the default idle setting wants no drop by itself, so media is the only
    // reason left and both answers must agree.
    EXPECT_EQ(ctl.RestingWanted(), c.active);
  }
  g_config.NotchEnabled = 0;
  // Playing media is active whatever the pause time, so the false below comes from the notch being
  // off.
  ctl.media.playing = true;
  EXPECT_FALSE(ctl.RestingWanted());
}

TEST_F(NotchQueue, DemoAndInformationCards) {
  g_config.NotchScreens = 1;
  // There are three demo texts, and the fourth call starts over with the first. The id keeps
  // rising, so the repeated card is added and does not replace the first one.
  for (int n = 0; n < 4; ++n) ctl.DemoToast();
  ASSERT_EQ(ctl.cards.size(), 4u);
  const wchar_t* titles[] = {L"Notificaci\u00f3n de prueba", L"Varias a la vez", L"Acciones",
                             L"Notificaci\u00f3n de prueba"};
  for (size_t n = 0; n < 4; ++n) {
    const Toast& t = ctl.cards[n].toast;
    EXPECT_EQ(t.id, 0x7FFF000000000001ull + n);
    EXPECT_EQ(t.appId,
              L"windows.immersivecontrolpanel_cw5n1h2txyewy!microsoft.windows.immersivecontrolpanel");
    EXPECT_TRUE(t.noBodyClick);
    EXPECT_EQ(t.activationType, L"foreground");
    ASSERT_EQ(t.lines.size(), 2u);
    EXPECT_EQ(t.lines[0], titles[n]);
    ASSERT_EQ(t.actions.size(), 2u);
    EXPECT_EQ(t.actions[0].label, L"Ajustes de notificaciones");
    EXPECT_EQ(t.actions[0].arguments, L"ms-settings:notifications");
    EXPECT_EQ(t.actions[0].activationType, L"protocol");
    EXPECT_EQ(t.actions[1].label, L"Descartar");
    EXPECT_EQ(t.actions[1].arguments, L"");
    EXPECT_EQ(t.actions[1].activationType, L"background");
  }
  EXPECT_EQ(ctl.cards[3].toast.lines[1], ctl.cards[0].toast.lines[1]);
  EXPECT_EQ(ctl.cards[1].toast.lines[1],
            L"Si llegan m\u00e1s, se apilan y puedes deslizar entre ellas con la rueda del mouse o "
            L"arrastrando; la \u00d7 cierra la que quieras.");

  // Information cards count up from a base of their own, below the demo ids, so the two kinds
  // cannot share an id here.
  ctl.ShowInfo(L"uno");
  ctl.ShowInfo(L"dos");
  EXPECT_EQ(ctl.cards[4].toast.id, 0x7FFE000000000001ull);
  EXPECT_EQ(ctl.cards[5].toast.id, 0x7FFE000000000002ull);
  EXPECT_EQ(ctl.cards[5].toast.lines, (std::vector<std::wstring>{L"Notch", L"dos"}));
  EXPECT_TRUE(ctl.cards[5].toast.noBodyClick);
  // There are four demo cards and two information cards by now, so a count still at 6 means the
  // third information card was refused.
  g_config.DoNotDisturb = 1;
  ctl.ShowInfo(L"tres");
  EXPECT_EQ(ctl.cards.size(), 6u) << "information cards pass the same gates";
}

}  // namespace
