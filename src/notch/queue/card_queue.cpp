/*
 * Decides, on values passed in, which displays get a notch, which cards a toast replaces or loses,
 * which rule lists catch an app, and when hovering or media counts. EraseCards edits the vector
 * and index it is given; the other functions hand back a result and leave the caller's data alone,
 * so the controller supplies configuration, clock, pointer and window state on each call. The last
 * two functions build finished toasts that the controller sends through its ordinary AddToast
 * path.
 */
#include "notch/queue/card_queue.h"

#include <algorithm>
#include <cstdlib>

#include "base/strings.h"

namespace {
// Searching backwards from position 0 can match only at the very start, so the rest of a long id
// is not scanned.
bool StartsWith(const std::wstring& s, const wchar_t* prefix) { return s.rfind(prefix, 0) == 0; }
}  // namespace

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool SamePlace(const NotchMonitor& m, const std::wstring& device, const RECT& rect) {
  return m.device == device && SameRect(m.rect, rect);
}

std::vector<NotchMonitor> OrderNotchMonitors(std::vector<NotchMonitor> list) {
  // The stable form keeps the secondary displays in their incoming order: B, A (primary), C
  // becomes A, B, C.
  std::stable_partition(list.begin(), list.end(), [](const NotchMonitor& m) { return m.primary; });
  return list;
}

std::vector<NotchMonitor> PickTargets(const std::vector<NotchMonitor>& list, int screens,
                                      HMONITOR underPointer) {
  if (screens == 0) return list;
  std::vector<NotchMonitor> out;
  for (const NotchMonitor& m : list) {
    // The result can be empty: with 1 when the list holds no primary, with 2 when the pointer's
    // display was filtered out beforehand. A value outside 0 to 2 selects nothing.
    if ((screens == 1 && m.primary) || (screens == 2 && m.monitor == underPointer)) out.push_back(m);
  }
  return out;
}

int FindCardByKey(const std::vector<NotchCard>& cards, const std::wstring& appId,
                  const std::wstring& tag, const std::wstring& group) {
  // Without this, all untagged toasts of one app and group would share a key and overwrite one
  // another.
  if (tag.empty()) return -1;
  for (size_t i = 0; i < cards.size(); ++i) {
    const Toast& t = cards[i].toast;
    if (t.appId == appId && t.tag == tag && t.group == group) return static_cast<int>(i);
  }
  return -1;
}

bool EraseCards(std::vector<NotchCard>& cards, int32_t& current, uint64_t id) {
  int32_t before = 0;
  bool erased = false;
  std::vector<NotchCard> kept;
  kept.reserve(cards.size());
  for (size_t i = 0; i < cards.size(); ++i) {
    if (cards[i].toast.id == id) {
      erased = true;
      if (static_cast<int32_t>(i) < current) ++before;
    } else {
      kept.push_back(std::move(cards[i]));
    }
  }
  if (!erased) return false;
  cards = std::move(kept);
  // Cards erased in front of the shown one move it left by that many places. With three cards and
  // current 2, erasing the first gives 1, still the same card; erasing the shown last card leaves
  // 2, which the clamp brings down to 1.
  current -= before;
  if (cards.empty())
    current = 0;
  else
    current = std::clamp(current, 0, static_cast<int32_t>(cards.size()) - 1);
  return true;
}

bool RecordsAppName(const std::wstring& appId) {
  return !StartsWith(appId, L"notch:") || StartsWith(appId, L"notch:gmail") ||
         appId == L"notch:github";
}

bool BlockedBy(const std::wstring& appId, const std::wstring& displayName,
               const std::vector<std::wstring>& blocked, const std::vector<std::wstring>& aliases) {
  // Only the id and name are lower-cased here, so the lists must already hold lower-cased entries.
  std::wstring lower = ToLower(appId);
  if (std::find(blocked.begin(), blocked.end(), lower) != blocked.end()) return true;
  // The notch's own cards and plugin cards are blocked by their id alone: a
  // Windows app named "Calendario" must not silence the meeting reminders.
  if (StartsWith(lower, L"notch:") || StartsWith(lower, L"plugin:")) return false;
  if (aliases.empty()) return false;
  std::wstring name = ToLower(displayName);
  return std::find(aliases.begin(), aliases.end(), name) != aliases.end();
}

bool SpecialBy(const std::wstring& appId, const std::vector<std::wstring>& special) {
  std::wstring lower = ToLower(appId);
  for (const std::wstring& s : special)
    if (lower.find(s) != std::wstring::npos) return true;
  return false;
}

bool WordsApplyTo(const std::wstring& appId) {
  if (!StartsWith(appId, L"notch:")) return true;
  return StartsWith(appId, L"notch:gmail") || appId == L"notch:github" || appId == L"notch:meeting";
}

std::wstring IgnoreSearchText(const Toast& toast, const std::wstring& displayName) {
  // Gmail ids get a fixed name, so a caller may pass an empty displayName for them.
  std::wstring text = StartsWith(toast.appId, L"notch:gmail") ? std::wstring(L"Gmail") : displayName;
  // The line break keeps a word from matching across two texts: "pay" followed by "ment" does not
  // read as "payment".
  for (const std::wstring& line : toast.lines) text += L"\n" + line;
  text += L"\n" + toast.hidden;
  return text;
}

bool MatchesWords(const std::wstring& foldedText, const std::vector<std::wstring>& foldedWords) {
  // An empty word is skipped because find reports it at position 0 of any text, which would filter
  // out every card.
  for (const std::wstring& w : foldedWords)
    if (!w.empty() && foldedText.find(w) != std::wstring::npos) return true;
  return false;
}

int HoverMonitorIndex(const std::vector<NotchMonitor>& list, POINT pt) {
  int found = -1;
  for (size_t i = 0; i < list.size(); ++i) {
    const RECT& r = list[i].rect;
    long centre = (r.left + r.right) / 2;
    // On a display from x 0 to 1920 with top 0 the centre is 960, so the pointer must lie within x
    // 850 to 1070 and y 0 to 3, ends included.
    if (pt.y >= r.top && pt.y <= r.top + 3 && std::labs(pt.x - centre) <= 110)
      found = static_cast<int>(i);
  }
  return found;
}

bool ForegroundIsFullscreen(const ForegroundFacts& f, const RECT& display) {
  if (!f.exists || f.shellWindow) return false;
  // The desktop is no full-screen program; under Wine the foreground is
  // often the desktop window itself ("#32769") covering the display.
  if (f.className == L"Progman" || f.className == L"WorkerW" || f.className == L"#32769")
    return false;
  // Reaching past the edges still counts as covering. On a 1920 x 1080 display, a maximised window
  // whose bottom stops at 1048 above the taskbar does not.
  return f.rect.left <= display.left && f.rect.top <= display.top &&
         f.rect.right >= display.right && f.rect.bottom >= display.bottom;
}

bool MediaActiveAt(bool hasSession, bool playing, double pausedAt, double now) {
  if (!hasSession) return false;
  if (playing || pausedAt == 0) return true;
  // With a pause at 100 s, 189 s is still active (89 < 90) and 190 s is not.
  return now - pausedAt < 90.0;
}

bool RestingWantedBy(bool notchEnabled, int notchIdle, bool mediaActive, bool timerRunning) {
  if (!notchEnabled) return false;
  if (notchIdle > 3) return true;
  return mediaActive || timerRunning;
}

Toast InfoToast(uint64_t counter, const std::wstring& text) {
  Toast t;
  t.id = kInfoCardBase + counter;
  t.appId = L"notch:info";
  t.lines = {L"Notch", text};
  t.activationType = L"foreground";
  t.noBodyClick = true;
  return t;
}

Toast DemoToastFor(uint64_t n) {
  static const wchar_t* const kTexts[3][2] = {
      {L"Notificaci\u00f3n de prueba",
       L"As\u00ed muestra Notch las notificaciones de Windows: aparecen como una gota que crece "
       L"desde el borde superior."},
      {L"Varias a la vez",
       L"Si llegan m\u00e1s, se apilan y puedes deslizar entre ellas con la rueda del mouse o "
       L"arrastrando; la \u00d7 cierra la que quieras."},
      {L"Acciones", L"Los botones de las notificaciones que lo permiten funcionan desde aqu\u00ed."},
  };
  Toast t;
  // Ids grow with n while the texts repeat: n = 4 gives the base plus 5 and the second text, since
  // 4 % 3 is 1.
  t.id = kDemoCardBase + n + 1;
  t.appId = L"windows.immersivecontrolpanel_cw5n1h2txyewy!microsoft.windows.immersivecontrolpanel";
  t.noBodyClick = true;
  t.activationType = L"foreground";
  t.lines = {kTexts[n % 3][0], kTexts[n % 3][1]};
  t.actions = {{L"Ajustes de notificaciones", L"ms-settings:notifications", L"protocol"},
               {L"Descartar", L"", L"background"}};
  return t;
}
