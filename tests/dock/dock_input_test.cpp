// Clicks, middle clicks, the drag threshold, the remove zone, the position
// search and pinning by drag, and the window operations on real windows of
// another program.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dock/dock_input.h"
#include "support/test_support.h"

using namespace DockInput;

namespace {

TEST(DockClick, ActionPerKindAndState) {
  struct Case {
    ItemKind kind;
    AppClickState app;
    bool clickActiveMinimizes;
    ClickAction want;
  };
  const Case cases[] = {
      // No windows: launch.
      {ItemKind::App, {false, false, false}, false, ClickAction::Launch},
      {ItemKind::App, {false, false, false}, true, ClickAction::Launch},
      // Foreground app with visible windows: minimize or raise by option.
      {ItemKind::App, {true, true, true}, true, ClickAction::MinimizeAll},
      {ItemKind::App, {true, true, true}, false, ClickAction::RaiseAll},
      // Foreground app whose windows are all minimized: restore the first.
      {ItemKind::App, {true, false, true}, true, ClickAction::RestoreFirst},
      // Not in front: raise, or restore when everything is minimized.
      {ItemKind::App, {true, true, false}, true, ClickAction::RaiseAll},
      {ItemKind::App, {true, false, false}, false, ClickAction::RestoreFirst},
      {ItemKind::MinimizedWindow, {}, false, ClickAction::RestoreWindow},
      {ItemKind::Trash, {}, false, ClickAction::OpenRecycleBin},
      {ItemKind::PluginItem, {}, false, ClickAction::PluginClick},
      {ItemKind::Separator, {}, false, ClickAction::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideClick(c.kind, c.app, c.clickActiveMinimizes), c.want)
        << "kind " << static_cast<int>(c.kind) << " windows " << c.app.hasWindows << " visible "
        << c.app.anyNonMinimized << " front " << c.app.ownsForeground;
}

TEST(DockClick, MiddleClickByOption) {
  struct Case {
    ItemKind kind;
    int option;
    bool running;
    MiddleAction want;
  };
  const Case cases[] = {
      {ItemKind::App, 0, true, MiddleAction::Launch},         // new window, no bounce
      {ItemKind::App, 0, false, MiddleAction::LaunchBounce},  // pinned, not running
      {ItemKind::App, 1, true, MiddleAction::CloseAll},
      {ItemKind::App, 2, true, MiddleAction::None},
      {ItemKind::MinimizedWindow, 0, false, MiddleAction::RestoreWindow},
      {ItemKind::MinimizedWindow, 1, false, MiddleAction::CloseWindow},
      {ItemKind::MinimizedWindow, 2, false, MiddleAction::None},
      {ItemKind::PluginItem, 0, false, MiddleAction::PluginMiddle},
      {ItemKind::PluginItem, 1, false, MiddleAction::PluginMiddle},
      {ItemKind::PluginItem, 2, false, MiddleAction::None},  // "Nada" sends nothing
      {ItemKind::Trash, 0, false, MiddleAction::None},
      {ItemKind::Separator, 1, false, MiddleAction::None},
      {ItemKind::App, 7, true, MiddleAction::None},  // unknown option: nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideMiddleClick(c.kind, c.option, c.running), c.want)
        << "kind " << static_cast<int>(c.kind) << " option " << c.option;
}

TEST(DockDrag, ThresholdIsMoreThanSixPixelsScaled) {
  POINT press{100, 50};
  EXPECT_FALSE(MovedPastDragThreshold(press, POINT{106, 50}, 1.0f));
  EXPECT_TRUE(MovedPastDragThreshold(press, POINT{107, 50}, 1.0f));
  EXPECT_TRUE(MovedPastDragThreshold(press, POINT{100, 43}, 1.0f));
  EXPECT_FALSE(MovedPastDragThreshold(press, POINT{94, 56}, 1.0f));
  EXPECT_FALSE(MovedPastDragThreshold(press, POINT{109, 50}, 1.5f));
  EXPECT_TRUE(MovedPastDragThreshold(press, POINT{110, 50}, 1.5f));
  // Only App items drag, only with the left button down on a pressed item.
  EXPECT_TRUE(StartsItemDrag(2, true, press, POINT{120, 50}, 1.0f, ItemKind::App));
  EXPECT_FALSE(StartsItemDrag(2, true, press, POINT{120, 50}, 1.0f, ItemKind::Trash));
  EXPECT_FALSE(StartsItemDrag(2, true, press, POINT{120, 50}, 1.0f, ItemKind::MinimizedWindow));
  EXPECT_FALSE(StartsItemDrag(2, false, press, POINT{120, 50}, 1.0f, ItemKind::App));
  EXPECT_FALSE(StartsItemDrag(-1, true, press, POINT{120, 50}, 1.0f, ItemKind::App));
}

TEST(DockDrag, RemoveZoneStartsSixtyOnePixelsAboveTheBar) {
  const float barTop = 100;
  EXPECT_TRUE(InRemoveZone(barTop - 61, barTop, 1.0f, true));
  EXPECT_FALSE(InRemoveZone(barTop - 60, barTop, 1.0f, true));
  EXPECT_FALSE(InRemoveZone(barTop - 200, barTop, 1.0f, false));  // unpinned never
  EXPECT_FALSE(InRemoveZone(barTop - 120, barTop, 2.0f, true));
  EXPECT_TRUE(InRemoveZone(barTop - 121, barTop, 2.0f, true));
}

std::vector<Slot> Row(std::initializer_list<float> centres) {
  std::vector<Slot> slots;
  for (float c : centres) {
    Slot s;
    s.centre = c;
    slots.push_back(s);
  }
  return slots;
}

TEST(DockDrag, PositionSearch) {
  // Five apps at 50, 100, 150, 200, 250; the third (index 2) is dragged.
  std::vector<Slot> slots = Row({50, 100, 150, 200, 250});
  EXPECT_EQ(DragTargetIndex(slots, 2, 150), 2);  // stays
  EXPECT_EQ(DragTargetIndex(slots, 2, 40), 0);
  EXPECT_EQ(DragTargetIndex(slots, 2, 90), 1);
  EXPECT_EQ(DragTargetIndex(slots, 2, 210), 3);
  EXPECT_EQ(DragTargetIndex(slots, 2, 300), 4);
  // Items after the last app (separator, trash) are never targets.
  Slot sep;
  sep.kind = ItemKind::Separator;
  sep.centre = 280;
  Slot trash;
  trash.kind = ItemKind::Trash;
  trash.centre = 320;
  slots.push_back(sep);
  slots.push_back(trash);
  EXPECT_EQ(DragTargetIndex(slots, 2, 400), 4);
  // Bad indices stay as they are.
  EXPECT_EQ(DragTargetIndex(slots, -1, 100), -1);
  EXPECT_EQ(DragTargetIndex(slots, 9, 100), 9);
}

TEST(DockDrag, PositionSearchSkipsVanishingItems) {
  std::vector<Slot> slots = Row({50, 100, 150, 200, 250});
  slots[3].targetOpacity = 0;  // fading out
  // Right of the fading item but left of the last: lands on nothing fading.
  EXPECT_EQ(DragTargetIndex(slots, 0, 225), 2);
  slots[4].targetOpacity = 0;  // the last app fades too: the search ends at index 2
  EXPECT_EQ(DragTargetIndex(slots, 0, 400), 2);
  slots[0].targetOpacity = 0;
  EXPECT_EQ(DragTargetIndex(slots, 2, 10), 1);
}

TEST(DockDrag, MoveElementShiftsTheOthers) {
  std::vector<int> v = {0, 1, 2, 3, 4};
  MoveElement(v, 1, 3);
  EXPECT_EQ(v, (std::vector<int>{0, 2, 3, 1, 4}));
  MoveElement(v, 4, 0);
  EXPECT_EQ(v, (std::vector<int>{4, 0, 2, 3, 1}));
  MoveElement(v, 0, 9);  // out of range: unchanged
  EXPECT_EQ(v, (std::vector<int>{4, 0, 2, 3, 1}));
}

std::vector<Slot> PinnedThenRunning(int pinned, int running) {
  std::vector<Slot> slots;
  for (int i = 0; i < pinned + running; ++i) {
    Slot s;
    s.centre = 50.0f * (i + 1);
    s.pinned = i < pinned;
    slots.push_back(s);
  }
  return slots;
}

TEST(DockDrag, EndDragPinRules) {
  // Three pinned apps (0..2), two running (3, 4). slots are in the order
  // after the move; the pinned flags travel with the items.
  struct Case {
    const char* what;
    int from, to;
    bool removeZone;
    bool pin, unpin, save;
  };
  const Case cases[] = {
      {"running app moved left of the last pinned one", 4, 2, false, true, false, true},
      {"running app moved right after the last pinned one", 4, 3, false, true, false, true},
      {"running app moved within the running group", 3, 4, false, false, false, true},
      {"running app released where it started", 3, 3, false, false, false, true},
      {"pinned app reordered", 0, 2, false, false, false, true},
      {"pinned app in the remove zone", 1, 1, true, false, true, true},
      {"running app in the remove zone", 4, 4, true, false, false, false},
  };
  for (const Case& c : cases) {
    std::vector<Slot> slots = PinnedThenRunning(3, 2);
    MoveElement(slots, c.from, c.to);
    EndDragPlan plan = DecideEndDrag(true, slots, c.to, c.from, c.removeZone);
    EXPECT_EQ(plan.pin, c.pin) << c.what;
    EXPECT_EQ(plan.unpin, c.unpin) << c.what;
    EXPECT_EQ(plan.savePins, c.save) << c.what;
    EXPECT_TRUE(plan.rebuild) << c.what;
  }
  // A cancelled drag (the item vanished) only rebuilds.
  EndDragPlan cancelled = DecideEndDrag(false, PinnedThenRunning(3, 2), 4, 3, false);
  EXPECT_FALSE(cancelled.pin || cancelled.unpin || cancelled.savePins);
  EXPECT_TRUE(cancelled.rebuild);
  // No pinned apps at all: the first slot pins.
  std::vector<Slot> none = PinnedThenRunning(0, 3);
  MoveElement(none, 2, 0);
  EXPECT_TRUE(DecideEndDrag(true, none, 0, 2, false).pin);
  EXPECT_EQ(LastOtherPinnedIndex(none, 0), -1);
}

TEST(DockMenuPoints, AboveTheBarAndTheIcon) {
  POINT p = DockMenuPoint(500, 1000, 20.0f, 1.0f);
  EXPECT_EQ(p.x, 500);
  EXPECT_EQ(p.y, 1012);
  RECT icon{100, 980, 148, 1028};
  POINT q = ItemMenuPoint(icon, 2.0f);
  EXPECT_EQ(q.x, 124);
  EXPECT_EQ(q.y, 964);
}

// Real windows of another program: three application windows of qvtools.
class DockWindowOps : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = qvtest::NewTempDir(L"dockops");
    log_ = dir_ + L"\\windows.log";
    proc_.emplace(qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe",
                          L"app-windows QvTest.DockApp 3 \"" + log_ + L"\" 60"));
    ASSERT_TRUE(qvtest::WaitFor([&] { return Log().find("ready") != std::string::npos; }, 10000));
    for (int i = 0; i < 3; ++i) {
      std::wstring title = L"QvTest.DockApp " + std::to_wstring(i);
      HWND w = FindWindowW(L"QvTest.DockApp", title.c_str());
      ASSERT_NE(w, nullptr) << i;
      windows_.push_back(w);
    }
  }
  void TearDown() override {
    proc_.reset();
    qvtest::RemoveTree(dir_);
  }
  std::string Log() { return qvtest::ReadFileBytes(log_); }

  // z-order position (0 = top) of each window among the three.
  std::vector<int> ZOrder() {
    std::vector<int> order(windows_.size(), -1);
    int pos = 0;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
      for (size_t i = 0; i < windows_.size(); ++i)
        if (windows_[i] == w) order[i] = pos++;
    return order;
  }

  std::wstring dir_, log_;
  std::optional<qvtest::Process> proc_;
  std::vector<HWND> windows_;
};

TEST_F(DockWindowOps, RaiseAllPutsTheMostRecentOnTopAndActivatesIt) {
  // The item lists its windows most recent first: 1, then 2, then 0.
  std::vector<HWND> item = {windows_[1], windows_[2], windows_[0]};
  HWND activated = nullptr;
  RaiseWindows(NonMinimizedWindows(item), [&](HWND w) {
    activated = w;
    SetForegroundWindow(w);
  });
  EXPECT_EQ(activated, windows_[1]);
  EXPECT_TRUE(qvtest::WaitFor(
      [&] {
        std::vector<int> z = ZOrder();
        return z[1] < z[2] && z[2] < z[0];
      },
      5000));
  RaiseWindows({}, [&](HWND) { FAIL() << "nothing to raise, nothing to activate"; });
}

TEST_F(DockWindowOps, MinimizeAllThenRestoreTheFirst) {
  MinimizeWindows(NonMinimizedWindows(windows_));
  ASSERT_TRUE(qvtest::WaitFor(
      [&] { return IsIconic(windows_[0]) && IsIconic(windows_[1]) && IsIconic(windows_[2]); }, 5000));
  EXPECT_TRUE(NonMinimizedWindows(windows_).empty());
  // A click on an app whose windows are all minimized restores the first.
  AppClickState state{true, !NonMinimizedWindows(windows_).empty(), false};
  ASSERT_EQ(DecideClick(ItemKind::App, state, false), ClickAction::RestoreFirst);
  ShowWindowAsync(windows_[0], SW_RESTORE);
  ASSERT_TRUE(qvtest::WaitFor([&] { return !IsIconic(windows_[0]); }, 5000));
  EXPECT_EQ(NonMinimizedWindows(windows_), std::vector<HWND>{windows_[0]});
}

TEST_F(DockWindowOps, CloseAllClosesEveryWindow) {
  CloseWindows(windows_);
  EXPECT_EQ(proc_->Wait(10000), 0);
  std::string log = Log();
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(log.find("close " + std::to_string(i)), std::string::npos) << log;
  EXPECT_TRUE(ExistingWindows(windows_).empty());
  CloseWindows(windows_);  // gone windows: nothing to post, nothing breaks
}

}  // namespace
