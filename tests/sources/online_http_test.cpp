#include "sources/online_http.h"

#include <gtest/gtest.h>

#include "support/fake_http.h"
#include "support/test_support.h"

namespace {

TEST(GoogleHttp, GetReachesTheLoopbackServer) {
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Route("GET", "/v1/userinfo", qvtest::HttpReply(200, R"({"email":"ana@x.com"})"));
  HttpResult got = GoogleHttp(L"GET", server.Url(L"/v1/userinfo?a=1"), {}, L"X-Test: 1\r\n");
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, R"({"email":"ana@x.com"})");
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/v1/userinfo?a=1");
  EXPECT_EQ(seen[0].Header("x-test"), "1");
}

}  // namespace
