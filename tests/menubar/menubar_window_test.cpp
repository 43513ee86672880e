// A real menu bar in this process under Wine, following the real window
// tracker: its window and reservation, the application it shows, its
// background, the tint of a maximized window, the slide-in, the wheel, the
// chords of the clock and search slots, and the tray and drop-down mends.
#include <gtest/gtest.h>

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <memory>
#include <thread>

#include "config/config.h"
#include "desktop/app_identity.h"
#include "desktop/appbar.h"
#include "desktop/icon_cache.h"
#include "desktop/shell_state.h"
#include "desktop/window_tracker.h"
#include "gfx/gfx.h"
#include "gfx/surface.h"
#include "menubar/menubar.h"
#include "menubar/sys_status.h"
#include "menubar/menus/system_actions.h"
#include "menubar/sensors/temps.h"
#include "menubar/tray/tray_host.h"
#include "menubar/menus/uia_menus.h"
#include "support/desktop_support.h"
#include "support/popup_ui_env.h"
#include "ui/menu_level.h"
#include "ui/popup_menu.h"
#include "ui/tooltip.h"

namespace {

// COM and the graphics context for the whole program, released before it
// ends (Wine kills a process that exits with Direct2D objects alive).
class BarEnvironment : public ::testing::Environment {
 public:
  // googletest calls this once after the last test. The tooltip goes first, then the icon cache
  // and the graphics context, and COM last, because Direct2D objects are COM objects and have to
  // be released while COM is still initialized.
  void TearDown() override {
    DestroyTip();
    if (used) {
      IconCache::Shutdown();
      Gfx::Get().ReleaseAll();
    }
    if (com) CoUninitialize();
  }
  // Set by the fixture's SetUp before it initializes graphics. If a test filter leaves no fixture
  // test to run, it stays false and TearDown leaves the cache and the graphics context alone.
  bool used = false;
  // True once a CoInitializeEx has succeeded, so that a single CoUninitialize balances it. After a
  // failure it stays false, and the next test's SetUp tries again.
  bool com = false;
};
// googletest takes ownership of the environment and deletes it, so this pointer must not be
// deleted here. The registration runs during static initialization, before the tests start.
BarEnvironment* g_env = static_cast<BarEnvironment*>(::testing::AddGlobalTestEnvironment(new BarEnvironment));

// Lets the plain window procedure below reach the running test's tracker. SetUp points it at the
// fixture's member and TearDown clears it, so messages that arrive between tests find null.
WindowTracker* g_tracker = nullptr;
// Posted closures are tried first, then the tracker, then the default handling. A closure message
// that RunPostedClosure declines goes on to the tracker like any other message.
LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgRunClosure && RunPostedClosure(lParam)) return 0;
  if (g_tracker && g_tracker->HandleMessage(hwnd, msg, wParam, lParam)) return 0;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Presented pixels are 0xAARRGGBB: 0xFFC82020 gives A 255, R 200, G 32 and B 32. A COLORREF keeps
// red in the low byte instead, so GetRValue would return the blue of such a pixel.
uint32_t R(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t G(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t B(uint32_t p) { return p & 0xFF; }
uint32_t A(uint32_t p) { return p >> 24; }

class MenuBarWindowTest : public ::testing::Test {
 protected:
  // The configuration is saved before it is reset, so TearDown can put it back. The app-bar sender
  // is replaced before any bar exists, and the tracker starts only once the main window that
  // carries its messages has been created.
  void SetUp() override {
    if (!g_env->com) g_env->com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    g_env->used = true;
    ASSERT_TRUE(Gfx::Get().Init());
    saved_ = g_config;
    g_config.ResetToDefaults();
    g_config.Theme = 1;  // light unless a test asks otherwise
    Gfx::Get().ApplyTheme();
    // Takes the place of the real app-bar calls. It keeps each requested rectangle and counts the
    // removals; answering 1 to everything reports success, and the rectangle is left exactly as
    // the bar proposed it.
    SetAppBarSender([this](DWORD msg, APPBARDATA* d) -> UINT_PTR {
      if (msg == ABM_SETPOS) setPos_.push_back(d->rc);
      if (msg == ABM_REMOVE) ++removes_;
      return 1;
    });
    main_ = desk::MakeTestWindow(L"QvMenuBarTestMain", MainProc);
    ASSERT_NE(main_, nullptr);
    SetShellMainWindow(main_);
    g_tracker = &tracker_;
    // The tracker runs before MakeBar creates a bar and after a test has reset it, so a foreground
    // change can arrive when there is none; hence the check.
    tracker_.onForeground = [this](HWND hwnd) {
      if (bar_) bar_->OnForeground(hwnd);
    };
    tracker_.Start(main_);
    SetShellTracker(&tracker_);
  }
  // Undoes SetUp in dependency order. The bar goes while the tracker, tray and status objects it
  // was given still exist, and the posted closures are drained before the tracker stops and the
  // main window that receives them is destroyed.
  void TearDown() override {
    PopupMenu::Close(false);
    HideTip();
    bar_.reset();
    Plugins::SetStandIn({});
    // The tests create these icon handles themselves, so the fixture frees them. The bar is
    // already gone at this point and cannot paint an icon that has been destroyed.
    for (TrayIcon& icon : tray_.icons)
      if (icon.icon) DestroyIcon(icon.icon);
    tray_.icons.clear();
    desk::DrainPosted();
    tracker_.Stop();
    SetShellTracker(nullptr);
    g_tracker = nullptr;
    SetShellMainWindow(nullptr);
    DestroyWindow(main_);
    SetAppBarSender(nullptr);
    // The replacement installed by the chord test captures a local vector by reference. It must
    // not stay in place once that test has returned.
    SetSendInputForChords(nullptr);
    // A global: a hold left over from the slide-in test would also apply to the bars of later
    // tests.
    IntroHoldUntil = 0;
    g_config = saved_;
    Gfx::Get().ApplyTheme();
  }

  // Tests set the configuration, status, tray icons and sensors before calling this, because the
  // frames at the end lay the bar out from them straight away. The sensors are attached before
  // Create for the same reason.
  void MakeBar() {
    bar_ = std::make_unique<MenuBar>();
    bar_->sensors = &sensors_;
    ASSERT_TRUE(bar_->Create(&tray_, &status_, &uia_, L"\\\\.\\DISPLAY1"));
    Frames();
  }
  // A few frames: lay out, paint.
  void Frames(int n = 3) {
    // Messages are delivered first, so whatever they change is part of the layout and paint of the
    // same round. The time passed is the real clock, but the step is a fixed 16 ms, however long
    // the round takes.
    for (int i = 0; i < n; ++i) {
      desk::PumpOnce();
      bar_->Animate(NowSeconds(), 0.016f);
      bar_->Render();
    }
  }
  // Returns the first slot of that kind, or -1 if there is none. The result is an index into the
  // current layout: once titles arrive or slots come and go it can mean another slot, so look it
  // up again after such a change.
  int32_t SlotOf(MenuBar::Slot::Kind kind) const {
    for (size_t i = 0; i < bar_->slots.size(); ++i)
      if (bar_->slots[i].kind == kind) return static_cast<int32_t>(i);
    return -1;
  }
  // The middle of the slot, at half the bar's 24 px height: a slot from 1000 to 1060 gives (1030,
  // 12). The index is not checked, so callers assert that SlotOf did not return -1 where the slot
  // may be absent.
  LPARAM ClientPoint(int32_t slot) const {
    const MenuBar::Slot& s = bar_->slots[slot];
    return MAKELPARAM(static_cast<int>((s.left + s.right) / 2), 12);
  }
  // Relies on the order of the Kind enumeration: kinds up to StandardTitle make up the left group.
  // The logo has no text, which is why the expected lists begin with an empty string.
  std::vector<std::wstring> LeftTexts() const {
    std::vector<std::wstring> out;
    for (const MenuBar::Slot& s : bar_->slots)
      if (s.kind <= MenuBar::Slot::StandardTitle) out.push_back(s.text);
    return out;
  }
  // A pixel of the bar where no slot is.
  uint32_t EmptyPixel() {
    // Marking the bar dirty forces a repaint, so the pixel shows the current state and not an
    // earlier frame.
    bar_->dirty = true;
    bar_->Render();
    PresentedImage img;
    EXPECT_TRUE(ReadPresentedPixels(*bar_, img));
    // Column 960 is read below, so a narrower or missing image returns 0. The colour comparisons
    // then fail instead of an access beyond the image.
    if (img.width < 1000) return 0;
    return img.At(960, 12);
  }

  Config saved_;
  HWND main_ = nullptr;
  WindowTracker tracker_;
  // The bar receives pointers to these four objects. They are declared before bar_, so they are
  // destroyed after it even without the explicit reset in TearDown.
  TrayHost tray_;
  SysStatus status_;
  UiaMenus uia_;
  Sensors sensors_;
  std::unique_ptr<MenuBar> bar_;
  // The rectangles passed with ABM_SETPOS, oldest first; back() is the reservation in force.
  std::vector<RECT> setPos_;
  int removes_ = 0;
};

TEST_F(MenuBarWindowTest, WindowPlaceAndReservation) {
  MakeBar();
  RECT wr{};
  GetWindowRect(bar_->hwnd, &wr);
  EXPECT_EQ(wr.left, 0);
  EXPECT_EQ(wr.top, 0);
  EXPECT_EQ(wr.right, 1920);
  EXPECT_EQ(wr.bottom, 24);
  EXPECT_TRUE(IsWindowVisible(bar_->hwnd));
  wchar_t text[64] = {};
  GetClassNameW(bar_->hwnd, text, 64);
  EXPECT_STREQ(text, L"Quorvane.MenuBar");
  GetWindowTextW(bar_->hwnd, text, 64);
  EXPECT_STREQ(text, L"Barra de menús");
  // WS_CAPTION consists of two bits. Masking with both styles and comparing with WS_POPUP alone
  // shows in one step that the popup bit is set and both caption bits are clear.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(bar_->hwnd, GWL_STYLE)) & (WS_POPUP | WS_CAPTION), WS_POPUP);
  const DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(bar_->hwnd, GWL_EXSTYLE));
  // (The layered presenter trades WS_EX_NOREDIRECTIONBITMAP for WS_EX_LAYERED.)
  const DWORD wanted = WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  EXPECT_EQ(ex & wanted, wanted);
  EXPECT_TRUE(GetClassLongPtrW(bar_->hwnd, GCL_STYLE) & CS_DBLCLKS);
  // MA_NOACTIVATE lets the bar take the click without becoming the active window, so the
  // application whose menus it shows stays in front.
  EXPECT_EQ(SendMessageW(bar_->hwnd, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
  ASSERT_FALSE(setPos_.empty());
  EXPECT_EQ(setPos_.back().top, 0);
  EXPECT_EQ(setPos_.back().bottom, 24);
  EXPECT_EQ(setPos_.back().right, 1920);

  // Lowered by 10 px: the window moves and the reservation covers the gap.
  g_config.MenuBarTop = 10;
  bar_->ApplyConfig();
  GetWindowRect(bar_->hwnd, &wr);
  EXPECT_EQ(wr.top, 10);
  EXPECT_EQ(wr.bottom, 34);
  EXPECT_EQ(wr.right - wr.left, 1920);
  // A gap of 10 px plus a bar of 24 px makes 34. The window itself is still 24 px high, from 10 to
  // 34, while the reserved strip starts at the screen edge.
  EXPECT_EQ(setPos_.back().bottom - setPos_.back().top, 34);
  EXPECT_EQ(bar_->appBar.thickness, 34);

  // Switched off: hidden, and the edge is given back.
  g_config.MenuBarEnabled = 0;
  // The count is taken just before the switch-off, since earlier reservations may already have
  // sent removals. Only an increase is required.
  const int removesBefore = removes_;
  bar_->ApplyConfig();
  EXPECT_FALSE(IsWindowVisible(bar_->hwnd));
  EXPECT_FALSE(bar_->appBar.IsReserved());
  EXPECT_GT(removes_, removesBefore);
  ASSERT_NE(bar_->hwnd, nullptr) << "the window stays";

  // A full-screen program hides it until it leaves.
  g_config.MenuBarEnabled = 1;
  bar_->ApplyConfig();
  bar_->SetFullscreenHidden(true);
  EXPECT_FALSE(IsWindowVisible(bar_->hwnd));
  bar_->SetFullscreenHidden(false);
  EXPECT_TRUE(IsWindowVisible(bar_->hwnd));
}

TEST_F(MenuBarWindowTest, FollowsTheForegroundApplication) {
  MakeBar();
  desk::Helper app;
  ASSERT_TRUE(desk::StartHelper(app, L"app-window Sonda 60", L"QvApp"));
  desk::Command(app.window, desk::kAppActivate);
  AppIdentity id = AppIdentityForWindow(app.window);
  const std::wstring name = ShellDisplayName(id.exePath, id.aumid);
  // The activation happens in another process and comes back through the tracker's messages, so
  // the bar follows only while this thread pumps. The expected name was computed from the same
  // window's identity beforehand.
  ASSERT_TRUE(desk::PumpUntil([&] { return bar_->target == app.window; }, 5000));
  Frames();
  EXPECT_EQ(bar_->appName, name);
  EXPECT_EQ(bar_->appPath, id.exePath);
  EXPECT_EQ(LeftTexts(), (std::vector<std::wstring>{L"", name, L"Archivo", L"Edición", L"Visualización",
                                                     L"Ventana", L"Ayuda"}));

  // Titles read through UI Automation for this window replace the standard
  // ones; titles for another window are ignored.
  UiaTitlesResult other{main_, {L"Nada"}};
  bar_->OnUiaTitles(other);
  EXPECT_TRUE(bar_->uiaTitles.empty());
  UiaTitlesResult mine{app.window, {L"Uno", L"Dos"}};
  bar_->OnUiaTitles(mine);
  Frames();
  // The two titles that were read take the place of Archivo, Edición, Visualización and Ayuda.
  // "Ventana" is the bar's own and stays after them.
  EXPECT_EQ(LeftTexts(), (std::vector<std::wstring>{L"", name, L"Uno", L"Dos", L"Ventana"}));

  // A window of this process keeps the application.
  HWND own = desk::MakeTestWindow(L"QvMenuBarOwn", DefWindowProcW);
  bar_->OnForeground(own);
  EXPECT_EQ(bar_->target, app.window);
  EXPECT_EQ(bar_->appName, name);
  DestroyWindow(own);

  // The desktop: a "Progman" window, or Wine's desktop window itself.
  std::wstring log = qvtest::NewTempDir(L"progman") + L"\\rec.txt";
  desk::Helper progman;
  ASSERT_TRUE(desk::StartHelper(progman, L"record-window Progman \"" + log + L"\" 60", L"Progman"));
  bar_->OnForeground(progman.window);
  Frames();
  // The desktop's name depends on the logo style: "Finder" with the default one and, further down,
  // "Escritorio" with style 0. There is no program behind it, so the path is empty.
  EXPECT_EQ(bar_->appName, L"Finder");
  EXPECT_TRUE(bar_->appPath.empty());
  EXPECT_EQ(LeftTexts(), (std::vector<std::wstring>{L"", L"Finder", L"Archivo", L"Edición", L"Visualización",
                                                     L"Ventana", L"Ayuda"}));
  g_config.LogoStyle = 0;
  g_config.StandardMenus = 0;
  bar_->ApplyConfig();
  bar_->OnForeground(GetDesktopWindow());
  Frames();
  EXPECT_EQ(LeftTexts(), (std::vector<std::wstring>{L"", L"Escritorio", L"Ventana"}));
  g_config.StandardMenus = 1;
  g_config.ShowAppMenus = 0;
  bar_->ApplyConfig();
  Frames();
  EXPECT_EQ(LeftTexts(), (std::vector<std::wstring>{L"", L"Escritorio", L"Ventana"}))
      << "standard titles need both options";

  // The application closed while a window of ours is in front: the desktop.
  app.Close();
  // The window handle is dead by now, and null means that nothing is in front. After both, the bar
  // must have let go of the closed application and show the desktop's name.
  bar_->OnForeground(app.window);
  bar_->OnForeground(nullptr);
  EXPECT_EQ(bar_->appName, L"Escritorio");
}

TEST_F(MenuBarWindowTest, BackgroundsAndRenders) {
  struct Case {
    int theme, style;
    uint32_t r, g, b, a;
    const wchar_t* png;
  } cases[] = {
      {1, 1, 238, 238, 238, 255, L"menubar_light"},
      {2, 1, 30, 30, 32, 255, L"menubar_dark"},
      // No backdrop material under Wine: the translucent strip at 0.92, premultiplied.
      {1, 0, 226, 226, 226, 235, L"menubar_light_translucent"},
  };
  // Each case builds a new bar after the theme and style are set and destroys it at the end, so
  // nothing carries over from the previous case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png);
    g_config.Theme = c.theme;
    g_config.MenuBarStyle = c.style;
    Gfx::Get().ApplyTheme();
    MakeBar();
    if (c.style == 0) {
      // A system backdrop would replace the plain translucent fill, and the expected colour would
      // mean nothing. The test stops here in that case.
      ASSERT_FALSE(bar_->backdropApplied) << "this system applies the backdrop";
    }
    const uint32_t p = EmptyPixel();
    EXPECT_NEAR(R(p), c.r, 1);
    EXPECT_NEAR(G(p), c.g, 1);
    EXPECT_NEAR(B(p), c.b, 1);
    // The expected 235 is 0.92 of 255, which is 234.6 rounded. The colour channels are multiplied
    // by the same factor: 226 stands for about 246 before the multiplication.
    EXPECT_NEAR(A(p), c.a, 1);
    EXPECT_TRUE(popuptest::Snapshot(*bar_, c.png));
    bar_.reset();
  }
  // The "Manzana" logo is a filled shape in the logo slot; the Windows logo
  // is four squares.
  for (int logo : {1, 0}) {
    g_config.Theme = 1;
    g_config.MenuBarStyle = 1;
    g_config.LogoStyle = logo;
    Gfx::Get().ApplyTheme();
    MakeBar();
    bar_->dirty = true;
    bar_->Render();
    PresentedImage img;
    ASSERT_TRUE(ReadPresentedPixels(*bar_, img));
    // Columns 8 to 41 are the 34 px around the slot's centre at 25. Counting dark pixels shows
    // that a logo was drawn without depending on its exact outline.
    int dark = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 8; x < 42; ++x)
        if (R(img.At(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 40) << "logo " << logo;
    if (logo == 0) {
      // Squares of 7 px with a 1 px gap around the slot's centre (25).
      EXPECT_LT(R(img.At(21, 8)), 100);
      // (25, 12) is the centre of the slot, where the vertical and horizontal gaps cross. The dark
      // point tested before it is 4 px to the left and 4 px above, inside the upper left square.
      EXPECT_GT(R(img.At(25, 12)), 200) << "the gap";
    }
    EXPECT_TRUE(popuptest::Snapshot(*bar_, logo ? L"menubar_logo_manzana" : L"menubar_logo_windows"));
    bar_.reset();
  }
}

TEST_F(MenuBarWindowTest, AMaximizedWindowTintsTheBarUntilItIsRestored) {
  g_config.MenuBarStyle = 1;
  MakeBar();
  desk::Helper red;
  ASSERT_TRUE(desk::StartHelper(red, L"color-window Rojo C82020 0 0 1920 1080 60 max", L"QvToolsColorWindow"));
  ASSERT_TRUE(desk::PumpUntil([&] { return IsZoomed(red.window) != FALSE; }, 5000));
  // Being maximized does not mean being painted. The test waits until the red is really on the
  // screen before it points the bar at the window.
  ASSERT_TRUE(desk::PumpUntil([] { return desk::ScreenShows({960, 540}, RGB(0xC8, 0x20, 0x20)); }, qvtest::kStartMs))
      << "painted";
  bar_->OnForeground(red.window);
  // RefreshTint is not called here. The tint has to come from the bar's own refresh while messages
  // are pumped, hence the long limit.
  ASSERT_TRUE(desk::PumpUntil([&] { return bar_->tintActive; }, 8000)) << "tinted after the refresh";
  EXPECT_NEAR(bar_->tint[0], 200 / 255.f, 0.01);
  EXPECT_NEAR(bar_->tint[1], 32 / 255.f, 0.01);
  EXPECT_NEAR(bar_->tint[2], 32 / 255.f, 0.01);
  Frames();
  const uint32_t p = EmptyPixel();
  EXPECT_EQ(A(p), 255u);
  EXPECT_NEAR(R(p), 200, 1);
  EXPECT_NEAR(G(p), 32, 1);
  EXPECT_NEAR(B(p), 32, 1);
  // The clock is drawn in white over a dark tint.
  PresentedImage img;
  ASSERT_TRUE(ReadPresentedPixels(*bar_, img));
  const MenuBar::Slot& clock = bar_->slots[SlotOf(MenuBar::Slot::ClockSlot)];
  // For each pixel the weakest channel counts, and the largest of those is kept. The tint (200,
  // 32, 32) scores only 32 this way, so passing 200 takes a pixel that is bright in all three
  // channels.
  uint32_t brightest = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = static_cast<int>(clock.left); x < static_cast<int>(clock.right); ++x)
      brightest = std::max(brightest, std::min({R(img.At(x, y)), G(img.At(x, y)), B(img.At(x, y))}));
  EXPECT_GT(brightest, 200u) << "white text";
  EXPECT_TRUE(popuptest::Snapshot(*bar_, L"menubar_tinted"));

  // Restored: the tint leaves at the next refresh.
  PostMessageW(red.window, WM_APP + 3, 0, 0);
  ASSERT_TRUE(desk::PumpUntil([&] { return !IsZoomed(red.window); }, 5000));
  EXPECT_TRUE(desk::PumpUntil([&] { return !bar_->tintActive; }, 8000));
}

TEST_F(MenuBarWindowTest, SlidesInAfterTheIntroHold) {
  // The hold must be set before Create, because the bar is expected to be in its intro as soon as
  // Create returns. The test does not use MakeBar, whose three frames would already advance the
  // animation.
  IntroHoldUntil = NowSeconds() + 0.3;
  bar_ = std::make_unique<MenuBar>();
  ASSERT_TRUE(bar_->Create(&tray_, &status_, &uia_, L"\\\\.\\DISPLAY1"));
  EXPECT_TRUE(bar_->introActive);
  // GetWindowRgn copies into a region that must already exist and returns ERROR if the window has
  // none. The first check therefore proves that a region is set, and the later one that it was
  // removed.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(bar_->hwnd, rgn), ERROR);
  RECT box{};
  GetRgnBox(rgn, &box);
  EXPECT_EQ(box.bottom - box.top, 0) << "hidden until the hold ends";
  // The condition runs one frame each time it is checked, so the waiting itself drives the
  // animation through the hold and the slide.
  ASSERT_TRUE(desk::PumpUntil([&] {
    Frames(1);
    return !bar_->introActive;
  }, 5000));
  EXPECT_EQ(GetWindowRgn(bar_->hwnd, rgn), ERROR) << "no region left: the whole bar takes clicks";
  EXPECT_FLOAT_EQ(bar_->introOffset, 0);
  // The window's region was copied into this one, so the handle still belongs to the test.
  DeleteObject(rgn);
}

TEST_F(MenuBarWindowTest, WheelOverTheVolumeAndChordsOfClockAndSearch) {
  // Set before MakeBar, so that the first layout includes the volume slot.
  status_.hasAudio = true;
  status_.volume = 0.5f;
  MakeBar();
  const int32_t volume = SlotOf(MenuBar::Slot::VolumeSlot);
  const int32_t clock = SlotOf(MenuBar::Slot::ClockSlot);
  const int32_t search = SlotOf(MenuBar::Slot::SearchSlot);
  ASSERT_GE(volume, 0);
  ASSERT_GE(search, 0);
  auto wheel = [&](int32_t slot, short delta) {
    const MenuBar::Slot& s = bar_->slots[slot];
    // The wheel distance travels as a signed value in the high word of wParam. Windows gives wheel
    // positions in screen coordinates; with the bar at the screen's origin they equal the client
    // coordinates used here.
    SendMessageW(bar_->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, delta),
                 MAKELPARAM(static_cast<int>((s.left + s.right) / 2), 12));
  };
  wheel(volume, 120);
  EXPECT_NEAR(status_.volume, 0.54f, 1e-5);
  wheel(volume, -120);
  wheel(volume, -240);
  // Each message moves the volume by one step of 0.04 in the direction of its sign, whatever its
  // size: 0.54 goes to 0.50 with -120, and -240 takes it to 0.46, not to 0.42.
  EXPECT_NEAR(status_.volume, 0.46f, 1e-5);
  wheel(clock, 120);
  EXPECT_NEAR(status_.volume, 0.46f, 1e-5) << "only the volume slot turns it";
  SendMessageW(bar_->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(960, 12));
  EXPECT_NEAR(status_.volume, 0.46f, 1e-5);

  std::vector<std::pair<WORD, bool>> keys;  // key, up
  // Records the keys instead of typing them into the system. Returning n reports that all events
  // were inserted, as SendInput does when it succeeds.
  SetSendInputForChords([&](UINT n, INPUT* in) -> UINT {
    for (UINT i = 0; i < n; ++i) keys.push_back({in[i].ki.wVk, (in[i].ki.dwFlags & KEYEVENTF_KEYUP) != 0});
    return n;
  });
  // Win+N opens the notifications on Windows 11, and Win+A opens the action centre on Windows 10.
  const WORD notify = IsWindows11() ? 'N' : 'A';
  SendMessageW(bar_->hwnd, WM_RBUTTONUP, 0, ClientPoint(clock));
  // The Windows key has to enclose the letter, pressed before it and released after it, or the
  // system would not see a chord.
  EXPECT_EQ(keys, (std::vector<std::pair<WORD, bool>>{{VK_LWIN, false}, {notify, false}, {notify, true}, {VK_LWIN, true}}));
  keys.clear();
  SendMessageW(bar_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(search));
  // The press only remembers the slot. The chord is sent on a release over the same slot, and the
  // index goes back to -1 afterwards.
  EXPECT_EQ(bar_->pressedSlot, search);
  SendMessageW(bar_->hwnd, WM_LBUTTONUP, 0, ClientPoint(search));
  EXPECT_EQ(keys, (std::vector<std::pair<WORD, bool>>{{VK_LWIN, false}, {'S', false}, {'S', true}, {VK_LWIN, true}}));
  EXPECT_EQ(bar_->pressedSlot, -1);
  keys.clear();
  SendMessageW(bar_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(search));
  // There is no slot at x 960, so this release abandons the click, as with an ordinary button.
  SendMessageW(bar_->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(960, 12));
  EXPECT_TRUE(keys.empty()) << "released away from the slot";
}

// Owner windows of hosted icons in this process, recording what they get.
std::vector<std::tuple<HWND, WPARAM, LPARAM>> g_trayMessages;
LRESULT CALLBACK TrayOwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The number must match callbackMessage in the test below; it separates the tray callbacks from
  // the window's other messages.
  if (msg == WM_APP + 50) g_trayMessages.emplace_back(hwnd, wParam, lParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(MenuBarWindowTest, ATrayClickReachesOnlyTheIconItWasLaidOutFor) {
  HWND ownerA = desk::MakeTestWindow(L"QvTrayOwnerA", TrayOwnerProc);
  HWND ownerB = desk::MakeTestWindow(L"QvTrayOwnerB", TrayOwnerProc);
  auto icon = [](HWND owner, uint32_t id) {
    TrayIcon t;
    t.owner = owner;
    t.id = id;
    t.callbackMessage = WM_APP + 50;
    // LoadIcon returns a shared system icon that must not be destroyed. CopyIcon gives each entry
    // a handle of its own, which TearDown can free.
    t.icon = CopyIcon(LoadIconW(nullptr, IDI_APPLICATION));
    return t;
  };
  tray_.icons = {icon(ownerA, 1), icon(ownerB, 2)};
  MakeBar();
  std::vector<int32_t> traySlots;
  for (size_t i = 0; i < bar_->slots.size(); ++i)
    if (bar_->slots[i].kind == MenuBar::Slot::TrayIconSlot) traySlots.push_back(static_cast<int32_t>(i));
  ASSERT_EQ(traySlots.size(), 2u);
  // Right to left: the second slot is icon A, on screen left of B.
  const MenuBar::Slot slotA = bar_->slots[traySlots[1]];
  // The slot's index is the position in tray_.icons, which is a different number from its position
  // among the bar's slots.
  ASSERT_EQ(slotA.index, 0);
  // Computed once from a copy of the slot, so the later clicks still land where A used to be after
  // the icons and the layout have changed.
  const LPARAM atA = MAKELPARAM(static_cast<int>((slotA.left + slotA.right) / 2), 12);
  auto click = [&] {
    g_trayMessages.clear();
    SendMessageW(bar_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, atA);
    SendMessageW(bar_->hwnd, WM_LBUTTONUP, 0, atA);
    ASSERT_TRUE(desk::DrainPosted());  // what the click posted has arrived
  };
  // Both icons are drawn, opaque, from bitmaps made once for this device.
  bar_->dirty = true;
  bar_->Render();
  PresentedImage img;
  ASSERT_TRUE(ReadPresentedPixels(*bar_, img));
  // A pixel from an empty part of the bar serves as the reference. Only the colour bits are
  // compared, and 5 px on each side of the slot are left out.
  const uint32_t background = img.At(960, 12);
  int drawn = 0;
  for (int y = 4; y < 20; ++y)
    for (int x = static_cast<int>(slotA.left) + 5; x < static_cast<int>(slotA.right) - 5; ++x)
      if ((img.At(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) ++drawn;
  EXPECT_GT(drawn, 20) << "the icon's pixels";
  for (const TrayIcon& t : tray_.icons) {
    // The painted bitmap is kept in the tray entry together with the device generation it belongs
    // to, which tells whether it can be used again.
    EXPECT_NE(t.bitmap.Get(), nullptr);
    EXPECT_EQ(t.bitmapGeneration, Gfx::Get().generation);
  }
  ID2D1Bitmap* made = tray_.icons[0].bitmap.Get();
  bar_->dirty = true;
  bar_->Render();
  // The same pointer after a second paint shows that the icon was not converted again.
  EXPECT_EQ(tray_.icons[0].bitmap.Get(), made) << "kept for the next paint";

  click();
  // One message for the press and one for the release: wParam carries the icon's id and lParam the
  // mouse message.
  ASSERT_EQ(g_trayMessages.size(), 2u);
  EXPECT_EQ(std::get<0>(g_trayMessages[0]), ownerA);
  EXPECT_EQ(std::get<1>(g_trayMessages[0]), 1u);
  EXPECT_EQ(std::get<2>(g_trayMessages[0]), WM_LBUTTONDOWN);
  EXPECT_EQ(std::get<2>(g_trayMessages[1]), WM_LBUTTONUP);

  // A new snapshot without A: index 0 is now B's icon. Announced or not, the
  // click where A was must not reach B.
  DestroyIcon(tray_.icons[0].icon);
  tray_.icons.erase(tray_.icons.begin());
  // The bar still has its old layout, whose slot says index 0, and that is now B. Comparing only
  // the index would send B a click meant for A, so the slot's owner has to match too.
  click();
  EXPECT_TRUE(g_trayMessages.empty()) << "the slot's owner no longer matches";
  bar_->Invalidate();
  click();
  for (auto& m : g_trayMessages) EXPECT_NE(std::get<0>(m), ownerB) << "laid out first, nothing was at A's place";
  DestroyWindow(ownerA);
  DestroyWindow(ownerB);
}

TEST_F(MenuBarWindowTest, TheOpenDropDownStaysWithItsSlotWhenTitlesArrive) {
  status_.hasAudio = true;
  desk::Helper app;
  ASSERT_TRUE(desk::StartHelper(app, L"app-window Menus 60", L"QvApp"));
  MakeBar();
  bar_->OnForeground(app.window);
  Frames();
  int32_t volume = SlotOf(MenuBar::Slot::VolumeSlot);
  ASSERT_GE(volume, 0);
  SendMessageW(bar_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(volume));
  SendMessageW(bar_->hwnd, WM_LBUTTONUP, 0, ClientPoint(volume));
  ASSERT_TRUE(PopupMenu::IsOpen());
  EXPECT_EQ(bar_->openSlot, volume);
  // These point into the open menu. They are read here, before the pointer moves to another slot
  // and the drop-down is replaced.
  std::vector<MenuLevel*> levels = PopupMenu::OpenLevels();
  ASSERT_EQ(levels.size(), 1u);
  // The sound menu, headed by its never-selectable caption.
  ASSERT_EQ(levels[0]->items.size(), 5u);
  EXPECT_EQ(levels[0]->items[0].text, L"Sonido");
  EXPECT_FALSE(levels[0]->items[0].enabled);

  // While it is open, moving onto another menu slot switches drop-downs;
  // the clock is no menu slot and leaves it.
  const int32_t network = SlotOf(MenuBar::Slot::NetworkSlot);
  ASSERT_GE(network, 0);
  // With a drop-down open, a mere move switches menus; no button is pressed.
  SendMessageW(bar_->hwnd, WM_MOUSEMOVE, 0, ClientPoint(network));
  EXPECT_EQ(bar_->openSlot, network);
  EXPECT_TRUE(PopupMenu::IsOpen());
  SendMessageW(bar_->hwnd, WM_MOUSEMOVE, 0, ClientPoint(SlotOf(MenuBar::Slot::ClockSlot)));
  EXPECT_EQ(bar_->openSlot, network);
  SendMessageW(bar_->hwnd, WM_MOUSEMOVE, 0, ClientPoint(volume));
  ASSERT_EQ(bar_->openSlot, volume);

  UiaTitlesResult titles{app.window, {L"Uno", L"Dos", L"Tres"}};
  bar_->OnUiaTitles(titles);
  Frames();
  // openSlot is an index, so it has to be carried over when the slots are rebuilt. The five
  // standard titles become three read ones plus "Ventana", which changes the index of the slots
  // that follow.
  const int32_t moved = SlotOf(MenuBar::Slot::VolumeSlot);
  ASSERT_NE(moved, volume) << "the titles shifted the slots";
  EXPECT_EQ(bar_->openSlot, moved) << "the highlight stays on the sound slot";
  // A press on the open slot closes its drop-down instead of opening it again.
  SendMessageW(bar_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(moved));
  SendMessageW(bar_->hwnd, WM_LBUTTONUP, 0, ClientPoint(moved));
  // Closing may take a few messages. The result of the wait is not used, because the two checks
  // after it report what is still open.
  desk::PumpUntil([&] { return !PopupMenu::IsOpen() && bar_->openSlot == -1; }, 1000);
  EXPECT_FALSE(PopupMenu::IsOpen());
  EXPECT_EQ(bar_->openSlot, -1);
}


TEST_F(MenuBarWindowTest, TemperaturesShowTheirTextAndTipOnHover) {
  sensors_.running = true;
  sensors_.cpuValid = true;
  sensors_.cpu = 45.4f;
  sensors_.cpuSensors = {{L"Core 0", 45.4f}};
  sensors_.source = L"LibreHardwareMonitor";
  MakeBar();
  const int32_t temp = SlotOf(MenuBar::Slot::TemperatureSlot);
  ASSERT_GE(temp, 0);
  // 45.4 is shown as 45, without decimals. No GPU reading was marked valid, so a dash takes its
  // place.
  EXPECT_EQ(bar_->slots[temp].text, L"CPU 45\u00B0  GPU \u2014");
  SendMessageW(bar_->hwnd, WM_MOUSEMOVE, 0, ClientPoint(temp));
  // The slot is remembered as soon as the pointer enters it, while the tip itself appears only
  // after the delay.
  EXPECT_EQ(bar_->tipSlot, temp);
  EXPECT_TRUE(desk::PumpUntil([] { return IsTipVisible(); }, 3000)) << "after 350 ms of hover";
  // Leaving the slot for another hides it; a click on the slot toggles it.
  SendMessageW(bar_->hwnd, WM_MOUSEMOVE, 0, ClientPoint(SlotOf(MenuBar::Slot::ClockSlot)));
  EXPECT_FALSE(IsTipVisible());
  EXPECT_EQ(bar_->tipSlot, -1);
  SendMessageW(bar_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(temp));
  SendMessageW(bar_->hwnd, WM_LBUTTONUP, 0, ClientPoint(temp));
  // A click shows the tip at once, with no hover delay, and the second click hides it again.
  EXPECT_TRUE(IsTipVisible());
  SendMessageW(bar_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(temp));
  SendMessageW(bar_->hwnd, WM_LBUTTONUP, 0, ClientPoint(temp));
  EXPECT_FALSE(IsTipVisible());
  // Without a running reader there is no temperature slot.
  sensors_.running = false;
  // Changing the sensors does not alter the slots already laid out; the bar has to be told before
  // the next frames.
  bar_->Invalidate();
  Frames();
  EXPECT_EQ(SlotOf(MenuBar::Slot::TemperatureSlot), -1);
}

TEST_F(MenuBarWindowTest, PluginSlotsAnswerOnlyForTheItemTheyWereLaidOutFor) {
  MakeBar();
  PluginItem item;
  item.plugin = L"clima";
  item.id = L"temp";
  item.text = L"21°";
  item.note = L"Madrid\nSoleado";
  // Items and slot are put in place by hand, and no frame runs afterwards in this test: a new
  // layout would rebuild both.
  bar_->pluginItems = {item};
  MenuBar::Slot slot;
  slot.kind = MenuBar::Slot::PluginSlot;
  slot.left = 1000;
  slot.right = 1060;
  slot.index = 0;
  slot.pluginId = L"clima";
  slot.itemId = L"temp";
  // The lookup needs a plugin slot, an index within the list, and the plugin and item ids to
  // match. The variants below break the item id, the index and the kind in turn, and each must
  // find nothing.
  ASSERT_TRUE(bar_->PluginItemFor(slot).has_value());
  EXPECT_EQ(bar_->PluginItemFor(slot)->text, L"21°");
  MenuBar::Slot other = slot;
  other.itemId = L"viento";
  EXPECT_FALSE(bar_->PluginItemFor(other).has_value()) << "the item at that index is another one";
  other = slot;
  other.index = 1;
  EXPECT_FALSE(bar_->PluginItemFor(other).has_value());
  other = slot;
  other.kind = MenuBar::Slot::ClockSlot;
  EXPECT_FALSE(bar_->PluginItemFor(other).has_value());

  // Menu entries make it a menu slot.
  bar_->slots.push_back(slot);
  const int32_t index = static_cast<int32_t>(bar_->slots.size()) - 1;
  EXPECT_FALSE(bar_->IsMenuSlot(index));
  Plugins::MenuEntry entry;
  entry.id = L"a";
  entry.text = L"Actualizar";
  bar_->pluginItems[0].menu.push_back(entry);
  EXPECT_TRUE(bar_->IsMenuSlot(index));
  // One past the last slot and -1, the value for "no slot", are both accepted as input and
  // answered with false.
  EXPECT_FALSE(bar_->IsMenuSlot(index + 1));
  EXPECT_FALSE(bar_->IsMenuSlot(-1));

  // Its note is the tip, one line per "\n".
  bar_->ShowPluginTip(slot);
  EXPECT_TRUE(IsTipVisible());
  HideTip();
  bar_->pluginItems[0].note.clear();
  bar_->ShowPluginTip(slot);
  EXPECT_FALSE(IsTipVisible()) << "no tooltip, no tip";
}

TEST_F(MenuBarWindowTest, ALaidOutPluginSlotSendsItsPluginTheButton) {
  struct Sent {
    std::wstring plugin, item;
    std::string surface, button;
  };
  std::vector<Sent> sent;
  PluginItem plain;
  plain.plugin = L"clima";
  plain.id = L"temp";
  plain.text = L"21°";
  PluginItem withMenu;
  withMenu.plugin = L"radio";
  withMenu.id = L"emisora";
  withMenu.text = L"FM";
  Plugins::MenuEntry entry;
  entry.id = L"siguiente";
  entry.text = L"Siguiente";
  withMenu.menu = {entry};
  // The first function lists the items for the layout, the second receives the buttons. Both refer
  // to locals of this test, which is why they are removed at its end.
  Plugins::SetStandIn({[&] { return std::vector<PluginItem>{plain, withMenu}; },
                       [&](const std::wstring& plugin, const std::string& surface, const std::wstring& item,
                           const std::string& button) { sent.push_back({plugin, item, surface, button}); }});
  MakeBar();  // the layout lists the stand-in's items
  auto slotFor = [&](const std::wstring& plugin) {
    for (size_t i = 0; i < bar_->slots.size(); ++i)
      if (bar_->slots[i].kind == MenuBar::Slot::PluginSlot && bar_->slots[i].pluginId == plugin)
        return static_cast<int32_t>(i);
    return -1;
  };

  // An item without entries sends "left" on the release over its slot and
  // "right" on the right button; one with entries opens its menu on the left
  // button instead, and still sends "right".
  struct Case {
    const char* what;
    const wchar_t* plugin;
    const wchar_t* item;
    bool right;
    const char* button;  // what reaches the plugin, or null for nothing
    bool opens;
  } cases[] = {{"plain, left", L"clima", L"temp", false, "left", false},
               {"plain, right", L"clima", L"temp", true, "right", false},
               {"with entries, left", L"radio", L"emisora", false, nullptr, true},
               {"with entries, right", L"radio", L"emisora", true, "right", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sent.clear();
    // Looked up again for each case, since a frame runs between cases and may lay the bar out
    // anew.
    const int32_t slot = slotFor(c.plugin);
    ASSERT_GE(slot, 0);
    if (c.right) {
      SendMessageW(bar_->hwnd, WM_RBUTTONDOWN, MK_RBUTTON, ClientPoint(slot));
      SendMessageW(bar_->hwnd, WM_RBUTTONUP, 0, ClientPoint(slot));
    } else {
      SendMessageW(bar_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(slot));
      SendMessageW(bar_->hwnd, WM_LBUTTONUP, 0, ClientPoint(slot));
    }
    if (c.button) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].plugin, c.plugin);
      EXPECT_EQ(sent[0].surface, "menubar");
      EXPECT_EQ(sent[0].item, c.item);
      EXPECT_EQ(sent[0].button, c.button);
    } else {
      // googletest evaluates the streamed text only when the check fails, so sent[0] is not
      // touched while the vector is empty.
      EXPECT_TRUE(sent.empty()) << sent[0].button;
    }
    EXPECT_EQ(PopupMenu::IsOpen(), c.opens);
    if (c.opens) {
      EXPECT_EQ(bar_->openSlot, slot);
    }
    // Closes the menu a case may have opened, so the next press starts from a closed bar and is
    // not taken as a press on an open slot.
    PopupMenu::Close(false);
    Frames(1);
  }
  Plugins::SetStandIn({});
}

TEST_F(MenuBarWindowTest, ASeeThroughBarTakesBlackTextOverALightScreen) {
  g_config.MenuBarStyle = 2;
  MakeBar();
  ASSERT_TRUE(bar_->IsTransparent());
  EXPECT_FALSE(bar_->backdropLight);
  desk::Helper white;
  ASSERT_TRUE(desk::StartHelper(white, L"color-window Blanco F0F0F0 0 0 1920 300 60", L"QvToolsColorWindow"));
  ASSERT_TRUE(desk::PumpUntil([] { return desk::ScreenShows({960, 150}, RGB(0xF0, 0xF0, 0xF0)); }, qvtest::kStartMs));
  // Called directly, so the test does not have to wait for the bar's own refresh.
  bar_->RefreshTint();
  EXPECT_FALSE(bar_->tintActive) << "not maximized";
  EXPECT_TRUE(bar_->backdropLight);
  Frames();
  PresentedImage img;
  ASSERT_TRUE(ReadPresentedPixels(*bar_, img));
  EXPECT_EQ(A(img.At(960, 12)), 0u) << "no fill";
  const MenuBar::Slot& clock = bar_->slots[SlotOf(MenuBar::Slot::ClockSlot)];
  // Only nearly opaque pixels count. The empty part of a see-through bar is premultiplied zero,
  // which would read as black and pass the check even without any text.
  uint32_t darkest = 255;
  for (int y = 0; y < 24; ++y)
    for (int x = static_cast<int>(clock.left); x < static_cast<int>(clock.right); ++x)
      if (A(img.At(x, y)) > 200) darkest = std::min(darkest, R(img.At(x, y)));
  EXPECT_LT(darkest, 60u) << "black text";
  EXPECT_TRUE(popuptest::Snapshot(*bar_, L"menubar_transparent_light"));
  // A middling screen keeps it light: only 112 or less turns it dark.
  desk::Helper grey;
  ASSERT_TRUE(desk::StartHelper(grey, L"color-window Gris 808080 0 0 1920 300 60", L"QvToolsColorWindow"));
  ASSERT_TRUE(desk::PumpUntil([] { return desk::ScreenShows({960, 150}, RGB(0x80, 0x80, 0x80)); }, qvtest::kStartMs));
  bar_->RefreshTint();
  // 0x80 is 128, above the limit of 112, so the earlier decision stands. The result thus depends
  // on the light screen seen before; 0x20, or 32, then falls below the limit.
  EXPECT_TRUE(bar_->backdropLight);
  desk::Helper dark;
  ASSERT_TRUE(desk::StartHelper(dark, L"color-window Oscuro 202020 0 0 1920 300 60", L"QvToolsColorWindow"));
  ASSERT_TRUE(desk::PumpUntil([] { return desk::ScreenShows({960, 150}, RGB(0x20, 0x20, 0x20)); }, qvtest::kStartMs));
  bar_->RefreshTint();
  EXPECT_FALSE(bar_->backdropLight);
}


TEST_F(MenuBarWindowTest, TheBatteryGaugeTakesItsColourFromTheState) {
  g_config.MenuBarStyle = 1;
  status_.hasBattery = true;
  MakeBar();
  const int32_t battery = SlotOf(MenuBar::Slot::BatterySlot);
  ASSERT_GE(battery, 0);
  const MenuBar::Slot slot = bar_->slots[battery];
  EXPECT_FLOAT_EQ(slot.right - slot.left, 40);
  // A column near the left end of the gauge, so that it lies in the filled part even at 15
  // percent. For a slot from 1500 to 1540 the centre is 1520; 1508.5 rounds to 1509, and 3 more
  // gives 1512.
  const int x = static_cast<int>(std::lround((slot.left + slot.right) / 2 - 11.5f)) + 3;
  struct Case {
    int percent;
    bool charging, onAc;
    uint32_t r, g, b;
  } cases[] = {
      {50, true, true, 52, 199, 89},    // charging: green
      {15, false, false, 255, 59, 48},  // low on battery: red
      {15, false, true, 30, 30, 30},    // low but on mains: the text colour (black at 0.88 over 238)
      {80, false, false, 30, 30, 30},
  };
  for (const Case& c : cases) {
    // Only the status changes between cases, so the repaint is requested by hand. The slot stays
    // as it was, and the column computed above remains right for every case.
    status_.batteryPercent = c.percent;
    status_.charging = c.charging;
    status_.onAc = c.onAc;
    bar_->dirty = true;
    bar_->Render();
    PresentedImage img;
    ASSERT_TRUE(ReadPresentedPixels(*bar_, img));
    const uint32_t p = img.At(x, 12);
    EXPECT_NEAR(R(p), c.r, 8) << c.percent;
    EXPECT_NEAR(G(p), c.g, 8) << c.percent;
    EXPECT_NEAR(B(p), c.b, 8) << c.percent;
  }
  EXPECT_TRUE(popuptest::Snapshot(*bar_, L"menubar_battery"));
}

}  // namespace

namespace {
// A window with three menu titles on a thread of its own, counting WM_INITMENU.
std::atomic<int> g_initMenus{0};
// Runs on the window's own thread while the test reads the counter, hence the atomic. The quit
// message on WM_DESTROY ends that thread's message loop, without which the join would not return.
LRESULT CALLBACK CountingProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITMENU) ++g_initMenus;
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(w, msg, wp, lp);
}
}  // namespace

TEST_F(MenuBarWindowTest, Win32TitlesAnnounceTheMenuOncePerChainOfDropDowns) {
  g_initMenus = 0;
  std::atomic<HWND> app{nullptr};
  // The window needs a thread that keeps answering messages while the test thread is busy opening
  // menus, as a separate program would.
  std::thread thread([&app] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &CountingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvMenuChainWindow";
    RegisterClassW(&wc);
    HMENU bar = CreateMenu();
    for (const wchar_t* title : {L"&Uno", L"&Dos", L"&Tres"}) {
      HMENU drop = CreatePopupMenu();
      AppendMenuW(drop, MF_STRING, 100, L"Entrada");
      AppendMenuW(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(drop), title);
    }
    // The handle is published last, with the menu already complete. The test thread waits for it
    // to become non-null before it reads any titles.
    app = CreateWindowExW(0, wc.lpszClassName, L"chain", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, bar,
                          wc.hInstance, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  });
  while (!app) Sleep(5);
  MakeBar();
  // The test program's own windows are no foreground application to the bar:
  // point it at this one by hand.
  bar_->target = app;
  bar_->win32Titles = Win32Menus::Titles(app);
  ASSERT_EQ(bar_->win32Titles.size(), 3u);
  // The titles were set behind the bar's back, so the layout has to be marked stale for the next
  // frames to create their slots.
  bar_->layoutDirty = true;
  Frames();
  std::vector<int32_t> titles;
  for (size_t i = 0; i < bar_->slots.size(); ++i)
    if (bar_->slots[i].kind == MenuBar::Slot::Win32Title) titles.push_back(static_cast<int32_t>(i));
  ASSERT_EQ(titles.size(), 3u);

  bar_->OpenSlot(titles[0]);
  // The expected totals run 1, 1, 2 across the three titles: moving to the second adds no
  // WM_INITMENU, moving on to the third adds one. Opening again after a close adds another and
  // makes 3.
  EXPECT_EQ(g_initMenus, 1);
  std::vector<MenuLevel*> levels = PopupMenu::OpenLevels();
  ASSERT_EQ(levels.size(), 1u);
  ASSERT_EQ(levels[0]->items.size(), 1u);
  EXPECT_EQ(levels[0]->items[0].text, L"Entrada");
  bar_->OpenSlot(titles[1]);
  EXPECT_EQ(g_initMenus, 1);
  bar_->OpenSlot(titles[2]);
  EXPECT_EQ(g_initMenus, 2);
  PopupMenu::Close(false);
  // Lets the work posted by the close finish, so the next opening starts with no menu open.
  desk::DrainPosted();
  bar_->OpenSlot(titles[0]);
  EXPECT_EQ(g_initMenus, 3);
  PopupMenu::Close(false);
  desk::DrainPosted();

  // Closing destroys the window, which posts the quit message and ends the thread. No frame runs
  // after that, so the bar still has its title slots and can be asked to open one.
  PostMessageW(app, WM_CLOSE, 0, 0);
  thread.join();
  // The window is gone: its title shows the empty entry.
  bar_->OpenSlot(titles[1]);
  levels = PopupMenu::OpenLevels();
  ASSERT_EQ(levels.size(), 1u);
  ASSERT_EQ(levels[0]->items.size(), 1u);
  EXPECT_EQ(levels[0]->items[0].text, L"(vacío)");
}

namespace {
// Matches the beginning of the text, because some entries end in a name that varies, such as the
// user's. Returns the first match, or -1.
int ItemIndex(const std::vector<MenuItem>& items, const std::wstring& prefix) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].text.rfind(prefix, 0) == 0) return static_cast<int>(i);
  return -1;
}
// Returns a copy of the deepest open level, or an empty list when nothing is open. The copy lets
// callers close the menu first and run an entry's action afterwards.
std::vector<MenuItem> OpenItems() {
  std::vector<MenuLevel*> levels = PopupMenu::OpenLevels();
  return levels.empty() ? std::vector<MenuItem>{} : levels.back()->items;
}
}  // namespace

TEST_F(MenuBarWindowTest, TheLogoMenusSessionEntriesAskFirstAndItsPluginsSubmenuListsNone) {
  std::vector<std::wstring> calls;
  bool answer = false;
  SystemCalls fake;
  // Every fake writes to the same list, so the order of the calls can be checked as well. They
  // refer to locals of this test, and the previous set is restored further down.
  fake.confirm = [&](const std::wstring& q) {
    calls.push_back(L"confirm " + q);
    return answer;
  };
  // Runs the action at once, so whatever the farewell leads to is already in the list when the
  // entry's action returns.
  fake.farewell = [&](std::function<void()> action, int variant) {
    calls.push_back(variant ? L"farewell 1" : L"farewell 0");
    action();
  };
  fake.launch = [&](const std::wstring& file, const std::wstring& params) { calls.push_back(file + L" " + params); };
  fake.enableShutdownPrivilege = [&]() -> DWORD {
    calls.push_back(L"privilege");
    return 0;
  };
  fake.findSuspend = [&]() -> std::function<DWORD()> {
    // The call is noted when the returned function runs, not when it is looked up, so "suspend" in
    // the list means it was really invoked.
    return [&]() -> DWORD {
      calls.push_back(L"suspend");
      return 0;
    };
  };
  fake.lockWorkStation = [&]() -> DWORD {
    calls.push_back(L"lock");
    return 0;
  };
  fake.logOff = [&]() -> DWORD {
    calls.push_back(L"logoff");
    return 0;
  };
  SystemCalls previous = SetSystemCalls(fake);
  MakeBar();
  const int32_t logo = SlotOf(MenuBar::Slot::Logo);
  ASSERT_GE(logo, 0);
  auto pick = [&](const std::wstring& text) {
    bar_->OpenSlot(logo);
    std::vector<MenuItem> items = OpenItems();
    const int i = ItemIndex(items, text);
    ASSERT_GE(i, 0) << testing::PrintToString(text);
    // The menu is closed and the list emptied before the action runs, so the list holds only what
    // the action itself did.
    PopupMenu::Close(false);
    calls.clear();
    ASSERT_TRUE(static_cast<bool>(items[i].action));
    items[i].action();
  };
  // Answered no: neither the farewell nor the action.
  for (const wchar_t* entry : {L"Reiniciar…", L"Apagar…", L"Cerrar sesión de "}) {
    pick(entry);
    ASSERT_EQ(calls.size(), 1u) << testing::PrintToString(std::wstring(entry));
    EXPECT_EQ(calls[0].rfind(L"confirm ", 0), 0u);
  }
  answer = true;
  pick(L"Apagar…");
  EXPECT_EQ(calls, (std::vector<std::wstring>{L"confirm ¿Seguro que quieres apagar el equipo ahora?", L"farewell 0",
                                              L"shutdown.exe /s /t 0"}));
  pick(L"Bloquear pantalla");
  // Locking asks nothing, plays the other farewell variant and then locks. Sleep, below, has
  // neither question nor farewell, but takes the privilege before suspending.
  EXPECT_EQ(calls, (std::vector<std::wstring>{L"farewell 1", L"lock"}));
  pick(L"Reposo");
  EXPECT_EQ(calls, (std::vector<std::wstring>{L"privilege", L"suspend"}));
  SetSystemCalls(previous);

  // "Plugins" opens its list when it is entered.
  bar_->OpenSlot(logo);
  std::vector<MenuLevel*> levels = PopupMenu::OpenLevels();
  ASSERT_EQ(levels.size(), 1u);
  const int plugins = ItemIndex(levels[0]->items, L"Plugins");
  ASSERT_GE(plugins, 0);
  levels[0]->OpenSubmenu(plugins);
  // Fetched again, because the submenu has been added as a second level.
  levels = PopupMenu::OpenLevels();
  ASSERT_EQ(levels.size(), 2u);
  ASSERT_EQ(levels[1]->items.size(), 4u);
  EXPECT_EQ(levels[1]->items[0].text, L"(ningún plugin instalado)");
  EXPECT_FALSE(levels[1]->items[0].enabled);
  EXPECT_EQ(levels[1]->items[1].kind, MenuKind::Separator);
  EXPECT_EQ(levels[1]->items[2].text, L"Abrir carpeta de plugins");
  EXPECT_EQ(levels[1]->items[3].text, L"Recargar plugins");

  // Right from the logo goes on to the application name.
  PopupMenu::CloseFrom(1);
  // With the submenu closed the key goes to the root level, where Right moves to the next menu of
  // the bar instead of into an entry.
  levels[0]->HandleKey(VK_RIGHT);
  EXPECT_EQ(bar_->openSlot, SlotOf(MenuBar::Slot::AppName));
  EXPECT_EQ(ItemIndex(OpenItems(), L"Ocultar otros"), 6);
}

TEST_F(MenuBarWindowTest, ThePluginSlotsMenuAndTheDesktopsApplicationMenu) {
  MakeBar();
  PluginItem item;
  item.plugin = L"clima";
  item.id = L"temp";
  item.text = L"21°";
  Plugins::MenuEntry entry;
  entry.id = L"a";
  entry.text = L"Actualizar";
  item.menu = {entry};
  bar_->pluginItems = {item};
  MenuBar::Slot slot;
  slot.kind = MenuBar::Slot::PluginSlot;
  slot.left = 1000;
  slot.right = 1060;
  slot.pluginId = L"clima";
  slot.itemId = L"temp";
  bar_->slots.push_back(slot);
  const int32_t index = static_cast<int32_t>(bar_->slots.size()) - 1;
  bar_->OpenSlot(index);
  std::vector<MenuItem> items = OpenItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, L"Actualizar");
  EXPECT_EQ(bar_->openSlot, index);
  RECT wr{};
  GetWindowRect(PopupMenu::OpenLevels()[0]->hwnd, &wr);
  // The drop-down starts at the slot's left edge, directly below the 24 px bar.
  EXPECT_EQ(wr.left, 1000);
  EXPECT_EQ(wr.top, 24);
  // The item went away meanwhile.
  bar_->pluginItems.clear();
  bar_->OpenSlot(index);
  items = OpenItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, L"(vacío)");
  PopupMenu::Close(false);

  // The desktop: the entries that need a program are disabled, and so are
  // "Ocultar …" and "Salir de …", which would minimize or close the desktop
  // window itself.
  bar_->OnForeground(GetDesktopWindow());
  Frames();
  bar_->OpenSlot(SlotOf(MenuBar::Slot::AppName));
  items = OpenItems();
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items[0].text, L"Acerca de " + bar_->DesktopName());
  EXPECT_EQ(items[5].text, L"Ocultar " + bar_->DesktopName());
  EXPECT_EQ(items[9].text, L"Salir de " + bar_->DesktopName());
  for (int i : {0, 2, 3, 5, 9}) EXPECT_FALSE(items[i].enabled) << testing::PrintToString(items[i].text);
  // These stay usable on the desktop; entry 6 is "Ocultar otros", which acts on other programs'
  // windows and needs no current one.
  for (int i : {6, 7}) EXPECT_TRUE(items[i].enabled) << testing::PrintToString(items[i].text);
  PopupMenu::Close(false);
}

TEST_F(MenuBarWindowTest, HideOthersMinimizesOnlyOtherApplicationsAndShowAllRestoresThem) {
  const std::wstring dir = qvtest::NewTempDir(L"hideothers");
  // Another program: a copy of the tools under another name is another
  // application to the tracker.
  const std::wstring copy = qvtest::CopyFromBin(L"qvtools.exe", dir);
  const std::wstring otherExe = dir + L"\\otherapp.exe";
  ASSERT_TRUE(MoveFileW(copy.c_str(), otherExe.c_str()));
  const std::wstring mineLog = dir + L"\\mine.txt", otherLog = dir + L"\\other.txt";
  qvtest::Process mine = qvtest::Start(desk::Tools(), L"app-windows QvMine 2 \"" + mineLog + L"\" 60");
  qvtest::Process other = qvtest::Start(otherExe, L"app-windows QvOther 3 \"" + otherLog + L"\" 60");
  auto ready = [](const std::wstring& log) { return qvtest::ReadFileBytes(log).find("ready") != std::string::npos; };
  ASSERT_TRUE(desk::PumpUntil([&] { return ready(mineLog) && ready(otherLog); }, 15000));
  auto windowsOf = [](const wchar_t* cls) {
    std::vector<HWND> out;
    // Walks the top-level windows of the class by passing the previous result as the starting
    // point; null ends the walk.
    for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, cls, nullptr)) != nullptr;) out.push_back(w);
    // The search returns windows in stacking order, which changes with activation. Sorting by
    // title gives each window a fixed index.
    std::sort(out.begin(), out.end(), [](HWND a, HWND b) { return WindowTitle(a) < WindowTitle(b); });
    return out;
  };
  // Another process's new windows can take a moment to be found.
  std::vector<HWND> mineWindows, otherWindows;
  ASSERT_TRUE(desk::PumpUntil([&] {
    mineWindows = windowsOf(L"QvMine");
    otherWindows = windowsOf(L"QvOther");
    return mineWindows.size() == 2 && otherWindows.size() == 3;
  }, 10000)) << mineWindows.size() << " and " << otherWindows.size() << " windows";
  ShowWindow(otherWindows[2], SW_MINIMIZE);  // minimized before: left alone
  // The menu action works from the tracker's list, so every window must be in it, and the third
  // one known as minimized, before the bar is used.
  ASSERT_TRUE(desk::PumpUntil([&] {
    for (HWND w : mineWindows)
      if (!tracker_.Find(w)) return false;
    for (HWND w : otherWindows)
      if (!tracker_.Find(w)) return false;
    return tracker_.Find(otherWindows[2])->minimized;
  }, 15000));

  MakeBar();
  bar_->OnForeground(mineWindows[0]);
  Frames();
  bar_->OpenSlot(SlotOf(MenuBar::Slot::AppName));
  std::vector<MenuItem> items = OpenItems();
  const int hide = ItemIndex(items, L"Ocultar otros");
  ASSERT_GE(hide, 0);
  PopupMenu::Close(false);
  const double before = NowSeconds();
  items[hide].action();
  // The quiet period lasts 0.8 s from a moment inside the action. Reading the clock before and
  // after encloses it: with 100.00 before and 100.05 after, the value must lie between 100.80 and
  // 100.85.
  EXPECT_GE(MinimizeQuietUntil, before + 0.8);
  EXPECT_LE(MinimizeQuietUntil, NowSeconds() + 0.8);
  EXPECT_TRUE(desk::PumpUntil([&] { return IsIconic(otherWindows[0]) && IsIconic(otherWindows[1]); }, 10000));
  // What each program was asked, once the asked windows have answered.
  ASSERT_TRUE(desk::PumpUntil([&] {
    const std::string log = qvtest::ReadFileBytes(otherLog);
    return log.find("minimize 0") != std::string::npos && log.find("minimize 1") != std::string::npos;
  }, 10000));
  // Room for a wrong third minimize.
  desk::PumpUntil([&] { return qvtest::ReadFileBytes(otherLog).find("minimize 2") != std::string::npos; }, 300);
  EXPECT_EQ(qvtest::ReadFileBytes(otherLog).find("minimize 2"), std::string::npos) << "already minimized";
  EXPECT_EQ(qvtest::ReadFileBytes(mineLog).find("minimize"), std::string::npos) << "the application's own";
  for (HWND w : mineWindows) EXPECT_FALSE(IsIconic(w));

  // "Mostrar todo" brings back every minimized window the tracker knows.
  ASSERT_TRUE(desk::PumpUntil([&] {
    for (HWND w : otherWindows)
      if (!tracker_.Find(w) || !tracker_.Find(w)->minimized) return false;
    return true;
  }, 10000));
  bar_->OpenSlot(SlotOf(MenuBar::Slot::AppName));
  items = OpenItems();
  const int showAll = ItemIndex(items, L"Mostrar todo");
  ASSERT_GE(showAll, 0);
  PopupMenu::Close(false);
  // This also brings back the third window, which the test itself had minimized and "Ocultar
  // otros" had left alone.
  items[showAll].action();
  EXPECT_TRUE(desk::PumpUntil([&] {
    for (HWND w : otherWindows)
      if (IsIconic(w)) return false;
    return true;
  }, 10000));
  // A global, cleared so that the quiet period does not reach into later tests.
  MinimizeQuietUntil = 0;
  PopupMenu::Close(false);
  bar_.reset();
  for (qvtest::Process* p : {&mine, &other}) {
    // Windows does not delete the file of a running program, so both processes must have ended
    // before the folder with the copied one is removed.
    TerminateProcess(p->handle, 0);
    p->Wait(5000);
  }
  qvtest::RemoveTree(dir);
}

TEST_F(MenuBarWindowTest, RendersOfTheLogoMenuAndOfAnApplicationsWin32Menu) {
  MakeBar();
  // Counts opaque pixels with little red, which on the light theme means text and marks. It is a
  // rough measure that shows the menu has content without fixing the exact glyphs.
  auto inkOf = [](const PresentedImage& img) {
    int ink = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (A(img.At(x, y)) > 200 && R(img.At(x, y)) < 90) ++ink;
    return ink;
  };
  bar_->OpenSlot(SlotOf(MenuBar::Slot::Logo));
  std::vector<MenuLevel*> levels = PopupMenu::OpenLevels();
  ASSERT_EQ(levels.size(), 1u);
  levels[0]->dirty = true;
  levels[0]->Render();
  PresentedImage logo;
  EXPECT_TRUE(popuptest::Snapshot(*levels[0], L"menubar_logo_menu", &logo));
  EXPECT_GT(logo.height, 26 * 16) << "26 rows";
  EXPECT_GT(inkOf(logo), 2000) << "text on the menu";
  PopupMenu::Close(false);

  // A program's own menu with a default entry, shortcuts, a check, a radio
  // mark, a disabled entry and a submenu.
  std::atomic<HWND> app{nullptr};
  std::thread thread([&app] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &CountingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvMenuRenderWindow";
    RegisterClassW(&wc);
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU recent = CreatePopupMenu();
    AppendMenuW(recent, MF_STRING, 200, L"informe.txt");
    AppendMenuW(file, MF_STRING, 101, L"&Nuevo\tCtrl+N");
    AppendMenuW(file, MF_STRING, 102, L"&Abrir...\tCtrl+O");
    AppendMenuW(file, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(recent), L"&Recientes");
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_STRING | MF_CHECKED, 103, L"Barra de &estado");
    AppendMenuW(file, MF_STRING, 104, L"A&juste de línea");
    // The radio type is set through SetMenuItemInfo. The mask names only type flags and state, so
    // the text stays, and FALSE means that 104 is a command id and not a position.
    MENUITEMINFOW radio{};
    radio.cbSize = sizeof(radio);
    radio.fMask = MIIM_FTYPE | MIIM_STATE;
    radio.fType = MFT_RADIOCHECK;
    radio.fState = MFS_CHECKED;
    SetMenuItemInfoW(file, 104, FALSE, &radio);
    AppendMenuW(file, MF_STRING | MF_GRAYED, 105, L"&Imprimir...\tCtrl+P");
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_STRING, 106, L"&Salir");
    SetMenuDefaultItem(file, 101, FALSE);
    AppendMenuW(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(file), L"&Archivo");
    app = CreateWindowExW(0, wc.lpszClassName, L"render", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, bar,
                          wc.hInstance, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  });
  while (!app) Sleep(5);
  bar_->target = app;
  bar_->win32Titles = Win32Menus::Titles(app);
  bar_->layoutDirty = true;
  Frames();
  const int32_t title = SlotOf(MenuBar::Slot::Win32Title);
  ASSERT_GE(title, 0);
  bar_->OpenSlot(title);
  levels = PopupMenu::OpenLevels();
  ASSERT_EQ(levels.size(), 1u);
  // A reference into the open level, not a copy: it must not be used after the menu is closed
  // below.
  const std::vector<MenuItem>& items = levels[0]->items;
  ASSERT_EQ(items.size(), 9u);
  EXPECT_TRUE(items[0].bold);
  // The ampersand is dropped, the three dots become a single ellipsis, and the part after the tab
  // moves to the shortcut column.
  EXPECT_EQ(items[1].text, L"Abrir…");
  EXPECT_EQ(items[1].shortcut, L"Ctrl+O");
  EXPECT_TRUE(items[2].HasSubmenu());
  // Separators count as entries. The order is new, open, recent, separator, status bar, line wrap,
  // print, separator, exit, so the check is at 4, the radio mark at 5 and the disabled entry at 6.
  EXPECT_EQ(items[4].mark, MenuMark::Check);
  EXPECT_EQ(items[5].mark, MenuMark::Dot);
  EXPECT_FALSE(items[6].enabled);
  levels[0]->dirty = true;
  levels[0]->Render();
  PresentedImage win32;
  EXPECT_TRUE(popuptest::Snapshot(*levels[0], L"menubar_win32_menu", &win32));
  EXPECT_GT(inkOf(win32), 500);
  PopupMenu::Close(false);
  desk::DrainPosted();
  // The thread refers to the local handle variable and must be joined before the test returns;
  // closing the window is what ends its message loop.
  PostMessageW(app, WM_CLOSE, 0, 0);
  thread.join();
}
