#include "dock/dock_input.h"

#include <cmath>
#include <cstdlib>

namespace DockInput {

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

bool InRemoveZone(float y, float barTop, float scale, bool pinned) {
  return pinned && y < barTop - 60.0f * scale;
}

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
  if (!item.pinned && index != startIndex && index <= c + 1) plan.pin = true;
  plan.savePins = true;
  return plan;
}

POINT DockMenuPoint(int32_t pointerScreenX, int32_t windowTop, float barTop, float scale) {
  return POINT{pointerScreenX, windowTop + static_cast<LONG>(std::lround(barTop - 8.0f * scale))};
}

POINT ItemMenuPoint(const RECT& iconScreen, float scale) {
  return POINT{(iconScreen.left + iconScreen.right) / 2,
               iconScreen.top - static_cast<LONG>(std::lround(8.0f * scale))};
}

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

void MinimizeWindows(const std::vector<HWND>& windows) {
  for (HWND w : windows) PostMessageW(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void RaiseWindows(const std::vector<HWND>& windows, const std::function<void(HWND)>& activate) {
  if (windows.empty()) return;
  for (size_t i = windows.size(); i-- > 0;)
    SetWindowPos(windows[i], HWND_TOP, 0, 0, 0, 0,
                 SWP_ASYNCWINDOWPOS | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  if (activate) activate(windows.front());
}

void CloseWindows(const std::vector<HWND>& windows) {
  for (HWND w : windows)
    if (IsWindow(w)) PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace DockInput
