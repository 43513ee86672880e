#include "sources/github_http.h"

GitHubAnswer GitHubHttp(const std::wstring& verb, const std::wstring& url, const std::string& token,
                        const std::wstring& ifModifiedSince) {
  (void)verb, (void)url, (void)token, (void)ifModifiedSince;
  return {};
}

std::wstring GitHubApiBase() { return L"https://api.github.com"; }
