// The settings window itself, in this process: every option edited with the
// mouse as a user would, what settings.ini then holds, per-display editing on
// two displays, the scope menu, identification windows, window.ini, sizes,
// and the edits that arrive after the window closed.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "config/config.h"
#include "desktop/appbar.h"
#include "settings/settings_window.h"
#include "support/desktop_support.h"
#include "support/popup_ui_env.h"
#include "ui/dialogs.h"
#include "ui/menu_level.h"
#include "ui/popup_menu.h"

namespace {

using popuptest::Pump;
using popuptest::PumpUntil;

// The fake colour dialog of SetUp hands this value back as the user's choice, so a colour option
// that holds it must have taken the dialog's answer.
constexpr int kPicked = 0x123456;

// Layout rectangles are floats in client coordinates. They are rounded to the nearest pixel before
// the shift to screen coordinates, so 99.6 becomes 100 where a plain cast would give 99.
POINT ToScreen(HWND hwnd, float x, float y) {
  POINT pt{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
  ClientToScreen(hwnd, &pt);
  return pt;
}

POINT Centre(HWND hwnd, const RectF& r) {
  return ToScreen(hwnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void ClickScreen(POINT pt) { popuptest::Click(pt, true, true); }

// Counts visible top-level windows of this process whose class name matches exactly. The process
// check keeps out windows of another running Quorvane. EnumWindows takes a plain function pointer,
// so the lambda captures nothing and reaches the counter through its LPARAM.
int CountWindows(const wchar_t* cls) {
  struct Ctx {
    const wchar_t* cls;
    int n;
  } ctx{cls, 0};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        wchar_t name[64] = L"";
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        // GetClassNameW returns 0 when it fails, for instance because the window has just gone,
        // and such a window is skipped.
        if (pid == GetCurrentProcessId() && GetClassNameW(h, name, 64) && wcscmp(name, c->cls) == 0 &&
            IsWindowVisible(h))
          ++c->n;
        // TRUE keeps the enumeration going; FALSE would end it at the first window seen.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return ctx.n;
}

// The value of option i as settings.ini holds it now.
int32_t SavedValue(size_t i) {
  // Reads the file into a fresh Config instead of looking at g_config, so a change that is still
  // only in memory does not count as saved. The index is that of the window's own options, which
  // works as long as both tables list the options in the same order.
  Config c;
  c.Load(Config::SettingsPath(), Config::MonitorCount());
  std::vector<OptionDesc> table = BuildOptionTable(c);
  return table[i].Get();
}

// Options carry the name of their ini section, and the page that shows them bears the same name,
// so this turns a section into a page number. A section without a page gives -1.
int PageIndex(const std::wstring& name) {
  for (int i = 0; i < kSettingsPageCount; ++i)
    if (name == kSettingsPages[i]) return i;
  return -1;
}

// Fixture that drives a real SettingsWindow with real mouse input. The user's files are set aside,
// the colour dialog is replaced by a callback, and onApplied is counted, so a test can tell an
// edit that was applied from one that was ignored. The ASSERTs in its helpers leave only the
// helper; a test that must stop too has to check HasFatalFailure itself.
class SettingsWindowTest : public popuptest::UiSuite {
 protected:
  void SetUp() override {
    KeepPresentedCopies(true);  // the framed window presents through its own swap chain
    // Both files are set aside before the window exists, so it starts without a stored size or a
    // user's options, and what the tests write goes to files that are put back afterwards.
    guard_ = std::make_unique<desk::SettingsGuard>();
    windowIni_ = std::make_unique<desk::FileSetAside>(WindowIniPath());
    Dialogs::Overrides o;
    // Stands in for the modal colour dialog, which would otherwise wait for a user. onColour_ runs
    // before the result is returned, so a test can act while the dialog counts as open.
    o.colour = [this](HWND, int, int* out) {
      ++colourAsked_;
      if (onColour_) onColour_();
      *out = kPicked;
      return true;
    };
    Dialogs::SetOverridesForTest(o);
    win_ = MakeSettingsWindow();
    win_->onApplied = [this] { ++applied_; };
  }
  void TearDown() override {
    // Order matters: the menu goes first because its actions refer to the window, then the window,
    // then the overrides and the display source it used. The files are put back last, after a
    // short pump, so that a late write by the window does not land in the restored ones.
    PopupMenu::Close(false);
    win_.reset();
    Dialogs::SetOverridesForTest({});
    SetDisplaySource(nullptr);
    KeepPresentedCopies(false);
    Pump(20);
    windowIni_.reset();
    guard_.reset();
  }

  void OpenWindow(const std::wstring& name = L"") {
    win_->Open(name);
    ASSERT_NE(win_->hwnd, nullptr);
    // The simulated clicks go to whatever lies on top at that point of the screen, so the window
    // is brought to the front and must have presented a frame before a test touches it.
    SetForegroundWindow(win_->hwnd);
    ASSERT_TRUE(PumpUntil([&] { return popuptest::Presented(win_->hwnd); }, 5000));
  }

  // Switches by clicking the tab, as a user would. The page already shown gets no click, so its
  // scroll position and rows stay as they are.
  void ShowPage(int page) {
    if (win_->page == page) return;
    ClickScreen(Centre(win_->hwnd, win_->tabRects[static_cast<size_t>(page)]));
    ASSERT_TRUE(PumpUntil([&] { return win_->page == page; }, 3000)) << page;
  }

  // Searches the rows of the current page only: -1 means that the option belongs to another page
  // or is left out in the present scope. The index holds until the rows are rebuilt, so look it up
  // again after a page or scope change.
  int RowOf(int option) const {
    for (size_t i = 0; i < win_->rows.size(); ++i)
      if (win_->rows[i].kind == kRowOption && win_->rows[i].option == option)
        return static_cast<int>(i);
    return -1;
  }

  int RowLabelled(const std::wstring& label) const {
    for (size_t i = 0; i < win_->rows.size(); ++i)
      if (win_->rows[i].label == label) return static_cast<int>(i);
    return -1;
  }

  // Turns the wheel until the row lies wholly inside the client area.
  void Reveal(int row) {
    // One wheel notch per turn. SendMessageW returns after the window has scrolled, so the next
    // turn reads the moved rectangle. At scale 1 a notch is 48 pixels: a row whose bottom is at
    // 700 in a client area 573 high needs three notches for the 127 missing pixels. The limit of
    // 100 turns makes a row that cannot be reached a failure instead of an endless loop.
    for (int turns = 0; turns < 100; ++turns) {
      const RectF& r = win_->rows[static_cast<size_t>(row)].rowRect;
      int delta = 0;
      if (r.top < 0) delta = 120;
      if (r.bottom > static_cast<float>(win_->height)) delta = -120;
      if (delta == 0) return;
      POINT pt = ToScreen(win_->hwnd, 400, 300);
      // The notch goes in the high word, where -120 is read back as a signed 16-bit value. Unlike
      // the button messages, WM_MOUSEWHEEL carries screen coordinates, hence the converted point.
      SendMessageW(win_->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(pt.x, pt.y));
    }
    FAIL() << "row " << row << " never came into view";
  }

  const OptionDesc& Option(int option) const { return win_->options[static_cast<size_t>(option)]; }

  // The root level of the open popup menu, once it has presented.
  MenuLevel* OpenMenu() {
    MenuLevel* level = nullptr;
    PumpUntil(
        [&] {
          // The levels are fetched again on every poll, because the menu opens only after the
          // click has been handled and the list may be empty until then.
          auto levels = PopupMenu::OpenLevels();
          level = levels.empty() ? nullptr : levels[0];
          return level && popuptest::Presented(level->hwnd);
        },
        3000);
    return level;
  }

  // Row bounds count from the top of the menu window, so they are added straight to the window
  // rectangle. Only top and bottom are needed, as the point lies in the middle of the menu's
  // width.
  static POINT MenuRowCentre(MenuLevel* level, size_t row) {
    RECT r;
    GetWindowRect(level->hwnd, &r);
    return POINT{r.left + level->width / 2,
                 r.top + static_cast<int>((level->rows[row].top + level->rows[row].bottom) / 2)};
  }
  void PickMenuRow(MenuLevel* level, size_t row) { ClickScreen(MenuRowCentre(level, row)); }
  // Sends the release alone. It completes a press made earlier on the choice box, the
  // press-drag-release way of using a menu.
  void ReleaseOnMenuRow(MenuLevel* level, size_t row) {
    popuptest::Click(MenuRowCentre(level, row), false, true);
  }

  std::unique_ptr<desk::SettingsGuard> guard_;
  std::unique_ptr<desk::FileSetAside> windowIni_;
  std::unique_ptr<SettingsWindow> win_;
  // Number of times the window reported an applied change. Tests compare it before and after an
  // action to show that something did, or did not, take effect.
  int applied_ = 0;
  int colourAsked_ = 0;
  // Set by a test to run inside the fake colour dialog; empty means that nothing extra happens.
  std::function<void()> onColour_;
};

// Two displays for the per-display pages: the real one and a second one
// beside it (both show on the same screen here).
void UseTwoDisplays() {
  // Both entries share one monitor handle and rectangle and differ in device name and primary
  // flag, so a lookup by monitor fits both. Call it before OpenWindow, so that the window already
  // sees two displays when it opens; TearDown removes the source again.
  SetDisplaySource([] {
    HMONITOR m = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFOEXW mi{};
    // The size tells GetMonitorInfoW that this is the extended structure. With the size of the
    // plain MONITORINFO the device name would stay empty.
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(m, &mi);
    std::vector<DisplayInfo> list(2);
    list[0].deviceName = mi.szDevice;
    list[0].monitor = m;
    list[0].rect = mi.rcMonitor;
    list[0].primary = true;
    list[1].deviceName = L"\\\\.\\DISPLAY2";
    list[1].monitor = m;
    list[1].rect = mi.rcMonitor;
    return list;
  });
}

}  // namespace

TEST_F(SettingsWindowTest, OpensCentredWithClassTitleAndPages) {
  OpenWindow();
  wchar_t cls[64] = L"", title[64] = L"";
  GetClassNameW(win_->hwnd, cls, 64);
  GetWindowTextW(win_->hwnd, title, 64);
  EXPECT_STREQ(cls, L"Quorvane.Settings");
  EXPECT_STREQ(title, L"Ajustes de Quorvane");
  EXPECT_TRUE(GetWindowLongW(win_->hwnd, GWL_STYLE) & WS_THICKFRAME);
  RECT r;
  GetWindowRect(win_->hwnd, &r);
  // The zeros stand for no stored size, since SetUp has set window.ini aside. The scale is the
  // system DPI over 96, so 144 DPI gives 1.5.
  RECT expected = InitialSettingsRect(0, 0, static_cast<float>(GetDpiForSystem()) / 96.f,
                                      PrimaryWorkArea());
  EXPECT_EQ(r.left, expected.left);
  EXPECT_EQ(r.top, expected.top);
  EXPECT_EQ(r.right - r.left, expected.right - expected.left);
  EXPECT_EQ(r.bottom - r.top, expected.bottom - expected.top);
  // Caption and frame drawn around the client area (the program runs with
  // Wine's decorations off), and the surface sized to the client area.
  RECT client;
  GetClientRect(win_->hwnd, &client);
  EXPECT_LT(client.bottom, r.bottom - r.top);
  EXPECT_LT(client.right, r.right - r.left);
  EXPECT_EQ(win_->width, client.right);
  EXPECT_EQ(win_->height, client.bottom);
  EXPECT_FALSE(GetWindowLongW(win_->hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
  ASSERT_EQ(win_->pages.size(), 6u);
  EXPECT_EQ(win_->page, 0);
  // A second open keeps one window.
  HWND first = win_->hwnd;
  win_->Open(L"");
  EXPECT_EQ(win_->hwnd, first);
  EXPECT_EQ(CountWindows(L"Quorvane.Settings"), 1);
}

// Every option, edited with the mouse on its page, lands in the field and,
// once the save timer ran, in settings.ini.
TEST_F(SettingsWindowTest, EveryOptionEditedByMouseIsSaved) {
  OpenWindow();
  const float s = win_->s;
  const size_t count = win_->options.size();
  ASSERT_EQ(count, 85u);
  std::vector<int> optionRows(kSettingsPageCount, 0);
  for (size_t i = 0; i < count; ++i) {
    const std::wstring section = win_->options[i].section;
    const std::wstring key = win_->options[i].key;
    SCOPED_TRACE(testing::Message() << testing::PrintToString(std::string(key.begin(), key.end())));
    const int page = PageIndex(section);
    ASSERT_GE(page, 0);
    ShowPage(page);
    if (::testing::Test::HasFatalFailure()) return;
    const int opt = static_cast<int>(i);
    const int row = RowOf(opt);
    ASSERT_GE(row, 0);
    Reveal(row);
    if (::testing::Test::HasFatalFailure()) return;
    // Copied after Reveal, because scrolling moves the rectangles, and by value, because an edit
    // may rebuild the rows while the point is still needed.
    const RectF c = win_->rows[static_cast<size_t>(row)].controlRect;
    const float cy = (c.top + c.bottom) / 2;
    const OptionDesc& d = Option(opt);
    int32_t expected = 0;
    switch (d.type) {
      case kOptToggle: {
        expected = d.Get() ? 0 : 1;
        ClickScreen(Centre(win_->hwnd, c));
        break;
      }
      case kOptSlider: {
        // A slider gets two clicks. The first, at the left end, brings it to its lowest value, so
        // that the second has a real change to make. MagnifiedSize is held at or above IconSize,
        // so its lowest reachable value can lie above its own minimum.
        int32_t low = d.min;
        if (key == L"MagnifiedSize") low = std::max(d.min, g_config.IconSize);
        ClickScreen(ToScreen(win_->hwnd, c.left, cy));
        ASSERT_TRUE(PumpUntil([&] { return Option(opt).Get() == low; }, 3000))
            << Option(opt).Get();
        const int32_t step = d.step > 0 ? d.step : 1;
        // The distance is rounded to whole steps and then capped. From 0 to 100 in steps of 30 it
        // is 3.33 steps, so 3 and a value of 90; from 0 to 110 it is 3.67, so 4, and 120 is cut to
        // 110. A step of 0 counts as 1, which also avoids a division by zero.
        expected = std::min(d.max, d.min + step * static_cast<int32_t>(std::lround(
                                                      static_cast<double>(d.max - d.min) / step)));
        // The value reaches its end 64 scaled pixels before the right edge of the control, 96
        // pixels at scale 1.5, so the click is aimed there.
        ClickScreen(ToScreen(win_->hwnd, c.right - 64 * s, cy));
        break;
      }
      case kOptChoice: {
        const size_t choices = OptionChoices(d).size();
        ASSERT_GT(choices, 1u);
        expected = static_cast<int32_t>(choices) - 1;
        // Pressed on the box, released on the last item: a tall menu may
        // open over the pointer, where a plain click's release would pick
        // whatever item lies under it.
        popuptest::Click(Centre(win_->hwnd, c), true, false);
        MenuLevel* menu = OpenMenu();
        ASSERT_NE(menu, nullptr) << PopupMenu::IsOpen() << " " << PopupMenu::OpenLevels().size()
                                 << " click at " << Centre(win_->hwnd, c).x << ","
                                 << Centre(win_->hwnd, c).y;
        ASSERT_EQ(menu->rows.size(), choices);
        ReleaseOnMenuRow(menu, choices - 1);
        break;
      }
      case kOptColour: {
        expected = kPicked;
        ClickScreen(Centre(win_->hwnd, c));
        break;
      }
      default:
        FAIL() << "unknown type";
    }
    // Memory first, then the file: if the first wait fails the click missed or was ignored, if
    // only the second fails the value was not saved. Waiting here for each option also keeps one
    // edit's save from covering for the next.
    ASSERT_TRUE(PumpUntil([&] { return Option(opt).Get() == expected; }, 3000))
        << Option(opt).Get() << " instead of " << expected;
    ASSERT_TRUE(PumpUntil([&] { return SavedValue(i) == expected; }, 700 + 2000))
        << SavedValue(i) << " saved instead of " << expected;
  }
  // The pages held all their options.
  for (int p = 0; p < 4; ++p) {
    ShowPage(p);
    int n = 0;
    for (const SettingsRow& r : win_->rows) n += r.kind == kRowOption;
    optionRows[static_cast<size_t>(p)] = n;
  }
  // 14 + 23 + 23 + 25 are the 85 options checked at the start, so no option is missing or shown
  // twice. The last two pages are not counted in the loop and keep their zeros.
  EXPECT_EQ(optionRows, (std::vector<int>{14, 23, 23, 25, 0, 0}));
}

TEST_F(SettingsWindowTest, PagesRenderToPng) {
  OpenWindow();
  for (int p = 0; p < kSettingsPageCount; ++p) {
    ShowPage(p);
    // The page number changes before the new page is drawn. Without this wait the snapshot could
    // still show the previous page.
    ASSERT_TRUE(PumpUntil([&] { return !win_->dirty; }, 3000));
    std::wstring name = L"settings_page_" + std::to_wstring(p);
    PresentedImage img;
    ASSERT_TRUE(popuptest::Snapshot(*win_, name, &img)) << p;
    ASSERT_EQ(img.width, win_->width);
    // The current tab is drawn in the accent colour: its middle is not the
    // sidebar's grey.
    const RectF& t = win_->tabRects[static_cast<size_t>(p)];
    // The tab to compare with is the next one, and the last page wraps round to the first: (5 + 1)
    // % 6 is 0.
    const RectF& other = win_->tabRects[static_cast<size_t>((p + 1) % kSettingsPageCount)];
    EXPECT_NE(img.At(static_cast<int>(t.right - 10), static_cast<int>((t.top + t.bottom) / 2)),
              img.At(static_cast<int>(other.right - 10), static_cast<int>((other.top + other.bottom) / 2)));
  }
}

TEST_F(SettingsWindowTest, MasterSwitchesAndNoBarNorDock) {
  OpenWindow();
  int bar = RowLabelled(L"Usar Barra de menús"), dock = RowLabelled(L"Usar Dock");
  ASSERT_EQ(bar, 0);
  ASSERT_EQ(dock, 1);
  EXPECT_EQ(RowLabelled(L"Usar Notch"), 2);
  EXPECT_EQ(win_->rows[0].value, L"Activado");
  EXPECT_EQ(RowLabelled(L"Sin barra ni Dock"), -1);
  // The label of a Button does nothing.
  ClickScreen(ToScreen(win_->hwnd, win_->rows[0].rowRect.left + 20,
                       (win_->rows[0].rowRect.top + win_->rows[0].rowRect.bottom) / 2));
  ClickScreen(Centre(win_->hwnd, win_->rows[0].controlRect));
  ASSERT_TRUE(PumpUntil([&] { return g_config.MenuBarEnabled == 0; }, 3000));
  EXPECT_EQ(win_->rows[0].value, L"Desactivado");
  // Exactly one change, although there were two clicks: the one on the label applied nothing.
  EXPECT_EQ(applied_, 1);
  ClickScreen(Centre(win_->hwnd, win_->rows[1].controlRect));
  ASSERT_TRUE(PumpUntil([&] { return g_config.DockEnabled == 0; }, 3000));
  // Looked up again because this row exists only while both the bar and the Dock are off, and
  // switching the Dock off has just added it.
  int info = RowLabelled(L"Sin barra ni Dock");
  ASSERT_EQ(info, 3);
  EXPECT_EQ(win_->rows[3].kind, kRowInfo);
  EXPECT_EQ(win_->rows[3].value, L"para volver aquí, abre Quorvane otra vez desde Inicio");
  EXPECT_TRUE(win_->rows[3].groupEnd);
  ASSERT_TRUE(PumpUntil(
      [&] { return ReadIniInt(Config::SettingsPath(), L"Dock", L"DockEnabled", -1) == 0; }, 3000));
}

TEST_F(SettingsWindowTest, SamePageKeepsScrollOtherPageGoesToTop) {
  OpenWindow();
  // The page must be taller than the window, or the wheel would have nothing to scroll and the
  // checks below would say nothing.
  ASSERT_GT(win_->contentHeight, static_cast<float>(win_->height));
  SendMessageW(win_->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
  EXPECT_FLOAT_EQ(win_->scroll, 48 * win_->s);
  win_->BuildRows();  // what an action does after a change
  EXPECT_FLOAT_EQ(win_->scroll, 48 * win_->s);
  ShowPage(1);
  EXPECT_FLOAT_EQ(win_->scroll, 0);
}

TEST_F(SettingsWindowTest, SliderDragSavesOnceAfterTheLastChange) {
  OpenWindow();
  ShowPage(1);
  int opt = -1;
  for (size_t i = 0; i < win_->options.size(); ++i)
    if (std::wstring(win_->options[i].key) == L"IconSize") opt = static_cast<int>(i);
  ASSERT_GE(opt, 0);
  int row = RowOf(opt);
  ASSERT_GE(row, 0);
  const RectF c = win_->rows[static_cast<size_t>(row)].controlRect;
  const float cy = (c.top + c.bottom) / 2;
  // Press, drag to the end of the track, release.
  POINT start = ToScreen(win_->hwnd, c.left, cy);
  popuptest::Click(start, true, false);
  // sliderRow names the row being dragged and is -1 when there is none, so it shows that the press
  // and later the release have arrived.
  ASSERT_TRUE(PumpUntil([&] { return win_->sliderRow == row; }, 3000));
  const int before = applied_;
  // Windows merges mouse moves that wait in the queue, so each step is pumped before the next to
  // make the window see values along the way and not just the last one.
  for (float x = c.left; x <= c.right - 64 * win_->s; x += 20) {
    SetCursorPos(ToScreen(win_->hwnd, x, cy).x, start.y);
    Pump(10);
  }
  SetCursorPos(ToScreen(win_->hwnd, c.right, cy).x, start.y);
  ASSERT_TRUE(PumpUntil([&] { return g_config.IconSize == Option(opt).max; }, 3000));
  popuptest::Click(ToScreen(win_->hwnd, c.right, cy), false, true);
  ASSERT_TRUE(PumpUntil([&] { return win_->sliderRow == -1; }, 3000));
  EXPECT_GT(applied_, before);
  // MagnifiedSize was raised with IconSize.
  EXPECT_GE(g_config.MagnifiedSize, g_config.IconSize);
  // Same value again: nothing applied.
  const int after = applied_;
  // The slider already stands at its maximum, so the same position gives the same value and must
  // not report a change.
  win_->DragSlider(row, c.right);
  EXPECT_EQ(applied_, after);
  EXPECT_EQ(popuptest::PumpTicks(win_->hwnd, 1, 1, 2000), 1);
  EXPECT_EQ(ReadIniInt(Config::SettingsPath(), L"Dock", L"IconSize", -1), Option(opt).max);
}

TEST_F(SettingsWindowTest, CloseSavesAndReopensOnTheSamePage) {
  OpenWindow();
  ShowPage(3);
  // Kept aside because the window clears its own handle once it is really destroyed, and the
  // checks below still need the old one.
  HWND hwnd = win_->hwnd;
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(hwnd));  // never destroyed inside its own close message
  ASSERT_TRUE(PumpUntil([&] { return win_->hwnd == nullptr; }, 3000));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(win_->rows.empty());
  EXPECT_TRUE(win_->options.empty());
  EXPECT_TRUE(qvtest::FileExists(Config::SettingsPath()));
  EXPECT_GT(ReadIniInt(WindowIniPath(), L"Settings", L"W", 0), 0);
  OpenWindow();
  EXPECT_EQ(win_->page, 3);
}

TEST_F(SettingsWindowTest, WindowIniSizeAndMinimum) {
  WriteIniInt(WindowIniPath(), L"Settings", L"W", 1000);
  WriteIniInt(WindowIniPath(), L"Settings", L"H", 700);
  OpenWindow();
  RECT r;
  GetWindowRect(win_->hwnd, &r);
  EXPECT_EQ(r.right - r.left, 1000);
  EXPECT_EQ(r.bottom - r.top, 700);
  // Dragged down to 100 x 100: refused below 640 x 420.
  SetWindowPos(win_->hwnd, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(win_->hwnd, &r);
  // The minimum scales with the window and is cut to whole pixels: at scale 1.25 it is 800 x 525.
  EXPECT_EQ(r.right - r.left, static_cast<int>(640 * win_->s));
  EXPECT_EQ(r.bottom - r.top, static_cast<int>(420 * win_->s));
  // Windows sends this at the end of a drag by the user, not after SetWindowPos, so the test sends
  // it to have the size stored.
  SendMessageW(win_->hwnd, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_EQ(ReadIniInt(WindowIniPath(), L"Settings", L"W", 0), static_cast<int>(640 * win_->s));
  EXPECT_EQ(ReadIniInt(WindowIniPath(), L"Settings", L"H", 0), static_cast<int>(420 * win_->s));
  // Maximised, the stored size stays.
  ShowWindow(win_->hwnd, SW_MAXIMIZE);
  SendMessageW(win_->hwnd, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_EQ(ReadIniInt(WindowIniPath(), L"Settings", L"W", 0), static_cast<int>(640 * win_->s));
}

TEST_F(SettingsWindowTest, DpiChangeMovesToTheSuggestedRectAndLaysOutAnew) {
  OpenWindow();
  RECT suggested{50, 60, 50 + 900, 60 + 650};
  // The message carries a pointer to a local RECT, so it has to be sent, not posted: the rectangle
  // is still valid while the handler runs.
  SendMessageW(win_->hwnd, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
  RECT r, client;
  GetWindowRect(win_->hwnd, &r);
  GetClientRect(win_->hwnd, &client);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(r.right - r.left, 900);
  EXPECT_EQ(r.bottom - r.top, 650);
  EXPECT_EQ(win_->width, client.right);
  EXPECT_EQ(win_->height, client.bottom);
  // Rows and tabs already follow the new size: the next click lands right.
  ASSERT_FALSE(win_->rows.empty());
  EXPECT_FLOAT_EQ(win_->rows[0].rowRect.right, static_cast<float>(client.right) - 28 * win_->s);
  ASSERT_EQ(win_->tabRects.size(), 6u);
  ClickScreen(Centre(win_->hwnd, win_->tabRects[2]));
  EXPECT_TRUE(PumpUntil([&] { return win_->page == 2; }, 3000));
}

TEST_F(SettingsWindowTest, OneDisplayNeverEditsADisplay) {
  // A display name asks for that display's settings and leads to page 1. With a single display the
  // scope still stays empty, so edits go to the general values.
  OpenWindow(MonitorDeviceName(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)));
  EXPECT_EQ(win_->page, 1);
  EXPECT_TRUE(win_->screen.empty());
  EXPECT_FALSE(win_->perDisplay);
  EXPECT_EQ(RowLabelled(L"Configurar"), -1);
  ShowPage(2);
  EXPECT_TRUE(win_->screen.empty());
  int n = 0;
  for (const SettingsRow& r : win_->rows) n += r.kind == kRowOption;
  EXPECT_EQ(n, 23);
}

TEST_F(SettingsWindowTest, EditsAfterTheWindowClosedChangeNothing) {
  OpenWindow();
  ShowPage(0);
  int themeOpt = -1, colourOpt = -1;
  for (size_t i = 0; i < win_->options.size(); ++i) {
    if (win_->options[i].type == kOptChoice && themeOpt < 0) themeOpt = static_cast<int>(i);
    if (win_->options[i].type == kOptColour && colourOpt < 0) colourOpt = static_cast<int>(i);
  }
  ASSERT_GE(themeOpt, 0);
  ASSERT_GE(colourOpt, 0);
  // A choice menu left open while the window closes.
  Config before = g_config;
  int row = RowOf(themeOpt);
  ASSERT_GE(row, 0);
  Reveal(row);
  win_->ChooseRow(row);
  auto levels = PopupMenu::OpenLevels();
  ASSERT_FALSE(levels.empty());
  // Takes a copy of the last item's action, so it can be run after the window has closed, as if
  // the user had picked the item too late.
  auto pick = levels[0]->items.back().action;
  ASSERT_TRUE(pick);
  win_->Close();
  pick();
  Config a = g_config, b = before;
  EXPECT_EQ(BuildOptionTable(a)[static_cast<size_t>(themeOpt)].Get(),
            BuildOptionTable(b)[static_cast<size_t>(themeOpt)].Get());
  PopupMenu::Close(false);

  // A colour dialog during which the window closes.
  OpenWindow();
  const std::wstring colourPage = win_->options[static_cast<size_t>(colourOpt)].section;
  ShowPage(PageIndex(colourPage));
  row = RowOf(colourOpt);
  ASSERT_GE(row, 0);
  // The window closes while the dialog is open, and the dialog still returns a colour. PickColour
  // then has to drop that answer.
  onColour_ = [this] { win_->Close(); };
  const int appliedBefore = applied_;
  win_->PickColour(row);
  // Shows that the dialog really opened; without it, an unchanged colour would prove nothing.
  EXPECT_EQ(colourAsked_, 1);
  a = g_config;
  EXPECT_EQ(BuildOptionTable(a)[static_cast<size_t>(colourOpt)].Get(),
            BuildOptionTable(b)[static_cast<size_t>(colourOpt)].Get());
  EXPECT_EQ(applied_, appliedBefore);
}

TEST_F(SettingsWindowTest, TwoDisplaysEditOneDisplay) {
  UseTwoDisplays();
  OpenWindow();
  const std::wstring self = MonitorDeviceName(MonitorFromWindow(win_->hwnd, MONITOR_DEFAULTTONEAREST));
  ShowPage(1);
  EXPECT_EQ(win_->screen, self);
  ASSERT_TRUE(win_->perDisplay);
  ASSERT_GE(win_->rows.size(), 3u);
  EXPECT_EQ(win_->rows[0].label, L"Configurar");
  EXPECT_TRUE(win_->rows[0].wide);
  EXPECT_EQ(win_->rows[1].value, L"Identificar pantallas");
  EXPECT_EQ(win_->rows[2].value, L"Usar generales");
  EXPECT_TRUE(win_->rows[2].groupEnd);
  int n = 0;
  for (const SettingsRow& r : win_->rows) n += r.kind == kRowOption;
  EXPECT_EQ(n, 10);

  const std::wstring id = Config::StableDisplayId(self);
  // The section name holds the count of displays and the stable id, such as "Monitor@2 " and then
  // the id. The count comes from ScreenSetCount, or from the system while that is 0.
  const std::wstring section =
      FormatW(L"Monitor@%d ", g_config.ScreenSetCount ? g_config.ScreenSetCount : Config::MonitorCount()) + id;
  int opt = -1;
  for (size_t i = 0; i < win_->options.size(); ++i)
    if (std::wstring(win_->options[i].key) == L"Magnification") opt = static_cast<int>(i);
  int row = RowOf(opt);
  ASSERT_GE(row, 0);
  Reveal(row);
  ClickScreen(Centre(win_->hwnd, win_->rows[static_cast<size_t>(row)].controlRect));
  ASSERT_TRUE(PumpUntil([&] { return g_config.ScreenSets[id].count(L"Magnification") == 1; }, 3000));
  // Only the key that differs from the general value is stored for the display. The general
  // Magnification stays at 1, in memory and in the file.
  EXPECT_EQ(g_config.ScreenSets[id][L"Magnification"], 0);
  EXPECT_EQ(g_config.ScreenSets[id].size(), 1u);
  EXPECT_EQ(g_config.Magnification, 1);
  ASSERT_TRUE(PumpUntil(
      [&] { return ReadIniInt(Config::SettingsPath(), section, L"Magnification", -1) == 0; },
      3000));
  EXPECT_EQ(ReadIniInt(Config::SettingsPath(), L"Dock", L"Magnification", -1), 1);

  // The scope menu marks the display as customised.
  ClickScreen(Centre(win_->hwnd, win_->rows[0].controlRect));
  MenuLevel* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 4u);
  EXPECT_EQ(menu->items[0].text, L"Todas las pantallas");
  EXPECT_EQ(menu->items[0].mark, MenuMark::None);
  EXPECT_EQ(menu->items[1].kind, MenuKind::Separator);
  EXPECT_NE(menu->items[2].text.find(L"  (personalizada)"), std::wstring::npos);
  EXPECT_EQ(menu->items[2].mark, MenuMark::Check);
  EXPECT_EQ(menu->items[3].text.find(L"(personalizada)"), std::wstring::npos);
  PopupMenu::Close(false);

  // The second click removes the key, the entry and the section.
  row = RowOf(opt);
  ClickScreen(Centre(win_->hwnd, win_->rows[static_cast<size_t>(row)].controlRect));
  // The toggle is back at the general value, so nothing is left to store for this display. The
  // check uses count because indexing with [] would create the very entry that must be gone.
  ASSERT_TRUE(PumpUntil([&] { return g_config.ScreenSets.count(id) == 0; }, 3000));
  ASSERT_TRUE(PumpUntil(
      [&] {
        auto names = IniSectionNames(Config::SettingsPath());
        return std::find(names.begin(), names.end(), section) == names.end();
      },
      3000));
}

TEST_F(SettingsWindowTest, ChangeFromElsewhereIsKeptByTheNextEdit) {
  UseTwoDisplays();
  OpenWindow();
  ShowPage(1);
  ASSERT_TRUE(win_->perDisplay);
  const std::wstring id = Config::StableDisplayId(win_->screen);
  // The dock's own menu turns Autohide on for this display, then tells the shell.
  g_config.ScreenSets[id][L"Autohide"] = 1;
  // Tells the window that the configuration changed outside it. The edit that follows must add to
  // the display's values, not replace them with a set that lacks Autohide.
  win_->OnConfigApplied();
  int opt = -1;
  for (size_t i = 0; i < win_->options.size(); ++i)
    if (std::wstring(win_->options[i].key) == L"IconSize") opt = static_cast<int>(i);
  int row = RowOf(opt);
  ASSERT_GE(row, 0);
  const RectF c = win_->rows[static_cast<size_t>(row)].controlRect;
  ClickScreen(ToScreen(win_->hwnd, c.right - 64 * win_->s, (c.top + c.bottom) / 2));
  ASSERT_TRUE(PumpUntil([&] { return g_config.ScreenSets[id].count(L"IconSize") == 1; }, 3000));
  EXPECT_EQ(g_config.ScreenSets[id][L"Autohide"], 1);
  // Raising IconSize lifts MagnifiedSize with it, and the raised value goes into the same
  // display's set.
  EXPECT_EQ(g_config.ScreenSets[id][L"MagnifiedSize"], g_config.ScreenSets[id][L"IconSize"]);
  // Its own change does not rebuild from the outside (the hook counts, rows stay).
  EXPECT_GE(applied_, 1);
}

TEST_F(SettingsWindowTest, ScopeMenuAllDisplaysAndUseGeneral) {
  UseTwoDisplays();
  OpenWindow();
  ShowPage(2);
  ASSERT_TRUE(win_->perDisplay);
  const std::wstring id = Config::StableDisplayId(win_->screen);
  g_config.ScreenSets[id][L"MenuBarHeight"] = 30;
  // The map was changed directly, so the rows are rebuilt by hand. This does not count as an
  // applied change, which is why the button below brings the count to 1.
  win_->BuildRows();
  int general = RowLabelled(L"Esta pantalla usa ajustes propios para las opciones de abajo");
  ASSERT_GE(general, 0);
  ClickScreen(Centre(win_->hwnd, win_->rows[static_cast<size_t>(general)].controlRect));
  ASSERT_TRUE(PumpUntil([&] { return g_config.ScreenSets.count(id) == 0; }, 3000));
  EXPECT_EQ(applied_, 1);

  ClickScreen(Centre(win_->hwnd, win_->rows[0].controlRect));
  MenuLevel* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  PickMenuRow(menu, 0);
  ASSERT_TRUE(PumpUntil([&] { return win_->screen.empty(); }, 3000));
  // An empty screen alone does not tell a choice of all displays from no choice yet. This flag
  // does, and it keeps the next per-display tab from going back to the display under the window.
  EXPECT_TRUE(win_->scopeChosen);
  EXPECT_FALSE(win_->perDisplay);
  EXPECT_EQ(win_->rows[0].value, L"Todas las pantallas");
  EXPECT_EQ(RowLabelled(L"Esta pantalla usa ajustes propios para las opciones de abajo"), -1);
  // With the scope chosen, another per-display tab keeps all displays.
  ShowPage(1);
  EXPECT_TRUE(win_->screen.empty());
}

TEST_F(SettingsWindowTest, IdentifyScreensShowsEachDisplayFor2800Ms) {
  UseTwoDisplays();
  OpenWindow();
  ShowPage(3);
  int row = RowLabelled(L"Mostrar el número de cada pantalla en ella");
  ASSERT_GE(row, 0);
  EXPECT_FLOAT_EQ(win_->rows[static_cast<size_t>(row)].controlRect.right -
                      win_->rows[static_cast<size_t>(row)].controlRect.left,
                  190 * win_->s);
  // Taken before the click, so the measured time includes the opening. The lower limit of 2700
  // leaves 100 ms for the coarse tick counter and timer.
  const ULONGLONG start = GetTickCount64();
  ClickScreen(Centre(win_->hwnd, win_->rows[static_cast<size_t>(row)].controlRect));
  ASSERT_TRUE(PumpUntil([] { return CountWindows(L"Quorvane.Identify") == 2; }, 3000));
  HWND w = FindWindowW(L"Quorvane.Identify", nullptr);
  ASSERT_NE(w, nullptr);
  wchar_t text[128] = L"";
  GetWindowTextW(w, text, 128);
  // Either of the two windows may be found first, so both numbers are accepted.
  EXPECT_TRUE(text[0] == L'1' || text[0] == L'2');
  EXPECT_EQ(text[1], L'\n');
  EXPECT_TRUE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
  // HTTRANSPARENT passes the mouse on to windows of the same thread below, so the number does not
  // block clicks on the settings window.
  EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  ASSERT_TRUE(PumpUntil([] { return CountWindows(L"Quorvane.Identify") == 0; }, 2800 + 2000));
  EXPECT_GE(GetTickCount64() - start, 2700u);
}

// On two real displays (the settings_2screens run: two Xinerama screens, which
// Wine counts as two displays although it lists one monitor for both, so the
// list itself comes from the display source): the display under the window
// gets its own section of settings.ini, named for the count of displays.
TEST_F(SettingsWindowTest, TwoScreensWriteTheDisplaysOwnSection) {
  if (GetSystemMetrics(SM_CMONITORS) < 2) GTEST_SKIP() << "one display";
  UseTwoDisplays();
  OpenWindow();
  ShowPage(1);
  // Both list entries have the same monitor, and the lookup has to give the first, which bears the
  // real device name.
  EXPECT_EQ(win_->screen, L"\\\\.\\DISPLAY1");
  ASSERT_TRUE(win_->perDisplay);
  // The stable id of Wine's monitor ("MON:Default_Monitor:noserial", with a
  // "#n" when Wine lists more than one monitor interface for it).
  const std::wstring id = Config::StableDisplayId(win_->screen);
  // A search from the end limited to position 0 is a test for the prefix, so a "#n" after it is
  // allowed.
  EXPECT_EQ(id.rfind(L"MON:Default_Monitor:noserial", 0), 0u) << qvtest::Narrow(id);
  const std::wstring section = L"Monitor@2 " + id;
  int opt = -1;
  for (size_t i = 0; i < win_->options.size(); ++i)
    if (std::wstring(win_->options[i].key) == L"Magnification") opt = static_cast<int>(i);
  const int row = RowOf(opt);
  ASSERT_GE(row, 0);
  Reveal(row);
  ClickScreen(Centre(win_->hwnd, win_->rows[static_cast<size_t>(row)].controlRect));
  EXPECT_TRUE(PumpUntil(
      [&] { return ReadIniInt(Config::SettingsPath(), section, L"Magnification", -1) == 0; }, 3000))
      << [] {
           // Runs only when the wait has failed. It lists the sections that the file does hold,
           // which shows whether the edit went to another section or was not saved.
           std::string all;
           for (const std::wstring& n : IniSectionNames(Config::SettingsPath()))
             all += "[" + qvtest::Narrow(n) + "] ";
           return all;
         }()
      << " id " << qvtest::Narrow(id);
  EXPECT_EQ(ReadIniInt(Config::SettingsPath(), L"Dock", L"Magnification", -1), 1);
  ClickScreen(Centre(win_->hwnd, win_->rows[static_cast<size_t>(row)].controlRect));
  EXPECT_TRUE(PumpUntil(
      [&] {
        auto names = IniSectionNames(Config::SettingsPath());
        return std::find(names.begin(), names.end(), section) == names.end();
      },
      3000));
  EXPECT_EQ(ReadIniInt(Config::SettingsPath(), L"Dock", L"Magnification", -1), 1);
}
