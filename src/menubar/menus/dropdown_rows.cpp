/*
 * Builds the bar's drop-down lists as MenuRow values and works out which windows some commands
 * concern. The row builders carry nothing out: a row holds an action number or a key chord, and
 * ToItems asks the caller's actionFor for the function that a pick runs. Action numbers repeat
 * between menus, so one can be read only together with the menu it came from. AppWindows consults
 * the window tracker, and OtherWindowsToHide takes such a list of an application's windows as the
 * ones to leave alone.
 */
#include "menubar/menus/dropdown_rows.h"

#include <windows.h>

#include <algorithm>

#include "base/util.h"
#include "desktop/app_identity.h"
#include "desktop/window_tracker.h"
#include "menubar/menubar_layout.h"

namespace {

MenuRow Separator() {
  MenuRow r;
  r.kind = MenuKind::Separator;
  return r;
}

MenuRow Entry(std::wstring text, int32_t action, std::wstring shortcut = L"") {
  MenuRow r;
  r.text = std::move(text);
  r.action = action;
  r.shortcut = std::move(shortcut);
  return r;
}

MenuRow Header(std::wstring text) {
  MenuRow r;
  r.kind = MenuKind::Header;
  r.text = std::move(text);
  r.enabled = false;
  return r;
}

// Plain information, greyed out. Unlike a Header it keeps the Item kind, so ToItems still passes
// it to actionFor, with action 0.
MenuRow Line(std::wstring text) {
  MenuRow r;
  r.text = std::move(text);
  r.enabled = false;
  return r;
}

// The action stays 0 and keys says what to send. The shortcut is only the text shown beside the
// entry, so the two must be changed together.
MenuRow Chord(std::wstring text, std::wstring shortcut, std::wstring keys) {
  MenuRow r;
  r.text = std::move(text);
  r.shortcut = std::move(shortcut);
  r.keys = std::move(keys);
  return r;
}

// Packs one virtual-key code into each character, modifiers first; the result is not readable
// text. Ctrl+Shift+S becomes the three characters 0x11, 0x10 and 0x53, the letter's code being its
// capital.
std::wstring Keys(std::initializer_list<int> codes) {
  std::wstring keys;
  for (int c : codes) keys += static_cast<wchar_t>(c);
  return keys;
}

}  // namespace

namespace MenuBarMenus {

std::vector<MenuRow> LogoRows(const std::wstring& missionShortcut, bool logging, const std::wstring& userName) {
  using namespace LogoAction;
  MenuRow log = Entry(L"Guardar registro de diagnóstico", Logging);
  if (logging) log.mark = MenuMark::Check;
  return {Entry(L"Menú Inicio", StartMenu, L"Win"),
          Separator(),
          Entry(L"Acerca de este equipo", About),
          Separator(),
          Entry(L"Configuración del sistema…", SystemSettings),
          Entry(L"Microsoft Store…", Store),
          Separator(),
          Entry(L"Elementos recientes", Recent),
          Separator(),
          Entry(L"Mission Control", MissionControl, missionShortcut),
          Entry(L"Administrador de tareas", TaskManager, L"Ctrl+Mayús+Esc"),
          Separator(),
          Entry(L"Reposo", Suspend),
          Entry(L"Reiniciar…", Restart),
          Entry(L"Apagar…", ShutDown),
          Separator(),
          Entry(L"Bloquear pantalla", Lock),
          Entry(FormatW(L"Cerrar sesión de %ls…", userName.c_str()), SignOut),
          Separator(),
          log,
          Entry(L"Buscar actualizaciones…", CheckUpdates),
          Entry(L"Plugins", Plugins),
          Separator(),
          Entry(L"Ajustes de Quorvane…", OpenSettings),
          Entry(L"Reiniciar Quorvane", RestartApp),
          Entry(L"Salir de Quorvane", Quit)};
}

// The index is the position ChooseAppTitles gives a standard title, so the order of these cases
// and of that list must stay the same.
std::vector<MenuRow> StandardRows(int32_t index, const std::wstring& appName) {
  switch (index) {
    case 0:
      return {Chord(L"Nueva ventana", L"Ctrl+N", Keys({VK_CONTROL, 'N'})),
              Chord(L"Nueva pestaña", L"Ctrl+T", Keys({VK_CONTROL, 'T'})),
              Chord(L"Abrir…", L"Ctrl+O", Keys({VK_CONTROL, 'O'})),
              Separator(),
              Chord(L"Guardar", L"Ctrl+S", Keys({VK_CONTROL, 'S'})),
              Chord(L"Guardar como…", L"Ctrl+Mayús+S", Keys({VK_CONTROL, VK_SHIFT, 'S'})),
              Separator(),
              Chord(L"Imprimir…", L"Ctrl+P", Keys({VK_CONTROL, 'P'})),
              Separator(),
              Chord(L"Cerrar pestaña", L"Ctrl+W", Keys({VK_CONTROL, 'W'})),
              Chord(L"Cerrar ventana", L"Alt+F4", Keys({VK_MENU, VK_F4}))};
    case 1:
      return {Chord(L"Deshacer", L"Ctrl+Z", Keys({VK_CONTROL, 'Z'})),
              Chord(L"Rehacer", L"Ctrl+Y", Keys({VK_CONTROL, 'Y'})),
              Separator(),
              Chord(L"Cortar", L"Ctrl+X", Keys({VK_CONTROL, 'X'})),
              Chord(L"Copiar", L"Ctrl+C", Keys({VK_CONTROL, 'C'})),
              Chord(L"Pegar", L"Ctrl+V", Keys({VK_CONTROL, 'V'})),
              Chord(L"Seleccionar todo", L"Ctrl+A", Keys({VK_CONTROL, 'A'})),
              Separator(),
              Chord(L"Buscar…", L"Ctrl+F", Keys({VK_CONTROL, 'F'})),
              Separator(),
              Chord(L"Emoji y símbolos", L"Win+.", Keys({VK_LWIN, VK_OEM_PERIOD}))};
    case 2:
      return {Chord(L"Acercar", L"Ctrl++", Keys({VK_CONTROL, VK_OEM_PLUS})),
              Chord(L"Alejar", L"Ctrl+-", Keys({VK_CONTROL, VK_OEM_MINUS})),
              Chord(L"Tamaño real", L"Ctrl+0", Keys({VK_CONTROL, '0'})),
              Separator(),
              Chord(L"Actualizar", L"F5", Keys({VK_F5})),
              Chord(L"Pantalla completa", L"F11", Keys({VK_F11}))};
    case 3:
      // With no application name the entry reads "Ayuda de la app".
      return {Chord(L"Ayuda de " + (appName.empty() ? std::wstring(L"la app") : appName), L"F1", Keys({VK_F1}))};
    default:
      return {};
  }
}

// Internet counts only together with a connection: connected false and internet true still gives
// "Sin conexión".
std::wstring ConnectivityLine(bool connected, bool internet) {
  if (connected && internet) return L"Conectado a Internet";
  if (connected) return L"Conectado, sin Internet";
  return L"Sin conexión";
}

std::wstring BatteryLine(int32_t percent, bool charging) {
  // The doubled percent sign prints one: 80 while charging gives "80 % (cargando)".
  return FormatW(L"%d %%%ls", percent, charging ? L" (cargando)" : L"");
}

std::vector<MenuRow> StatusRows(int32_t slotKind, const StatusView& view) {
  using namespace StatusAction;
  switch (slotKind) {
    case MenuBarSlot::VolumeSlot: {
      MenuRow slider;
      slider.kind = MenuKind::Slider;
      slider.action = Volume;
      // While muted the slider stands at 0 whatever the volume is: a volume of 0.6 shows as 0.
      slider.sliderValue = view.muted ? 0.f : view.volume;
      MenuRow mute = Entry(L"Silenciar", Mute);
      if (view.muted) mute.mark = MenuMark::Check;
      return {Header(L"Sonido"), slider, Separator(), mute, Entry(L"Ajustes de sonido…", SoundSettings)};
    }
    case MenuBarSlot::NetworkSlot:
      return {Header(view.wifi ? L"Wi\u2011Fi" : L"Red"), Line(ConnectivityLine(view.connected, view.internet)),
              Separator(), Entry(L"Redes disponibles…", Networks),
              Entry(L"Ajustes de red e Internet…", NetworkSettings)};
    case MenuBarSlot::BatterySlot:
      return {Header(L"Batería"), Line(BatteryLine(view.batteryPercent, view.charging)),
              Line(view.onAc ? L"Fuente de alimentación: adaptador de corriente"
                             : L"Fuente de alimentación: batería"),
              Separator(), Entry(L"Ajustes de batería…", BatterySettings)};
    default:
      return {};
  }
}

std::vector<MenuRow> AppRows(const AppMenuView& view) {
  using namespace AppAction;
  MenuRow about = Entry(L"Acerca de " + view.name, About);
  MenuRow read = Entry(L"Leer los menús de " + view.name, ReadMenus);
  MenuRow bypass = Entry(L"Compatibilidad con la barra de tareas", TrayBypass);
  // These three need the application's path; without it they stay in the menu, greyed out.
  about.enabled = read.enabled = bypass.enabled = view.hasPath;
  // The mark is the reverse of the stored flag: an application that is not excluded has its menus
  // read and shows the check.
  if (!view.excluded) read.mark = MenuMark::Check;
  if (view.trayBypass) bypass.mark = MenuMark::Check;
  // Without a program behind it the target is the desktop itself, which must
  // never be sent SC_MINIMIZE or SC_CLOSE.
  MenuRow hide = Entry(L"Ocultar " + view.name, Hide);
  hide.enabled = view.hasTarget && view.hasPath;
  MenuRow quit = Entry(L"Salir de " + view.name, Quit, L"Alt+F4");
  quit.enabled = view.hasTarget && view.hasPath;
  return {about,
          Separator(),
          read,
          bypass,
          Separator(),
          hide,
          Entry(L"Ocultar otros", HideOthers),
          Entry(L"Mostrar todo", ShowAll),
          Separator(),
          quit};
}

std::vector<MenuRow> WindowRows(bool valid, const std::vector<WindowMenuEntry>& windows) {
  using namespace WindowAction;
  std::vector<MenuRow> rows = {Entry(L"Minimizar", Minimize, L"Win+↓"), Entry(L"Zoom", Zoom), Separator(),
                               Entry(L"Traer todo al frente", BringAllToFront)};
  // Without a valid window the commands are greyed out but still listed; separators keep their
  // enabled state.
  for (MenuRow& r : rows) r.enabled = r.kind == MenuKind::Separator || valid;
  if (!valid) return rows;
  bool first = true;
  for (size_t i = 0; i < windows.size(); ++i) {
    if (windows[i].title.empty()) continue;
    // Added just before the first window that has a title, so a list with none does not end in a
    // stray separator.
    if (first) rows.push_back(Separator());
    first = false;
    // The number counts untitled windows too, although they get no row. For titles "A", "" and "B"
    // the actions are ActivateFirst + 0 and + 2, so a pick must be looked up in the same
    // unfiltered list.
    MenuRow w = Entry(windows[i].title, ActivateFirst + static_cast<int32_t>(i));
    // The target's check wins, so a target that is minimized does not get the diamond.
    if (windows[i].isTarget)
      w.mark = MenuMark::Check;
    else if (windows[i].minimized)
      w.mark = MenuMark::Diamond;
    rows.push_back(std::move(w));
  }
  return rows;
}

std::vector<HWND> AppWindows(const WindowTracker* tracker, HWND target) {
  if (!tracker || !tracker->Running() || !target) return {};
  std::wstring key;
  // The tracker's record already has the application's key. For a window it does not know, the key
  // is worked out from the window itself, provided the handle still exists.
  if (const WindowInfo* rec = tracker->Find(target))
    key = rec->identity.key;
  else if (IsWindow(target))
    key = AppIdentityForWindow(target).key;
  std::vector<HWND> out;
  if (!key.empty())
    for (const WindowInfo& w : tracker->WindowsOfApp(key)) out.push_back(w.hwnd);
  // With no key, or no tracked windows under it, the target stands alone. The result is therefore
  // empty only when the first check fails.
  if (out.empty()) out.push_back(target);
  return out;
}

std::vector<HWND> OtherWindowsToHide(const std::vector<WindowInfo>& tracked, const std::vector<HWND>& appWindows) {
  std::vector<HWND> out;
  for (const WindowInfo& w : tracked) {
    // Minimized windows are already out of sight; leaving them out keeps the list to windows that
    // hiding would change.
    if (w.minimized || !w.hwnd) continue;
    if (std::find(appWindows.begin(), appWindows.end(), w.hwnd) != appWindows.end()) continue;
    out.push_back(w.hwnd);
  }
  return out;
}

int32_t NavigateSlot(const std::vector<MenuBarSlot>& slots, int32_t open, int direction,
                     const std::function<bool(int32_t)>& isMenu) {
  const int32_t n = static_cast<int32_t>(slots.size());
  // An open slot out of range, or a direction other than 1 or -1, gives -1, the same answer as
  // finding no menu.
  if (open < 0 || open >= n || (direction != 1 && direction != -1)) return -1;
  int32_t i = open;
  // n - 1 steps visit every other slot once and stop before coming back to the open one, so a lone
  // menu gives -1.
  for (int32_t step = 0; step < n - 1; ++step) {
    // Adding n before the second % keeps the index from going negative: with 5 slots, going left
    // from 0 gives -1, then 4.
    i = ((i + direction) % n + n) % n;
    const MenuBarSlot::Kind k = slots[i].kind;
    // These slots are passed over without asking isMenu, even if it would say yes.
    if (k == MenuBarSlot::BatterySlot || k == MenuBarSlot::NetworkSlot || k == MenuBarSlot::VolumeSlot) continue;
    if (isMenu && isMenu(i)) return i;
  }
  return -1;
}

std::vector<MenuItem> ToItems(const std::vector<MenuRow>& rows,
                              const std::function<std::function<void()>(const MenuRow&)>& actionFor) {
  std::vector<MenuItem> items;
  items.reserve(rows.size());
  for (const MenuRow& row : rows) {
    MenuItem item;
    item.kind = row.kind;
    item.text = row.text;
    item.shortcut = row.shortcut;
    item.enabled = row.enabled;
    item.mark = row.mark;
    item.sliderValue = row.sliderValue;
    // MenuItem receives neither the action number nor the keys, so the function actionFor returns
    // must hold what it needs. The row is a reference into the caller's list, so anything used at
    // pick time has to be copied unless that list outlives the menu.
    if (row.kind != MenuKind::Separator && row.kind != MenuKind::Header && actionFor) item.action = actionFor(row);
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace MenuBarMenus
