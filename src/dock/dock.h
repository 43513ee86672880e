// One dock per display: pinned and running applications, minimized windows,
// plugin items and the recycle bin along the bottom edge, with magnification,
// bounces, fades and autohide. The computations live in dock_model,
// dock_layout and dock_anim; this class copies its state in and out and does
// the window work. UI thread only.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/appbar.h"
#include "config/config.h"
#include "gfx/surface.h"
#include "dock/dock_layout.h"
#include "dock/dock_model.h"

class Genie;
class WindowTracker;
class DockDropTarget;

class Dock : public SurfaceWindow {
 public:
  Dock() = default;
  explicit Dock(std::wstring displayName) : screen(std::move(displayName)) {}
  ~Dock() override;

  bool Animate(double now, float dt) override;
  void Paint(ID2D1DeviceContext* dc) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void ReleaseDeviceResources() override {}

  // Hooks the shell sets.
  std::function<void(const std::wstring& screen)> openSettings;
  std::function<void(HWND)> restoreWindow;
  std::function<void()> pinsChanged;
  std::function<void()> settingsChanged;
  std::function<void(bool)> fullscreenNotice;

  Genie* genie = nullptr;
  std::wstring screen;
  HMONITOR monitor = nullptr;
  Config config;
  std::vector<DockItem> items;
  AppBar appBar;
  HWND backdrop = nullptr;
  RECT backdropRect{};
  RECT regionRect{};
  float baseSize = 0, maxSize = 0, padTop = 0, padBottom = 0, margin = 0, barHeight = 0, sidePad = 0,
        spacing = 0;
  float barLeft = 0, barTop = 0, barRight = 0, barBottom = 0;
  bool tracking = false;
  bool pointerInside = false;
  float magnify = 0;
  float mouseX = 0;
  int32_t hoverIndex = -1;
  int32_t pressedIndex = -1;
  POINT pressPoint{};
  bool dragging = false;
  int32_t dragIndex = -1;
  bool inRemoveZone = false;
  POINT dragPoint{};
  float hidden = 0;
  double showUntil = 0;
  double leaveTime = 0;
  bool fullscreenHidden = false;
  bool binFull = false;
  bool layoutDirty = true;
  bool menuOpen = false;
  bool inRebuild = false, inPaint = false, rebuildQueued = false;
  int32_t dragStartIndex = -1;
  bool backdropPending = false;
  std::shared_ptr<bool> lifeToken = std::make_shared<bool>(true);
  std::wstring label;
  // Holds the dock's reference (RegisterDockDropTarget, RevokeDockDropTarget);
  // a plain pointer so that tests can reach the target.
  DockDropTarget* dropTarget = nullptr;
  std::vector<std::wstring> dropFiles;
  std::vector<PinnedApp> dropApps;
  int32_t dropGap = -1;
  float labelRect[4] = {0, 0, 0, 0};

  // Besides the record: the metrics as configured before a crowded bar
  // shrinks them, whether the backdrop material really applied, and a
  // rebuild that waits for the drag to end.
  DockMetrics configured;
  bool backdropApplied = false;
  bool rebuildAfterDrag = false;
  // The strip last asked of the app bar.
  int32_t reserveAsked = -1;
  RECT reserveRectAsked{};

  // Window, backdrop and app bar for a display; false when the window
  // cannot be made.
  bool Create(Genie* effects, const std::wstring& screenName);
  void ApplyConfig();
  void ComputeMetrics();
  // The bottom strip kept free for the bar (none when autohide is on or the
  // option is off), from the current metrics; unless `always`, only when it
  // differs from the one last asked for.
  void ReserveEdge(bool always);
  void Rebuild();
  void RemoveFaded(bool all);
  void Layout(bool useTarget, std::vector<DockItem>& list, float amount, float pointerX, float slide) const;
  void UpdateLayout();
  int32_t HitTest(int32_t x, int32_t y) const;
  RECT IconScreenRect(const DockItem& item) const;
  bool GetIconRect(HWND window, RECT* out, bool forRestore);
  void UpdateRegion();
  void UpdateThumbnails();
  void UpdateBackdrop();
  void KeepOnTop();
  void SetFullscreenHidden(bool hide);
  float SlideOffset() const;
  void ShowUntil(double seconds);
  bool ShouldShow() const;
  bool ClaimsMonitor(HMONITOR m) const;
  void SavePins();
  void RequestAttention(const std::wstring& appKey, bool on = true);
  void StopAttention(const std::wstring& appKey);
  std::vector<HWND> VisibleWindows(int32_t index) const;
  HWND Window() const { return hwnd; }

  // Input, menus and drag and drop.
  void OnHoverChanged();
  void Click(int32_t index);
  void Launch(DockItem& item, bool bounce);
  void RequestRestore(HWND window);
  void RestoreWindow(HWND window);
  void ShowDockMenu();
  void ShowItemMenu(int32_t index);
  void BeginDrag(int32_t index);
  void EndDrag(bool commit);
  void RefreshBinState();
  void ChangeItemIcon(const std::wstring& key);

  static std::wstring ItemIconKey(const DockItem& item) { return DockItemIconKey(item); }
  static void SortRegistry(const std::vector<Dock*>& order);
  // Every dock in display order.
  static std::vector<Dock*>& AllDocks();
  // The window list the docks read: the shell's tracker, or the one a test set.
  static const WindowTracker* Tracker();
  static void SetTrackerForTest(const WindowTracker* tracker);

 private:
  DockLayoutInput LayoutInput(bool useTarget, float amount, float pointerX, float slide) const;
  DockRebuildInput RebuildInput() const;
  void RefitMetrics();
  void ApplyMetrics(const DockMetrics& m);
  DockMetrics CurrentMetrics() const;
  void PaintItem(ID2D1DeviceContext* dc, const DockItem& item, size_t index, bool dark);
};

// PinnedApp of an item and the match of a pin with a tracked window.
PinnedApp PinnedAppFromItem(const DockItem& item);
std::vector<HWND> NonMinimizedWindows(const DockItem& item);
// Custom icon of an item when its file still exists.
void ApplyCustomIcon(DockItem& item, const Config& config);
// The dock window's OLE drop target: registered at creation, revoked at the end.
bool RegisterDockDropTarget(Dock& dock);
void RevokeDockDropTarget(Dock& dock);
