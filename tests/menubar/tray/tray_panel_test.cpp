// The hidden-icons panel as a real window under Wine, and the bar's tray
// menus: what it holds, its size and paint, clicks reaching the owners, and
// the menus that find their icon again when the list changed meanwhile.
#include "menubar/tray/tray_panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "config/config.h"
#include "support/desktop_support.h"
#include "support/popup_ui_env.h"
#include "ui/menu_level.h"
#include "ui/popup_menu.h"
#include "ui/tooltip.h"

namespace {

std::vector<std::tuple<HWND, WPARAM, LPARAM>> g_calls;
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP + 60) {
    g_calls.emplace_back(hwnd, wParam, lParam);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A 16x16 icon of one colour.
HICON SolidIcon(uint32_t rgb) {
  BITMAPV5HEADER bi{};
  bi.bV5Size = sizeof bi;
  bi.bV5Width = 16;
  bi.bV5Height = -16;
  bi.bV5Planes = 1;
  bi.bV5BitCount = 32;
  bi.bV5Compression = BI_RGB;
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
  for (int i = 0; i < 256; ++i) static_cast<uint32_t*>(bits)[i] = 0xFF000000u | rgb;
  std::vector<uint8_t> zeros(32, 0);
  HBITMAP mask = CreateBitmap(16, 16, 1, 1, zeros.data());
  ICONINFO ii{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

std::wstring OwnProgram() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name = path;
  name = name.substr(name.find_last_of(L"\\/") + 1);
  for (wchar_t& c : name) c = static_cast<wchar_t>(towlower(c));
  return name;
}

class TrayPanelTest : public popuptest::UiSuite {
 protected:
  void SetUp() override {
    guard_ = std::make_unique<desk::SettingsGuard>();
    g_config.ResetToDefaults();
    g_config.Theme = 1;
    Gfx::Get().ApplyTheme();
    owner_ = desk::MakeTestWindow(L"QvPanelOwner", OwnerProc);
    other_ = desk::MakeTestWindow(L"QvPanelOther", OwnerProc);
    g_calls.clear();
    tray_.onChanged = [this] {
      ++changes_;
      TrayPanel::Refresh();
    };
  }
  void TearDown() override {
    PopupMenu::Close(false);
    TrayPanel::Destroy();
    HideTip();
    for (TrayIcon& icon : tray_.icons)
      if (icon.icon) DestroyIcon(icon.icon);
    tray_.icons.clear();
    DestroyWindow(owner_);
    DestroyWindow(other_);
    popuptest::Pump(20);
    guard_.reset();
    Gfx::Get().ApplyTheme();
  }
  void Add(HWND owner, uint32_t id, uint32_t rgb, const std::wstring& tip = L"") {
    TrayIcon t;
    t.owner = owner;
    t.id = id;
    t.callbackMessage = WM_APP + 60;
    t.icon = SolidIcon(rgb);
    t.tip = tip;
    tray_.icons.push_back(std::move(t));
  }
  // The chevron's slot near the top right of the screen.
  RECT Anchor(int left = 1500) const { return RECT{left, 0, left + 22, 24}; }
  PanelWindow& Panel() { return *TrayPanel::Window(); }
  LPARAM CellPoint(int position) {
    const double s = Panel().s;
    const int x = static_cast<int>((position % 6) * 30 * s + 6 * s + 15 * s);
    const int y = static_cast<int>((position / 6) * 30 * s + 6 * s + 15 * s);
    return MAKELPARAM(x, y);
  }

  std::unique_ptr<desk::SettingsGuard> guard_;
  TrayHost tray_;
  HWND owner_ = nullptr, other_ = nullptr;
  int changes_ = 0;
};

TEST_F(TrayPanelTest, TheIconNameIsTheFirstLineTrimmedAndCut) {
  const std::wstring forty(40, L'a'), fortyOne(41, L'b');
  struct Case {
    std::wstring tip, name;
  } cases[] = {
      {L"  Chat  \nsecond line", L"Chat"},
      {L"\t Sync\r\nmore", L"Sync"},
      {L"", L""},
      {L"   \nname on the second line", L""},
      {forty, forty},
      {fortyOne, std::wstring(39, L'b') + L"\u2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrayIconName(c.tip), c.name) << std::string(c.tip.begin(), c.tip.end());
}

TEST_F(TrayPanelTest, HoldsTheUserHiddenIconsInAGridUnderTheChevron) {
  const std::wstring program = OwnProgram();
  for (uint32_t id = 1; id <= 7; ++id) Add(owner_, id, 0xE02020, L"icon " + std::to_wstring(id));
  Add(other_, 50, 0x2020E0);                 // not hidden by the user
  tray_.icons.back().hidden = false;
  Add(other_, 51, 0x2020E0);
  tray_.icons.back().hidden = true;          // hidden by its owner: never shown
  Add(owner_, 52, 0x2020E0);
  DestroyIcon(tray_.icons.back().icon);
  tray_.icons.back().icon = nullptr;         // no icon: never shown
  // Another id of the program hides every id-keyed icon of it.
  g_config.TrayHidden = program + L"|9";
  EXPECT_EQ(TrayPanel::HiddenIcons(&tray_), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(TrayPanel::HiddenIcons(nullptr).empty());

  tray_.icons.erase(tray_.icons.begin() + 7);  // keep seven for the grid
  TrayPanel::Toggle(&tray_, Anchor());
  ASSERT_TRUE(TrayPanel::IsVisible());
  PanelWindow& w = Panel();
  EXPECT_EQ(w.icons.size(), 7u);
  RECT wr{};
  GetWindowRect(w.hwnd, &wr);
  EXPECT_EQ(wr.right - wr.left, 192);
  EXPECT_EQ(wr.bottom - wr.top, 72);
  EXPECT_EQ(wr.top, 28);
  EXPECT_EQ(wr.left, 1511 - 96);
  wchar_t cls[64] = {};
  GetClassNameW(w.hwnd, cls, 64);
  EXPECT_STREQ(cls, L"Quorvane.TrayPanel");
  const LONG_PTR ex = GetWindowLongPtrW(w.hwnd, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  // Before Windows 11 the corners are cut by a region.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(GetWindowRgn(w.hwnd, rgn), ERROR);
  EXPECT_FALSE(PtInRegion(rgn, 0, 0));
  EXPECT_TRUE(PtInRegion(rgn, 96, 36));
  DeleteObject(rgn);

  // Painted: the material does not take here, so the panel is nearly opaque
  // (0.98 light), with the red icons in their cells.
  PresentedImage img;
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  EXPECT_TRUE(popuptest::Snapshot(w, L"tray_panel"));
  EXPECT_FALSE(w.backdropApplied);
  const uint32_t plain = img.At(100, 66);
  EXPECT_NEAR(static_cast<int>(plain >> 24), 250, 2) << std::hex << plain;
  for (int pos : {0, 5, 6}) {
    const int cx = (pos % 6) * 30 + 6 + 15, cy = (pos / 6) * 30 + 6 + 15;
    const uint32_t p = img.At(cx, cy);
    EXPECT_EQ(p & 0xFFFFFF, 0xE02020u) << pos << " " << std::hex << p;
  }
  EXPECT_NE(img.At(51, 51) & 0xFFFFFF, 0xE02020u) << "row two holds one icon";

  // Hover: the cell gets its shade, and the tip shows after a while.
  // The pointer really there, or the leave tracking ends the hover at once.
  const POINT cell = w.CellAnchor(1);
  SetCursorPos(cell.x, cell.y - 15);
  SendMessageW(w.hwnd, WM_MOUSEMOVE, 0, CellPoint(1));
  EXPECT_EQ(w.hoverIndex, 1);
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  EXPECT_NE(img.At(36 + 4, 6 + 4), plain) << "hover shade";
  EXPECT_TRUE(popuptest::PumpUntil([] { return IsTipVisible(); }, 3000));
  SendMessageW(w.hwnd, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(w.hoverIndex, -1);
  EXPECT_FALSE(IsTipVisible());

  // The dark theme: its own colour, 0.97 opaque without the material.
  g_config.Theme = 2;
  Gfx::Get().ApplyTheme();
  w.dirty = true;
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  EXPECT_TRUE(popuptest::Snapshot(w, L"tray_panel_dark"));
  const uint32_t dark = img.At(100, 66);
  EXPECT_NEAR(static_cast<int>(dark >> 24), 247, 2) << std::hex << dark;
  EXPECT_LT((dark >> 16) & 0xFF, 60u) << std::hex << dark;

  // A second toggle hides it.
  TrayPanel::Toggle(&tray_, Anchor());
  EXPECT_FALSE(TrayPanel::IsVisible());
}

// An icon's Direct2D bitmap lives as long as the icon it was made for: a new
// snapshot keeps it for an unchanged icon and lets it go for a changed one
// or one that has gone, as does the host's stop. Counted by the graphics
// layer's watch on its icon bitmaps.
TEST_F(TrayPanelTest, AnIconsBitmapGoesWhenTheIconChangesOrGoes) {
  Gfx& g = Gfx::Get();
  g.WatchIconBitmaps(true);
  g_config.TrayHidden = OwnProgram() + L"|*";
  Add(owner_, 1, 0xE02020);
  Add(owner_, 2, 0x2020E0);
  tray_.icons[0].serial = 10;
  tray_.icons[1].serial = 20;
  tray_.running = true;  // the snapshots below stand for the tray thread's
  TrayPanel::Toggle(&tray_, Anchor());
  ASSERT_TRUE(TrayPanel::IsVisible());
  PresentedImage img;
  ASSERT_TRUE(qvtest::RenderAndRead(Panel(), img));
  Gfx::IconBitmapCounts c = g.CountIconBitmaps();
  EXPECT_EQ(c.made, 2);
  EXPECT_EQ(c.live, 2);

  // The tray thread's next list: the first icon as it was, the second
  // changed (a new serial), each with its own icon handle.
  const auto snapshot = [&](std::initializer_list<std::pair<uint32_t, uint64_t>> idsAndSerials) {
    auto* list = new std::vector<TrayIcon>();
    for (const auto& [id, serial] : idsAndSerials) {
      TrayIcon t;
      t.owner = owner_;
      t.id = id;
      t.callbackMessage = WM_APP + 60;
      t.icon = SolidIcon(id == 1 ? 0xE02020 : 0x20E020);
      t.serial = serial;
      list->push_back(std::move(t));
    }
    return reinterpret_cast<LPARAM>(list);
  };
  tray_.ApplySnapshot(snapshot({{1, 10}, {2, 21}}));
  c = g.CountIconBitmaps();
  EXPECT_EQ(c.live, 1) << "the changed icon's bitmap went, the unchanged one's was kept";
  ASSERT_TRUE(TrayPanel::IsVisible());
  Panel().dirty = true;
  ASSERT_TRUE(qvtest::RenderAndRead(Panel(), img));
  c = g.CountIconBitmaps();
  EXPECT_EQ(c.made, 3) << "only the changed icon got a new one";
  EXPECT_EQ(c.live, 2);

  tray_.ApplySnapshot(snapshot({{1, 10}}));
  EXPECT_EQ(g.CountIconBitmaps().live, 1) << "the bitmap of the icon that went went with it";
  tray_.Stop();
  c = g.CountIconBitmaps();
  EXPECT_EQ(c.live, 0) << "the host's stop lets the rest go";
  EXPECT_EQ(c.made, 3);
  g.WatchIconBitmaps(false);
}

TEST_F(TrayPanelTest, NothingHiddenShowsNothingAndTheNextToggleTriesAgain) {
  Add(owner_, 3, 0xE02020);
  TrayPanel::Toggle(&tray_, Anchor());
  EXPECT_FALSE(TrayPanel::IsVisible());
  g_config.TrayHidden = OwnProgram() + L"|*";
  TrayPanel::Toggle(&tray_, Anchor(1890));
  ASSERT_TRUE(TrayPanel::IsVisible());
  RECT wr{};
  GetWindowRect(Panel().hwnd, &wr);
  EXPECT_EQ(wr.right - wr.left, 42);
  EXPECT_EQ(wr.bottom - wr.top, 42);
  EXPECT_EQ(wr.left, 1920 - 42 - 4) << "kept 4 px inside the monitor";
  // The icon's owner removes it: the panel closes at the next refresh.
  DestroyIcon(tray_.icons[0].icon);
  tray_.icons.clear();
  TrayPanel::Refresh();
  EXPECT_FALSE(TrayPanel::IsVisible());
}

TEST_F(TrayPanelTest, ClicksReachTheOwnerAndCloseThePanel) {
  Add(owner_, 7, 0xE02020);
  g_config.TrayHidden = OwnProgram() + L"|*";
  TrayPanel::Toggle(&tray_, Anchor());
  ASSERT_TRUE(TrayPanel::IsVisible());
  PanelWindow& w = Panel();
  const POINT anchor = w.CellAnchor(0);
  RECT wr{};
  GetWindowRect(w.hwnd, &wr);
  EXPECT_EQ(anchor.x, wr.left + 21);
  EXPECT_EQ(anchor.y, wr.top + 36);

  // A single click reaches the owner at once, the panel closes after the
  // double-click time.
  SendMessageW(w.hwnd, WM_LBUTTONUP, 0, CellPoint(0));
  desk::PumpUntil([] { return g_calls.size() >= 2; }, 2000);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(std::get<1>(g_calls[0]), 7u);
  EXPECT_EQ(std::get<2>(g_calls[0]), static_cast<LPARAM>(WM_LBUTTONDOWN));
  EXPECT_EQ(std::get<2>(g_calls[1]), static_cast<LPARAM>(WM_LBUTTONUP));
  EXPECT_TRUE(TrayPanel::IsVisible()) << "still open within the double-click time";
  EXPECT_TRUE(popuptest::PumpUntil([] { return !TrayPanel::IsVisible(); }, GetDoubleClickTime() + 3000));

  // A double click: the double-click messages, and closed at once.
  TrayPanel::Toggle(&tray_, Anchor());
  ASSERT_TRUE(TrayPanel::IsVisible());
  g_calls.clear();
  SendMessageW(w.hwnd, WM_LBUTTONDBLCLK, 0, CellPoint(0));
  EXPECT_FALSE(TrayPanel::IsVisible());
  desk::PumpUntil([] { return g_calls.size() >= 2; }, 2000);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(std::get<2>(g_calls[0]), static_cast<LPARAM>(WM_LBUTTONDBLCLK));

  // A plain right click: the owner's right click, and closed.
  TrayPanel::Toggle(&tray_, Anchor());
  g_calls.clear();
  SendMessageW(w.hwnd, WM_RBUTTONUP, 0, CellPoint(0));
  EXPECT_FALSE(TrayPanel::IsVisible());
  desk::PumpUntil([] { return g_calls.size() >= 2; }, 2000);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(std::get<2>(g_calls[0]), static_cast<LPARAM>(WM_RBUTTONDOWN));

  // A press elsewhere on the screen closes it; one on the chevron is left to
  // the chevron.
  TrayPanel::Toggle(&tray_, Anchor());
  popuptest::Click(POINT{1511, 12}, true, false);
  EXPECT_GE(popuptest::PumpTicks(Panel().hwnd, PanelWindow::kPollTimer, 5, 2000), 5) << "several polls";
  EXPECT_TRUE(TrayPanel::IsVisible());
  popuptest::Click(POINT{1511, 12}, false, true);
  popuptest::Click(POINT{300, 900}, true, false);
  EXPECT_TRUE(popuptest::PumpUntil([] { return !TrayPanel::IsVisible(); }, 3000));
  popuptest::Click(POINT{300, 900}, false, true);
  popuptest::PumpUntilUp(VK_LBUTTON);

  // Outside a cell nothing is sent.
  TrayPanel::Toggle(&tray_, Anchor());
  g_calls.clear();
  SendMessageW(w.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  desk::PumpUntil([] { return !g_calls.empty(); }, 50);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(TrayPanelTest, ShiftRightClickPutsTheCapturedIconBackInTheBar) {
  // GUID keys are hidden only by themselves, so each icon has its own entry.
  const GUID a{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
  const GUID b{0x11111111, 0x2222, 0x3333, {8, 7, 6, 5, 4, 3, 2, 1}};
  Add(owner_, 1, 0xE02020, L"first");
  tray_.icons.back().guid = a;
  tray_.icons.back().hasGuid = true;
  Add(owner_, 2, 0x20E020, L"second");
  tray_.icons.back().guid = b;
  tray_.icons.back().hasGuid = true;
  const std::wstring keyA = TrayIconKey(tray_.icons[0]), keyB = TrayIconKey(tray_.icons[1]);
  ASSERT_EQ(keyA.substr(keyA.find(L'|')), L"|{11111111-2222-3333-0102-030405060708}");
  g_config.TrayHidden = keyA + L";" + keyB;
  TrayPanel::Toggle(&tray_, Anchor());
  ASSERT_TRUE(TrayPanel::IsVisible());
  PanelWindow& w = Panel();
  ASSERT_EQ(w.icons.size(), 2u);

  // Shift held: one entry only, and no right click for the owner.
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  SendMessageW(w.hwnd, WM_RBUTTONUP, 0, CellPoint(1));
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  ASSERT_TRUE(PopupMenu::IsOpen());
  std::vector<MenuLevel*> levels = PopupMenu::OpenLevels();
  ASSERT_EQ(levels.size(), 1u);
  ASSERT_EQ(levels[0]->items.size(), 1u);
  EXPECT_EQ(levels[0]->items[0].text, L"Mostrar en la barra de men\u00fas");
  desk::PumpUntil([] { return !g_calls.empty() || !TrayPanel::IsVisible(); }, 30);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(TrayPanel::IsVisible()) << "the panel stays while its menu is open";

  // A snapshot reorders the list while the menu is open: index 1 is now
  // "first". The pick still shows "second".
  std::swap(tray_.icons[0], tray_.icons[1]);
  TrayPanel::Refresh();
  // The button held down over the menu's entry does not close the panel;
  // released there, it picks the entry.
  RECT entry{};
  GetWindowRect(levels[0]->hwnd, &entry);
  const POINT onEntry{(entry.left + entry.right) / 2, entry.top + 5 + 11};
  popuptest::Click(onEntry, true, false);
  EXPECT_GE(popuptest::PumpTicks(Panel().hwnd, PanelWindow::kPollTimer, 5, 2000), 5) << "several polls";
  EXPECT_TRUE(TrayPanel::IsVisible()) << "a press inside the panel's menu";
  popuptest::Click(onEntry, false, true);
  EXPECT_TRUE(popuptest::PumpUntil([] { return !PopupMenu::IsOpen(); }, 3000));
  EXPECT_EQ(g_config.TrayHidden, keyA);
  EXPECT_EQ(changes_, 1);
  std::wstring saved(512, L'\0');
  saved.resize(GetPrivateProfileStringW(L"General", L"TrayHidden", L"?", saved.data(), 512,
                                        Config::SettingsPath().c_str()));
  EXPECT_EQ(saved, keyA) << "saved";
  // The panel shrank to the one icon left.
  ASSERT_TRUE(TrayPanel::IsVisible());
  EXPECT_EQ(w.icons.size(), 1u);
  EXPECT_EQ(w.width, 42);
  // Showing the last one closes it.
  TrayPanel::SetHidden(&tray_, 1, false);
  EXPECT_TRUE(g_config.TrayHidden.empty());
  EXPECT_FALSE(TrayPanel::IsVisible());
}

TEST_F(TrayPanelTest, TheBarsTrayMenusFindTheirIconAgainWhenPicked) {
  const std::wstring program = OwnProgram();
  Add(owner_, 1, 0xE02020, L"  Chat\nunread: 3");
  Add(other_, 2, 0x20E020, L"");
  std::vector<MenuItem> menu = TrayPanel::IconMenu(&tray_, 0, POINT{900, 24});
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[0].text, L"Men\u00fa de Chat");
  EXPECT_EQ(menu[1].kind, MenuKind::Separator);
  EXPECT_EQ(menu[2].text, L"Ocultar este icono");
  EXPECT_TRUE(menu[2].enabled);
  EXPECT_EQ(TrayPanel::IconMenu(&tray_, 1, POINT{})[0].text, L"Men\u00fa de la app");
  // An owner whose program cannot be read has no key: nothing to hide by.
  TrayIcon keyless;
  keyless.owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFF0));
  tray_.icons.push_back(keyless);
  EXPECT_FALSE(TrayPanel::IconMenu(&tray_, 2, POINT{})[2].enabled);
  tray_.icons.pop_back();

  // The list changes while the menu is open: the picks act on the captured
  // icon, not on whatever took its index.
  std::swap(tray_.icons[0], tray_.icons[1]);
  menu[0].action();
  desk::PumpUntil([] { return g_calls.size() >= 2; }, 2000);
  ASSERT_GE(g_calls.size(), 2u);
  EXPECT_EQ(std::get<0>(g_calls[0]), owner_);
  EXPECT_EQ(std::get<2>(g_calls[0]), static_cast<LPARAM>(WM_RBUTTONDOWN));
  menu[2].action();
  EXPECT_EQ(g_config.TrayHidden, program + L"|*");
  EXPECT_EQ(changes_, 1);
  // Gone meanwhile: the pick does nothing.
  std::vector<MenuItem> stale = TrayPanel::IconMenu(&tray_, 0, POINT{});  // other_'s icon
  DestroyIcon(tray_.icons[0].icon);
  tray_.icons.erase(tray_.icons.begin());
  g_config.TrayHidden.clear();
  stale[2].action();
  EXPECT_TRUE(g_config.TrayHidden.empty());

  // The chevron's menu: a header, the hidden icons by name, "Mostrar todos".
  EXPECT_TRUE(TrayPanel::OverflowMenu(&tray_).empty()) << "no hidden icons, no menu";
  Add(other_, 3, 0x2020E0, L"");
  g_config.TrayHidden = program + L"|*";
  std::vector<MenuItem> overflow = TrayPanel::OverflowMenu(&tray_);
  ASSERT_EQ(overflow.size(), 5u);
  EXPECT_EQ(overflow[0].kind, MenuKind::Header);
  EXPECT_EQ(overflow[0].text, L"Mostrar en la barra de men\u00fas");
  EXPECT_EQ(overflow[1].text, L"Chat");
  EXPECT_EQ(overflow[2].text, L"(sin nombre)");
  EXPECT_EQ(overflow[3].kind, MenuKind::Separator);
  EXPECT_EQ(overflow[4].text, L"Mostrar todos");
  overflow[4].action();
  EXPECT_TRUE(g_config.TrayHidden.empty());
  EXPECT_EQ(changes_, 2);
}

}  // namespace
