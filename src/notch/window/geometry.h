// The notch window's shared sizes and queries on plain values: its pages,
// panel sizes, scroll limits, hit lookup, springs and the agenda's dates.
// The window, its painters and its mouse handler all read them.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/util.h"
#include "sources/google_source.h"

// A spring: value, velocity and the target it is pulled to.
struct Spring {
  float value = 0;
  float velocity = 0;
  float target = 0;
  // Sub-steps of at most 4 ms (at least one), semi-implicit Euler.
  void Step(float dt, float omega, float zeta);
  bool Settled(float eps) const;
  // How many sub-steps Step cuts dt into.
  static int SubSteps(float dt);
};

// Exponential approach of current to target with time constant tau.
float Approach(float current, float target, float dt, float tau);
// t = clamp((x - a) / (b - a), 0, 1), then t^2 (3 - 2t).
float SmoothStep(float a, float b, float x);

// Pages of the expanded panel.
enum class PageKind : int32_t {
  Media = 0,
  Agenda = 1,
  Vault = 2,
  Clipboard = 3,
  Timer = 4,
  System = 5,
  PluginPanel = 6,
};

struct NotchPage {
  PageKind kind = PageKind::Agenda;
  int32_t index = -1;  // plugin page index, -1 for the built-in pages
  bool operator==(const NotchPage& o) const { return kind == o.kind && index == o.index; }
};

// Media (while active), Agenda, the plugin pages placed after the calendar,
// Vault and Clipboard (when on), Timer, System, then every other plugin page.
// placements holds each plugin page's placement value, in registration order.
std::vector<NotchPage> BuildPages(bool mediaActive, bool vaultOn, bool clipboardOn,
                                  const std::vector<std::wstring>& placements);
// The page at index, clamped to the list (Agenda for an empty list).
PageKind PageKindAt(const std::vector<NotchPage>& pages, int index);
// The plugin index of the page at index (clamped), -1 for built-in pages.
int32_t PluginIndexAt(const std::vector<NotchPage>& pages, int index);
// Where a kind sits in the list, -1 when absent.
int PageIndexOf(const std::vector<NotchPage>& pages, PageKind kind);

float PanelWidthFor(PageKind kind, float s);
// pluginHeight: the plugin page's own height at 96 DPI (0: the default).
float PageHeightFor(PageKind kind, float pluginHeight, float s);
float VaultScrollMaxFor(int items, float s, float panelWidth);
float ClipboardScrollMaxFor(int entries, float s);
float AgendaScrollMaxFor(int rows, float s, float pageHeight);
// Top inset of the page area at 96 DPI: fused with the top edge (NotchIdle 5)
// the drop hangs from above it, by the top margin and the fused inset.
constexpr float kPanelTopInset = 14.f;
constexpr float kFusedPanelTopInset = 12.f;
float TopInsetFor(int notchIdle, int topMargin, float s);
// The cursor at most 6 px below the window's top and 110 px either side of
// its centre.
bool InHoverZone(POINT cursor, const RECT& window);

// One clickable area, recorded while painting, in paint order.
struct NotchHit {
  RectF rect{};
  int32_t kind = 0;
  uint64_t id = 0;
  int32_t arg = 0;
};
// The first hit containing the point, -1 none.
int HitAt(const std::vector<NotchHit>& hits, float x, float y);

// A task's or an event's identity as an agenda hit carries it (never 0): the
// painter records it with the row's index, and the click looks the item up
// again, so a list that changed between the paint and the click never has
// another item completed or answered.
uint64_t TaskKey(const TaskItem& task);
uint64_t EventKey(const EventItem& event);
// Where the item with that key is now: at the recorded index when it is still
// there (two rows may share a key), else the first with it; -1 when gone.
int TaskIndexOf(const std::vector<TaskItem>& tasks, uint64_t key, int recordedIndex);
int EventIndexOf(const std::vector<EventItem>& events, uint64_t key, int recordedIndex);

// Days as year * 10000 + month * 100 + day.
int DayNumber(const SYSTEMTIME& t);
// The date moved by n days (through its FILETIME).
SYSTEMTIME AddDays(const SYSTEMTIME& t, int n);
// First and last day an event covers; an all-day event ends the day before
// its end date. Times of day play no part.
std::pair<int, int> EventDayRange(const EventItem& e);
// All-day events first (equal among themselves), then by start hour and minute.
bool AgendaBefore(const EventItem& a, const EventItem& b);

// One row of the agenda list: an event or a due task (index into its list).
struct AgendaRow {
  bool task = false;
  int32_t index = 0;
};
// Today's events in the agenda order (stable), then the due tasks when wanted.
std::vector<AgendaRow> AgendaRowsFor(const std::vector<EventItem>& events, int today,
                                     size_t taskCount, bool tasksWanted);

std::wstring Capitalize(std::wstring text);
// The date in Spanish with a GetDateFormatEx pattern ("dddd", "MMMM yyyy").
std::wstring FormatDateEs(const SYSTEMTIME& date, const wchar_t* pattern);
