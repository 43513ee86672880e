// The one WinHTTP request routine behind the online sources' requests. Only
// the sources' .cpp files include this: <winhttp.h> cannot share a
// translation unit with <wininet.h>.
#pragma once
#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "base/owners.h"
#include "sources/online_http.h"

namespace winhttp_detail {
inline void CloseInternet(HINTERNET h) { WinHttpCloseHandle(h); }
}  // namespace winhttp_detail
// A WinHTTP session, connection or request handle.
using UniqueInternet = UniqueOwner<HINTERNET, &winhttp_detail::CloseInternet>;

// Opens the online sources' session: user agent "Quorvane-Notch/1.0",
// automatic proxy, synchronous, time-outs 5000 / 8000 / 10000 / 20000 ms
// (resolve, connect, send, receive). Null when it cannot be opened.
HINTERNET OpenOnlineSession();

// The session of one request routine: opened by the first Get (safe when
// threads race), kept until the holder ends, never opened again.
class WinHttpSession {
 public:
  using Opener = std::function<HINTERNET()>;
  explicit WinHttpSession(Opener open = OpenOnlineSession) : open_(std::move(open)) {}
  WinHttpSession(const WinHttpSession&) = delete;
  WinHttpSession& operator=(const WinHttpSession&) = delete;

  // The session, or null when opening it failed.
  HINTERNET Get();
  // How many times the opener ran (0 or 1).
  int OpenAttempts() const { return attempts_.load(); }

 private:
  Opener open_;
  std::once_flag once_;
  std::atomic<int> attempts_{0};
  UniqueInternet handle_;
};

// Called with the open request once its answer's headers arrived, to read
// those it needs (see AnswerHeader).
using AnswerHeaderReader = std::function<void(HINTERNET request)>;

// One blocking request through the session: the body sent as is (none when
// empty), headers as complete lines ending in CR LF (none when empty). Returns
// the status and body of any answer, the body cut just after the first read
// that makes it longer than kHttpBodyLimit; status 0 and no body for every
// failure before an answer. Certificates are always checked, redirects follow
// WinHTTP's default policy, and plain http is taken only for 127.0.0.1 and
// [::1] (any other http URL gets status 0 without a connection).
HttpResult WinHttpRequest(WinHttpSession& session, const std::wstring& method,
                          const std::wstring& url, const std::string& body,
                          const std::wstring& headers, const AnswerHeaderReader& readHeaders = {});

// One header of an answer: query is a WINHTTP_QUERY_* value (for example
// WINHTTP_QUERY_LAST_MODIFIED), or WINHTTP_QUERY_CUSTOM with its name. Empty
// when absent.
std::wstring AnswerHeader(HINTERNET request, DWORD query, const wchar_t* name = nullptr);
