// Times one poll of the notification source over 1 000 toast rows of which
// three are new: the set work, the decoding and parsing of the new payloads
// and the hand-over (posts counted, not run). The rows come from a fake
// database, so only the source's own work is measured.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "notch/notifications/database_watch.h"
#include "bench_clock.h"

namespace {

NotifDbRow Row(uint64_t order, uint64_t arrival) {
  NotifDbRow row;
  row.order = order;
  row.arrival = arrival;
  row.toast = true;
  row.app = "Contoso.Chat_8wekyb3d8bbwe!App";
  row.tag = std::to_string(order);
  row.group = "chat";
  row.payload = "<toast launch=\"action=open&amp;id=" + std::to_string(order) +
                "\"><visual><binding template=\"ToastGeneric\"><text>Ana Ruiz</text><text>Mensaje " +
                std::to_string(order) + "</text></binding></visual><actions><action content=\"Abrir\" "
                "arguments=\"open\"/></actions></toast>";
  return row;
}

}  // namespace

int main() {
  constexpr uint64_t kNow = 134000000000000000ull;
  constexpr int kRounds = 200;
  double total = 0;
  size_t posts = 0;
  for (int round = 0; round < kRounds; ++round) {
    NotifSource source;
    NotifWatch& w = source.Watch();
    NotifRead read;
    for (uint64_t order = 1; order <= 1000; ++order) read.rows.push_back(Row(order, kNow - 7200 * 10000000ull));
    w.reader = [&](const std::wstring&) { return read; };
    w.post = [&](std::function<void()>) { ++posts; };
    w.systemTime = [&] { return kNow; };
    w.replayText = [] { return std::wstring(); };
    w.logLine = [](const std::wstring&) {};
    source.Poll();
    read.rows.erase(read.rows.begin(), read.rows.begin() + 3);
    for (uint64_t order = 1001; order <= 1003; ++order) read.rows.push_back(Row(order, kNow));
    double start = Seconds();
    source.Poll();
    total += Seconds() - start;
  }
  std::printf("bench_notif_poll: one poll of 1000 toast rows, 3 new: %.3f ms (%zu posts)\n",
              total / kRounds * 1000.0, posts / kRounds);
  return 0;
}
