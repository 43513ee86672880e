// An HTTP/1.1 server inside the test process, on 127.0.0.1 and a port the
// system picks, for the online sources' tests. Every answer closes its
// connection ("Connection: close"); a request body is read by its
// Content-Length (or is absent); every wait on a connection is bounded, so a
// client that stalls never holds the server.
//
//   qvtest::FakeHttpServer server;
//   server.Route("GET", "/gmail/v1/users/me/messages", {200, R"({"messages":[]})"});
//   server.Route("POST", "/token", [](const qvtest::HttpRequestSeen& r) {
//     return qvtest::HttpReply(200, "{\"got\":\"" + r.body + "\"}");
//   });
//   HttpResult got = GoogleHttp(L"GET", server.Url(L"/gmail/v1/users/me/messages"), {}, {});
//   server.Requests()[0].Header("authorization");
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvtest {

// One request as the server received it.
struct HttpRequestSeen {
  std::string method;
  std::string target;  // path and query, as sent on the request line
  std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
  std::string body;
  std::string raw;  // every byte received: request line, header lines, body

  // The first header of that name (compared without case); empty when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  std::string Path() const;   // target before "?"
  std::string Query() const;  // target after "?", empty when none
};

// One answer. Without a "Content-Length" or "Transfer-Encoding" among the
// headers the server adds the right one; 1xx, 204, 205 and 304 answers and
// answers to HEAD carry no body.
struct HttpReply {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  HttpReply(int status = 200, std::string body = {}, Headers headers = {})
      : status(status), headers(std::move(headers)), body(std::move(body)) {}

  int status = 200;
  Headers headers;  // extra header lines
  std::string body;
  bool chunked = false;     // body sent with "Transfer-Encoding: chunked"
  DWORD delayMs = 0;        // wait before answering (ends early on ReleaseDelayed or stop)
  std::string reason;       // empty: the usual phrase of the status
};

// Computes the answer of a route from the request (runs on a server thread).
using HttpHandler = std::function<HttpReply(const HttpRequestSeen&)>;

class FakeHttpServer {
 public:
  // Starts listening at once; Listening() says whether that worked.
  FakeHttpServer();
  // Stops accepting, ends every connection and joins the server's threads.
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  bool Listening() const;
  uint16_t Port() const;
  // "http://127.0.0.1:PORT"
  std::wstring Base() const;
  // Base() followed by pathAndQuery (which starts with "/").
  std::wstring Url(std::wstring_view pathAndQuery) const;

  // Answers requests of that method ("*": any) whose path starts with
  // pathPrefix. The longest matching prefix wins; a route added again with the
  // same method and prefix replaces the earlier one. A request no route takes
  // gets 404 with the body "no route".
  void Route(std::string method, std::string pathPrefix, HttpReply reply);
  void Route(std::string method, std::string pathPrefix, HttpHandler handler);

  // Ends every delay now in progress, and any later one, at once.
  void ReleaseDelayed();

  // What was received so far, in order of arrival.
  std::vector<HttpRequestSeen> Requests() const;
  size_t RequestCount() const;
  // TCP connections accepted so far (requests or not).
  size_t ConnectionCount() const;
  // Waits until at least n requests arrived, up to Deadline(ms).
  bool WaitForRequests(size_t n, DWORD ms) const;
  void ClearRequests();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// A port on 127.0.0.1 where nothing listens (taken, then given back).
uint16_t ClosedLoopbackPort();

}  // namespace qvtest
