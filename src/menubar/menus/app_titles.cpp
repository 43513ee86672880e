/*
 * Takes titles from the first source that has any and sets the read flags before the early return,
 * so without a window all three are false.
 */
#include "menubar/menus/app_titles.h"

AppTitleChoice ChooseAppTitles(const AppTitleFacts& f) {
  AppTitleChoice c;
  c.readWin32 = f.target && f.showAppMenus && !f.excluded;
  c.askUia = c.readWin32 && f.win32.empty() && f.uiaReader;
  c.takeUia = f.target && f.showAppMenus && f.win32.empty();
  if (!f.target) return c;
  if (!f.win32.empty()) {
    c.source = AppTitleSource::Win32;
    c.titles = f.win32;
  } else if (!f.uia.empty()) {
    c.source = AppTitleSource::Uia;
    for (size_t i = 0; i < f.uia.size(); ++i) c.titles.push_back({f.uia[i], nullptr, static_cast<int32_t>(i)});
  } else if (f.standardMenus && f.showAppMenus) {
    c.source = AppTitleSource::Standard;
    // The numbers are StandardRows indexes, except for Ventana: its 0 equals Archivo's, so
    // windowMenu must tell them apart.
    c.titles = {{L"Archivo", nullptr, 0},
                {L"Edición", nullptr, 1},
                {L"Visualización", nullptr, 2},
                {kWindowMenuTitle, nullptr, 0, true},
                {L"Ayuda", nullptr, 3}};
  }
  return c;
}
