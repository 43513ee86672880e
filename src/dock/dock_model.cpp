#include "dock/dock_model.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

std::wstring Lower(std::wstring s) {
  if (!s.empty()) CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

std::wstring HandleText(HWND hwnd) {
  wchar_t buf[32];
  swprintf(buf, 32, L"%p", static_cast<void*>(hwnd));
  return buf;
}

void ApplyCustom(const DockRebuildInput& in, DockItem& item) {
  if (!in.customIcon) return;
  std::wstring path = in.customIcon(item);
  if (!path.empty()) item.iconSource = path;
}

}  // namespace

bool PinMatchesWindow(const DockPin& pin, const DockWindowInfo& window) {
  if (!pin.aumid.empty() && !window.aumid.empty()) return pin.aumid == Lower(window.aumid);
  // Not both have an AUMID here, so the exe path decides.
  return !pin.exe.empty() && !window.exe.empty() && pin.exe == Lower(window.exe);
}

std::wstring DockItemIconKey(const DockItem& item) {
  if (!item.exe.empty()) return Lower(item.exe);
  if (!item.aumid.empty()) return Lower(item.aumid);
  return Lower(item.target);
}

int32_t FindItemByKey(const std::vector<DockItem>& items, const std::wstring& key) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].key == key) return static_cast<int32_t>(i);
  return -1;
}

std::vector<DockItem> BuildDockItems(const DockRebuildInput& in) {
  std::vector<DockItem> left;
  std::vector<bool> claimed(in.windows.size(), false);
  std::unordered_set<std::wstring> keys;

  // Pinned applications, each claiming the windows that match it.
  for (size_t i = 0; i < in.pins.size(); ++i) {
    const DockPin& pin = in.pins[i];
    DockItem item;
    item.kind = DockItemKind::App;
    item.pinIndex = static_cast<int32_t>(i);
    item.key = L"pin:" + Lower(pin.target);
    if (keys.count(item.key)) item.key += L"#" + std::to_wstring(i);
    keys.insert(item.key);
    item.name = pin.name;
    item.target = pin.target;
    item.args = pin.args;
    item.exe = pin.exe;
    item.aumid = pin.aumid;
    item.iconSource = pin.target;
    for (size_t w = 0; w < in.windows.size(); ++w) {
      if (claimed[w] || !PinMatchesWindow(pin, in.windows[w])) continue;
      claimed[w] = true;
      if (item.windows.empty()) item.appKey = in.windows[w].appKey;
      item.windows.push_back(in.windows[w].hwnd);
    }
    left.push_back(std::move(item));
  }

  // Running applications without a pin, grouped by app key.
  std::unordered_map<std::wstring, size_t> runIndex;
  for (size_t w = 0; w < in.windows.size(); ++w) {
    if (claimed[w]) continue;
    const DockWindowInfo& win = in.windows[w];
    if (in.perMonitorApps && in.hasMonitor && !(in.claims && in.claims(win.monitor))) continue;
    std::wstring key = L"run:" + win.appKey;
    auto found = runIndex.find(key);
    if (found != runIndex.end()) {
      left[found->second].windows.push_back(win.hwnd);
      continue;
    }
    DockItem item;
    item.kind = DockItemKind::App;
    item.key = key;
    item.appKey = win.appKey;
    item.name = in.displayName ? in.displayName(win.exe, win.aumid) : win.title;
    item.iconSource = in.iconSource ? in.iconSource(win.exe, win.aumid) : win.exe;
    item.target = in.launchTarget ? in.launchTarget(win) : win.exe;
    item.exe = win.exe;
    item.aumid = win.aumid;
    item.windows.push_back(win.hwnd);
    runIndex[key] = left.size();
    left.push_back(std::move(item));
  }

  // Most recently activated window first; a window the tracker no longer
  // lists counts as never activated.
  std::unordered_map<HWND, uint64_t> order;
  for (const DockWindowInfo& win : in.windows) order[win.hwnd] = win.activation;
  for (DockItem& item : left) {
    std::stable_sort(item.windows.begin(), item.windows.end(), [&](HWND a, HWND b) {
      auto oa = order.find(a), ob = order.find(b);
      uint64_t va = oa == order.end() ? 0 : oa->second;
      uint64_t vb = ob == order.end() ? 0 : ob->second;
      return va > vb;
    });
    item.running = !item.windows.empty();
    ApplyCustom(in, item);
  }

  if (in.dropGap >= 0) {
    DockItem gap;
    gap.kind = DockItemKind::App;
    gap.key = L"drop:placeholder";
    size_t at = std::min(static_cast<size_t>(in.dropGap), left.size());
    left.insert(left.begin() + static_cast<std::ptrdiff_t>(at), std::move(gap));
  }

  std::vector<DockItem> right;
  for (const DockPluginInfo& p : in.plugins) {
    DockItem item;
    item.kind = DockItemKind::PluginItem;
    item.key = L"plug:" + p.pluginId + L":" + p.itemId;
    item.name = p.name;
    item.iconSource = p.image;
    item.pluginId = p.pluginId;
    item.itemId = p.itemId;
    item.glyph = p.glyph;
    item.badge = p.badge;
    item.hasColour = p.hasColour;
    std::copy(std::begin(p.colour), std::end(p.colour), item.colour);
    item.menu = p.menu;
    right.push_back(std::move(item));
  }
  if (!in.minimizeToAppIcon) {
    for (const DockWindowInfo& win : in.windows) {
      if (!win.minimized) continue;
      if (in.hasMonitor && !(in.claims && in.claims(win.monitor))) continue;
      DockItem item;
      item.kind = DockItemKind::MinimizedWindow;
      item.key = L"min:" + HandleText(win.hwnd);
      item.window = win.hwnd;
      item.windows.push_back(win.hwnd);
      item.name = win.title;
      item.exe = win.exe;
      item.aumid = win.aumid;
      item.iconSource = in.iconSource ? in.iconSource(win.exe, win.aumid) : win.exe;
      ApplyCustom(in, item);
      right.push_back(std::move(item));
    }
  }
  if (in.showTrash) {
    DockItem item;
    item.kind = DockItemKind::Trash;
    item.key = L"trash";
    item.name = L"Papelera";
    item.iconSource = kTrashIconSource;
    right.push_back(std::move(item));
  }

  if (!left.empty() && !right.empty()) {
    DockItem sep;
    sep.kind = DockItemKind::Separator;
    sep.key = L"sep";
    left.push_back(std::move(sep));
  }
  for (DockItem& item : right) left.push_back(std::move(item));
  return left;
}

std::vector<DockItem> MergeDockItems(std::vector<DockItem>& prev, std::vector<DockItem> next,
                                     const std::wstring& dragKey) {
  std::unordered_map<std::wstring, size_t> prevIndex;
  for (size_t i = 0; i < prev.size(); ++i) prevIndex.emplace(prev[i].key, i);

  std::unordered_set<std::wstring> present;
  for (DockItem& item : next) {
    auto found = prevIndex.find(item.key);
    if (found != prevIndex.end()) {
      DockItem& old = prev[found->second];
      item.opacity = old.opacity;
      item.attention = old.attention;
      item.bounceStart = old.bounceStart;
      item.attentionUntil = old.attentionUntil;
      item.launchTime = old.launchTime;
      item.launching = old.launching && !item.running;
      if (!item.thumbnail) {
        item.thumbnail = old.thumbnail;
        old.thumbnail = nullptr;
      }
    } else {
      item.opacity = 0;
    }
    item.targetOpacity = 1;
    present.insert(item.key);
  }

  // Vanished items fade out where they were: right after the nearest earlier
  // item that is still shown (vanishing copies placed before count too).
  for (size_t i = 0; i < prev.size(); ++i) {
    DockItem& old = prev[i];
    if (present.count(old.key)) continue;
    if (!dragKey.empty() && old.key == dragKey) continue;
    DockItem copy = old;
    old.thumbnail = nullptr;
    copy.targetOpacity = 0;
    copy.windows.clear();
    copy.running = false;
    size_t at = 0;
    for (size_t j = i; j-- > 0;) {
      if (!present.count(prev[j].key)) continue;
      int32_t k = FindItemByKey(next, prev[j].key);
      if (k >= 0) {
        at = static_cast<size_t>(k) + 1;
        break;
      }
    }
    present.insert(copy.key);
    next.insert(next.begin() + static_cast<std::ptrdiff_t>(at), std::move(copy));
  }
  return next;
}

std::vector<DockItem> RemoveFadedItems(std::vector<DockItem>& items, bool all) {
  std::vector<DockItem> removed;
  std::vector<DockItem> kept;
  kept.reserve(items.size());
  for (DockItem& item : items) {
    bool gone = item.targetOpacity <= 0 && (all || item.opacity <= 0);
    (gone ? removed : kept).push_back(std::move(item));
  }
  items = std::move(kept);
  return removed;
}

bool ClaimsMonitorIn(const std::vector<DockClaimInfo>& docks, const void* self, HMONITOR monitor) {
  const DockClaimInfo* me = nullptr;
  for (const DockClaimInfo& d : docks)
    if (d.id == self) me = &d;
  if (!me || !me->enabled) return false;
  if (me->monitor == monitor) return true;
  for (const DockClaimInfo& d : docks)
    if (d.id != self && d.enabled && d.monitor == monitor) return false;
  for (const DockClaimInfo& d : docks)
    if (d.enabled) return d.id == self;
  return false;
}

std::vector<const void*> SortedRegistry(const std::vector<const void*>& registered,
                                        const std::vector<const void*>& order) {
  std::vector<const void*> result;
  auto has = [](const std::vector<const void*>& v, const void* p) {
    return std::find(v.begin(), v.end(), p) != v.end();
  };
  for (const void* d : order)
    if (has(registered, d) && !has(result, d)) result.push_back(d);
  for (const void* d : registered)
    if (!has(result, d)) result.push_back(d);
  return result;
}

RebuildGate DecideRebuild(bool inRebuild, bool inPaint, bool dragging) {
  if (inRebuild || inPaint) return RebuildGate::PostLater;
  if (dragging) return RebuildGate::AfterDrag;
  return RebuildGate::RunNow;
}
