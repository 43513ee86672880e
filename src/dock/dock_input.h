// What the dock does with a click, a middle click, a press that moves and an
// item dragged inside the bar. The decisions work on plain values so they
// run without windows; the window operations at the end are thin calls on
// lists of window handles.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace DockInput {

// Item kinds, numbered as the dock numbers them.
enum class ItemKind : int32_t {
  App = 0,
  Separator = 1,
  MinimizedWindow = 2,
  Trash = 3,
  PluginItem = 4,
};

// Timer ids and delays of the dock window.
constexpr UINT_PTR kLongPressTimer = 7;
constexpr UINT kLongPressMs = 650;
constexpr UINT_PTR kPreviewTimer = 8;
constexpr UINT kPreviewMs = 450;

// What a left click does.
enum class ClickAction {
  None,
  Launch,          // start the item's target, with a bounce
  RestoreFirst,    // restore the most recently active window
  MinimizeAll,     // minimize every non-minimized window
  RaiseAll,        // raise every non-minimized window, activate the first
  RestoreWindow,   // restore the minimized-window item's window
  OpenRecycleBin,  // "shell:RecycleBinFolder"
  PluginClick,     // tell the plugin ("left")
};

// The state of an App item that a click reads.
struct AppClickState {
  bool hasWindows = false;
  bool anyNonMinimized = false;  // some window exists and is not minimized
  bool ownsForeground = false;   // one of its windows is the foreground window
};

ClickAction DecideClick(ItemKind kind, const AppClickState& app, bool clickActiveMinimizes);

// The MiddleClick option: 0 "Nueva ventana", 1 "Cerrar ventanas", 2 "Nada".
enum class MiddleAction {
  None,
  PluginMiddle,    // tell the plugin ("middle")
  CloseWindow,     // SC_CLOSE to the minimized-window item's window
  RestoreWindow,   // restore the minimized-window item's window
  CloseAll,        // SC_CLOSE to every window of the app
  Launch,          // start the target without a bounce
  LaunchBounce,    // start the target with a bounce
};

MiddleAction DecideMiddleClick(ItemKind kind, int32_t option, bool running);

// A press turns into an item drag once the pointer has moved more than 6
// pixels (at scale 1) from the press point in x or in y.
bool MovedPastDragThreshold(POINT press, POINT now, float scale);
bool StartsItemDrag(int32_t pressedIndex, bool leftDown, POINT press, POINT now, float scale,
                    ItemKind pressedKind);

// A pinned item held more than 60 pixels (at scale 1) above the bar's top
// leaves the dock when released.
bool InRemoveZone(float y, float barTop, float scale, bool pinned);

// One item as the drag's position search and the pin rules see it.
struct Slot {
  ItemKind kind = ItemKind::App;
  float centre = 0;         // slotX + slotWidth / 2, client pixels
  float targetOpacity = 1;  // 0 for an item that is fading out
  bool pinned = false;      // pinIndex >= 0
  bool placeholder = false; // the drop gap's stand-in item
};

// Where the dragged item goes for pointer x: among the App items up to the
// last live App item, skipping the dragged one and any item that is fading
// out, the first item left of the dragged one whose centre lies right of x;
// else the last item right of it whose centre lies left of x; else it stays.
int32_t DragTargetIndex(const std::vector<Slot>& slots, int32_t dragIndex, float x);

// One pointer move of an item drag: held high enough above the bar, a
// pinned item is in the remove zone (and keeps its place); otherwise its new
// place among the apps.
struct DragStepResult {
  int32_t index = -1;
  bool inRemoveZone = false;
};
DragStepResult DragStep(const std::vector<Slot>& slots, int32_t dragIndex, POINT point, float barTop,
                        float scale);

// Moves one element to a new index; the elements between shift by one.
template <typename T>
void MoveElement(std::vector<T>& v, int32_t from, int32_t to) {
  if (from < 0 || to < 0 || from >= static_cast<int32_t>(v.size()) ||
      to >= static_cast<int32_t>(v.size()) || from == to)
    return;
  T moved = std::move(v[from]);
  if (from < to) {
    for (int32_t i = from; i < to; ++i) v[i] = std::move(v[i + 1]);
  } else {
    for (int32_t i = from; i > to; --i) v[i] = std::move(v[i - 1]);
  }
  v[to] = std::move(moved);
}

// What releasing a dragged item does.
struct EndDragPlan {
  bool unpin = false;     // pinIndex = -1, then save the pins
  bool pin = false;       // append the item to the pinned list, then save the pins
  bool savePins = false;  // store the pinned list in the new dock order
  bool rebuild = false;   // always after a committed or cancelled drag
};

// Index of the last pinned item other than the dragged one, -1 when none.
int32_t LastOtherPinnedIndex(const std::vector<Slot>& slots, int32_t dragIndex);

// commit: released over the dock (or the capture was taken away); false when
// a rebuild lost the dragged item. index is its current place, startIndex
// where the drag began.
EndDragPlan DecideEndDrag(bool commit, const std::vector<Slot>& slots, int32_t index,
                          int32_t startIndex, bool inRemoveZone);

// The dock window's pointer state: the dock's own fields of the same names.
struct PointerState {
  bool tracking = false;       // a mouse-leave notification is requested
  bool pointerInside = false;
  float mouseX = 0;
  int32_t hoverIndex = -1;
  int32_t pressedIndex = -1;
  POINT pressPoint{};
  bool dragging = false;
  double leaveTime = 0;
};

// What the pointer handling reads of the dock when a message arrives.
struct PointerView {
  HWND window = nullptr;       // the dock window
  float scale = 1;
  int32_t height = 0;          // window height, pixels
  bool autohide = false;
  float hidden = 0;            // autohide slide fraction
  bool showPreviews = true;
  bool previewVisible = false;
  bool popupOpen = false;      // a popup menu is open
  bool captureHeld = false;    // the dock window holds the mouse capture
  int32_t itemCount = 0;
  std::function<int32_t(int32_t x, int32_t y)> hitTest;  // item index or -1
  std::function<ItemKind(int32_t index)> kindAt;        // valid indices only
  std::function<bool(int32_t index)> hasVisibleWindows;  // an App item's shown windows
};

// One thing the dock does for a message, in order.
enum class PointerOpKind {
  SetCapture,
  ReleaseCapture,
  TrackLeave,          // TrackMouseEvent(TME_LEAVE)
  RefreshBin,
  ClosePopup,          // without giving the focus back
  StartLongPress,      // timer 7, 650 ms
  KillLongPress,
  StartPreviewTimer,   // timer 8, 450 ms
  KillPreviewTimer,
  ShowPreview,         // the item's visible windows at its icon rectangle
  HidePreview,
  BeginDrag,           // index; the state is already updated
  DragMove,            // point: the move belongs to the drag
  EndDrag,             // commit
  Click,               // index
  MiddleClick,         // index
  DockMenu,
  ItemMenu,            // index
  ApplyScale,          // WM_DPICHANGED: UpdateScale, ApplyConfig
  LayoutDirty,
  MarkDirty,
};
struct PointerOp {
  PointerOpKind kind;
  int32_t index = -1;
  POINT point{};
  bool commit = false;
};

// Handles the dock window's pointer messages (mouse, capture, leave, its two
// timers, DPI). False for any other message: the default procedure answers.
bool HandlePointerMessage(PointerState& state, const PointerView& view, UINT msg, WPARAM wParam,
                          LPARAM lParam, double now, std::vector<PointerOp>& ops, LRESULT& result);
// The hover index changed: what happens to the preview.
void OnHoverChanged(const PointerState& state, const PointerView& view, std::vector<PointerOp>& ops);

// Screen points the menus open at: the dock menu at the pointer's x and 8
// pixels (at scale 1) above the bar; an item menu above the icon's centre.
POINT DockMenuPoint(int32_t pointerScreenX, int32_t windowTop, float barTop, float scale);
POINT ItemMenuPoint(const RECT& iconScreen, float scale);

// Windows of an application, most recently active first, that still exist
// and are not minimized.
std::vector<HWND> NonMinimizedWindows(const std::vector<HWND>& windows);
// Those that still exist.
std::vector<HWND> ExistingWindows(const std::vector<HWND>& windows);

// SC_MINIMIZE to each window, posted.
void MinimizeWindows(const std::vector<HWND>& windows);
// Raises the windows from the least recently active to the most recent, so
// the most recent ends on top, then activates the first. Nothing for none.
void RaiseWindows(const std::vector<HWND>& windows, const std::function<void(HWND)>& activate);
// SC_CLOSE to each window that still exists, posted.
void CloseWindows(const std::vector<HWND>& windows);

}  // namespace DockInput
