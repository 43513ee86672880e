// Which menu titles the bar shows for the window it follows, and what it
// reads to find them: the window's own (Win32) menu bar first; without one,
// the menu bar UI Automation reads in the window, which answers later; with
// neither, the standard menus when they are on. One rule for the three
// moments that need it: a window comes to the front, UI Automation answers,
// the bar lays out its slots. Plain values only.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

enum class AppTitleSource {
  None,      // no titles: no window followed, or none found and no standard menus
  Win32,     // the window's own menu bar
  Uia,       // the menu bar UI Automation read in the window
  Standard,  // Archivo, Edición, Visualización, Ventana, Ayuda
};

// One title as the bar lays it out.
struct AppTitle {
  std::wstring text;
  HMENU menu = nullptr;     // a Win32 title's drop-down
  int32_t position = 0;     // Win32: its place in the window's menu bar; UI Automation: its number; standard: the menu's number
  bool windowMenu = false;  // the standard Ventana, which lists the application's windows
};

// The title of the window menu, which the bar adds after the titles it shows
// unless one of them already is a window menu.
inline constexpr wchar_t kWindowMenuTitle[] = L"Ventana";

// What the choice depends on.
struct AppTitleFacts {
  bool target = false;             // the bar follows a window
  bool showAppMenus = true;        // ShowAppMenus
  bool standardMenus = false;      // StandardMenus
  bool excluded = false;           // the application is on the list whose menus are never read
  bool uiaReader = false;          // UiaMenus and a reader to ask
  std::vector<AppTitle> win32;     // the window's Win32 menu titles, as read (none unless readWin32)
  std::vector<std::wstring> uia;   // UI Automation's titles for the window, once taken
};

struct AppTitleChoice {
  AppTitleSource source = AppTitleSource::None;
  std::vector<AppTitle> titles;    // what the bar shows from that source, left to right
  bool readWin32 = false;          // the window's Win32 menu bar is read
  bool askUia = false;             // it has no titles: UI Automation is asked for them
  bool takeUia = false;            // an answer of UI Automation for the window is taken
};

// The Win32 titles when there are any, else UI Automation's, else the
// standard menus when StandardMenus and ShowAppMenus are on; nothing without a
// window. Menus are read only with ShowAppMenus on and the application not
// excluded; UI Automation's answer is taken while there are no Win32 titles.
AppTitleChoice ChooseAppTitles(const AppTitleFacts& facts);
