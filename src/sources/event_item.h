// One calendar event as the Calendar poll hands it to the notch.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

struct EventItem {
  std::string id;
  std::string calendarId;
  std::wstring account;
  std::wstring calendarName;
  uint32_t color = 0;  // 0xRRGGBB
  std::wstring title;
  bool allDay = false;
  SYSTEMTIME start{};  // local time
  SYSTEMTIME end{};    // local time
  std::wstring htmlLink;
  std::wstring meetingLink;
  std::wstring response;  // the user's own answer as Google spells it
};
