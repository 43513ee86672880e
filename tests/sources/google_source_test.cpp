#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/unique_handle.h"
#include "base/util.h"
#include "config/notch_ini_path.h"
#include "sources/google_files.h"
#include "sources/google_signin.h"
#include "sources/online_http.h"
#include "sources/google_source.h"
#include "sources/google_worker.h"
#include "sources/online_endpoints.h"
#include "support/desktop_support.h"
#include "support/fake_http.h"
#include "support/popup_ui_env.h"
#include "support/test_support.h"

namespace {

Tokens MainSet(const wchar_t* email, const char* refresh, const char* gmailRefresh = "",
               bool legacy = false) {
  Tokens t;
  t.email = email;
  t.refresh = refresh;
  t.gmailRefresh = gmailRefresh;
  t.legacyGmail = legacy;
  return t;
}

// A worker with recording sinks and stand-in services.
struct Harness {
  std::vector<std::string> calls;  // "mail:a@x", "tasks:a@x", "calendar:a@x", "revoke:r", ...
  std::vector<std::wstring> statuses;
  std::vector<std::vector<TaskItem>> taskLists;
  std::vector<std::vector<EventItem>> eventLists;
  std::vector<std::vector<GoogleAccount>> saves;
  int calendarSaves = 0;
  int accountPosts = 0;
  std::vector<std::wstring> forgotten;
  std::vector<Tokens> saved;
  uint64_t now = 1000;
  SignInResult nextSignIn;
  std::function<void(GoogleAccount&)> onMailPoll, onTasksPoll, onCalendarPoll;
  int actionStatus = 200;

  GoogleWorkerSinks Sinks() {
    GoogleWorkerSinks s;
    s.status = [this](const std::wstring& t) { statuses.push_back(t); };
    s.tasks = [this](const std::vector<TaskItem>& l) { taskLists.push_back(l); };
    s.events = [this](const std::vector<EventItem>& l) { eventLists.push_back(l); };
    s.accounts = [this] { ++accountPosts; };
    s.saveTokens = [this](const std::vector<GoogleAccount>& a) { saves.push_back(a); };
    s.saveCalendars = [this](const std::map<std::wstring, std::vector<CalendarEntry>>&) {
      ++calendarSaves;
    };
    s.loadTokens = [this] { return saved; };
    s.readCredentials = [](GoogleCredentials& c, GoogleCredentials& g) {
      c = {"cal-id", "cal-secret"};
      g = {"gm-id", "gm-secret"};
    };
    s.forgetSwitches = [this](const std::wstring& e) { forgotten.push_back(e); };
    return s;
  }
  GoogleServices Services() {
    GoogleServices s;
    auto tag = [](const char* what, GoogleAccount& a) {
      return std::string(what) + ":" + WideToUtf8(a.main.email);
    };
    s.pollGmail = [this, tag](GoogleAccount& a, const GoogleRequest&) {
      calls.push_back(tag("mail", a));
      if (onMailPoll) onMailPoll(a);
    };
    s.pollTasks = [this, tag](GoogleAccount& a, const GoogleRequest&) {
      calls.push_back(tag("tasks", a));
      if (onTasksPoll) onTasksPoll(a);
    };
    s.pollCalendar = [this, tag](GoogleAccount& a, const GoogleRequest&) {
      calls.push_back(tag("calendar", a));
      if (onCalendarPoll) onCalendarPoll(a);
    };
    s.revoke = [this](const std::string& r) { calls.push_back("revoke:" + r); };
    s.signIn = [this](bool, const GoogleCredentials& pair, HANDLE, const GoogleTiming&) {
      calls.push_back("signin:" + pair.id);
      return nextSignIn;
    };
    s.mailAction = [this](GoogleAccount&, const GoogleRequest&, int action, const std::string& id) {
      calls.push_back("act" + std::to_string(action) + ":" + id);
      return actionStatus;
    };
    s.taskAction = [this](GoogleAccount&, const GoogleRequest&, int action, const std::string& id,
                          const std::string& text) {
      calls.push_back("act" + std::to_string(action) + ":" + id + "|" + text);
      return actionStatus;
    };
    return s;
  }
  GoogleTiming Timing() {
    GoogleTiming t;
    t.tick = [this] { return now; };
    return t;
  }
};

GoogleCommand Command(int kind) {
  GoogleCommand c;
  c.kind = kind;
  return c;
}

}  // namespace

TEST(GoogleAccountSwitches, WhatIsPolled) {
  struct Case {
    const char* mainRefresh;
    const char* gmailRefresh;
    bool legacy;
    GoogleSwitches switches;
    bool mail, tasks, calendar;
  } cases[] = {
      {"m", "g", false, {true, true, true}, true, true, true},
      {"m", "", false, {true, true, true}, false, true, true},
      {"m", "", true, {true, true, true}, true, true, true},    // an old single token reads mail
      {"", "g", false, {true, true, true}, true, false, false}, // Gmail only
      {"", "", true, {true, true, true}, false, false, false},
      {"m", "g", false, {false, true, false}, false, true, false},
      {"m", "g", false, {true, false, true}, true, false, true},
  };
  for (const Case& c : cases) {
    GoogleAccount a;
    a.main.refresh = c.mainRefresh;
    a.main.legacyGmail = c.legacy;
    a.gmail.refresh = c.gmailRefresh;
    a.ApplySwitches(c.switches);
    EXPECT_EQ(a.mailOn, c.mail) << c.mainRefresh << "/" << c.gmailRefresh << c.legacy;
    EXPECT_EQ(a.tasksOn, c.tasks) << c.mainRefresh << "/" << c.gmailRefresh;
    EXPECT_EQ(a.calendarOn, c.calendar) << c.mainRefresh << "/" << c.gmailRefresh;
  }
}

TEST(GoogleWorkerWait, SmallestDueTimeOfWhatIsOn) {
  auto account = [](bool mail, uint64_t nm, bool tasks, uint64_t nt, bool cal, uint64_t nc) {
    GoogleAccount a;
    a.mailOn = mail;
    a.nextMail = nm;
    a.tasksOn = tasks;
    a.nextTasks = nt;
    a.calendarOn = cal;
    a.nextCalendar = nc;
    return a;
  };
  struct Case {
    std::vector<GoogleAccount> accounts;
    uint64_t now;
    DWORD wait;
  } cases[] = {
      {{}, 100, INFINITE},
      {{account(false, 5, false, 5, false, 5)}, 100, INFINITE},  // nothing on
      {{account(true, 50, false, 0, false, 0)}, 100, 0},           // due passed
      {{account(true, 100, false, 0, false, 0)}, 100, 0},
      {{account(true, 1100, true, 600, false, 0)}, 100, 500},
      {{account(true, 5000, false, 0, false, 0), account(false, 0, false, 0, true, 300)}, 100,
       200},
      {{account(false, 0, true, 100 + 900000, false, 0)}, 100, 600000},  // the cap
  };
  for (const Case& c : cases) EXPECT_EQ(GoogleWaitMs(c.accounts, c.now, 600000), c.wait);
}

TEST(GoogleWorker, StartPollsEveryServiceOfEveryAccountInOrder) {
  Harness h;
  h.saved = {MainSet(L"ana@x.com", "ra", "ga"), MainSet(L"bo@x.com", "rb", "", true),
             MainSet(L"cy@x.com", "", "gc")};
  GoogleWorker w(h.Sinks(), h.Services(), h.Timing(), nullptr);
  w.Begin();
  ASSERT_EQ(w.accounts.size(), 3u);
  EXPECT_EQ(h.saves.size(), 1u);  // the files are written again at start
  EXPECT_EQ(w.accounts[0].calendarClientId, "cal-id");
  EXPECT_EQ(w.accounts[0].gmailClientId, "gm-id");
  EXPECT_EQ(w.accounts[0].gmail.refresh, "ga");
  EXPECT_TRUE(w.accounts[0].main.gmailRefresh.empty());
  EXPECT_TRUE(w.accounts[0].gmail.access.empty());
  w.Pass();
  std::vector<std::string> want = {"mail:ana@x.com",  "tasks:ana@x.com", "calendar:ana@x.com",
                                   "mail:bo@x.com",   "tasks:bo@x.com",  "calendar:bo@x.com",
                                   "mail:cy@x.com"};
  EXPECT_EQ(h.calls, want);
  EXPECT_EQ(w.accounts[0].nextMail, 1000u + 60000);
  EXPECT_EQ(w.accounts[0].nextTasks, 1000u + 600000);
  EXPECT_EQ(w.WaitMs(), 60000u);
  // Nothing is due again before its time.
  h.calls.clear();
  h.now += 59999;
  w.Pass();
  EXPECT_TRUE(h.calls.empty());
  h.now += 1;
  w.Pass();
  EXPECT_EQ(h.calls.size(), 3u);
}

TEST(GoogleWorker, NoAccountWaitsWithoutLimit) {
  Harness h;
  GoogleWorker w(h.Sinks(), h.Services(), h.Timing(), nullptr);
  w.Begin();
  EXPECT_TRUE(h.saves.empty());
  w.Pass();
  EXPECT_EQ(w.WaitMs(), INFINITE);
}

TEST(GoogleWorker, ExpiredSignIns) {
  struct Case {
    const char* name;
    const char* mainRefresh;
    const char* gmailRefresh;
    bool mainExpired, gmailExpired;
    bool stays, mailOn, tasksOn;
    const wchar_t* text;
  } cases[] = {
      {"calendar expired, gmail kept", "m", "g", true, false, true, true, false,
       L"La sesión de Google de ana@x.com caducó: vuelve a conectarla en Ajustes → Notch."},
      {"calendar expired, nothing else", "m", "", true, false, false, false, false,
       L"La sesión de Google de ana@x.com caducó: vuelve a conectarla en Ajustes → Notch."},
      {"gmail expired, calendar kept", "m", "g", false, true, true, false, true,
       L"La sesión de Gmail de ana@x.com caducó: vuelve a conectarla en Ajustes → Notch."},
      {"gmail expired, nothing else", "", "g", false, true, false, false, false,
       L"La sesión de Gmail de ana@x.com caducó: vuelve a conectarla en Ajustes → Notch."},
  };
  for (const Case& c : cases) {
    Harness h;
    h.saved = {MainSet(L"ana@x.com", c.mainRefresh, c.gmailRefresh)};
    // The expiry shows up during the poll, as a refused refresh does.
    h.onMailPoll = [&](GoogleAccount& a) {
      if (c.gmailExpired) a.gmailExpired = true;
    };
    h.onTasksPoll = [&](GoogleAccount& a) {
      if (c.mainExpired) a.mainExpired = true;
      a.tasks({TaskItem{"t1", "l1", L"Tarea", L"ana@x.com", false}});
    };
    GoogleWorker w(h.Sinks(), h.Services(), h.Timing(), nullptr);
    w.Begin();
    h.saves.clear();
    h.taskLists.clear();
    if (c.mainExpired || !std::string(c.mainRefresh).empty()) {
      // Tasks published during the poll.
    }
    w.Pass();
    ASSERT_EQ(h.statuses.size(), 1u) << c.name;
    EXPECT_EQ(h.statuses[0], c.text) << c.name;
    EXPECT_EQ(w.accounts.size(), c.stays ? 1u : 0u) << c.name;
    if (c.stays) {
      EXPECT_EQ(w.accounts[0].mailOn, c.mailOn) << c.name;
      EXPECT_EQ(w.accounts[0].tasksOn, c.tasksOn) << c.name;
      EXPECT_FALSE(w.accounts[0].mainExpired);
      EXPECT_FALSE(w.accounts[0].gmailExpired);
    }
    ASSERT_EQ(h.saves.size(), 1u) << c.name;
    EXPECT_EQ(h.saves[0].size(), c.stays ? 1u : 0u) << c.name;
    if (c.mainExpired) {
      // The account's tasks left the lists; the calendar was not polled.
      ASSERT_FALSE(h.taskLists.empty());
      EXPECT_TRUE(h.taskLists.back().empty()) << c.name;
      EXPECT_EQ(std::count(h.calls.begin(), h.calls.end(), "calendar:ana@x.com"), 0) << c.name;
    }
  }
}

TEST(GoogleWorker, ConnectMergesIntoTheAccountOfThatEmail) {
  Harness h;
  h.saved = {MainSet(L"Ana@X.com", "old-main", "old-gmail")};
  GoogleWorker w(h.Sinks(), h.Services(), h.Timing(), nullptr);
  w.Begin();
  w.Pass();
  w.accounts[0].primed = true;
  w.accounts[0].calendarHintShown = true;
  w.accounts[0].mainExpired = false;

  // A Calendar and Tasks sign-in of the same address, spelt otherwise.
  h.nextSignIn.ok = true;
  h.nextSignIn.tokens = MainSet(L"ana@x.com", "new-main");
  h.nextSignIn.tokens.access = "acc";
  GoogleCommand c = Command(GoogleCommand::Connect);
  c.gmail = false;
  h.saves.clear();
  w.Execute(c);
  ASSERT_EQ(w.accounts.size(), 1u);
  EXPECT_EQ(w.accounts[0].main.refresh, "new-main");
  EXPECT_EQ(w.accounts[0].gmail.refresh, "old-gmail");
  EXPECT_EQ(w.accounts[0].nextMail, 0u);
  EXPECT_EQ(w.accounts[0].nextTasks, 0u);
  EXPECT_EQ(w.accounts[0].nextCalendar, 0u);
  EXPECT_FALSE(w.accounts[0].primed);
  EXPECT_FALSE(w.accounts[0].calendarHintShown);
  EXPECT_EQ(h.saves.size(), 1u);
  EXPECT_EQ(h.statuses.back(), L"Calendar y Tareas conectados: ana@x.com");
  EXPECT_EQ(h.calls.back(), "signin:cal-id");

  // A Gmail sign-in of a new address: an account with Gmail only.
  h.nextSignIn.tokens = MainSet(L"bo@x.com", "bo-gmail");
  h.nextSignIn.warning.clear();
  c.gmail = true;
  w.Execute(c);
  ASSERT_EQ(w.accounts.size(), 2u);
  EXPECT_EQ(w.accounts[1].main.email, L"bo@x.com");
  EXPECT_TRUE(w.accounts[1].main.refresh.empty());
  EXPECT_EQ(w.accounts[1].gmail.refresh, "bo-gmail");
  EXPECT_TRUE(w.accounts[1].mailOn);
  EXPECT_FALSE(w.accounts[1].tasksOn);
  EXPECT_EQ(h.statuses.back(), L"Gmail conectado: bo@x.com");
  EXPECT_EQ(h.calls.back(), "signin:gm-id");

  // A warning comes after the success; a failure changes nothing.
  h.nextSignIn.tokens = MainSet(L"bo@x.com", "bo-main");
  h.nextSignIn.warning = L"partial";
  c.gmail = false;
  w.Execute(c);
  EXPECT_EQ(w.accounts[1].main.refresh, "bo-main");
  EXPECT_TRUE(w.accounts[1].tasksOn);
  ASSERT_GE(h.statuses.size(), 2u);
  EXPECT_EQ(h.statuses[h.statuses.size() - 2], L"Calendar y Tareas conectados: bo@x.com");
  EXPECT_EQ(h.statuses.back(), L"partial");
  size_t saves = h.saves.size();
  h.nextSignIn = SignInResult{};
  h.nextSignIn.error = L"No se completó el inicio de sesión";
  w.Execute(c);
  EXPECT_EQ(h.statuses.back(), L"No se completó el inicio de sesión");
  EXPECT_EQ(h.saves.size(), saves);
  EXPECT_EQ(w.accounts.size(), 2u);
}

TEST(GoogleWorker, DisconnectEveryAccount) {
  Harness h;
  h.saved = {MainSet(L"ana@x.com", "ra", "ga"), MainSet(L"bo@x.com", "rb")};
  GoogleWorker w(h.Sinks(), h.Services(), h.Timing(), nullptr);
  w.Begin();
  h.calls.clear();
  h.saves.clear();
  w.Execute(Command(GoogleCommand::Disconnect));
  std::vector<std::string> want = {"revoke:ra", "revoke:ga", "revoke:rb"};
  EXPECT_EQ(h.calls, want);
  EXPECT_TRUE(w.accounts.empty());
  ASSERT_EQ(h.saves.size(), 1u);
  EXPECT_TRUE(h.saves[0].empty());
  EXPECT_EQ(h.forgotten, (std::vector<std::wstring>{L"ana@x.com", L"bo@x.com"}));
  EXPECT_EQ(h.statuses, (std::vector<std::wstring>{L"Cuenta desconectada: ana@x.com",
                                                   L"Cuenta desconectada: bo@x.com"}));
  // One address, any case; an unknown one still rewrites the files.
  Harness g;
  g.saved = {MainSet(L"ana@x.com", "ra"), MainSet(L"bo@x.com", "rb")};
  GoogleWorker v(g.Sinks(), g.Services(), g.Timing(), nullptr);
  v.Begin();
  GoogleCommand c = Command(GoogleCommand::Disconnect);
  c.account = L"BO@x.com";
  v.Execute(c);
  ASSERT_EQ(v.accounts.size(), 1u);
  EXPECT_EQ(v.accounts[0].main.email, L"ana@x.com");
  c.account = L"nobody@x.com";
  size_t before = g.saves.size();
  v.Execute(c);
  EXPECT_EQ(g.saves.size(), before + 1);
  EXPECT_EQ(v.accounts.size(), 1u);
}

TEST(GoogleWorker, ActionsReportRefusalsAndPollTasksSoon) {
  struct Case {
    int action;
    int status;
    bool text;
    bool tasksSoon;
  } cases[] = {
      {0, 200, false, false}, {1, 204, false, false}, {2, 500, true, false},
      {3, 200, false, true},  {5, 0, true, true},
  };
  for (const Case& c : cases) {
    Harness h;
    h.saved = {MainSet(L"ana@x.com", "ra", "ga")};
    h.actionStatus = c.status;
    GoogleWorker w(h.Sinks(), h.Services(), h.Timing(), nullptr);
    w.Begin();
    w.Pass();
    GoogleCommand a = Command(GoogleCommand::Act);
    a.action = c.action;
    a.id = "m1";
    a.text = "l1";
    a.account = L"ANA@x.com";
    h.now = 5000;
    w.Execute(a);
    ASSERT_FALSE(h.calls.empty());
    EXPECT_EQ(h.calls.back().rfind("act" + std::to_string(c.action) + ":m1", 0), 0u);
    if (c.text) {
      ASSERT_EQ(h.statuses.size(), 1u);
      EXPECT_EQ(h.statuses[0],
                L"Google no aceptó la acción (código " + std::to_wstring(c.status) + L").");
    } else {
      EXPECT_TRUE(h.statuses.empty()) << c.action;
    }
    EXPECT_EQ(w.accounts[0].nextTasks, c.tasksSoon ? 5000u + 1500 : 1000u + 600000) << c.action;
    // An account that is not connected: dropped without a word.
    a.account = L"other@x.com";
    size_t calls = h.calls.size();
    w.Execute(a);
    EXPECT_EQ(h.calls.size(), calls);
  }
}

TEST(GoogleWorker, RefreshTasksAndReconfigure) {
  Harness h;
  h.saved = {MainSet(L"ana@x.com", "ra", "ga")};
  GoogleWorker w(h.Sinks(), h.Services(), h.Timing(), nullptr);
  w.Begin();
  w.Pass();
  w.accounts[0].primed = true;
  w.Execute(Command(GoogleCommand::RefreshTasks));
  EXPECT_EQ(w.accounts[0].nextTasks, 0u);
  EXPECT_EQ(w.accounts[0].nextMail, 1000u + 60000);
  w.Pass();
  h.calls.clear();
  int posts = h.accountPosts;
  w.Execute(Command(GoogleCommand::Reconfigure));
  // The calendars are always read again; what stayed on keeps its time.
  EXPECT_EQ(w.accounts[0].nextCalendar, 0u);
  EXPECT_NE(w.accounts[0].nextTasks, 0u);
  EXPECT_NE(w.accounts[0].nextMail, 0u);
  EXPECT_TRUE(w.accounts[0].primed);
  EXPECT_EQ(h.accountPosts, posts + 1);
  w.Pass();
  EXPECT_EQ(h.calls, (std::vector<std::string>{"calendar:ana@x.com"}));
}

// The worker thread: commands, results on the UI thread, and Stop.
class GoogleSourceThread : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = popuptest::MakeMainWindow();
    SetNotchMainWindow(main_);
    dir_ = qvtest::NewTempDir(L"gsource");
  }
  void TearDown() override {
    SetNotchMainWindow(nullptr);
    DestroyWindow(main_);
    qvtest::RemoveTree(dir_);
  }
  HWND main_ = nullptr;
  std::wstring dir_;
};

TEST_F(GoogleSourceThread, CommandBeforeStartIsLost) {
  auto signIns = std::make_shared<std::atomic<int>>(0);
  auto services = std::make_shared<GoogleServices>();
  services->signIn = [signIns](bool, const GoogleCredentials&, HANDLE, const GoogleTiming&) {
    ++*signIns;
    return SignInResult{false, {}, L"no", {}};
  };
  GoogleSource source;
  source.dataDir = dir_;
  source.services = services;
  std::vector<std::wstring> said;
  source.onStatus = [&](const std::wstring& t) { said.push_back(t); };
  source.Connect(true);  // before Start: dropped
  ASSERT_TRUE(source.Start());
  EXPECT_TRUE(source.Start());  // already running
  source.Connect(false);
  ASSERT_TRUE(desk::PumpUntil([&] { return !said.empty(); }, 5000));
  EXPECT_TRUE(desk::DrainPosted());
  EXPECT_EQ(signIns->load(), 1);
  EXPECT_EQ(said, std::vector<std::wstring>{L"no"});
  source.Stop();
  source.Connect(true);  // after Stop: dropped
  EXPECT_EQ(signIns->load(), 1);
}

TEST_F(GoogleSourceThread, StopGivesUpOnAStuckRequestAndNothingFollows) {
  auto release = std::make_shared<UniqueHandle>(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  auto inside = std::make_shared<std::atomic<bool>>(false);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  auto services = std::make_shared<GoogleServices>();
  services->signIn = [=](bool, const GoogleCredentials&, HANDLE, const GoogleTiming&) {
    *inside = true;
    // A receive the system cannot cancel: it ends only when it ends.
    WaitForSingleObject(release->get(), qvtest::Deadline(8000));
    *finished = true;
    SignInResult r;
    r.error = L"late";
    return r;
  };
  std::atomic<int> statuses{0};
  {
    GoogleSource source;
    source.dataDir = dir_;
    source.services = services;
    source.onStatus = [&](const std::wstring&) { ++statuses; };
    ASSERT_TRUE(source.Start());
    source.Connect(true);
    ASSERT_TRUE(qvtest::WaitFor([&] { return inside->load(); }, 5000));
    ULONGLONG before = GetTickCount64();
    source.Stop();
    EXPECT_LT(GetTickCount64() - before, 4000u + 1000);
  }
  // The source is gone; the worker comes out of its request and reports
  // nothing to anyone.
  SetEvent(release->get());
  ASSERT_TRUE(qvtest::WaitFor([&] { return finished->load(); }, 5000));
  EXPECT_TRUE(desk::DrainPosted());
  EXPECT_EQ(statuses.load(), 0);
}

// The worker with its real calls against a loopback Google; the polls are
// stand-ins that make one call each through the authorised request.
class GoogleSourceServer : public GoogleSourceThread {
 protected:
  void SetUp() override {
    GoogleSourceThread::SetUp();
    SetNotchIniPathForTest(dir_ + L"\\notch.ini");
    saved_ = Endpoints();
    OnlineEndpoints e = saved_;
    e.googleToken = server_.Url(L"/token");
    e.googleRevoke = server_.Url(L"/revoke");
    SetOnlineEndpoints(e);
    qvtest::WriteFileBytes(dir_ + L"\\google.ini",
                           "[Gmail]\r\nId=gm-id\r\nSecret=gm-secret\r\n");
    server_.Route("POST", "/token", [](const qvtest::HttpRequestSeen& r) {
      if (QueryParam(r.body, "refresh_token") == "revoked")
        return qvtest::HttpReply(400, R"({"error":"invalid_grant"})");
      return qvtest::HttpReply(200, R"({"access_token":"at","expires_in":3599})");
    });
    server_.Route("POST", "/revoke", qvtest::HttpReply(200, "{}"));
    server_.Route("GET", "/tasks", qvtest::HttpReply(200, "{}"));
    services_ = std::make_shared<GoogleServices>(RealGoogleServices());
    std::wstring tasksUrl = server_.Url(L"/tasks/v1/users/@me/lists");
    services_->pollTasks = [tasksUrl](GoogleAccount& a, const GoogleRequest& request) {
      request(a, GoogleService::Tasks, L"GET", tasksUrl, {}, false);
    };
    source_.dataDir = dir_;
    source_.services = services_;
    source_.onStatus = [this](const std::wstring& t) { said_.push_back(t); };
  }
  void TearDown() override {
    server_.ReleaseDelayed();
    source_.Stop();
    SetOnlineEndpoints(saved_);
    SetNotchIniPathForTest(L"");
    GoogleSourceThread::TearDown();
  }
  void Save(const std::vector<GoogleTokenSets>& sets) { ASSERT_TRUE(SaveGoogleTokens(sets, dir_)); }
  static GoogleTokenSets Sets(const wchar_t* email, const char* main, const char* gmail) {
    GoogleTokenSets s;
    s.main.email = email;
    s.main.refresh = main;
    s.gmail.email = email;
    s.gmail.refresh = gmail;
    return s;
  }

  qvtest::FakeHttpServer server_;
  OnlineEndpoints saved_;
  std::shared_ptr<GoogleServices> services_;
  GoogleSource source_;
  std::vector<std::wstring> said_;
};

TEST_F(GoogleSourceServer, DisconnectEverythingRevokesBothTokensAndDeletesTheFiles) {
  Save({Sets(L"ana@x.com", "main-rt", "gmail-rt")});
  ASSERT_TRUE(qvtest::FileExists(dir_ + L"\\google.token"));
  ASSERT_TRUE(source_.Start());
  ASSERT_TRUE(server_.WaitForRequests(2, 5000));  // the start's refresh and task list
  server_.ClearRequests();
  source_.Disconnect(L"");
  ASSERT_TRUE(desk::PumpUntil([&] { return !said_.empty(); }, 5000));
  EXPECT_EQ(said_[0], L"Cuenta desconectada: ana@x.com");
  std::vector<std::string> bodies;
  for (const auto& r : server_.Requests())
    if (r.Path() == "/revoke") bodies.push_back(r.body);
  EXPECT_EQ(bodies, (std::vector<std::string>{"token=main-rt", "token=gmail-rt"}));
  EXPECT_TRUE(desk::PumpUntil(
      [&] {
        return !qvtest::FileExists(dir_ + L"\\google.token") &&
               !qvtest::FileExists(dir_ + L"\\google.accounts");
      },
      5000));
}

TEST_F(GoogleSourceServer, RefusedRefreshDropsThatSignIn) {
  Save({Sets(L"ana@x.com", "revoked", "gmail-rt"), Sets(L"bo@x.com", "revoked", "")});
  std::vector<std::vector<TaskItem>> lists;
  source_.onTasks = [&](const std::vector<TaskItem>& l) { lists.push_back(l); };
  ASSERT_TRUE(source_.Start());
  ASSERT_TRUE(desk::PumpUntil([&] { return said_.size() >= 2; }, 5000));
  EXPECT_EQ(said_[0],
            L"La sesión de Google de ana@x.com caducó: vuelve a conectarla en Ajustes → Notch.");
  EXPECT_EQ(said_[1],
            L"La sesión de Google de bo@x.com caducó: vuelve a conectarla en Ajustes → Notch.");
  // Ana keeps her mail; Bo had nothing else and is gone.
  EXPECT_TRUE(desk::PumpUntil(
      [&] { return qvtest::ReadFileBytes(dir_ + L"\\google.accounts") == "ana@x.com\t0,1\n"; },
      5000))
      << qvtest::ReadFileBytes(dir_ + L"\\google.accounts");
  std::vector<Tokens> left = LoadGoogleTokens(dir_);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].refresh.empty());
  EXPECT_EQ(left[0].gmailRefresh, "gmail-rt");
}

TEST_F(GoogleSourceServer, StopReturnsWhileARequestHangs) {
  Save({Sets(L"ana@x.com", "main-rt", "")});
  qvtest::HttpReply slow(200, "{}");
  slow.delayMs = 8000;
  server_.Route("GET", "/tasks", slow);
  ASSERT_TRUE(source_.Start());
  ASSERT_TRUE(qvtest::WaitFor(
      [&] {
        for (const auto& r : server_.Requests())
          if (r.Path().rfind("/tasks", 0) == 0) return true;
        return false;
      },
      5000));
  ULONGLONG before = GetTickCount64();
  source_.Stop();
  EXPECT_LT(GetTickCount64() - before, 4000u + 1000);
  // The program goes on: a new source starts and works.
  server_.ReleaseDelayed();
  GoogleSource again;
  again.dataDir = dir_;
  again.services = services_;
  std::vector<std::wstring> said;
  again.onStatus = [&](const std::wstring& t) { said.push_back(t); };
  ASSERT_TRUE(again.Start());
  again.Disconnect(L"ana@x.com");
  EXPECT_TRUE(desk::PumpUntil([&] { return !said.empty(); }, 5000));
  again.Stop();
}

TEST(GoogleWorkerSwitches, ReconfigureFollowsNotchIni) {
  std::wstring dir = qvtest::NewTempDir(L"gswitch");
  SetNotchIniPathForTest(dir + L"\\notch.ini");
  Harness h;
  h.saved = {MainSet(L"ana@x.com", "ra", "ga")};
  h.onTasksPoll = [](GoogleAccount& a) { a.tasks({TaskItem{"t", "l", L"T", L"ana@x.com", false}}); };
  h.onCalendarPoll = [](GoogleAccount& a) {
    EventItem e;
    e.id = "e";
    e.account = L"ana@x.com";
    a.events({e});
  };
  GoogleWorker w(h.Sinks(), h.Services(), h.Timing(), nullptr);
  w.Begin();
  w.Pass();
  w.accounts[0].primed = true;
  ASSERT_EQ(w.tasksByAccount.count(L"ana@x.com"), 1u);
  ASSERT_EQ(w.eventsByAccount.count(L"ana@x.com"), 1u);

  // Mail only: the task and event lists of the account go.
  ASSERT_TRUE(WriteGoogleSwitches(L"ana@x.com", GoogleSwitches{true, false, false}));
  w.Execute(Command(GoogleCommand::Reconfigure));
  EXPECT_TRUE(w.accounts[0].mailOn);
  EXPECT_FALSE(w.accounts[0].tasksOn);
  EXPECT_FALSE(w.accounts[0].calendarOn);
  EXPECT_TRUE(h.taskLists.back().empty());
  EXPECT_TRUE(h.eventLists.back().empty());
  EXPECT_TRUE(w.accounts[0].primed);  // mail stayed on

  // Everything back (by the key's absence, written in another case): mail
  // that comes back primes again, tasks that come back poll at once.
  ASSERT_TRUE(WriteGoogleSwitches(L"ANA@X.COM", GoogleSwitches{false, false, false}));
  w.Execute(Command(GoogleCommand::Reconfigure));
  EXPECT_FALSE(w.accounts[0].mailOn);
  EXPECT_EQ(w.WaitMs(), INFINITE);
  ASSERT_TRUE(DeleteGoogleSwitches(L"ana@x.com"));
  w.Execute(Command(GoogleCommand::Reconfigure));
  EXPECT_TRUE(w.accounts[0].mailOn && w.accounts[0].tasksOn && w.accounts[0].calendarOn);
  EXPECT_FALSE(w.accounts[0].primed);
  EXPECT_EQ(w.accounts[0].nextMail, 0u);
  EXPECT_EQ(w.accounts[0].nextTasks, 0u);
  EXPECT_EQ(w.accounts[0].nextCalendar, 0u);
  h.calls.clear();
  w.Pass();
  EXPECT_EQ(h.calls, (std::vector<std::string>{"mail:ana@x.com", "tasks:ana@x.com",
                                               "calendar:ana@x.com"}));
  SetNotchIniPathForTest(L"");
  qvtest::RemoveTree(dir);
}

TEST(GoogleWorker, ReconfigureWithoutAccountsLeavesTheNotchAlone) {
  Harness h;
  GoogleWorker w(h.Sinks(), h.Services(), h.Timing(), nullptr);
  w.Begin();
  w.Execute(Command(GoogleCommand::Reconfigure));
  EXPECT_TRUE(h.taskLists.empty());
  EXPECT_TRUE(h.eventLists.empty());
  EXPECT_EQ(h.accountPosts, 0);
}
