/*
 * Runs the dock of one display: turns pins, tracked windows and plugin items into icons, lays them
 * out and moves them frame by frame. Rebuild merges a fresh item list into the shown one, Animate
 * steps fading, magnification and hiding, and UpdateLayout derives the bar, label, window region,
 * thumbnails and backdrop from the result. layoutDirty asks for a new layout, dirty for a repaint.
 * The docks share a registry and g_config, of which each keeps its own copy for its display.
 * Create has to come first, as much of the rest does nothing without a window.
 */
#include "dock/dock.h"

#include <dwmapi.h>

#include <algorithm>
#include <cmath>

#include "desktop/shell_state.h"
#include "gfx/gfx.h"
#include "base/log.h"
#include "base/owners.h"
#include "ui/popup_menu.h"
#include "base/util.h"
#include "desktop/window_tracker.h"
#include "desktop/app_identity.h"
#include "dock/dock_anim.h"
#include "dock/genie.h"
#include "dock/preview.h"
#include "dock/thumbnail.h"
#include "plugins/plugins.h"

namespace {

const WindowTracker* g_trackerForTest = nullptr;
bool g_trackerOverridden = false;

// A null handle, or one whose display is gone, falls back to the primary display, so a dock still
// has a place to go.
RECT MonitorRectOf(HMONITOR monitor) {
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (monitor && GetMonitorInfoW(monitor, &mi)) return mi.rcMonitor;
  return PrimaryMonitorRect();
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

LRESULT CALLBACK DockBlurWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      // GDI black leaves the alpha at zero, so a material applied to the window shows through.
      FillRect(reinterpret_cast<HDC>(wParam), &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      return 1;
    }
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCHITTEST:
      // Hit testing goes on to the window beneath in the same thread, so the backdrop does not
      // take clicks meant for the dock.
      return HTTRANSPARENT;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// The geometry a paint depends on, to tell whether a layout changed anything.
std::vector<float> Geometry(const std::vector<DockItem>& items) {
  // Five floats per item in list order, compared exactly, so even a tiny move counts as a change.
  std::vector<float> g;
  g.reserve(items.size() * 5);
  for (const DockItem& i : items) {
    g.push_back(i.slotX);
    g.push_back(i.slotWidth);
    g.push_back(i.iconSize);
    g.push_back(i.iconX);
    g.push_back(i.iconY);
  }
  return g;
}

}  // namespace

// ---------------------------------------------------------------- registry

std::vector<Dock*>& Dock::AllDocks() {
  // Built on first use, so it exists whenever a dock registers. It holds plain pointers and owns
  // nothing: the destructor has to take its dock out.
  static std::vector<Dock*> all;
  return all;
}

const WindowTracker* Dock::Tracker() {
  if (g_trackerOverridden) return g_trackerForTest;
  return ShellTracker();
}

// Null ends the override, and Tracker() returns the shell's tracker again.
void Dock::SetTrackerForTest(const WindowTracker* tracker) {
  g_trackerForTest = tracker;
  g_trackerOverridden = tracker != nullptr;
}

void Dock::SortRegistry(const std::vector<Dock*>& order) {
  auto& all = AllDocks();
  std::vector<const void*> registered(all.begin(), all.end());
  std::vector<const void*> wanted(order.begin(), order.end());
  std::vector<Dock*> sorted;
  for (const void* p : SortedRegistry(registered, wanted))
    sorted.push_back(const_cast<Dock*>(static_cast<const Dock*>(p)));
  all = std::move(sorted);
}

bool Dock::ClaimsMonitor(HMONITOR m) const {
  std::vector<DockClaimInfo> docks;
  for (const Dock* d : AllDocks()) docks.push_back({d, d->config.DockEnabled != 0, d->monitor});
  return ClaimsMonitorIn(docks, this, m);
}

// ---------------------------------------------------------------- life

Dock::~Dock() {
  // Leaves the registry first, so that no other dock weighs this one when monitors are claimed.
  // After that lifeToken turns false, which stops closures already posted to the UI thread.
  auto& all = AllDocks();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  *lifeToken = false;
  // Thumbnails are drawn into the dock window, so they are let go while it still exists; Destroy
  // comes last.
  for (DockItem& item : items) UnregisterThumbnail(item.thumbnail);
  if (backdrop) DestroyWindow(backdrop);
  backdrop = nullptr;
  appBar.Destroy();
  RevokeDockDropTarget(*this);
  Destroy();
}

bool Dock::Create(Genie* effects, const std::wstring& screenName) {
  auto& all = AllDocks();
  // The search keeps a second Create from listing the dock twice. A dock whose window cannot be
  // created below is listed all the same.
  if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
  genie = effects;
  screen = screenName;
  config = Config::ForDisplay(g_config, screen);
  monitor = MonitorFromDeviceName(screen);
  // During the intro hold the dock starts fully slid away (1 is hidden, 0 is out) and Animate
  // brings it in.
  if (NowSeconds() < IntroHoldUntil) hidden = 1;

  RECT mon = MonitorRectOf(monitor);
  // The height of 100 is provisional: ApplyConfig works out the real one from the metrics and
  // moves the window.
  if (!SurfaceWindow::Create(L"Quorvane.Dock", L"Dock", WS_POPUP,
                             WS_EX_NOACTIVATE | WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                             mon.left, mon.bottom - 100, mon.right - mon.left, 100)) {
    Log(L"dock: cannot create the window on %ls (error %lu)", screen.c_str(), GetLastError());
    return false;
  }
  RegisterDockDropTarget(*this);

  // The static initialiser registers the class once for all docks. A class that already exists
  // counts as success, since it can be used just as well.
  static const bool blurClass = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &DockBlurWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Quorvane.DockBlur";
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  // Starts as a hidden window of one pixel. UpdateBackdrop gives it its size and shows it once
  // there is a bar to sit under.
  if (blurClass)
    backdrop = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"Quorvane.DockBlur", L"",
                               WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (backdrop && IsWindows11()) SetCornerPreference(backdrop, true);

  appBar.onFullscreen = [this](bool full) {
    if (fullscreenNotice) fullscreenNotice(full);
  };

  ApplyConfig();
  Rebuild();
  // Items present at creation start at their final opacity instead of fading in one by one.
  for (DockItem& item : items) item.opacity = item.targetOpacity;
  ShowWindow(hwnd, config.DockEnabled ? SW_SHOWNOACTIVATE : SW_HIDE);
  UpdateLayout();
  if (LogEnabled()) Log(L"dock: created on %ls, %d item(s)", screen.c_str(), static_cast<int>(items.size()));
  return true;
}

// ---------------------------------------------------------------- config and metrics

void Dock::ComputeMetrics() {
  UpdateScale();
  DockMetricsInput in;
  in.IconSize = config.IconSize;
  in.MagnifiedSize = config.MagnifiedSize;
  in.Magnification = config.Magnification != 0;
  in.DockMargin = config.DockMargin;
  in.IconSpacing = config.IconSpacing;
  // configured keeps the metrics the settings ask for, and RefitMetrics starts from it each time.
  // Fitting the already shrunk values instead would leave the icons small after items have gone.
  configured = ComputeDockMetrics(in, s);
  RefitMetrics();
}

// CurrentMetrics is the reverse of this. A new metric has to be added to both, or layouts would
// work with its default value.
void Dock::ApplyMetrics(const DockMetrics& m) {
  baseSize = m.baseSize;
  maxSize = m.maxSize;
  padTop = m.padTop;
  padBottom = m.padBottom;
  margin = m.margin;
  barHeight = m.barHeight;
  sidePad = m.sidePad;
  spacing = m.spacing;
}

DockMetrics Dock::CurrentMetrics() const {
  DockMetrics m;
  m.baseSize = baseSize;
  m.maxSize = maxSize;
  m.padTop = padTop;
  m.padBottom = padBottom;
  m.margin = margin;
  m.barHeight = barHeight;
  m.sidePad = sidePad;
  m.spacing = spacing;
  return m;
}

void Dock::RefitMetrics() {
  // A bar wider than the display would leave items out of reach: only then
  // the icons shrink, all alike.
  DockMetrics fit = FitMetricsToWidth(configured, items, static_cast<float>(width));
  if (fit.baseSize != baseSize) layoutDirty = true;
  ApplyMetrics(fit);
}

void Dock::ApplyConfig() {
  if (!hwnd) return;
  config = Config::ForDisplay(g_config, screen);
  // Looked up again by device name, because a monitor handle can go stale when the displays
  // change.
  monitor = MonitorFromDeviceName(screen);
  RECT mon = MonitorRectOf(monitor);
  const int w = mon.right - mon.left;
  const int h = DockWindowHeight(ComputeDockMetrics(
                                     DockMetricsInput{config.IconSize, config.MagnifiedSize,
                                                      config.Magnification != 0, config.DockMargin,
                                                      config.IconSpacing},
                                     s),
                                 s);
  SetPos(mon.left, mon.bottom - h, w, h, HWND_TOPMOST);
  ComputeMetrics();
  // The scale may have changed with the move: size again from the new metrics.
  const int h2 = DockWindowHeight(configured, s);
  if (h2 != height) SetPos(mon.left, mon.bottom - h2, w, h2, HWND_TOPMOST);

  const bool applied = backdrop && ApplyBackdrop(backdrop, BackdropMode(), Gfx::Get().dark);
  // Static, so the missing material is logged once for the whole process and not by every dock at
  // every settings change.
  static bool reportedMissing = false;
  if (!applied && BackdropMode() != 0 && !reportedMissing) {
    reportedMissing = true;
    Log(L"dock: the backdrop material is not available, the bar is drawn without it");
  }
  backdropApplied = applied;
  if (!backdropApplied && backdrop) ShowWindow(backdrop, SW_HIDE);

  // Forced, so that a change of settings gives a refused reservation another try even when the
  // strip is the same.
  ReserveEdge(true);
  if (!appBar.onFullscreen)
    appBar.onFullscreen = [this](bool full) {
      if (fullscreenNotice) fullscreenNotice(full);
    };

  if (config.DockEnabled && !fullscreenHidden)
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  else
    ShowWindow(hwnd, SW_HIDE);
  if ((!config.DockEnabled || fullscreenHidden) && backdrop) ShowWindow(backdrop, SW_HIDE);

  // Forgetting the cached rectangles keeps UpdateRegion and UpdateBackdrop from taking the next
  // layout for unchanged and skipping their window calls.
  backdropRect = RECT{};
  regionRect = RECT{};
  Rebuild();
  layoutDirty = true;
  dirty = true;
}

void Dock::ReserveEdge(bool always) {
  if (!hwnd) return;
  // Stays 0 when the dock is off, hides itself or may not reserve space. Otherwise a bar 70 high
  // with a margin of 8 asks for 78 pixels.
  int32_t thickness = 0;
  if (config.DockEnabled && config.ReserveSpace && !config.Autohide)
    thickness = static_cast<int32_t>(barHeight + margin);
  const RECT mon = MonitorRectOf(monitor);
  // Rebuilds come with every window change: they ask again only when the
  // strip itself changed, so that a refused registration is not retried on
  // each of them.
  if (!always && thickness == reserveAsked && SameRect(mon, reserveRectAsked)) return;
  reserveAsked = thickness;
  reserveRectAsked = mon;
  appBar.Reserve(ABE_BOTTOM, mon, thickness);
}

// ---------------------------------------------------------------- rebuilding

namespace {
// Calls itself for each submenu, so nested menus keep their depth; an entry without a submenu ends
// the descent.
std::vector<DockMenuEntry> DockMenuOf(const std::vector<Plugins::MenuEntry>& entries) {
  std::vector<DockMenuEntry> out;
  out.reserve(entries.size());
  for (const Plugins::MenuEntry& e : entries) {
    DockMenuEntry d;
    d.separator = e.separator;
    d.id = e.id;
    d.text = e.text;
    d.enabled = e.enabled;
    d.checked = e.checked;
    d.children = DockMenuOf(e.submenu);
    out.push_back(std::move(d));
  }
  return out;
}
}  // namespace

// Copies pins, windows and plugin items into plain records and adds callbacks for what has to be
// looked up. The callbacks hold this and the address of config, so the result must not outlive the
// dock; Rebuild uses it up at once.
DockRebuildInput Dock::RebuildInput() const {
  DockRebuildInput in;
  for (const PinnedApp& p : config.Pinned) in.pins.push_back(DockPin{p.target, p.args, p.exe, p.aumid, p.name});
  if (const WindowTracker* t = Tracker()) {
    for (const WindowInfo& w : t->windows) {
      DockWindowInfo d;
      d.hwnd = w.hwnd;
      d.title = w.title;
      d.exe = w.identity.exePath;
      d.aumid = w.identity.aumid;
      d.appKey = w.identity.key;
      d.minimized = w.minimized;
      d.monitor = w.monitor;
      d.activation = w.activation;
      in.windows.push_back(std::move(d));
    }
  }
  for (const PluginItem& p : Plugins::DockItems()) {
    DockPluginInfo d;
    d.pluginId = p.plugin;
    d.itemId = p.id;
    d.name = p.text;
    d.glyph = p.icon;
    d.image = p.image;
    d.badge = p.note;
    d.hasColour = p.hasColor;
    d.colour[0] = p.color.r;
    d.colour[1] = p.color.g;
    d.colour[2] = p.color.b;
    d.colour[3] = p.color.a;
    d.menu = DockMenuOf(p.menu);
    in.plugins.push_back(std::move(d));
  }
  in.perMonitorApps = config.PerMonitorApps != 0;
  in.minimizeToAppIcon = config.MinimizeToAppIcon != 0;
  in.showTrash = config.ShowTrash != 0;
  in.hasMonitor = monitor != nullptr;
  in.dropGap = dropGap;
  in.claims = [this](HMONITOR m) { return ClaimsMonitor(m); };
  in.displayName = [](const std::wstring& exe, const std::wstring& aumid) { return ShellDisplayName(exe, aumid); };
  in.iconSource = [](const std::wstring& exe, const std::wstring& aumid) { return AppsFolderTarget(exe, aumid); };
  // Prefers the tracker's current record of the window. If the window has left the list, or there
  // is no tracker, the identity is put together from the fields copied above.
  in.launchTarget = [t = Tracker()](const DockWindowInfo& w) {
    if (t)
      if (const WindowInfo* info = t->Find(w.hwnd)) return PinnedAppFromWindow(info->identity).target;
    AppIdentity id;
    id.exePath = w.exe;
    id.aumid = w.aumid;
    id.key = w.appKey;
    return PinnedAppFromWindow(id).target;
  };
  const Config* cfg = &config;
  in.customIcon = [cfg](const DockItem& item) {
    std::wstring path = cfg->IconOverride(DockItemIconKey(item));
    // An override whose file no longer exists is treated like no override, so the item keeps its
    // ordinary icon.
    if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return std::wstring();
    return path;
  };
  return in;
}

// Applies the same test as the customIcon callback in RebuildInput, but to an item that already
// exists. Without a usable file its iconSource stays as it is.
void ApplyCustomIcon(DockItem& item, const Config& config) {
  std::wstring path = config.IconOverride(DockItemIconKey(item));
  if (!path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) item.iconSource = path;
}

PinnedApp PinnedAppFromItem(const DockItem& item) {
  PinnedApp p;
  p.target = item.target;
  p.args = item.args;
  p.exe = item.exe;
  p.aumid = item.aumid;
  // The two identifying fields are lower-cased so that pins match whatever case they came in.
  // Target and arguments keep theirs, as they are handed on for launching.
  if (!p.exe.empty()) CharLowerBuffW(p.exe.data(), static_cast<DWORD>(p.exe.size()));
  if (!p.aumid.empty()) CharLowerBuffW(p.aumid.data(), static_cast<DWORD>(p.aumid.size()));
  p.name = item.name;
  return p;
}

// The handles date from the last rebuild, so windows closed since then are dropped here. Unlike
// VisibleWindows this also returns windows that are hidden without being minimized.
std::vector<HWND> NonMinimizedWindows(const DockItem& item) {
  std::vector<HWND> v;
  for (HWND w : item.windows)
    if (IsWindow(w) && !IsIconic(w)) v.push_back(w);
  return v;
}

std::vector<HWND> Dock::VisibleWindows(int32_t index) const {
  std::vector<HWND> v;
  // Takes the -1 that hoverIndex and dragIndex use for no item, and answers with an empty list.
  if (index < 0 || index >= static_cast<int32_t>(items.size())) return v;
  const DockItem& item = items[index];
  if (item.kind != DockItemKind::App) return v;
  for (HWND w : item.windows)
    if (IsWindow(w) && IsWindowVisible(w) && !IsIconic(w)) v.push_back(w);
  return v;
}

void Dock::Rebuild() {
  // With no tracker the window list is unknown, so the present items stay instead of losing their
  // windows.
  if (!Tracker()) return;
  switch (DecideRebuild(inRebuild, inPaint, dragging)) {
    case RebuildGate::PostLater:
      // However many requests arrive during a rebuild or paint, one posted call serves them all,
      // because it reads the state afresh when it runs.
      if (!rebuildQueued) {
        rebuildQueued = true;
        // The closure must not keep the dock alive or trust this. An expired token means the dock
        // is gone, a false one that its destructor has begun.
        std::weak_ptr<bool> alive = lifeToken;
        PostToUi([this, alive] {
          auto token = alive.lock();
          if (!token || !*token) return;
          rebuildQueued = false;
          Rebuild();
        });
      }
      return;
    case RebuildGate::AfterDrag:
      // Rebuilding now would put the dragged icon back in its pinned place.
      rebuildAfterDrag = true;
      return;
    case RebuildGate::RunNow:
      break;
  }
  inRebuild = true;
  // The pinned list and the custom icons are the same on every display: any
  // dock may have changed them since this one last looked, and a dock that
  // kept its own copy would show an old list and save it back over the new.
  config.Pinned = g_config.Pinned;
  config.Icons = g_config.Icons;
  std::vector<DockItem> next = BuildDockItems(RebuildInput());
  // The merge can shift every index, so the dragged item is remembered by key and found again
  // afterwards. If it has vanished, the drag ends.
  std::wstring dragKey;
  if (dragging && dragIndex >= 0 && dragIndex < static_cast<int32_t>(items.size())) dragKey = items[dragIndex].key;
  std::vector<DockItem> merged = MergeDockItems(items, std::move(next), dragKey);

  // Live thumbnails of minimized windows: one per window, kept across
  // rebuilds (the merge hands it over) and by a vanishing item until it is
  // removed; any other item lets its thumbnail go.
  for (DockItem& item : merged) {
    if (item.targetOpacity <= 0) continue;
    bool wants = item.kind == DockItemKind::MinimizedWindow && config.MinimizedThumbs && IsWindow(item.window);
    if (wants && !item.thumbnail)
      item.thumbnail = RegisterThumbnail(hwnd, item.window);
    else if (!wants)
      UnregisterThumbnail(item.thumbnail);
  }
  // The merge has moved the kept thumbnails over, so what the old items still hold is no longer
  // wanted. This has to come before items is replaced, which would lose the handles.
  for (DockItem& old : items) UnregisterThumbnail(old.thumbnail);

  items = std::move(merged);
  if (dragging) {
    dragIndex = FindItemByKey(items, dragKey);
    if (dragIndex < 0) EndDrag(false);
  }
  // Both indexes refer to the old list and could now point at another icon.
  hoverIndex = -1;
  pressedIndex = -1;
  // Nobody sees a hidden dock fade, so vanishing items go at once.
  if (!hwnd || !IsWindowVisible(hwnd)) RemoveFaded(true);
  // The fit depends on which items there are, so it follows the removal and comes before the
  // reservation, which uses the new bar height.
  RefitMetrics();
  // A crowded bar shrinks its icons: the strip kept free follows the bar.
  ReserveEdge(false);
  layoutDirty = true;
  dirty = true;
  inRebuild = false;
}

void Dock::RemoveFaded(bool all) {
  std::wstring dragKey;
  if (dragging && dragIndex >= 0 && dragIndex < static_cast<int32_t>(items.size())) dragKey = items[dragIndex].key;
  // The removed items are handed back so that their thumbnails can be unregistered; just dropping
  // them would leave those registered with the system.
  std::vector<DockItem> removed = RemoveFadedItems(items, all);
  if (removed.empty()) return;
  for (DockItem& item : removed) UnregisterThumbnail(item.thumbnail);
  hoverIndex = -1;
  pressedIndex = -1;
  if (dragging) {
    dragIndex = FindItemByKey(items, dragKey);
    if (dragIndex < 0) EndDrag(false);
  }
  layoutDirty = true;
}

// The order of the icons on the bar becomes the order of the pins, which is how a rearranged dock
// is saved. Unpinned icons and those fading out are left out.
void Dock::SavePins() {
  std::vector<PinnedApp> pins;
  for (const DockItem& item : items)
    if (item.kind == DockItemKind::App && item.targetOpacity > 0 && item.pinIndex >= 0)
      pins.push_back(PinnedAppFromItem(item));
  g_config.Pinned = pins;
  config.Pinned = pins;
  g_config.Save();
  if (pinsChanged) {
    // The notice is posted, so its handler runs after the caller has finished with items. By then
    // the dock may be gone or the handler cleared, hence both tests.
    std::weak_ptr<bool> alive = lifeToken;
    PostToUi([this, alive] {
      auto token = alive.lock();
      if (token && *token && pinsChanged) pinsChanged();
    });
  }
}

// ---------------------------------------------------------------- layout

DockLayoutInput Dock::LayoutInput(bool useTarget, float amount, float pointerX, float slide) const {
  DockLayoutInput in;
  in.m = CurrentMetrics();
  in.W = static_cast<float>(width);
  in.H = static_cast<float>(height);
  in.useTarget = useTarget;
  in.amount = amount;
  in.pointerX = pointerX;
  in.slide = slide;
  in.dragging = dragging;
  in.inRemoveZone = inRemoveZone;
  in.dragIndex = dragIndex;
  return in;
}

// Changes only the list passed in, which lets GetIconRect lay out a copy without moving the icons
// on screen.
void Dock::Layout(bool useTarget, std::vector<DockItem>& list, float amount, float pointerX, float slide) const {
  LayoutDockItems(LayoutInput(useTarget, amount, pointerX, slide), list);
}

// Bar, margin and four scaled pixels, times the hidden share. With a bar of 70, a margin of 8 and
// a scale of 1 that is 82 when fully hidden and 41 halfway.
float Dock::SlideOffset() const { return (barHeight + margin + 4 * s) * hidden; }

// Only ever extends the time: with five seconds left, a request for two changes nothing.
void Dock::ShowUntil(double seconds) { showUntil = std::max(showUntil, NowSeconds() + seconds); }

void Dock::UpdateLayout() {
  // The old geometry is copied before anything is overwritten, for the comparison at the end.
  const std::vector<float> before = Geometry(items);
  const float oldBar[4] = {barLeft, barTop, barRight, barBottom};
  const std::wstring oldLabel = label;
  const float oldLabelRect[4] = {labelRect[0], labelRect[1], labelRect[2], labelRect[3]};
  const RECT oldRegion = regionRect;

  const float slide = SlideOffset();
  Layout(false, items, magnify, mouseX, slide);
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  DockRectF bar = ComputeBarRect(CurrentMetrics(), items, W, H, slide);
  barLeft = bar.left;
  barTop = bar.top;
  barRight = bar.right;
  barBottom = bar.bottom;

  // An empty text means no label. labelRect keeps its last values then, so UpdateRegion goes by
  // the text and not by the rectangle.
  label.clear();
  if (config.ShowLabels && hoverIndex >= 0 && hoverIndex < static_cast<int32_t>(items.size()) && !dragging &&
      !PopupMenu::IsOpen() && hidden < 0.5f && !IsPreviewVisible()) {
    const DockItem& item = items[hoverIndex];
    if (item.kind != DockItemKind::Separator && !item.name.empty()) {
      label = item.name;
      float tw = Gfx::Get().MeasureText(label, Gfx::Get().TextFormat(13 * s, 400)).width;
      DockRectF r = ComputeLabelRect(item.iconX, item.iconSize, item.iconY, tw, s, W);
      labelRect[0] = r.left;
      labelRect[1] = r.top;
      labelRect[2] = r.right;
      labelRect[3] = r.bottom;
    }
  }

  // These three read the bar, icon and label positions set above, so they have to follow them.
  UpdateRegion();
  UpdateThumbnails();
  UpdateBackdrop();
  layoutDirty = false;
  // A still dock must not repaint every frame while the autohide watch runs.
  const bool changed = Geometry(items) != before || oldBar[0] != barLeft || oldBar[1] != barTop ||
                       oldBar[2] != barRight || oldBar[3] != barBottom || label != oldLabel ||
                       !std::equal(std::begin(oldLabelRect), std::end(oldLabelRect), std::begin(labelRect)) ||
                       !SameRect(oldRegion, regionRect);
  if (changed) dirty = true;
}

int32_t Dock::HitTest(int32_t x, int32_t y) const {
  return HitTestItems(items, static_cast<float>(x), static_cast<float>(y), static_cast<float>(height), barTop);
}

RECT Dock::IconScreenRect(const DockItem& item) const {
  // The dock is a popup without a border, so its window corner is also the origin of the item
  // coordinates. Without a window the origin stays at 0, 0.
  RECT wr{};
  if (hwnd) GetWindowRect(hwnd, &wr);
  return IconRectOnScreen(item, wr.left, wr.top);
}

namespace {

// The thumbnail's rectangle in the dock's client area (the seam asks the
// size only of a registered thumbnail).
RECT MinimizedThumbRect(const DockItem& item) {
  int32_t cx = 0, cy = 0;
  SIZE size{};
  // The size comes from the live thumbnail if there is one, else from the window's rectangle
  // before it was minimized. If both fail, zeros go on to ThumbRectInIcon.
  if (ThumbnailSourceSize(item.thumbnail, size)) {
    cx = size.cx;
    cy = size.cy;
  }
  if (cx <= 0 || cy <= 0) {
    RECT r{};
    if (const WindowTracker* t = Dock::Tracker(); t && t->RestoreRect(item.window, &r)) {
      cx = r.right - r.left;
      cy = r.bottom - r.top;
    }
  }
  return ThumbRectInIcon(item, cx, cy);
}

}  // namespace

bool Dock::GetIconRect(HWND window, RECT* out, bool forRestore) {
  if (!hwnd || !config.DockEnabled || fullscreenHidden || !out) return false;
  std::vector<DockItem> copy = items;
  // An effect should end where the icon will rest, so a copy is laid out at its target without
  // magnification or slide. Restoring from a dock that is fully out uses the icons as they stand,
  // since the effect starts at the one in view.
  if (!(forRestore && hidden < 0.01f)) Layout(true, copy, 0, mouseX, 0);
  const bool toApp = config.MinimizeToAppIcon != 0;
  int32_t index = FindWindowItem(copy, window, toApp);
  if (index < 0) return false;
  const DockItem& item = copy[index];
  if (!toApp && config.MinimizedThumbs) {
    RECT r = MinimizedThumbRect(item);
    RECT wr{};
    GetWindowRect(hwnd, &wr);
    OffsetRect(&r, wr.left, wr.top);
    *out = r;
  } else {
    *out = IconScreenRect(item);
  }
  // Keep a hidden dock out for the whole effect, not just a fixed moment.
  if (config.Autohide && hidden > 0.5f) ShowUntil(MinimizeHoldSeconds(config.GenieDuration));
  return true;
}

void Dock::UpdateRegion() {
  if (!hwnd) return;
  DockRegionInput in;
  in.dragging = dragging;
  in.autohide = config.Autohide != 0;
  in.hidden = hidden;
  in.s = s;
  in.W = static_cast<float>(width);
  in.H = static_cast<float>(height);
  in.bar = DockRectF{barLeft, barTop, barRight, barBottom};
  in.hasLabel = !label.empty();
  in.labelTop = labelRect[1];
  // The region bounds both what is drawn and what takes the mouse; outside it, clicks reach the
  // windows behind. It is set again only when its rectangle changes.
  RECT r = ComputeRegionRect(in, items);
  if (SameRect(r, regionRect)) return;
  regionRect = r;
  UniqueRegion rgn(CreateRectRgn(r.left, r.top, r.right, r.bottom));
  // The window owns a region it took.
  if (rgn && SetWindowRgn(hwnd, rgn.get(), TRUE)) rgn.release();
}

void Dock::UpdateThumbnails() {
  for (DockItem& item : items) {
    if (!item.thumbnail) continue;
    DWM_THUMBNAIL_PROPERTIES p{};
    p.dwFlags = DWM_TNP_RECTDESTINATION | DWM_TNP_OPACITY | DWM_TNP_VISIBLE | DWM_TNP_SOURCECLIENTAREAONLY;
    p.rcDestination = MinimizedThumbRect(item);
    // The clamp keeps the product within a byte, and the cast cuts the fraction: an opacity of 0.5
    // gives 127.
    p.opacity = static_cast<BYTE>(std::clamp(item.opacity, 0.f, 1.f) * 255);
    p.fVisible = item.opacity > 0.05f && hidden < 0.98f && item.iconSize > 4;
    p.fSourceClientAreaOnly = FALSE;
    Thumbnails().UpdateProperties(item.thumbnail, p);
  }
}

void Dock::UpdateBackdrop() {
  if (!backdrop) return;
  const bool visible = IsWindowVisible(backdrop) != FALSE;
  // A visible backdrop stays where it is while an effect plays. backdropPending makes Animate ask
  // for further frames, so the update is made up for once the effect is over.
  if (genie && genie->IsBusy() && visible) {
    backdropPending = true;
    return;
  }
  backdropPending = false;
  // Without a working material the backdrop would show as a black shape
  // under the bar.
  if (BackdropMode() != 0 && backdropApplied && hwnd && IsWindowVisible(hwnd) && hidden < 0.98f &&
      barRight - barLeft > 2) {
    RECT wr{};
    GetWindowRect(hwnd, &wr);
    RECT r = ComputeBackdropRect(DockRectF{barLeft, barTop, barRight, barBottom}, static_cast<float>(height),
                                 wr.left, wr.top, baseSize, s, IsWindows11());
    if (SameRect(r, backdropRect) && visible) return;
    const bool resized = r.right - r.left != backdropRect.right - backdropRect.left ||
                         r.bottom - r.top != backdropRect.bottom - backdropRect.top;
    backdropRect = r;
    // Passing the dock as the window to insert after puts the backdrop directly beneath it.
    SetWindowPos(backdrop, hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // A region is relative to its window, so a mere move keeps it valid and only a new size needs
    // another.
    if (resized) {
      // The call takes the diameter of the corners, hence the doubling: a baseSize of 50 gives a
      // radius of 18 and a d of 36. The added 1 in width and height makes up for the region
      // leaving out its right and bottom edges.
      int d = static_cast<int>(2 * RoundHalfAway(0.36f * baseSize));
      UniqueRegion rgn(CreateRoundRectRgn(0, 0, r.right - r.left + 1, r.bottom - r.top + 1, d, d));
      if (rgn && SetWindowRgn(backdrop, rgn.get(), TRUE)) rgn.release();
    }
    return;
  }
  if (visible) ShowWindow(backdrop, SW_HIDE);
  // With the rectangle emptied, the next showing counts as a resize and cuts the region again.
  backdropRect = RECT{};
}

void Dock::KeepOnTop() {
  if (!hwnd || !IsWindowVisible(hwnd)) return;
  // The dock is raised first, because the backdrop is then placed relative to it.
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  if (backdrop && IsWindowVisible(backdrop))
    SetWindowPos(backdrop, hwnd, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void Dock::SetFullscreenHidden(bool hide) {
  fullscreenHidden = hide;
  if (hwnd) {
    if (config.DockEnabled && !hide) {
      ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    } else {
      ShowWindow(hwnd, SW_HIDE);
      if (backdrop) ShowWindow(backdrop, SW_HIDE);
    }
  }
  // The backdrop is not shown again here; the layout asked for by this flag does that through
  // UpdateBackdrop.
  layoutDirty = true;
  backdropRect = RECT{};
}

// ---------------------------------------------------------------- animation

bool Dock::ShouldShow() const {
  DockShowInput in;
  in.now = NowSeconds();
  in.introEnd = IntroHoldUntil;
  in.autohide = config.Autohide != 0;
  in.pointerInside = pointerInside;
  in.dragging = dragging;
  in.showUntil = showUntil;
  in.menuOpen = menuOpen;
  in.popupOpen = PopupMenu::IsOpen();
  in.anyAttention = std::any_of(items.begin(), items.end(), [](const DockItem& i) { return i.attention; });
  in.leaveTime = leaveTime;
  in.autohideDelayMs = config.AutohideDelay;
  return ShouldShowDock(in);
}

// Returns true while further frames are needed: for motion, the intro, the autohide watch or a
// backdrop held back by an effect. On a hidden window it just drops the vanishing items and stops.
bool Dock::Animate(double now, float dt) {
  if (!hwnd) return false;
  if (!IsWindowVisible(hwnd)) {
    RemoveFaded(true);
    return false;
  }
  const float step = ClampFrameStep(dt);
  bool changed = false;
  for (DockItem& item : items)
    if (StepDockItem(item, now, step, baseSize)) changed = true;
  const size_t count = items.size();
  RemoveFaded(false);
  if (items.size() != count) changed = true;

  // Magnification falls back to none when the pointer leaves, a menu opens or the dock is at least
  // half hidden.
  const float m = pointerInside && config.Magnification && !PopupMenu::IsOpen() && hidden < 0.5f ? 1.f : 0.f;
  if (magnify != m) {
    magnify = StepMagnify(magnify, m, step);
    changed = true;
  }

  const float h = ShouldShow() ? 0.f : 1.f;
  if (hidden != h) {
    hidden = StepHidden(hidden, h, step, now, IntroHoldUntil);
    UpdateLayout();
    return true;
  }
  // Hiding falls due by the passing of time, with no message to announce it, so frames go on while
  // the dock is out and the pointer is elsewhere.
  if (h == 0 && config.Autohide && !pointerInside && !dragging) {
    UpdateLayout();
    return true;
  }
  if (changed || now < IntroHoldUntil) {
    UpdateLayout();
    return true;
  }
  if (layoutDirty)
    UpdateLayout();
  else if (backdropPending)
    UpdateBackdrop();
  return backdropPending;
}

void Dock::RequestAttention(const std::wstring& appKey, bool on) {
  if (!on) {
    StopAttention(appKey);
    return;
  }
  // The setting is tested after the off case, so attention can still be cleared once bouncing has
  // been turned off.
  if (!config.BounceOnAttention || appKey.empty()) return;
  const double now = NowSeconds();
  for (DockItem& item : items) {
    if (item.kind != DockItemKind::App || item.appKey != appKey) continue;
    // A negative start means the icon is not bouncing. A bounce under way keeps its start and does
    // not jump, while the end time below moves on with each request.
    if (item.bounceStart < 0) item.bounceStart = now;
    item.attention = true;
    item.attentionUntil = now + kAttentionSeconds;
    dirty = true;
  }
}

// Leaves bounceStart alone, so clearing the request does not itself cut off a bounce in mid-air.
void Dock::StopAttention(const std::wstring& appKey) {
  for (DockItem& item : items) {
    if (item.appKey != appKey) continue;
    item.attention = false;
    item.attentionUntil = 0;
  }
}

// The window procedure, clicks, menus and drag and drop: dock_clicks.cpp.

// ---------------------------------------------------------------- restoring and launching

void Dock::Launch(DockItem& item, bool bounce) {
  LaunchAsync(item.target, item.args, L"");
  if (bounce && config.BounceOnLaunch) {
    const double now = NowSeconds();
    item.launching = true;
    item.launchTime = now;
    if (item.bounceStart < 0) item.bounceStart = now;
    dirty = true;
  }
}

void Dock::RequestRestore(HWND window) {
  if (restoreWindow)
    restoreWindow(window);
  else
    RestoreWindow(window);
}

void Dock::RestoreWindow(HWND window) {
  if (!IsWindow(window)) return;
  // Windows grants the foreground on the strength of recent input, so it is asked for now and not
  // only after the animation.
  SetForegroundWindow(window);
  RECT from{};
  const WindowTracker* t = Tracker();
  bool haveRect = (t && t->RestoreRect(window, &from)) || GetRestoredRect(window, &from);
  RECT icon{};
  // GetIconRect comes last because it can bring a hidden dock out, which must not happen when no
  // effect will play. In each of these cases the window is activated directly.
  if (config.MinimizeEffect == 2 || !genie || !haveRect || !GetIconRect(window, &icon, true)) {
    ActivateWindow(window);
    return;
  }
  // The duration is set in milliseconds and played in seconds, so 500 becomes 0.5. The closing
  // step holds just the window handle, so it does not depend on this dock, and it checks the
  // window again because it may close during the effect.
  genie->Play(window, from, icon, false, config.MinimizeEffect, config.GenieDuration / 1000.0,
              [window] {
                if (IsWindow(window)) ActivateWindow(window);
              },
              nullptr);
}
