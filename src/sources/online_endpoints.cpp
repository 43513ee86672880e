#include "sources/online_endpoints.h"

#include <windows.h>

#include <mutex>

#include "base/log.h"

namespace {

std::mutex& EndpointsLock() {
  static std::mutex mu;
  return mu;
}

OnlineEndpoints& Current() {
  static OnlineEndpoints endpoints;
  return endpoints;
}

// Scheme, host and port of an absolute address: what ends before the first
// "/" after "://".
size_t OriginLength(const std::wstring& url) {
  size_t scheme = url.find(L"://");
  if (scheme == std::wstring::npos) return 0;
  size_t slash = url.find(L'/', scheme + 3);
  return slash == std::wstring::npos ? url.size() : slash;
}

std::wstring Rebase(const std::wstring& url, const std::wstring& base) {
  size_t origin = OriginLength(url);
  if (origin == 0) return url;
  return base + url.substr(origin);
}

}  // namespace

OnlineEndpoints Endpoints() {
  std::lock_guard<std::mutex> lock(EndpointsLock());
  return Current();
}

void SetOnlineEndpoints(const OnlineEndpoints& endpoints) {
  std::lock_guard<std::mutex> lock(EndpointsLock());
  Current() = endpoints;
}

std::optional<std::wstring> LoopbackOnlineBase(const std::wstring& value) {
  std::wstring rest;
  std::wstring scheme;
  for (const wchar_t* s : {L"http://", L"https://"}) {
    std::wstring prefix = s;
    if (value.compare(0, prefix.size(), prefix) == 0) {
      scheme = prefix;
      rest = value.substr(prefix.size());
      break;
    }
  }
  if (scheme.empty()) return std::nullopt;
  if (!rest.empty() && rest.back() == L'/') rest.pop_back();
  std::wstring host;
  for (const wchar_t* h : {L"127.0.0.1:", L"[::1]:"}) {
    std::wstring prefix = h;
    if (rest.compare(0, prefix.size(), prefix) == 0) {
      host = prefix;
      break;
    }
  }
  if (host.empty()) return std::nullopt;
  std::wstring port = rest.substr(host.size());
  if (port.empty() || port.size() > 5) return std::nullopt;
  unsigned long number = 0;
  for (wchar_t c : port) {
    if (c < L'0' || c > L'9') return std::nullopt;
    number = number * 10 + (c - L'0');
  }
  if (number == 0 || number > 65535) return std::nullopt;
  return scheme + host + std::to_wstring(number);
}

OnlineEndpoints RebasedEndpoints(const OnlineEndpoints& e, const std::wstring& base) {
  OnlineEndpoints out = e;
  for (std::wstring* url : {&out.googleAuthorize, &out.googleToken, &out.googleRevoke,
                            &out.googleUserInfo, &out.gmailApi, &out.calendarApi, &out.tasksApi,
                            &out.githubApi})
    *url = Rebase(*url, base);
  return out;
}

bool ApplyOnlineBase(const std::wstring& value) {
  std::optional<std::wstring> base = LoopbackOnlineBase(value);
  if (!base) {
    Log(L"notch: QUORVANE_ONLINE_BASE ignored (only http or https to 127.0.0.1 or [::1] with a port)");
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(EndpointsLock());
    Current() = RebasedEndpoints(Current(), *base);
  }
  Log(L"notch: online endpoints overridden to %ls", base->c_str());
  return true;
}

void ApplyOnlineBaseOverride() {
  static std::once_flag once;
  std::call_once(once, [] {
    DWORD n = GetEnvironmentVariableW(L"QUORVANE_ONLINE_BASE", nullptr, 0);
    if (n == 0) return;
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(L"QUORVANE_ONLINE_BASE", value.data(), n);
    value.resize(n);
    ApplyOnlineBase(value);
  });
}
