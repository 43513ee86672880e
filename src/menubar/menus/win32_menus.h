// Application menus read from a window's Win32 menu bar.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/menu_item.h"

// One top-level title of a window's menu bar.
struct Win32MenuTitle {
  std::wstring label;
  HMENU submenu = nullptr;
  int32_t position = 0;
};

// One item as read from a menu, before it is shaped into titles or entries.
struct Win32RawItem {
  int32_t position = 0;
  UINT type = 0;   // MFT_* bits
  UINT state = 0;  // MFS_* bits
  UINT id = 0;
  HMENU submenu = nullptr;
  std::wstring text;
};

// The user32 calls that read a menu. Another process's menus cannot be read
// under Wine, so tests read scripted menus through a fake instead.
struct Win32MenuApi {
  HMENU(WINAPI* getMenu)(HWND) = nullptr;
  BOOL(WINAPI* isMenu)(HMENU) = nullptr;
  int(WINAPI* getMenuItemCount)(HMENU) = nullptr;
  BOOL(WINAPI* getMenuItemInfo)(HMENU, UINT, BOOL, LPMENUITEMINFOW) = nullptr;
  BOOL(WINAPI* getMenuInfo)(HMENU, LPMENUINFO) = nullptr;
};

namespace Win32Menus {
constexpr int32_t MaxTitles = 40;
constexpr int32_t MaxItems = 120;
constexpr UINT MaxTextLength = 4095;

// Null restores the user32 calls.
void SetApiForTests(const Win32MenuApi* api);

std::vector<Win32MenuTitle> Titles(HWND window);
void InitMenu(HWND window);
std::vector<MenuItem> Build(HWND window, HMENU menu, int32_t position);
bool GetItem(HMENU menu, int32_t position, MENUITEMINFOW& info, std::wstring& text);
std::wstring CleanLabel(const std::wstring& raw, std::wstring* shortcut = nullptr);

// The shaping steps over items already read.
std::vector<Win32MenuTitle> ShapeTitles(const std::vector<Win32RawItem>& raw);
// `attach` gives an entry its lazy submenu or its action.
std::vector<MenuItem> ShapeItems(const std::vector<Win32RawItem>& raw,
                                 const std::function<void(MenuItem&, const Win32RawItem&)>& attach);
// What a pick sends: WM_MENUCOMMAND (position, menu) when the menu notifies by
// position, else WM_COMMAND (low word of the id, 0).
struct PickMessage {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};
PickMessage PickFor(HMENU menu, bool notifyByPosition, int32_t position, UINT id);
}  // namespace Win32Menus
