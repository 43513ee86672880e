#include "sources/github_http.h"

#include <cwchar>

#include "base/util.h"
#include "sources/online_endpoints.h"
#include "sources/winhttp_core.h"

GitHubAnswer GitHubHttp(const std::wstring& verb, const std::wstring& url, const std::string& token,
                        const std::wstring& ifModifiedSince) {
  // A session of its own, opened on first use and kept for the process.
  static WinHttpSession session;
  std::wstring headers = L"Authorization: Bearer " + Utf8ToWide(token) +
                         L"\r\nAccept: application/vnd.github+json\r\nX-GitHub-Api-Version: 2022-11-28\r\n";
  if (!ifModifiedSince.empty()) headers += L"If-Modified-Since: " + ifModifiedSince + L"\r\n";
  GitHubAnswer answer;
  HttpResult result = WinHttpRequest(session, verb, url, std::string(), headers, [&answer](HINTERNET request) {
    answer.lastModified = AnswerHeader(request, WINHTTP_QUERY_LAST_MODIFIED);
    std::wstring poll = AnswerHeader(request, WINHTTP_QUERY_CUSTOM, L"X-Poll-Interval");
    answer.pollInterval = poll.empty() ? 0 : static_cast<int>(std::wcstol(poll.c_str(), nullptr, 10));
  });
  answer.status = result.status;
  answer.body = std::move(result.body);
  return answer;
}

std::wstring GitHubApiBase() { return Endpoints().githubApi; }
