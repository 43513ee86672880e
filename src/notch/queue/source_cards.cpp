// The cards and page data the controller makes of the online sources' items:
// mail and GitHub cards, the task and event lists, the meeting reminders and
// their timer, the media state and its artwork bitmap.
#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>
#include <set>

#include "base/log.h"
#include "base/strings.h"
#include "base/util.h"
#include "config/config.h"
#include "gfx/gfx.h"
#include "notch/queue/controller.h"
#include "notch/queue/schedule.h"
#include "notch/queue/sounds.h"
#include "sources/gmail_web_url.h"

namespace {

// Passes timers, clock and beep on to Windows. With no main window both timer calls do nothing, so
// a timer asked for then never starts.
class RealSchedule : public NotchSchedule {
 public:
  void SetTimer(UINT_PTR id, UINT ms) override {
    if (HWND main = NotchMainWindow()) ::SetTimer(main, id, ms, nullptr);
  }
  void KillTimer(UINT_PTR id) override {
    if (HWND main = NotchMainWindow()) ::KillTimer(main, id);
  }
  SYSTEMTIME LocalNow() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now;
  }
  void Beep() override { MessageBeep(MB_ICONINFORMATION); }
};

RealSchedule g_realSchedule;
// Null selects g_realSchedule. Only the pointer is kept, so an object given to SetScheduleForTest
// must outlive its use.
NotchSchedule* g_schedule = nullptr;

// Lower-cased account → "listId/taskId" of its tasks as last reported; kept
// for the life of the process so a later report can tell what is new.
std::map<std::wstring, std::set<std::string>>& TaskKeys() {
  static std::map<std::wstring, std::set<std::string>> table;
  return table;
}

// The time as one 64-bit count of 100 ns units. A date that SystemTimeToFileTime refuses, such as
// an all-zero one, gives 0.
int64_t Ticks(const SYSTEMTIME& t) {
  FILETIME ft{};
  if (!SystemTimeToFileTime(&t, &ft)) return 0;
  return (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Only s is lower-cased, so the prefix must be passed in lower case.
bool StartsWithNoCase(const std::wstring& s, const wchar_t* prefix) {
  size_t n = wcslen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::towlower(s[i]) != prefix[i]) return false;
  return true;
}

constexpr size_t kMaxRemindedMeetings = 100;
constexpr size_t kSnippetLength = 220;

}  // namespace

NotchSchedule& Schedule() { return g_schedule ? *g_schedule : g_realSchedule; }
void SetScheduleForTest(NotchSchedule* schedule) { g_schedule = schedule; }

// Negative when to lies before from. A minute is 60 times 10,000,000 units of 100 ns, so 10:00 to
// 10:15 gives 15.0. Event times are compared with LocalNow and so must be local too.
double MinutesBetween(const SYSTEMTIME& from, const SYSTEMTIME& to) {
  return static_cast<double>(Ticks(to) - Ticks(from)) / (60.0 * 10000000.0);
}

// The one test shared by NextMeeting, ScheduleMeetingTimer and MeetingTick, so that pill, timer
// and reminder agree on which events count.
bool MeetingCandidate(const EventItem& event) {
  return !event.allDay && event.response != L"declined";
}

// The start is part of the key: a meeting moved to another minute is reminded again, the same one
// reported twice is not.
std::string MeetingKey(const EventItem& event) {
  std::wstring text =
      FormatW(L"%ls|%hs|%04d%02d%02d%02d%02d", event.account.c_str(), event.id.c_str(),
              event.start.wYear, event.start.wMonth, event.start.wDay, event.start.wHour,
              event.start.wMinute);
  std::string key;
  key.reserve(text.size());
  // The key is only compared with other keys, so the low byte of each unit is kept and the text
  // cannot be rebuilt from it.
  for (wchar_t c : text) key += static_cast<char>(c & 0xFF);
  return key;
}

// The result becomes a link to launch, so any other scheme gives an empty string, which
// MeetingTick treats as no link.
std::wstring WebLinkOnly(const std::wstring& link) {
  if (StartsWithNoCase(link, L"http://") || StartsWithNoCase(link, L"https://")) return link;
  return std::wstring();
}

// The ellipsis comes on top of the limit: a cut snippet can be 221 units long.
std::wstring CutSnippet(const std::wstring& snippet) {
  if (snippet.size() <= kSnippetLength) return snippet;
  return CutUnits(snippet, kSnippetLength) + L"\u2026";
}

// The extra 50 ms put the timer a little after the moment: 1.5 s gives 1550. The clamps come
// before the cast because converting a double outside the range of UINT is undefined.
UINT TimerDelayMs(double seconds) {
  double ms = seconds * 1000.0 + 50.0;
  if (ms < 0) ms = 0;
  if (ms > 4294967295.0) ms = 4294967295.0;
  return static_cast<UINT>(ms);
}

void ForgetTaskKeysForTest() { TaskKeys().clear(); }

void NotchController::OnMail(const MailItem& m) {
  Toast t;
  t.id = kInfoCardBase + infoCounter++;
  t.appId = L"notch:gmail:" + m.account;
  t.lines = {m.from, m.subject};
  if (!m.snippet.empty()) t.lines.push_back(CutSnippet(m.snippet));
  // The ignore words search the sender's header and the snippet before CutSnippet shortened it, so
  // they can match text the card does not show.
  t.hidden = m.fromHeader + L"\n" + m.snippet;
  t.launch = GmailWebUrl(m.account, m.id);
  t.activationType = L"protocol";
  t.noBodyClick = true;
  // Every button argument is a verb, a colon and this account|id pair, which tells the handler
  // which message is meant.
  std::wstring ref = m.account + L"|" + Utf8ToWide(m.id);
  t.actions = {
      ToastAction{L"Responder", L"reply:" + ref, L"notch"},
      ToastAction{L"Marcar como le\u00eddo", L"read:" + ref, L"gmail"},
      ToastAction{L"Archivar", L"archive:" + ref, L"gmail"},
      ToastAction{L"Eliminar", L"trash:" + ref, L"gmail"},
  };
  // Bounded before the keyword test, so the ignore words judge the same text that AddToast
  // receives. The sound is settled before AddToast too, because the card is moved away there.
  BoundToastText(t);
  if (g_config.NotchEnabled && !IsBlocked(t.appId) && !IgnoredByKeyword(t))
    Sounds::PlayCat(Sounds::Mail, Sounds::MailKey(m.account));
  AddToast(std::move(t));
}

// Without a URL the card stays on foreground activation and carries only the mark-as-read button.
// No sound is asked for here.
void NotchController::OnGitHub(const GhItem& g) {
  if (!g_config.NotchGithub) return;
  Toast t;
  t.id = kInfoCardBase + infoCounter++;
  t.appId = L"notch:github";
  t.lines = {g.repository, g.title, g.reasonLabel + L"  \u00b7  \u00ab" + g.keyword + L"\u00bb"};
  t.launch = g.url;
  t.activationType = g.url.empty() ? L"foreground" : L"protocol";
  t.noBodyClick = true;
  if (!g.url.empty()) t.actions.push_back(ToastAction{L"Abrir", g.url, L"protocol"});
  t.actions.push_back(
      ToastAction{L"Marcar como le\u00edda", L"read:" + Utf8ToWide(g.threadId), L"github"});
  AddToast(std::move(t));
}

// Compares each account's tasks with its previous report. Known {a/1, a/2} and reported {a/2, a/3}
// makes a/3 new, and the sound plays once however many tasks were gained. An account missing from
// the report keeps its old set.
void NotchController::OnTasks(const std::vector<TaskItem>& report) {
  std::map<std::wstring, std::set<std::string>> fresh;
  for (const TaskItem& task : report)
    fresh[ToLower(task.account)].insert(task.listId + "/" + task.id);
  auto& table = TaskKeys();
  for (auto& [account, keys] : fresh) {
    auto known = table.find(account);
    // An account seen for the first time only fills the table, so the first load is silent.
    if (known != table.end() && g_config.NotchEnabled) {
      bool gained = std::any_of(keys.begin(), keys.end(),
                                [&](const std::string& k) { return !known->second.count(k); });
      if (gained) Sounds::PlayCat(Sounds::Task, Sounds::TaskKey(account));
    }
    // Stored even while the notch is off, so tasks that came in meanwhile do not sound once it is
    // on again.
    table[account] = std::move(keys);
  }
  tasks = report;
  RedrawAll();
}

void NotchController::RefreshTasksIfStale() {
  if (tasks.empty() || !tasksWanted) return;
  // tasksRefreshed lets the first call through whatever the clock reads; after that at least 60
  // seconds must pass.
  double now = g_notchEnv.Now();
  if (tasksRefreshed && now - lastTaskRefresh < 60.0) return;
  // Stamped before the callback, so a refresh that fails or leads back here still waits out the
  // minute.
  tasksRefreshed = true;
  lastTaskRefresh = now;
  if (taskRefresh) taskRefresh();
}

// The new list must be in place before ScheduleMeetingTimer, which picks the next moment from it.
void NotchController::OnEvents(const std::vector<EventItem>& list) {
  events = list;
  RedrawAll();
  for (auto& w : windows) w->Relayout();
  ScheduleMeetingTimer();
}

// Returns an index into events, good only until the list is replaced, or -1 with minutes at 1e9. A
// running meeting has negative minutes and so wins: at 10:00, one from 9:50 to 10:30 gives -10 and
// beats one at 10:10.
int NotchController::NextMeeting(double& minutes) const {
  minutes = 1e9;
  if (!calendarWanted) return -1;
  SYSTEMTIME now = Schedule().LocalNow();
  int best = -1;
  for (size_t i = 0; i < events.size(); ++i) {
    const EventItem& e = events[i];
    if (!MeetingCandidate(e)) continue;
    double m = MinutesBetween(now, e.start);
    if (m > 15) continue;
    if (MinutesBetween(now, e.end) <= 0) continue;
    // Strictly less, so of two meetings with the same start the first in the list stays.
    if (best < 0 || m < minutes) {
      best = static_cast<int>(i);
      minutes = m;
    }
  }
  return best;
}

// Replaces any running timer with one for the nearest moment at which something changes: 15 or 2
// minutes before a start, the start itself, or an end.
void NotchController::ScheduleMeetingTimer() {
  NotchSchedule& schedule = Schedule();
  schedule.KillTimer(kMeetingTimer);
  if (!calendarWanted) return;
  SYSTEMTIME now = schedule.LocalNow();
  double next = -1;
  auto consider = [&](double m) {
    // 0.02 minutes is 1.2 seconds: a moment just reached is passed over, so the timer is not set
    // for it again.
    if (m > 0.02 && (next < 0 || m < next)) next = m;
  };
  for (const EventItem& e : events) {
    if (!MeetingCandidate(e)) continue;
    double start = MinutesBetween(now, e.start);
    consider(start - 15);
    consider(start - 2);
    consider(start);
    consider(MinutesBetween(now, e.end));
  }
  double pillMinutes = 0;
  // At second 45 this asks for 15/60 + 0.01 = 0.26 minutes, just past the change of minute.
  int pill = NextMeeting(pillMinutes);
  // While the pill shows its count goes down once a minute.
  if (pill >= 0) consider((60 - now.wSecond) / 60.0 + 0.01);
  Log(L"notch: meeting timer in %.1f min (%d events, pill=%d)", next, static_cast<int>(events.size()),
      pill);
  if (next < 0) return;
  // At least one second and at most three hours. A moment five hours away wakes MeetingTick after
  // three; it finds nothing due and sets the timer again.
  double ms = std::clamp(next * 60000.0, 1000.0, 10800000.0);
  schedule.SetTimer(kMeetingTimer, static_cast<UINT>(ms));
}

void NotchController::MeetingTick() {
  NotchSchedule& schedule = Schedule();
  // Window timers repeat until killed; this makes each one fire once, and the call at the end sets
  // the next.
  schedule.KillTimer(kMeetingTimer);
  SYSTEMTIME now = schedule.LocalNow();
  for (const EventItem& e : events) {
    if (!MeetingCandidate(e)) continue;
    double m = MinutesBetween(now, e.start);
    // The extra 0.05 lets a timer that fires up to 3 seconds early still remind. A meeting that
    // has already started gets no reminder.
    if (m <= 0 || m > 2.05) continue;
    std::string key = MeetingKey(e);
    // Several ticks can fall inside the two minutes, for instance those of the pill's countdown,
    // so a reminded meeting is skipped by its key.
    if (std::find(remindedMeetings.begin(), remindedMeetings.end(), key) != remindedMeetings.end())
      continue;
    remindedMeetings.push_back(std::move(key));
    if (remindedMeetings.size() > kMaxRemindedMeetings) remindedMeetings.erase(remindedMeetings.begin());

    Toast t;
    t.id = kInfoCardBase + infoCounter++;
    t.appId = L"notch:meeting";
    // Rounds up with 3 seconds of slack: 2.03 gives 2, 1.3 gives 2, and 0.03 would give 0 but is
    // raised to 1.
    int shown = std::max(1, static_cast<int>(std::ceil(m - 0.05)));
    t.lines = {FormatW(L"Reuni\u00f3n en %d min", shown),
               e.title.empty() ? std::wstring(L"(Sin t\u00edtulo)") : e.title,
               FormatW(L"%02d:%02d \u00b7 %ls", e.start.wHour, e.start.wMinute, e.calendarName.c_str())};
    std::wstring meeting = WebLinkOnly(e.meetingLink);
    std::wstring page = WebLinkOnly(e.htmlLink);
    t.launch = !meeting.empty() ? meeting : page;
    t.activationType = t.launch.empty() ? L"foreground" : L"protocol";
    t.noBodyClick = true;
    if (!meeting.empty())
      t.actions.push_back(ToastAction{L"Unirse", meeting, L"protocol"});
    else if (!page.empty())
      t.actions.push_back(ToastAction{L"Abrir evento", page, L"protocol"});
    if (!IsBlocked(t.appId) && !IgnoredByKeyword(t))
      Sounds::PlayCat(Sounds::Calendar, Sounds::CalendarKey(e.account, Utf8ToWide(e.calendarId)));
    AddToast(std::move(t));
  }
  RedrawAll();
  for (auto& w : windows) w->Relayout();
  ScheduleMeetingTimer();
}

void NotchController::OnMedia(const MediaState& s) {
  bool wasPlaying = media.playing;
  media = s;
  // mediaPausedAt is 0 while playing. It is set when playback stops or when no time is held yet,
  // so repeated paused reports do not restart the count.
  if (s.playing)
    mediaPausedAt = 0;
  else if (s.hasSession && (wasPlaying || mediaPausedAt == 0))
    mediaPausedAt = g_notchEnv.Now();
  if (artworkBitmap && s.artworkGeneration != artworkBitmapGeneration) artworkBitmap.Reset();
  lastMediaActive = MediaActive();
  RefreshWindows();
}

// Redraws only when the answer of MediaActive differs from the last one seen here or in OnMedia.
void NotchController::MediaTick() {
  bool active = MediaActive();
  if (active == lastMediaActive) return;
  lastMediaActive = active;
  RefreshWindows();
}

// The pointer belongs to artworkBitmap, so callers must not release it or keep it past the next
// reset. The bitmap is made again when either the graphics device or the artwork has a new
// generation.
ID2D1Bitmap1* NotchController::ArtworkBitmap() {
  const std::shared_ptr<ToastImage>& art = media.artwork;
  // CreateBitmap reads width times height pixels, so a shorter buffer is refused. The sizes are
  // known to be positive before they are cast.
  if (!art || art->width <= 0 || art->height <= 0 ||
      art->pixels.size() < static_cast<size_t>(art->width) * static_cast<size_t>(art->height))
    return nullptr;
  Gfx& gfx = Gfx::Get();
  if (!gfx.IsReady() || !gfx.context) return nullptr;
  if (artworkBitmap && artworkGfxGeneration == gfx.generation &&
      artworkBitmapGeneration == media.artworkGeneration)
    return artworkBitmap.Get();
  artworkBitmap.Reset();
  D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_NONE,
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.f, 96.f);
  Microsoft::WRL::ComPtr<ID2D1Bitmap1> bitmap;
  HRESULT hr = gfx.context->CreateBitmap(
      D2D1::SizeU(static_cast<UINT32>(art->width), static_cast<UINT32>(art->height)),
      art->pixels.data(), static_cast<UINT32>(art->width) * 4, &props, &bitmap);
  if (FAILED(hr)) return nullptr;  // tried again on the next paint
  artworkBitmap = bitmap;
  artworkGfxGeneration = gfx.generation;
  artworkBitmapGeneration = media.artworkGeneration;
  return artworkBitmap.Get();
}
