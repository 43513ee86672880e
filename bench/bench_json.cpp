// Times the JSON reader on hostile and ordinary inputs: a number of a million
// digits, 100,000 opening brackets, and a large document of plugin-like lines.
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/json.h"
#include "bench_clock.h"

namespace {

void Time(const char* name, const std::string& text, int rounds) {
  JsonValue v;
  bool ok = false;
  double start = Seconds();
  for (int i = 0; i < rounds; ++i) ok = ParseJson(text, v);
  double per = (Seconds() - start) / rounds;
  std::printf("%-28s %10zu bytes  %s  %10.3f ms  %8.1f MB/s\n", name, text.size(),
              ok ? "ok  " : "fail", per * 1000.0, text.size() / per / 1e6);
}

}  // namespace

int main() {
  Time("million-digit number", std::string(1000000, '7'), 5);
  Time("million-digit fraction", "0." + std::string(1000000, '3'), 5);
  Time("100000 opening brackets", std::string(100000, '['), 20);
  std::string doc = "[";
  for (int i = 0; i < 20000; ++i) {
    if (i) doc += ",";
    doc += "{\"type\":\"item\",\"id\":" + std::to_string(i) +
           ",\"text\":\"Caf\\u00e9 \\uD83D\\uDE00 line\",\"value\":-12.5e-3,\"on\":true,"
           "\"tags\":[\"a\",\"b\",null]}";
  }
  doc += "]";
  Time("20000 plugin-like objects", doc, 10);
  return 0;
}
