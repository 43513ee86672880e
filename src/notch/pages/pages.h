// What the media, agenda, timer and system pages and the closed resting drop
// show, as plain values and rules, and the pill button the timer page draws.
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <dwrite.h>

#include <string>
#include <vector>

#include "notch/window/geometry.h"

class NotchWindow;

// The countdown and the pomodoro as the pages see them.
struct NotchTimerInfo {
  bool running = false;
  bool paused = false;
  bool pomodoro = false;
  bool focus = false;      // a pomodoro's work period (else its break)
  double remaining = 0;    // seconds: what is left, or the period's total when stopped
  double total = 0;        // seconds of the current (or last) period; 0 never set
};

// The system page's figures.
struct NotchSystemInfo {
  float cpu = 0;          // percent
  int memory = 0;         // percent
  bool gpuValid = false;  // a GPU temperature is known
  float gpu = 0;          // degrees Celsius
  int diskUsed = -1;      // percent of C: in use, -1 unknown
  bool hasBattery = false;
  bool onAc = true;
  bool charging = false;
  int batteryPercent = 100;
  bool hasAudio = false;
  float volume = 0;  // 0..1
  bool muted = false;
};

// A whole number in ASCII digits ('-' for negatives), whatever the locale.
std::wstring IntText(long long v);
// "m:ss", or "h:mm:ss" from an hour; whole seconds rounded up, never below 0.
std::wstring ClockText(double seconds);
// How long until an event starts: "Ahora", "En menos de 1 min", "En %d min".
std::wstring UpcomingText(double minutes);
// An event's title, or "(Sin título)" when it has none.
std::wstring EventTitle(const std::wstring& title);
// "Corriendo", "En pausa", "Detenido" (a period was set) or "Libre".
std::wstring TimerStateText(const NotchTimerInfo& t);
// "Iniciar", "Pausar" or "Reanudar".
std::wstring TimerStartText(const NotchTimerInfo& t);
// "Cargando", "Conectada", "Con batería" or "Sin batería".
std::wstring BatteryText(const NotchSystemInfo& info);
// An invitation still waiting for the user's answer ("tentative" counts as
// undecided).
bool InvitationOpen(const std::wstring& response);

// The five preset pills of the timer page, left to right from (x, y).
constexpr int kTimerPresets[5] = {5, 10, 15, 25, 45};
std::vector<RectF> TimerPresetRects(float x, float y, float s);

// The page dots' centres: n dots 11s apart centred on centreX.
std::vector<D2D1_POINT_2F> PageDotCentres(int n, float centreX, float y, float s);

// Draws a pill and records its hit on the window; what stays the same within
// one paint is bound once.
struct PillButton {
  NotchWindow& window;
  ID2D1DeviceContext* dc;
  D2D1_COLOR_F accent;
  float opacity;
  IDWriteTextFormat* format;
  // value goes into the hit's arg, id into its id.
  void operator()(const RectF& r, const std::wstring& label, bool selected, int kind,
                  int32_t value, uint64_t id = 0) const;
};
