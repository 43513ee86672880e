// Times one calendar's events answer at the size limit of a request (4 MiB)
// read into event records: the JSON reader, the time conversions and the
// meeting-link search together. Target: well under 100 ms.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/json.h"
#include "sources/google_calendar.h"
#include "bench_clock.h"

namespace {

// An answer of about `bytes` bytes, shaped as the Calendar API sends it.
std::string EventsAnswer(size_t bytes) {
  std::string json = "{\"kind\":\"calendar#events\",\"items\":[";
  for (int i = 0; json.size() < bytes; ++i) {
    if (i) json += ",";
    int day = 1 + i % 28, hour = 8 + i % 10;
    char when[64];
    std::snprintf(when, sizeof(when), "2025-03-%02dT%02d:00:00+01:00", day, hour);
    json += "{\"id\":\"ev" + std::to_string(i) +
            "\",\"status\":\"confirmed\",\"htmlLink\":\"https://www.google.com/calendar/event?eid=" +
            std::to_string(i) + "\",\"summary\":\"Reuni\\u00f3n de seguimiento " +
            std::to_string(i) +
            "\",\"location\":\"Sala Azul, planta 3; https://teams.microsoft.com/l/meetup-join/" +
            std::to_string(i) + "\",\"start\":{\"dateTime\":\"" + when +
            "\"},\"end\":{\"dateTime\":\"" + when +
            "\"},\"attendees\":[{\"email\":\"a@example.com\",\"responseStatus\":\"accepted\"},"
            "{\"email\":\"ana@example.com\",\"self\":true,\"responseStatus\":\"needsAction\"}]}";
  }
  return json + "]}";
}

}  // namespace

int main() {
  const std::string answer = EventsAnswer(4u << 20);
  CalendarEntry calendar;
  calendar.account = L"ana@example.com";
  calendar.id = L"ana@example.com";
  calendar.name = L"Ana";
  const int rounds = 10;
  size_t count = 0;
  double parsing = 0, reading = 0;
  for (int i = 0; i < rounds; ++i) {
    double t0 = Seconds();
    JsonValue v;
    if (!ParseJson(answer, v)) {
      std::printf("calendar parse: the answer does not read\n");
      return 1;
    }
    double t1 = Seconds();
    std::vector<EventItem> events;
    AppendEvents(v, calendar, nullptr, events);
    count = events.size();
    parsing += t1 - t0;
    reading += Seconds() - t1;
  }
  std::printf("calendar answer %zu bytes -> %zu events  %8.3f ms (JSON %.3f ms, records %.3f ms; "
              "target < 100 ms)\n",
              answer.size(), count, (parsing + reading) / rounds * 1000.0,
              parsing / rounds * 1000.0, reading / rounds * 1000.0);
  return 0;
}
