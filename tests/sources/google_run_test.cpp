// The real Quorvane.exe --notch --gmail-login against a loopback Google: the
// sign-in address reaches the clipboard, the test plays the browser from it,
// and the account lands in the files with nothing secret where it must not be.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "sources/online_http.h"
#include "support/desktop_support.h"
#include "support/fake_http.h"
#include "support/test_support.h"

namespace {

std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      text = p;
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return text;
}

// Sends one request to the loopback port and returns the answer.
std::string Visit(int port, const std::string& request) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  std::string got;
  SOCKET c = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<u_short>(port));
  if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) {
    send(c, request.data(), static_cast<int>(request.size()), 0);
    char buf[4096];
    int n;
    while ((n = recv(c, buf, sizeof(buf), 0)) > 0) got.append(buf, n);
  }
  closesocket(c);
  WSACleanup();
  return got;
}

const char kSecret[] = "SECRET-of-the-client-42";
const char kCode[] = "CODE-from-google-77";
const char kRefresh[] = "REFRESH-token-55";
const char kAccess[] = "ACCESS-token-66";

class GoogleSignInRun : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::KillAllQuorvane();
    dir_ = qvtest::NewTempDir(L"googlerun");
    exe_ = qvtest::CopyFromBin(L"Quorvane.exe", dir_);
    for (const wchar_t* name : {L"google.ini", L"google.token", L"google.accounts",
                                L"google.account", L"google.calendars", L"notch.ini"})
      aside_.push_back(std::make_unique<desk::FileSetAside>(Config::DataDir() + L"\\" + name));
    qvtest::WriteFileBytes(Config::DataDir() + L"\\google.ini",
                           std::string("[Gmail]\r\nId=client-id.apps\r\nSecret=") + kSecret +
                               "\r\n");
    server_.Route("POST", "/token", [](const qvtest::HttpRequestSeen& r) {
      if (QueryParam(r.body, "grant_type") == "authorization_code" &&
          QueryParam(r.body, "code") == kCode)
        return qvtest::HttpReply(200, std::string(R"({"access_token":")") + kAccess +
                                          R"(","refresh_token":")" + kRefresh +
                                          R"(","expires_in":3599,"scope":"openid email"})");
      if (QueryParam(r.body, "grant_type") == "refresh_token")
        return qvtest::HttpReply(200, std::string(R"({"access_token":")") + kAccess + R"("})");
      return qvtest::HttpReply(400, R"({"error":"invalid_grant"})");
    });
    server_.Route("GET", "/v1/userinfo", qvtest::HttpReply(200, R"({"email":"ana.test@gmail.com"})"));
    SetEnvironmentVariableW(L"NOTCH_LOG", L"1");
    SetEnvironmentVariableW(L"QUORVANE_ONLINE_BASE", server_.Base().c_str());
  }
  void TearDown() override {
    qvtest::KillAllQuorvane();
    SetEnvironmentVariableW(L"NOTCH_LOG", nullptr);
    SetEnvironmentVariableW(L"QUORVANE_ONLINE_BASE", nullptr);
    aside_.clear();
    qvtest::RemoveTree(dir_);
  }
  std::string Log() const { return qvtest::ReadFileBytes(dir_ + L"\\Quorvane.log"); }

  desk::SettingsGuard settings_;
  std::vector<std::unique_ptr<desk::FileSetAside>> aside_;
  qvtest::FakeHttpServer server_;
  std::wstring dir_, exe_;
};

TEST_F(GoogleSignInRun, GmailLoginFromTheCopiedLink) {
  ASSERT_TRUE(server_.Listening());
  qvtest::Process notch = qvtest::Start(exe_, L"--notch --gmail-login");
  const std::wstring authorize = server_.Url(L"/o/oauth2/v2/auth?");
  std::wstring url;
  ASSERT_TRUE(desk::PumpUntil(
      [&] {
        url = ClipboardText();
        return url.rfind(authorize, 0) == 0;
      },
      qvtest::kStartMs))
      << Log();
  std::string query = qvtest::Narrow(url.substr(authorize.size()));
  std::string redirect = QueryParam(query, "redirect_uri");
  ASSERT_EQ(redirect.rfind("http://127.0.0.1:", 0), 0u) << redirect;
  int port = atoi(redirect.substr(redirect.rfind(':') + 1).c_str());
  std::string answer = Visit(port, "GET /?state=" + QueryParam(query, "state") + "&code=" + kCode +
                                       "&scope=email HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_NE(answer.find("conectado a Google"), std::string::npos) << answer;

  const std::wstring accounts = Config::DataDir() + L"\\google.accounts";
  EXPECT_TRUE(desk::PumpUntil(
      [&] { return qvtest::ReadFileBytes(accounts) == "ana.test@gmail.com\t0,1\n"; }, 10000))
      << qvtest::ReadFileBytes(accounts) << Log();
  EXPECT_TRUE(qvtest::FileExists(Config::DataDir() + L"\\google.token"));
  EXPECT_EQ(qvtest::Run(exe_, L"--notch --quit"), 0);
  EXPECT_EQ(notch.Wait(15000), 0) << Log();

  // Secrets: the client secret only in google.ini, no token nor the code in
  // any file, the log included.
  std::string log = Log();
  EXPECT_NE(log.find("google: sign-in url "), std::string::npos) << log;
  EXPECT_NE(log.find("google: callback with code"), std::string::npos) << log;
  EXPECT_EQ(log.find("state=" + QueryParam(query, "state")), std::string::npos);
  EXPECT_EQ(log.find("code_challenge=" + QueryParam(query, "code_challenge")), std::string::npos);
  for (const wchar_t* name : {L"google.token", L"google.accounts", L"google.calendars",
                              L"notch.ini"}) {
    std::string bytes = qvtest::ReadFileBytes(Config::DataDir() + L"\\" + name);
    for (const char* secret : {kSecret, kCode, kRefresh, kAccess})
      EXPECT_EQ(bytes.find(secret), std::string::npos) << qvtest::Narrow(name) << " " << secret;
  }
  for (const char* secret : {kSecret, kCode, kRefresh, kAccess})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  // The secret travelled only in bodies sent to the token endpoint.
  for (const qvtest::HttpRequestSeen& r : server_.Requests()) {
    bool inBody = r.body.find(kSecret) != std::string::npos;
    bool anywhere = r.raw.find(kSecret) != std::string::npos;
    EXPECT_EQ(anywhere, inBody) << r.target;
    if (anywhere) {
      EXPECT_EQ(r.Path(), "/token");
    }
  }
}

}  // namespace
