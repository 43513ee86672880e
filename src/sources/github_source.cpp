#include "sources/github_source.h"

#include <algorithm>
#include <optional>
#include <mutex>
#include <set>

#include "base/data_dir.h"
#include "base/file_io.h"
#include "base/log.h"
#include "base/strings.h"
#include "base/unique_handle.h"
#include "base/util.h"
#include "config/config.h"
#include "sources/github_http.h"
#include "sources/online_endpoints.h"
#include "sources/online_http.h"
#include "sources/protected_data.h"

namespace {

constexpr wchar_t kWebSite[] = L"https://github.com";
constexpr wchar_t kConnected[] = L"GitHub conectado";
constexpr wchar_t kInvalidToken[] = L"El token de GitHub no es v\u00e1lido: pega uno nuevo en github.ini";
constexpr wchar_t kTokenDescription[] = L"Notch GitHub";
constexpr DWORD kFirstRoundMs = 1000;
constexpr DWORD kStopWaitMs = 5000;
constexpr size_t kIniMaxBytes = 1024 * 1024;
constexpr size_t kTokenMaxBytes = 65536;

std::wstring Folder(const std::wstring& folder) { return folder.empty() ? DataDir() : folder; }

std::wstring LowerAscii(std::wstring s) {
  for (wchar_t& c : s)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return s;
}

// Whether a line of github.ini is a key line, and its trimmed key and value.
bool SplitIniLine(const std::string& line, std::wstring& key, std::string& value) {
  if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[') return false;
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = TrimWhitespace(Utf8ToWide(line.substr(0, eq)));
  value = WideToUtf8(TrimWhitespace(Utf8ToWide(line.substr(eq + 1))));
  return true;
}

bool IsKey(const std::wstring& key, const std::string& wanted) {
  return ToLower(key) == ToLower(Utf8ToWide(wanted));
}

struct Origin {
  std::wstring scheme, host;
  int port = 0;
};

// scheme://host[:port] of an absolute address; false for anything that is
// not plainly one (user information, a backslash, no host, a bad port).
bool SplitOrigin(const std::wstring& url, Origin& out) {
  size_t sep = url.find(L"://");
  if (sep == std::wstring::npos || sep == 0) return false;
  out.scheme = LowerAscii(url.substr(0, sep));
  size_t start = sep + 3;
  size_t end = url.find_first_of(L"/?#", start);
  std::wstring authority = url.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
  if (authority.empty() || authority.find_first_of(L"@\\ ") != std::wstring::npos) return false;
  size_t colon = authority.rfind(L':');
  size_t bracket = authority.rfind(L']');
  if (colon != std::wstring::npos && (bracket == std::wstring::npos || colon > bracket)) {
    std::wstring digits = authority.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of(L"0123456789") != std::wstring::npos)
      return false;
    out.port = _wtoi(digits.c_str());
    authority.resize(colon);
  } else {
    out.port = out.scheme == L"https" ? 443 : out.scheme == L"http" ? 80 : 0;
  }
  if (authority.empty()) return false;
  out.host = LowerAscii(authority);
  return true;
}

std::wstring WithoutTrailingSlash(std::wstring s) {
  while (!s.empty() && s.back() == L'/') s.pop_back();
  return s;
}

std::wstring JsonWide(const JsonValue& v, std::string_view key) { return Utf8ToWide(v.GetString(key)); }

}  // namespace

// ---------------------------------------------------------------------------
// Files

std::wstring GitHubIniPath(const std::wstring& folder) { return Folder(folder) + L"\\github.ini"; }
std::wstring GitHubTokenPath(const std::wstring& folder) { return Folder(folder) + L"\\github.token"; }

bool HasGitHubToken(const std::wstring& folder) {
  DWORD attributes = GetFileAttributesW(GitHubTokenPath(folder).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  return !IniValue(ReadGitHubIni(GitHubIniPath(folder)), "Token").empty();
}

void ForgetGitHubToken(const std::wstring& folder) { DeleteFileIfPresent(GitHubTokenPath(folder)); }

GitHubIni ParseGitHubIni(const std::string& bytes) {
  GitHubIni ini;
  std::string text = bytes;
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    ini.bom = true;
    text.erase(0, 3);
  }
  size_t start = 0;
  for (;;) {
    size_t lf = text.find('\n', start);
    std::string line = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    ini.lines.push_back(std::move(line));
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return ini;
}

GitHubIni ReadGitHubIni(const std::wstring& path) {
  std::optional<std::string> bytes = ReadSmallFile(path, kIniMaxBytes);
  if (!bytes) return GitHubIni{};
  return ParseGitHubIni(*bytes);
}

std::string IniValue(const GitHubIni& ini, const std::string& key) {
  std::wstring k;
  std::string value;
  for (const std::string& line : ini.lines)
    if (SplitIniLine(line, k, value) && IsKey(k, key)) return value;
  return "";
}

std::string GitHubIniWithoutToken(const GitHubIni& ini) {
  std::string out = ini.bom ? "\xEF\xBB\xBF" : "";
  std::wstring k;
  std::string value;
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    if (i) out += "\r\n";
    if (SplitIniLine(ini.lines[i], k, value) && IsKey(k, "Token"))
      out += "Token=";
    else
      out += ini.lines[i];
  }
  return out;
}

std::string GitHubIniTemplate() {
  static const char* const kLines[] = {
      "[GitHub]",
      "; Token personal de GitHub con permiso \"notifications\". Crealo en:",
      "; https://github.com/settings/tokens/new?scopes=notifications&description=Notch",
      "; Pegalo aqui y guarda: Notch lo cifra y borra esta linea.",
      "Token=",
      "; Palabras clave separadas por punto y coma (sin distinguir mayusculas). Solo se avisa de las",
      "; notificaciones que contengan alguna; se busca en el repositorio, el titulo, el tipo (PullRequest,",
      "; Issue, CheckSuite...) y el motivo (mention, review_requested, assign, ci_activity, comment...).",
      "Keywords=",
      "; 1 = tambien lee el ultimo comentario (para repositorios privados el token necesita el permiso \"repo\").",
      "FetchComments=0",
  };
  std::string out = "\xEF\xBB\xBF";
  for (const char* line : kLines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

// ---------------------------------------------------------------------------
// Pure routines

const std::vector<std::pair<std::wstring, std::wstring>>& GitHubReasonLabels() {
  static const std::vector<std::pair<std::wstring, std::wstring>> kLabels = {
      {L"mention", L"Te mencionaron"},
      {L"team_mention", L"Mencionaron a tu equipo"},
      {L"review_requested", L"Piden tu revisi\u00f3n"},
      {L"assign", L"Te asignaron"},
      {L"author", L"Actividad en lo que creaste"},
      {L"comment", L"Nuevo comentario"},
      {L"ci_activity", L"Resultado de CI"},
      {L"state_change", L"Cambi\u00f3 el estado"},
      {L"subscribed", L"Actividad en lo que sigues"},
      {L"manual", L"Actividad en lo que sigues"},
      {L"security_alert", L"Alerta de seguridad"},
      {L"approval_requested", L"Piden tu aprobaci\u00f3n"},
      {L"invitation", L"Invitaci\u00f3n"},
  };
  return kLabels;
}

std::wstring GitHubReasonLabel(const std::wstring& reason) {
  for (const auto& [r, label] : GitHubReasonLabels())
    if (r == reason) return label;
  return reason;
}

std::vector<std::wstring> GitHubKeywords(const std::string& value) {
  std::vector<std::wstring> out;
  for (const std::wstring& piece : SplitString(Utf8ToWide(value), L';')) {
    std::wstring word = TrimWhitespace(piece);
    if (!word.empty()) out.push_back(ToLower(word));
  }
  return out;
}

std::wstring FirstKeyword(const std::wstring& text, const std::vector<std::wstring>& keywords) {
  const std::wstring lower = ToLower(text);
  for (const std::wstring& k : keywords)
    if (!k.empty() && lower.find(ToLower(k)) != std::wstring::npos) return k;
  return L"";
}

DWORD GitHubPollWaitMs(int pollIntervalSeconds) {
  if (pollIntervalSeconds < 60) return 60000;
  return static_cast<DWORD>(pollIntervalSeconds) * 1000;
}

std::wstring GitHubWebUrl(const std::wstring& subjectUrl, const std::wstring& repositoryHtmlUrl,
                          const std::wstring& apiBase) {
  const std::wstring prefix = WithoutTrailingSlash(apiBase) + L"/repos/";
  if (subjectUrl.empty() || subjectUrl.compare(0, prefix.size(), prefix) != 0) return repositoryHtmlUrl;
  std::wstring web = std::wstring(kWebSite) + L"/" + subjectUrl.substr(prefix.size());
  size_t pulls = web.find(L"/pulls/");
  if (pulls != std::wstring::npos) web.replace(pulls, 7, L"/pull/");
  size_t checks = web.find(L"/check-suites/");
  if (checks != std::wstring::npos) web = web.substr(0, checks) + L"/actions";
  return web;
}

bool SameOrigin(const std::wstring& url, const std::wstring& apiBase) {
  Origin a, b;
  if (!SplitOrigin(url, a) || !SplitOrigin(apiBase, b)) return false;
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

bool GhItemFromJson(const JsonValue& n, const std::wstring& apiBase, GhItem& out) {
  const JsonValue* subject = n.Find("subject");
  const JsonValue* repository = n.Find("repository");
  if (!subject || subject->type != kJsonObject || !repository || repository->type != kJsonObject) return false;
  out = GhItem{};
  out.threadId = n.GetString("id");
  out.repository = JsonWide(*repository, "full_name");
  out.title = JsonWide(*subject, "title");
  out.type = JsonWide(*subject, "type");
  out.reason = JsonWide(n, "reason");
  out.reasonLabel = GitHubReasonLabel(out.reason);
  out.url = GitHubWebUrl(JsonWide(*subject, "url"), JsonWide(*repository, "html_url"), apiBase);
  return true;
}

std::wstring GhItemSearchText(const GhItem& g) {
  return ToLower(g.repository + L" " + g.title + L" " + g.type + L" " + g.reason + L" " + g.reasonLabel + L" " +
                 g.comment);
}

// ---------------------------------------------------------------------------
// The worker

// Ids queued for marking read; lives from the first Start on.
struct GitHubSource::Queue {
  std::mutex lock;
  std::vector<std::string> ids;
};

// What one worker shares with its source. Both hold it, so a worker that
// outlives a timed-out Stop still has its events and queue.
struct GitHubSource::Run {
  UniqueHandle stop;
  UniqueHandle wake;
  std::shared_ptr<Queue> queue;
  std::function<void(const GhItem&)> onItem;
  std::function<void(const std::wstring&)> onStatus;
  std::wstring folder;
  std::wstring apiBase;
};

namespace {

// Worker-only state.
struct WorkerState {
  std::string token;
  std::wstring lastModified;
  std::set<std::string> seen;
  bool parsed = false;
  bool invalidSent = false;
  bool iniLinePending = false;  // the token is in github.token, its line not yet emptied

  void Take(std::string t) {
    token = std::move(t);
    lastModified.clear();
    seen.clear();
    parsed = false;
    invalidSent = false;
  }
};

void PostStatus(const GitHubSource::Run& run, const std::wstring& text) {
  auto cb = run.onStatus;
  if (cb) PostToUi([cb, text] { cb(text); });
}

void PostItem(const GitHubSource::Run& run, const GhItem& item) {
  auto cb = run.onItem;
  if (cb) PostToUi([cb, item] { cb(item); });
}

std::string ReadTokenFile(const std::wstring& path) {
  std::optional<std::string> blob = ReadSmallFile(path, kTokenMaxBytes);
  if (!blob || blob->empty()) return "";
  return UnprotectForUser(*blob).value_or("");
}

// A token pasted into github.ini: into github.token first, and only then out
// of github.ini, so a failed write loses nothing. A line that could not be
// emptied last time is emptied again without taking the same token anew.
void MovePastedToken(const GitHubSource::Run& run, const GitHubIni& ini, const std::string& pasted,
                     WorkerState& state) {
  std::optional<std::string> blob = ProtectForUser(pasted, kTokenDescription);
  if (!blob || !WriteWholeFile(GitHubTokenPath(run.folder), *blob)) {
    Log(L"notch: cannot protect the GitHub token");
    return;
  }
  if (!(state.iniLinePending && pasted == state.token)) {
    state.Take(pasted);
    PostStatus(run, kConnected);
  }
  state.iniLinePending = !WriteWholeFile(GitHubIniPath(run.folder), GitHubIniWithoutToken(ini));
  if (state.iniLinePending) Log(L"notch: cannot protect the GitHub token");
}

void Poll(const GitHubSource::Run& run, const GitHubIni& ini, WorkerState& state, DWORD& timeout) {
  std::vector<std::wstring> keywords = GitHubKeywords(IniValue(ini, "Keywords"));
  bool comments = IniValue(ini, "FetchComments") == "1";
  const std::wstring api = WithoutTrailingSlash(run.apiBase);
  GitHubAnswer answer = GitHubHttp(L"GET", api + L"/notifications?per_page=50", state.token, state.lastModified);
  if (answer.status == 401) {
    if (!state.invalidSent) PostStatus(run, kInvalidToken);
    state.token.clear();
    state.invalidSent = true;
    ForgetGitHubToken(run.folder);
    timeout = INFINITE;
    return;
  }
  timeout = GitHubPollWaitMs(answer.pollInterval);
  if (answer.status != 200) return;
  state.lastModified = answer.lastModified;
  JsonValue body;
  if (!ParseJson(answer.body, body)) return;
  if (body.type == kJsonArray) {
    std::set<std::string> now;
    for (const JsonValue& n : body.items) {
      std::string key = n.GetString("id") + "|" + n.GetString("updated_at");
      GhItem item;
      if (!state.seen.count(key) && state.parsed && GhItemFromJson(n, api, item)) {
        const JsonValue* subject = n.Find("subject");
        std::wstring commentUrl = subject ? JsonWide(*subject, "latest_comment_url") : L"";
        // The request carries the token: only to the API itself.
        if (comments && !commentUrl.empty() && SameOrigin(commentUrl, api)) {
          GitHubAnswer c = GitHubHttp(L"GET", commentUrl, state.token, L"");
          JsonValue comment;
          if (c.status == 200 && ParseJson(c.body, comment)) item.comment = JsonWide(comment, "body");
        }
        item.keyword = FirstKeyword(GhItemSearchText(item), keywords);
        if (!item.keyword.empty()) PostItem(run, item);
      }
      now.insert(std::move(key));
    }
    state.seen = std::move(now);
  }
  state.parsed = true;
}

void Worker(std::shared_ptr<GitHubSource::Run> run) {
  if (run->folder.empty()) run->folder = DataDir();
  WorkerState state;
  DWORD timeout = kFirstRoundMs;
  HANDLE events[2] = {run->stop.get(), run->wake.get()};
  for (;;) {
    DWORD r = WaitForMultipleObjects(2, events, FALSE, timeout);
    if (r != WAIT_OBJECT_0 + 1 && r != WAIT_TIMEOUT) break;
    bool woken = r == WAIT_OBJECT_0 + 1;
    const std::wstring iniPath = GitHubIniPath(run->folder);
    if (GetFileAttributesW(iniPath.c_str()) == INVALID_FILE_ATTRIBUTES) WriteWholeFile(iniPath, GitHubIniTemplate());
    GitHubIni ini = ReadGitHubIni(iniPath);
    std::string pasted = IniValue(ini, "Token");
    if (!pasted.empty()) {
      MovePastedToken(*run, ini, pasted, state);
    } else if (state.token.empty() || woken) {
      std::string stored = ReadTokenFile(GitHubTokenPath(run->folder));
      if (stored != state.token) state.Take(std::move(stored));
    }
    std::vector<std::string> ids;
    {
      std::lock_guard<std::mutex> lock(run->queue->lock);
      ids.swap(run->queue->ids);
    }
    const std::wstring api = WithoutTrailingSlash(run->apiBase);
    if (!state.token.empty())
      for (const std::string& id : ids)
        GitHubHttp(L"PATCH", api + L"/notifications/threads/" + Utf8ToWide(PercentEncode(id)), state.token, L"");
    if (!state.token.empty() && g_config.NotchEnabled)
      Poll(*run, ini, state, timeout);
    else
      timeout = INFINITE;
  }
}

DWORD WINAPI WorkerProc(void* param) {
  std::unique_ptr<std::shared_ptr<GitHubSource::Run>> run(static_cast<std::shared_ptr<GitHubSource::Run>*>(param));
  Worker(*run);
  return 0;
}

}  // namespace

GitHubSource::~GitHubSource() { Stop(); }

bool GitHubSource::Start() {
  if (thread_) {
    // The notch starts the source after every settings reload: one worker.
    if (WaitForSingleObject(thread_.get(), 0) == WAIT_TIMEOUT) return true;
    thread_.reset();
    run_.reset();
  }
  if (!queue_) queue_ = std::make_shared<Queue>();
  auto run = std::make_shared<Run>();
  run->stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  run->wake.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!run->stop || !run->wake) return false;
  run->queue = queue_;
  run->onItem = onItem;
  run->onStatus = onStatus;
  run->folder = dataDir;
  ApplyOnlineBaseOverride();
  run->apiBase = GitHubApiBase();
  auto* param = new std::shared_ptr<Run>(run);
  UniqueHandle thread(CreateThread(nullptr, 0, WorkerProc, param, CREATE_SUSPENDED, nullptr));
  if (!thread) {
    delete param;
    return false;
  }
  SetThreadPriority(thread.get(), THREAD_PRIORITY_BELOW_NORMAL);
  ResumeThread(thread.get());
  thread_ = std::move(thread);
  run_ = std::move(run);
  return true;
}

void GitHubSource::Stop() {
  if (run_) SetEvent(run_->stop.get());
  if (thread_) WaitForSingleObject(thread_.get(), kStopWaitMs);
  thread_.reset();
  run_.reset();
}

void GitHubSource::Wake() {
  if (run_) SetEvent(run_->wake.get());
}

void GitHubSource::MarkRead(const std::string& threadId) {
  if (!queue_) return;
  {
    std::lock_guard<std::mutex> lock(queue_->lock);
    queue_->ids.push_back(threadId);
  }
  if (run_) SetEvent(run_->wake.get());
}
