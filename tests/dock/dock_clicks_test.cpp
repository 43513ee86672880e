// The real dock window under Wine taking pointer input: dragging to pin and
// to unpin, the dock and item menus (right click and long press), and a
// click that restores a minimized application window of another program.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/config.h"
#include "support/desktop_support.h"
#include "gfx/gfx.h"
#include "ui/menu_level.h"
#include "ui/popup_menu.h"
#include "base/strings.h"
#include "base/util.h"
#include "desktop/appbar.h"
#include "desktop/window_tracker.h"
#include "dock/dock.h"
#include "dock/dock_drop.h"
#include "dock/dock_menus.h"
#include "desktop/icon_cache.h"
#include "dock_test_support.h"
#include "tools/qvtools_dock.h"

namespace {

// Each test gets a shell and a dock in this process, with Notepad as the only pin. Pointer input
// is sent straight to the dock's window, while the applications it shows are helper processes.
// What those do reaches the dock only as messages are pumped, so tests wait with PumpUntil and
// call Settle before they use positions.
class DockClicksTest : public docktest::RealDockTest {
 protected:
  DockClicksTest() : RealDockTest(L"QvDockClicksMain") {}
  void SetUp() override {
    // OLE is needed for drag and drop. S_FALSE (already initialized) counts as success too and
    // must be balanced by OleUninitialize just the same.
    com_ = SUCCEEDED(OleInitialize(nullptr));
    ASSERT_TRUE(Gfx::Get().Init());
    guard_ = std::make_unique<desk::SettingsGuard>();
    docktest::ResetConfigWithNotepadPinned();
    // An ASSERT inside a helper only leaves that helper; this wrapper makes SetUp stop as well.
    ASSERT_NO_FATAL_FAILURE(StartShell());
    ASSERT_NO_FATAL_FAILURE(MakeDock());
  }
  void TearDown() override {
    // Some tests end with a menu still open, such as the long press. It is closed while the dock
    // it belongs to still exists.
    if (PopupMenu::IsOpen()) PopupMenu::Close(false);
    StopShell();
    guard_.reset();
    IconCache::Shutdown();
    Gfx::Get().ReleaseAll();
    // Last of all, so that no COM object is released after COM itself is gone.
    if (com_) OleUninitialize();
  }
  // The first item whose key starts with the prefix, or -1. Items fading out have a target opacity
  // of 0 and are skipped, so an app just unpinned no longer counts. An index holds only until the
  // items change; tests look it up again after each step that may rebuild them.
  int32_t IndexOfKey(const std::wstring& prefix) {
    for (size_t i = 0; i < dock_->items.size(); ++i)
      if (dock_->items[i].targetOpacity > 0 && dock_->items[i].key.rfind(prefix, 0) == 0)
        return static_cast<int32_t>(i);
    return -1;
  }
  POINT Centre(int32_t index) { return CentreOn(*dock_, index); }
  // The index must be valid. The point comes from the last layout, in client coordinates, and is
  // stale while icons still move.
  static POINT CentreOn(const Dock& d, int32_t index) {
    const DockItem& it = d.items[index];
    return POINT{static_cast<LONG>(it.iconX + it.iconSize / 2), static_cast<LONG>(it.iconY + it.iconSize / 2)};
  }
  void Send(UINT msg, POINT p, WPARAM keys = 0) { SendTo(*dock_, msg, p, keys); }
  // SendMessageW returns only when the dock has handled the message, so a test can check the
  // result on its next line. MAKELPARAM keeps the low 16 bits of each coordinate, which also
  // carries small negative ones, as when a drag ends above the window.
  static void SendTo(Dock& d, UINT msg, POINT p, WPARAM keys = 0) {
    SendMessageW(d.hwnd, msg, keys, MAKELPARAM(p.x, p.y));
  }
  // A left-button drag from one client point to another in a few moves.
  void Drag(POINT from, POINT to) {
    DragOn(*dock_, from, to);
    Settle();
  }
  // Does not settle, unlike Drag, so a caller can look at the dock as the drop itself left it.
  static void DragOn(Dock& d, POINT from, POINT to) {
    SendTo(d, WM_LBUTTONDOWN, from, MK_LBUTTON);
    for (int i = 1; i <= 4; ++i) {
      // Multiplying before dividing makes the last move land exactly on the target: a way of -61
      // gives -15, -30, -45 and -61.
      POINT p{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4};
      SendTo(d, WM_MOUSEMOVE, p, MK_LBUTTON);
      // The icons make room during a drag; the next move must meet their new places.
      d.UpdateLayout();
    }
    SendTo(d, WM_LBUTTONUP, to);
  }
  // Starts the helper and waits until the dock shows it as a running app that is not pinned.
  // Returns -1 if the start or the wait fails. The title goes into the command line without
  // quotes, so it has to be a single word.
  int32_t RunningApp(desk::Helper& app, const wchar_t* title) {
    if (!desk::StartHelper(app, std::wstring(L"app-window ") + title + L" 60", L"QvApp")) return -1;
    if (!desk::PumpUntil([&] { return IndexOfKey(L"run:") >= 0; }, qvtest::kStartMs)) return -1;
    Settle();
    return IndexOfKey(L"run:");
  }

  bool com_ = false;
  std::unique_ptr<desk::SettingsGuard> guard_;
};

TEST_F(DockClicksTest, DraggingARunningAppBeforeThePinnedOnePinsIt) {
  desk::Helper app;
  int32_t running = RunningApp(app, L"Sonda");
  ASSERT_GE(running, 0);
  int32_t pinned = IndexOfKey(L"pin:");
  ASSERT_GE(pinned, 0);
  POINT to = Centre(pinned);
  // Two pixels left of the icon's left edge. For a 48 pixel icon that is 26 left of its centre,
  // which puts the drop before the pinned app.
  to.x -= static_cast<LONG>(dock_->items[pinned].iconSize / 2) + 2;
  Drag(Centre(running), to);
  ASSERT_EQ(g_config.Pinned.size(), 2u);
  EXPECT_EQ(g_config.Pinned[0].exe, ::ToLower(qvtest::BinDir() + L"\\qvtools.exe"));
  EXPECT_EQ(g_config.Pinned[1].target, L"C:\\windows\\notepad.exe");
  // A second Config read from disk shows that the pin was saved and not only changed in memory.
  Config saved;
  saved.Load();
  ASSERT_EQ(saved.Pinned.size(), 2u);
  EXPECT_EQ(saved.Pinned[1].target, L"C:\\windows\\notepad.exe");
}

// Two displays (the second one only in the display list), a dock on each,
// wired as the shell wires them: a change of pins rebuilds every dock.
TEST_F(DockClicksTest, PinsAndIconsChangedOnOneDisplayHoldOnEvery) {
  const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  SetDisplaySource([primary] {
    DisplayInfo a;
    a.deviceName = L"\\\\.\\DISPLAY1";
    a.monitor = primary;
    a.rect = RECT{0, 0, 1920, 1080};
    a.primary = true;
    DisplayInfo b;
    b.deviceName = L"\\\\.\\DISPLAY2";
    // A made-up handle that no real monitor has; what is known about this display comes from the
    // list.
    b.monitor = reinterpret_cast<HMONITOR>(0x5150);
    b.rect = RECT{1920, 0, 3200, 1024};
    return std::vector<DisplayInfo>{a, b};
  });
  // A destructor, because a failed ASSERT returns from the test at once and the invented displays
  // would stay for the tests after it.
  struct RestoreDisplays {
    ~RestoreDisplays() { SetDisplaySource(nullptr); }
  } restoreDisplays;
  Dock& a = *dock_;
  auto second = std::make_unique<Dock>();
  ASSERT_TRUE(second->Create(nullptr, L"\\\\.\\DISPLAY2"));
  Dock& b = *second;
  // Declared after `second`, so it is destroyed first and both dock pointers are still valid when
  // the callbacks are cleared.
  struct Unhook {
    std::vector<Dock*> docks;
    ~Unhook() {
      for (Dock* d : docks) d->pinsChanged = nullptr;
    }
  } hooks{{&a, &b}};
  for (Dock* d : hooks.docks)
    d->pinsChanged = [docks = hooks.docks] {
      for (Dock* x : docks) x->Rebuild();
    };
  auto settleBoth = [&] {
    // Forty steps of 0.05 s are two seconds of animation without waiting for them; the fades and
    // moves are then over.
    for (int i = 0; i < 40; ++i) {
      desk::PumpOnce();
      a.Animate(NowSeconds(), 0.05f);
      b.Animate(NowSeconds(), 0.05f);
    }
    a.UpdateLayout();
    b.UpdateLayout();
  };
  // Keys of the pinned apps in the order the dock shows them, without those fading out.
  auto pins = [](const Dock& d) {
    std::vector<std::wstring> keys;
    for (const DockItem& i : d.items)
      if (i.kind == DockItemKind::App && i.targetOpacity > 0 && i.pinIndex >= 0) keys.push_back(i.key);
    return keys;
  };
  const std::wstring notepad = L"pin:c:\\windows\\notepad.exe";

  // A custom icon chosen on A shows on B.
  std::wstring icon = desk::Tools();
  g_config.SetIconOverride(L"c:\\windows\\notepad.exe", icon);
  // The override was written directly to the settings, so the callback has to be called by hand.
  a.pinsChanged();
  int32_t onB = -1;
  for (size_t i = 0; i < b.items.size(); ++i)
    if (b.items[i].key == notepad) onB = static_cast<int32_t>(i);
  ASSERT_GE(onB, 0);
  EXPECT_EQ(b.items[onB].iconSource, icon);

  // Pin on A: a running app dragged before the pinned one.
  desk::Helper app;
  int32_t running = RunningApp(app, L"Sonda");
  ASSERT_GE(running, 0);
  int32_t pinned = IndexOfKey(L"pin:");
  ASSERT_GE(pinned, 0);
  POINT to = Centre(pinned);
  to.x -= static_cast<LONG>(a.items[pinned].iconSize / 2) + 2;
  Drag(Centre(running), to);
  ASSERT_EQ(g_config.Pinned.size(), 2u);
  const std::wstring tools = L"pin:" + ::ToLower(g_config.Pinned[0].target);
  // B learns of the change through the callback and may rebuild only as messages are pumped, hence
  // the wait.
  EXPECT_TRUE(desk::PumpUntil([&] { return pins(b).size() == 2; }, 3000)) << "B shows the pin made on A";
  EXPECT_EQ(pins(b), (std::vector<std::wstring>{tools, notepad}));
  settleBoth();

  // Unpin on B: Notepad released well above B's bar.
  int32_t bNotepad = -1;
  for (size_t i = 0; i < b.items.size(); ++i)
    if (b.items[i].key == notepad && b.items[i].targetOpacity > 0) bNotepad = static_cast<int32_t>(i);
  ASSERT_GE(bNotepad, 0);
  POINT from = CentreOn(b, bNotepad);
  // 61 pixels is the first distance that unpins; at 60 the pin would stay.
  DragOn(b, from, POINT{from.x, static_cast<LONG>(b.barTop) - 61});
  // Read before any message is pumped: B must already hold the right list by itself. A gets time
  // to follow.
  EXPECT_EQ(pins(b), std::vector<std::wstring>{tools}) << "B keeps the pin made on A";
  EXPECT_TRUE(desk::PumpUntil([&] { return pins(a).size() == 1; }, 3000)) << "A loses the pin removed on B";
  EXPECT_EQ(pins(a), std::vector<std::wstring>{tools});
  settleBoth();

  // Saving from either dock now keeps that list.
  a.SavePins();
  // Both docks save, because one that still held an old list would bring the removed pin back or
  // lose the new one.
  b.SavePins();
  settleBoth();
  ASSERT_EQ(g_config.Pinned.size(), 1u);
  Config saved;
  saved.Load();
  ASSERT_EQ(saved.Pinned.size(), 1u);
  EXPECT_EQ(saved.Pinned[0].exe, ::ToLower(desk::Tools()));
  // The icon chosen for Notepad outlives its pin.
  EXPECT_EQ(saved.IconOverride(L"c:\\windows\\notepad.exe"), icon);
}

// Answers "Cancel" to every dialog box of this process while it lives (the
// system's question about a file that cannot go to the bin).
class DialogDecliner {
 public:
  // The dialog is modal and blocks the test's thread inside Drop, so the answer has to come from
  // another thread. It looks every 50 ms for as long as the object lives.
  DialogDecliner()
      : thread_([this] {
          while (!done_) {
            EnumWindows(
                [](HWND w, LPARAM) -> BOOL {
                  DWORD pid = 0;
                  GetWindowThreadProcessId(w, &pid);
                  wchar_t cls[16] = {};
                  GetClassNameW(w, cls, 16);
                  // #32770 is the window class of system dialogs. The process check leaves dialogs
                  // of other programs alone.
                  if (pid == GetCurrentProcessId() && IsWindowVisible(w) && wcscmp(cls, L"#32770") == 0) {
                    // Posted, not sent, so this thread never waits for the one that runs the
                    // dialog.
                    PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
                  }
                  return TRUE;
                },
                0);
            Sleep(50);
          }
        }) {}
  // The flag goes first, or join would wait forever. A std::thread destroyed without join would
  // end the process.
  ~DialogDecliner() {
    done_ = true;
    thread_.join();
  }
 private:
  // Must stay declared before thread_: members are initialized in this order, and the thread reads
  // the flag as soon as it starts.
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Files that do not reach the bin (here: gone before the drop lands, and the
// offer to delete them for good declined) are not reported as moved: a
// source that finishes a move would delete them.
TEST_F(DockClicksTest, AFailedRecycleDropAnswersNoEffect) {
  int32_t trash = IndexOfKey(L"trash");
  ASSERT_GE(trash, 0);
  ASSERT_NE(dock_->dropTarget, nullptr);
  std::wstring dir = qvtest::NewTempDir(L"dockdropfail");
  std::wstring file = dir + L"\\nota.txt";
  qvtest::WriteFileBytes(file, "x");
  // A COM object with its own reference count; the Release near the end gives up the test's
  // reference.
  auto* data = new qvtools_dock::HdropData({file});
  // IDropTarget takes screen coordinates, unlike the mouse messages of the other tests.
  RECT icon = dock_->IconScreenRect(dock_->items[trash]);
  POINTL at{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
  IDropTarget* target = dock_->dropTarget;
  DWORD effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(data, MK_LBUTTON, at, &effect), S_OK);
  // The source allows move and copy; over the bin the dock narrows that to a move.
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
  ASSERT_TRUE(DeleteFileW(file.c_str()));
  // The effect is both input and output. DragEnter has overwritten it, so what the source allows
  // is set again for the drop.
  effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
  {
    // The block ends the watcher thread right after the drop, before the results are checked.
    DialogDecliner decline;
    ASSERT_EQ(target->Drop(data, 0, at, &effect), S_OK);
  }
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  data->Release();
  Settle();
  qvtest::RemoveTree(dir);
}

TEST_F(DockClicksTest, ReleasedSixtyOnePixelsAboveTheBarUnpins) {
  int32_t pinned = IndexOfKey(L"pin:");
  ASSERT_GE(pinned, 0);
  POINT from = Centre(pinned);
  // Taken once, so both drags are measured from the same bar edge.
  LONG top = static_cast<LONG>(dock_->barTop);
  Drag(from, POINT{from.x, top - 60});
  EXPECT_EQ(g_config.Pinned.size(), 1u) << "60 pixels above the bar keeps the pin";
  // The first drag may have rebuilt the items, so both the index and the centre are read afresh.
  pinned = IndexOfKey(L"pin:");
  ASSERT_GE(pinned, 0);
  Drag(Centre(pinned), POINT{from.x, top - 61});
  EXPECT_TRUE(g_config.Pinned.empty());
  EXPECT_LT(IndexOfKey(L"pin:"), 0);
}

TEST_F(DockClicksTest, RightClickAndLongPressOpenTheMenus) {
  // A point near the window's corner, away from the icons, gets the menu of the dock itself.
  Send(WM_RBUTTONDOWN, POINT{2, 2});
  Send(WM_RBUTTONUP, POINT{2, 2});
  EXPECT_TRUE(PopupMenu::IsOpen());
  EXPECT_TRUE(dock_->menuOpen);
  PopupMenu::Close(false);
  // The flag may be cleared only after some messages, so closing the menu is followed by a wait.
  desk::PumpUntil([&] { return !dock_->menuOpen; }, 1000);
  EXPECT_FALSE(dock_->menuOpen);

  int32_t pinned = IndexOfKey(L"pin:");
  ASSERT_GE(pinned, 0);
  // When the menu opens is measured from before the press, so a busy
  // machine can only make it look later, never sooner.
  const ULONGLONG pressed = GetTickCount64();
  Send(WM_LBUTTONDOWN, Centre(pinned), MK_LBUTTON);
  EXPECT_TRUE(desk::PumpUntil([] { return PopupMenu::IsOpen(); }, 2000));
  // The long-press timer's 650 ms, less a timer tick of rounding.
  EXPECT_GE(GetTickCount64() - pressed, 630u) << "not before 650 ms";
  // The release that ends a long press must neither close the menu nor count as a click.
  Send(WM_LBUTTONUP, Centre(pinned));
  EXPECT_TRUE(dock_->menuOpen);
}

TEST_F(DockClicksTest, ClickOnAnAppWithOnlyMinimizedWindowsRestoresIt) {
  desk::Helper app;
  int32_t running = RunningApp(app, L"Minimo");
  ASSERT_GE(running, 0);
  desk::Command(app.window, desk::kAppMinimize);
  ASSERT_TRUE(desk::PumpUntil([&] { return IsIconic(app.window) != 0; }, 5000));
  // The tracker has seen the minimize: the running item now stands for a
  // minimized window.
  ASSERT_TRUE(desk::PumpUntil([&] {
    for (const WindowInfo& w : tracker_.windows)
      if (w.hwnd == app.window) return w.minimized;
    return false;
  }, 5000));
  Settle();
  // The dock may have been laid out anew since the minimize; the old index could point at another
  // item.
  running = IndexOfKey(L"run:");
  ASSERT_GE(running, 0);
  Send(WM_LBUTTONDOWN, Centre(running), MK_LBUTTON);
  Send(WM_LBUTTONUP, Centre(running));
  // The window belongs to another process, which restores it in its own time.
  EXPECT_TRUE(desk::PumpUntil([&] { return !IsIconic(app.window); }, 5000));
}

// Exact match of the whole text; the first hit counts, and -1 means the menu has no such item.
int FindText(const std::vector<MenuItem>& items, const std::wstring& text) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].text == text) return static_cast<int>(i);
  return -1;
}

TEST_F(DockClicksTest, DockMenuTogglesAutohideForThisDisplayOnly) {
  const std::wstring id = Config::StableDisplayId(dock_->screen);
  // Another display with a value of its own, there to show that the toggle does not touch it.
  g_config.ScreenSets[L"MON:OTHER0001"][L"Autohide"] = 0;
  Send(WM_RBUTTONDOWN, POINT{2, 2});
  Send(WM_RBUTTONUP, POINT{2, 2});
  auto levels = PopupMenu::OpenLevels();
  ASSERT_EQ(levels.size(), 1u);
  std::vector<MenuItem>& items = levels[0]->items;
  ASSERT_EQ(items.size(), 5u);
  // The text names what a click would do: autohide is off, so it offers to turn it on.
  EXPECT_EQ(items[0].text, L"Activar ocultación");
  EXPECT_EQ(items[1].text, L"Desactivar ampliación");
  EXPECT_EQ(items[4].text, L"Ajustes del Dock…");
  // Chooses the first item as a click would; the menu then closes while messages are pumped.
  levels[0]->Activate(0);
  desk::PumpUntil([] { return !PopupMenu::IsOpen(); }, 1000);
  EXPECT_FALSE(PopupMenu::IsOpen());
  EXPECT_EQ(g_config.ScreenSets[id][L"Autohide"], 1);
  // The dock's own copy of the settings has the new value too, without a restart.
  EXPECT_EQ(dock_->config.Autohide, 1);
  EXPECT_EQ(g_config.Autohide, 0) << "the global value stays";
  EXPECT_EQ(g_config.ScreenSets[L"MON:OTHER0001"][L"Autohide"], 0);
  Config saved;
  saved.Load();
  EXPECT_EQ(saved.ScreenSets[id][L"Autohide"], 1);
  EXPECT_EQ(saved.ScreenSets[L"MON:OTHER0001"][L"Autohide"], 0);
}

TEST_F(DockClicksTest, ShiftRightClickOffersForceQuitWhichEndsTheApp) {
  desk::Helper app;
  int32_t running = RunningApp(app, L"Bloqueo");
  ASSERT_GE(running, 0);
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  // The high bit marks a key as down. SetKeyboardState changes the table of this thread, the one
  // GetKeyState reads, so no real key press is needed. Shift stays down for both the press and the
  // release, and is cleared before anything else runs.
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  Send(WM_RBUTTONDOWN, Centre(running));
  Send(WM_RBUTTONUP, Centre(running));
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  auto levels = PopupMenu::OpenLevels();
  ASSERT_EQ(levels.size(), 1u);
  std::vector<MenuItem>& items = levels[0]->items;
  // With Shift the forced variant takes the place of the ordinary quit.
  EXPECT_EQ(FindText(items, L"Salir"), -1);
  int quit = FindText(items, L"Forzar salida");
  ASSERT_GE(quit, 0);
  EXPECT_EQ(items[0].text, L"Bloqueo");
  EXPECT_EQ(items[0].mark, MenuMark::None);
  levels[0]->Activate(quit);
  EXPECT_TRUE(desk::PumpUntil([&] { return !app.proc->Running(); }, 10000));
  // The process has already ended, so a wait of 0 ms only fetches its exit code.
  EXPECT_EQ(app.proc->Wait(0), 1);
}

TEST_F(DockClicksTest, ClickOnAMinimizedWindowItemRestoresIt) {
  // With this at 0 a minimized window gets an item of its own, with a key that starts with "min:".
  // The dock works from its own copy of the settings, so they are applied before the rebuild.
  g_config.MinimizeToAppIcon = 0;
  dock_->ApplyConfig();
  dock_->Rebuild();
  desk::Helper app;
  ASSERT_GE(RunningApp(app, L"Ventana"), 0);
  desk::Command(app.window, desk::kAppMinimize);
  ASSERT_TRUE(desk::PumpUntil([&] { return IndexOfKey(L"min:") >= 0; }, 5000));
  Settle();
  int32_t item = IndexOfKey(L"min:");
  // The item must stand for exactly this window, or the click below would prove nothing about it.
  ASSERT_EQ(dock_->items[item].window, app.window);
  Send(WM_LBUTTONDOWN, Centre(item), MK_LBUTTON);
  Send(WM_LBUTTONUP, Centre(item));
  EXPECT_TRUE(desk::PumpUntil([&] { return !IsIconic(app.window); }, 5000));
}

TEST_F(DockClicksTest, ClickOnTheForegroundAppMinimizesItWhenAsked) {
  g_config.ClickActiveMinimizes = 1;
  dock_->ApplyConfig();
  desk::Helper app;
  int32_t running = RunningApp(app, L"Activa");
  ASSERT_GE(running, 0);
  desk::Command(app.window, desk::kAppActivate);
  // The dock's idea of the active app comes from the tracker. A click before the tracker has
  // noticed the activation could be taken as a wish to bring the app forward.
  ASSERT_TRUE(desk::PumpUntil([&] { return tracker_.foreground == app.window; }, 5000));
  running = IndexOfKey(L"run:");
  Send(WM_LBUTTONDOWN, Centre(running), MK_LBUTTON);
  Send(WM_LBUTTONUP, Centre(running));
  EXPECT_TRUE(desk::PumpUntil([&] { return IsIconic(app.window) != 0; }, 5000));
}

TEST_F(DockClicksTest, ChangeIconCopiesThePngAndRestoreDeletesTheCopy) {
  std::wstring dir = qvtest::NewTempDir(L"dockicon");
  std::wstring png = dir + L"\\mine.png";
  qvtest::WriteFileBytes(png, "PNG");
  // Stands in for the file dialog, which would wait for a user. Returning true means a file was
  // chosen. The previous picker is kept and put back at the end, since this one refers to local
  // variables of the test.
  DockMenus::PickIconFn previous = DockMenus::SetIconPicker([&](std::wstring& path) {
    path = png;
    return true;
  });
  int32_t pinned = IndexOfKey(L"pin:");
  ASSERT_GE(pinned, 0);
  const std::wstring key = Dock::ItemIconKey(dock_->items[pinned]);
  // Returns a pointer into the items of the open menu, so it may be used only until that menu
  // closes. Null means that no menu opened or that it has no options entry.
  auto openOptions = [&]() -> std::vector<MenuItem>* {
    Send(WM_RBUTTONDOWN, Centre(IndexOfKey(L"pin:")));
    Send(WM_RBUTTONUP, Centre(IndexOfKey(L"pin:")));
    auto levels = PopupMenu::OpenLevels();
    if (levels.empty()) return nullptr;
    int options = FindText(levels[0]->items, L"Opciones");
    return options < 0 ? nullptr : &levels[0]->items[options].children;
  };
  std::vector<MenuItem>* options = openOptions();
  ASSERT_NE(options, nullptr);
  ASSERT_EQ(options->size(), 3u);
  EXPECT_EQ((*options)[1].text, L"Cambiar icono…");
  // Restoring is offered only once there is a custom icon; after the change the same item is
  // enabled.
  EXPECT_FALSE((*options)[2].enabled);
  (*options)[1].action();
  PopupMenu::Close(false);
  std::wstring copy;
  // The condition also stores the path, so `copy` holds the override that ended the wait.
  ASSERT_TRUE(desk::PumpUntil([&] { return !(copy = g_config.IconOverride(key)).empty(); }, 3000));
  EXPECT_TRUE(DockMenus::IsOwnedIconPath(copy, DockMenus::IconsFolder(Config::DataDir())));
  EXPECT_EQ(qvtest::ReadFileBytes(copy), "PNG");
  EXPECT_EQ(dock_->items[IndexOfKey(L"pin:")].iconSource, copy) << "this dock shows it at once";
  Config saved;
  saved.Load();
  EXPECT_EQ(saved.IconOverride(key), copy);
  Settle();

  options = openOptions();
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE((*options)[2].enabled);
  (*options)[2].action();
  PopupMenu::Close(false);
  desk::PumpUntil([&] { return g_config.IconOverride(key).empty(); }, 1000);
  EXPECT_TRUE(g_config.IconOverride(key).empty());
  // Only the dock's own copy is deleted.
  EXPECT_FALSE(qvtest::FileExists(copy));
  EXPECT_TRUE(qvtest::FileExists(png)) << "the chosen file stays where it was";
  DockMenus::SetIconPicker(std::move(previous));
  qvtest::RemoveTree(dir);
}

// Drags files from another program onto the dock (qvtools drag-files);
// returns the helper's exit code (100 + the effect of a drop).
long DragOnto(const std::vector<std::wstring>& paths, POINT screen, const std::wstring& dir) {
  // One path per line in UTF-8, passed as a file, which spares quoting each path on the command
  // line.
  std::string list;
  for (const auto& p : paths) list += WideToUtf8(p) + "\n";
  std::wstring listFile = dir + L"\\list.txt";
  qvtest::WriteFileBytes(listFile, list);
  qvtest::Process p = qvtest::Start(desk::Tools(), L"drag-files 300 300 " + std::to_wstring(screen.x) + L" " +
                                                       std::to_wstring(screen.y) + L" \"" + listFile + L"\"");
  // The drop target lives on this thread. The helper's drag calls into it, so messages must be
  // pumped here; a plain wait would block both sides.
  desk::PumpUntil([&] { return !p.Running(); }, qvtest::kStartMs);
  return p.Wait(0);
}

TEST_F(DockClicksTest, ExeDroppedAtTheGapIsPinnedThereInSettings) {
  std::wstring dir = qvtest::NewTempDir(L"dockdropexe");
  std::wstring exe = dir + L"\\Nuevo.exe";
  // A copy under a new name gives a program that is certainly not pinned yet.
  ASSERT_TRUE(CopyFileW(desk::Tools().c_str(), exe.c_str(), FALSE));
  int32_t pinned = IndexOfKey(L"pin:");
  ASSERT_GE(pinned, 0);
  RECT icon = dock_->IconScreenRect(dock_->items[pinned]);
  // Left of the pinned icon's centre: the gap before it.
  POINT at{icon.left + 4, (icon.top + icon.bottom) / 2};
  // A pin leaves the file where it is, so the effect is a link: 100 + 4 as exit code.
  EXPECT_EQ(DragOnto({exe}, at, dir), 100 + DROPEFFECT_LINK);
  Settle();
  ASSERT_EQ(g_config.Pinned.size(), 2u);
  EXPECT_EQ(g_config.Pinned[0].exe, ::ToLower(exe));
  EXPECT_EQ(g_config.Pinned[1].target, L"C:\\windows\\notepad.exe");
  Config saved;
  saved.Load();
  ASSERT_EQ(saved.Pinned.size(), 2u);
  EXPECT_EQ(saved.Pinned[0].exe, ::ToLower(exe));
  EXPECT_LT(IndexOfKey(L"drop:placeholder"), 0) << "the gap closes after the drop";
  // This dock shows the new pin first at once, without waiting for the shell.
  int32_t first = IndexOfKey(L"pin:");
  ASSERT_GE(first, 0);
  EXPECT_EQ(dock_->items[first].exe, ::ToLower(exe));
  qvtest::RemoveTree(dir);
}

TEST_F(DockClicksTest, FileDroppedOnTheRecycleBinLeavesItsFolder) {
  int32_t trash = IndexOfKey(L"trash");
  ASSERT_GE(trash, 0);
  std::wstring dir = qvtest::NewTempDir(L"dockdroptrash");
  std::wstring file = dir + L"\\nota.txt";
  qvtest::WriteFileBytes(file, "x");
  RECT icon = dock_->IconScreenRect(dock_->items[trash]);
  POINT at{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
  // Here the effect is a move, 100 + 2.
  EXPECT_EQ(DragOnto({file}, at, dir), 100 + DROPEFFECT_MOVE);
  EXPECT_FALSE(qvtest::FileExists(file));
  EXPECT_TRUE(dock_->binFull);
  // A file dropped on the bin must not become a pin.
  EXPECT_EQ(g_config.Pinned.size(), 1u);
  // A null path empties the bins of all drives, so the test file does not stay behind; the flags
  // suppress the question, the progress window and the sound.
  SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND);
  qvtest::RemoveTree(dir);
}

}  // namespace
