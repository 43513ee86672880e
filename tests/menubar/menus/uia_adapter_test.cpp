// The COM adapter of the UI Automation reader over stand-in COM objects laid
// out as the declared interfaces: the slots it calls, and that every
// element, walker and pattern reference it takes is given back.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "menubar/menus/uia_menus.h"
#include "platform/uia.h"

namespace {

using namespace UiaApi;

// The stand-in world: a tree of nodes and counts of live objects.
struct World {
  // parent is an index into nodes, -1 for the window's own element. Children are found by scanning
  // for that index, so siblings come in the order they were added.
  struct Node {
    int parent;
    int type;
    std::wstring name, id;
    bool expand, invoke;
  };
  std::vector<Node> nodes;
  int live = 0;  // COM objects alive besides the automation object
  bool walkerFails = false;
  std::vector<int> expanded, invoked;
  HWND window = reinterpret_cast<HWND>(0x1230);
  // Returns the new node's index. Keep the index and not a reference, since a later Add may move
  // the vector. Menu items start out expandable and not invocable.
  int Add(int parent, int type, const std::wstring& name = L"", const std::wstring& id = L"") {
    nodes.push_back(Node{parent, type, name, id, type == kMenuItemControlTypeId, false});
    return static_cast<int>(nodes.size()) - 1;
  }
};
// The vtable slots are plain function pointers with no room for captured state, so they reach the
// test's world through here. It must stay set while counted objects are alive.
World* g_world = nullptr;

// Reference counting shared by every stand-in object.
template <class Object>
ULONG STDMETHODCALLTYPE AddRefOf(Object* self) {
  return static_cast<ULONG>(++self->refs);
}
template <class Object>
ULONG STDMETHODCALLTYPE ReleaseOf(Object* self) {
  // Kept in a local because self is gone after the delete. Counted objects lower live here,
  // matching the step up where they were made.
  const LONG left = --self->refs;
  if (left == 0) {
    if (self->counted) --g_world->live;
    delete self;
  }
  return static_cast<ULONG>(left);
}
template <class Self>
HRESULT STDMETHODCALLTYPE NoInterface(Self*, REFIID, void** out) {
  *out = nullptr;
  return E_NOINTERFACE;
}

// lpVtbl must come first, since a COM caller reads the table pointer from the start of the object.
// It is untyped because one struct serves both the expand and the invoke pattern.
struct Pattern {
  const void* lpVtbl;
  LONG refs = 1;
  bool counted = true;
  int node;
};

HRESULT STDMETHODCALLTYPE DoExpand(IUIAutomationExpandCollapsePattern* self) {
  g_world->expanded.push_back(reinterpret_cast<Pattern*>(self)->node);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE DoInvoke(IUIAutomationInvokePattern* self) {
  g_world->invoked.push_back(reinterpret_cast<Pattern*>(self)->node);
  return S_OK;
}

const IUIAutomationExpandCollapsePatternVtbl* ExpandVtbl() {
  // Built once and shared by all patterns of this kind. Slots not assigned stay null, so a call
  // through an unexpected one crashes instead of passing unseen.
  static IUIAutomationExpandCollapsePatternVtbl v = [] {
    IUIAutomationExpandCollapsePatternVtbl t{};
    t.QueryInterface = NoInterface<IUIAutomationExpandCollapsePattern>;
    t.AddRef = [](IUIAutomationExpandCollapsePattern* s) { return AddRefOf(reinterpret_cast<Pattern*>(s)); };
    t.Release = [](IUIAutomationExpandCollapsePattern* s) { return ReleaseOf(reinterpret_cast<Pattern*>(s)); };
    t.Expand = DoExpand;
    return t;
  }();
  return &v;
}
const IUIAutomationInvokePatternVtbl* InvokeVtbl() {
  static IUIAutomationInvokePatternVtbl v = [] {
    IUIAutomationInvokePatternVtbl t{};
    t.QueryInterface = NoInterface<IUIAutomationInvokePattern>;
    t.AddRef = [](IUIAutomationInvokePattern* s) { return AddRefOf(reinterpret_cast<Pattern*>(s)); };
    t.Release = [](IUIAutomationInvokePattern* s) { return ReleaseOf(reinterpret_cast<Pattern*>(s)); };
    t.Invoke = DoInvoke;
    return t;
  }();
  return &v;
}

// One handed-out reference to a node, not the node itself: asking for the same node twice gives
// two objects, each counted in live and each needing its own Release.
struct Element {
  const IUIAutomationElementVtbl* lpVtbl;
  LONG refs = 1;
  bool counted = true;
  int node;
};
Element* Of(IUIAutomationElement* e) { return reinterpret_cast<Element*>(e); }
IUIAutomationElement* NewElement(int node);

const IUIAutomationElementVtbl* ElementVtbl() {
  static IUIAutomationElementVtbl v = [] {
    IUIAutomationElementVtbl t{};
    t.QueryInterface = NoInterface<IUIAutomationElement>;
    t.AddRef = [](IUIAutomationElement* s) { return AddRefOf(Of(s)); };
    t.Release = [](IUIAutomationElement* s) { return ReleaseOf(Of(s)); };
    t.get_CurrentControlType = [](IUIAutomationElement* s, ControlTypeId* out) {
      *out = g_world->nodes[Of(s)->node].type;
      return S_OK;
    };
    t.get_CurrentName = [](IUIAutomationElement* s, BSTR* out) {
      const std::wstring& name = g_world->nodes[Of(s)->node].name;
      // A missing name: S_OK and no string, as providers may answer.
      *out = name.empty() ? nullptr : SysAllocString(name.c_str());
      return S_OK;
    };
    // Unlike the name, an empty id comes back as an empty string and not as null. The caller owns
    // the BSTR; live does not count strings.
    t.get_CurrentAutomationId = [](IUIAutomationElement* s, BSTR* out) {
      *out = SysAllocString(g_world->nodes[Of(s)->node].id.c_str());
      return S_OK;
    };
    // A pattern is made when the pattern id, the node's flag and the interface id agree; the
    // caller then owns its one reference.
    t.GetCurrentPatternAs = [](IUIAutomationElement* s, PatternId id, REFIID iid, void** out) -> HRESULT {
      *out = nullptr;
      const World::Node& n = g_world->nodes[Of(s)->node];
      // An unsupported pattern: S_OK and null, as UI Automation answers.
      if (id == kExpandCollapsePatternId && n.expand && IsEqualIID(iid, kIidIUIAutomationExpandCollapsePattern)) {
        *out = new Pattern{ExpandVtbl(), 1, true, Of(s)->node};
      } else if (id == kInvokePatternId && n.invoke && IsEqualIID(iid, kIidIUIAutomationInvokePattern)) {
        *out = new Pattern{InvokeVtbl(), 1, true, Of(s)->node};
      }
      if (*out) ++g_world->live;
      return S_OK;
    };
    return t;
  }();
  return &v;
}

IUIAutomationElement* NewElement(int node) {
  ++g_world->live;
  return reinterpret_cast<IUIAutomationElement*>(new Element{ElementVtbl(), 1, true, node});
}

struct Walker {
  const IUIAutomationTreeWalkerVtbl* lpVtbl;
  LONG refs = 1;
  bool counted = true;
};

const IUIAutomationTreeWalkerVtbl* WalkerVtbl() {
  static IUIAutomationTreeWalkerVtbl v = [] {
    IUIAutomationTreeWalkerVtbl t{};
    t.QueryInterface = NoInterface<IUIAutomationTreeWalker>;
    t.AddRef = [](IUIAutomationTreeWalker* s) { return AddRefOf(reinterpret_cast<Walker*>(s)); };
    t.Release = [](IUIAutomationTreeWalker* s) { return ReleaseOf(reinterpret_cast<Walker*>(s)); };
    t.GetFirstChildElement = [](IUIAutomationTreeWalker*, IUIAutomationElement* e, IUIAutomationElement** out) {
      *out = nullptr;
      const int p = Of(e)->node;
      for (size_t i = 0; i < g_world->nodes.size(); ++i)
        if (g_world->nodes[i].parent == p) {
          *out = NewElement(static_cast<int>(i));
          break;
        }
      return S_OK;
    };
    t.GetNextSiblingElement = [](IUIAutomationTreeWalker*, IUIAutomationElement* e, IUIAutomationElement** out) {
      *out = nullptr;
      const int n = Of(e)->node;
      // Starts after the element itself, so the walk moves forward and ends. In the first test
      // below, Archivo is node 4 with parent 3; its siblings are 5 and 6, and after 6 the answer
      // is S_OK and null.
      for (size_t i = static_cast<size_t>(n) + 1; i < g_world->nodes.size(); ++i)
        if (g_world->nodes[i].parent == g_world->nodes[n].parent) {
          *out = NewElement(static_cast<int>(i));
          break;
        }
      return S_OK;
    };
    return t;
  }();
  return &v;
}

// Left out of live, because the fixture holds it for the whole test; TearDown checks its refs on
// their own.
struct Automation {
  const IUIAutomationVtbl* lpVtbl;
  LONG refs = 1;
  bool counted = false;
};

const IUIAutomationVtbl* AutomationVtbl() {
  static IUIAutomationVtbl v = [] {
    IUIAutomationVtbl t{};
    t.QueryInterface = NoInterface<IUIAutomation>;
    t.AddRef = [](IUIAutomation* s) { return AddRefOf(reinterpret_cast<Automation*>(s)); };
    t.Release = [](IUIAutomation* s) { return ReleaseOf(reinterpret_cast<Automation*>(s)); };
    t.ElementFromHandle = [](IUIAutomation*, UiaHwnd window, IUIAutomationElement** out) -> HRESULT {
      *out = nullptr;
      if (window != g_world->window) return E_INVALIDARG;
      *out = NewElement(0);
      return S_OK;
    };
    t.get_ControlViewWalker = [](IUIAutomation*, IUIAutomationTreeWalker** out) -> HRESULT {
      *out = nullptr;
      if (g_world->walkerFails) return E_FAIL;
      // Raised after the failure check, so a refused walker leaves nothing to give back.
      ++g_world->live;
      *out = reinterpret_cast<IUIAutomationTreeWalker*>(new Walker{WalkerVtbl(), 1, true});
      return S_OK;
    };
    return t;
  }();
  return &v;
}

struct UiaAdapterTest : ::testing::Test {
  World world;
  Automation* automation = nullptr;
  void SetUp() override {
    g_world = &world;
    world.Add(-1, 50033, L"window");  // node 0: the window's element
    automation = new Automation{AutomationVtbl(), 1, false};
  }
  // Runs after the test body, when its reader is already destroyed. refs is read before Release,
  // which deletes the object at zero.
  void TearDown() override {
    EXPECT_EQ(automation->refs, 1) << "the adapter let go of the client";
    reinterpret_cast<IUIAutomation*>(automation)->Release();
    EXPECT_EQ(world.live, 0) << "every element, walker and pattern given back";
    g_world = nullptr;
  }
  UiaReaderEnv Env() {
    UiaReaderEnv env;
    // The clock stands still, so no time limit can run out during a read.
    env.nowMs = [] { return uint64_t{0}; };
    env.windowExists = [](HWND) { return true; };
    env.imagePath = [](HWND) { return std::wstring(L"c:\\app.exe"); };
    env.describe = [](HWND) { return std::wstring(L"w"); };
    // Passes the fixture's pointer without adding a reference; the backend takes its own, which
    // makes refs 2 while the reader runs.
    env.backend = [this] { return UiaBackendOver(reinterpret_cast<IUIAutomation*>(automation)); };
    return env;
  }
};

TEST_F(UiaAdapterTest, ReadsTitlesAndOpensThemThroughTheirPatterns) {
  // Node 1 is this system bar, 2 the pane, 3 the program's bar and 4 to 6 its items. The titles
  // must come from 3, so the reader has to go past the first bar and down into the pane.
  world.Add(0, kMenuBarControlTypeId, L"", L"SystemMenuBar");
  const int pane = world.Add(0, 50033);
  const int bar = world.Add(pane, kMenuBarControlTypeId, L"", L"MenuBar");
  const int file = world.Add(bar, kMenuItemControlTypeId, L"&Archivo");
  world.Add(bar, kMenuItemControlTypeId, L"");
  const int help = world.Add(bar, kMenuItemControlTypeId, L"Ay&uda");
  world.nodes[help].expand = false;
  world.nodes[help].invoke = true;
  {
    UiaReader reader(Env());
    EXPECT_EQ(reader.Request(world.window), (std::vector<std::wstring>{L"Archivo", L"Ayuda"}));
    EXPECT_EQ(automation->refs, 2) << "kept while the reader runs";
    EXPECT_EQ(world.live, 3) << "the walker and the two titles' elements";
    reader.Open(world.window, 0);
    // Index 1 counts the titles returned, not the nodes: the nameless item in between was dropped,
    // so this opens Ayuda, which answers to Invoke alone.
    reader.Open(world.window, 1);
    EXPECT_EQ(world.expanded, std::vector<int>{file});
    EXPECT_EQ(world.invoked, std::vector<int>{help});
    EXPECT_EQ(world.live, 3) << "patterns are given back at once";
  }
}

TEST_F(UiaAdapterTest, AFailingWalkerGivesTheWindowsElementBack) {
  world.Add(0, kMenuBarControlTypeId);
  world.walkerFails = true;
  UiaReader reader(Env());
  EXPECT_TRUE(reader.Request(world.window).empty());
  EXPECT_EQ(world.live, 0);
  // A window the client cannot find gives nothing either.
  world.walkerFails = false;
  // The walker works again, so the empty result comes from ElementFromHandle, which refuses any
  // handle but 0x1230.
  EXPECT_TRUE(reader.ReadMenus(reinterpret_cast<HWND>(0x4560)).empty());
  // Shut down by hand here, where the first test leaves it to the reader's destruction; either way
  // TearDown expects refs back at 1.
  reader.Shutdown();
}

}  // namespace
