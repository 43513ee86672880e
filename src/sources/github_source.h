// GitHub notifications: a worker polls the user's notifications with a
// personal access token and hands the notch every new or updated one that
// holds one of the user's keywords. The user pastes the token into
// github.ini; the worker moves it into github.token, protected for the
// current user, and empties the line.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/unique_handle.h"
#include "sources/gh_item.h"

class GitHubSource {
 public:
  std::function<void(const GhItem&)> onItem;
  std::function<void(const std::wstring&)> onStatus;
  // The folder of github.ini and github.token; empty: the data folder.
  std::wstring dataDir;

  GitHubSource() = default;
  GitHubSource(const GitHubSource&) = delete;
  GitHubSource& operator=(const GitHubSource&) = delete;
  ~GitHubSource();

  // Starts the worker (below normal priority; its first round after 1 s).
  // While a worker runs it does nothing. False when the worker could not start.
  bool Start();
  // Ends the worker, waiting up to 5 s for it. A worker that does not end in
  // time (a request the system cannot cancel) keeps what it uses and ends on
  // its own.
  void Stop();
  // Makes the worker re-read github.token and poll at once.
  void Wake();
  // Queues marking one notification thread read; nothing before the first Start.
  void MarkRead(const std::string& threadId);

  struct Queue;
  struct Run;

 private:
  std::shared_ptr<Queue> queue_;
  std::shared_ptr<Run> run_;
  UniqueHandle thread_;
};

// github.ini and github.token in the folder (empty: the data folder).
std::wstring GitHubIniPath(const std::wstring& folder = L"");
std::wstring GitHubTokenPath(const std::wstring& folder = L"");
// github.token exists, or github.ini holds a non-empty Token.
bool HasGitHubToken(const std::wstring& folder = L"");
// Deletes github.token.
void ForgetGitHubToken(const std::wstring& folder = L"");

// The reasons GitHub gives and their labels, in table order.
const std::vector<std::pair<std::wstring, std::wstring>>& GitHubReasonLabels();
// The label of a reason; an unknown reason is its own label.
std::wstring GitHubReasonLabel(const std::wstring& reason);

// github.ini as read: its lines (CR removed) and whether it began with a
// UTF-8 byte-order mark.
struct GitHubIni {
  bool bom = false;
  std::vector<std::string> lines;
};
GitHubIni ParseGitHubIni(const std::string& bytes);
GitHubIni ReadGitHubIni(const std::wstring& path);
// The trimmed text after '=' of the first line (not ';', '#' or '[') whose
// trimmed key equals key ignoring case; empty when none.
std::string IniValue(const GitHubIni& ini, const std::string& key);
// The file again with every Token line emptied to "Token=", lines joined with
// CR LF, the byte-order mark kept when it was there.
std::string GitHubIniWithoutToken(const GitHubIni& ini);
// The file written when github.ini is missing (byte-order mark, CR LF).
std::string GitHubIniTemplate();

// Keywords of "a; B ;;c": trimmed, lower-cased, empty ones left out.
std::vector<std::wstring> GitHubKeywords(const std::string& value);
// The first keyword, in list order, contained in the lower-cased text; empty
// when none.
std::wstring FirstKeyword(const std::wstring& text, const std::vector<std::wstring>& keywords);
// The wait before the next poll: X-Poll-Interval seconds, at least 60 s.
DWORD GitHubPollWaitMs(int pollIntervalSeconds);
// The web page of a notification's subject: an API address under
// apiBase + "/repos/" in its web form (pull requests at "/pull/", check
// suites at the repository's "/actions"), anything else the repository's page.
std::wstring GitHubWebUrl(const std::wstring& subjectUrl, const std::wstring& repositoryHtmlUrl,
                          const std::wstring& apiBase);
// Whether url has the same scheme, host and port as apiBase (where the token
// may be sent).
bool SameOrigin(const std::wstring& url, const std::wstring& apiBase);
// The item of one notification, without comment and keyword; false unless it
// has "subject" and "repository" objects.
bool GhItemFromJson(const JsonValue& notification, const std::wstring& apiBase, GhItem& out);
// The text the keywords are looked for in: repository, title, type, reason,
// label and comment joined with blanks, lower-cased.
std::wstring GhItemSearchText(const GhItem& item);
