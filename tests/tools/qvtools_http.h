// qvtools http-serve DIR PORTFILE [SECONDS]: a tiny web server on 127.0.0.1
// for the card-picture downloads. Answers "GET /NAME" with the bytes of
// DIR\NAME (200) or with a small page (404), one connection at a time, each
// closed after its answer. Writes the port it listens on to PORTFILE once
// ready; ends after SECONDS (default 60).
// qvtools http-serve DIR PORTFILE SECONDS silent: accepts every connection
// and reads its request, then sends nothing and keeps it open until it ends.
#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qvtools_http {

inline std::string ReadWhole(const std::wstring& path, bool& ok) {
  std::string data;
  FILE* f = _wfopen(path.c_str(), L"rb");
  ok = f != nullptr;
  if (!f) return data;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) data.append(buf, n);
  fclose(f);
  return data;
}

inline void SendAll(SOCKET s, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    int n = send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
    if (n <= 0) return;
    sent += n;
  }
}

inline void Serve(SOCKET c, const std::wstring& dir) {
  std::string req;
  char buf[4096];
  while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536) {
    int n = recv(c, buf, sizeof(buf), 0);
    if (n <= 0) break;
    req.append(buf, n);
  }
  std::string name;
  if (req.rfind("GET /", 0) == 0) {
    size_t end = req.find(' ', 5);
    name = req.substr(5, end == std::string::npos ? std::string::npos : end - 5);
  }
  bool ok = false;
  std::string body;
  // Plain names only: the server hands out the files of its folder.
  if (!name.empty() && name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos)
    body = ReadWhole(dir + L"\\" + std::wstring(name.begin(), name.end()), ok);
  if (!ok) body = "<html><body>not found</body></html>";
  std::string head = std::string(ok ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                     "Content-Type: " + (ok ? "image/png" : "text/html") + "\r\n" +
                     "Content-Length: " + std::to_string(body.size()) + "\r\n" +
                     "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
  SendAll(c, head + body);
  shutdown(c, SD_SEND);
  closesocket(c);
}

inline int HttpServe(const std::vector<std::wstring>& args) {
  if (args.size() < 4) return 2;
  const std::wstring& dir = args[2];
  DWORD seconds = args.size() > 4 ? _wtoi(args[4].c_str()) : 60;
  const bool silent = args.size() > 5 && args[5] == L"silent";
  std::vector<SOCKET> held;
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 3;
  SOCKET ls = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  int len = sizeof(addr);
  if (ls == INVALID_SOCKET || bind(ls, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(ls, 16) != 0 || getsockname(ls, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return 4;
  std::string port = std::to_string(ntohs(addr.sin_port));
  std::wstring tmp = args[3] + L".tmp";
  FILE* f = _wfopen(tmp.c_str(), L"wb");
  if (!f) return 5;
  fwrite(port.data(), 1, port.size(), f);
  fclose(f);
  MoveFileExW(tmp.c_str(), args[3].c_str(), MOVEFILE_REPLACE_EXISTING);
  ULONGLONG end = GetTickCount64() + seconds * 1000ull;
  while (GetTickCount64() < end) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(ls, &set);
    timeval tv{0, 200000};
    if (select(0, &set, nullptr, nullptr, &tv) <= 0) continue;
    SOCKET c = accept(ls, nullptr, nullptr);
    if (c == INVALID_SOCKET) continue;
    if (!silent) {
      Serve(c, dir);
      continue;
    }
    char buf[4096];
    recv(c, buf, sizeof(buf), 0);
    held.push_back(c);
  }
  for (SOCKET c : held) closesocket(c);
  closesocket(ls);
  WSACleanup();
  return 0;
}

}  // namespace qvtools_http
