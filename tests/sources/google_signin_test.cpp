// Winsock before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <shellapi.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/json.h"
#include "desktop/app_identity.h"
#include "sources/google_signin.h"
#include "sources/online_endpoints.h"
#include "support/fake_http.h"
#include "support/test_support.h"

namespace {

std::string QueryOf(const std::wstring& url) {
  std::string u(url.begin(), url.end());
  size_t q = u.find('?');
  return q == std::string::npos ? std::string() : u.substr(q + 1);
}

}  // namespace

TEST(GoogleSignInValues, ChallengeIsTheRfcExample) {
  EXPECT_EQ(PkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(GoogleSignInValues, AuthorizationUrlEncodesEveryValue) {
  std::wstring url = BuildAuthorizationUrl(L"https://auth.example/o/oauth2/v2/auth",
                                           "id+1/2 x", "http://127.0.0.1:5555", GoogleScopes(false),
                                           "CHAL", "STATE");
  EXPECT_EQ(url,
            L"https://auth.example/o/oauth2/v2/auth?client_id=id%2B1%2F2%20x"
            L"&redirect_uri=http%3A%2F%2F127.0.0.1%3A5555&response_type=code"
            L"&scope=openid%20email%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2Ftasks%20"
            L"https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fcalendar.events%20"
            L"https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fcalendar.calendarlist.readonly"
            L"&code_challenge=CHAL&code_challenge_method=S256&state=STATE"
            L"&access_type=offline&prompt=consent%20select_account");
  EXPECT_EQ(GoogleScopes(true), "openid email https://www.googleapis.com/auth/gmail.modify");
}

TEST(GoogleSignInValues, LoggedUrlHidesStateAndChallenge) {
  std::wstring url = L"https://a/x?client_id=c&code_challenge=SECRET1&code_challenge_method=S256"
                     L"&state=SECRET2&access_type=offline";
  std::wstring masked = MaskSignInUrl(url);
  EXPECT_EQ(masked.find(L"SECRET"), std::wstring::npos) << qvtest::Narrow(masked);
  EXPECT_NE(masked.find(L"code_challenge_method=S256"), std::wstring::npos);
  EXPECT_NE(masked.find(L"client_id=c"), std::wstring::npos);
}

TEST(GoogleSignInValues, CallbackParser) {
  struct Case {
    const char* request;
    const char* code;
    const char* error;
  } cases[] = {
      {"GET /?state=S1&code=4%2Fabc HTTP/1.1\r\nHost: x\r\n\r\n", "4/abc", ""},
      {"GET /?code=c&state=S1&scope=email HTTP/1.1\r\n", "c", ""},
      {"GET /?error=access_denied&state=S1 HTTP/1.1\r\n", "", "access_denied"},
      {"GET /?state=S2&code=c HTTP/1.1\r\n", "", ""},          // wrong state
      {"GET /?state=s1&code=c HTTP/1.1\r\n", "", ""},          // state is exact
      {"GET /?code=c HTTP/1.1\r\n", "", ""},                   // no state
      {"GET /favicon.ico HTTP/1.1\r\n", "", ""},               // no "?"
      {"GET", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    CallbackResult r = ParseCallback(c.request, "S1");
    EXPECT_EQ(r.code, c.code) << c.request;
    EXPECT_EQ(r.error, c.error) << c.request;
  }
}

TEST(GoogleSignInValues, AnswerCountsItsPageInUtf8Bytes) {
  for (bool code : {true, false}) {
    std::string answer = CallbackAnswer(code);
    size_t split = answer.find("\r\n\r\n");
    ASSERT_NE(split, std::string::npos);
    std::string head = answer.substr(0, split);
    std::string page = answer.substr(split + 4);
    EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n", 0), 0u);
    EXPECT_NE(head.find("Content-Length: " + std::to_string(page.size()) + "\r\n"),
              std::string::npos);
    EXPECT_NE(head.find("Connection: close"), std::string::npos);
    EXPECT_NE(page.find(code ? "conectado a Google" : "No se pudo conectar"), std::string::npos);
  }
}

TEST(GoogleSignInValues, AccessExpiry) {
  struct Case {
    const char* json;
    uint64_t tick;
    uint64_t expiry;
  } cases[] = {
      {"{\"expires_in\":3599}", 1000000, 1000000 + 3599000 - 60000},
      {"{}", 5000, 5000 + 3600000 - 60000},
      {"{\"expires_in\":\"10\"}", 0, 3600000 - 60000},  // not a number
      {"{\"expires_in\":120}", 7, 7 + 60000},
  };
  for (const Case& c : cases) {
    JsonValue v;
    ParseJson(c.json, v);
    EXPECT_EQ(AccessExpiry(c.tick, v), c.expiry) << c.json;
  }
}

TEST(GoogleSignInValues, CalendarScopeCheck) {
  EXPECT_FALSE(CalendarScopeIncomplete(""));
  EXPECT_FALSE(CalendarScopeIncomplete(
      "openid https://x/auth/calendar.events https://x/auth/calendar.calendarlist.readonly"));
  EXPECT_TRUE(CalendarScopeIncomplete("openid https://x/auth/calendar.events"));
  EXPECT_TRUE(CalendarScopeIncomplete("https://x/auth/calendar.calendarlist.readonly"));
}

TEST(GoogleSignInValues, CredentialChoice) {
  GoogleCredentials g{"gid", "gsec"}, c{"cid", "csec"};
  struct Case {
    bool forGmail, gOk, cOk;
    const char* id;
  } cases[] = {
      {true, true, true, "gid"},   {true, false, true, "cid"},  {true, false, false, ""},
      {false, true, true, "cid"},  {false, true, false, "gid"}, {false, false, false, ""},
      {true, true, false, "gid"},  {false, false, true, "cid"},
  };
  for (const Case& k : cases) {
    GoogleCredentials r = ChooseCredentials(k.forGmail, g, k.gOk, c, k.cOk);
    EXPECT_EQ(r.id, k.id) << k.forGmail << k.gOk << k.cOk;
  }
}

TEST(GoogleSignInFiles, CredentialsAreTrimmedAndNeedBothValues) {
  std::wstring dir = qvtest::NewTempDir(L"gcreds");
  std::wstring ini = dir + L"\\google.ini";
  qvtest::WriteFileBytes(ini,
                         "[Gmail]\r\nId=  gid \t\r\nSecret=gsec\r\n[Client]\r\nId=cid\r\nSecret=\r\n");
  GoogleCredentials out;
  EXPECT_TRUE(ReadGoogleCredentials(ini, L"Gmail", out));
  EXPECT_EQ(out.id, "gid");
  EXPECT_EQ(out.secret, "gsec");
  EXPECT_FALSE(ReadGoogleCredentials(ini, L"Client", out));
  // [Client] is incomplete, so both services use [Gmail].
  EXPECT_EQ(GmailCredentials(ini).id, "gid");
  EXPECT_EQ(CalendarCredentials(ini).id, "gid");
  qvtest::RemoveTree(dir);
}

TEST(GoogleSignInFiles, TemplateIsWrittenOnlyWhenMissing) {
  std::string bytes = GoogleIniTemplate();
  ASSERT_EQ(bytes.rfind("\xEF\xBB\xBF; Quorvane - credenciales propias de Google (solo hacen falta "
                        "para Gmail)\r\n",
                        0),
            0u);
  const std::string tail = "\r\n[Gmail]\r\nId=\r\nSecret=\r\n";
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
  // Every line ends in CR LF and every line before the section is a comment.
  std::string body = bytes.substr(3, bytes.size() - 3 - tail.size() + 2);
  size_t pos = 0;
  while (pos < body.size()) {
    size_t end = body.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(body[pos], ';');
    EXPECT_EQ(body.substr(pos, end - pos).find('\n'), std::string::npos);
    pos = end + 2;
  }

  std::wstring dir = qvtest::NewTempDir(L"gini");
  std::wstring ini = dir + L"\\google.ini";
  EnsureGoogleIniAt(ini);
  EXPECT_EQ(qvtest::ReadFileBytes(ini), bytes);
  qvtest::WriteFileBytes(ini, "[Gmail]\r\nId=mine\r\nSecret=s\r\n");
  EnsureGoogleIniAt(ini);
  EXPECT_EQ(qvtest::ReadFileBytes(ini), "[Gmail]\r\nId=mine\r\nSecret=s\r\n");
  qvtest::RemoveTree(dir);
}

// The browser: takes the address the sign-in opens and answers on its
// redirect as the test says.
class GoogleSignInFlow : public ::testing::Test {
 protected:
  struct Browser {
    std::mutex lock;
    std::wstring url;
    std::atomic<int> launches{0};
    // What to send on the redirect: given the state sent, the request
    // connections in order (an empty text: a silent connection).
    std::function<std::vector<std::string>(const std::string& state)> script;
    std::atomic<bool> done{false};
    std::string answer;  // what the sign-in answered on the first connection that spoke
  };

  void SetUp() override {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    browser_ = std::make_shared<Browser>();
    auto b = browser_;
    previous_ = SetShellExecuteForLaunch([b](SHELLEXECUTEINFOW* sei) -> BOOL {
      std::wstring url = sei->lpFile ? sei->lpFile : L"";
      {
        std::lock_guard<std::mutex> g(b->lock);
        b->url = url;
      }
      ++b->launches;
      sei->hInstApp = reinterpret_cast<HINSTANCE>(42);
      std::string query = QueryOf(url);
      std::string redirect = QueryParam(query, "redirect_uri");
      std::string state = QueryParam(query, "state");
      std::vector<std::string> sends = b->script ? b->script(state) : std::vector<std::string>{};
      int port = atoi(redirect.substr(redirect.rfind(':') + 1).c_str());
      std::thread([b, sends, port] {
        std::vector<SOCKET> open;
        for (const std::string& s : sends) {
          SOCKET c = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
          sockaddr_in a{};
          a.sin_family = AF_INET;
          a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
          a.sin_port = htons(static_cast<u_short>(port));
          if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
            closesocket(c);
            continue;
          }
          if (s.empty()) {  // a pre-connect that never speaks
            open.push_back(c);
            continue;
          }
          send(c, s.data(), static_cast<int>(s.size()), 0);
          std::string got;
          char buf[4096];
          int n;
          while ((n = recv(c, buf, sizeof(buf), 0)) > 0) got.append(buf, n);
          // The sign-in answers one request and stops; a later connection
          // may still reach its closing listener and get nothing.
          if (b->answer.empty()) b->answer = got;
          closesocket(c);
        }
        b->done = true;
        for (SOCKET c : open) closesocket(c);
      }).detach();
      return TRUE;
    });
    timing_.readSteps = 4;  // a silent connection is given up after one second
    // Google is this loopback server; its token endpoint knows no code
    // unless a test routes it.
    saved_ = Endpoints();
    OnlineEndpoints e = saved_;
    e.googleAuthorize = server_.Url(L"/o/oauth2/v2/auth");
    e.googleToken = server_.Url(L"/token");
    e.googleRevoke = server_.Url(L"/revoke");
    e.googleUserInfo = server_.Url(L"/v1/userinfo");
    SetOnlineEndpoints(e);
  }
  void TearDown() override {
    SetOnlineEndpoints(saved_);
    SetShellExecuteForLaunch(previous_);
    qvtest::WaitFor([&] { return browser_->done.load() || browser_->launches == 0; }, 5000);
    WSACleanup();
  }

  SignInResult Run(bool gmail, HANDLE stop = nullptr) {
    return SignIn(gmail, GoogleCredentials{"client", "secret"}, stop, timing_);
  }

  std::shared_ptr<Browser> browser_;
  ShellExecuteFn previous_;
  GoogleTiming timing_;
  qvtest::FakeHttpServer server_;
  OnlineEndpoints saved_;
};

TEST_F(GoogleSignInFlow, MissingCredentialsFailBeforeAnything) {
  SignInResult g = SignIn(true, GoogleCredentials{"id", ""}, nullptr, timing_);
  EXPECT_FALSE(g.ok);
  EXPECT_EQ(g.error, L"Para Gmail hacen falta tus propias credenciales de Google: pega el ID y el "
                     L"secreto en google.ini, sección [Gmail]");
  SignInResult c = SignIn(false, GoogleCredentials{"", "s"}, nullptr, timing_);
  EXPECT_EQ(c.error, L"Faltan tus credenciales de Google en google.ini (sección [Gmail]); sirven "
                     L"también para Calendar y Tareas");
  EXPECT_EQ(browser_->launches, 0);
}

TEST_F(GoogleSignInFlow, BrowserAnswersDecideTheOutcome) {
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(const std::string&)> script;
    std::wstring error;
    bool pageSaysConnected;
  } cases[] = {
      {"denied",
       [](const std::string& s) {
         return std::vector<std::string>{"GET /?error=access_denied&state=" + s + " HTTP/1.1\r\n\r\n"};
       },
       L"Google canceló el inicio de sesión (access_denied)", false},
      {"wrong state",
       [](const std::string&) {
         return std::vector<std::string>{"GET /?state=nope&code=c HTTP/1.1\r\n\r\n"};
       },
       L"No se completó el inicio de sesión", false},
      {"icon first",
       [](const std::string& s) {
         return std::vector<std::string>{"GET /favicon.ico HTTP/1.1\r\n\r\n",
                                         "GET /?state=" + s + "&code=c HTTP/1.1\r\n\r\n"};
       },
       L"No se completó el inicio de sesión", false},
      // A silent connection decides nothing; the code that follows is
      // exchanged, and the token endpoint here gives no refresh token.
      {"silent, then the code",
       [](const std::string& s) {
         return std::vector<std::string>{"", "GET /?state=" + s + "&code=c HTTP/1.1\r\n\r\n"};
       },
       L"Google no entregó el permiso: respuesta inesperada", true},
  };
  server_.Route("POST", "/token", qvtest::HttpReply(200, R"({"access_token":"a"})"));
  for (const Case& c : cases) {
    browser_->done = false;
    browser_->answer.clear();
    browser_->script = c.script;
    SignInResult r = Run(true);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    ASSERT_TRUE(qvtest::WaitFor([&] { return browser_->done.load(); }, 5000)) << c.name;
    EXPECT_EQ(browser_->answer.find("conectado a Google") != std::string::npos,
              c.pageSaysConnected)
        << c.name;
    EXPECT_EQ(browser_->answer.rfind("HTTP/1.1 200 OK", 0), 0u) << c.name;
  }
}

TEST_F(GoogleSignInFlow, NobodyComingBackEndsTheWait) {
  timing_.signInSteps = 4;
  timing_.signInStepMs = 50;
  SignInResult r = Run(false);
  EXPECT_EQ(r.error, L"No se completó el inicio de sesión");
  EXPECT_EQ(browser_->launches, 1);
}

TEST_F(GoogleSignInFlow, StopEndsTheWaitWithinAStep) {
  UniqueHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<ULONGLONG> setAt{0};
  std::thread stopper([&] {
    qvtest::WaitFor([&] { return browser_->launches.load() > 0; }, 10000);
    setAt = GetTickCount64();
    SetEvent(stop.get());
  });
  SignInResult r = Run(true, stop.get());
  ULONGLONG ended = GetTickCount64();
  stopper.join();
  EXPECT_EQ(r.error, L"No se completó el inicio de sesión");
  EXPECT_LE(ended - setAt.load(), 250u * qvtest::TimeScale() + 100);
}

TEST_F(GoogleSignInFlow, ListenerTakesOnlyLoopback) {
  std::wstring seen;
  browser_->script = [](const std::string&) { return std::vector<std::string>{}; };
  timing_.signInSteps = 2;
  timing_.signInStepMs = 50;
  Run(true);
  {
    std::lock_guard<std::mutex> g(browser_->lock);
    seen = browser_->url;
  }
  std::string redirect = QueryParam(QueryOf(seen), "redirect_uri");
  EXPECT_EQ(redirect.rfind("http://127.0.0.1:", 0), 0u) << redirect;
  EXPECT_EQ(redirect.find('/', 8), std::string::npos) << "no path: " << redirect;
  // The state and the challenge are fresh, of their fixed lengths.
  EXPECT_EQ(QueryParam(QueryOf(seen), "state").size(), 16u);
  EXPECT_EQ(QueryParam(QueryOf(seen), "code_challenge").size(), 43u);
}

// The whole sign-in against a loopback Google: the token endpoint checks
// what a real one checks.
class GoogleSignInServer : public GoogleSignInFlow {
 protected:
  void SetUp() override {
    GoogleSignInFlow::SetUp();
    browser_->script = [](const std::string& s) {
      return std::vector<std::string>{"GET /?state=" + s + "&code=4%2Fcode HTTP/1.1\r\n\r\n"};
    };
    server_.Route("POST", "/token", [this](const qvtest::HttpRequestSeen& r) {
      std::wstring url;
      {
        std::lock_guard<std::mutex> g(browser_->lock);
        url = browser_->url;
      }
      std::string q = QueryOf(url);
      bool good = QueryParam(r.body, "grant_type") == "authorization_code" &&
                  QueryParam(r.body, "code") == "4/code" &&
                  QueryParam(r.body, "client_id") == "client" &&
                  QueryParam(r.body, "client_secret") == "secret" &&
                  QueryParam(r.body, "redirect_uri") == QueryParam(q, "redirect_uri") &&
                  r.Header("content-type") == "application/x-www-form-urlencoded" &&
                  PkceChallenge(QueryParam(r.body, "code_verifier")) ==
                      QueryParam(q, "code_challenge");
      if (!good) return qvtest::HttpReply(400, R"({"error":"invalid_grant"})");
      return qvtest::HttpReply(200, tokenAnswer_);
    });
    server_.Route("GET", "/v1/userinfo", [this](const qvtest::HttpRequestSeen& r) {
      if (r.Header("authorization") != "Bearer at-1") return qvtest::HttpReply(401, "{}");
      return qvtest::HttpReply(200, userAnswer_);
    });
  }
  std::string tokenAnswer_ =
      R"({"access_token":"at-1","refresh_token":"rt-1","expires_in":3599,)"
      R"("scope":"openid https://www.googleapis.com/auth/tasks https://www.googleapis.com/auth/calendar.events https://www.googleapis.com/auth/calendar.calendarlist.readonly"})";
  std::string userAnswer_ = R"({"email":"ana@x.com"})";
};

TEST_F(GoogleSignInServer, CodeBecomesTokensOfTheAccount) {
  ULONGLONG before = GetTickCount64();
  SignInResult r = Run(false);
  ASSERT_TRUE(r.ok) << qvtest::Narrow(r.error);
  EXPECT_EQ(r.tokens.refresh, "rt-1");
  EXPECT_EQ(r.tokens.access, "at-1");
  EXPECT_EQ(r.tokens.email, L"ana@x.com");
  EXPECT_GE(r.tokens.expiry, before + 3599000 - 60000);
  EXPECT_LE(r.tokens.expiry, GetTickCount64() + 3599000 - 60000);
  EXPECT_TRUE(r.warning.empty());
  ASSERT_TRUE(qvtest::WaitFor([&] { return browser_->done.load(); }, 5000));
  EXPECT_NE(browser_->answer.find("conectado a Google"), std::string::npos);
}

TEST_F(GoogleSignInServer, AnswersThatFailOrWarn) {
  struct Case {
    const char* name;
    std::string token;
    std::string user;
    bool ok;
    std::wstring text;  // the error, or the warning of a success
  } cases[] = {
      {"no refresh token", R"({"access_token":"at-1","expires_in":3599})", userAnswer_, false,
       L"Google no entregó el permiso: respuesta inesperada"},
      {"refused with a description",
       R"({"error":"invalid_client","error_description":"Cliente desconocido"})", userAnswer_,
       false, L"Google no entregó el permiso: Cliente desconocido"},
      {"not json", "<html>", userAnswer_, false,
       L"Google no entregó el permiso: respuesta inesperada"},
      {"no e-mail", tokenAnswer_, R"({"sub":"1"})", false, L"Google no dijo qué cuenta es"},
      {"calendar list unticked",
       R"({"access_token":"at-1","refresh_token":"rt-1","scope":"openid https://www.googleapis.com/auth/calendar.events"})",
       userAnswer_, true,
       L"Google no dio todo el permiso de Calendar a ana@x.com: vuelve a conectarla y marca todas "
       L"las casillas."},
  };
  for (const Case& c : cases) {
    tokenAnswer_ = c.token;
    userAnswer_ = c.user;
    browser_->done = false;
    SignInResult r = Run(false);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    EXPECT_EQ(c.ok ? r.warning : r.error, c.text) << c.name;
    ASSERT_TRUE(qvtest::WaitFor([&] { return browser_->done.load(); }, 5000)) << c.name;
  }
}

TEST_F(GoogleSignInServer, TheSecretGoesOnlyToTheTokenEndpoint) {
  ASSERT_TRUE(Run(true).ok);
  for (const qvtest::HttpRequestSeen& r : server_.Requests()) {
    bool token = r.Path() == "/token";
    EXPECT_EQ(r.raw.find("secret") != std::string::npos, token) << r.target;
  }
}

// One authorised call of an account: its refresh and its single retry.
class GoogleAuthorizedRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Endpoints();
    OnlineEndpoints e = saved_;
    e.googleToken = server_.Url(L"/token");
    SetOnlineEndpoints(e);
    account_.main.email = L"ana@x.com";
    account_.main.refresh = "main-rt";
    account_.calendarClientId = "cal-id";
    account_.calendarClientSecret = "cal-secret";
    account_.gmailClientId = "gm-id";
    account_.gmailClientSecret = "gm-secret";
    server_.Route("POST", "/token", [](const qvtest::HttpRequestSeen& r) {
      std::string rt = QueryParam(r.body, "refresh_token");
      if (rt == "revoked") return qvtest::HttpReply(400, R"({"error":"invalid_grant"})");
      if (rt == "broken") return qvtest::HttpReply(500, "oops");
      return qvtest::HttpReply(
          200, R"({"access_token":"fresh-)" + rt + "-" + QueryParam(r.body, "client_id") +
                   R"(","expires_in":3599})");
    });
  }
  void TearDown() override { SetOnlineEndpoints(saved_); }

  HttpResult Call(GoogleService service, bool json = false) {
    return AuthorizedRequest(account_, service, L"POST", server_.Url(L"/api/x"), "{}", json);
  }
  size_t Count(const std::string& path) {
    size_t n = 0;
    for (const auto& r : server_.Requests()) n += r.Path() == path;
    return n;
  }

  qvtest::FakeHttpServer server_;
  OnlineEndpoints saved_;
  GoogleAccount account_;
};

TEST_F(GoogleAuthorizedRequest, EmptyAccessTokenIsRefreshedFirst) {
  server_.Route("POST", "/api/x", qvtest::HttpReply(200, "ok"));
  HttpResult r = Call(GoogleService::Calendar, true);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "ok");
  auto seen = server_.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Path(), "/token");
  EXPECT_EQ(seen[0].body,
            "client_id=cal-id&client_secret=cal-secret&refresh_token=main-rt&grant_type=refresh_token");
  EXPECT_EQ(seen[1].Header("authorization"), "Bearer fresh-main-rt-cal-id");
  EXPECT_EQ(seen[1].Header("content-type"), "application/json");
  EXPECT_EQ(account_.main.access, "fresh-main-rt-cal-id");
  // Still valid: the next call goes straight to the service.
  Call(GoogleService::Tasks);
  EXPECT_EQ(Count("/token"), 1u);
  EXPECT_FALSE(server_.Requests().back().HasHeader("content-type"));
}

TEST_F(GoogleAuthorizedRequest, A401IsRefreshedAndRepeatedOnce) {
  account_.main.access = "stale";
  account_.main.expiry = GetTickCount64() + 3600000;
  server_.Route("POST", "/api/x", [](const qvtest::HttpRequestSeen& r) {
    return qvtest::HttpReply(r.Header("authorization") == "Bearer stale" ? 401 : 200, "b");
  });
  EXPECT_EQ(Call(GoogleService::Calendar).status, 200);
  EXPECT_EQ(Count("/api/x"), 2u);
  EXPECT_EQ(Count("/token"), 1u);
  // A 401 on the repeat too is returned as it is.
  server_.ClearRequests();
  server_.Route("POST", "/api/x", qvtest::HttpReply(401, "no"));
  HttpResult r = Call(GoogleService::Calendar);
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(r.body, "no");
  EXPECT_EQ(Count("/api/x"), 2u);
  EXPECT_EQ(Count("/token"), 1u);
}

TEST_F(GoogleAuthorizedRequest, TokenSetChoiceAndRefusals) {
  server_.Route("POST", "/api/x", qvtest::HttpReply(200, "ok"));
  // Gmail calls use the Gmail sign-in with the Gmail client.
  account_.gmail.refresh = "gm-rt";
  EXPECT_EQ(Call(GoogleService::Gmail).status, 200);
  EXPECT_EQ(server_.Requests().back().Header("authorization"), "Bearer fresh-gm-rt-gm-id");
  // Without one, the main set (a legacy token) serves Gmail too.
  account_.gmail.refresh.clear();
  server_.ClearRequests();
  EXPECT_EQ(Call(GoogleService::Gmail).status, 200);
  EXPECT_EQ(server_.Requests().back().Header("authorization"), "Bearer fresh-main-rt-cal-id");

  // No refresh token: nothing is sent.
  account_.main.refresh.clear();
  server_.ClearRequests();
  EXPECT_EQ(Call(GoogleService::Tasks).status, 0);
  EXPECT_EQ(server_.RequestCount(), 0u);

  // invalid_grant marks the set expired; another failure does not.
  account_.main.refresh = "broken";
  account_.main.access.clear();
  EXPECT_EQ(Call(GoogleService::Tasks).status, 0);
  EXPECT_FALSE(account_.mainExpired);
  account_.main.refresh = "revoked";
  EXPECT_EQ(Call(GoogleService::Tasks).status, 0);
  EXPECT_TRUE(account_.mainExpired);
  account_.gmail.refresh = "revoked";
  account_.gmail.access.clear();
  EXPECT_EQ(Call(GoogleService::Gmail).status, 0);
  EXPECT_TRUE(account_.gmailExpired);
  EXPECT_EQ(Count("/api/x"), 0u);
}

TEST_F(GoogleSignInServer, ASilentConnectionThenTheRealOneSucceeds) {
  browser_->script = [](const std::string& s) {
    return std::vector<std::string>{"", "GET /?state=" + s + "&code=4%2Fcode HTTP/1.1\r\n\r\n"};
  };
  SignInResult r = Run(true);
  EXPECT_TRUE(r.ok) << qvtest::Narrow(r.error);
  EXPECT_EQ(r.tokens.email, L"ana@x.com");
  ASSERT_TRUE(qvtest::WaitFor([&] { return browser_->done.load(); }, 5000));
  EXPECT_NE(browser_->answer.find("conectado a Google"), std::string::npos);
}
