// Stand-in until the request layer lands.
#include "sources/online_http.h"

#include <mutex>

const wchar_t* const FormContentType = L"Content-Type: application/x-www-form-urlencoded\r\n";
const wchar_t* const JsonContentType = L"Content-Type: application/json\r\n";

HttpResult GoogleHttp(const std::wstring&, const std::wstring&, const std::string&,
                      const std::wstring&) {
  return {};
}

std::string PercentEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string QueryParam(const std::string& query, const std::string& name) {
  size_t pos = 0;
  while (pos <= query.size()) {
    size_t end = query.find('&', pos);
    if (end == std::string::npos) end = query.size();
    std::string piece = query.substr(pos, end - pos);
    size_t eq = piece.find('=');
    if (eq != std::string::npos && piece.compare(0, eq, name) == 0 && eq == name.size()) {
      std::string out;
      for (size_t i = eq + 1; i < piece.size(); ++i) {
        char c = piece[i];
        if (c == '%' && i + 2 < piece.size() + 0 && HexDigit(piece[i + 1]) >= 0 &&
            HexDigit(piece[i + 2]) >= 0) {
          out += static_cast<char>(HexDigit(piece[i + 1]) * 16 + HexDigit(piece[i + 2]));
          i += 2;
        } else if (c == '+') {
          out += ' ';
        } else {
          out += c;
        }
      }
      return out;
    }
    pos = end + 1;
  }
  return {};
}

std::string Base64UrlEncode(const std::string& bytes) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kDigits[(v >> s) & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest == 1) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
  } else if (rest == 2) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
  }
  return out;
}

namespace {
std::mutex g_endpointLock;
OnlineEndpoints g_endpoints;
}  // namespace

OnlineEndpoints Endpoints() {
  std::lock_guard<std::mutex> lock(g_endpointLock);
  return g_endpoints;
}
void SetEndpointsForTest(const OnlineEndpoints& endpoints) {
  std::lock_guard<std::mutex> lock(g_endpointLock);
  g_endpoints = endpoints;
}
