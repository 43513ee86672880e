#include "menubar/menubar_menus.h"

#include <windows.h>

#include "base/util.h"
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

MenuRow Line(std::wstring text) {
  MenuRow r;
  r.text = std::move(text);
  r.enabled = false;
  return r;
}

MenuRow Chord(std::wstring text, std::wstring shortcut, std::wstring keys) {
  MenuRow r;
  r.text = std::move(text);
  r.shortcut = std::move(shortcut);
  r.keys = std::move(keys);
  return r;
}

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
      return {Chord(L"Ayuda de " + (appName.empty() ? std::wstring(L"la app") : appName), L"F1", Keys({VK_F1}))};
    default:
      return {};
  }
}

std::wstring ConnectivityLine(bool connected, bool internet) {
  if (connected && internet) return L"Conectado a Internet";
  if (connected) return L"Conectado, sin Internet";
  return L"Sin conexión";
}

std::wstring BatteryLine(int32_t percent, bool charging) {
  return FormatW(L"%d %%%ls", percent, charging ? L" (cargando)" : L"");
}

std::vector<MenuRow> StatusRows(int32_t slotKind, const StatusView& view) {
  using namespace StatusAction;
  switch (slotKind) {
    case MenuBarSlot::VolumeSlot: {
      MenuRow slider;
      slider.kind = MenuKind::Slider;
      slider.action = Volume;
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
    if (row.kind != MenuKind::Separator && row.kind != MenuKind::Header && actionFor) item.action = actionFor(row);
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace MenuBarMenus
