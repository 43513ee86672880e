// The dock's item list: pins, running groups, minimized windows, specials,
// the merge with the previous list and the monitor claims.
#include <gtest/gtest.h>

#include "dock/dock_model.h"

namespace {

HWND H(uintptr_t v) { return reinterpret_cast<HWND>(v); }
HMONITOR M(uintptr_t v) { return reinterpret_cast<HMONITOR>(v); }

// The app key follows the AUMID when there is one and the exe path otherwise, with the case kept
// as given: Win(10, L"C:\\Apps\\Edit.exe") gets exe:C:\Apps\Edit.exe.
DockWindowInfo Win(uintptr_t h, const std::wstring& exe, const std::wstring& aumid = L"",
                   bool minimized = false, uintptr_t monitor = 1, uint64_t activation = 0) {
  DockWindowInfo w;
  w.hwnd = H(h);
  w.title = L"title " + std::to_wstring(h);
  w.exe = exe;
  w.aumid = aumid;
  w.appKey = !aumid.empty() ? L"aumid:" + aumid : L"exe:" + exe;
  w.minimized = minimized;
  w.monitor = M(monitor);
  w.activation = activation;
  return w;
}

DockPin Pin(const std::wstring& target, const std::wstring& exe, const std::wstring& aumid = L"") {
  return DockPin{target, L"", exe, aumid, L"pin " + target};
}

// The callbacks build their text from their arguments alone, so a test can tell from the resulting
// string which path or AUMID was passed in. The trash is off unless a test turns it on.
DockRebuildInput Input() {
  DockRebuildInput in;
  in.showTrash = false;
  in.displayName = [](const std::wstring& exe, const std::wstring&) { return L"name of " + exe; };
  in.iconSource = [](const std::wstring& exe, const std::wstring& aumid) {
    return aumid.empty() ? exe : L"shell:AppsFolder\\" + aumid;
  };
  in.launchTarget = [](const DockWindowInfo& w) { return w.exe; };
  return in;
}

std::vector<std::wstring> Keys(const std::vector<DockItem>& items) {
  std::vector<std::wstring> keys;
  for (const DockItem& i : items) keys.push_back(i.key);
  return keys;
}

TEST(DockModel, DuplicatePinsGetDistinctKeysAndBothShow) {
  DockRebuildInput in = Input();
  // The two targets differ only in case, so both fold to the same key and the second needs the
  // suffix #1 to stay distinct.
  in.pins = {Pin(L"C:\\Apps\\Edit.EXE", L"c:\\apps\\edit.exe"), Pin(L"c:\\apps\\edit.exe", L"c:\\apps\\edit.exe")};
  in.windows = {Win(10, L"C:\\Apps\\Edit.exe")};
  auto items = BuildDockItems(in);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].key, L"pin:c:\\apps\\edit.exe");
  EXPECT_EQ(items[1].key, L"pin:c:\\apps\\edit.exe#1");
  EXPECT_EQ(items[0].pinIndex, 0);
  EXPECT_EQ(items[1].pinIndex, 1);
  // The window goes to the first pin only.
  EXPECT_EQ(items[0].windows.size(), 1u);
  EXPECT_TRUE(items[0].running);
  EXPECT_EQ(items[0].appKey, L"exe:C:\\Apps\\Edit.exe");
  EXPECT_TRUE(items[1].windows.empty());
  // This spelling exists only in the pin's target, which shows that the icon is looked up by
  // target rather than by the pin's exe or the window's path.
  EXPECT_EQ(items[0].iconSource, L"C:\\Apps\\Edit.EXE");
}

TEST(DockModel, PinMatchingByAumidAndExe) {
  struct Case {
    const wchar_t* pinExe;
    const wchar_t* pinAumid;
    const wchar_t* winExe;
    const wchar_t* winAumid;
    bool match;
  } cases[] = {
      {L"c:\\a.exe", L"", L"C:\\A.exe", L"", true},              // exe, case folded
      {L"c:\\a.exe", L"", L"c:\\b.exe", L"", false},
      {L"c:\\a.exe", L"app.one", L"c:\\a.exe", L"App.Two", false},  // both AUMIDs: they decide
      {L"c:\\a.exe", L"app.one", L"c:\\b.exe", L"App.One", true},
      {L"c:\\a.exe", L"app.one", L"c:\\a.exe", L"", true},      // window without AUMID: exe
      {L"c:\\a.exe", L"", L"c:\\a.exe", L"Some.App", true},     // pin without AUMID: exe
      {L"", L"", L"c:\\a.exe", L"", false},                      // nothing to compare
      {L"", L"app.one", L"", L"", false},
  };
  for (const Case& c : cases) {
    // The target t equals no exe or AUMID in the table, so a match can only come from the compared
    // fields.
    DockPin pin = Pin(L"t", c.pinExe, c.pinAumid);
    DockWindowInfo w = Win(1, c.winExe, c.winAumid);
    EXPECT_EQ(PinMatchesWindow(pin, w), c.match) << c.pinExe << " " << c.pinAumid << " / " << c.winExe
                                                   << " " << c.winAumid;
  }
}

TEST(DockModel, RunningAppsGroupByAppKeyMostRecentFirst) {
  DockRebuildInput in = Input();
  // The last argument is the activation value. App a has windows 1, 3 and 4 with values 3, 7 and
  // 0, so highest first gives 3, 1, 4.
  in.windows = {Win(1, L"c:\\a.exe", L"", false, 1, 3), Win(2, L"c:\\b.exe", L"", false, 1, 1),
                Win(3, L"c:\\a.exe", L"", false, 1, 7), Win(4, L"c:\\a.exe", L"", false, 1, 0)};
  auto items = BuildDockItems(in);
  ASSERT_EQ(Keys(items), (std::vector<std::wstring>{L"run:exe:c:\\a.exe", L"run:exe:c:\\b.exe"}));
  EXPECT_EQ(items[0].windows, (std::vector<HWND>{H(3), H(1), H(4)}));
  EXPECT_EQ(items[0].name, L"name of c:\\a.exe");
  EXPECT_EQ(items[0].appKey, L"exe:c:\\a.exe");
  EXPECT_EQ(items[0].pinIndex, -1);
  EXPECT_TRUE(items[0].args.empty());
}

TEST(DockModel, SeparatorOnlyBetweenAppsAndTheRightPart) {
  DockRebuildInput in = Input();
  in.showTrash = true;
  EXPECT_EQ(Keys(BuildDockItems(in)), (std::vector<std::wstring>{L"trash"}));
  in.pins = {Pin(L"c:\\a.exe", L"c:\\a.exe")};
  auto items = BuildDockItems(in);
  EXPECT_EQ(Keys(items), (std::vector<std::wstring>{L"pin:c:\\a.exe", L"sep", L"trash"}));
  EXPECT_EQ(items[1].kind, DockItemKind::Separator);
  EXPECT_EQ(items[2].name, L"Papelera");
  EXPECT_EQ(items[2].iconSource, kTrashIconSource);
  // Without the trash the right part is empty, so the separator goes as well.
  in.showTrash = false;
  EXPECT_EQ(Keys(BuildDockItems(in)), (std::vector<std::wstring>{L"pin:c:\\a.exe"}));
}

TEST(DockModel, MinimizedWindowsAndPluginItemsOnTheRight) {
  DockRebuildInput in = Input();
  in.showTrash = true;
  in.windows = {Win(0x10, L"c:\\a.exe", L"", true), Win(0x20, L"c:\\b.exe")};
  DockPluginInfo p;
  p.pluginId = L"weather";
  p.itemId = L"now";
  p.name = L"Tiempo";
  p.glyph = L"*";
  in.plugins = {p};
  auto items = BuildDockItems(in);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].key, L"run:exe:c:\\a.exe");  // a minimized window still belongs to its group
  EXPECT_EQ(items[1].key, L"run:exe:c:\\b.exe");
  EXPECT_EQ(items[2].key, L"sep");
  EXPECT_EQ(items[3].key, L"plug:weather:now");
  EXPECT_EQ(items[3].kind, DockItemKind::PluginItem);
  EXPECT_EQ(items[4].kind, DockItemKind::MinimizedWindow);
  EXPECT_EQ(items[4].window, H(0x10));
  EXPECT_EQ(items[4].name, L"title 16");
  EXPECT_TRUE(items[4].appKey.empty());
  wchar_t key[40];
  // How %p prints a pointer depends on the C runtime, so the expected key is formatted the same
  // way instead of being written out.
  swprintf(key, 40, L"min:%p", reinterpret_cast<void*>(0x10));
  EXPECT_EQ(items[4].key, key);
  EXPECT_EQ(items[5].key, L"trash");

  in.minimizeToAppIcon = true;
  for (const DockItem& i : BuildDockItems(in)) EXPECT_NE(i.kind, DockItemKind::MinimizedWindow);
}

TEST(DockModel, PerMonitorAppsWithThreeDocksOneDisabled) {
  // Only the addresses matter here: each one identifies a dock, and the values are never read.
  int a = 0, b = 0, c = 0;
  // Dock a on monitor 1, b (disabled) on monitor 2, c on monitor 3.
  std::vector<DockClaimInfo> docks = {{&a, true, M(1)}, {&b, false, M(2)}, {&c, true, M(3)}};
  EXPECT_TRUE(ClaimsMonitorIn(docks, &a, M(1)));
  EXPECT_FALSE(ClaimsMonitorIn(docks, &a, M(3)));
  EXPECT_TRUE(ClaimsMonitorIn(docks, &a, M(2)));   // the first enabled dock takes the orphan
  EXPECT_FALSE(ClaimsMonitorIn(docks, &c, M(2)));
  EXPECT_FALSE(ClaimsMonitorIn(docks, &b, M(2)));  // a disabled dock claims nothing
  EXPECT_TRUE(ClaimsMonitorIn(docks, &c, M(3)));
  EXPECT_FALSE(ClaimsMonitorIn(docks, &c, M(1)));

  DockRebuildInput in = Input();
  in.hasMonitor = true;
  in.windows = {Win(1, L"c:\\one.exe", L"", false, 1), Win(2, L"c:\\two.exe", L"", false, 2),
                Win(3, L"c:\\three.exe", L"", false, 3), Win(4, L"c:\\four.exe", L"", true, 3)};
  auto claimsFor = [&](const void* self) {
    // self is copied because the parameter ends with the call, while docks is referenced and has
    // to outlive the last use of in.claims.
    return [&docks, self](HMONITOR m) { return ClaimsMonitorIn(docks, self, m); };
  };
  in.claims = claimsFor(&a);
  EXPECT_EQ(Keys(BuildDockItems(in)),
            (std::vector<std::wstring>{L"run:exe:c:\\one.exe", L"run:exe:c:\\two.exe"}));
  in.claims = claimsFor(&c);
  auto onC = BuildDockItems(in);
  // Two app groups, the separator and the minimized window: four.exe counts twice, once as a group
  // and once on the right.
  ASSERT_EQ(onC.size(), 4u);
  EXPECT_EQ(onC[0].key, L"run:exe:c:\\three.exe");
  EXPECT_EQ(onC[1].key, L"run:exe:c:\\four.exe");
  EXPECT_EQ(onC[3].kind, DockItemKind::MinimizedWindow);

  // Without per-monitor apps every dock lists every app, but minimized
  // windows stay on the dock of their monitor.
  in.perMonitorApps = false;
  in.claims = claimsFor(&a);
  auto all = BuildDockItems(in);
  // The four are the app groups alone. The minimized window is on monitor 3, which dock a does not
  // claim, so there is neither an item for it nor a separator.
  EXPECT_EQ(all.size(), 4u);
  for (const DockItem& i : all) EXPECT_NE(i.kind, DockItemKind::MinimizedWindow);
}

TEST(DockModel, PinsClaimWindowsOnEveryMonitor) {
  DockRebuildInput in = Input();
  in.hasMonitor = true;
  // Only monitor 1 is claimed and the window is on monitor 2. An unpinned app would be left out,
  // but the pin takes its window anyway.
  in.claims = [](HMONITOR m) { return m == M(1); };
  in.pins = {Pin(L"c:\\a.exe", L"c:\\a.exe")};
  in.windows = {Win(1, L"c:\\a.exe", L"", false, 2)};
  auto items = BuildDockItems(in);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].running);
}

TEST(DockModel, CustomIconsAndDropPlaceholder) {
  DockRebuildInput in = Input();
  in.pins = {Pin(L"c:\\a.exe", L"c:\\a.exe"), Pin(L"c:\\b.exe", L"c:\\b.exe")};
  in.customIcon = [](const DockItem& item) {
    return DockItemIconKey(item) == L"c:\\b.exe" ? std::wstring(L"c:\\icons\\b.png") : std::wstring();
  };
  // The gap lies past the two pins, so the placeholder goes after the last one.
  in.dropGap = 7;
  auto items = BuildDockItems(in);
  ASSERT_EQ(Keys(items), (std::vector<std::wstring>{L"pin:c:\\a.exe", L"pin:c:\\b.exe", L"drop:placeholder"}));
  EXPECT_EQ(items[0].iconSource, L"c:\\a.exe");
  EXPECT_EQ(items[1].iconSource, L"c:\\icons\\b.png");
  EXPECT_TRUE(items[2].iconSource.empty());
  in.dropGap = 1;
  EXPECT_EQ(BuildDockItems(in)[1].key, L"drop:placeholder");
}

TEST(DockModel, IconKeyPrefersExeThenAumidThenTarget) {
  DockItem item;
  // The fields are filled from the weakest to the strongest, so each new one has to override those
  // already set. The results are also lower-cased, which lets keys match regardless of path case.
  item.target = L"Shell:AppsFolder\\X";
  EXPECT_EQ(DockItemIconKey(item), L"shell:appsfolder\\x");
  item.aumid = L"Some.App";
  EXPECT_EQ(DockItemIconKey(item), L"some.app");
  item.exe = L"C:\\X.exe";
  EXPECT_EQ(DockItemIconKey(item), L"c:\\x.exe");
}

// A target opacity of 1 marks an item that stays; opacity is the value shown now and can be lower
// while it fades.
DockItem Item(const std::wstring& key, float opacity = 1) {
  DockItem i;
  i.key = key;
  i.opacity = opacity;
  i.targetOpacity = 1;
  return i;
}

TEST(DockModel, MergeKeepsStateAndFadesNewItemsIn) {
  std::vector<DockItem> prev = {Item(L"a"), Item(L"b")};
  prev[1].bounceStart = 5;
  prev[1].attention = true;
  prev[1].attentionUntil = 6.86;
  prev[1].launching = true;
  prev[1].launchTime = 4;
  prev[1].thumbnail = reinterpret_cast<HTHUMBNAIL>(0x77);
  std::vector<DockItem> next = {Item(L"a"), Item(L"b"), Item(L"c")};
  // The 0.5 appears in no expected value, so the opacities checked below must come from the merge:
  // a keeps its 1, while c, absent from the previous list, starts at 0 and fades in.
  for (auto& i : next) i.opacity = 0.5f;
  auto merged = MergeDockItems(prev, next, L"");
  ASSERT_EQ(Keys(merged), (std::vector<std::wstring>{L"a", L"b", L"c"}));
  EXPECT_EQ(merged[0].opacity, 1);
  EXPECT_EQ(merged[1].bounceStart, 5);
  EXPECT_TRUE(merged[1].attention);
  EXPECT_EQ(merged[1].attentionUntil, 6.86);
  EXPECT_TRUE(merged[1].launching);
  EXPECT_EQ(merged[1].launchTime, 4);
  EXPECT_EQ(merged[1].thumbnail, reinterpret_cast<HTHUMBNAIL>(0x77));
  // With the handle cleared in the old list, only the merged item is left to release it.
  EXPECT_EQ(prev[1].thumbnail, nullptr);  // handed over
  EXPECT_EQ(merged[2].opacity, 0);
  for (auto& i : merged) EXPECT_EQ(i.targetOpacity, 1);

  // The launching flag ends once the app runs.
  std::vector<DockItem> again = {Item(L"a"), Item(L"b"), Item(L"c")};
  // b still carries launching from the first merge; running on the new item is what ends it.
  again[1].running = true;
  auto merged2 = MergeDockItems(merged, again, L"");
  EXPECT_FALSE(merged2[1].launching);
}

TEST(DockModel, VanishingItemsKeepTheirNeighbours) {
  std::vector<DockItem> prev = {Item(L"a"), Item(L"b"), Item(L"c"), Item(L"d")};
  prev[1].windows = {H(1)};
  prev[1].running = true;
  // b and c are missing from the new list. They are kept after a with target 0 and their current
  // opacity, so they fade out in place.
  auto merged = MergeDockItems(prev, {Item(L"a"), Item(L"d")}, L"");
  ASSERT_EQ(Keys(merged), (std::vector<std::wstring>{L"a", L"b", L"c", L"d"}));
  EXPECT_EQ(merged[1].targetOpacity, 0);
  EXPECT_EQ(merged[1].opacity, 1);
  // A fading item keeps no windows, so code that reads its list no longer sees handles of windows
  // that may be gone.
  EXPECT_TRUE(merged[1].windows.empty());
  EXPECT_FALSE(merged[1].running);
  EXPECT_EQ(merged[2].targetOpacity, 0);

  // A rebuild during the fade keeps the fading item after the same neighbour,
  // even when a new item arrived in front.
  merged[1].opacity = 0.4f;
  // The anchor is the neighbour's key, not the index: x shifts a to index 1, so b moves from index
  // 1 to 2, and c follows b.
  auto again = MergeDockItems(merged, {Item(L"x"), Item(L"a"), Item(L"d")}, L"");
  ASSERT_EQ(Keys(again), (std::vector<std::wstring>{L"x", L"a", L"b", L"c", L"d"}));
  EXPECT_FLOAT_EQ(again[2].opacity, 0.4f);
  EXPECT_EQ(again[2].targetOpacity, 0);

  // The first item vanishing goes to the front.
  auto front = MergeDockItems(again, {Item(L"a")}, L"");
  // x had nothing before it in the previous list, so there is no neighbour to follow and it is put
  // first.
  EXPECT_EQ(front.front().key, L"x");
  EXPECT_EQ(front.front().targetOpacity, 0);
}

TEST(DockModel, DraggedItemNeverLingers) {
  std::vector<DockItem> prev = {Item(L"a"), Item(L"b")};
  // The last argument is the key of the dragged item. Without it b would stay with target 0, as in
  // the test above.
  auto merged = MergeDockItems(prev, {Item(L"a")}, L"b");
  EXPECT_EQ(Keys(merged), (std::vector<std::wstring>{L"a"}));
}

TEST(DockModel, RemoveFaded) {
  std::vector<DockItem> items = {Item(L"a"), Item(L"b", 0.5f), Item(L"c", 0)};
  items[1].targetOpacity = 0;
  items[2].targetOpacity = 0;
  // With false, an item goes only when its opacity and its target are both 0, so b at 0.5 remains.
  auto removed = RemoveFadedItems(items, false);
  EXPECT_EQ(Keys(items), (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(Keys(removed), (std::vector<std::wstring>{L"c"}));
  // With true the current opacity no longer counts: b goes at 0.5 because its target is 0, while a
  // with target 1 stays.
  removed = RemoveFadedItems(items, true);
  EXPECT_EQ(Keys(items), (std::vector<std::wstring>{L"a"}));
  EXPECT_EQ(FindItemByKey(items, L"a"), 0);
  EXPECT_EQ(FindItemByKey(items, L"b"), -1);
}

TEST(DockModel, SortRegistryKeepsUnlistedDocksAtTheEnd) {
  int a, b, c, d;
  std::vector<const void*> reg = {&a, &b, &c};
  // d is in the wanted order but not registered, so it is not added; b is registered but not
  // listed, so it follows the listed ones.
  EXPECT_EQ(SortedRegistry(reg, {&c, &d, &a}), (std::vector<const void*>{&c, &a, &b}));
  EXPECT_EQ(SortedRegistry(reg, {}), reg);
}

TEST(DockModel, RebuildDeferredWhilePaintingOrDragging) {
  EXPECT_EQ(DecideRebuild(false, false, false), RebuildGate::RunNow);
  EXPECT_EQ(DecideRebuild(true, false, false), RebuildGate::PostLater);
  // With the second and third flags both set PostLater wins; the third flag alone gives AfterDrag.
  EXPECT_EQ(DecideRebuild(false, true, true), RebuildGate::PostLater);
  EXPECT_EQ(DecideRebuild(false, false, true), RebuildGate::AfterDrag);
}

}  // namespace
