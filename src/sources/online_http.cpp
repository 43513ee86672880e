#include "sources/online_http.h"

#include <cstdio>
#include <vector>

#include "sources/winhttp_core.h"

namespace {

// Plain http only reaches this machine's loopback addresses (the test
// servers); every real service is https.
bool PlainHttpAllowed(const std::wstring& host) {
  return host == L"127.0.0.1" || host == L"::1" || host == L"[::1]";
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string Base64With(std::string_view bytes, const char* alphabet, bool pad) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                 static_cast<uint8_t>(bytes[i + 2]);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest == 1) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    if (pad) out += "==";
  } else if (rest == 2) {
    uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    if (pad) out += "=";
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void WriteJsonTo(const JsonValue& v, std::string& out) {
  switch (v.type) {
    case kJsonNull:
      out += "null";
      break;
    case kJsonBool:
      out += v.boolValue ? "true" : "false";
      break;
    case kJsonNumber: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.15g", v.number);
      out += buf;
      break;
    }
    case kJsonString:
      out += JsonQuote(v.text);
      break;
    case kJsonArray:
      out += '[';
      for (size_t i = 0; i < v.items.size(); ++i) {
        if (i) out += ',';
        WriteJsonTo(v.items[i], out);
      }
      out += ']';
      break;
    case kJsonObject:
      out += '{';
      for (size_t i = 0; i < v.members.size(); ++i) {
        if (i) out += ',';
        out += JsonQuote(v.members[i].first);
        out += ':';
        WriteJsonTo(v.members[i].second, out);
      }
      out += '}';
      break;
  }
}

}  // namespace

HINTERNET OpenOnlineSession() {
  HINTERNET session = WinHttpOpen(L"Quorvane-Notch/1.0", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (session) WinHttpSetTimeouts(session, 5000, 8000, 10000, 20000);
  return session;
}

HINTERNET WinHttpSession::Get() {
  std::call_once(once_, [this] {
    ++attempts_;
    if (open_) handle_.reset(open_());
  });
  return handle_.get();
}

HttpResult WinHttpRequest(WinHttpSession& session, const std::wstring& method,
                          const std::wstring& url, const std::string& body,
                          const std::wstring& headers, const AnswerHeaderReader& readHeaders) {
  HINTERNET handle = session.Get();
  if (!handle) return {};

  std::vector<wchar_t> host(256), path(2048), extra(2048);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host.data();
  parts.dwHostNameLength = static_cast<DWORD>(host.size());
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = static_cast<DWORD>(path.size());
  parts.lpszExtraInfo = extra.data();
  parts.dwExtraInfoLength = static_cast<DWORD>(extra.size());
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return {};
  std::wstring hostName(parts.lpszHostName, parts.dwHostNameLength);
  bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (!secure && (parts.nScheme != INTERNET_SCHEME_HTTP || !PlainHttpAllowed(hostName))) return {};

  UniqueInternet connection(WinHttpConnect(handle, hostName.c_str(), parts.nPort, 0));
  if (!connection) return {};
  std::wstring object = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                        std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  UniqueInternet request(WinHttpOpenRequest(connection.get(), method.c_str(), object.c_str(),
                                            nullptr, WINHTTP_NO_REFERER,
                                            WINHTTP_DEFAULT_ACCEPT_TYPES,
                                            secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return {};

  DWORD length = static_cast<DWORD>(body.size());
  BOOL sent = WinHttpSendRequest(
      request.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
      headers.empty() ? 0 : static_cast<DWORD>(-1L),
      body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data()), length, length, 0);
  if (!sent || !WinHttpReceiveResponse(request.get(), nullptr)) return {};

  HttpResult result;
  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return {};
  result.status = static_cast<int32_t>(status);
  if (readHeaders) readHeaders(request.get());

  std::vector<char> buffer;
  while (result.body.size() <= kHttpBodyLimit) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request.get(), &available) || available == 0) break;
    DWORD want = available < kHttpReadChunk ? available : static_cast<DWORD>(kHttpReadChunk);
    buffer.resize(want);
    DWORD got = 0;
    if (!WinHttpReadData(request.get(), buffer.data(), want, &got) || got == 0) break;
    result.body.append(buffer.data(), got);
  }
  return result;
}

std::wstring AnswerHeader(HINTERNET request, DWORD query, const wchar_t* name) {
  const wchar_t* headerName = name ? name : WINHTTP_HEADER_NAME_BY_INDEX;
  DWORD size = 0;
  WinHttpQueryHeaders(request, query, headerName, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (!WinHttpQueryHeaders(request, query, headerName, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX))
    return {};
  value.resize(size / sizeof(wchar_t));
  return value;
}

HttpResult GoogleHttp(const std::wstring& method, const std::wstring& url, const std::string& body,
                      const std::wstring& headers) {
  // Kept for the life of the process: worker threads may still be inside a
  // request while static objects are destroyed at exit.
  static WinHttpSession& session = *new WinHttpSession();
  return WinHttpRequest(session, method, url, body, headers);
}

std::string PercentEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '_' || c == '~';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string QueryParam(std::string_view query, std::string_view name) {
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view piece = query.substr(start, end - start);
    size_t eq = piece.find('=');
    if (eq != std::string_view::npos && piece.substr(0, eq) == name) {
      std::string_view value = piece.substr(eq + 1);
      std::string out;
      for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '%' && i + 2 < value.size() && HexValue(value[i + 1]) >= 0 &&
            HexValue(value[i + 2]) >= 0) {
          out += static_cast<char>(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2]));
          i += 2;
        } else if (c == '+') {
          out += ' ';
        } else {
          out += c;
        }
      }
      return out;
    }
    start = end + 1;
  }
  return {};
}

std::string Base64Encode(std::string_view bytes) { return Base64With(bytes, kBase64, true); }

std::string Base64UrlEncode(std::string_view bytes) { return Base64With(bytes, kBase64Url, false); }

std::string WriteJson(const JsonValue& value) {
  std::string out;
  WriteJsonTo(value, out);
  return out;
}
