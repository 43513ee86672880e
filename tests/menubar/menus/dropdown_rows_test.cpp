// The bar's drop-down lists as tables: entries, shortcuts, marks, chords.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "desktop/app_identity.h"
#include "desktop/window_tracker.h"
#include "dock/mission_control.h"
#include "menubar/menubar_layout.h"
#include "menubar/menus/dropdown_rows.h"
#include "plugins/plugins.h"

namespace {

// Row numbers count the separators too: 26 rows are 18 entries and 8 separators. Adding or moving
// a row shifts the indices checked below.
TEST(MenuBarMenus, LogoMenuRowsShortcutsAndLoggingMark) {
  const std::vector<MenuRow> rows = MenuBarMenus::LogoRows(L"F3", true, L"ana");
  ASSERT_EQ(rows.size(), 26u);
  int separators = 0;
  for (const MenuRow& r : rows) {
    // The comparison adds 1 for a separator and 0 for another kind.
    separators += r.kind == MenuKind::Separator;
    EXPECT_TRUE(r.enabled) << r.text;
  }
  EXPECT_EQ(separators, 8);
  EXPECT_EQ(rows[0].text, L"Menú Inicio");
  EXPECT_EQ(rows[0].shortcut, L"Win");
  EXPECT_EQ(rows[9].text, L"Mission Control");
  EXPECT_EQ(rows[9].shortcut, L"F3");
  EXPECT_EQ(rows[10].shortcut, L"Ctrl+Mayús+Esc");
  EXPECT_EQ(rows[17].text, L"Cerrar sesión de ana…");
  EXPECT_EQ(rows[19].text, L"Guardar registro de diagnóstico");
  EXPECT_EQ(rows[19].mark, MenuMark::Check);
  EXPECT_EQ(rows[25].text, L"Salir de Quorvane");
  EXPECT_EQ(MenuBarMenus::LogoRows(L"", false, L"")[19].mark, MenuMark::None);

  // Each mission control shortcut choice as the shell names it.
  const struct {
    // Choice 3 has an empty name, so the Mission Control row must then show no shortcut. The loop
    // passes what ShortcutName returns into LogoRows and reads row 9, which checks the name and
    // its way into the menu together.
    int key;
    const wchar_t* name;
  } keys[] = {{0, L"Ctrl+↑"}, {1, L"Ctrl+Alt+↑"}, {2, L"F3"}, {3, L""}, {4, L"Win+Alt+M"}};
  for (const auto& k : keys)
    EXPECT_EQ(MenuBarMenus::LogoRows(MissionControl::ShortcutName(k.key), false, L"")[9].shortcut, k.name);
}

TEST(MenuBarMenus, StandardMenusSendTheirChords) {
  std::vector<std::pair<WORD, bool>> sent;  // key, up
  // Replaces the sending of input, so the chords land in sent instead of reaching the desktop.
  // Returning count reports that the whole batch was accepted, as SendInput does on success.
  SendInputFn previous = SetSendInputForChords([&](UINT count, INPUT* inputs) {
    for (UINT i = 0; i < count; ++i) sent.push_back({inputs[i].ki.wVk, (inputs[i].ki.dwFlags & KEYEVENTF_KEYUP) != 0});
    return count;
  });
  // Runs the entry with the given text the way a click would: rows become items, then the item's
  // action is called. ASSERT_TRUE and FAIL return from this lambda only, so after a failed pick
  // the test goes on to compare what was sent.
  auto pick = [](int32_t index, const wchar_t* text) {
    std::vector<MenuItem> items =
        MenuBarMenus::ToItems(MenuBarMenus::StandardRows(index, L"Bloc"), [](const MenuRow& row) {
          // The keys are copied into the action because it runs after ToItems has returned, when
          // the list that row refers to is gone.
          const std::wstring keys = row.keys;
          return std::function<void()>([keys] { SendKeyChord(keys); });
        });
    for (MenuItem& item : items)
      if (item.text == text) {
        ASSERT_TRUE(static_cast<bool>(item.action));
        item.action();
        return;
      }
    FAIL() << "no entry " << testing::PrintToString(std::wstring(text));
  };
  pick(0, L"Guardar");
  // The modifier must enclose the key: Ctrl down, S down, S up, Ctrl up. Releasing Ctrl last keeps
  // it held for the whole S press.
  const std::vector<std::pair<WORD, bool>> save = {
      {VK_CONTROL, false}, {'S', false}, {'S', true}, {VK_CONTROL, true}};
  EXPECT_EQ(sent, save);
  // Without this the next comparison would also see the four events of Guardar.
  sent.clear();
  pick(1, L"Emoji y símbolos");
  const std::vector<std::pair<WORD, bool>> emoji = {
      {VK_LWIN, false}, {0xBE, false}, {0xBE, true}, {VK_LWIN, true}};
  EXPECT_EQ(sent, emoji);
  // The replacement writes to the local sent by reference, so it must be taken out before this
  // test returns; a later chord would otherwise write to a destroyed vector.
  SetSendInputForChords(previous);

  EXPECT_EQ(MenuBarMenus::StandardRows(0, L"").size(), 11u);
  EXPECT_EQ(MenuBarMenus::StandardRows(1, L"").size(), 11u);
  EXPECT_EQ(MenuBarMenus::StandardRows(2, L"").size(), 6u);
  // An empty application name falls back to "la app", so the label still reads as a sentence.
  EXPECT_EQ(MenuBarMenus::StandardRows(3, L"")[0].text, L"Ayuda de la app");
  EXPECT_EQ(MenuBarMenus::StandardRows(3, L"Bloc")[0].text, L"Ayuda de Bloc");
  EXPECT_EQ(MenuBarMenus::StandardRows(3, L"Bloc")[0].shortcut, L"F1");
  // Menus run from 0 to 3; the next index gives an empty list instead of an error.
  EXPECT_TRUE(MenuBarMenus::StandardRows(4, L"Bloc").empty());
}

TEST(MenuBarMenus, StatusMenus) {
  EXPECT_EQ(MenuBarMenus::BatteryLine(80, true), L"80 % (cargando)");
  EXPECT_EQ(MenuBarMenus::BatteryLine(5, false), L"5 %");
  EXPECT_EQ(MenuBarMenus::ConnectivityLine(true, true), L"Conectado a Internet");
  EXPECT_EQ(MenuBarMenus::ConnectivityLine(true, false), L"Conectado, sin Internet");
  EXPECT_EQ(MenuBarMenus::ConnectivityLine(false, false), L"Sin conexión");

  StatusView view;
  view.wifi = true;
  view.batteryPercent = 80;
  view.charging = true;
  // Charging while not on mains is a deliberate mix. The battery menu must say "cargando" in row 1
  // and "batería" in row 2, which shows that the two rows read separate fields.
  view.onAc = false;
  view.volume = 0.4f;
  std::vector<MenuRow> net = MenuBarMenus::StatusRows(MenuBarSlot::NetworkSlot, view);
  ASSERT_EQ(net.size(), 5u);
  // The label holds a non-breaking hyphen, so text with an ordinary "-" would not match. The
  // header follows wifi, while row 1 says "Sin conexión" because the view's connectivity is left
  // at its default.
  EXPECT_EQ(net[0].text, L"Wi\u2011Fi");
  EXPECT_EQ(net[0].kind, MenuKind::Header);
  EXPECT_EQ(net[1].text, L"Sin conexión");
  EXPECT_FALSE(net[1].enabled);
  std::vector<MenuRow> battery = MenuBarMenus::StatusRows(MenuBarSlot::BatterySlot, view);
  ASSERT_EQ(battery.size(), 5u);
  EXPECT_EQ(battery[1].text, L"80 % (cargando)");
  EXPECT_EQ(battery[2].text, L"Fuente de alimentación: batería");
  std::vector<MenuRow> sound = MenuBarMenus::StatusRows(MenuBarSlot::VolumeSlot, view);
  ASSERT_EQ(sound.size(), 5u);
  EXPECT_EQ(sound[1].kind, MenuKind::Slider);
  EXPECT_FLOAT_EQ(sound[1].sliderValue, 0.4f);
  EXPECT_EQ(sound[3].mark, MenuMark::None);
  // Muting leaves view.volume at 0.4, yet the slider must show 0 and row 3 gets the check. The
  // slider therefore depends on both fields.
  view.muted = true;
  sound = MenuBarMenus::StatusRows(MenuBarSlot::VolumeSlot, view);
  EXPECT_FLOAT_EQ(sound[1].sliderValue, 0.f);
  EXPECT_EQ(sound[3].mark, MenuMark::Check);
  EXPECT_TRUE(MenuBarMenus::StatusRows(MenuBarSlot::ClockSlot, view).empty());
}

// One row of a list as text: label, enabled ("-" when not), mark, shortcut.
std::wstring Show(const MenuRow& r) {
  // Separators return early, so their enabled state, mark and shortcut do not appear in a
  // comparison.
  if (r.kind == MenuKind::Separator) return L"---";
  std::wstring out = r.text;
  // The order of these suffixes is part of the expected strings: a disabled row with a mark reads
  // "Leer los menús de Escritorio - [check]", and a shortcut comes last. A mark other than Check
  // or Diamond adds nothing to the text.
  if (!r.enabled) out += L" -";
  if (r.mark == MenuMark::Check) out += L" [check]";
  if (r.mark == MenuMark::Diamond) out += L" [diamond]";
  if (!r.shortcut.empty()) out += L" (" + r.shortcut + L")";
  return out;
}
std::vector<std::wstring> Show(const std::vector<MenuRow>& rows) {
  std::vector<std::wstring> out;
  for (const MenuRow& r : rows) out.push_back(Show(r));
  return out;
}
using Lines = std::vector<std::wstring>;

TEST(MenuBarMenus, ApplicationMenu) {
  struct Case {
    const char* name;
    AppMenuView view;
    Lines expected;
  };
  const std::vector<Case> cases = {
      // The desktop: no program behind it, so nothing that needs one, and
      // nothing that would minimize or close the desktop window itself.
      {"desktop", {L"Escritorio", false, true, false, false},
       {L"Acerca de Escritorio -", L"---", L"Leer los menús de Escritorio - [check]",
        L"Compatibilidad con la barra de tareas -", L"---", L"Ocultar Escritorio -", L"Ocultar otros",
        L"Mostrar todo", L"---", L"Salir de Escritorio - (Alt+F4)"}},
      {"desktop without a target", {L"Escritorio", false, false, false, false},
       {L"Acerca de Escritorio -", L"---", L"Leer los menús de Escritorio - [check]",
        L"Compatibilidad con la barra de tareas -", L"---", L"Ocultar Escritorio -", L"Ocultar otros",
        L"Mostrar todo", L"---", L"Salir de Escritorio - (Alt+F4)"}},
      // A program whose menus are not read and whose tray icons bypass the bar.
      {"excluded program", {L"Git Extensions", true, true, true, true},
       {L"Acerca de Git Extensions", L"---", L"Leer los menús de Git Extensions",
        L"Compatibilidad con la barra de tareas [check]", L"---", L"Ocultar Git Extensions", L"Ocultar otros",
        L"Mostrar todo", L"---", L"Salir de Git Extensions (Alt+F4)"}},
      {"program", {L"Bloc de notas", true, true, false, false},
       {L"Acerca de Bloc de notas", L"---", L"Leer los menús de Bloc de notas [check]",
        L"Compatibilidad con la barra de tareas", L"---", L"Ocultar Bloc de notas", L"Ocultar otros",
        L"Mostrar todo", L"---", L"Salir de Bloc de notas (Alt+F4)"}},
      // No window to hide or close; the others still can be.
      {"no target", {L"Bloc de notas", true, false, false, false},
       {L"Acerca de Bloc de notas", L"---", L"Leer los menús de Bloc de notas [check]",
        L"Compatibilidad con la barra de tareas", L"---", L"Ocultar Bloc de notas -", L"Ocultar otros",
        L"Mostrar todo", L"---", L"Salir de Bloc de notas - (Alt+F4)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(MenuBarMenus::AppRows(c.view)), c.expected) << c.name;
}

TEST(MenuBarMenus, WindowMenuMarksTheTargetAndMinimizedWindows) {
  // An entry is title, minimized, target. The untitled one sits in second place so that skipping
  // it leaves a gap in the numbering checked below.
  const std::vector<WindowMenuEntry> windows = {
      {L"Informe.txt", false, false}, {L"", false, false}, {L"Notas.txt", true, false}, {L"Actual.txt", false, true}};
  const std::vector<MenuRow> rows = MenuBarMenus::WindowRows(true, windows);
  EXPECT_EQ(Show(rows), (Lines{L"Minimizar (Win+↓)", L"Zoom", L"---", L"Traer todo al frente", L"---",
                               L"Informe.txt", L"Notas.txt [diamond]", L"Actual.txt [check]"}));
  // Each window entry names its own window; the untitled one has none.
  ASSERT_EQ(rows.size(), 8u);
  // The offset is the index in windows, not the place among the rows shown. Notas.txt is the
  // second window listed but has index 2, so its action is ActivateFirst + 2; counting rows would
  // give 1, the untitled window.
  EXPECT_EQ(rows[5].action, WindowAction::ActivateFirst + 0);
  EXPECT_EQ(rows[6].action, WindowAction::ActivateFirst + 2);
  EXPECT_EQ(rows[7].action, WindowAction::ActivateFirst + 3);
  // A target that is gone: the commands show disabled, no windows listed.
  EXPECT_EQ(Show(MenuBarMenus::WindowRows(false, windows)),
            (Lines{L"Minimizar - (Win+↓)", L"Zoom -", L"---", L"Traer todo al frente -"}));
  // Nothing titled: no trailing separator.
  EXPECT_EQ(MenuBarMenus::WindowRows(true, {{L"", false, true}}).size(), 4u);
}

// Makes handles out of small numbers. They serve as identities to compare and need not belong to
// real windows.
HWND H(uintptr_t n) { return reinterpret_cast<HWND>(n); }

// Fills in the handle, application key, minimized state and activation number, and leaves the rest
// at defaults. A higher activation means more recently used.
WindowInfo Tracked(uintptr_t n, const wchar_t* key, bool minimized, uint64_t activation) {
  WindowInfo w;
  w.hwnd = H(n);
  w.identity.key = key;
  w.minimized = minimized;
  w.activation = activation;
  return w;
}

TEST(MenuBarMenus, TheApplicationsWindowsAndTheOthersToHide) {
  WindowTracker tracker;
  // Two applications have one open and one minimized window each, and a third has a single open
  // window. For a.exe, window 3 has activation 7 and window 1 has 3, so 3 comes first although it
  // is minimized.
  tracker.windows = {Tracked(1, L"exe:a.exe", false, 3), Tracked(2, L"exe:b.exe", false, 1),
                     Tracked(3, L"exe:a.exe", true, 7), Tracked(4, L"exe:b.exe", true, 2),
                     Tracked(5, L"exe:c.exe", false, 0)};
  // Not running: no window at all, not even the target.
  EXPECT_TRUE(MenuBarMenus::AppWindows(&tracker, H(1)).empty());
  EXPECT_TRUE(MenuBarMenus::AppWindows(nullptr, H(1)).empty());
  tracker.hwnd = GetDesktopWindow();  // counts as running; nothing is started
  EXPECT_EQ(MenuBarMenus::AppWindows(&tracker, H(1)), (std::vector<HWND>{H(3), H(1)})) << "latest activated first";
  EXPECT_EQ(MenuBarMenus::AppWindows(&tracker, H(2)), (std::vector<HWND>{H(4), H(2)}));
  // Untracked and no longer a window: the target alone.
  EXPECT_EQ(MenuBarMenus::AppWindows(&tracker, H(0x7777)), (std::vector<HWND>{H(0x7777)}));

  // Others: not the application's, and not minimized already.
  const struct {
    const char* name;
    std::vector<HWND> app;
    // The app lists are the results AppWindows gave above. With b in front, 4 and 2 are its own
    // and 3 is minimized, leaving 1 and 5. With no application, just the minimized 3 and 4 drop
    // out.
    std::vector<HWND> expected;
  } cases[] = {
      {"a in front", {H(3), H(1)}, {H(2), H(5)}},
      {"b in front", {H(4), H(2)}, {H(1), H(5)}},
      {"the desktop: no application", {}, {H(1), H(2), H(5)}},
  };
  for (const auto& c : cases) EXPECT_EQ(MenuBarMenus::OtherWindowsToHide(tracker.windows, c.app), c.expected) << c.name;
  // Takes the borrowed desktop handle out again before the tracker is destroyed.
  tracker.hwnd = nullptr;
}

TEST(MenuBarMenus, LeftAndRightNavigation) {
  using K = MenuBarSlot;
  // Logo, name, two titles, a plugin with a menu, one without, tray icon,
  // battery, network, volume, clock.
  const K::Kind kinds[] = {K::Logo,        K::AppName,     K::StandardTitle, K::StandardTitle,
                           K::PluginSlot,  K::PluginSlot,  K::TrayIconSlot,  K::BatterySlot,
                           K::NetworkSlot, K::VolumeSlot,  K::ClockSlot};
  std::vector<MenuBarSlot> slots;
  for (K::Kind k : kinds) {
    MenuBarSlot s;
    s.kind = k;
    slots.push_back(s);
  }
  // Stands in for the bar's own answer on whether a slot has a menu. Slot 4 is the plugin that has
  // one, slot 5 the one without. Battery, network and volume answer true here, so when they are
  // passed over, NavigateSlot itself did it.
  auto isMenu = [&](int32_t i) {
    switch (slots[i].kind) {
      case K::TrayIconSlot:
      case K::ClockSlot:
        return false;
      case K::PluginSlot:
        return i == 4;
      default:
        return true;
    }
  };
  const struct {
    // From slot 4 going right, 5 and 6 have no menu, 7 to 9 are status items and 10 is the clock,
    // so the search wraps to 0. Going left from 0 crosses the same slots and stops at 4.
    int32_t open, direction, expected;
  } cases[] = {
      {0, +1, 1}, {1, +1, 2},  {3, +1, 4},  // a plugin item with a menu is reached
      {4, +1, 0},                           // past the status items and around
      {0, -1, 4}, {2, -1, 1},               // backwards around the end
      {-1, +1, -1}, {-1, -1, -1},           // nothing open: nothing
  };
  for (const auto& c : cases)
    EXPECT_EQ(MenuBarMenus::NavigateSlot(slots, c.open, c.direction, isMenu), c.expected)
        << "from " << c.open << " by " << c.direction;
  // Only status items besides the open one: nowhere to go.
  std::vector<MenuBarSlot> status(3);
  status[0].kind = K::Logo;
  status[1].kind = K::BatterySlot;
  status[2].kind = K::VolumeSlot;
  // The predicate accepts any slot, so the status kinds alone rule out 1 and 2. The search does
  // not come back to the open slot: the result is -1, not 0.
  EXPECT_EQ(MenuBarMenus::NavigateSlot(status, 0, +1, [](int32_t) { return true; }), -1);
}

TEST(MenuBarMenus, PluginMenusAndThePluginsSubmenu) {
  Plugins::MenuEntry sep;
  sep.separator = true;
  Plugins::MenuEntry leaf;
  leaf.id = L"uno";
  leaf.text = L"Uno";
  leaf.checked = true;
  Plugins::MenuEntry off;
  off.text = L"Apagado";
  off.enabled = false;
  Plugins::MenuEntry parent;
  parent.id = L"mas";
  parent.text = L"Más";
  // The submenu holds copies of entries also used at the top level, so the same conversion can be
  // checked at both depths.
  parent.submenu = {leaf, sep};
  const std::vector<MenuItem> items = Plugins::BuildMenu(L"p", "menubar", L"item", {leaf, sep, off, parent});
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].text, L"Uno");
  EXPECT_EQ(items[0].mark, MenuMark::Check);
  EXPECT_TRUE(items[0].enabled);
  // Actions are checked for being set and are not called, since calling one would send the plugin
  // its command.
  EXPECT_TRUE(static_cast<bool>(items[0].action));
  EXPECT_EQ(items[1].kind, MenuKind::Separator);
  EXPECT_FALSE(items[2].enabled);
  EXPECT_EQ(items[2].mark, MenuMark::None);
  EXPECT_TRUE(static_cast<bool>(items[2].action)) << "an entry without id still sends its (empty) command";
  EXPECT_TRUE(items[3].HasSubmenu());
  EXPECT_FALSE(static_cast<bool>(items[3].action)) << "a submenu entry opens, it sends nothing";
  ASSERT_EQ(items[3].children.size(), 2u);
  EXPECT_EQ(items[3].children[0].text, L"Uno");
  EXPECT_EQ(items[3].children[1].kind, MenuKind::Separator);

  // Expects no plugins loaded in the test process: the list then starts with one disabled
  // placeholder. The separator and the two commands follow, and the commands are not run here.
  const std::vector<MenuItem> manage = Plugins::ManageMenu();
  ASSERT_EQ(manage.size(), 4u);
  EXPECT_EQ(manage[0].text, L"(ningún plugin instalado)");
  EXPECT_FALSE(manage[0].enabled);
  EXPECT_EQ(manage[1].kind, MenuKind::Separator);
  EXPECT_EQ(manage[2].text, L"Abrir carpeta de plugins");
  EXPECT_TRUE(static_cast<bool>(manage[2].action));
  EXPECT_EQ(manage[3].text, L"Recargar plugins");
  EXPECT_TRUE(static_cast<bool>(manage[3].action));
}

}  // namespace
