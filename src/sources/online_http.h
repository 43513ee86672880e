// The online sources' HTTPS requests and the small encoders that build them
// and read their answers. Free of <winhttp.h>, so any source file may
// include it; the WinHTTP core itself is in winhttp_core.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"

// The outcome of one request: the answer's status code and body, or status 0
// and an empty body when no answer arrived (no session, a URL that cannot be
// split, no connection, a failed send or receive).
struct HttpResult {
  int32_t status = 0;
  std::string body;  // exactly as received
};

// Header lines, each ending in CR LF.
inline const std::wstring FormContentType = L"Content-Type: application/x-www-form-urlencoded\r\n";
inline const std::wstring JsonContentType = L"Content-Type: application/json\r\n";

// A body is cut just after the first read that makes it longer than this.
constexpr size_t kHttpBodyLimit = 4194304;
// The most one read takes from an answer.
constexpr size_t kHttpReadChunk = 65536;

// One blocking request of the Google source (method "GET", "POST" or
// "PATCH"; body sent as is, none when empty; headers as complete lines ending
// in CR LF). Worker threads only. One WinHTTP session serves the process: it
// is opened on the first call and never again, and when that fails every call
// answers status 0. Certificates are always checked; plain http is taken only
// for 127.0.0.1 and [::1].
HttpResult GoogleHttp(const std::wstring& method, const std::wstring& url, const std::string& body,
                      const std::wstring& headers);

// URL percent-encoding: letters, digits and "-._~" stay, every other byte
// becomes "%" and two upper-case hex digits (a space is "%20").
std::string PercentEncode(std::string_view text);
// The decoded value of the first parameter of that exact name ("%XX" and "+"
// decoded); empty when none.
std::string QueryParam(std::string_view query, std::string_view name);
// Base64 with "=" padding, and the URL-safe alphabet without padding.
std::string Base64Encode(std::string_view bytes);
std::string Base64UrlEncode(std::string_view bytes);
// JsonQuote (a UTF-8 text as a JSON string literal) lives in base/json.h.
// Compact JSON: members in stored order, numbers as "%.15g", no white space.
std::string WriteJson(const JsonValue& value);
