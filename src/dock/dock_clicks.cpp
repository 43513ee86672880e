// The dock's input, clicks, context menus, custom icons and drag and drop:
// the Dock's side of the decisions in dock_input, dock_menus and dock_drop.
#include <windows.h>

#include <algorithm>

#include "base/log.h"
#include "base/owners.h"
#include "ui/popup_menu.h"
#include "base/util.h"
#include "desktop/window_tracker.h"
#include "desktop/app_identity.h"
#include "dock/dock.h"
#include "dock/dock_drop.h"
#include "dock/dock_input.h"
#include "dock/dock_menus.h"
#include "desktop/icon_cache.h"
#include "dock/preview.h"
#include "dock/recycle.h"
#include "plugins/plugins.h"

namespace {

constexpr const wchar_t* kRecycleBinFolder = L"shell:RecycleBinFolder";

DockInput::ItemKind KindOf(const DockItem& item) {
  // A plain numeric cast, so both enums must keep the same values for the same kinds; a kind added
  // to one alone would be misread by the input and menu decisions.
  return static_cast<DockInput::ItemKind>(static_cast<int32_t>(item.kind));
}

// Reduces the items to what the drag and drop decisions need. Slots keep the order of the items,
// so an index returned by those decisions can be used on the item list directly. The centre comes
// from the slot, for example slotX 100 and width 60 give 130.
std::vector<DockInput::Slot> SlotsOf(const std::vector<DockItem>& items) {
  std::vector<DockInput::Slot> slots;
  slots.reserve(items.size());
  for (const DockItem& i : items) {
    DockInput::Slot s;
    s.kind = KindOf(i);
    s.centre = i.slotX + i.slotWidth / 2;
    s.targetOpacity = i.targetOpacity;
    s.pinned = i.pinIndex >= 0;
    s.placeholder = i.key == L"drop:placeholder";
    slots.push_back(s);
  }
  return slots;
}

HWND ForegroundOfTracker() {
  const WindowTracker* t = Dock::Tracker();
  // The tracker's foreground window wins over the system's, which also lets a tracker set by a
  // test decide it. Without a tracker the system is asked.
  return t ? t->foreground : GetForegroundWindow();
}

// Runs a closure on the UI thread later, when the dock still lives.
void PostToDock(Dock* dock, std::function<void(Dock&)> fn) {
  // The raw dock pointer may be stale by the time the closure runs, so it is used after the token
  // check alone. A weak reference keeps the queued closure from prolonging the token's life.
  std::weak_ptr<bool> alive = dock->lifeToken;
  PostToUi([dock, alive, fn = std::move(fn)] {
    auto token = alive.lock();
    if (token && *token) fn(*dock);
  });
}

// What the drop target hands to the dock.
class DockDropAdapter : public DockDropSink {
 public:
  // Keeps a plain pointer to the dock and owns nothing. The target's sink must therefore be
  // cleared before the dock goes away, which RevokeDockDropTarget does.
  explicit DockDropAdapter(Dock* d) : dock(d) {}
  HWND DropWindow() override { return dock->hwnd; }
  void OnDragEnter(IDataObject* data, POINT pt, DWORD* effect) override;
  void OnDragOver(POINT pt, DWORD* effect) override;
  void OnDragLeave() override;
  void OnDrop(IDataObject* data, POINT pt, DWORD* effect) override;
  Dock* dock;
};

}  // namespace

// ---------------------------------------------------------------- window procedure

LRESULT Dock::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Pointer messages are decided outside the class: the state is copied in, the view supplies read
  // access to the dock, and the handler answers with a list of operations that are carried out in
  // order below.
  DockInput::PointerState st;
  st.tracking = tracking;
  st.pointerInside = pointerInside;
  st.mouseX = mouseX;
  st.hoverIndex = hoverIndex;
  st.pressedIndex = pressedIndex;
  st.pressPoint = pressPoint;
  st.dragging = dragging;
  st.leaveTime = leaveTime;

  DockInput::PointerView view;
  view.window = hwnd;
  view.scale = s;
  view.height = height;
  view.autohide = config.Autohide != 0;
  view.hidden = hidden;
  view.showPreviews = config.ShowPreviews != 0;
  view.previewVisible = IsPreviewVisible();
  view.popupOpen = PopupMenu::IsOpen();
  view.captureHeld = GetCapture() == hwnd;
  view.itemCount = static_cast<int32_t>(items.size());
  view.hitTest = [this](int32_t x, int32_t y) { return HitTest(x, y); };
  view.kindAt = [this](int32_t i) { return KindOf(items[i]); };
  view.hasVisibleWindows = [this](int32_t i) { return !VisibleWindows(i).empty(); };

  std::vector<DockInput::PointerOp> ops;
  LRESULT result = 0;
  // An unhandled message goes to the default procedure and the copied state is dropped, so the
  // members stay as they were.
  if (!DockInput::HandlePointerMessage(st, view, msg, wParam, lParam, NowSeconds(), ops, result))
    return DefaultProc(msg, wParam, lParam);

  // The state is written back before the operations run, because some of them change the same
  // members. BeginDrag reads pressPoint and resets hoverIndex and pressedIndex; a later copy would
  // undo that reset.
  tracking = st.tracking;
  pointerInside = st.pointerInside;
  mouseX = st.mouseX;
  hoverIndex = st.hoverIndex;
  pressedIndex = st.pressedIndex;
  pressPoint = st.pressPoint;
  leaveTime = st.leaveTime;
  // dragging follows BeginDrag and EndDrag below.
  for (const DockInput::PointerOp& op : ops) {
    using K = DockInput::PointerOpKind;
    switch (op.kind) {
      case K::SetCapture: SetCapture(hwnd); break;
      case K::ReleaseCapture: if (GetCapture() == hwnd) ReleaseCapture(); break;
      // Windows reports the leave once per request, so tracking has to be asked for again after
      // the pointer has left and come back.
      case K::TrackLeave: {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = hwnd;
        TrackMouseEvent(&tme);
        break;
      }
      case K::RefreshBin: RefreshBinState(); break;
      case K::ClosePopup: if (PopupMenu::IsOpen()) PopupMenu::Close(false); break;
      case K::StartLongPress: SetTimer(hwnd, DockInput::kLongPressTimer, DockInput::kLongPressMs, nullptr); break;
      case K::KillLongPress: KillTimer(hwnd, DockInput::kLongPressTimer); break;
      case K::StartPreviewTimer: SetTimer(hwnd, DockInput::kPreviewTimer, DockInput::kPreviewMs, nullptr); break;
      case K::KillPreviewTimer: KillTimer(hwnd, DockInput::kPreviewTimer); break;
      case K::ShowPreview:
        if (op.index >= 0 && op.index < static_cast<int32_t>(items.size()))
          ShowPreview(VisibleWindows(op.index), IconScreenRect(items[op.index]));
        break;
      case K::HidePreview: HidePreview(); break;
      case K::BeginDrag: BeginDrag(op.index); break;
      case K::DragMove: {
        dragPoint = op.point;
        DockInput::DragStepResult r =
            DockInput::DragStep(SlotsOf(items), dragIndex, op.point, barTop, s);
        inRemoveZone = r.inRemoveZone;
        // Over the remove zone the item keeps its place in the list. Elsewhere it moves to the new
        // slot and dragIndex follows it: dragged from 2 to 4, it is item 4 for the next step.
        if (!r.inRemoveZone && r.index != dragIndex) {
          DockInput::MoveElement(items, dragIndex, r.index);
          dragIndex = r.index;
        }
        layoutDirty = true;
        break;
      }
      case K::EndDrag: EndDrag(op.commit); break;
      case K::Click: Click(op.index); break;
      case K::MiddleClick: {
        const DockItem& item = items[op.index];
        DockInput::MiddleAction a = DockInput::DecideMiddleClick(KindOf(item), config.MiddleClick, item.running);
        switch (a) {
          // Posted rather than sent, so the UI thread does not wait while the application closes
          // or asks about unsaved work.
          case DockInput::MiddleAction::CloseWindow: PostMessageW(item.window, WM_SYSCOMMAND, SC_CLOSE, 0); break;
          case DockInput::MiddleAction::RestoreWindow: RequestRestore(item.window); break;
          case DockInput::MiddleAction::CloseAll: DockInput::CloseWindows(item.windows); break;
          case DockInput::MiddleAction::Launch: Launch(items[op.index], false); break;
          case DockInput::MiddleAction::LaunchBounce: Launch(items[op.index], true); break;
          case DockInput::MiddleAction::PluginMiddle: Plugins::Click(item.pluginId, "dock", item.itemId, "middle"); break;
          case DockInput::MiddleAction::None: break;
        }
        break;
      }
      case K::DockMenu: ShowDockMenu(); break;
      case K::ItemMenu: ShowItemMenu(op.index); break;
      case K::ApplyScale: UpdateScale(); ApplyConfig(); break;
      case K::LayoutDirty: layoutDirty = true; break;
      case K::MarkDirty: dirty = true; break;
    }
  }
  return result;
}

// Runs the hover decision outside a pointer message. The state is filled just with the hover index
// and drag flag and is not copied back; of the resulting operations, those for the preview and its
// timer are carried out.
void Dock::OnHoverChanged() {
  DockInput::PointerState st;
  st.hoverIndex = hoverIndex;
  st.dragging = dragging;
  DockInput::PointerView view;
  view.showPreviews = config.ShowPreviews != 0;
  view.previewVisible = IsPreviewVisible();
  view.itemCount = static_cast<int32_t>(items.size());
  view.kindAt = [this](int32_t i) { return KindOf(items[i]); };
  view.hasVisibleWindows = [this](int32_t i) { return !VisibleWindows(i).empty(); };
  std::vector<DockInput::PointerOp> ops;
  DockInput::OnHoverChanged(st, view, ops);
  for (const auto& op : ops) {
    using K = DockInput::PointerOpKind;
    if (op.kind == K::KillPreviewTimer) KillTimer(hwnd, DockInput::kPreviewTimer);
    if (op.kind == K::StartPreviewTimer) SetTimer(hwnd, DockInput::kPreviewTimer, DockInput::kPreviewMs, nullptr);
    if (op.kind == K::HidePreview) HidePreview();
    if (op.kind == K::ShowPreview) ShowPreview(VisibleWindows(op.index), IconScreenRect(items[op.index]));
  }
}

// ---------------------------------------------------------------- clicks

namespace {
// The dock keeps a plugin item's menu in its own records; the plugins host
// builds the popup from its own.
std::vector<Plugins::MenuEntry> PluginMenuOf(const std::vector<DockMenuEntry>& entries) {
  // Copies depth first: an entry's children are converted by the same function, and an entry
  // without children ends the recursion with an empty submenu.
  std::vector<Plugins::MenuEntry> out;
  out.reserve(entries.size());
  for (const DockMenuEntry& e : entries) {
    Plugins::MenuEntry m;
    m.id = e.id;
    m.text = e.text;
    m.separator = e.separator;
    m.enabled = e.enabled;
    m.checked = e.checked;
    m.submenu = PluginMenuOf(e.children);
    out.push_back(std::move(m));
  }
  return out;
}
}  // namespace

// Gathers what the decision needs about the item's windows, then performs the chosen action. The
// list of non-minimized windows is taken once and serves both the decision and the minimize or
// raise that follows, so with three windows, one of them minimized, the other two are acted on.
void Dock::Click(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(items.size())) return;
  DockItem& item = items[index];
  DockInput::AppClickState app;
  app.hasWindows = !item.windows.empty();
  std::vector<HWND> visible = DockInput::NonMinimizedWindows(item.windows);
  app.anyNonMinimized = !visible.empty();
  HWND fg = ForegroundOfTracker();
  // Searches the full window list of the item; with no foreground window the answer is false.
  app.ownsForeground = fg && std::find(item.windows.begin(), item.windows.end(), fg) != item.windows.end();
  switch (DockInput::DecideClick(KindOf(item), app, config.ClickActiveMinimizes != 0)) {
    case DockInput::ClickAction::Launch: Launch(item, true); break;
    case DockInput::ClickAction::RestoreFirst: RequestRestore(item.windows.front()); break;
    case DockInput::ClickAction::MinimizeAll: DockInput::MinimizeWindows(visible); break;
    case DockInput::ClickAction::RaiseAll: DockInput::RaiseWindows(visible, ActivateWindow); break;
    case DockInput::ClickAction::RestoreWindow: RequestRestore(item.window); break;
    case DockInput::ClickAction::OpenRecycleBin: LaunchAsync(kRecycleBinFolder, L"", L""); break;
    case DockInput::ClickAction::PluginClick: Plugins::Click(item.pluginId, "dock", item.itemId, "left"); break;
    case DockInput::ClickAction::None: break;
  }
}

void Dock::RefreshBinState() {
  bool full = false;
  // When the query fails the last known state stays. The cached bin image is thrown away just on a
  // real change between empty and full, before the repaint that needs the new one.
  if (!Recycle::QueryBinFull(full)) return;
  if (full == binFull) return;
  binFull = full;
  IconCache::Invalidate(kTrashIconSource);
  dirty = true;
}

// ---------------------------------------------------------------- item drag

void Dock::BeginDrag(int32_t index) {
  // The long press timer is stopped first, or it could still fire in the middle of the drag.
  KillTimer(hwnd, DockInput::kLongPressTimer);
  dragging = true;
  // dragIndex follows the item as it moves, while dragStartIndex keeps its origin for the decision
  // in EndDrag.
  dragIndex = dragStartIndex = index;
  inRemoveZone = false;
  hoverIndex = pressedIndex = -1;
  dragPoint = pressPoint;
  // Capture keeps mouse moves coming once the pointer is above the window, where an item is
  // dragged to be removed.
  if (GetCapture() != hwnd) SetCapture(hwnd);
  layoutDirty = true;
}

void Dock::EndDrag(bool commit) {
  if (!dragging) return;
  // The flag is cleared before the capture is released, since Windows sends WM_CAPTURECHANGED to
  // this window during that call; an EndDrag reached from there returns at once. The drag fields
  // are copied to locals and reset before the plan is carried out.
  dragging = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  int32_t index = dragIndex;
  bool remove = inRemoveZone;
  int32_t start = dragStartIndex;
  dragIndex = -1;
  dragStartIndex = -1;
  inRemoveZone = false;
  DockInput::EndDragPlan plan = DockInput::DecideEndDrag(commit, SlotsOf(items), index, start, remove);
  if (plan.unpin) items[index].pinIndex = -1;
  if (plan.pin) {
    // The new pin goes to the end of the list and the item is given that position: with three pins
    // already there, pinIndex becomes 3. This comes before SavePins, which takes no arguments and
    // works on the state as it stands.
    g_config.Pinned.push_back(PinnedAppFromItem(items[index]));
    items[index].pinIndex = static_cast<int32_t>(g_config.Pinned.size()) - 1;
  }
  if (plan.savePins) SavePins();
  rebuildAfterDrag = false;
  if (plan.rebuild) Rebuild();
}

// ---------------------------------------------------------------- menus

namespace {

// Finds the live item for a key held by a menu. Items whose target opacity is 0 are fading out and
// are passed over, so an entry does not act on an icon that is leaving; -1 means no match.
int32_t FindByKey(const std::vector<DockItem>& items, const std::wstring& key) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].key == key && items[i].targetOpacity > 0) return static_cast<int32_t>(i);
  return -1;
}

std::function<void()> MenuClosed(Dock* dock) {
  std::weak_ptr<bool> alive = dock->lifeToken;
  return [dock, alive] {
    auto token = alive.lock();
    if (!token || !*token) return;
    dock->menuOpen = false;
    // Restarts the autohide delay at the moment the menu closes. With a delay of 500 ms the dock
    // stays for another half second instead of sliding away together with the menu.
    dock->leaveTime = NowSeconds();
    dock->layoutDirty = true;
  };
}

}  // namespace

void Dock::ShowDockMenu() {
  POINT cursor{};
  GetCursorPos(&cursor);
  RECT wr{};
  GetWindowRect(hwnd, &wr);
  // Just the cursor's horizontal position is used; the height comes from the window's top edge and
  // the bar, so the menu sits by the bar wherever in it the click landed.
  POINT at = DockInput::DockMenuPoint(cursor.x, wr.top, barTop, s);
  // A snapshot for drawing the menu. The actions below read config again when a row is chosen.
  DockMenus::DockMenuState state{config.Autohide != 0, config.Magnification != 0, config.MinimizeEffect};
  std::weak_ptr<bool> alive = lifeToken;
  auto run = [this, alive](const DockMenus::Row& row) {
    auto token = alive.lock();
    if (!token || !*token) return;
    using A = DockMenus::Action;
    switch (row.action) {
      case A::ToggleAutohide:
      case A::ToggleMagnification: {
        bool autohide = row.action == A::ToggleAutohide;
        // The switch starts from the value in effect on this display and is stored under the
        // display's stable id, so other displays keep theirs. ApplyConfig then runs after the save
        // to bring the change into this dock.
        DockMenus::ApplyScreenWrite(
            g_config.ScreenSets,
            DockMenus::ToggleForDisplay(Config::StableDisplayId(screen), autohide ? L"Autohide" : L"Magnification",
                                        (autohide ? config.Autohide : config.Magnification) != 0));
        g_config.Save();
        ApplyConfig();
        if (settingsChanged) settingsChanged();
        break;
      }
      case A::SetMinimizeEffect:
        // The effect is set in the shared configuration rather than per display. This dock's own
        // copy is updated too, so that its next menu shows the new choice.
        g_config.MinimizeEffect = config.MinimizeEffect = row.value;
        g_config.Save();
        if (settingsChanged) settingsChanged();
        break;
      case A::OpenDockSettings:
        if (openSettings) openSettings(screen);
        break;
      default:
        break;
    }
  };
  PopupMenu::Show(DockMenus::ToMenuItems(DockMenus::BuildDockMenu(state), run), at, 3, MenuClosed(this));
  // Set after Show: should opening this menu close an earlier one of the dock, that one's
  // MenuClosed handler would clear the flag, and setting it sooner would lose it.
  menuOpen = true;
  layoutDirty = true;
}

void Dock::ShowItemMenu(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(items.size())) return;
  // The list may be rebuilt or reordered while the menu is open, so neither an index nor a
  // reference would hold. Actions that need the current item look it up by key in this copy.
  const DockItem item = items[index];  // the copy the entries act on
  DockMenus::ItemMenuInput in;
  in.kind = KindOf(item);
  in.name = item.name;
  in.pinned = item.pinIndex >= 0;
  in.running = item.running;
  in.exe = item.exe;
  in.target = item.target;
  in.iconKey = ItemIconKey(item);
  in.hasIconOverride = !in.iconKey.empty() && !g_config.IconOverride(in.iconKey).empty();
  // The high bit of GetKeyState tells that the key is down; the low bit is the toggle state and
  // must be masked off.
  in.shiftDown = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  in.binFull = binFull;
  in.window = item.window;
  in.pluginHasMenu = !item.menu.empty();
  HWND fg = ForegroundOfTracker();
  for (HWND w : item.windows) {
    DockMenus::MenuWindow mw;
    mw.hwnd = w;
    // A handle in the list may belong to a window that has closed meanwhile, so title and
    // minimized state are asked for existing windows alone.
    mw.exists = IsWindow(w) != 0;
    mw.title = mw.exists ? WindowTitle(w) : std::wstring();
    mw.minimized = mw.exists && IsIconic(w);
    mw.foreground = w == fg;
    in.windows.push_back(mw);
  }
  DockMenus::ItemMenuPlan plan = DockMenus::BuildItemMenu(in);
  // The plugin takes the right click itself here: no popup opens, so menuOpen must stay untouched.
  if (plan.sendPluginRightClick) {
    Plugins::Click(item.pluginId, "dock", item.itemId, "right");
    return;
  }
  if (plan.rows.empty()) return;

  std::weak_ptr<bool> alive = lifeToken;
  auto run = [this, alive, item](const DockMenus::Row& row) {
    auto token = alive.lock();
    if (!token || !*token) return;
    using A = DockMenus::Action;
    switch (row.action) {
      case A::OpenRecycleBin: LaunchAsync(kRecycleBinFolder, L"", L""); break;
      case A::EmptyRecycleBin: Recycle::EmptyBin(); RefreshBinState(); break;
      case A::RestoreWindow: RequestRestore(row.window); break;
      case A::CloseWindow: PostMessageW(row.window, WM_SYSCOMMAND, SC_CLOSE, 0); break;
      case A::ActivateWindow: ActivateWindow(row.window); break;
      case A::Unpin: {
        // If the item has gone since the menu opened, nothing is unpinned or saved, but the
        // rebuild still runs.
        int32_t i = FindByKey(items, item.key);
        if (i >= 0) {
          items[i].pinIndex = -1;
          SavePins();
        }
        Rebuild();
        break;
      }
      case A::Pin: {
        int32_t i = FindByKey(items, item.key);
        // The current item is preferred because it may have changed since the menu opened; the
        // copy steps in when it has gone, so pinning still works after the application has quit.
        g_config.Pinned.push_back(PinnedAppFromItem(i >= 0 ? items[i] : item));
        config.Pinned = g_config.Pinned;
        g_config.Save();
        // Posted so that the hook runs after this handler has finished its own rebuild. It is
        // tested again at that time, since it may have been cleared in between.
        if (pinsChanged) PostToDock(this, [](Dock& d) { if (d.pinsChanged) d.pinsChanged(); });
        Rebuild();
        break;
      }
      case A::RevealInExplorer: RevealInExplorer(row.path); break;
      case A::ChangeIcon: {
        std::wstring key = ItemIconKey(item);
        // Posted so that the file dialog opens after the menu callback has returned. The key alone
        // is carried along, which stays meaningful if the items are rebuilt.
        PostToDock(this, [key](Dock& d) { d.ChangeItemIcon(key); });
        break;
      }
      case A::RestoreIcon: {
        std::wstring key = ItemIconKey(item);
        // The old path has to be read before the override is replaced, as it names the file to
        // delete. Deletion waits until after the save, so the stored configuration does not point
        // to a file already removed.
        std::wstring previous = g_config.IconOverride(key);
        g_config.SetIconOverride(key, L"");
        config.Icons = g_config.Icons;
        g_config.Save();
        DockMenus::DeleteOwnedIcon(previous, Config::DataDir());
        PostToDock(this, [](Dock& d) { if (d.pinsChanged) d.pinsChanged(); });
        Rebuild();
        break;
      }
      case A::NewWindow:
      case A::Open: {
        int32_t i = FindByKey(items, item.key);
        // Open bounces the icon and NewWindow does not. Launch takes the item by reference, so it
        // needs the one in the list and not the menu's copy.
        if (i >= 0) Launch(items[i], row.action == A::Open);
        break;
      }
      // This and the next two entries act on the windows known when the menu opened; one opened
      // since is left alone. Which of them are minimized is judged afresh when the row is chosen.
      case A::ShowAllWindows: DockInput::RaiseWindows(DockInput::NonMinimizedWindows(item.windows), ActivateWindow); break;
      case A::Hide: DockInput::MinimizeWindows(DockInput::NonMinimizedWindows(item.windows)); break;
      case A::Quit: DockInput::CloseWindows(item.windows); break;
      case A::ForceQuit: {
        std::vector<DockMenus::WindowProcess> procs;
        // Closed windows are filtered out first, because a process cannot be found from a handle
        // that no longer exists.
        for (HWND w : DockInput::ExistingWindows(item.windows)) procs.push_back(DockMenus::WindowProcessOf(w));
        DockMenus::TerminateProcesses(DockMenus::ForceQuitTargets(procs, GetCurrentProcessId()));
        break;
      }
      case A::ConfigureQuorvane:
        if (openSettings) openSettings(screen);
        break;
      default:
        break;
    }
  };
  POINT at = DockInput::ItemMenuPoint(IconScreenRect(items[index]), s);
  // Stays empty for other kinds of item. For a plugin item the builder owns its copy of the item,
  // so it does not depend on the dock's list.
  std::function<std::vector<MenuItem>()> pluginEntries;
  if (item.kind == DockItemKind::PluginItem)
    pluginEntries = [item] { return Plugins::BuildMenu(item.pluginId, "dock", item.itemId, PluginMenuOf(item.menu)); };
  PopupMenu::Show(DockMenus::ToMenuItems(plan.rows, run, pluginEntries), at, 3, MenuClosed(this));
  menuOpen = true;
  layoutDirty = true;
}

void Dock::ChangeItemIcon(const std::wstring& key) {
  if (key.empty()) return;
  std::wstring chosen;
  if (!DockMenus::PickIconFile(chosen)) return;
  // The icon is installed before the configuration changes, so a failure or a cancelled dialog
  // leaves the previous override in force.
  DockMenus::IconInstall r =
      DockMenus::InstallCustomIcon(key, chosen, Config::DataDir(), g_config.IconOverride(key), GetTickCount64());
  if (!r.ok) {
    if (LogEnabled()) Log(L"icon copy failed (%lu): %ls", r.error, chosen.c_str());
    return;
  }
  g_config.SetIconOverride(key, r.path);
  config.Icons = g_config.Icons;
  g_config.Save();
  PostToDock(this, [](Dock& d) { if (d.pinsChanged) d.pinsChanged(); });
  Rebuild();
}

// ---------------------------------------------------------------- drag and drop from other programs

namespace {

DockDrop::DropHover HoverOf(const Dock& d, int32_t index) {
  DockDrop::DropHover h;
  // An index outside the list, such as -1 from a failed hit test, yields the default hover, which
  // means no item.
  if (index < 0 || index >= static_cast<int32_t>(d.items.size())) return h;
  h.onItem = true;
  h.kind = KindOf(d.items[index]);
  h.hasTarget = d.items[index].kind == DockItemKind::App && !d.items[index].target.empty();
  return h;
}

void DockDropAdapter::OnDragEnter(IDataObject* data, POINT pt, DWORD* effect) {
  // The data is parsed once on entry and kept in the dock, since OLE calls OnDragOver again and
  // again while the drag lasts.
  DockDrop::ParseDrop(data, dock->dropFiles, dock->dropApps, nullptr);
  HidePreview();
  OnDragOver(pt, effect);
}

void DockDropAdapter::OnDragOver(POINT pt, DWORD* effect) {
  Dock& d = *dock;
  // OLE uses the effect both ways: on entry it holds what the source allows, so it must be read
  // before the answer overwrites it.
  DWORD allowed = *effect;
  ScreenToClient(d.hwnd, &pt);
  // The window gets no ordinary mouse messages during an OLE drag, so the pointer state that
  // hovering and autohide depend on is set by hand.
  d.pointerInside = true;
  d.mouseX = static_cast<float>(pt.x);
  d.hoverIndex = d.HitTest(pt.x, pt.y);
  d.layoutDirty = true;
  DockDrop::DropHover h = HoverOf(d, d.hoverIndex);
  bool overTrash = h.onItem && h.kind == DockInput::ItemKind::Trash;
  int32_t gap = DockDrop::DropGap(SlotsOf(d.items), static_cast<float>(pt.x), overTrash, !d.dropApps.empty());
  // Rebuilding just when the gap changes spares the work on other moves. The list and the
  // positions may then differ from those hit-tested above, so the layout is updated at once and
  // the hover found again; the old index could name another item.
  if (gap != d.dropGap) {
    d.dropGap = gap;
    d.Rebuild();
    d.UpdateLayout();
    d.hoverIndex = d.HitTest(pt.x, pt.y);
    h = HoverOf(d, d.hoverIndex);
  }
  *effect = DockDrop::DropEffect(allowed, h, gap, !d.dropFiles.empty());
}

void DockDropAdapter::OnDragLeave() {
  Dock& d = *dock;
  d.dropFiles.clear();
  d.dropApps.clear();
  d.pointerInside = false;
  d.hoverIndex = -1;
  d.leaveTime = NowSeconds();
  // The rebuild is needed just when a gap was open; clearing dropGap first lets it close.
  if (d.dropGap >= 0) {
    d.dropGap = -1;
    d.Rebuild();
  }
  d.layoutDirty = true;
}

void DockDropAdapter::OnDrop(IDataObject* data, POINT pt, DWORD* effect) {
  Dock& d = *dock;
  if (d.dropFiles.empty() && d.dropApps.empty()) DockDrop::ParseDrop(data, d.dropFiles, d.dropApps, nullptr);
  // Refreshes hover, gap and effect for the final point, which may differ from the last move. The
  // results are then copied to locals before the drop state is cleared.
  OnDragOver(pt, effect);
  int32_t hovered = d.hoverIndex;
  DockDrop::DropHover h = HoverOf(d, hovered);
  std::wstring target = h.hasTarget ? d.items[hovered].target : std::wstring();
  std::vector<std::wstring> files = d.dropFiles;
  std::vector<PinnedApp> apps = d.dropApps;
  // Worked out while the placeholder is still among the items, as its slot marks where the pins
  // go. Without a gap the position is -1.
  int32_t pinAt = d.dropGap >= 0 ? DockDrop::DropPinPosition(SlotsOf(d.items)) : -1;
  d.dropFiles.clear();
  d.dropApps.clear();
  d.pointerInside = false;
  d.dropGap = -1;
  d.leaveTime = NowSeconds();
  DockDrop::DropOutcome out = DockDrop::DecideDrop(h, target, files, apps.size(), pinAt);
  switch (out.kind) {
    case DockDrop::DropOutcome::Recycle:
      // A source told "moved" deletes its own copies: only files that did
      // reach the bin may be reported so.
      if (!Recycle::RecycleFiles(files)) *effect = DROPEFFECT_NONE;
      d.RefreshBinState();
      break;
    case DockDrop::DropOutcome::OpenWith:
      LaunchAsync(out.target, out.parameters, L"");
      break;
    case DockDrop::DropOutcome::Pin:
      DockDrop::InsertDroppedPins(g_config.Pinned, apps, out.pinPosition,
                                  std::function<PinnedApp(const PinnedApp&)>([](const PinnedApp& a) { return a; }));
      // The dock's own copy of the pins is brought up to date before the rebuild at the end, while
      // the hook is posted and runs later.
      d.config.Pinned = g_config.Pinned;
      g_config.Save();
      PostToDock(&d, [](Dock& dd) { if (dd.pinsChanged) dd.pinsChanged(); });
      break;
    case DockDrop::DropOutcome::None:
      *effect = DROPEFFECT_NONE;
      break;
  }
  // Runs whatever the outcome, with dropGap already reset, so the gap closes even when nothing was
  // accepted.
  d.Rebuild();
}

}  // namespace

bool RegisterDockDropTarget(Dock& d) {
  Microsoft::WRL::ComPtr<DockDropTarget> t = AdoptCom(new DockDropTarget(nullptr));
  // The target owns the adapter, which points back to the dock. If registration fails the sink is
  // cleared and the local pointer gives up the last reference; on success OLE holds one of its own
  // beside the dock's.
  t->AdoptSink(std::make_unique<DockDropAdapter>(&d));
  if (FAILED(RegisterDragDrop(d.hwnd, t.Get()))) {
    if (LogEnabled()) Log(L"dock: no drop target on %ls", d.screen.c_str());
    t->SetSink(nullptr);
    return false;
  }
  d.dropTarget = t.Detach();  // the dock's reference, given back in RevokeDockDropTarget
  return true;
}

void RevokeDockDropTarget(Dock& d) {
  if (!d.dropTarget) return;
  // OLE is told first, while the window still exists, so that it makes no more calls and gives up
  // its reference. Clearing the sink then cuts the link to the dock in case something else still
  // holds the target. The null left in dropTarget makes a second call harmless.
  RevokeDragDrop(d.hwnd);
  Microsoft::WRL::ComPtr<DockDropTarget> t = AdoptCom(std::exchange(d.dropTarget, nullptr));
  t->SetSink(nullptr);
}
