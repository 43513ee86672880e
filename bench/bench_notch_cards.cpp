// Times what every arriving card costs the notch: AddToast of a 400-character
// card against 200 blocked and 200 favourite entries (with their display
// names) and 100 ignore words, and the folding and matching alone.
#include <windows.h>

#include <cstdio>
#include <string>

#include "config/config.h"
#include "notch/queue/controller.h"
#include "notch/queue/notch_ini.h"
#include "bench_clock.h"

namespace {

Toast Card(uint64_t id) {
  Toast t;
  t.id = id;
  t.appId = L"Fabrikam.Chat_x1!App";
  t.tag = L"conversation";
  std::wstring body;
  while (body.size() < 360) body += L"Mañana revisamos la presentación del proyecto. ";
  body.resize(360);
  t.lines = {L"Ana Pérez escribió en el canal", body};
  return t;
}

}  // namespace

int main() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring ini = std::wstring(temp) + L"bench-notch.ini";
  DeleteFileW(ini.c_str());
  SetNotchIniPathForTest(ini);

  NotchController ctl;
  for (int i = 0; i < 200; ++i) {
    ctl.blockedApps.push_back(L"blocked.app" + std::to_wstring(i) + L"!app");
    ctl.blockedAliases.push_back(L"aplicación bloqueada " + std::to_wstring(i));
    ctl.specialApps.push_back(L"favourite" + std::to_wstring(i));
  }
  for (int i = 0; i < 100; ++i) ctl.ignoreWords.push_back(FoldText(L"Palabrá" + std::to_wstring(i)));

  const int rounds = 2000;
  ctl.AddToast(Card(1));  // names the app in notch.ini once
  double start = Seconds();
  for (int i = 0; i < rounds; ++i) ctl.AddToast(Card(static_cast<uint64_t>(i + 2)));
  double perAdd = (Seconds() - start) / rounds;

  Toast probe = Card(0);
  bool ignored = false;
  start = Seconds();
  for (int i = 0; i < rounds; ++i) ignored |= ctl.IgnoredByKeyword(probe);
  double perMatch = (Seconds() - start) / rounds;

  std::printf("AddToast, 400 chars, 200 blocked/favourite, 100 words  %8.1f us  (cards %zu)\n",
              perAdd * 1e6, ctl.cards.size());
  std::printf("fold and match alone                                   %8.1f us  (%s)\n",
              perMatch * 1e6, ignored ? "ignored" : "passed");
  ctl.DestroyAll();
  SetNotchIniPathForTest(L"");
  DeleteFileW(ini.c_str());
  return 0;
}
