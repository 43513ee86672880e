#include "support/fake_http.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <mutex>
#include <set>
#include <thread>

#include "support/test_support.h"

namespace qvtest {

namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

const char* ReasonOf(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

bool Bodiless(int status, const std::string& method) {
  return (status >= 100 && status < 200) || status == 204 || status == 205 || status == 304 ||
         method == "HEAD";
}

// Largest header block accepted from a client.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
// Largest request body accepted.
constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;

struct RouteEntry {
  std::string method;
  std::string prefix;
  HttpHandler handler;
};

}  // namespace

std::string HttpRequestSeen::Header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (SameNoCase(k, name)) return v;
  return {};
}

bool HttpRequestSeen::HasHeader(std::string_view name) const {
  for (const auto& h : headers)
    if (SameNoCase(h.first, name)) return true;
  return false;
}

std::string HttpRequestSeen::Path() const { return target.substr(0, target.find('?')); }

std::string HttpRequestSeen::Query() const {
  size_t q = target.find('?');
  return q == std::string::npos ? std::string() : target.substr(q + 1);
}

struct FakeHttpServer::State {
  SOCKET listener = INVALID_SOCKET;
  uint16_t port = 0;
  std::atomic<bool> stop{false};
  HANDLE released = nullptr;  // manual reset: delays end early
  std::thread acceptThread;

  mutable std::mutex mu;
  mutable std::condition_variable changed;
  std::vector<RouteEntry> routes;
  std::vector<HttpRequestSeen> requests;
  size_t connections = 0;
  std::set<SOCKET> open;            // connections being served
  std::list<std::thread> workers;   // one per connection, joined at the end

  bool wsa = false;

  HttpHandler Find(const std::string& method, const std::string& path) {
    std::lock_guard<std::mutex> lock(mu);
    const RouteEntry* best = nullptr;
    for (const RouteEntry& r : routes) {
      if (r.method != "*" && r.method != method) continue;
      if (path.compare(0, r.prefix.size(), r.prefix) != 0) continue;
      if (!best || r.prefix.size() > best->prefix.size() ||
          (r.prefix.size() == best->prefix.size() && best->method == "*" && r.method != "*"))
        best = &r;
    }
    if (best) return best->handler;
    return [](const HttpRequestSeen&) { return HttpReply(404, "no route"); };
  }

  void AcceptLoop() {
    while (!stop) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(listener, &set);
      timeval tv{0, 50 * 1000};
      int ready = select(0, &set, nullptr, nullptr, &tv);
      if (ready <= 0) continue;
      SOCKET s = accept(listener, nullptr, nullptr);
      if (s == INVALID_SOCKET) continue;
      // Bounded waits both ways: a stalled client never holds this server.
      DWORD limit = Deadline(10000);
      setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
      std::lock_guard<std::mutex> lock(mu);
      ++connections;
      if (stop) {
        closesocket(s);
        break;
      }
      open.insert(s);
      workers.emplace_back([this, s] { Serve(s); });
    }
  }

  static bool SendAll(SOCKET s, std::string_view data) {
    while (!data.empty()) {
      int chunk = static_cast<int>(std::min<size_t>(data.size(), 256 * 1024));
      int n = send(s, data.data(), chunk, 0);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // One recv that gives up when the server stops or the client stays silent
  // longer than the idle limit.
  int Recv(SOCKET s, char* buf, int size) {
    const ULONGLONG end = GetTickCount64() + Deadline(10000);
    while (!stop) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(s, &set);
      timeval tv{0, 50 * 1000};
      int ready = select(0, &set, nullptr, nullptr, &tv);
      if (ready < 0) return -1;
      if (ready > 0) return recv(s, buf, size, 0);
      if (GetTickCount64() >= end) return -1;
    }
    return -1;
  }

  // Reads until the buffer holds at least want bytes; false on close or error.
  bool Fill(SOCKET s, std::string& buf, size_t want) {
    char tmp[16384];
    while (buf.size() < want) {
      int n = Recv(s, tmp, sizeof tmp);
      if (n <= 0) return false;
      buf.append(tmp, static_cast<size_t>(n));
    }
    return true;
  }

  // Reads one request; false when the client sent none or a broken one.
  bool ReadRequest(SOCKET s, HttpRequestSeen& req) {
    std::string buf;
    size_t end;
    char tmp[16384];
    while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
      if (buf.size() > kMaxHeaderBytes) return false;
      int n = Recv(s, tmp, sizeof tmp);
      if (n <= 0) return false;
      buf.append(tmp, static_cast<size_t>(n));
    }
    std::string head = buf.substr(0, end);
    size_t lineEnd = head.find("\r\n");
    std::string line = head.substr(0, lineEnd);
    size_t sp1 = line.find(' ');
    size_t sp2 = line.rfind(' ');
    if (sp1 == std::string::npos || sp2 <= sp1) return false;
    req.method = line.substr(0, sp1);
    req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
      size_t next = head.find("\r\n", pos);
      if (next == std::string::npos) next = head.size();
      std::string h = head.substr(pos, next - pos);
      size_t colon = h.find(':');
      if (colon != std::string::npos)
        req.headers.emplace_back(h.substr(0, colon), Trim(std::string_view(h).substr(colon + 1)));
      pos = next + 2;
    }
    size_t bodyStart = end + 4;
    std::string lengthText = req.Header("Content-Length");
    if (SameNoCase(req.Header("Transfer-Encoding"), "chunked")) {
      // Chunks: hex size line, data, CR LF; a zero size ends them.
      size_t at = bodyStart;
      for (;;) {
        size_t eol;
        while ((eol = buf.find("\r\n", at)) == std::string::npos) {
          if (!Fill(s, buf, buf.size() + 1)) return false;
        }
        unsigned long size = std::strtoul(buf.c_str() + at, nullptr, 16);
        at = eol + 2;
        if (size == 0) {
          // The trailer's blank line.
          while (buf.find("\r\n", at) == std::string::npos)
            if (!Fill(s, buf, buf.size() + 1)) return false;
          at = buf.find("\r\n", at) + 2;
          break;
        }
        if (req.body.size() + size > kMaxBodyBytes) return false;
        if (!Fill(s, buf, at + size + 2)) return false;
        req.body.append(buf, at, size);
        at += size + 2;
      }
      req.raw = buf.substr(0, at);
    } else if (!lengthText.empty()) {
      size_t length = std::strtoull(lengthText.c_str(), nullptr, 10);
      if (length > kMaxBodyBytes) return false;
      if (!Fill(s, buf, bodyStart + length)) return false;
      req.body = buf.substr(bodyStart, length);
      req.raw = buf.substr(0, bodyStart + length);
    } else {
      req.raw = buf.substr(0, bodyStart);
    }
    return true;
  }

  static std::string Encode(const HttpReply& reply, const std::string& method) {
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                      (reply.reason.empty() ? ReasonOf(reply.status) : reply.reason) + "\r\n";
    bool hasLength = false, hasEncoding = false;
    for (const auto& [k, v] : reply.headers) {
      if (SameNoCase(k, "Content-Length")) hasLength = true;
      if (SameNoCase(k, "Transfer-Encoding")) hasEncoding = true;
      out += k + ": " + v + "\r\n";
    }
    bool bodiless = Bodiless(reply.status, method);
    if (reply.chunked && !bodiless && !hasEncoding) out += "Transfer-Encoding: chunked\r\n";
    if (!reply.chunked && !hasLength && !hasEncoding) {
      if (!bodiless)
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
      else if (reply.status == 205)
        out += "Content-Length: 0\r\n";
    }
    out += "Connection: close\r\n\r\n";
    if (bodiless) return out;
    if (!reply.chunked) return out + reply.body;
    constexpr size_t kChunk = 4000;
    for (size_t at = 0; at < reply.body.size(); at += kChunk) {
      size_t n = std::min(kChunk, reply.body.size() - at);
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", n);
      out += size;
      out.append(reply.body, at, n);
      out += "\r\n";
    }
    out += "0\r\n\r\n";
    return out;
  }

  void Serve(SOCKET s) {
    HttpRequestSeen req;
    if (ReadRequest(s, req)) {
      {
        std::lock_guard<std::mutex> lock(mu);
        requests.push_back(req);
      }
      changed.notify_all();
      HttpReply reply = Find(req.method, req.Path())(req);
      if (reply.delayMs && !stop) WaitForSingleObject(released, reply.delayMs);
      if (!stop) SendAll(s, Encode(reply, req.method));
    }
    // Done sending: let the client read to the end, then drop the socket.
    shutdown(s, SD_SEND);
    char tmp[4096];
    while (Recv(s, tmp, sizeof tmp) > 0) {
    }
    std::lock_guard<std::mutex> lock(mu);
    if (open.erase(s)) closesocket(s);
  }
};

FakeHttpServer::FakeHttpServer() : state_(std::make_shared<State>()) {
  State& st = *state_;
  WSADATA data;
  st.wsa = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  st.released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!st.wsa) return;
  st.listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (st.listener == INVALID_SOCKET) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  int len = sizeof addr;
  if (bind(st.listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(st.listener, SOMAXCONN) != 0 ||
      getsockname(st.listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    closesocket(st.listener);
    st.listener = INVALID_SOCKET;
    return;
  }
  st.port = ntohs(addr.sin_port);
  st.acceptThread = std::thread([&st] { st.AcceptLoop(); });
}

FakeHttpServer::~FakeHttpServer() {
  State& st = *state_;
  st.stop = true;
  if (st.released) SetEvent(st.released);
  if (st.acceptThread.joinable()) st.acceptThread.join();
  if (st.listener != INVALID_SOCKET) closesocket(st.listener);
  {
    std::lock_guard<std::mutex> lock(st.mu);
    for (SOCKET s : st.open) shutdown(s, SD_BOTH);
  }
  std::list<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(st.mu);
    workers.swap(st.workers);
  }
  for (std::thread& t : workers) t.join();
  {
    std::lock_guard<std::mutex> lock(st.mu);
    for (SOCKET s : st.open) closesocket(s);
    st.open.clear();
  }
  if (st.released) CloseHandle(st.released);
  if (st.wsa) WSACleanup();
}

bool FakeHttpServer::Listening() const { return state_->port != 0; }
uint16_t FakeHttpServer::Port() const { return state_->port; }

std::wstring FakeHttpServer::Base() const {
  return L"http://127.0.0.1:" + std::to_wstring(state_->port);
}

std::wstring FakeHttpServer::Url(std::wstring_view pathAndQuery) const {
  return Base() + std::wstring(pathAndQuery);
}

void FakeHttpServer::Route(std::string method, std::string pathPrefix, HttpReply reply) {
  Route(std::move(method), std::move(pathPrefix),
        HttpHandler([reply](const HttpRequestSeen&) { return reply; }));
}

void FakeHttpServer::Route(std::string method, std::string pathPrefix, HttpHandler handler) {
  std::lock_guard<std::mutex> lock(state_->mu);
  for (RouteEntry& r : state_->routes) {
    if (r.method == method && r.prefix == pathPrefix) {
      r.handler = std::move(handler);
      return;
    }
  }
  state_->routes.push_back({std::move(method), std::move(pathPrefix), std::move(handler)});
}

void FakeHttpServer::ReleaseDelayed() {
  if (state_->released) SetEvent(state_->released);
}

std::vector<HttpRequestSeen> FakeHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->requests;
}

size_t FakeHttpServer::RequestCount() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->requests.size();
}

size_t FakeHttpServer::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->connections;
}

bool FakeHttpServer::WaitForRequests(size_t n, DWORD ms) const {
  std::unique_lock<std::mutex> lock(state_->mu);
  return state_->changed.wait_for(lock, std::chrono::milliseconds(Deadline(ms)),
                                  [&] { return state_->requests.size() >= n; });
}

void FakeHttpServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->requests.clear();
}

uint16_t ClosedLoopbackPort() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
  uint16_t port = 0;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s != INVALID_SOCKET) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      port = ntohs(addr.sin_port);
    closesocket(s);
  }
  WSACleanup();
  return port;
}

}  // namespace qvtest
