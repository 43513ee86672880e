// Times ParseToastXml on a chat toast as applications send it, on a 64 KiB
// payload of texts, entities and nested groups, and on a 1 MiB payload of
// entities and stray ampersands.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "notch/notifications/toast_xml.h"
#include "bench_clock.h"

namespace {

void Time(const char* name, const std::wstring& xml, int rounds) {
  bool ok = false;
  double start = Seconds();
  for (int i = 0; i < rounds; ++i) {
    Toast t;
    ok = ParseToastXml(xml, t);
  }
  double per = (Seconds() - start) / rounds;
  std::printf("%-28s %10zu chars  %s  %10.4f ms\n", name, xml.size(), ok ? "ok  " : "fail",
              per * 1000.0);
}

// The chat fixture of the notch tests (Wine sees the Linux tree on Z:).
std::wstring ChatFixture() {
  std::string dir = __FILE__;
  dir = dir.substr(0, dir.find_last_of("/\\"));
  std::ifstream f("Z:" + dir + "/../tests/notch/notifications/fixtures/toast1_chat.xml", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string bytes = ss.str();
  int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

}  // namespace

int main() {
  std::wstring chat = ChatFixture();
  if (chat.empty()) std::printf("chat fixture not found\n");
  Time("chat toast", chat, 20000);
  std::wstring big = L"<toast launch='a=1&amp;b=2'><visual><binding template='ToastGeneric'>";
  int i = 0;
  while (big.size() < 64 * 1024 - 200) {
    big += L"<group><subgroup><text hint-style='body'>Line " + std::to_wstring(i++) +
           L" &amp; &#x1F600; &lt;b&gt;</text><!-- c --></subgroup></group>";
  }
  big += L"</binding></visual><actions><action content='OK' arguments='ok'/></actions></toast>";
  Time("64 KiB payload", big, 500);
  // A megabyte of entities and stray '&' in one text and one attribute: what
  // a hostile or broken sender can put in the notification database.
  std::wstring amps;
  while (amps.size() < 512 * 1024) amps += L"&&amp;&#x1F600;&lt&";
  std::wstring huge = L"<toast launch='" + amps + L"'><visual><binding template='ToastGeneric'><text>" + amps +
                      L"</text></binding></visual></toast>";
  Time("1 MiB entity payload", huge, 5);
  return 0;
}
