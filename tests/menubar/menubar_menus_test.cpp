// The bar's drop-down lists as tables: entries, shortcuts, marks, chords.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "desktop/app_identity.h"
#include "dock/mission_control.h"
#include "menubar/menubar_layout.h"
#include "menubar/menubar_menus.h"

namespace {

// The rows are checked by position, so adding or removing an entry or a separator moves the
// numbers below it as well as the totals. The arguments are the shortcut shown for Mission
// Control, whether logging is on, and the user's name.
TEST(MenuBarMenus, LogoMenuRowsShortcutsAndLoggingMark) {
  const std::vector<MenuRow> rows = MenuBarMenus::LogoRows(L"F3", true, L"ana");
  ASSERT_EQ(rows.size(), 26u);
  int separators = 0;
  for (const MenuRow& r : rows) {
    // The comparison adds one for a separator and nothing for other rows.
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
  // Same row with logging off: the entry stays and just loses its check mark.
  EXPECT_EQ(MenuBarMenus::LogoRows(L"", false, L"")[19].mark, MenuMark::None);

  // Each mission control shortcut choice as the shell names it.
  const struct {
    // The number of the choice as ShortcutName takes it. Choice 3 has no shortcut: the row
    // remains, with an empty text beside it.
    int key;
    const wchar_t* name;
  } keys[] = {{0, L"Ctrl+↑"}, {1, L"Ctrl+Alt+↑"}, {2, L"F3"}, {3, L""}, {4, L"Win+Alt+M"}};
  for (const auto& k : keys)
    EXPECT_EQ(MenuBarMenus::LogoRows(MissionControl::ShortcutName(k.key), false, L"")[9].shortcut, k.name);
}

// Picks entries by their text and records the key events they would send, so that no key reaches
// the system. A chord presses its keys in order and releases them in reverse; the modifier must be
// down first and up last, or the application would see a plain S.
TEST(MenuBarMenus, StandardMenusSendTheirChords) {
  std::vector<std::pair<WORD, bool>> sent;  // key, up
  // Replaces the sender until the old one is put back below. The lambda refers to `sent`, so it
  // must not outlive this test. Returning `count` reports all events as accepted, as SendInput
  // does on success.
  SendInputFn previous = SetSendInputForChords([&](UINT count, INPUT* inputs) {
    for (UINT i = 0; i < count; ++i) sent.push_back({inputs[i].ki.wVk, (inputs[i].ki.dwFlags & KEYEVENTF_KEYUP) != 0});
    return count;
  });
  auto pick = [](int32_t index, const wchar_t* text) {
    std::vector<MenuItem> items =
        MenuBarMenus::ToItems(MenuBarMenus::StandardRows(index, L"Bloc"), [](const MenuRow& row) {
          // The action owns a copy of the keys, because it runs after the temporary list of rows
          // is gone.
          const std::wstring keys = row.keys;
          return std::function<void()>([keys] { SendKeyChord(keys); });
        });
    for (MenuItem& item : items)
      if (item.text == text) {
        // A failure here leaves only the lambda, so the test still reaches the line that restores
        // the sender.
        ASSERT_TRUE(static_cast<bool>(item.action));
        item.action();
        return;
      }
    FAIL() << "no entry " << testing::PrintToString(std::wstring(text));
  };
  pick(0, L"Guardar");
  const std::vector<std::pair<WORD, bool>> save = {
      {VK_CONTROL, false}, {'S', false}, {'S', true}, {VK_CONTROL, true}};
  EXPECT_EQ(sent, save);
  sent.clear();
  pick(1, L"Emoji y símbolos");
  const std::vector<std::pair<WORD, bool>> emoji = {
      {VK_LWIN, false}, {0xBE, false}, {0xBE, true}, {VK_LWIN, true}};
  EXPECT_EQ(sent, emoji);
  SetSendInputForChords(previous);

  EXPECT_EQ(MenuBarMenus::StandardRows(0, L"").size(), 11u);
  EXPECT_EQ(MenuBarMenus::StandardRows(1, L"").size(), 11u);
  EXPECT_EQ(MenuBarMenus::StandardRows(2, L"").size(), 6u);
  // Without an application name the help entry falls back to a general wording.
  EXPECT_EQ(MenuBarMenus::StandardRows(3, L"")[0].text, L"Ayuda de la app");
  EXPECT_EQ(MenuBarMenus::StandardRows(3, L"Bloc")[0].text, L"Ayuda de Bloc");
  EXPECT_EQ(MenuBarMenus::StandardRows(3, L"Bloc")[0].shortcut, L"F1");
  // Menu numbers run from 0 to 3; one past the end gives an empty list.
  EXPECT_TRUE(MenuBarMenus::StandardRows(4, L"Bloc").empty());
}

TEST(MenuBarMenus, StatusMenus) {
  EXPECT_EQ(MenuBarMenus::BatteryLine(80, true), L"80 % (cargando)");
  EXPECT_EQ(MenuBarMenus::BatteryLine(5, false), L"5 %");
  EXPECT_EQ(MenuBarMenus::ConnectivityLine(true, true), L"Conectado a Internet");
  EXPECT_EQ(MenuBarMenus::ConnectivityLine(true, false), L"Conectado, sin Internet");
  EXPECT_EQ(MenuBarMenus::ConnectivityLine(false, false), L"Sin conexión");

  // The connection fields keep their defaults, which is why the network menu below reports no
  // connection although `wifi` is set.
  StatusView view;
  view.wifi = true;
  view.batteryPercent = 80;
  view.charging = true;
  // Charging and mains power are separate inputs: the first line follows `charging`, the source
  // line follows `onAc`.
  view.onAc = false;
  view.volume = 0.4f;
  std::vector<MenuRow> net = MenuBarMenus::StatusRows(MenuBarSlot::NetworkSlot, view);
  ASSERT_EQ(net.size(), 5u);
  // The hyphen is U+2011, which does not break; a plain one would not compare equal.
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
  // Muted, the slider shows 0 while `view.volume` is still 0.4, so the level is there again on
  // unmuting.
  view.muted = true;
  sound = MenuBarMenus::StatusRows(MenuBarSlot::VolumeSlot, view);
  EXPECT_FLOAT_EQ(sound[1].sliderValue, 0.f);
  EXPECT_EQ(sound[3].mark, MenuMark::Check);
  // The clock has no status menu, and an empty list says so.
  EXPECT_TRUE(MenuBarMenus::StatusRows(MenuBarSlot::ClockSlot, view).empty());
}

}  // namespace
