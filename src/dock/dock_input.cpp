/*
 * Decides what mouse input on the dock means and what clicks and drags do to its items.
 * HandlePointerMessage takes a window message, updates PointerState and appends PointerOps in the
 * order they are to take effect; it carries none of them out itself, and asks about the dock
 * through PointerView. The click, drag and drag-end decisions work on plain values and slots,
 * while the functions at the end act on real window handles.
 */
#include "dock/dock_input.h"

#include <windowsx.h>

#include <cmath>
#include <cstdlib>

namespace DockInput {

// Clicking an app that is already in front minimizes or raises it, as the setting says. If it owns
// the foreground with every window minimized, the first one is restored instead.
ClickAction DecideClick(ItemKind kind, const AppClickState& app, bool clickActiveMinimizes) {
  switch (kind) {
    case ItemKind::App:
      if (!app.hasWindows) return ClickAction::Launch;
      if (app.ownsForeground) {
        if (!app.anyNonMinimized) return ClickAction::RestoreFirst;
        return clickActiveMinimizes ? ClickAction::MinimizeAll : ClickAction::RaiseAll;
      }
      return app.anyNonMinimized ? ClickAction::RaiseAll : ClickAction::RestoreFirst;
    case ItemKind::MinimizedWindow:
      return ClickAction::RestoreWindow;
    case ItemKind::Trash:
      return ClickAction::OpenRecycleBin;
    case ItemKind::PluginItem:
      return ClickAction::PluginClick;
    case ItemKind::Separator:
      break;
  }
  return ClickAction::None;
}

MiddleAction DecideMiddleClick(ItemKind kind, int32_t option, bool running) {
  if (option != 0 && option != 1) return MiddleAction::None;
  switch (kind) {
    case ItemKind::PluginItem:
      return MiddleAction::PluginMiddle;
    case ItemKind::MinimizedWindow:
      return option == 1 ? MiddleAction::CloseWindow : MiddleAction::RestoreWindow;
    case ItemKind::App:
      if (option == 1) return MiddleAction::CloseAll;
      return running ? MiddleAction::Launch : MiddleAction::LaunchBounce;
    default:
      break;
  }
  return MiddleAction::None;
}

// The axes are tested apart and the limit itself does not count: at scale 1.5 the limit is 9
// pixels, so a move of (8, 8) is no drag and (10, 0) is.
bool MovedPastDragThreshold(POINT press, POINT now, float scale) {
  float limit = 6.0f * scale;
  return std::fabs(static_cast<float>(now.x - press.x)) > limit ||
         std::fabs(static_cast<float>(now.y - press.y)) > limit;
}

bool StartsItemDrag(int32_t pressedIndex, bool leftDown, POINT press, POINT now, float scale,
                    ItemKind pressedKind) {
  return pressedIndex >= 0 && leftDown && pressedKind == ItemKind::App &&
         MovedPastDragThreshold(press, now, scale);
}

// y grows downwards, so the zone lies above the bar: with barTop 100 and scale 1 it covers y < 40.
bool InRemoveZone(float y, float barTop, float scale, bool pinned) {
  return pinned && y < barTop - 60.0f * scale;
}

// Returns the slot the dragged item should move to, or dragIndex to stay. To the left that is the
// first live app centred right of x, to the right the last one centred left of x. With centres 50,
// 110, 170 and 230 and item 1 dragged, x = 180 gives 2, x = 40 gives 0 and x = 120 gives 1.
int32_t DragTargetIndex(const std::vector<Slot>& slots, int32_t dragIndex, float x) {
  int32_t n = static_cast<int32_t>(slots.size());
  if (dragIndex < 0 || dragIndex >= n) return dragIndex;
  auto live = [&](int32_t i) {
    return slots[i].kind == ItemKind::App && slots[i].targetOpacity > 0;
  };
  int32_t last = -1;
  for (int32_t i = 0; i < n; ++i)
    if (live(i)) last = i;
  for (int32_t i = 0; i < dragIndex && i <= last; ++i)
    if (live(i) && slots[i].centre > x) return i;
  int32_t found = -1;
  for (int32_t i = dragIndex + 1; i <= last; ++i)
    if (live(i) && slots[i].centre < x) found = i;
  return found >= 0 ? found : dragIndex;
}

DragStepResult DragStep(const std::vector<Slot>& slots, int32_t dragIndex, POINT point, float barTop,
                        float scale) {
  DragStepResult r;
  r.index = dragIndex;
  if (dragIndex < 0 || dragIndex >= static_cast<int32_t>(slots.size())) return r;
  if (InRemoveZone(static_cast<float>(point.y), barTop, scale, slots[dragIndex].pinned)) {
    r.inRemoveZone = true;
    return r;
  }
  r.index = DragTargetIndex(slots, dragIndex, static_cast<float>(point.x));
  return r;
}

int32_t LastOtherPinnedIndex(const std::vector<Slot>& slots, int32_t dragIndex) {
  int32_t c = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(slots.size()); ++i)
    if (i != dragIndex && slots[i].pinned) c = i;
  return c;
}

EndDragPlan DecideEndDrag(bool commit, const std::vector<Slot>& slots, int32_t index,
                          int32_t startIndex, bool inRemoveZone) {
  EndDragPlan plan;
  plan.rebuild = true;
  if (!commit || index < 0 || index >= static_cast<int32_t>(slots.size())) return plan;
  const Slot& item = slots[index];
  if (inRemoveZone) {
    if (item.pinned) {
      plan.unpin = true;
      plan.savePins = true;
    }
    return plan;
  }
  int32_t c = LastOtherPinnedIndex(slots, index);
  // An unpinned app becomes pinned when it was moved among the pins or right behind the last one.
  // With other pins at 0 and 1, c is 1, so ending at 2 pins it and at 3 does not; with no other
  // pins, index 0 alone qualifies.
  if (!item.pinned && index != startIndex && index <= c + 1) plan.pin = true;
  // Saved even without a new pin, since the drag may have changed the order of the pins.
  plan.savePins = true;
  return plan;
}

namespace {
void Emit(std::vector<PointerOp>& ops, PointerOpKind kind, int32_t index = -1) {
  PointerOp op{kind};
  op.index = index;
  ops.push_back(op);
}
bool IsItem(const PointerView& view, int32_t index) {
  return index >= 0 && index < view.itemCount;
}
bool VisibleWindows(const PointerView& view, int32_t index) {
  return IsItem(view, index) && view.kindAt && view.kindAt(index) == ItemKind::App &&
         view.hasVisibleWindows && view.hasVisibleWindows(index);
}
int32_t Hit(const PointerView& view, int32_t x, int32_t y) {
  return view.hitTest ? view.hitTest(x, y) : -1;
}
}  // namespace

// The old timer goes first, so a delay begun over one item cannot open a preview for the next.
// With previews on and no drag, an open preview moves to the new app at once, hides over an item
// with no visible windows, and stays while the pointer is over no item.
void OnHoverChanged(const PointerState& state, const PointerView& view, std::vector<PointerOp>& ops) {
  Emit(ops, PointerOpKind::KillPreviewTimer);
  if (!view.showPreviews || state.dragging) return;
  bool windows = VisibleWindows(view, state.hoverIndex);
  if (view.previewVisible) {
    if (windows)
      Emit(ops, PointerOpKind::ShowPreview, state.hoverIndex);
    else if (IsItem(view, state.hoverIndex))
      Emit(ops, PointerOpKind::HidePreview);
    return;
  }
  if (windows) Emit(ops, PointerOpKind::StartPreviewTimer);
}

bool HandlePointerMessage(PointerState& state, const PointerView& view, UINT msg, WPARAM wParam,
                          LPARAM lParam, double now, std::vector<PointerOp>& ops, LRESULT& result) {
  const int32_t x = GET_X_LPARAM(lParam);
  const int32_t y = GET_Y_LPARAM(lParam);
  result = 0;
  switch (msg) {
    case WM_MOUSEACTIVATE:
      // Keeps the click from activating the dock, so the app in front stays the foreground one
      // when DecideClick is asked about it.
      result = MA_NOACTIVATE;
      return true;
    case WM_MOUSEMOVE: {
      // Leave tracking ends with each WM_MOUSELEAVE and must be asked for again. After a leave
      // during a drag pointerInside is still true, so the bin is not refreshed again.
      if (!state.tracking) {
        Emit(ops, PointerOpKind::TrackLeave);
        state.tracking = true;
        if (!state.pointerInside) Emit(ops, PointerOpKind::RefreshBin);
      }
      // A hidden dock answers to a strip 3 * scale pixels high at the window's bottom: with height
      // 100 and scale 1, moves at y < 97 are ignored.
      if (view.autohide && view.hidden > 0.5f && !state.pointerInside &&
          static_cast<float>(y) < static_cast<float>(view.height) - 3.0f * view.scale)
        return true;
      state.pointerInside = true;
      if (state.dragging) {
        PointerOp op{PointerOpKind::DragMove};
        op.point = POINT{x, y};
        ops.push_back(op);
      } else {
        if (state.pressedIndex >= 0 && IsItem(view, state.pressedIndex) &&
            StartsItemDrag(state.pressedIndex, (wParam & MK_LBUTTON) != 0, state.pressPoint,
                           POINT{x, y}, view.scale,
                           view.kindAt ? view.kindAt(state.pressedIndex) : ItemKind::Separator)) {
          int32_t index = state.pressedIndex;
          Emit(ops, PointerOpKind::KillLongPress);
          state.dragging = true;
          state.hoverIndex = -1;
          state.pressedIndex = -1;
          Emit(ops, PointerOpKind::BeginDrag, index);
        }
        // The move that starts a drag comes through here too; with dragging already set,
        // OnHoverChanged does no more than stop the preview timer.
        state.mouseX = static_cast<float>(x);
        int32_t hit = Hit(view, x, y);
        if (hit != state.hoverIndex) {
          state.hoverIndex = hit;
          OnHoverChanged(state, view, ops);
        } else if (IsItem(view, hit) && view.previewVisible && !state.dragging) {
          // The preview follows the magnified icon; once the item has no
          // visible window left it goes (an empty list hides it).
          Emit(ops, VisibleWindows(view, hit) ? PointerOpKind::ShowPreview : PointerOpKind::HidePreview, hit);
        }
      }
      Emit(ops, PointerOpKind::LayoutDirty);
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      Emit(ops, PointerOpKind::ClosePopup);
      Emit(ops, PointerOpKind::KillPreviewTimer);
      Emit(ops, PointerOpKind::HidePreview);
      state.pressedIndex = Hit(view, x, y);
      state.pressPoint = POINT{x, y};
      Emit(ops, PointerOpKind::SetCapture);
      if (msg == WM_LBUTTONDOWN && IsItem(view, state.pressedIndex))
        Emit(ops, PointerOpKind::StartLongPress);
      Emit(ops, PointerOpKind::MarkDirty);
      return true;
    case WM_LBUTTONUP:
      Emit(ops, PointerOpKind::KillLongPress);
      if (state.dragging) {
        // Cleared before EndDrag is emitted, so a WM_CAPTURECHANGED that follows does not end the
        // drag a second time.
        state.dragging = false;
        PointerOp op{PointerOpKind::EndDrag};
        op.commit = true;
        ops.push_back(op);
      } else {
        if (view.captureHeld) Emit(ops, PointerOpKind::ReleaseCapture);
        int32_t hit = Hit(view, x, y);
        // A click needs press and release on the same item. After a long press has opened the menu
        // pressedIndex is -1, so the release clicks nothing.
        if (hit == state.pressedIndex && IsItem(view, hit)) Emit(ops, PointerOpKind::Click, hit);
      }
      state.pressedIndex = -1;
      Emit(ops, PointerOpKind::MarkDirty);
      return true;
    case WM_RBUTTONUP: {
      if (view.captureHeld) Emit(ops, PointerOpKind::ReleaseCapture);
      int32_t hit = Hit(view, x, y);
      state.pressedIndex = -1;
      Emit(ops, PointerOpKind::MarkDirty);
      if (!IsItem(view, hit) || (view.kindAt && view.kindAt(hit) == ItemKind::Separator))
        Emit(ops, PointerOpKind::DockMenu);
      else
        Emit(ops, PointerOpKind::ItemMenu, hit);
      return true;
    }
    case WM_MBUTTONUP: {
      if (view.captureHeld) Emit(ops, PointerOpKind::ReleaseCapture);
      int32_t hit = Hit(view, x, y);
      state.pressedIndex = -1;
      Emit(ops, PointerOpKind::MarkDirty);
      if (IsItem(view, hit)) Emit(ops, PointerOpKind::MiddleClick, hit);
      return true;
    }
    // Losing the capture during a drag ends it with commit set, as a normal release does, so the
    // new order is kept.
    case WM_CAPTURECHANGED:
      // lParam is the window that takes the capture.
      if (state.dragging && reinterpret_cast<HWND>(lParam) != view.window) {
        state.dragging = false;
        PointerOp op{PointerOpKind::EndDrag};
        op.commit = true;
        ops.push_back(op);
      }
      return true;
    case WM_MOUSELEAVE:
      state.tracking = false;
      if (state.dragging) return true;
      state.pointerInside = false;
      state.hoverIndex = -1;
      state.leaveTime = now;
      Emit(ops, PointerOpKind::LayoutDirty);
      return true;
    case WM_DPICHANGED:
      Emit(ops, PointerOpKind::ApplyScale);
      return true;
    case WM_TIMER:
      if (wParam == kPreviewTimer) {
        Emit(ops, PointerOpKind::KillPreviewTimer);
        // Checked anew because a drag, a popup or a hiding dock may have come up since the timer
        // was started.
        if (IsItem(view, state.hoverIndex) && !state.dragging && !view.popupOpen &&
            view.hidden < 0.5f && VisibleWindows(view, state.hoverIndex)) {
          Emit(ops, PointerOpKind::ShowPreview, state.hoverIndex);
          Emit(ops, PointerOpKind::LayoutDirty);
        }
        return true;
      }
      if (wParam == kLongPressTimer) {
        Emit(ops, PointerOpKind::KillLongPress);
        if (state.pressedIndex >= 0 && !state.dragging) {
          int32_t index = state.pressedIndex;
          state.pressedIndex = -1;
          if (view.captureHeld) Emit(ops, PointerOpKind::ReleaseCapture);
          Emit(ops, PointerOpKind::ItemMenu, index);
        }
        return true;
      }
      return false;
    default:
      return false;
  }
}

// barTop is relative to the window, so windowTop turns it into a screen position: 900 with barTop
// 40 and scale 1.5 gives 928.
POINT DockMenuPoint(int32_t pointerScreenX, int32_t windowTop, float barTop, float scale) {
  return POINT{pointerScreenX, windowTop + static_cast<LONG>(std::lround(barTop - 8.0f * scale))};
}

POINT ItemMenuPoint(const RECT& iconScreen, float scale) {
  return POINT{(iconScreen.left + iconScreen.right) / 2,
               iconScreen.top - static_cast<LONG>(std::lround(8.0f * scale))};
}

// Handles whose window has since been destroyed are dropped and the order is kept, which matters
// to RaiseWindows.
std::vector<HWND> NonMinimizedWindows(const std::vector<HWND>& windows) {
  std::vector<HWND> out;
  for (HWND w : windows)
    if (IsWindow(w) && !IsIconic(w)) out.push_back(w);
  return out;
}

std::vector<HWND> ExistingWindows(const std::vector<HWND>& windows) {
  std::vector<HWND> out;
  for (HWND w : windows)
    if (IsWindow(w)) out.push_back(w);
  return out;
}

// Posted rather than sent, so a window that does not respond cannot hold up the dock.
void MinimizeWindows(const std::vector<HWND>& windows) {
  for (HWND w : windows) PostMessageW(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void RaiseWindows(const std::vector<HWND>& windows, const std::function<void(HWND)>& activate) {
  if (windows.empty()) return;
  // Goes from back to front so the first window ends on top: {A, B, C} raises C, B, A and then
  // activates A.
  for (size_t i = windows.size(); i-- > 0;)
    SetWindowPos(windows[i], HWND_TOP, 0, 0, 0, 0,
                 SWP_ASYNCWINDOWPOS | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  if (activate) activate(windows.front());
}

void CloseWindows(const std::vector<HWND>& windows) {
  // Closing is a request: the window gets SC_CLOSE as if from its own system menu and may ask the
  // user or stay open.
  for (HWND w : windows)
    if (IsWindow(w)) PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace DockInput
