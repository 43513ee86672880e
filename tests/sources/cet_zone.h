// Central European time with its summer time (last Sunday of March 02:00 to
// last Sunday of October 03:00), and a fixed clock, for the tests of the
// Google polls whatever zone the test machine is in.
#pragma once
#include <windows.h>

#include "support/system_time.h"

namespace sourcestest {

inline TIME_ZONE_INFORMATION CetZone() {
  TIME_ZONE_INFORMATION z{};
  z.Bias = -60;
  z.StandardBias = 0;
  z.DaylightBias = -60;
  z.StandardDate.wMonth = 10;
  z.StandardDate.wDayOfWeek = 0;
  z.StandardDate.wDay = 5;
  z.StandardDate.wHour = 3;
  z.DaylightDate.wMonth = 3;
  z.DaylightDate.wDayOfWeek = 0;
  z.DaylightDate.wDay = 5;
  z.DaylightDate.wHour = 2;
  return z;
}

inline SYSTEMTIME Utc(int year, int month, int day, int hour = 12, int minute = 0) {
  return qvtest::MakeTime(year, month, day, hour, minute);
}

}  // namespace sourcestest
