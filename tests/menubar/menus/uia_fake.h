// A UI Automation tree from a table, for the menu reader's tests: every call
// costs fake milliseconds on a fake clock, calls are counted and every
// element handed out must come back through Release exactly once.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "menubar/menus/uia_menus.h"
#include "support/test_support.h"

namespace uiatest {

constexpr int kMenuBar = 50010;
constexpr int kMenuItem = 50011;
constexpr int kPane = 50033;
constexpr int kButton = 50000;

struct FakeTree {
  struct Node {
    int parent = -1;
    int type = 0;
    std::wstring name, id;
    bool expand = false, invoke = false;
  };
  std::recursive_mutex lock;
  std::vector<Node> nodes;
  std::map<HWND, int> roots;  // window -> its element
  uint64_t clock = 0;         // ms
  uint64_t callCost = 0;      // added by every call
  uint64_t nameCost = 0;      // added by every Name call on top
  int calls = 0;
  int created = 0;      // backends made
  bool failCreate = false;
  std::vector<int> expanded, invoked;
  std::set<int*> live;  // elements handed out and not yet released
  int badReleases = 0;
  // When set, ElementOf for gateWindow signals entered and waits for gate.
  HWND gateWindow = nullptr;
  HANDLE gate = nullptr, entered = nullptr;

  // Adds a node under parent (-1: a window's element) and returns its index.
  int Add(int parent, int type, const std::wstring& name = L"", const std::wstring& id = L"") {
    std::lock_guard<std::recursive_mutex> g(lock);
    nodes.push_back(Node{parent, type, name, id, type == kMenuItem, false});
    return static_cast<int>(nodes.size()) - 1;
  }
  int Window(HWND window) {
    const int root = Add(-2, kPane, L"window");
    roots[window] = root;
    return root;
  }
  // A menu bar with n items named "Item1".. under parent.
  int MenuBarWith(int parent, int n, const std::wstring& id = L"") {
    const int bar = Add(parent, kMenuBar, L"", id);
    for (int i = 1; i <= n; ++i) Add(bar, kMenuItem, L"Item" + std::to_wstring(i));
    return bar;
  }
  int Calls() {
    std::lock_guard<std::recursive_mutex> g(lock);
    return calls;
  }
  size_t Live() {
    std::lock_guard<std::recursive_mutex> g(lock);
    return live.size();
  }
};

class FakeBackend : public UiaBackend {
 public:
  explicit FakeBackend(std::shared_ptr<FakeTree> tree) : t_(std::move(tree)) {}

  Element ElementOf(HWND window) override {
    HANDLE gate = nullptr;
    {
      std::lock_guard<std::recursive_mutex> g(t_->lock);
      Tick();
      if (window == t_->gateWindow && t_->gate) {
        gate = t_->gate;
        SetEvent(t_->entered);
      }
    }
    if (gate) WaitForSingleObject(gate, qvtest::Deadline(20000));
    std::lock_guard<std::recursive_mutex> g(t_->lock);
    auto it = t_->roots.find(window);
    return it == t_->roots.end() ? nullptr : Hand(it->second);
  }
  Element FirstChild(Element parent) override {
    std::lock_guard<std::recursive_mutex> g(t_->lock);
    Tick();
    const int p = Node(parent);
    for (size_t i = 0; i < t_->nodes.size(); ++i)
      if (t_->nodes[i].parent == p) return Hand(static_cast<int>(i));
    return nullptr;
  }
  Element NextSibling(Element element) override {
    std::lock_guard<std::recursive_mutex> g(t_->lock);
    Tick();
    const int n = Node(element);
    for (size_t i = static_cast<size_t>(n) + 1; i < t_->nodes.size(); ++i)
      if (t_->nodes[i].parent == t_->nodes[n].parent) return Hand(static_cast<int>(i));
    return nullptr;
  }
  int ControlType(Element element) override {
    std::lock_guard<std::recursive_mutex> g(t_->lock);
    Tick();
    return t_->nodes[Node(element)].type;
  }
  std::wstring AutomationId(Element element) override {
    std::lock_guard<std::recursive_mutex> g(t_->lock);
    Tick();
    return t_->nodes[Node(element)].id;
  }
  std::wstring Name(Element element) override {
    std::lock_guard<std::recursive_mutex> g(t_->lock);
    Tick();
    t_->clock += t_->nameCost;
    return t_->nodes[Node(element)].name;
  }
  bool Expand(Element element) override {
    std::lock_guard<std::recursive_mutex> g(t_->lock);
    Tick();
    const int n = Node(element);
    if (!t_->nodes[n].expand) return false;
    t_->expanded.push_back(n);
    return true;
  }
  bool Invoke(Element element) override {
    std::lock_guard<std::recursive_mutex> g(t_->lock);
    Tick();
    const int n = Node(element);
    if (!t_->nodes[n].invoke) return false;
    t_->invoked.push_back(n);
    return true;
  }
  void Release(Element element) override {
    std::lock_guard<std::recursive_mutex> g(t_->lock);
    int* ref = static_cast<int*>(element);
    if (!t_->live.erase(ref)) {
      ++t_->badReleases;
      return;
    }
    delete ref;
  }

 private:
  void Tick() {
    ++t_->calls;
    t_->clock += t_->callCost;
  }
  Element Hand(int node) {
    int* ref = new int(node);
    t_->live.insert(ref);
    return ref;
  }
  int Node(Element e) const { return *static_cast<int*>(e); }

  std::shared_ptr<FakeTree> t_;
};

// An environment over the fake tree: the fake clock, a set of open windows,
// image paths by window and a log kept in memory.
struct FakeSystem {
  std::shared_ptr<FakeTree> tree = std::make_shared<FakeTree>();
  struct Shared {
    std::mutex lock;
    std::set<HWND> open;
    std::map<HWND, std::wstring> paths;
    std::vector<std::wstring> log;
  };
  std::shared_ptr<Shared> sys = std::make_shared<Shared>();

  UiaReaderEnv Env(bool realWindows = false) {
    UiaReaderEnv env;
    auto tree = this->tree;
    auto sys = this->sys;
    env.nowMs = [tree] {
      std::lock_guard<std::recursive_mutex> g(tree->lock);
      return tree->clock;
    };
    if (realWindows) {
      env.windowExists = [](HWND w) { return IsWindow(w) != FALSE; };
    } else {
      env.windowExists = [sys](HWND w) {
        std::lock_guard<std::mutex> g(sys->lock);
        return sys->open.count(w) != 0;
      };
    }
    env.imagePath = [sys](HWND w) {
      std::lock_guard<std::mutex> g(sys->lock);
      auto it = sys->paths.find(w);
      return it == sys->paths.end() ? std::wstring() : it->second;
    };
    env.describe = [](HWND w) { return L"window " + std::to_wstring(reinterpret_cast<uintptr_t>(w)); };
    env.log = [sys](const std::wstring& line) {
      std::lock_guard<std::mutex> g(sys->lock);
      sys->log.push_back(line);
    };
    env.backend = [tree]() -> std::unique_ptr<UiaBackend> {
      std::lock_guard<std::recursive_mutex> g(tree->lock);
      ++tree->created;
      if (tree->failCreate) return nullptr;
      return std::make_unique<FakeBackend>(tree);
    };
    return env;
  }
  // A fake top-level window of a program.
  HWND Open(int n, const std::wstring& path) {
    HWND w = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000 + 16 * n));
    std::lock_guard<std::mutex> g(sys->lock);
    sys->open.insert(w);
    sys->paths[w] = path;
    return w;
  }
  void Close(HWND w) {
    std::lock_guard<std::mutex> g(sys->lock);
    sys->open.erase(w);
  }
  std::vector<std::wstring> Log() {
    std::lock_guard<std::mutex> g(sys->lock);
    return sys->log;
  }
  // Log lines that begin with prefix.
  int Lines(const std::wstring& prefix) {
    int n = 0;
    for (const std::wstring& l : Log())
      if (l.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  void ClearLog() {
    std::lock_guard<std::mutex> g(sys->lock);
    sys->log.clear();
  }
};

}  // namespace uiatest
