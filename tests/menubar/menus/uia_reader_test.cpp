// The UI Automation menu reader's rules over a fake tree and a fake clock:
// the cache, the breadth-first search for menu bars and its limits, the
// titles, the slow list and opening a title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menubar/menus/uia_menus.h"
#include "uia_fake.h"

namespace {

using namespace uiatest;
using Titles = std::vector<std::wstring>;

const std::wstring kApp = L"c:\\program files\\app\\app.exe";
const std::wstring kOther = L"c:\\tools\\other.exe";

Titles Items(int from, int to) {
  Titles t;
  for (int i = from; i <= to; ++i) t.push_back(L"Item" + std::to_wstring(i));
  return t;
}

struct UiaReaderTest : ::testing::Test {
  FakeSystem fake;
  FakeTree& tree = *fake.tree;
  UiaReader reader{fake.Env()};

  // A window whose element holds a pane with a menu bar of n items.
  HWND AppWindow(int n, int items = 3, const std::wstring& path = kApp) {
    HWND w = fake.Open(n, path);
    const int root = tree.Window(w);
    const int pane = tree.Add(root, kPane);
    tree.Add(pane, kButton);
    tree.MenuBarWith(root, items);
    return w;
  }
  void TearDown() override {
    reader.Shutdown();
    EXPECT_EQ(tree.Live(), 0u) << "every element given back";
    EXPECT_EQ(tree.badReleases, 0);
  }
};

TEST(UiaCacheTest, PruneDropsOldAndClosedEntriesAndKeepsTheOrder) {
  HWND a = reinterpret_cast<HWND>(0x10), b = reinterpret_cast<HWND>(0x20), c = reinterpret_cast<HWND>(0x30),
       d = reinterpret_cast<HWND>(0x40);
  std::vector<UiaCacheEntry> cache;
  UiaCache::Add(cache, a, {L"Archivo"}, 1000);
  UiaCache::Add(cache, b, {}, 5000);
  UiaCache::Add(cache, c, {L"Ver"}, 9000);
  UiaCache::Add(cache, d, {L"Ayuda"}, 9000);
  // At 125 000 ms: a is 124 s old, b exactly 120 s (kept), c closed.
  UiaCache::Prune(cache, 125000, [&](HWND w) { return w != c; });
  ASSERT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache[0].window, b);
  EXPECT_EQ(cache[1].window, d);
  ASSERT_NE(UiaCache::Find(cache, d), nullptr);
  EXPECT_EQ(UiaCache::Find(cache, d)->titles, Titles{L"Ayuda"});
  EXPECT_EQ(UiaCache::Find(cache, a), nullptr);
  // An empty list is an answer too.
  ASSERT_NE(UiaCache::Find(cache, b), nullptr);
  EXPECT_TRUE(UiaCache::Find(cache, b)->titles.empty());
}

TEST_F(UiaReaderTest, AnswersFromTheCacheForUpTo120Seconds) {
  HWND w = AppWindow(1);
  EXPECT_EQ(reader.Request(w), Items(1, 3));
  const int calls = tree.Calls();
  tree.clock += 119000;
  EXPECT_EQ(reader.Request(w), Items(1, 3));
  EXPECT_EQ(tree.Calls(), calls) << "no UI Automation call for a cached window";
  // The entry keeps its first time: two more seconds make it 121 s old.
  tree.clock += 2000;
  EXPECT_EQ(reader.Request(w), Items(1, 3));
  EXPECT_GT(tree.Calls(), calls);
  ASSERT_EQ(reader.Cache().size(), 1u);
  EXPECT_EQ(reader.Cache()[0].timeMs, 121000u);
}

TEST_F(UiaReaderTest, AClosedWindowLeavesTheCacheAtTheNextRequest) {
  HWND a = AppWindow(1), b = AppWindow(2);
  reader.Request(a);
  reader.Request(b);
  ASSERT_EQ(reader.Cache().size(), 2u);
  fake.Close(a);
  const int calls = tree.Calls();
  reader.Request(b);
  EXPECT_EQ(tree.Calls(), calls);
  ASSERT_EQ(reader.Cache().size(), 1u);
  EXPECT_EQ(reader.Cache()[0].window, b);
  // A window that closed before its read gives nothing, and is cached so.
  fake.Close(b);
  EXPECT_TRUE(reader.Request(b).empty());
}

TEST_F(UiaReaderTest, MenuBarsAndTheirTitles) {
  struct Case {
    const char* what;
    std::function<void(FakeTree&, int root)> build;
    Titles want;
  };
  const std::vector<Case> cases = {
      {"only the system menu bar",
       [](FakeTree& t, int root) {
         t.MenuBarWith(root, 3, L"SystemMenuBar");
       },
       {}},
      {"the system menu bar on level 1, the application's on level 2",
       [](FakeTree& t, int root) {
         t.MenuBarWith(root, 2, L"SystemMenuBar");
         const int pane = t.Add(root, kPane);
         const int bar = t.Add(pane, kMenuBar, L"", L"MenuBar");
         t.Add(bar, kMenuItem, L"&Archivo");
         t.Add(bar, kMenuItem, L"&Edición\tCtrl+E");
       },
       {L"Archivo", L"Edición"}},
      {"35 items give 30 titles",
       [](FakeTree& t, int root) { t.MenuBarWith(root, 35); },
       Items(1, 30)},
      {"items without a name and other children are skipped",
       [](FakeTree& t, int root) {
         const int bar = t.Add(root, kMenuBar);
         t.Add(bar, kMenuItem, L"Archivo");
         t.Add(bar, kMenuItem, L"");
         t.Add(bar, kButton, L"Cerrar");
         t.Add(bar, kMenuItem, L"Ver");
       },
       {L"Archivo", L"Ver"}},
      {"the first menu bar with titles wins",
       [](FakeTree& t, int root) {
         const int empty = t.Add(root, kMenuBar);
         t.Add(empty, kMenuItem, L"");
         t.MenuBarWith(root, 2);
         t.Add(root, kMenuBar);
       },
       Items(1, 2)},
      {"a menu bar on level 3 is found",
       [](FakeTree& t, int root) {
         const int a = t.Add(root, kPane);
         const int b = t.Add(a, kPane);
         t.MenuBarWith(b, 1);
       },
       Items(1, 1)},
      {"one on level 4 is not",
       [](FakeTree& t, int root) {
         const int a = t.Add(root, kPane);
         const int b = t.Add(a, kPane);
         const int c = t.Add(b, kPane);
         t.MenuBarWith(c, 1);
       },
       {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    HWND w = fake.Open(++n, kApp);
    c.build(tree, tree.Window(w));
    EXPECT_EQ(reader.ReadMenus(w), c.want) << c.what;
    EXPECT_EQ(reader.HeldElements(), c.want.size()) << c.what;
    EXPECT_EQ(tree.Live(), c.want.size()) << c.what << ": only the titles' elements are held";
    EXPECT_EQ(reader.CurrentWindow(), w) << c.what;
  }
  EXPECT_EQ(fake.Lines(L"uia read start window "), n);
  EXPECT_EQ(fake.Lines(L"uia read done: 0 menu titles"), 2);
}

TEST_F(UiaReaderTest, TheSearchStopsAfterTheLevelWithMenuBarsAndAt120Elements) {
  // A menu bar on level 1 beside a pane: the pane's children are never
  // visited, though one of them is a menu bar too.
  HWND w = fake.Open(1, kApp);
  int root = tree.Window(w);
  const int pane = tree.Add(root, kPane);
  tree.MenuBarWith(pane, 2);
  tree.Add(root, kMenuBar, L"", L"first");
  tree.Add(static_cast<int>(tree.nodes.size()) - 1, kMenuItem, L"Archivo");
  EXPECT_EQ(reader.ReadMenus(w), Titles{L"Archivo"});
  EXPECT_EQ(fake.Lines(L"uia read done: 1 menu titles, 2 elements visited"), 1);

  // 200 panes on level 1 and the menu bar last: 120 are visited, no more.
  HWND wide = fake.Open(2, kApp);
  root = tree.Window(wide);
  for (int i = 0; i < 200; ++i) tree.Add(root, kPane);
  tree.MenuBarWith(root, 1);
  EXPECT_TRUE(reader.ReadMenus(wide).empty());
  EXPECT_EQ(fake.Lines(L"uia read done: 0 menu titles, 120 elements visited"), 1);

  // Level 2 reaches the limit in the middle of the second parent's children.
  HWND deep = fake.Open(3, kApp);
  root = tree.Window(deep);
  const int a = tree.Add(root, kPane), b = tree.Add(root, kPane);
  for (int i = 0; i < 100; ++i) tree.Add(a, kPane);
  for (int i = 0; i < 100; ++i) tree.Add(b, kPane);
  tree.MenuBarWith(b, 1);
  EXPECT_TRUE(reader.ReadMenus(deep).empty());
  EXPECT_EQ(fake.Lines(L"uia read done: 0 menu titles, 120 elements visited"), 2);

  // An empty window ends the search at once.
  HWND bare = fake.Open(4, kApp);
  tree.Window(bare);
  EXPECT_TRUE(reader.ReadMenus(bare).empty());
  EXPECT_EQ(fake.Lines(L"uia read done: 0 menu titles, 0 elements visited"), 1);
}

TEST_F(UiaReaderTest, ASearchOver400MsListsTheProgramAsSlow) {
  HWND w = AppWindow(1);
  HWND sibling = AppWindow(2);
  tree.callCost = 150;  // the third call of the search crosses 400 ms
  EXPECT_TRUE(reader.Request(w).empty());
  EXPECT_EQ(fake.Lines(L"uia read TOO SLOW ("), 1);
  const std::vector<std::wstring> log = fake.Log();
  EXPECT_NE(log.back().find(L" elements) -> skipping " + kApp + L" from now on"), std::wstring::npos) << log.back();
  EXPECT_EQ(reader.SlowList(), std::vector<std::wstring>{kApp});
  EXPECT_EQ(reader.CurrentWindow(), nullptr);
  EXPECT_EQ(reader.HeldElements(), 0u);

  // Any window of that program is skipped from now on, without a call.
  tree.callCost = 0;
  const int calls = tree.Calls();
  EXPECT_TRUE(reader.Request(sibling).empty());
  EXPECT_EQ(tree.Calls(), calls);
  EXPECT_EQ(fake.Log().back(), L"uia skip (slow app) " + kApp);
  // Another program is still read.
  HWND other = AppWindow(3, 2, kOther);
  EXPECT_EQ(reader.Request(other), Items(1, 2));
}

TEST_F(UiaReaderTest, AWindowWithoutAnImagePathIsNeverListed) {
  HWND w = AppWindow(1, 3, L"");
  tree.callCost = 150;
  EXPECT_TRUE(reader.ReadMenus(w).empty());
  EXPECT_EQ(fake.Lines(L"uia read TOO SLOW"), 1);
  EXPECT_TRUE(reader.SlowList().empty());
  tree.callCost = 0;
  EXPECT_EQ(reader.ReadMenus(w), Items(1, 3));
  EXPECT_EQ(fake.Lines(L"uia skip"), 0);
}

TEST_F(UiaReaderTest, ASlowReadWithAFastSearchDeliversAndListsTheProgram) {
  HWND w = AppWindow(1, 3);
  tree.nameCost = 200;  // the titles take 600 ms, the search none
  EXPECT_EQ(reader.Request(w), Items(1, 3));
  EXPECT_EQ(fake.Lines(L"uia read TOO SLOW"), 0);
  EXPECT_EQ(fake.Lines(L"uia read done: 3 menu titles, 2 elements visited, 600 ms"), 1);
  EXPECT_EQ(reader.SlowList(), std::vector<std::wstring>{kApp});
  EXPECT_EQ(reader.CurrentWindow(), w);
}

TEST_F(UiaReaderTest, OpeningATitle) {
  HWND a = AppWindow(1, 3), b = AppWindow(2, 2);
  const int firstItemOfA = 4;  // root, pane, button, bar, then the items
  ASSERT_EQ(tree.nodes[firstItemOfA].name, L"Item1");
  reader.Request(a);
  reader.Request(b);
  ASSERT_EQ(reader.CurrentWindow(), b);

  // Out of range: nothing at all.
  const int calls = tree.Calls();
  reader.Open(b, -1);
  reader.Open(b, 2);
  EXPECT_EQ(tree.Calls(), calls);

  // A (cached) window other than the last read is read again for its elements.
  reader.Open(a, 1);
  EXPECT_EQ(reader.CurrentWindow(), a);
  EXPECT_EQ(tree.expanded, std::vector<int>{firstItemOfA + 1});
  EXPECT_TRUE(tree.invoked.empty());

  // An item that only offers the invoke pattern is invoked.
  tree.nodes[firstItemOfA + 2].expand = false;
  tree.nodes[firstItemOfA + 2].invoke = true;
  reader.Open(a, 2);
  EXPECT_EQ(tree.invoked, std::vector<int>{firstItemOfA + 2});
  EXPECT_EQ(tree.expanded.size(), 1u);
  // One with neither is left alone.
  tree.nodes[firstItemOfA].expand = false;
  reader.Open(a, 0);
  EXPECT_EQ(tree.expanded.size(), 1u);
  EXPECT_EQ(tree.invoked.size(), 1u);
}

TEST_F(UiaReaderTest, WithoutUiAutomationEveryReadGivesNothing) {
  tree.failCreate = true;
  HWND a = AppWindow(1), b = AppWindow(2);
  EXPECT_TRUE(reader.Request(a).empty());
  EXPECT_TRUE(reader.Request(b).empty());
  EXPECT_EQ(tree.created, 2) << "the client is tried again on the next read";
  EXPECT_EQ(tree.Calls(), 0);
  reader.Open(a, 0);
  EXPECT_TRUE(tree.expanded.empty());
  EXPECT_EQ(fake.Lines(L"uia read start"), 0);
  // Once it can be made, it is made once and kept.
  tree.failCreate = false;
  HWND c = AppWindow(3);
  EXPECT_EQ(reader.Request(c), Items(1, 3));
  reader.Open(a, 0);
  EXPECT_EQ(tree.created, 4);
  EXPECT_EQ(tree.expanded.size(), 1u);
}

}  // namespace
