// What the countdown and the meeting reminders need of time and of the
// main window's timers, behind one seam: "Notch.Main"'s timers 7 and 8, the
// local clock and the system beep in the notch, a scripted clock and a
// recorder in tests. The helpers below are the plain rules those schedules
// follow.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "sources/event_item.h"

constexpr UINT_PTR kCountdownTimer = 7;
constexpr UINT_PTR kMeetingTimer = 8;
constexpr UINT_PTR kPluginPagesTimer = 31;

class NotchSchedule {
 public:
  virtual ~NotchSchedule() = default;
  virtual void SetTimer(UINT_PTR id, UINT ms) = 0;
  virtual void KillTimer(UINT_PTR id) = 0;
  virtual SYSTEMTIME LocalNow() = 0;
  // MessageBeep(MB_ICONINFORMATION).
  virtual void Beep() = 0;
};

// The real one, or the one a test put in place.
NotchSchedule& Schedule();
void SetScheduleForTest(NotchSchedule* schedule);

// Minutes from one local time to another (fractional, negative when `to`
// lies before `from`).
double MinutesBetween(const SYSTEMTIME& from, const SYSTEMTIME& to);
// An event that can be a meeting: timed and not declined.
bool MeetingCandidate(const EventItem& event);
// The reminder key of an event: account, event id and start minute, each
// unit cut to its low byte.
std::string MeetingKey(const EventItem& event);
// A link the card may open: only web addresses ("http://", "https://", any
// case); anything else is the invitation sender's text and gives "".
std::wstring WebLinkOnly(const std::wstring& link);
// The first 220 characters of a mail snippet and "…" when longer; never cut
// inside a surrogate pair.
std::wstring CutSnippet(const std::wstring& snippet);
// The milliseconds a timer is set for: seconds × 1000 + 50, whole.
UINT TimerDelayMs(double seconds);

// The process-wide record of which tasks each account last had.
void ForgetTaskKeysForTest();
