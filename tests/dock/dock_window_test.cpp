// The real dock window under Wine: its size and input region at the default
// options, following application windows played by qvtools, autohide, full
// screen, the minimize target, and a render written to PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "support/desktop_support.h"
#include "gfx/gfx.h"
#include "gfx/surface.h"
#include "base/util.h"
#include "desktop/appbar.h"
#include "desktop/window_tracker.h"
#include "dock/dock.h"
#include "desktop/icon_cache.h"
#include "dock_test_support.h"

namespace {

// COM and the graphics context for the whole program, released before it
// ends (Wine kills a process that exits with Direct2D objects alive).
class DockGfxEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (used) {
      IconCache::Shutdown();
      Gfx::Get().ReleaseAll();
    }
    if (com) CoUninitialize();
  }
  bool used = false;
  bool com = false;
};
DockGfxEnvironment* g_env =
    static_cast<DockGfxEnvironment*>(::testing::AddGlobalTestEnvironment(new DockGfxEnvironment));

class DockWindowTest : public docktest::RealDockTest {
 protected:
  DockWindowTest() : RealDockTest(L"QvDockTestMain") {}
  void SetUp() override {
    if (!g_env->com) g_env->com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    g_env->used = true;
    ASSERT_TRUE(Gfx::Get().Init());
    saved_ = g_config;
    docktest::ResetConfigWithNotepadPinned();
    ASSERT_NO_FATAL_FAILURE(StartShell());
  }
  void TearDown() override {
    StopShell();
    g_config = saved_;
  }

  RECT RegionBox() {
    RECT box{};
    GetWindowRgnBox(dock_->hwnd, &box);
    return box;
  }
  int AppItems() {
    int n = 0;
    for (const DockItem& i : dock_->items)
      if (i.kind == DockItemKind::App && i.targetOpacity > 0) ++n;
    return n;
  }

  Config saved_;
};

TEST_F(DockWindowTest, WindowAndRegionAtTheDefaults) {
  MakeDock();
  RECT mon{};
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
  mon = mi.rcMonitor;
  // IconSize 48, MagnifiedSize 80, DockMargin 4, IconSpacing 8 at 96 DPI:
  // ceil(4 + 60 + 32 + 44) = 140 pixels high, the monitor's width.
  RECT wr{};
  GetWindowRect(dock_->hwnd, &wr);
  EXPECT_EQ(wr.left, mon.left);
  EXPECT_EQ(wr.right, mon.right);
  EXPECT_EQ(wr.bottom, mon.bottom);
  EXPECT_EQ(wr.bottom - wr.top, 140);
  EXPECT_TRUE(IsWindowVisible(dock_->hwnd));
  wchar_t cls[64] = {};
  GetClassNameW(dock_->hwnd, cls, 64);
  EXPECT_STREQ(cls, L"Quorvane.Dock");
  EXPECT_EQ(dock_->baseSize, 48);
  EXPECT_EQ(dock_->barHeight, 60);

  // The bar holds the pin, the apps running here, a separator and the trash,
  // centred; the region is the bar up to the window's bottom.
  float expected = 0;
  for (const DockItem& i : dock_->items)
    expected += i.kind == DockItemKind::Separator ? 8 + 17 : 56;
  EXPECT_NEAR(dock_->barRight - dock_->barLeft, expected + 12, 0.01);
  EXPECT_NEAR((dock_->barLeft + dock_->barRight) / 2, (mon.right - mon.left) / 2.f, 1);
  RECT box = RegionBox();
  EXPECT_EQ(box.left, static_cast<LONG>(dock_->barLeft));
  EXPECT_EQ(box.right, static_cast<LONG>(std::ceil(dock_->barRight)));
  EXPECT_EQ(box.top, 140 - 4 - 60);
  EXPECT_EQ(box.bottom, 140);
  EXPECT_EQ(dock_->items.front().key, L"pin:c:\\windows\\notepad.exe");
  EXPECT_EQ(dock_->items.back().key, L"trash");

  // A still dock does not ask to be painted again by its layout.
  dock_->dirty = false;
  dock_->UpdateLayout();
  EXPECT_FALSE(dock_->dirty);
  EXPECT_FALSE(dock_->Animate(NowSeconds(), 0.016f));
  EXPECT_FALSE(dock_->dirty);
}

TEST_F(DockWindowTest, TheReservedStripFollowsACrowdedBar) {
  // The app-bar requests are recorded: the strip is what SETPOS last set.
  std::vector<RECT> set;
  SetAppBarSender([&set](DWORD message, APPBARDATA* data) -> UINT_PTR {
    if (message == ABM_SETPOS) set.push_back(data->rc);
    return 1;
  });
  struct Restore {
    ~Restore() { SetAppBarSender(nullptr); }
  } restore;
  auto strip = [&set] { return set.empty() ? -1 : static_cast<int>(set.back().bottom - set.back().top); };
  MakeDock();
  const int full = static_cast<int>(dock_->barHeight + dock_->margin);
  EXPECT_EQ(strip(), full);
  const size_t asked = set.size();
  dock_->Rebuild();
  EXPECT_EQ(set.size(), asked) << "an unchanged bar asks nothing again";

  // More pins than the display holds at 48 pixels: the icons shrink, and so
  // does the strip kept free for the bar.
  for (int i = 0; i < 50; ++i) {
    std::wstring exe = L"c:\\pins\\app" + std::to_wstring(i) + L".exe";
    g_config.Pinned.push_back(PinnedApp{exe, L"", exe, L"", L"App"});
  }
  dock_->config.Pinned = g_config.Pinned;
  dock_->Rebuild();
  ASSERT_LT(dock_->baseSize, 48);
  EXPECT_EQ(strip(), static_cast<int>(dock_->barHeight + dock_->margin));
  EXPECT_LT(strip(), full);

  // Back to one pin: once the others have faded, the full strip again.
  g_config.Pinned.resize(1);
  dock_->config.Pinned = g_config.Pinned;
  dock_->Rebuild();
  Settle();
  dock_->Rebuild();
  EXPECT_EQ(dock_->baseSize, 48);
  EXPECT_EQ(strip(), full);
  DropDock();  // its app bar goes while the recorder still answers
}

TEST_F(DockWindowTest, WithoutABackdropMaterialTheBarIsDrawnDenser) {
  g_config.Blur = 1;  // acrylic asked for; Wine cannot apply it
  MakeDock();
  ASSERT_NE(dock_->backdrop, nullptr);
  if (dock_->backdropApplied) GTEST_SKIP() << "this system applies the backdrop";
  EXPECT_FALSE(IsWindowVisible(dock_->backdrop)) << "no black shape under the bar";
  dock_->dirty = true;
  dock_->Render();
  PresentedImage img;
  ASSERT_TRUE(ReadPresentedPixels(*dock_, img));
  const int y = static_cast<int>((dock_->barTop + dock_->barBottom) / 2);
  const uint32_t alpha = img.At(static_cast<int>(dock_->barLeft) + 3, y) >> 24;
  const uint32_t expected = static_cast<uint32_t>(std::lround((Gfx::Get().dark ? 0.86 : 0.82) * 255));
  EXPECT_NEAR(static_cast<double>(alpha), static_cast<double>(expected), 3.0);
}

TEST_F(DockWindowTest, GrowsByOneSlotWhenAnAppOpensAndShrinksWhenItCloses) {
  MakeDock();
  const int appsBefore = AppItems();
  const RECT before = RegionBox();
  desk::Helper app;
  ASSERT_TRUE(desk::StartHelper(app, L"app-window Sonda 60", L"QvApp"));
  ASSERT_TRUE(desk::PumpUntil([&] { return tracker_.Find(app.window) != nullptr; }, 5000));
  ASSERT_TRUE(desk::PumpUntil([&] { return AppItems() == appsBefore + 1; }, 5000));
  Settle();
  RECT grown = RegionBox();
  EXPECT_EQ((grown.right - grown.left) - (before.right - before.left), 56);
  int32_t index = -1;
  for (size_t i = 0; i < dock_->items.size(); ++i)
    if (!dock_->items[i].windows.empty() && dock_->items[i].windows.front() == app.window)
      index = static_cast<int32_t>(i);
  ASSERT_GE(index, 0);
  EXPECT_TRUE(dock_->items[index].running);
  EXPECT_EQ(dock_->items[index].key.rfind(L"run:", 0), 0u);

  // The item under the pointer: the middle of that icon.
  const DockItem& item = dock_->items[index];
  EXPECT_EQ(dock_->HitTest(static_cast<int>(item.iconX + item.iconSize / 2), 130), index);

  app.Close();
  // Wine delivers no destroy events from other processes: the shell's
  // periodic rescan finds the window gone.
  tracker_.RescanNow();
  ASSERT_TRUE(desk::PumpUntil([&] { return AppItems() == appsBefore; }, 5000));
  // The icon fades out in place before it goes.
  EXPECT_EQ(dock_->items.size(), static_cast<size_t>(appsBefore + 3));
  Settle();
  RECT shrunk = RegionBox();
  EXPECT_EQ(shrunk.right - shrunk.left, before.right - before.left);
}

TEST_F(DockWindowTest, MinimizedWindowIsTheMinimizeTarget) {
  MakeDock();
  desk::Helper app;
  ASSERT_TRUE(desk::StartHelper(app, L"app-window Minimo 60", L"QvApp"));
  ASSERT_TRUE(desk::PumpUntil([&] { return tracker_.Find(app.window) != nullptr; }, 5000));
  desk::Command(app.window, desk::kAppMinimize);
  auto minimizedItem = [&] {
    for (const DockItem& i : dock_->items)
      if (i.kind == DockItemKind::MinimizedWindow && i.window == app.window) return true;
    return false;
  };
  ASSERT_TRUE(desk::PumpUntil(minimizedItem, 5000));
  Settle();
  RECT target{};
  ASSERT_TRUE(dock_->GetIconRect(app.window, &target, false));
  RECT wr{};
  GetWindowRect(dock_->hwnd, &wr);
  EXPECT_GE(target.left, wr.left);
  EXPECT_LE(target.right, wr.right);
  EXPECT_GE(target.top, wr.top);
  EXPECT_LE(target.bottom, wr.bottom);
  EXPECT_GT(target.right - target.left, 10);

  // Hidden for a full-screen window: no target, no window.
  dock_->SetFullscreenHidden(true);
  EXPECT_FALSE(IsWindowVisible(dock_->hwnd));
  EXPECT_FALSE(dock_->GetIconRect(app.window, &target, false));
  dock_->SetFullscreenHidden(false);
  EXPECT_TRUE(IsWindowVisible(dock_->hwnd));
}

TEST_F(DockWindowTest, AutohideLeavesAStripAndRevealsFromTheBottomEdge) {
  g_config.Autohide = 1;
  MakeDock();
  Settle();
  EXPECT_EQ(dock_->hidden, 1);
  RECT box = RegionBox();
  EXPECT_EQ(box.top, 140 - 2);  // max(2, 2 × scale) at 96 DPI
  EXPECT_EQ(box.bottom, 140);
  EXPECT_GT(box.right - box.left, 50);

  // A move above the bottom 3 pixels does not count; one at the edge does.
  SendMessageW(dock_->hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(960, 100));
  EXPECT_FALSE(dock_->pointerInside);
  SendMessageW(dock_->hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(960, 139));
  EXPECT_TRUE(dock_->pointerInside);
  Settle();
  EXPECT_EQ(dock_->hidden, 0);
  EXPECT_EQ(RegionBox().bottom, 140);
  EXPECT_LT(RegionBox().top, 140 - 60);
}

TEST_F(DockWindowTest, RenderShowsBarIconsAndRunningDots) {
  MakeDock();
  desk::Helper app;
  ASSERT_TRUE(desk::StartHelper(app, L"app-window Pintura 60", L"QvApp"));
  ASSERT_TRUE(desk::PumpUntil([&] { return tracker_.Find(app.window) != nullptr; }, 5000));
  ASSERT_TRUE(desk::PumpUntil([&] { return AppItems() >= 2; }, 5000));
  Settle();
  // Icons arrive from the loader thread; paint until they are there.
  PresentedImage img;
  for (int i = 0; i < 30; ++i) {
    dock_->dirty = true;
    dock_->Render();
    desk::PumpFor(50);
  }
  dock_->dirty = true;
  dock_->Render();
  ASSERT_TRUE(ReadPresentedPixels(*dock_, img));
  ASSERT_EQ(img.width, dock_->width);
  ASSERT_EQ(img.height, dock_->height);
  std::wstring dir = qvtest::NewTempDir(L"dock");
  EXPECT_TRUE(WritePng(img, dir + L"\\dock.png"));
  // The bar alone over a grey ground, to look at.
  RECT box = RegionBox();
  PresentedImage crop;
  crop.width = box.right - box.left;
  crop.height = box.bottom - box.top;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) {
      uint32_t p = img.At(x, y), a = p >> 24, out = 0xFF000000;
      for (int shift = 0; shift < 24; shift += 8) {
        uint32_t c = (p >> shift) & 0xFF;  // premultiplied
        out |= std::min<uint32_t>(255, c + 0x80 * (255 - a) / 255) << shift;
      }
      crop.pixels.push_back(out);
    }
  EXPECT_TRUE(WritePng(crop, dir + L"\\dock-bar.png"));
  wprintf(L"dock render: %ls\\dock.png\n", dir.c_str());

  // The bar: covered pixels between its ends, clear ones outside it.
  const int midY = static_cast<int>((dock_->barTop + dock_->barBottom) / 2);
  EXPECT_GT(img.At(static_cast<int>(dock_->barLeft) + 3, midY) >> 24, 0u);
  EXPECT_EQ(img.At(static_cast<int>(dock_->barLeft) - 3, midY) >> 24, 0u);
  EXPECT_EQ(img.At(5, 5) >> 24, 0u);

  // The running app's icon square is painted (icon or neutral tile) and its
  // dot sits under it.
  const DockItem* running = nullptr;
  for (const DockItem& i : dock_->items)
    if (i.kind == DockItemKind::App && i.running) running = &i;
  ASSERT_NE(running, nullptr);
  const int cx = static_cast<int>(running->slotX + running->slotWidth / 2);
  const int dotY = static_cast<int>(dock_->barBottom - 0.5f * dock_->padBottom);
  EXPECT_GT(img.At(static_cast<int>(running->iconX + running->iconSize / 2),
                   static_cast<int>(running->iconY + running->iconSize / 2)) >> 24,
            0u);
  const uint32_t bar = img.At(cx + 12, dotY);
  const uint32_t dot = img.At(cx, dotY);
  EXPECT_NE(dot & 0xFFFFFF, bar & 0xFFFFFF) << "the running dot differs from the bar around it";
  // Not-running pins get no dot.
  const DockItem& pin = dock_->items.front();
  ASSERT_FALSE(pin.running);
  const int pinX = static_cast<int>(pin.slotX + pin.slotWidth / 2);
  EXPECT_EQ(img.At(pinX, dotY), img.At(pinX + 12, dotY));

  // The pointer over the pin: it grows to the magnified size, its name shows
  // above it, and the region takes the label in.
  SendMessageW(dock_->hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(pinX, 120));
  Settle();
  EXPECT_EQ(dock_->hoverIndex, 0);
  EXPECT_EQ(dock_->magnify, 1);
  EXPECT_NEAR(dock_->items.front().iconSize, 80, 0.5);
  EXPECT_EQ(dock_->label, L"Bloc de notas");
  EXPECT_LE(RegionBox().top, static_cast<LONG>(dock_->labelRect[1]));
  dock_->dirty = true;
  dock_->Render();
  PresentedImage magnified;
  ASSERT_TRUE(ReadPresentedPixels(*dock_, magnified));
  EXPECT_TRUE(WritePng(magnified, dir + L"\\dock-magnified.png"));
  EXPECT_GT(magnified.At(static_cast<int>((dock_->labelRect[0] + dock_->labelRect[2]) / 2),
                         static_cast<int>(dock_->labelRect[1]) + 2) >> 24,
            0u);
}

}  // namespace

namespace {

bool HasKey(const Dock& d, const std::wstring& key) { return FindItemByKey(d.items, key) >= 0; }

TEST_F(DockWindowTest, RebuildDuringPaintRunsOnceLaterAndNotAfterDestruction) {
  MakeDock();
  // Pins live in the shared settings; every rebuild reads them there.
  g_config.Pinned.push_back(PinnedApp{L"C:\\x\\later.exe", L"", L"c:\\x\\later.exe", L"", L"Luego"});
  dock_->inPaint = true;
  dock_->Rebuild();
  dock_->Rebuild();
  EXPECT_TRUE(dock_->rebuildQueued);
  EXPECT_FALSE(HasKey(*dock_, L"pin:c:\\x\\later.exe"));
  dock_->inPaint = false;
  ASSERT_TRUE(desk::DrainPosted());
  EXPECT_FALSE(dock_->rebuildQueued);
  EXPECT_TRUE(HasKey(*dock_, L"pin:c:\\x\\later.exe"));

  // Queued, then the dock goes away before the closure runs.
  dock_->inPaint = true;
  dock_->Rebuild();
  DropDock();
  ASSERT_TRUE(desk::DrainPosted());  // the posted closure finds the dock gone
}

TEST_F(DockWindowTest, RebuildDuringADragWaitsForItsEnd) {
  MakeDock();
  g_config.Pinned.push_back(PinnedApp{L"C:\\x\\drag.exe", L"", L"c:\\x\\drag.exe", L"", L"Arrastre"});
  dock_->dragging = true;
  dock_->dragIndex = 0;
  dock_->Rebuild();
  ASSERT_TRUE(desk::DrainPosted());
  EXPECT_FALSE(HasKey(*dock_, L"pin:c:\\x\\drag.exe")) << "the order under the drag stays";
  EXPECT_FALSE(dock_->rebuildQueued) << "no posting in a loop while the drag lasts";
  dock_->EndDrag(false);
  EXPECT_TRUE(HasKey(*dock_, L"pin:c:\\x\\drag.exe"));
}

TEST_F(DockWindowTest, AttentionBouncesTheAppsItemsOnly) {
  MakeDock();
  desk::Helper app;
  ASSERT_TRUE(desk::StartHelper(app, L"app-window Aviso 60", L"QvApp"));
  ASSERT_TRUE(desk::PumpUntil([&] { return tracker_.Find(app.window) != nullptr; }, 5000));
  ASSERT_TRUE(desk::PumpUntil([&] { return AppItems() >= 2; }, 5000));
  const std::wstring key = tracker_.Find(app.window)->identity.key;
  dock_->RequestAttention(key, true);
  int bouncing = 0;
  for (const DockItem& i : dock_->items) {
    if (i.appKey == key) {
      EXPECT_TRUE(i.attention);
      EXPECT_GE(i.bounceStart, 0);
      ++bouncing;
    } else {
      EXPECT_FALSE(i.attention);
    }
  }
  EXPECT_EQ(bouncing, 1);
  EXPECT_TRUE(dock_->Animate(NowSeconds(), 0.016f));
  dock_->StopAttention(key);
  for (const DockItem& i : dock_->items) EXPECT_FALSE(i.attention);

  dock_->config.BounceOnAttention = 0;
  dock_->RequestAttention(key, true);
  for (const DockItem& i : dock_->items) EXPECT_FALSE(i.attention);
}

TEST_F(DockWindowTest, ClaimsAndRegistryOrder) {
  MakeDock();
  Dock other;
  ASSERT_TRUE(other.Create(nullptr, L"\\\\.\\DISPLAY1"));
  HMONITOR mine = dock_->monitor;
  ASSERT_NE(mine, nullptr);
  // Both on one monitor: each claims its own; the first enabled takes others.
  EXPECT_TRUE(dock_->ClaimsMonitor(mine));
  HMONITOR elsewhere = reinterpret_cast<HMONITOR>(0x5A5A0);
  EXPECT_TRUE(dock_->ClaimsMonitor(elsewhere));
  EXPECT_FALSE(other.ClaimsMonitor(elsewhere));
  Dock::SortRegistry({&other});
  EXPECT_EQ(Dock::AllDocks().front(), &other);
  EXPECT_TRUE(other.ClaimsMonitor(elsewhere));
  EXPECT_FALSE(dock_->ClaimsMonitor(elsewhere));
  other.config.DockEnabled = 0;
  EXPECT_FALSE(other.ClaimsMonitor(mine));
  EXPECT_TRUE(dock_->ClaimsMonitor(elsewhere));
}

}  // namespace

namespace {

TEST_F(DockWindowTest, SavePinsKeepsDockOrderAndDropsUnpinnedItems) {
  desk::SettingsGuard settings;
  g_config.Pinned.push_back(PinnedApp{L"C:\\x\\Second.exe", L"-n", L"c:\\x\\second.exe", L"", L"Segunda"});
  MakeDock();
  int changed = 0;
  dock_->pinsChanged = [&] { ++changed; };
  ASSERT_EQ(dock_->items[1].key, L"pin:c:\\x\\second.exe");
  // As a reorder would leave them: the second pin first; the first one unpinned.
  std::swap(dock_->items[0], dock_->items[1]);
  dock_->items[1].pinIndex = -1;
  dock_->SavePins();
  ASSERT_EQ(g_config.Pinned.size(), 1u);
  EXPECT_EQ(g_config.Pinned[0].target, L"C:\\x\\Second.exe");
  EXPECT_EQ(g_config.Pinned[0].args, L"-n");
  EXPECT_EQ(g_config.Pinned[0].name, L"Segunda");
  EXPECT_EQ(changed, 0) << "posted, not called inside";
  ASSERT_TRUE(desk::DrainPosted());
  EXPECT_EQ(changed, 1);
  Config reread;
  reread.Load();
  ASSERT_EQ(reread.Pinned.size(), 1u);
  EXPECT_EQ(reread.Pinned[0].exe, L"c:\\x\\second.exe");
}

}  // namespace
