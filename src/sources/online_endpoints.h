// Where the online sources send their requests: every API and authorization
// address of Google's and GitHub's services, in one record. Web sites opened
// for the user (a message in Gmail, a page of GitHub) are not here.
#pragma once
#include <optional>
#include <string>

struct OnlineEndpoints {
  // Google's OAuth 2.0 and OpenID Connect.
  std::wstring googleAuthorize = L"https://accounts.google.com/o/oauth2/v2/auth";
  std::wstring googleToken = L"https://oauth2.googleapis.com/token";
  std::wstring googleRevoke = L"https://oauth2.googleapis.com/revoke";
  std::wstring googleUserInfo = L"https://openidconnect.googleapis.com/v1/userinfo";
  // API bases; the paths ("/gmail/v1/...", "/calendar/v3/...", "/tasks/v1/...")
  // follow them.
  std::wstring gmailApi = L"https://gmail.googleapis.com";
  std::wstring calendarApi = L"https://www.googleapis.com";
  std::wstring tasksApi = L"https://tasks.googleapis.com";
  // GitHub's REST API; "/notifications" and the other paths follow it.
  std::wstring githubApi = L"https://api.github.com";
};

// The addresses in use now (a copy; safe from any thread).
OnlineEndpoints Endpoints();
// Puts other addresses in place, for instance a test's loopback server.
void SetOnlineEndpoints(const OnlineEndpoints& endpoints);

// The scheme, host and port of QUORVANE_ONLINE_BASE's value when it is
// "http://" or "https://" followed by "127.0.0.1:PORT" or "[::1]:PORT" (a
// trailing "/" allowed), e.g. "http://127.0.0.1:8080"; nothing otherwise.
std::optional<std::wstring> LoopbackOnlineBase(const std::wstring& value);
// Every address of endpoints with its scheme, host and port replaced by base
// (path and query kept).
OnlineEndpoints RebasedEndpoints(const OnlineEndpoints& endpoints, const std::wstring& base);
// Rebases the addresses in use on value when LoopbackOnlineBase takes it,
// logging "notch: online endpoints overridden to BASE"; otherwise leaves them
// and logs that the value was ignored. Returns whether it rebased them.
bool ApplyOnlineBase(const std::wstring& value);
// Reads QUORVANE_ONLINE_BASE once per process (later calls do nothing): a
// loopback base rebases every address, logged once; any other value is
// ignored, logged too. The sources call it when they first start.
void ApplyOnlineBaseOverride();
