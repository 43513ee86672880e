// HTTPS against a local openssl server (tests/e2e/online_tls.sh gives its
// port and its certificate); skipped when run without the script.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sources/online_http.h"
#include "sources/winhttp_core.h"
#include "support/test_support.h"
#include "support/trusted_root.h"

namespace {

std::wstring EnvText(const wchar_t* name) {
  wchar_t buf[1024];
  DWORD n = GetEnvironmentVariableW(name, buf, 1024);
  return n && n < 1024 ? std::wstring(buf, n) : std::wstring();
}

using qvtest::TrustedRoot;

struct TlsServer {
  std::wstring url;
  std::string der;
};

// The script's server, or nothing when run without the script.
bool FindServer(TlsServer& out) {
  const std::wstring port = EnvText(L"QV_TLS_PORT");
  const std::wstring certPath = EnvText(L"QV_TLS_CERT");
  if (port.empty() || certPath.empty()) return false;
  out.url = L"https://localhost:" + port + L"/";
  out.der = qvtest::ReadFileBytes(certPath);
  return true;
}

// Each test runs in a process of its own (the script runs them one by one):
// the system reads the trusted roots once per process, so a root added after
// the first check would not be seen.
TEST(OnlineTls, UntrustedCertificateGivesStatusZero) {
  TlsServer server;
  if (!FindServer(server)) GTEST_SKIP() << "needs tests/e2e/online_tls.sh";
  WinHttpSession session;
  HttpResult got = WinHttpRequest(session, L"GET", server.url, {}, {});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.body, "");
  EXPECT_EQ(GoogleHttp(L"GET", server.url, {}, {}).status, 0);
}

TEST(OnlineTls, TrustedCertificateGivesTheAnswer) {
  TlsServer server;
  if (!FindServer(server)) GTEST_SKIP() << "needs tests/e2e/online_tls.sh";
  ASSERT_FALSE(server.der.empty());
  TrustedRoot root(server.der);
  ASSERT_TRUE(root.ok());
  // openssl's page ends without a length and the server then waits for the
  // client to close: a short receive time-out ends the read sooner (the body
  // read so far is kept).
  WinHttpSession session([] {
    HINTERNET s = OpenOnlineSession();
    if (s) WinHttpSetTimeouts(s, 5000, 8000, 10000, 2000);
    return s;
  });
  HttpResult got = WinHttpRequest(session, L"GET", server.url, {}, {});
  EXPECT_EQ(got.status, 200);
  EXPECT_NE(got.body.find("<HTML>"), std::string::npos) << got.body;
}

}  // namespace
