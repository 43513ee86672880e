// The Google services' polls and actions against the loopback server: the
// endpoints pointed at it, notch.ini in a temporary folder, a fixed clock in
// Central European time and an account whose access tokens are still good
// (so every call goes straight to the service).
#pragma once
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/notch_ini_path.h"
#include "sources/cet_zone.h"
#include "sources/google_calendar.h"
#include "sources/google_services.h"
#include "sources/google_signin.h"
#include "sources/online_endpoints.h"
#include "support/fake_http.h"
#include "support/test_support.h"

namespace sourcestest {

// What an account's callbacks received.
struct Received {
  std::vector<std::wstring> status;
  std::vector<MailItem> mail;
  std::vector<std::vector<TaskItem>> tasks;
  std::vector<std::vector<EventItem>> events;
};

inline const TIME_ZONE_INFORMATION& TestZone() {
  static const TIME_ZONE_INFORMATION zone = CetZone();
  return zone;
}

class FakeGoogle {
 public:
  // now: the fixed UTC time of the polls.
  explicit FakeGoogle(SYSTEMTIME now = Utc(2025, 3, 10, 9, 0)) : saved_(Endpoints()) {
    SetOnlineEndpoints(RebasedEndpoints(OnlineEndpoints{}, server.Base()));
    dir = qvtest::NewTempDir(L"google-services");
    iniPath = dir + L"\\notch.ini";
    SetNotchIniPathForTest(iniPath);
    GoogleClock clock;
    clock.zone = &TestZone();
    clock.nowUtc = [now] { return now; };
    SetGoogleClock(clock);
  }
  ~FakeGoogle() {
    SetGoogleClock(GoogleClock{});
    SetNotchIniPathForTest(L"");
    SetOnlineEndpoints(saved_);
    qvtest::RemoveTree(dir);
  }
  FakeGoogle(const FakeGoogle&) = delete;
  FakeGoogle& operator=(const FakeGoogle&) = delete;

  // An account with both sign-ins and good access tokens, its callbacks
  // recording into got.
  GoogleAccount Account(Received& got, const std::wstring& email = L"ana@example.com") {
    GoogleAccount a;
    a.main.email = email;
    a.main.refresh = "main-refresh";
    a.main.access = "main-access";
    a.main.expiry = UINT64_MAX;
    a.gmail.email = email;
    a.gmail.refresh = "gmail-refresh";
    a.gmail.access = "gmail-access";
    a.gmail.expiry = UINT64_MAX;
    a.mailOn = a.tasksOn = a.calendarOn = true;
    a.status = [&got](const std::wstring& t) { got.status.push_back(t); };
    a.mail = [&got](const MailItem& m) { got.mail.push_back(m); };
    a.tasks = [&got](const std::vector<TaskItem>& t) { got.tasks.push_back(t); };
    a.events = [&got](const std::vector<EventItem>& e) { got.events.push_back(e); };
    return a;
  }

  // The requests that reached the server, by method and target.
  std::vector<std::string> Targets() const {
    std::vector<std::string> out;
    for (const qvtest::HttpRequestSeen& r : server.Requests()) out.push_back(r.method + " " + r.target);
    return out;
  }

  qvtest::FakeHttpServer server;
  std::wstring dir;
  std::wstring iniPath;
  OnlineEndpoints saved_;  // what the addresses were before this server
};

// The real authorised call, as the worker makes it.
inline GoogleRequest RealRequest() { return AuthorizedRequest; }

// A fixture file of tests/sources/fixtures (the tree is on Z: for Wine).
inline std::string Fixture(const char* name) {
  std::string dir = __FILE__;
  dir = dir.substr(0, dir.find_last_of("/\\"));
  std::ifstream f("Z:" + dir + "/fixtures/" + name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace sourcestest
