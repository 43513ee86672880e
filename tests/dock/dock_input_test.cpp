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

TEST(DockDrag, StepEitherRemovesOrMoves) {
  std::vector<Slot> slots = Row({50, 100, 150});
  slots[0].pinned = slots[1].pinned = true;
  const float barTop = 40;
  // A pinned item high above the bar: remove zone, same place.
  DragStepResult up = DragStep(slots, 1, POINT{10, -21}, barTop, 1.0f);
  EXPECT_TRUE(up.inRemoveZone);
  EXPECT_EQ(up.index, 1);
  DragStepResult edge = DragStep(slots, 1, POINT{10, -20}, barTop, 1.0f);
  EXPECT_FALSE(edge.inRemoveZone);
  EXPECT_EQ(edge.index, 0);
  // An unpinned one just moves, however high.
  DragStepResult running = DragStep(slots, 2, POINT{10, -500}, barTop, 1.0f);
  EXPECT_FALSE(running.inRemoveZone);
  EXPECT_EQ(running.index, 0);
  EXPECT_EQ(DragStep(slots, 7, POINT{10, 10}, barTop, 1.0f).index, 7);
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

// The dock window's pointer handling with five items: apps 0..2, the
// separator 3 and the trash 4, 50 pixels each, in a 100 pixel high window.
class DockPointer : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.window = reinterpret_cast<HWND>(0x1000);
    view_.height = 100;
    view_.itemCount = 5;
    view_.hitTest = [](int32_t x, int32_t y) { return y >= 0 && y < 100 && x >= 0 && x < 250 ? x / 50 : -1; };
    view_.kindAt = [](int32_t i) {
      return i == 3 ? ItemKind::Separator : i == 4 ? ItemKind::Trash : ItemKind::App;
    };
    view_.hasVisibleWindows = [this](int32_t i) { return i == withWindows_; };
  }
  std::vector<PointerOp> Send(UINT msg, int x, int y, WPARAM w = 0) {
    std::vector<PointerOp> ops;
    LRESULT r = 0;
    EXPECT_TRUE(HandlePointerMessage(state_, view_, msg, w, MAKELPARAM(x, y), 5.0, ops, r));
    return ops;
  }
  std::vector<PointerOp> Timer(UINT_PTR id) {
    std::vector<PointerOp> ops;
    LRESULT r = 0;
    EXPECT_TRUE(HandlePointerMessage(state_, view_, WM_TIMER, id, 0, 5.0, ops, r));
    return ops;
  }
  static const PointerOp* Find(const std::vector<PointerOp>& ops, PointerOpKind kind) {
    for (const PointerOp& op : ops)
      if (op.kind == kind) return &op;
    return nullptr;
  }
  PointerState state_;
  PointerView view_;
  int withWindows_ = 1;
};

TEST_F(DockPointer, ClickNeedsPressAndReleaseOnTheSameItem) {
  std::vector<PointerOp> down = Send(WM_LBUTTONDOWN, 60, 50, MK_LBUTTON);
  EXPECT_NE(Find(down, PointerOpKind::StartLongPress), nullptr);
  EXPECT_NE(Find(down, PointerOpKind::SetCapture), nullptr);
  EXPECT_NE(Find(down, PointerOpKind::HidePreview), nullptr);
  EXPECT_EQ(state_.pressedIndex, 1);
  view_.captureHeld = true;
  std::vector<PointerOp> up = Send(WM_LBUTTONUP, 70, 50);
  ASSERT_NE(Find(up, PointerOpKind::Click), nullptr);
  EXPECT_EQ(Find(up, PointerOpKind::Click)->index, 1);
  EXPECT_NE(Find(up, PointerOpKind::ReleaseCapture), nullptr);
  EXPECT_EQ(state_.pressedIndex, -1);

  Send(WM_LBUTTONDOWN, 60, 50, MK_LBUTTON);
  EXPECT_EQ(Find(Send(WM_LBUTTONUP, 110, 50), PointerOpKind::Click), nullptr);
  // A press on empty space starts no long press and clicks nothing.
  EXPECT_EQ(Find(Send(WM_LBUTTONDOWN, 400, 50, MK_LBUTTON), PointerOpKind::StartLongPress), nullptr);
  EXPECT_EQ(Find(Send(WM_LBUTTONUP, 400, 50), PointerOpKind::Click), nullptr);
}

TEST_F(DockPointer, LongPressOpensTheItemMenuInsteadOfAClick) {
  Send(WM_LBUTTONDOWN, 10, 50, MK_LBUTTON);
  view_.captureHeld = true;
  std::vector<PointerOp> fired = Timer(kLongPressTimer);
  ASSERT_NE(Find(fired, PointerOpKind::ItemMenu), nullptr);
  EXPECT_EQ(Find(fired, PointerOpKind::ItemMenu)->index, 0);
  EXPECT_NE(Find(fired, PointerOpKind::ReleaseCapture), nullptr);
  EXPECT_EQ(Find(Send(WM_LBUTTONUP, 10, 50), PointerOpKind::Click), nullptr);
  // A timer left over from an earlier press does nothing.
  EXPECT_EQ(Find(Timer(kLongPressTimer), PointerOpKind::ItemMenu), nullptr);
}

TEST_F(DockPointer, MovingMoreThanSixPixelsDragsAppsOnly) {
  Send(WM_LBUTTONDOWN, 60, 50, MK_LBUTTON);
  EXPECT_EQ(Find(Send(WM_MOUSEMOVE, 66, 56, MK_LBUTTON), PointerOpKind::BeginDrag), nullptr);
  std::vector<PointerOp> move = Send(WM_MOUSEMOVE, 67, 50, MK_LBUTTON);
  ASSERT_NE(Find(move, PointerOpKind::BeginDrag), nullptr);
  EXPECT_EQ(Find(move, PointerOpKind::BeginDrag)->index, 1);
  EXPECT_NE(Find(move, PointerOpKind::KillLongPress), nullptr);
  EXPECT_TRUE(state_.dragging);
  EXPECT_EQ(state_.pressedIndex, -1);
  EXPECT_EQ(Find(Timer(kLongPressTimer), PointerOpKind::ItemMenu), nullptr);
  std::vector<PointerOp> drag = Send(WM_MOUSEMOVE, 150, -80, MK_LBUTTON);
  ASSERT_NE(Find(drag, PointerOpKind::DragMove), nullptr);
  EXPECT_EQ(Find(drag, PointerOpKind::DragMove)->point.y, -80);
  // The capture moving to our own window is no reason to stop.
  std::vector<PointerOp> own;
  LRESULT r;
  HandlePointerMessage(state_, view_, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(view_.window),
                       5.0, own, r);
  EXPECT_EQ(Find(own, PointerOpKind::EndDrag), nullptr);
  std::vector<PointerOp> up = Send(WM_LBUTTONUP, 150, -80);
  ASSERT_NE(Find(up, PointerOpKind::EndDrag), nullptr);
  EXPECT_TRUE(Find(up, PointerOpKind::EndDrag)->commit);
  EXPECT_EQ(Find(up, PointerOpKind::Click), nullptr);
  EXPECT_FALSE(state_.dragging);

  // The trash does not drag; nor does a move without the left button.
  Send(WM_LBUTTONDOWN, 210, 50, MK_LBUTTON);
  EXPECT_EQ(Find(Send(WM_MOUSEMOVE, 240, 50, MK_LBUTTON), PointerOpKind::BeginDrag), nullptr);
  Send(WM_LBUTTONUP, 240, 50);
  Send(WM_LBUTTONDOWN, 60, 50, MK_LBUTTON);
  EXPECT_EQ(Find(Send(WM_MOUSEMOVE, 90, 50, 0), PointerOpKind::BeginDrag), nullptr);
}

TEST_F(DockPointer, CaptureTakenByAnotherWindowEndsTheDrag) {
  Send(WM_LBUTTONDOWN, 60, 50, MK_LBUTTON);
  Send(WM_MOUSEMOVE, 90, 50, MK_LBUTTON);
  ASSERT_TRUE(state_.dragging);
  std::vector<PointerOp> ops;
  LRESULT r;
  HandlePointerMessage(state_, view_, WM_CAPTURECHANGED, 0, 0x2000, 5.0, ops, r);
  ASSERT_NE(Find(ops, PointerOpKind::EndDrag), nullptr);
  EXPECT_TRUE(Find(ops, PointerOpKind::EndDrag)->commit);
  // The leave during a drag keeps the pointer inside.
  state_.dragging = true;
  state_.pointerInside = true;
  Send(WM_MOUSELEAVE, 0, 0);
  EXPECT_TRUE(state_.pointerInside);
  state_.dragging = false;
  Send(WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(state_.pointerInside);
  EXPECT_EQ(state_.hoverIndex, -1);
  EXPECT_EQ(state_.leaveTime, 5.0);
}

TEST_F(DockPointer, RightAndMiddleButtons) {
  struct Case {
    int x;
    PointerOpKind want;
    int index;
  };
  const Case right[] = {{10, PointerOpKind::ItemMenu, 0},
                        {160, PointerOpKind::DockMenu, -1},  // the separator
                        {400, PointerOpKind::DockMenu, -1},  // empty space
                        {210, PointerOpKind::ItemMenu, 4}};
  for (const Case& c : right) {
    Send(WM_RBUTTONDOWN, c.x, 50);
    std::vector<PointerOp> ops = Send(WM_RBUTTONUP, c.x, 50);
    const PointerOp* op = Find(ops, c.want);
    ASSERT_NE(op, nullptr) << c.x;
    EXPECT_EQ(op->index, c.index);
    EXPECT_EQ(state_.pressedIndex, -1);
  }
  Send(WM_MBUTTONDOWN, 110, 50);
  std::vector<PointerOp> middle = Send(WM_MBUTTONUP, 110, 50);
  ASSERT_NE(Find(middle, PointerOpKind::MiddleClick), nullptr);
  EXPECT_EQ(Find(middle, PointerOpKind::MiddleClick)->index, 2);
  EXPECT_EQ(Find(Send(WM_MBUTTONUP, 400, 50), PointerOpKind::MiddleClick), nullptr);
  // A press closes any open popup menu first and never starts a long press
  // for the right or middle button.
  std::vector<PointerOp> press = Send(WM_RBUTTONDOWN, 10, 50);
  EXPECT_EQ(press.front().kind, PointerOpKind::ClosePopup);
  EXPECT_EQ(Find(press, PointerOpKind::StartLongPress), nullptr);
}

TEST_F(DockPointer, AutohiddenDockIgnoresMovesAboveTheBottomStrip) {
  view_.autohide = true;
  view_.hidden = 1.0f;
  std::vector<PointerOp> first = Send(WM_MOUSEMOVE, 60, 96);
  EXPECT_NE(Find(first, PointerOpKind::TrackLeave), nullptr);
  EXPECT_NE(Find(first, PointerOpKind::RefreshBin), nullptr);
  EXPECT_FALSE(state_.pointerInside);
  EXPECT_EQ(state_.hoverIndex, -1);
  Send(WM_MOUSEMOVE, 60, 97);
  EXPECT_TRUE(state_.pointerInside);
  EXPECT_EQ(state_.hoverIndex, 1);
  // Once inside, moves higher up count.
  Send(WM_MOUSEMOVE, 10, 20);
  EXPECT_EQ(state_.hoverIndex, 0);
  // The bin is looked at only when the pointer comes in.
  EXPECT_EQ(Find(Send(WM_MOUSEMOVE, 10, 20), PointerOpKind::RefreshBin), nullptr);
}

TEST_F(DockPointer, PreviewWaitsAndFollowsTheHover) {
  std::vector<PointerOp> onto = Send(WM_MOUSEMOVE, 60, 50);  // item 1 has windows
  EXPECT_NE(Find(onto, PointerOpKind::StartPreviewTimer), nullptr);
  std::vector<PointerOp> fired = Timer(kPreviewTimer);
  ASSERT_NE(Find(fired, PointerOpKind::ShowPreview), nullptr);
  EXPECT_EQ(Find(fired, PointerOpKind::ShowPreview)->index, 1);
  view_.previewVisible = true;
  // Moving on the same item moves the preview with the icon.
  EXPECT_NE(Find(Send(WM_MOUSEMOVE, 70, 50), PointerOpKind::ShowPreview), nullptr);
  // Its last visible window gone (closed, minimized or hidden), the next move
  // on the same item hides the preview instead of leaving it up.
  withWindows_ = -1;
  std::vector<PointerOp> emptied = Send(WM_MOUSEMOVE, 72, 50);
  EXPECT_NE(Find(emptied, PointerOpKind::HidePreview), nullptr);
  EXPECT_EQ(Find(emptied, PointerOpKind::ShowPreview), nullptr);
  withWindows_ = 1;
  EXPECT_NE(Find(Send(WM_MOUSEMOVE, 74, 50), PointerOpKind::ShowPreview), nullptr);
  // Onto an item without windows: hidden at once.
  EXPECT_NE(Find(Send(WM_MOUSEMOVE, 10, 50), PointerOpKind::HidePreview), nullptr);
  // Off every item: the preview keeps its own timer.
  std::vector<PointerOp> off = Send(WM_MOUSEMOVE, 400, 50);
  EXPECT_EQ(Find(off, PointerOpKind::HidePreview), nullptr);
  EXPECT_EQ(Find(off, PointerOpKind::ShowPreview), nullptr);
  // An open menu or a half-hidden dock keeps the timer from showing it.
  view_.previewVisible = false;
  Send(WM_MOUSEMOVE, 60, 50);
  view_.popupOpen = true;
  EXPECT_EQ(Find(Timer(kPreviewTimer), PointerOpKind::ShowPreview), nullptr);
  view_.popupOpen = false;
  view_.hidden = 0.6f;
  EXPECT_EQ(Find(Timer(kPreviewTimer), PointerOpKind::ShowPreview), nullptr);
  // Previews switched off: no timer.
  view_.showPreviews = false;
  Send(WM_MOUSEMOVE, 400, 50);
  EXPECT_EQ(Find(Send(WM_MOUSEMOVE, 60, 50), PointerOpKind::StartPreviewTimer), nullptr);
}

TEST_F(DockPointer, OtherMessages) {
  std::vector<PointerOp> ops;
  LRESULT r = 0;
  EXPECT_TRUE(HandlePointerMessage(state_, view_, WM_MOUSEACTIVATE, 0, 0, 0, ops, r));
  EXPECT_EQ(r, MA_NOACTIVATE);
  EXPECT_TRUE(HandlePointerMessage(state_, view_, WM_DPICHANGED, 0, 0, 0, ops, r));
  EXPECT_EQ(ops.back().kind, PointerOpKind::ApplyScale);
  EXPECT_FALSE(HandlePointerMessage(state_, view_, WM_TIMER, 99, 0, 0, ops, r));
  EXPECT_FALSE(HandlePointerMessage(state_, view_, WM_PAINT, 0, 0, 0, ops, r));
}

// A real window under Wine that runs the pointer handling with real timers:
// holding the left button on an item opens its menu after 650 ms.
struct LongPressWindow {
  PointerState state;
  PointerView view;
  double menuAt = -1;
  int clicks = 0;
  HWND hwnd = nullptr;
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<LongPressWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    self->view.captureHeld = GetCapture() == hwnd;
    std::vector<PointerOp> ops;
    LRESULT result = 0;
    if (!HandlePointerMessage(self->state, self->view, msg, wParam, lParam,
                              GetTickCount64() / 1000.0, ops, result))
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    for (const PointerOp& op : ops) {
      switch (op.kind) {
        case PointerOpKind::SetCapture: SetCapture(hwnd); break;
        case PointerOpKind::ReleaseCapture: ReleaseCapture(); break;
        case PointerOpKind::StartLongPress: SetTimer(hwnd, kLongPressTimer, kLongPressMs, nullptr); break;
        case PointerOpKind::KillLongPress: KillTimer(hwnd, kLongPressTimer); break;
        case PointerOpKind::ItemMenu: self->menuAt = GetTickCount64() / 1000.0; break;
        case PointerOpKind::Click: ++self->clicks; break;
        default: break;
      }
    }
    return result;
  }
};

TEST(DockPointerWindow, LongPressOpensTheMenuAfter650Ms) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = LongPressWindow::Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"QvTest.LongPress";
  RegisterClassExW(&wc);
  LongPressWindow w;
  w.view.itemCount = 1;
  w.view.height = 100;
  w.view.hitTest = [](int32_t x, int32_t y) { return x >= 0 && x < 100 && y >= 0 && y < 100 ? 0 : -1; };
  w.view.kindAt = [](int32_t) { return ItemKind::App; };
  w.hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName,
                           L"dock", WS_POPUP, 800, 800, 100, 100, nullptr, nullptr, wc.hInstance,
                           nullptr);
  ASSERT_NE(w.hwnd, nullptr);
  w.view.window = w.hwnd;
  SetWindowLongPtrW(w.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&w));
  ShowWindow(w.hwnd, SW_SHOWNOACTIVATE);
  auto pump = [](DWORD ms) {
    ULONGLONG until = GetTickCount64() + ms;
    while (GetTickCount64() < until) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      Sleep(5);
    }
  };
  // Shown where the pointer goes: the press lands on it.
  {
    const ULONGLONG shown = GetTickCount64() + qvtest::Deadline(5000);
    while (WindowFromPoint(POINT{850, 850}) != w.hwnd && GetTickCount64() < shown) pump(10);
  }
  SetCursorPos(850, 850);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &in, sizeof(in));
  double pressed = GetTickCount64() / 1000.0;
  ULONGLONG until = GetTickCount64() + qvtest::Deadline(3000);
  while (w.menuAt < 0 && GetTickCount64() < until) pump(10);
  in.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &in, sizeof(in));
  pump(100);
  ASSERT_GE(w.menuAt, 0) << "the long press never opened the menu";
  EXPECT_GE(w.menuAt - pressed, 0.6);
  // The upper bound is the machine's slack over the 650 ms rule.
  EXPECT_LT(w.menuAt - pressed, 2.0 * qvtest::TimeScale());
  EXPECT_EQ(w.clicks, 0);
  DestroyWindow(w.hwnd);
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
