// The requests of the GitHub source: the shared request core with a session
// of its own, GitHub's headers, and the two answer headers the source reads.
#pragma once
#include <string>

struct GitHubAnswer {
  int status = 0;            // 0 when no answer arrived
  std::string body;          // at most a little over 4 MiB
  std::wstring lastModified; // the Last-Modified header, empty when none
  int pollInterval = 0;      // X-Poll-Interval in seconds, 0 when absent
};

// One body-less request (GET, PATCH) with the token and, when not empty,
// If-Modified-Since. Blocking; worker threads only.
GitHubAnswer GitHubHttp(const std::wstring& verb, const std::wstring& url, const std::string& token,
                        const std::wstring& ifModifiedSince);

// The GitHub API's base address (no trailing slash).
std::wstring GitHubApiBase();
