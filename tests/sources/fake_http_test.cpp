// The loopback server itself, spoken to over a raw socket where WinHTTP
// would not send what is tested.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sources/online_http.h"
#include "support/fake_http.h"
#include "support/test_support.h"

namespace {

// A client socket of its own, closed at the end.
class RawClient {
 public:
  // Does not fail by itself: the outcome is left in connected_, which the tests assert before
  // sending. connect runs only on a valid socket.
  explicit RawClient(uint16_t port) {
    WSADATA data;
    wsa_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    s_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    connected_ = s_ != INVALID_SOCKET &&
                 connect(s_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    // Bounds every receive, so a server that never closes ends ReadAll with an error instead of
    // hanging the test.
    DWORD limit = qvtest::Deadline(10000);
    setsockopt(s_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
  }
  // The socket goes first, since it needs Winsock still started. WSACleanup must match one
  // successful WSAStartup, hence the flag.
  ~RawClient() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
    if (wsa_) WSACleanup();
  }
  bool connected() const { return connected_; }
  // A single send without a loop, so a partly sent text counts as failure.
  bool Send(const std::string& bytes) {
    return send(s_, bytes.data(), static_cast<int>(bytes.size()), 0) ==
           static_cast<int>(bytes.size());
  }
  // Everything until the server closes.
  std::string ReadAll() {
    std::string out;
    char buf[4096];
    // recv gives 0 when the server closes and a negative value on error or timeout; both end the
    // loop, and the bytes read so far are returned.
    int n;
    while ((n = recv(s_, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }

 private:
  bool wsa_ = false;
  bool connected_ = false;
  SOCKET s_ = INVALID_SOCKET;
};

// The body comes in chunks of 3 and 2 bytes and must reach the handler joined as "abcde". The
// answer "got abcde" is 9 bytes, which is the Content-Length checked below.
TEST(FakeHttpServer, ReadsChunkedRequestBodiesAndAnswersWithALength) {
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Route("POST", "/up", [](const qvtest::HttpRequestSeen& r) {
    return qvtest::HttpReply(200, "got " + r.body);
  });
  RawClient client(server.Port());
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.Send("POST /up?x=1 HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n"));
  std::string answer = client.ReadAll();
  EXPECT_EQ(answer.substr(0, 17), "HTTP/1.1 200 OK\r\n");
  EXPECT_NE(answer.find("\r\nContent-Length: 9\r\n"), std::string::npos) << answer;
  EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << answer;
  EXPECT_EQ(answer.substr(answer.size() - 9), "got abcde");
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Path(), "/up");
  EXPECT_EQ(seen[0].Query(), "x=1");
  EXPECT_EQ(seen[0].body, "abcde");
}

// 204, 205, 304 and answers to HEAD have no body in HTTP, so the fake must leave out the one its
// route was given. The answer then ends with the blank line after the headers.
TEST(FakeHttpServer, BodilessAnswersCarryNoBody) {
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  struct Case {
    std::string method;
    int status;
  } cases[] = {{"GET", 204}, {"GET", 205}, {"GET", 304}, {"HEAD", 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + std::to_string(c.status));
    server.Route("*", "/", qvtest::HttpReply(c.status, "must not be sent"));
    RawClient client(server.Port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.Send(c.method + " / HTTP/1.1\r\nHost: t\r\n\r\n"));
    std::string answer = client.ReadAll();
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status));
    EXPECT_EQ(answer.find("must not"), std::string::npos) << answer;
    EXPECT_EQ(answer.substr(answer.size() - 4), "\r\n\r\n");
  }
}

// One connection that never finishes its request must not keep the server from serving another.
TEST(FakeHttpServer, ASilentClientHoldsNoOtherRequest) {
  // Declared before the server and therefore destroyed after it, so the connection is still open
  // when the server shuts down.
  std::optional<RawClient> silent;  // outlives the server
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Route("GET", "/", qvtest::HttpReply(200, "served"));
  silent.emplace(server.Port());
  ASSERT_TRUE(silent->connected());
  ASSERT_TRUE(silent->Send("GET / HTTP/1.1\r\nHost: t\r\n"));  // never ends its headers
  HttpResult got = GoogleHttp(L"GET", server.Url(L"/"), {}, {});
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "served");
  // Only the completed request counts here, while the connection count includes the silent client.
  EXPECT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.ConnectionCount(), 2u);
  // The server's end (below) ends the silent connection instead of waiting.
}

// The fake answers a path without a route with its own 404 rather than leaving the caller to time
// out.
TEST(FakeHttpServer, AnUnroutedPathGetsNotFound) {
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Route("GET", "/known", qvtest::HttpReply(200, "k"));
  HttpResult got = GoogleHttp(L"GET", server.Url(L"/other"), {}, {});
  EXPECT_EQ(got.status, 404);
  EXPECT_EQ(got.body, "no route");
}

}  // namespace
