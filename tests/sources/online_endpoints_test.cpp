#include "sources/online_endpoints.h"

#include <gtest/gtest.h>

#include <string>

#include "base/log.h"
#include "base/util.h"
#include "sources/online_http.h"
#include "support/fake_http.h"
#include "support/own_log.h"
#include "support/test_support.h"

namespace {

// The default addresses back in place after each test.
class OnlineEndpointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Endpoints();
    SetOnlineEndpoints(OnlineEndpoints{});
  }
  void TearDown() override { SetOnlineEndpoints(saved_); }
  OnlineEndpoints saved_;
};

// The log of this process written into a folder of the test's own.
class OwnLog {
 public:
  OwnLog() : dir_(qvtest::NewTempDir(L"endpoints-log")) {
    std::wstring exe = dir_ + L"\\Quorvane.exe";
    qvtest::StartLogBeside(exe, L"notch");
  }
  ~OwnLog() {
    SetLogging(false);
    SetModuleFileNameReader(nullptr);
    LogInit(L"notch");
    qvtest::RemoveTree(dir_);
  }
  std::string Text() const { return qvtest::ReadFileBytes(LogPath()); }

 private:
  std::wstring dir_;
};

TEST(LoopbackOnlineBase, TakesOnlyLoopbackAddressesWithAPort) {
  struct Case {
    std::wstring value, base;  // empty base: refused
  } cases[] = {
      {L"http://127.0.0.1:8080", L"http://127.0.0.1:8080"},
      {L"https://127.0.0.1:443/", L"https://127.0.0.1:443"},
      {L"http://[::1]:5000", L"http://[::1]:5000"},
      {L"https://[::1]:65535/", L"https://[::1]:65535"},
      {L"http://127.0.0.1:08080", L"http://127.0.0.1:8080"},
      {L"http://localhost:8080", L""},
      {L"http://127.0.0.2:8080", L""},
      {L"http://127.0.0.1.example.com:8080", L""},
      {L"http://127.0.0.1:8080@example.com", L""},
      {L"http://127.0.0.1:8080/path", L""},
      {L"http://127.0.0.1", L""},
      {L"http://127.0.0.1:", L""},
      {L"http://127.0.0.1:0", L""},
      {L"http://127.0.0.1:65536", L""},
      {L"http://127.0.0.1:80a", L""},
      {L"http://[::1]", L""},
      {L"http://[::2]:80", L""},
      {L"ftp://127.0.0.1:21", L""},
      {L"https://oauth2.googleapis.com", L""},
      {L"127.0.0.1:8080", L""},
      {L"", L""},
  };
  for (const Case& c : cases) {
    std::optional<std::wstring> got = LoopbackOnlineBase(c.value);
    EXPECT_EQ(got.value_or(L""), c.base) << qvtest::Narrow(c.value);
  }
}

TEST(RebasedEndpoints, ReplacesSchemeHostAndPortOfEveryAddress) {
  const std::wstring base = L"http://127.0.0.1:9";
  OnlineEndpoints e = RebasedEndpoints(OnlineEndpoints{}, base);
  struct Case {
    std::wstring got, expected;
  } cases[] = {
      {e.googleAuthorize, base + L"/o/oauth2/v2/auth"},
      {e.googleToken, base + L"/token"},
      {e.googleRevoke, base + L"/revoke"},
      {e.googleUserInfo, base + L"/v1/userinfo"},
      {e.gmailApi, base},
      {e.calendarApi, base},
      {e.tasksApi, base},
      {e.githubApi, base},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
  // Every default address is https.
  OnlineEndpoints d;
  for (const std::wstring* url : {&d.googleAuthorize, &d.googleToken, &d.googleRevoke,
                                  &d.googleUserInfo, &d.gmailApi, &d.calendarApi, &d.tasksApi,
                                  &d.githubApi})
    EXPECT_EQ(url->rfind(L"https://", 0), 0u) << qvtest::Narrow(*url);
}

TEST_F(OnlineEndpointsTest, AppliedBaseIsLoggedAndAnyOtherIsIgnored) {
  OwnLog log;
  EXPECT_FALSE(ApplyOnlineBase(L"http://10.0.0.5:80"));
  EXPECT_EQ(Endpoints().googleToken, OnlineEndpoints{}.googleToken);
  EXPECT_NE(log.Text().find("notch: QUORVANE_ONLINE_BASE ignored"), std::string::npos) << log.Text();

  EXPECT_TRUE(ApplyOnlineBase(L"http://127.0.0.1:4321/"));
  EXPECT_EQ(Endpoints().googleToken, L"http://127.0.0.1:4321/token");
  EXPECT_EQ(Endpoints().githubApi, L"http://127.0.0.1:4321");
  EXPECT_NE(log.Text().find("notch: online endpoints overridden to http://127.0.0.1:4321"),
            std::string::npos)
      << log.Text();
}

// A rebased address reaches the loopback server. (Wine's URL cracker cannot
// split an IPv6 literal such as "[::1]", so only 127.0.0.1 is tried here.)
TEST_F(OnlineEndpointsTest, RebasedRequestsReachTheLoopbackServer) {
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Route("POST", "/token", qvtest::HttpReply(200, R"({"access_token":"a"})"));
  server.Route("GET", "/v1/userinfo", qvtest::HttpReply(200, R"({"email":"ana@x.com"})"));
  ASSERT_TRUE(ApplyOnlineBase(server.Base()));
  HttpResult token =
      GoogleHttp(L"POST", Endpoints().googleToken, "grant_type=refresh_token", FormContentType);
  EXPECT_EQ(token.status, 200);
  EXPECT_EQ(token.body, R"({"access_token":"a"})");
  HttpResult who = GoogleHttp(L"GET", Endpoints().googleUserInfo, {}, L"Authorization: Bearer a\r\n");
  EXPECT_EQ(who.status, 200);
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/token");
  EXPECT_EQ(seen[1].target, "/v1/userinfo");
}

}  // namespace
