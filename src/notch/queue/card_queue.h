// The card queue's records and its rules on plain values: which displays
// get a notch, which card a toast replaces, what the rule lists let through,
// when the pointer opens a notch and what the demo and information cards say.
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <vector>

#include "notch/queue/seams.h"
#include "notch/queue/toast.h"

// A card of the queue: the toast and the little display state of its window.
struct NotchCard {
  Toast toast;
  // The painter's device bitmap of toast.image, and the graphics generation
  // it was made on (a bitmap of an older device is made again).
  Microsoft::WRL::ComPtr<ID2D1Bitmap1> bitmap;
  uint32_t bitmapGeneration = 0;
  bool special = false;
  double shownAt = 0;
};

// One display that may show a notch. Two denote the same place when the
// device names and the rectangles are equal.
struct NotchMonitor {
  std::wstring device;
  HMONITOR monitor = nullptr;
  RECT rect{};
  bool primary = false;
};
bool SamePlace(const NotchMonitor& m, const std::wstring& device, const RECT& rect);
bool SameRect(const RECT& a, const RECT& b);

// Primary first, the others in the order given.
std::vector<NotchMonitor> OrderNotchMonitors(std::vector<NotchMonitor> list);
// NotchScreens: 0 every display, 1 the primary, 2 the one under the pointer.
std::vector<NotchMonitor> PickTargets(const std::vector<NotchMonitor>& list, int screens,
                                      HMONITOR underPointer);

// The first card with that app, tag and group (compared exactly); -1 when
// none. An empty tag never matches.
int FindCardByKey(const std::vector<NotchCard>& cards, const std::wstring& appId,
                  const std::wstring& tag, const std::wstring& group);
// Erases every card with the id and keeps `current` on the card it showed
// (or, when that card went, on the one that took its place), clamped.
// False when no card had the id.
bool EraseCards(std::vector<NotchCard>& cards, int32_t& current, uint64_t id);

// Whether the name of this app is remembered in notch.ini: every Windows app,
// and of the notch's own only Gmail and GitHub.
bool RecordsAppName(const std::wstring& appId);
// Exact lower-cased id, else (never for the notch's own or plugin ids) the
// lower-cased display name among the aliases.
bool BlockedBy(const std::wstring& appId, const std::wstring& displayName,
               const std::vector<std::wstring>& blocked, const std::vector<std::wstring>& aliases);
// Some entry occurs in the lower-cased id.
bool SpecialBy(const std::wstring& appId, const std::vector<std::wstring>& special);
// Whether the ignore words look at this app's cards at all.
bool WordsApplyTo(const std::wstring& appId);
// The text the ignore words search: the app's name, each line, the hidden
// text, one per line (not folded).
std::wstring IgnoreSearchText(const Toast& toast, const std::wstring& displayName);
// Some non-empty folded word occurs in the folded text.
bool MatchesWords(const std::wstring& foldedText, const std::vector<std::wstring>& foldedWords);

// The display whose top edge (top … top + 3) the pointer rests on within
// 110 px of its centre; the last match in the list, -1 when none.
int HoverMonitorIndex(const std::vector<NotchMonitor>& list, POINT pt);
// A full-screen program in front: the foreground window covers the display
// and is none of the desktop's own windows.
bool ForegroundIsFullscreen(const ForegroundFacts& f, const RECT& display);

// Paused media keeps the notch for 90 s after the pause (0: no pause time).
bool MediaActiveAt(bool hasSession, bool playing, double pausedAt, double now);
bool RestingWantedBy(bool notchEnabled, int notchIdle, bool mediaActive, bool timerRunning);

constexpr uint64_t kInfoCardBase = 0x7FFE000000000001ull;
constexpr uint64_t kDemoCardBase = 0x7FFF000000000000ull;
Toast InfoToast(uint64_t counter, const std::wstring& text);
// The n-th demo card (n from 0).
Toast DemoToastFor(uint64_t n);
