// Reading applications' Win32 menus: label cleaning and shaping over scripted
// menus, then the real user32 reader against a window of this program.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "menubar/menus/win32_menus.h"

namespace {

TEST(Win32MenusCleanLabel, SplitsShortcutDropsMarksAndTrims) {
  struct Case {
    const wchar_t* raw;
    const wchar_t* label;
    const wchar_t* shortcut;
  };
  const Case cases[] = {
      {L"&Abrir...\tCtrl+O", L"Abrir\u2026", L"Ctrl+O"},
      {L"A&&B", L"A&B", L""},
      {L"Guardar...como", L"Guardar...como", L""},
      {L" \r\n Cerrar \r\n", L"Cerrar", L""},
      {L"Pegar \t \tCtrl+V \r\n", L"Pegar", L"Ctrl+V"},
      {L"&&&Salir", L"&Salir", L""},
      {L"Uno\tDos\tTres", L"Uno", L"Dos\tTres"},
      {L"", L"", L""},
  };
  for (const Case& c : cases) {
    std::wstring shortcut = L"old";
    EXPECT_EQ(Win32Menus::CleanLabel(c.raw, &shortcut), c.label) << c.raw;
    EXPECT_EQ(shortcut, c.shortcut) << c.raw;
  }
  EXPECT_EQ(Win32Menus::CleanLabel(L"&Ver\tF5"), L"Ver");
}

// Scripted menus behind the reader's seam.
struct FakeItem {
  UINT type = MFT_STRING;
  UINT state = 0;
  UINT id = 0;
  HMENU submenu = nullptr;
  std::wstring text;
};
std::map<HMENU, std::vector<FakeItem>> g_menus;
std::map<HWND, HMENU> g_bars;
std::map<HMENU, DWORD> g_styles;

HMENU FakeHandle(uintptr_t n) { return reinterpret_cast<HMENU>(0x10000 + n * 16); }

const Win32MenuApi kFake{
    [](HWND w) -> HMENU { return g_bars.count(w) ? g_bars[w] : nullptr; },
    [](HMENU m) -> BOOL { return g_menus.count(m) ? TRUE : FALSE; },
    [](HMENU m) -> int { return g_menus.count(m) ? static_cast<int>(g_menus[m].size()) : -1; },
    [](HMENU m, UINT pos, BOOL byPos, LPMENUITEMINFOW info) -> BOOL {
      if (!byPos || !g_menus.count(m) || pos >= g_menus[m].size() || info->cbSize != 80) return FALSE;
      const FakeItem& item = g_menus[m][pos];
      info->fType = item.type;
      info->fState = item.state;
      info->wID = item.id;
      info->hSubMenu = item.submenu;
      if (info->dwTypeData && info->cch > 0) {
        const size_t n = std::min<size_t>(item.text.size(), info->cch - 1);
        std::copy_n(item.text.data(), n, info->dwTypeData);
        info->dwTypeData[n] = 0;
      }
      info->cch = static_cast<UINT>(item.text.size());
      return TRUE;
    },
    [](HMENU m, LPMENUINFO mi) -> BOOL {
      if (!g_menus.count(m) || mi->cbSize != 40) return FALSE;
      mi->dwStyle = g_styles.count(m) ? g_styles[m] : 0;
      return TRUE;
    }};

class Win32MenusShaping : public ::testing::Test {
 protected:
  void SetUp() override {
    g_menus.clear();
    g_bars.clear();
    g_styles.clear();
    Win32Menus::SetApiForTests(&kFake);
    window = GetDesktopWindow();
  }
  void TearDown() override { Win32Menus::SetApiForTests(nullptr); }
  HWND window = nullptr;
};

FakeItem Sep() { return {MFT_SEPARATOR, 0, 0, nullptr, L""}; }
FakeItem Text(const wchar_t* t, UINT id = 1, UINT state = 0, UINT type = MFT_STRING) {
  return {type, state, id, nullptr, t};
}

TEST_F(Win32MenusShaping, SeparatorsCollapseAndUnshowableItemsGo) {
  const HMENU m = FakeHandle(1), child = FakeHandle(2);
  g_menus[child] = {Text(L"Hijo")};
  FakeItem sub = Text(L"&Reciente");
  sub.submenu = child;
  g_menus[m] = {Sep(),
                Text(L"&Nuevo\tCtrl+N", 10),
                Sep(),
                Sep(),
                {MFT_BITMAP, 0, 11, nullptr, L""},
                {MFT_OWNERDRAW, 0, 12, nullptr, L""},
                Text(std::wstring(5000, L'x').c_str(), 13),
                Text(L"Marcado", 14, MFS_CHECKED),
                Text(L"Radio", 15, MFS_CHECKED, MFT_STRING | MFT_RADIOCHECK),
                Text(L"Defecto", 16, MFS_DEFAULT),
                Text(L"Gris", 17, MFS_GRAYED),
                sub,
                Sep()};
  const std::vector<MenuItem> items = Win32Menus::Build(window, m, 0);
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0].text, L"Nuevo");
  EXPECT_EQ(items[0].shortcut, L"Ctrl+N");
  EXPECT_EQ(items[1].kind, MenuKind::Separator);
  EXPECT_EQ(items[2].text, L"Marcado");
  EXPECT_EQ(items[2].mark, MenuMark::Check);
  EXPECT_EQ(items[3].mark, MenuMark::Dot);
  EXPECT_TRUE(items[4].bold);
  EXPECT_EQ(items[4].mark, MenuMark::None);
  EXPECT_FALSE(items[5].enabled);
  EXPECT_TRUE(items[4].enabled);
  EXPECT_TRUE(static_cast<bool>(items[6].buildSubmenu));
  EXPECT_FALSE(static_cast<bool>(items[6].action));
  EXPECT_TRUE(static_cast<bool>(items[0].action));
  const std::vector<MenuItem> children = items[6].buildSubmenu();
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0].text, L"Hijo");
  EXPECT_EQ(items.back().text, L"Reciente");

  g_menus[m] = {Sep(), Text(L"a"), Sep(), Sep(), Text(L"b"), Sep()};
  const std::vector<MenuItem> plain = Win32Menus::Build(window, m, 0);
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[0].text, L"a");
  EXPECT_EQ(plain[1].kind, MenuKind::Separator);
  EXPECT_EQ(plain[2].text, L"b");

  EXPECT_TRUE(Win32Menus::Build(window, nullptr, 0).empty());
  EXPECT_TRUE(Win32Menus::Build(window, FakeHandle(99), 0).empty());
}

TEST_F(Win32MenusShaping, TitlesKeepDisabledOnlyWithSubmenuAndStopAtForty) {
  const HMENU bar = FakeHandle(1), drop = FakeHandle(2);
  g_menus[drop] = {Text(L"x")};
  FakeItem grayWithDrop = Text(L"&Edición", 2, MFS_GRAYED);
  grayWithDrop.submenu = drop;
  FakeItem file = Text(L"&Archivo");
  file.submenu = drop;
  g_menus[bar] = {file, Sep(), {MFT_BITMAP, 0, 3, drop, L"Bmp"}, Text(L"Gris", 4, MFS_DISABLED), grayWithDrop,
                  Text(L"  ")};
  g_bars[window] = bar;
  std::vector<Win32MenuTitle> titles = Win32Menus::Titles(window);
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0].label, L"Archivo");
  EXPECT_EQ(titles[0].position, 0);
  EXPECT_EQ(titles[0].submenu, drop);
  EXPECT_EQ(titles[1].label, L"Edición");
  EXPECT_EQ(titles[1].position, 4);

  g_menus[bar].clear();
  for (int i = 0; i < 45; ++i) g_menus[bar].push_back(Text(L"T"));
  titles = Win32Menus::Titles(window);
  ASSERT_EQ(titles.size(), 40u);
  EXPECT_EQ(titles.back().position, 39);

  g_menus[drop].clear();
  for (int i = 0; i < 130; ++i) g_menus[drop].push_back(Text(L"I"));
  EXPECT_EQ(Win32Menus::Build(window, drop, 0).size(), 120u);

  EXPECT_TRUE(Win32Menus::Titles(nullptr).empty());
  g_bars.clear();
  EXPECT_TRUE(Win32Menus::Titles(window).empty());
  g_bars[window] = FakeHandle(77);  // a handle that is no menu
  EXPECT_TRUE(Win32Menus::Titles(window).empty());
}

TEST(Win32MenusPick, NotifyByPositionChoosesTheMessage) {
  const HMENU m = reinterpret_cast<HMENU>(0x5000);
  const Win32Menus::PickMessage byPos = Win32Menus::PickFor(m, true, 3, 0x12345);
  EXPECT_EQ(byPos.message, static_cast<UINT>(WM_MENUCOMMAND));
  EXPECT_EQ(byPos.wParam, 3u);
  EXPECT_EQ(byPos.lParam, reinterpret_cast<LPARAM>(m));
  const Win32Menus::PickMessage byId = Win32Menus::PickFor(m, false, 3, 0x12345);
  EXPECT_EQ(byId.message, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(byId.wParam, 0x2345u);
  EXPECT_EQ(byId.lParam, 0);
}

}  // namespace
