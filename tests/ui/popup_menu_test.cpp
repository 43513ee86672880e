// Popup menus as real windows under Wine: showing and replacing, the
// outside-click poll against another program, keys, focus hand-back,
// submenus and their timers, sliders, and what a level draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/menu_level.h"
#include "ui/popup_menu.h"
#include "support/popup_ui_env.h"

namespace {

using popuptest::Click;
using popuptest::Key;
using popuptest::Pump;
using popuptest::PumpTicks;
using popuptest::PumpUntil;
using popuptest::PumpUntilUp;

// The root level's poll for presses outside the menu (its timer 2).
constexpr UINT_PTR kOutsidePoll = 2;

// Without an action the std::function stays empty, which suits entries that a test never runs. The
// unnamed namespace keeps this helper apart from one of the same name in another test source.
MenuItem Item(const std::wstring& text, std::function<void()> action = nullptr) {
  MenuItem m;
  m.text = text;
  m.action = std::move(action);
  return m;
}
MenuItem Separator() {
  MenuItem m;
  m.kind = MenuKind::Separator;
  return m;
}

// Row rectangles are relative to the level, so the window origin is added to get the screen point
// that Click, HoverAt and ActivateAt take. With a root at y = 200 and row 1 spanning 27 to 49, y
// is 238. The row index is not checked.
POINT RowCentre(MenuLevel* level, int row) {
  RECT r;
  GetWindowRect(level->hwnd, &r);
  return POINT{r.left + level->width / 2,
               r.top + static_cast<int>((level->rows[row].top + level->rows[row].bottom) / 2)};
}
// Packs a position relative to the level, for mouse messages sent straight to its window. Row 0
// spans 5 to 27, so y is 16. No window origin is added, unlike in RowCentre.
LPARAM ClientAt(MenuLevel* level, int row, float x = 40.f) {
  int y = static_cast<int>((level->rows[row].top + level->rows[row].bottom) / 2);
  return MAKELPARAM(static_cast<int>(x), y);
}

// A window of this process that never activates, like the dock or the menu bar.
HWND OwnNoActivateWindow(int x, int y, int w, int h) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    // Refusing activation leaves the menu in the foreground during the click. Otherwise the menu
    // could close for losing the foreground, and the outside-press poll would not be what is
    // tested.
    if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return DefWindowProcW(hwnd, msg, wp, lp);
  };
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvPopupTest.Own";
  // The result is ignored: on a second call the class name is already registered, and creating the
  // window still works.
  RegisterClassExW(&wc);
  // The window is visible from creation on, and the caller has to destroy it.
  return CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"",
                         WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, wc.hInstance, nullptr);
}

// Every test starts with the other program in the foreground and no menu of its own, which gives
// the focus hand-back checks a known window to return to. The process and its window are shared by
// the suite, so a test must not close them.
class PopupMenuTest : public popuptest::UiSuite {
 protected:
  // "Another application" for the whole suite: starting it takes a while.
  static void SetUpTestSuite() {
    popuptest::UiSuite::SetUpTestSuite();
    other = new qvtest::Process(
        qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe", L"other-app 1200 600 400 300 120"));
    // The condition also stores the window it finds. A timeout is not reported here; it leaves
    // otherWnd null and each SetUp then fails on its first assertion.
    PumpUntil(
        [&] { return (otherWnd = qvtest::FindWindowOf(L"QvTools.OtherApp", other->pid)) != nullptr; },
        10000);
  }
  static void TearDownTestSuite() {
    // The process is ended before the wait and the delete, so the wait normally returns well
    // before its 5 seconds are up.
    if (other->Running()) TerminateProcess(other->handle, 0);
    other->Wait(5000);
    delete other;
    other = nullptr;
    popuptest::UiSuite::TearDownTestSuite();
  }
  void SetUp() override {
    ASSERT_TRUE(otherWnd);
    SetForegroundWindow(otherWnd);
    // Changing the foreground takes effect with a delay, so the test body must not start before it
    // is confirmed: the menu's choice of focus owner depends on which window is in front when it
    // is shown.
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == otherWnd; }, 2000));
  }
  void TearDown() override {
    // Several tests end with a menu still open. Closing it and clearing the failure switch here
    // keeps either from reaching the next test, however the body ended.
    PopupMenu::Close(false);
    PopupMenu::FailLevelCreationForTest(false);
    popuptest::DrainPosted();
  }
  static inline qvtest::Process* other = nullptr;
  static inline HWND otherWnd = nullptr;
};

TEST_F(PopupMenuTest, ShowsOneRootLevelAndTakesTheForeground) {
  // With flags of 0 the level's top left corner is placed at the point itself, and (200, 200) is
  // far enough from the edges that nothing is clamped.
  PopupMenu::Show({Item(L"Abrir"), Separator(), Item(L"Cerrar")}, POINT{200, 200}, 0, nullptr);
  ASSERT_TRUE(PopupMenu::IsOpen());
  auto levels = PopupMenu::OpenLevels();
  ASSERT_EQ(levels.size(), 1u);
  MenuLevel* root = levels[0];
  wchar_t cls[64];
  GetClassNameW(root->hwnd, cls, 64);
  EXPECT_STREQ(cls, L"Quorvane.Menu");
  RECT r;
  GetWindowRect(root->hwnd, &r);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 200);
  EXPECT_EQ(root->height, 5 + 22 + 11 + 22 + 5);
  // The labels are measured with a real font here, so only the minimum width can be relied on.
  EXPECT_GE(root->width, 180);
  EXPECT_TRUE(GetWindowLongPtrW(root->hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(PopupMenu::IsMenuWindow(root->hwnd));
  EXPECT_FALSE(PopupMenu::IsMenuWindow(otherWnd));
  EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == root->hwnd; }, 10000));
}

TEST_F(PopupMenuTest, OutsideClickOverAnotherProgramCloses) {
  int closes = 0;
  PopupMenu::Show({Item(L"Uno"), Item(L"Dos")}, POINT{200, 200}, 0, [&] { ++closes; });
  ASSERT_TRUE(PopupMenu::IsOpen());
  MenuLevel* root = PopupMenu::OpenLevels()[0];
  // Wait until the menu is really in front; only then does the press start from the state a user
  // would see.
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == root->hwnd; }, 10000));
  // Only the press is sent. The menu has to close while the button is still down; the release
  // follows after the check.
  Click(POINT{1400, 750}, true, false);
  EXPECT_TRUE(PumpUntil([] { return !PopupMenu::IsOpen(); }, 1000));
  Click(POINT{1400, 750}, false, true);
  // Wait for the button to read as up, or the next test's menu could take it for a press.
  PumpUntilUp(VK_LBUTTON);
  // The press may also bring the other program to the front, which closes a menu too, so the count
  // shows that onClose ran a single time.
  EXPECT_EQ(closes, 1);
}

TEST_F(PopupMenuTest, AnotherProgramTakingTheForegroundCloses) {
  int closes = 0;
  PopupMenu::Show({Item(L"Uno")}, POINT{200, 200}, 0, [&] { ++closes; });
  MenuLevel* root = PopupMenu::OpenLevels()[0];
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == root->hwnd; }, 10000));
  // No button is pressed here, so losing the foreground has to close the menu without help from
  // the press poll.
  SetForegroundWindow(otherWnd);
  EXPECT_TRUE(PumpUntil([] { return !PopupMenu::IsOpen(); }, 2000));
  EXPECT_EQ(closes, 1);
}

TEST_F(PopupMenuTest, ClickOverOwnWindowDoesNotClose) {
  HWND own = OwnNoActivateWindow(600, 600, 200, 100);
  ASSERT_TRUE(own);
  int closes = 0;
  PopupMenu::Show({Item(L"Uno")}, POINT{200, 200}, 0, [&] { ++closes; });
  MenuLevel* root = PopupMenu::OpenLevels()[0];
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == root->hwnd; }, 10000));
  // (700, 650) is the centre of the window created above, well outside the menu but still in this
  // process.
  Click(POINT{700, 650}, true, false);
  // Four polls with the button down (the root's outside-press poll is its
  // timer 2).
  EXPECT_GE(PumpTicks(root->hwnd, kOutsidePoll, 4, 2000), 4);
  Click(POINT{700, 650}, false, true);
  PumpUntilUp(VK_LBUTTON);
  // Two more polls after the release, since letting go of the button must not close the menu
  // either.
  PumpTicks(root->hwnd, kOutsidePoll, 2, 1000);
  EXPECT_TRUE(PopupMenu::IsOpen());
  EXPECT_EQ(closes, 0);
  DestroyWindow(own);
}

TEST_F(PopupMenuTest, KeysNavigateAndEnterRunsTheActionAfterTheFocusIsBack) {
  bool ran = false;
  // Starts as true, so the check below passes only if the action ran and found the menu closed.
  bool openWhenRun = true;
  HWND fgWhenRun = nullptr;
  std::vector<MenuItem> items = {Item(L"Uno"), Separator(), Item(L"Dos", [&] {
                                   ran = true;
                                   openWhenRun = PopupMenu::IsOpen();
                                   fgWhenRun = GetForegroundWindow();
                                 })};
  items[0].action = [] { FAIL() << "wrong entry"; };
  // The list is moved into the menu; from here on the entries have to be read through the level's
  // items.
  PopupMenu::Show(std::move(items), POINT{200, 200}, 0, nullptr);
  MenuLevel* root = PopupMenu::OpenLevels()[0];
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == root->hwnd; }, 10000));
  Key(VK_DOWN);
  // The result of the wait is ignored on purpose of the next check, which reports the actual hover
  // on a timeout. The hover goes 0, 2, 0 on the way down and back to 2 on the way up, passing over
  // the separator at 1.
  PumpUntil([&] { return root->hover == 0; }, 1000);
  EXPECT_EQ(root->hover, 0);
  Key(VK_DOWN);  // skips the separator
  PumpUntil([&] { return root->hover == 2; }, 1000);
  EXPECT_EQ(root->hover, 2);
  Key(VK_DOWN);  // wraps
  PumpUntil([&] { return root->hover == 0; }, 1000);
  EXPECT_EQ(root->hover, 0);
  Key(VK_UP);
  PumpUntil([&] { return root->hover == 2; }, 1000);
  EXPECT_EQ(root->hover, 2);
  Key(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return ran; }, 2000));
  // Both values were recorded inside the action, so they show the order: the menu closes, the
  // other program gets the focus back, and only then does the action run. An action that acts on
  // the foreground window depends on this.
  EXPECT_FALSE(openWhenRun);
  EXPECT_EQ(fgWhenRun, otherWnd);
}

TEST_F(PopupMenuTest, EscapeClosesAndGivesTheFocusBack) {
  int closes = 0;
  PopupMenu::Show({Item(L"Uno")}, POINT{200, 200}, 0, [&] { ++closes; });
  MenuLevel* root = PopupMenu::OpenLevels()[0];
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == root->hwnd; }, 10000));
  Key(VK_ESCAPE);
  EXPECT_TRUE(PumpUntil([] { return !PopupMenu::IsOpen(); }, 1000));
  EXPECT_EQ(closes, 1);
  // Closing and handing back the focus are awaited separately, because the foreground can change
  // some time after IsOpen turns false.
  EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == otherWnd; }, 2000));
}

TEST_F(PopupMenuTest, ReplacingRunsTheOldOnCloseOnceBeforeTheNewMenuShows) {
  int firstCloses = 0;
  // Starts as true, so a callback that never runs fails the check as well.
  bool newShownAtClose = true;
  PopupMenu::Show({Item(L"Uno")}, POINT{200, 200}, 0, [&] {
    ++firstCloses;
    newShownAtClose = false;
    // Walks all top-level windows of the menu class. IsMenuWindow limits the match to windows that
    // currently count as menu levels, so a window of the class that merely lingers is not mistaken
    // for the new menu.
    for (HWND h = FindWindowW(L"Quorvane.Menu", nullptr); h; h = FindWindowExW(nullptr, h, L"Quorvane.Menu", nullptr))
      if (IsWindowVisible(h) && PopupMenu::IsMenuWindow(h)) newShownAtClose = true;
  });
  MenuLevel* first = PopupMenu::OpenLevels()[0];
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == first->hwnd; }, 2000));
  int secondCloses = 0;
  PopupMenu::Show({Item(L"Dos"), Item(L"Tres")}, POINT{300, 300}, 0, [&] { ++secondCloses; });
  // Nothing is pumped between Show and this check: the old onClose has to run inside the call.
  EXPECT_EQ(firstCloses, 1);
  EXPECT_FALSE(newShownAtClose);
  ASSERT_EQ(PopupMenu::OpenLevels().size(), 1u);
  EXPECT_EQ(PopupMenu::OpenLevels()[0]->items.size(), 2u);
  // Waits for something that must not happen; on success it runs its full 100 ms and both counters
  // are unchanged.
  PumpUntil([&] { return firstCloses != 1 || secondCloses != 0; }, 100);
  EXPECT_EQ(firstCloses, 1);
  EXPECT_EQ(secondCloses, 0);
  // The replacing menu keeps the first one's focus owner.
  Key(VK_ESCAPE);
  EXPECT_TRUE(PumpUntil([] { return !PopupMenu::IsOpen(); }, 1000));
  EXPECT_EQ(secondCloses, 1);
  // When the second menu was shown, the first one was in front. Had it taken that window as owner,
  // the focus would not return to the other program.
  EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == otherWnd; }, 2000));
}

TEST_F(PopupMenuTest, ShowFromAnOnCloseLeavesOneRootAndLosesNoOnClose) {
  int aCloses = 0, bCloses = 0, cCloses = 0;
  PopupMenu::Show({Item(L"A")}, POINT{200, 200}, 0, [&] {
    ++aCloses;
    PopupMenu::Show({Item(L"C")}, POINT{250, 250}, 0, [&] { ++cCloses; });
  });
  // Showing B closes A, whose onClose opens C in the middle of this call. C then has to be closed
  // in turn before B becomes the root, so A and C each report one close and B none.
  PopupMenu::Show({Item(L"B")}, POINT{300, 300}, 0, [&] { ++bCloses; });
  ASSERT_EQ(PopupMenu::OpenLevels().size(), 1u);
  EXPECT_EQ(PopupMenu::OpenLevels()[0]->items[0].text, L"B");
  EXPECT_EQ(aCloses, 1);
  EXPECT_EQ(cCloses, 1);
  EXPECT_EQ(bCloses, 0);
  // Counts every visible window of the class, without asking IsMenuWindow, so a level that was
  // dropped from the list but left on screen is noticed.
  auto visibleMenus = [] {
    int n = 0;
    for (HWND h = FindWindowW(L"Quorvane.Menu", nullptr); h; h = FindWindowExW(nullptr, h, L"Quorvane.Menu", nullptr))
      if (IsWindowVisible(h)) ++n;
    return n;
  };
  PumpUntil([&] { return visibleMenus() == 1; }, 1000);
  const int visible = visibleMenus();
  EXPECT_EQ(visible, 1);
  PopupMenu::Close(false);
  // Passing false still runs onClose; the argument does not silence the callback.
  EXPECT_EQ(bCloses, 1);
}

TEST_F(PopupMenuTest, RootThatCannotBeCreatedCountsAsClosed) {
  int closes = 0;
  PopupMenu::FailLevelCreationForTest(true);
  PopupMenu::Show({Item(L"Uno")}, POINT{200, 200}, 0, [&] { ++closes; });
  EXPECT_FALSE(PopupMenu::IsOpen());
  // A caller that cleans up in onClose is told even though no menu ever appeared, and this happens
  // before Show returns.
  EXPECT_EQ(closes, 1);
  // Nothing is open now, so this must not report the same close a second time.
  PopupMenu::Close(true);
  EXPECT_EQ(closes, 1);
  PopupMenu::FailLevelCreationForTest(false);
}

TEST_F(PopupMenuTest, HoverOpensSubmenusAndClosesThemOnASibling) {
  MenuItem lazy = Item(L"Vacío");
  lazy.buildSubmenu = [] { return std::vector<MenuItem>{}; };
  // One root row for each situation: 0 has fixed children, 1 has no submenu, and 2 has a builder
  // that returns an empty list.
  PopupMenu::Show({MenuItem(L"Más", {Item(L"Hijo 1"), Item(L"Hijo 2")}), Item(L"Sin submenú"), lazy},
                  POINT{200, 200}, 0, nullptr);
  MenuLevel* root = PopupMenu::OpenLevels()[0];
  // When the submenu opens is measured from before the move, so a busy
  // machine can only make it look later, never sooner.
  const ULONGLONG moved = GetTickCount64();
  // Sent straight to the window, the message is handled before the call returns. That is why the
  // hover can be checked at once, while the submenu needs pumping for its timer.
  SendMessageW(root->hwnd, WM_MOUSEMOVE, 0, ClientAt(root, 0));
  EXPECT_EQ(root->hover, 0);
  ASSERT_TRUE(PumpUntil([] { return PopupMenu::OpenLevels().size() == 2; }, 1000));
  // The bound sits 20 ms under the nominal delay because GetTickCount64 advances in coarse steps,
  // typically 10 to 16 ms.
  EXPECT_GE(GetTickCount64() - moved, 100u) << "not before 120 ms";
  MenuLevel* child = PopupMenu::OpenLevels()[1];
  EXPECT_EQ(root->openChild, 0);
  RECT rr, cr;
  GetWindowRect(root->hwnd, &rr);
  GetWindowRect(child->hwnd, &cr);
  EXPECT_EQ(cr.left, rr.right - 4);  // overlaps its parent by 4s
  // Row 0 starts 5 below the parent's top, and the child is raised by its own padding of 5, so
  // both tops match.
  EXPECT_EQ(cr.top, rr.top + 5 - 5);
  // A child that cannot be activated leaves the foreground with the root, so opening a submenu
  // does not look like losing it.
  EXPECT_TRUE(GetWindowLongPtrW(child->hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE);

  // An item without a submenu closes the sibling's submenu after 250 ms.
  const ULONGLONG sibling = GetTickCount64();
  SendMessageW(root->hwnd, WM_MOUSEMOVE, 0, ClientAt(root, 1));
  ASSERT_TRUE(PumpUntil([] { return PopupMenu::OpenLevels().size() == 1; }, 1000));
  EXPECT_GE(GetTickCount64() - sibling, 200u) << "not before 250 ms";
  // -1 means that no row has its submenu open.
  EXPECT_EQ(root->openChild, -1);
  EXPECT_FALSE(IsWindowVisible(child->hwnd));

  // An empty lazy submenu shows "(vacío)", disabled.
  SendMessageW(root->hwnd, WM_MOUSEMOVE, 0, ClientAt(root, 2));
  ASSERT_TRUE(PumpUntil([] { return PopupMenu::OpenLevels().size() == 2; }, 1000));
  MenuLevel* empty = PopupMenu::OpenLevels()[1];
  // A builder that yields nothing still gives one row to show, and being disabled it cannot be
  // hovered or run.
  ASSERT_EQ(empty->items.size(), 1u);
  EXPECT_EQ(empty->items[0].text, L"(vacío)");
  EXPECT_FALSE(empty->items[0].enabled);
}

TEST_F(PopupMenuTest, RightLeftAndEscapeOnSubmenus) {
  std::vector<int> navigations;
  PopupMenu::Show({MenuItem(L"Más", {Separator(), Item(L"Hijo")}), Item(L"Otro")}, POINT{200, 200},
                  0, nullptr, [&](int d) { navigations.push_back(d); });
  MenuLevel* root = PopupMenu::OpenLevels()[0];
  // With no submenu open, Left at the root has nothing to close, so it goes to the navigation
  // callback as -1.
  SendMessageW(root->hwnd, WM_KEYDOWN, VK_LEFT, 0);
  ASSERT_EQ(navigations.size(), 1u);
  EXPECT_EQ(navigations[0], -1);
  SendMessageW(root->hwnd, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(root->hwnd, WM_KEYDOWN, VK_RIGHT, 0);
  // Checked without pumping: Right opens the submenu at once and does not wait for the hover
  // delay.
  ASSERT_EQ(PopupMenu::OpenLevels().size(), 2u);
  EXPECT_EQ(PopupMenu::OpenLevels()[1]->hover, 1);  // first selectable entry
  // Keys reach the deepest level whichever level receives them.
  SendMessageW(root->hwnd, WM_KEYDOWN, VK_LEFT, 0);
  // The message went to the root, yet the child handled it and closed. Having been used up that
  // way, Left must not reach the callback too, so the count stays at 1.
  EXPECT_EQ(PopupMenu::OpenLevels().size(), 1u);
  EXPECT_EQ(root->openChild, -1);
  EXPECT_EQ(navigations.size(), 1u);
  SendMessageW(root->hwnd, WM_KEYDOWN, VK_RIGHT, 0);
  ASSERT_EQ(PopupMenu::OpenLevels().size(), 2u);
  SendMessageW(root->hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  // Escape takes away one level at a time; the root stays open while a submenu is there to close.
  EXPECT_EQ(PopupMenu::OpenLevels().size(), 1u);
  EXPECT_TRUE(PopupMenu::IsOpen());
  // Closing the submenu left the root's hover on row 0, so Down moves to row 1, where Right has
  // nothing to open and is passed on as +1.
  SendMessageW(root->hwnd, WM_KEYDOWN, VK_DOWN, 0);  // "Otro": no submenu
  SendMessageW(root->hwnd, WM_KEYDOWN, VK_RIGHT, 0);
  ASSERT_EQ(navigations.size(), 2u);
  EXPECT_EQ(navigations[1], +1);
}

TEST_F(PopupMenuTest, RetiredLevelsStopTheirHoverTimers) {
  PopupMenu::Show({MenuItem(L"Más", {MenuItem(L"Aún más", {Item(L"Hoja")})})}, POINT{200, 200}, 0,
                  nullptr);
  MenuLevel* root = PopupMenu::OpenLevels()[0];
  SendMessageW(root->hwnd, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(root->hwnd, WM_KEYDOWN, VK_RIGHT, 0);
  ASSERT_EQ(PopupMenu::OpenLevels().size(), 2u);
  MenuLevel* child = PopupMenu::OpenLevels()[1];
  // A hover that would open the grandchild after 120 ms, then Escape at once.
  child->hover = -1;
  // Opening by key had already put the child's hover on row 0. With it reset to -1, moving over
  // row 0 is a change of row again and can start the delay.
  SendMessageW(child->hwnd, WM_MOUSEMOVE, 0, ClientAt(child, 0));
  // No messages are pumped after the move, so the child is gone before its hover delay can run
  // out.
  SendMessageW(root->hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_EQ(PopupMenu::OpenLevels().size(), 1u);
  // Well past the 120 ms the grandchild's hover would take.
  PumpUntil([] { return PopupMenu::OpenLevels().size() != 1; }, 300);
  EXPECT_EQ(PopupMenu::OpenLevels().size(), 1u);
  EXPECT_TRUE(PopupMenu::IsOpen());
}

TEST_F(PopupMenuTest, SubmenuAtTheRightEdgeOpensToTheLeft) {
  // The root starts at 1720 and is at least 180 wide, so a child on its right would begin near
  // 1896 and run past 1920.
  PopupMenu::Show({MenuItem(L"Más", {Item(L"Hijo")})}, POINT{1920 - 200, 100}, 0, nullptr);
  MenuLevel* root = PopupMenu::OpenLevels()[0];
  SendMessageW(root->hwnd, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(root->hwnd, WM_KEYDOWN, VK_RIGHT, 0);
  ASSERT_EQ(PopupMenu::OpenLevels().size(), 2u);
  RECT rr, cr;
  GetWindowRect(root->hwnd, &rr);
  GetWindowRect(PopupMenu::OpenLevels()[1]->hwnd, &cr);
  // Comparing the child's right edge makes the check independent of its width: a left of parent +
  // 4 - width always ends at parent + 4.
  EXPECT_EQ(cr.right, rr.left + 4);
}

TEST_F(PopupMenuTest, SliderDragClampsAndNeverCloses) {
  std::vector<float> values;
  MenuItem slider;
  slider.kind = MenuKind::Slider;
  slider.sliderValue = 0.3f;
  slider.onSlider = [&](float v) { values.push_back(v); };
  int closes = 0;
  PopupMenu::Show({Item(L"Volumen"), slider}, POINT{200, 200}, 0, [&] { ++closes; });
  MenuLevel* root = PopupMenu::OpenLevels()[0];
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == root->hwnd; }, 10000));
  // The middle of the slider row gives a value close to 0.5, different from the initial 0.3 and
  // from both ends.
  POINT start = RowCentre(root, 1);
  // Press on the slider, then drag far outside, over the other program.
  Click(start, true, false);
  // The press is real input and arrives through the queue; the moves below only count as a drag
  // once it has been handled.
  ASSERT_TRUE(PumpUntil([&] { return root->dragging; }, 1000));
  // A negative x has to survive being packed into 16 bits, so the receiver must read it as signed.
  // It lies left of the track and gives exactly 0.
  SendMessageW(root->hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-300, 40));
  // 1100 is far beyond the widest level of 520, so the value becomes 1.
  SendMessageW(root->hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1300 - 200, 40));
  // The messages above did not move the pointer. This puts it over the other program with the
  // button down, which would close the menu if no drag were in progress.
  SetCursorPos(1400, 750);
  EXPECT_GE(PumpTicks(root->hwnd, kOutsidePoll, 5, 2000), 5);  // polls with the button down outside
  EXPECT_TRUE(PopupMenu::IsOpen());
  Click(POINT{1400, 750}, false, true);
  PumpUntilUp(VK_LBUTTON);
  PumpUntil([&] { return !root->dragging; }, 1000);
  // Polls after the release show that the end of the drag is not taken for an outside click.
  PumpTicks(root->hwnd, kOutsidePoll, 2, 1000);
  EXPECT_TRUE(PopupMenu::IsOpen());
  EXPECT_EQ(closes, 0);
  // One value from the press and one from each of the two moves; the cursor move may add more.
  ASSERT_GE(values.size(), 3u);
  for (float v : values) {
    EXPECT_GE(v, 0.f);
    EXPECT_LE(v, 1.f);
  }
  EXPECT_FLOAT_EQ(*std::min_element(values.begin(), values.end()), 0.f);
  EXPECT_FLOAT_EQ(values.back(), 1.f);
  // The new value is also kept in the level's own item, not just passed to the callback.
  EXPECT_FLOAT_EQ(root->items[1].sliderValue, 1.f);
  EXPECT_FALSE(root->dragging);
}

TEST_F(PopupMenuTest, HoverAtAndActivateAt) {
  bool ran = false;
  PopupMenu::Show({Item(L"Uno"), Item(L"Dos", [&] { ran = true; })}, POINT{200, 200}, 0, nullptr);
  MenuLevel* root = PopupMenu::OpenLevels()[0];
  PopupMenu::HoverAt(RowCentre(root, 1));
  EXPECT_EQ(root->hover, 1);
  // y = 202 is 2 px below the menu's top edge, inside the 5 px padding, and must clear the earlier
  // hover.
  PopupMenu::HoverAt(POINT{210, 202});  // top padding: no entry
  EXPECT_EQ(root->hover, -1);
  // A point outside the menu is reported as not handled, and the menu stays open for the next
  // call.
  EXPECT_FALSE(PopupMenu::ActivateAt(POINT{1500, 900}));
  EXPECT_TRUE(PopupMenu::ActivateAt(RowCentre(root, 1)));
  // The menu is closed by the time ActivateAt returns, whereas the action may still be pending and
  // is waited for.
  EXPECT_FALSE(PopupMenu::IsOpen());
  EXPECT_TRUE(PumpUntil([&] { return ran; }, 1000));
}

TEST_F(PopupMenuTest, ClickOnAnEntryRunsItsAction) {
  bool ran = false;
  PopupMenu::Show({Item(L"Uno"), Item(L"Dos", [&] { ran = true; })}, POINT{200, 200}, 0, nullptr);
  MenuLevel* root = PopupMenu::OpenLevels()[0];
  POINT p = RowCentre(root, 1);
  // Shown where the pointer goes: the click lands on it.
  ASSERT_TRUE(PumpUntil([&] { return WindowFromPoint(p) == root->hwnd; }, 10000));
  // Press and release are both sent as real input, so this covers the path from the window under
  // the pointer to the action.
  Click(p, true, true);
  EXPECT_TRUE(PumpUntil([&] { return ran; }, 2000));
  EXPECT_FALSE(PopupMenu::IsOpen());
}

TEST_F(PopupMenuTest, DrawsPanelHighlightAndLabels) {
  MenuItem header;
  header.kind = MenuKind::Header;
  header.text = L"Ventana";
  MenuItem checked = Item(L"Mostrar el dock");
  checked.mark = MenuMark::Check;
  MenuItem dot = Item(L"Pantalla 1");
  dot.mark = MenuMark::Dot;
  dot.shortcut = L"Ctrl+1";
  MenuItem disabled = Item(L"Desactivado");
  disabled.enabled = false;
  MenuItem bold = Item(L"Negrita");
  bold.bold = true;
  MenuItem slider;
  slider.kind = MenuKind::Slider;
  slider.sliderValue = 0.6f;
  PopupMenu::Show({header, checked, dot, Separator(), MenuItem(L"Más", {Item(L"x")}), disabled, bold,
                   slider},
                  POINT{200, 200}, 0, nullptr);
  MenuLevel* root = PopupMenu::OpenLevels()[0];
  // Setting the hover directly avoids depending on the pointer, and marking the level dirty makes
  // the change part of the next Render.
  root->hover = 2;
  root->dirty = true;
  root->Render();
  PresentedImage img;
  ASSERT_TRUE(popuptest::Snapshot(*root, L"popup_menu", &img));
  ASSERT_EQ(img.width, root->width);
  // The panel: 0.78 alpha with a backdrop material chosen, else 0.98.
  int sepY = static_cast<int>(root->rows[3].top) + 2;
  // The separator row has no label, so its upper part shows the bare panel. The top byte of the
  // pixel is alpha.
  unsigned alpha = img.At(root->width / 2, sepY) >> 24;
  // 0.78 * 255 = 198.9 and 0.98 * 255 = 249.9, rounded to 199 and 250.
  EXPECT_EQ(alpha, BackdropMode() != 0 ? 199u : 250u);
  // The highlighted row is filled with the accent colour.
  int hy = static_cast<int>((root->rows[2].top + root->rows[2].bottom) / 2);
  // 8 px from the right edge at mid height is inside the highlighted row, which has its shortcut
  // and label further in.
  uint32_t px = img.At(root->width - 8, hy);
  D2D1_COLOR_F accent = Gfx::Get().accent;
  // The low byte is blue and the next one green; a tolerance of 3 absorbs rounding in the drawing.
  EXPECT_NEAR(static_cast<int>(px & 0xFF), static_cast<int>(accent.b * 255), 3);
  EXPECT_NEAR(static_cast<int>((px >> 8) & 0xFF), static_cast<int>(accent.g * 255), 3);
  // Label text leaves darker pixels on the light panel in the first item row.
  int ty0 = static_cast<int>(root->rows[1].top), ty1 = static_cast<int>(root->rows[1].bottom);
  int dark = 0;
  // Scans row 1, the checked entry, from x = 22 on and counts pixels whose blue is below half. A
  // handful could be stray edges, so more than 10 are required; the exact glyph shapes do not
  // matter.
  for (int y = ty0; y < ty1; ++y)
    for (int x = 22; x < 120; ++x)
      if ((img.At(x, y) & 0xFF) < 0x80) ++dark;
  EXPECT_GT(dark, 10);
}

}  // namespace
