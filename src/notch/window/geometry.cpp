/*
 * Calculations behind the notch panel: animation steps, the page list with page sizes and scroll
 * limits, hover and hit tests, and the agenda's rows and dates. Only Spring changes its own state;
 * the rest work from their arguments. AgendaRowsFor builds on EventDayRange and AgendaBefore and
 * returns indices into the caller's lists. Such an index can go stale when a list changes, so
 * TaskKey and EventKey identify an item and the matching IndexOf functions find it again.
 */
#include "notch/window/geometry.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

void Spring::Step(float dt, float omega, float zeta) {
  const int n = SubSteps(dt);
  const float h = dt / static_cast<float>(n);
  // The velocity is updated first and the value then moves with the new velocity, which keeps a
  // stiff spring steadier than using the old one. A dt of 0.016 runs four steps of 0.004.
  for (int i = 0; i < n; ++i) {
    velocity += h * (omega * omega * (target - value) - 2.f * zeta * omega * velocity);
    value += h * velocity;
  }
}

int Spring::SubSteps(float dt) {
  // A hair under the quotient keeps 0.012 / 0.004 at 3 despite rounding.
  return std::max(1, static_cast<int>(std::ceil(dt / 0.004f - 1e-4f)));
}

bool Spring::Settled(float eps) const {
  return std::fabs(value - target) < eps && std::fabs(velocity) < 3.f * eps;
}

float Approach(float current, float target, float dt, float tau) {
  if (tau <= 0) return target;
  // The share covered depends on dt / tau, so the frame rate hardly changes the motion: one tau
  // covers 63 percent of the way.
  float v = current + (target - current) * (1.f - std::exp(-dt / tau));
  if (std::fabs(v - target) <= 0.001f) return target;
  return v;
}

float SmoothStep(float a, float b, float x) {
  if (b == a) return x < a ? 0.f : 1.f;
  return SmoothStep(std::clamp((x - a) / (b - a), 0.f, 1.f));
}

// A panel's index is its place in placements. With media and clipboard on, vault off and
// placements {x, calendar}, the order is Media, Agenda, panel 1, Clipboard, Timer, System, panel
// 0.
std::vector<NotchPage> BuildPages(bool mediaActive, bool vaultOn, bool clipboardOn,
                                  const std::vector<std::wstring>& placements) {
  std::vector<NotchPage> pages;
  if (mediaActive) pages.push_back({PageKind::Media, -1});
  pages.push_back({PageKind::Agenda, -1});
  for (size_t i = 0; i < placements.size(); ++i)
    if (placements[i] == L"calendar") pages.push_back({PageKind::PluginPanel, static_cast<int32_t>(i)});
  if (vaultOn) pages.push_back({PageKind::Vault, -1});
  if (clipboardOn) pages.push_back({PageKind::Clipboard, -1});
  pages.push_back({PageKind::Timer, -1});
  pages.push_back({PageKind::System, -1});
  for (size_t i = 0; i < placements.size(); ++i)
    if (placements[i] != L"calendar") pages.push_back({PageKind::PluginPanel, static_cast<int32_t>(i)});
  return pages;
}

namespace {
const NotchPage* PageAt(const std::vector<NotchPage>& pages, int index) {
  if (pages.empty()) return nullptr;
  return &pages[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(pages.size()) - 1))];
}
}  // namespace

PageKind PageKindAt(const std::vector<NotchPage>& pages, int index) {
  const NotchPage* p = PageAt(pages, index);
  return p ? p->kind : PageKind::Agenda;
}

int32_t PluginIndexAt(const std::vector<NotchPage>& pages, int index) {
  const NotchPage* p = PageAt(pages, index);
  return p && p->kind == PageKind::PluginPanel ? p->index : -1;
}

int PageIndexOf(const std::vector<NotchPage>& pages, PageKind kind) {
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i].kind == kind) return static_cast<int>(i);
  return -1;
}

float PanelWidthFor(PageKind kind, float s) { return (kind == PageKind::Media ? 440.f : 560.f) * s; }

float PageHeightFor(PageKind kind, float pluginHeight, float s) {
  switch (kind) {
    case PageKind::Media: return 112.f * s;
    case PageKind::Agenda: return 176.f * s;
    case PageKind::PluginPanel: return (pluginHeight > 0 ? pluginHeight : 152.f) * s;
    default: return 152.f * s;
  }
}

float VaultScrollMaxFor(int items, float s, float panelWidth) {
  if (items <= 0) return 0;
  // The last item has no gap after it, and 44 x s of the panel is not counted as room for items.
  // At scale 1 and width 560, five items take 516 and fit exactly; six take 621 and scroll by 105.
  return std::max(0.f, items * (96.f + 9.f) * s - 9.f * s - (panelWidth - 44.f * s));
}

float ClipboardScrollMaxFor(int entries, float s) {
  return std::max(0.f, (entries - 4) * 28.f * s);
}

float AgendaScrollMaxFor(int rows, float s, float pageHeight) {
  if (rows <= 3) return 0;
  // At scale 1 and a page height of 176, four rows need 76 of 113 and give 54; eight rows need 152
  // and give 54 + 39 = 93.
  return 54.f * s + std::max(0.f, rows * 19.f * s - (pageHeight - 63.f * s));
}

float TopInsetFor(int notchIdle, int topMargin, float s) {
  return notchIdle == 5 ? (topMargin + kFusedPanelTopInset) * s : kPanelTopInset * s;
}

bool InHoverZone(POINT cursor, const RECT& window) {
  const int centre = (window.left + window.right) / 2;
  return cursor.y >= window.top && cursor.y <= window.top + 6 && std::abs(cursor.x - centre) <= 110;
}

namespace {
// FNV-1a over the parts, each followed by a 0 so that ("ab", "c") and
// ("a", "bc") differ.
class KeyHash {
 public:
  void Add(const std::string& text) {
    for (unsigned char c : text) Byte(c);
    Byte(0);
  }
  void Add(const std::wstring& text) {
    for (wchar_t c : text) {
      Byte(static_cast<uint8_t>(c & 0xFF));
      Byte(static_cast<uint8_t>((c >> 8) & 0xFF));
    }
    Byte(0);
  }
  uint64_t Value() const { return hash_ ? hash_ : 1; }

 private:
  void Byte(uint8_t b) {
    hash_ ^= b;
    hash_ *= 1099511628211ull;
  }
  uint64_t hash_ = 14695981039346656037ull;
};

template <typename T, typename KeyFn>
int IndexOfKey(const std::vector<T>& items, uint64_t key, int recordedIndex, KeyFn keyOf) {
  // The recorded index is a hint, used when the key there still matches; this skips the search
  // and, among equal keys, keeps the recorded item.
  if (recordedIndex >= 0 && recordedIndex < static_cast<int>(items.size()) &&
      keyOf(items[static_cast<size_t>(recordedIndex)]) == key)
    return recordedIndex;
  for (size_t i = 0; i < items.size(); ++i)
    if (keyOf(items[i]) == key) return static_cast<int>(i);
  return -1;
}
}  // namespace

uint64_t TaskKey(const TaskItem& task) {
  KeyHash h;
  h.Add(task.id);
  h.Add(task.listId);
  h.Add(task.account);
  return h.Value();
}

uint64_t EventKey(const EventItem& event) {
  KeyHash h;
  h.Add(event.id);
  h.Add(event.calendarId);
  h.Add(event.account);
  return h.Value();
}

int TaskIndexOf(const std::vector<TaskItem>& tasks, uint64_t key, int recordedIndex) {
  return IndexOfKey(tasks, key, recordedIndex, TaskKey);
}

int EventIndexOf(const std::vector<EventItem>& events, uint64_t key, int recordedIndex) {
  return IndexOfKey(events, key, recordedIndex, EventKey);
}

int HitAt(const std::vector<NotchHit>& hits, float x, float y) {
  for (size_t i = 0; i < hits.size(); ++i)
    if (PointInRectF(hits[i].rect, x, y)) return static_cast<int>(i);
  return -1;
}

int DayNumber(const SYSTEMTIME& t) { return t.wYear * 10000 + t.wMonth * 100 + t.wDay; }

SYSTEMTIME AddDays(const SYSTEMTIME& t, int n) {
  FILETIME ft{};
  if (!SystemTimeToFileTime(&t, &ft)) return t;
  ULARGE_INTEGER u{};
  u.LowPart = ft.dwLowDateTime;
  u.HighPart = ft.dwHighDateTime;
  // A day is 864000000000 units of 100 ns. A negative n wraps when cast to unsigned, and the
  // wrapping addition then subtracts the right amount.
  u.QuadPart += static_cast<ULONGLONG>(static_cast<LONGLONG>(n) * 864000000000LL);
  ft.dwLowDateTime = u.LowPart;
  ft.dwHighDateTime = u.HighPart;
  SYSTEMTIME out{};
  if (!FileTimeToSystemTime(&ft, &out)) return t;
  return out;
}

std::pair<int, int> EventDayRange(const EventItem& e) {
  const int first = DayNumber(e.start);
  // An all-day end is taken as the day after the last one and stepped back: start 5, end 6 covers
  // the 5th alone. The max below keeps the range from ending before it begins.
  const SYSTEMTIME end = e.allDay ? AddDays(e.end, -1) : e.end;
  return {first, std::max(first, DayNumber(end))};
}

bool AgendaBefore(const EventItem& a, const EventItem& b) {
  // Neither of two all-day events comes before the other, as a sort comparison requires; the
  // stable sort then keeps their input order.
  if (a.allDay || b.allDay) return a.allDay && !b.allDay;
  if (a.start.wHour != b.start.wHour) return a.start.wHour < b.start.wHour;
  return a.start.wMinute < b.start.wMinute;
}

std::vector<AgendaRow> AgendaRowsFor(const std::vector<EventItem>& events, int today,
                                     size_t taskCount, bool tasksWanted) {
  std::vector<int32_t> order;
  for (size_t i = 0; i < events.size(); ++i) {
    auto [first, last] = EventDayRange(events[i]);
    if (first <= today && today <= last) order.push_back(static_cast<int32_t>(i));
  }
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return AgendaBefore(events[static_cast<size_t>(a)], events[static_cast<size_t>(b)]);
  });
  std::vector<AgendaRow> rows;
  for (int32_t i : order) rows.push_back({false, i});
  if (tasksWanted)
    for (size_t i = 0; i < taskCount; ++i) rows.push_back({true, static_cast<int32_t>(i)});
  return rows;
}

std::wstring Capitalize(std::wstring text) {
  if (!text.empty()) text[0] = static_cast<wchar_t>(std::towupper(text[0]));
  return text;
}

std::wstring FormatDateEs(const SYSTEMTIME& date, const wchar_t* pattern) {
  wchar_t buf[64] = {};
  // Returns 0 on failure, also when the text and its terminator do not fit in 64 characters, and
  // the result is then empty.
  if (!GetDateFormatEx(L"es-ES", 0, &date, pattern, buf, 64, nullptr)) return {};
  return buf;
}
