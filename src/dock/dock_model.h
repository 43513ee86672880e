// The dock's items and the rebuild that turns pins, windows, plugin items and
// the recycle bin into them. Everything here works on plain values so that it
// runs without windows; the Dock copies its state in and out.
#pragma once
#include <windows.h>
#include <dwmapi.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class DockItemKind : int32_t {
  App = 0,
  Separator = 1,
  MinimizedWindow = 2,
  Trash = 3,
  PluginItem = 4,
};

// One entry of a plugin item's context menu.
struct DockMenuEntry {
  bool separator = false;
  std::wstring id;
  std::wstring text;
  bool enabled = true;
  bool checked = false;
  std::vector<DockMenuEntry> children;
};

struct DockItem {
  DockItemKind kind = DockItemKind::App;
  std::wstring key;
  int32_t pinIndex = -1;
  std::wstring appKey;
  std::wstring name;
  std::wstring iconSource;
  std::wstring target;
  std::wstring args;
  std::wstring exe;
  std::wstring aumid;
  std::vector<HWND> windows;  // most recently activated first
  bool running = false;
  HWND window = nullptr;
  HTHUMBNAIL thumbnail = nullptr;  // owned by the item
  std::wstring pluginId;
  std::wstring itemId;
  std::wstring glyph;
  std::wstring badge;
  bool hasColour = false;
  float colour[4] = {0, 0, 0, 0};
  std::vector<DockMenuEntry> menu;
  float opacity = 0;
  float targetOpacity = 1;
  double bounceStart = -1.0;
  bool attention = false;
  bool launching = false;
  double launchTime = 0;
  double attentionUntil = 0;
  float slotX = 0;
  float slotWidth = 0;
  float iconSize = 0;
  float iconX = 0;
  float iconY = 0;
  float bounceOffset = 0;
};

// The recycle bin's shell name; its icon comes from the shell.
constexpr const wchar_t* kTrashIconSource = L"::{645FF040-5081-101B-9F08-00AA002F954E}";

// A pinned application as the settings keep it (exe and aumid lower case).
struct DockPin {
  std::wstring target;
  std::wstring args;
  std::wstring exe;
  std::wstring aumid;
  std::wstring name;
};

// One tracked window as the rebuild sees it.
struct DockWindowInfo {
  HWND hwnd = nullptr;
  std::wstring title;
  std::wstring exe;
  std::wstring aumid;
  std::wstring appKey;
  bool minimized = false;
  HMONITOR monitor = nullptr;
  uint64_t activation = 0;  // larger is more recent; 0 never activated
};

// One dock item a plugin publishes.
struct DockPluginInfo {
  std::wstring pluginId;
  std::wstring itemId;
  std::wstring name;
  std::wstring glyph;
  std::wstring image;  // a PNG path, or empty
  std::wstring badge;
  bool hasColour = false;
  float colour[4] = {0, 0, 0, 0};
  std::vector<DockMenuEntry> menu;
};

// Whether the pin claims the window: by AUMID when both have one, else by exe
// path unless both have an AUMID.
bool PinMatchesWindow(const DockPin& pin, const DockWindowInfo& window);

// Lower case of the exe, else of the AUMID, else of the target: the key under
// which custom icons are kept.
std::wstring DockItemIconKey(const DockItem& item);

// Everything one rebuild reads, as one consistent snapshot.
struct DockRebuildInput {
  std::vector<DockPin> pins;
  std::vector<DockWindowInfo> windows;  // tracker order
  std::vector<DockPluginInfo> plugins;
  bool perMonitorApps = true;
  bool minimizeToAppIcon = false;
  bool showTrash = true;
  bool hasMonitor = false;
  int32_t dropGap = -1;
  // Whether this dock shows the windows of a monitor.
  std::function<bool(HMONITOR)> claims;
  // Names and launch targets of unpinned applications.
  std::function<std::wstring(const std::wstring& exe, const std::wstring& aumid)> displayName;
  std::function<std::wstring(const std::wstring& exe, const std::wstring& aumid)> iconSource;
  std::function<std::wstring(const DockWindowInfo&)> launchTarget;
  // The custom icon file of an item, or empty.
  std::function<std::wstring(const DockItem&)> customIcon;
};

// The fresh item list (pins, running groups, drop placeholder, separator,
// plugin items, minimized windows, trash) before merging with the old one.
std::vector<DockItem> BuildDockItems(const DockRebuildInput& in);

// Merges a fresh list with the previous one: surviving items keep their fade
// and bounce state and their thumbnail; vanished ones stay as fading copies
// after their nearest surviving predecessor. dragKey names the dragged item
// during a drag (it never lingers), else empty. Thumbnails handed over are
// cleared in prev; those left in prev belong to nobody any more.
std::vector<DockItem> MergeDockItems(std::vector<DockItem>& prev, std::vector<DockItem> next,
                                     const std::wstring& dragKey);

// Index of the item with that key, or -1.
int32_t FindItemByKey(const std::vector<DockItem>& items, const std::wstring& key);

// Removes faded items (all: every item whose target is 0, else only those
// that have also reached 0). Returns the removed items so their thumbnails
// can be unregistered.
std::vector<DockItem> RemoveFadedItems(std::vector<DockItem>& items, bool all);

// One dock as the monitor claim sees it.
struct DockClaimInfo {
  const void* id = nullptr;
  bool enabled = false;
  HMONITOR monitor = nullptr;
};
// Whether the dock `self` (one of docks, in registry order) shows the windows
// of a monitor: its own monitor; not one another enabled dock shows; any
// other only when it is the first enabled dock.
bool ClaimsMonitorIn(const std::vector<DockClaimInfo>& docks, const void* self, HMONITOR monitor);

// The registry order after sorting: the docks of order that are registered,
// in that order, then the remaining registered ones in their old order.
std::vector<const void*> SortedRegistry(const std::vector<const void*>& registered,
                                        const std::vector<const void*>& order);

// What a rebuild request does given the re-entry guards.
enum class RebuildGate { RunNow, PostLater, AfterDrag };
RebuildGate DecideRebuild(bool inRebuild, bool inPaint, bool dragging);
