// Application menus read from a window's Win32 menu bar.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// One top-level title of a window's menu bar.
struct Win32MenuTitle {
  std::wstring label;
  HMENU submenu = nullptr;
  int32_t position = 0;
};

// Until the reader is built no window has titles.
namespace Win32Menus {
inline std::vector<Win32MenuTitle> Titles(HWND window) {
  (void)window;
  return {};
}
}  // namespace Win32Menus
