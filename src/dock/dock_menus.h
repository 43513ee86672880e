// The dock's context menus as plain lists (what each entry says, whether it
// is enabled, its mark and what it does), the per-display toggles they
// write, the custom icon files and the processes "Forzar salida" ends.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/menu_item.h"
#include "dock/dock_input.h"

namespace DockMenus {

// Row kinds and marks, numbered as the popup menu numbers them.
constexpr int32_t kRowItem = 0;
constexpr int32_t kRowSeparator = 1;
constexpr int32_t kRowHeader = 2;
constexpr int32_t kMarkNone = 0;
constexpr int32_t kMarkCheck = 1;
constexpr int32_t kMarkDiamond = 2;

enum class Action : int32_t {
  None,
  // Dock menu
  ToggleAutohide,
  ToggleMagnification,
  SetMinimizeEffect,  // value: 0 genie, 1 scale, 2 none
  OpenDockSettings,
  // Recycle bin
  OpenRecycleBin,
  EmptyRecycleBin,
  // Minimized window, and the window entries of an app
  RestoreWindow,   // window
  CloseWindow,     // window
  ActivateWindow,  // window
  // App
  Pin,
  Unpin,
  RevealInExplorer,  // text of the path in `path`
  ChangeIcon,
  RestoreIcon,
  NewWindow,
  ShowAllWindows,
  Hide,
  ForceQuit,
  Quit,
  Open,
  // Every item menu
  ConfigureQuorvane,
  // A plugin item's own entries go here (built by the plugin host).
  PluginEntries,
};

struct Row {
  int32_t kind = kRowItem;
  std::wstring text;
  bool enabled = true;
  int32_t mark = kMarkNone;
  Action action = Action::None;
  int32_t value = 0;       // SetMinimizeEffect's effect
  HWND window = nullptr;   // the window entries act on
  std::wstring path;       // RevealInExplorer
  std::vector<Row> children;
};

// Dock menu (empty space or a separator).
struct DockMenuState {
  bool autohide = false;
  bool magnification = false;
  int32_t minimizeEffect = 0;
};
std::vector<Row> BuildDockMenu(const DockMenuState& state);

// One window of an app item as its menu lists it.
struct MenuWindow {
  HWND hwnd = nullptr;
  std::wstring title;
  bool exists = true;
  bool minimized = false;
  bool foreground = false;
};

struct ItemMenuInput {
  DockInput::ItemKind kind = DockInput::ItemKind::App;
  std::wstring name;
  // App
  bool pinned = false;
  bool running = false;
  std::wstring exe;
  std::wstring target;
  std::wstring iconKey;
  bool hasIconOverride = false;
  bool shiftDown = false;
  std::vector<MenuWindow> windows;  // item order, most recently active first
  // Trash
  bool binFull = false;
  // MinimizedWindow
  HWND window = nullptr;
  // PluginItem
  bool pluginHasMenu = false;
};

// At most this many windows are listed in an app's menu.
constexpr size_t kMaxMenuWindows = 15;

struct ItemMenuPlan {
  std::vector<Row> rows;            // empty: no menu opens
  bool sendPluginRightClick = false; // a plugin item without menu gets a right click
};
ItemMenuPlan BuildItemMenu(const ItemMenuInput& in);

// Finds the first row (depth first) with that action, or null.
const Row* FindRow(const std::vector<Row>& rows, Action action);

// The rows as popup-menu entries: picking one runs `run` with a copy of its
// row; the plugin row is replaced by the plugin host's entries.
std::vector<MenuItem> ToMenuItems(const std::vector<Row>& rows,
                                  const std::function<void(const Row&)>& run,
                                  const std::function<std::vector<MenuItem>()>& pluginEntries = nullptr);

// A per-display value the dock menu writes: display id -> key -> value.
using ScreenSets = std::map<std::wstring, std::map<std::wstring, int32_t>>;
struct ScreenWrite {
  std::wstring displayId;
  std::wstring key;  // "Autohide" or "Magnification"
  int32_t value = 0;
};
// Toggling for this display writes the negation of the dock's current value
// under this display's id only.
ScreenWrite ToggleForDisplay(const std::wstring& displayId, const std::wstring& key, bool current);
void ApplyScreenWrite(ScreenSets& sets, const ScreenWrite& write);

// 32-bit FNV-1a over the UTF-16 code units, each unit XORed in whole.
uint32_t Fnv1a16(const std::wstring& s);
// "%08x-%llx.png" of the key's hash and the tick count.
std::wstring CustomIconFileName(const std::wstring& key, unsigned long long tick);
// The data folder's icons folder.
std::wstring IconsFolder(const std::wstring& dataDir);
// Whether a custom icon path names a file that we copied and may delete: its
// normalised parent folder is the icons folder itself. A hand-edited path
// such as "...\icons\..\settings.ini" or a file elsewhere is not ours.
bool IsOwnedIconPath(const std::wstring& path, const std::wstring& iconsFolder);

// Copies the chosen PNG into the icons folder (created when missing) under a
// fresh name and, on success, deletes the previous custom icon when it is
// ours. False with the system's error code when the copy failed; nothing
// else changes then.
struct IconInstall {
  bool ok = false;
  std::wstring path;  // the new copy
  DWORD error = 0;
};
IconInstall InstallCustomIcon(const std::wstring& key, const std::wstring& chosen,
                              const std::wstring& dataDir, const std::wstring& previous,
                              unsigned long long tick);
// "Restaurar icono original": deletes the previous custom icon when it is ours.
// Returns whether a file was deleted.
bool DeleteOwnedIcon(const std::wstring& previous, const std::wstring& dataDir);

// The file-open dialog that picks a custom icon (modal). Tests replace it;
// the default shows the system dialog without owner. False on cancel.
using PickIconFn = std::function<bool(std::wstring& path)>;
PickIconFn SetIconPicker(PickIconFn fn);  // returns the previous one; null restores the dialog
bool PickIconFile(std::wstring& path);

// The process behind one window of the item, as "Forzar salida" needs it.
struct WindowProcess {
  DWORD windowPid = 0;  // owner of the window (the frame host for a UWP window)
  DWORD appPid = 0;     // the application's process (the hosted one for a UWP window); 0 unknown
  bool frameHost = false;  // windowPid is ApplicationFrameHost
};
// The processes to end: each window's application process, never a frame
// host (it frames every UWP application), never our own, each once.
std::vector<DWORD> ForceQuitTargets(const std::vector<WindowProcess>& windows, DWORD ownPid);
// The window's process record; hostedPid resolves the application's process
// of a frame-host window (0 when none is found); null: the window's
// application identity.
WindowProcess WindowProcessOf(HWND hwnd, const std::function<DWORD(HWND)>& hostedPid = nullptr);
// Ends each process with exit code 1; returns how many were ended.
int TerminateProcesses(const std::vector<DWORD>& pids);

}  // namespace DockMenus
