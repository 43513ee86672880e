// The GitHub source: its pure routines, github.ini, and (further down) the
// worker's rounds against the loopback fake, driven by Wake.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/log.h"
#include "base/util.h"
#include "config/config.h"
#include "sources/github_source.h"
#include "sources/online_endpoints.h"
#include "sources/protected_data.h"
#include "support/desktop_support.h"
#include "support/fake_http.h"
#include "support/popup_ui_env.h"
#include "support/test_support.h"

namespace {

const std::wstring kApi = L"https://api.github.com";

// An unknown reason is passed through as it is, so a new kind from GitHub still shows something.
// The comparison is case-sensitive: "Mention" is not found and comes back unchanged.
TEST(GitHubPure, ReasonLabels) {
  struct Case {
    const wchar_t* reason;
    const wchar_t* label;
  } cases[] = {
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
      // Not in the table: itself; the table compares exactly.
      {L"something_new", L"something_new"},
      {L"Mention", L"Mention"},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(GitHubReasonLabel(c.reason), c.label) << qvtest::Narrow(c.reason);
  // A row added to the table changes this count, a reminder to give it a case above.
  EXPECT_EQ(GitHubReasonLabels().size(), 13u);
}

// An API address becomes a web address by swapping the origin, dropping "/repos" and adapting the
// path: pulls/42 becomes pull/42, and a check suite leads to the repository's actions page. Other
// kinds keep their path. The row with "h" as its page shows that the repository address is not
// used when the subject can be converted.
TEST(GitHubPure, WebAddresses) {
  struct Case {
    std::wstring subject, html, web;
  } cases[] = {
      {kApi + L"/repos/octo/app/pulls/42", L"https://github.com/octo/app", L"https://github.com/octo/app/pull/42"},
      {kApi + L"/repos/octo/app/check-suites/77", L"https://github.com/octo/app",
       L"https://github.com/octo/app/actions"},
      {kApi + L"/repos/octo/app/issues/9", L"https://github.com/octo/app", L"https://github.com/octo/app/issues/9"},
      {kApi + L"/repos/octo/app/commits/abc", L"h", L"https://github.com/octo/app/commits/abc"},
      // Absent (or null), another origin, another path: the repository's page.
      {L"", L"https://github.com/octo/app", L"https://github.com/octo/app"},
      {L"https://evil.example/repos/octo/app/pulls/1", L"https://github.com/octo/app", L"https://github.com/octo/app"},
      {kApi + L"/users/octo", L"https://github.com/octo/app", L"https://github.com/octo/app"},
      {L"https://api.github.com:444/repos/octo/app/pulls/1", L"R", L"R"},
  };
  for (const Case& c : cases) EXPECT_EQ(GitHubWebUrl(c.subject, c.html, kApi), c.web) << qvtest::Narrow(c.subject);
  // The API base may come with a trailing slash.
  EXPECT_EQ(GitHubWebUrl(kApi + L"/repos/o/a/pulls/1", L"", kApi + L"/"), L"https://github.com/o/a/pull/1");
}

// The list is split at semicolons, trimmed of spaces and tabs and put in lower case, and empty
// pieces are dropped. An empty keyword has to go, because it would be found in any text and so
// match every notification.
TEST(GitHubPure, Keywords) {
  std::vector<std::wstring> words = GitHubKeywords(" Deploy ;\tURGENT;; ;review");
  EXPECT_EQ(words, (std::vector<std::wstring>{L"deploy", L"urgent", L"review"}));
  EXPECT_TRUE(GitHubKeywords("").empty());
  EXPECT_TRUE(GitHubKeywords(" ; ;").empty());

  struct Case {
    const wchar_t* text;
    const wchar_t* keyword;
  } cases[] = {
      {L"octo/app Fix the DEPLOY script PullRequest review_requested", L"deploy"},
      // First in the list's order, not in the text's.
      {L"review the urgent deploy", L"deploy"},
      {L"URGENT: review", L"urgent"},
      {L"nothing here", L""},
  };
  // The search ignores case and returns the keyword as stored. "review the urgent deploy" holds
  // all three words, and deploy wins for being first in the list.
  for (const Case& c : cases) EXPECT_EQ(FirstKeyword(c.text, words), c.keyword) << qvtest::Narrow(c.text);
  EXPECT_EQ(FirstKeyword(L"anything", {}), L"") << "no keywords: nothing is shown";
}

// The header counts seconds and the result is in milliseconds. Anything under 60, with zero and
// negative values, is raised to a minute: 30 gives 60000, while 61 gives 61000.
TEST(GitHubPure, TheWaitIsAtLeastAMinute) {
  struct Case {
    int header;
    DWORD ms;
  } cases[] = {{0, 60000}, {-5, 60000}, {1, 60000}, {30, 60000}, {60, 60000}, {61, 61000}, {120, 120000}};
  for (const Case& c : cases) EXPECT_EQ(GitHubPollWaitMs(c.header), c.ms) << c.header;
}

// Scheme, host and port must all agree, with an absent port read as the scheme's default, so :443
// equals none for https. The host is compared whole and without regard to case; what stands before
// an '@' is user information and not the host.
TEST(GitHubPure, TheTokenIsSentOnlyToTheApisOrigin) {
  struct Case {
    const wchar_t* url;
    bool same;
  } cases[] = {
      {L"https://api.github.com/repos/o/a/issues/comments/1", true},
      {L"https://API.GitHub.com:443/x", true},
      {L"https://api.github.com:8443/x", false},
      {L"http://api.github.com/x", false},
      {L"https://api.github.com.evil.example/x", false},
      {L"https://api.github.com@evil.example/x", false},
      {L"https://evil.example/api.github.com", false},
      {L"api.github.com/x", false},
      {L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameOrigin(c.url, kApi), c.same) << qvtest::Narrow(c.url);
  // The port alone separates two loopback servers, which the comment test further down depends on.
  EXPECT_TRUE(SameOrigin(L"http://127.0.0.1:5000/c/1", L"http://127.0.0.1:5000"));
  EXPECT_FALSE(SameOrigin(L"http://127.0.0.1:5001/c/1", L"http://127.0.0.1:5000"));
}

// The item takes its web address and label from the functions tested above, and a null
// latest_comment_url leaves the comment empty until one is fetched.
TEST(GitHubPure, AnItemFromANotification) {
  JsonValue n;
  ASSERT_TRUE(ParseJson(R"({"id":"1001","reason":"review_requested","updated_at":"2026-01-01T00:00:00Z",)"
                        R"("subject":{"title":"Arreglar el despliegue","type":"PullRequest",)"
                        R"("url":"https://api.github.com/repos/octo/app/pulls/42","latest_comment_url":null},)"
                        R"("repository":{"full_name":"octo/app","html_url":"https://github.com/octo/app"}})",
                        n));
  GhItem g;
  ASSERT_TRUE(GhItemFromJson(n, kApi, g));
  EXPECT_EQ(g.threadId, "1001");
  EXPECT_EQ(g.repository, L"octo/app");
  EXPECT_EQ(g.title, L"Arreglar el despliegue");
  EXPECT_EQ(g.type, L"PullRequest");
  EXPECT_EQ(g.reason, L"review_requested");
  EXPECT_EQ(g.reasonLabel, L"Piden tu revisi\u00f3n");
  EXPECT_EQ(g.url, L"https://github.com/octo/app/pull/42");
  EXPECT_EQ(g.comment, L"");
  g.comment = L"LGTM";
  // Keywords are looked for in this one text: repository, title, type, reason, label and comment,
  // joined by spaces and in lower case. The label is part of it, so a keyword can also match the
  // Spanish wording.
  EXPECT_EQ(GhItemSearchText(g),
            L"octo/app arreglar el despliegue pullrequest review_requested piden tu revisi\u00f3n lgtm");

  // Subject and repository must both be present as objects. A notification without them is refused
  // as a whole, not turned into a half-filled item.
  for (const char* broken : {R"({"id":"1","subject":{}})", R"({"id":"1","repository":{}})",
                             R"({"id":"1","subject":"x","repository":{}})"}) {
    JsonValue b;
    ASSERT_TRUE(ParseJson(broken, b));
    EXPECT_FALSE(GhItemFromJson(b, kApi, g)) << broken;
  }
}

// Names are matched without regard to case, and blanks around name and value are dropped. With two
// Token lines the first one counts, commented lines do not, and a last line without a line end is
// still read.
TEST(GitHubIniFile, ValuesIgnoreCaseCommentsAndBlanks) {
  GitHubIni ini = ParseGitHubIni(
      "\xEF\xBB\xBF[GitHub]\r\n; Token=commented\r\n#Token=hash\r\n  token  =  ghp_abc \t\r\nKeywords= a;b\r\n"
      "Token=second\r\nFetchComments=1");
  EXPECT_TRUE(ini.bom);
  EXPECT_EQ(IniValue(ini, "Token"), "ghp_abc");
  EXPECT_EQ(IniValue(ini, "KEYWORDS"), "a;b");
  EXPECT_EQ(IniValue(ini, "FetchComments"), "1");
  EXPECT_EQ(IniValue(ini, "Missing"), "");
  EXPECT_FALSE(ParseGitHubIni("Token=x\n").bom);
  EXPECT_EQ(IniValue(ParseGitHubIni("Token=x\n"), "Token"), "x") << "LF alone ends a line too";
}

// All the Token lines are emptied, also the second one that reading ignores, so no pasted token
// stays behind. The rewritten line takes the form "Token=" whatever its spelling was. Names that
// only contain the word are kept, and a missing final line end is not added.
TEST(GitHubIniFile, TheRewriteEmptiesOnlyTokenLines) {
  struct Case {
    std::string before, after;
  } cases[] = {
      {"\xEF\xBB\xBF[GitHub]\r\n; Token=keep\r\nTOKEN = ghp_x\r\nKeywords=deploy\r\nToken=y\r\n",
       "\xEF\xBB\xBF[GitHub]\r\n; Token=keep\r\nToken=\r\nKeywords=deploy\r\nToken=\r\n"},
      // No byte-order mark stays without; LF lines come back as CR LF.
      {"Token=ghp_x\nKeywords=a\n", "Token=\r\nKeywords=a\r\n"},
      {"Tokens=x\r\nMyToken=y", "Tokens=x\r\nMyToken=y"},
  };
  for (const Case& c : cases) EXPECT_EQ(GitHubIniWithoutToken(ParseGitHubIni(c.before)), c.after) << c.before;
}

// The template must be a file that the parser and the rewrite both accept: a byte-order mark, CR
// LF throughout, and empty values apart from FetchComments.
TEST(GitHubIniFile, TheTemplate) {
  std::string t = GitHubIniTemplate();
  ASSERT_EQ(t.compare(0, 3, "\xEF\xBB\xBF"), 0);
  EXPECT_EQ(t.substr(3, 10), "[GitHub]\r\n");
  // "FetchComments=0" is 15 characters and the line end 2, which makes the 17.
  EXPECT_EQ(t.substr(t.size() - 17), "FetchComments=0\r\n");
  EXPECT_NE(t.find("\r\n; https://github.com/settings/tokens/new?scopes=notifications&description=Notch\r\n"),
            std::string::npos);
  EXPECT_EQ(t.find("\n\n"), std::string::npos);
  // Looks at the character before each line feed. The index cannot fall below zero, because the
  // first line feed comes after the mark and the section name.
  for (size_t i = t.find('\n'); i != std::string::npos; i = t.find('\n', i + 1)) ASSERT_EQ(t[i - 1], '\r');
  GitHubIni ini = ParseGitHubIni(t);
  EXPECT_EQ(IniValue(ini, "Token"), "");
  EXPECT_EQ(IniValue(ini, "Keywords"), "");
  EXPECT_EQ(IniValue(ini, "FetchComments"), "0");
  // The Token line is already empty, so the rewrite must return the very same bytes.
  EXPECT_EQ(GitHubIniWithoutToken(ini), t);
}

// Either a token in github.ini or a stored token file is enough. Only the presence of the stored
// file counts here, not its content: "blob" is no protected data and still gives true.
TEST(GitHubIniFile, TokenPresence) {
  std::wstring dir = qvtest::NewTempDir(L"ghtoken");
  EXPECT_FALSE(HasGitHubToken(dir));
  qvtest::WriteFileBytes(GitHubIniPath(dir), GitHubIniTemplate());
  EXPECT_FALSE(HasGitHubToken(dir));
  qvtest::WriteFileBytes(GitHubIniPath(dir), "[GitHub]\r\nToken=ghp_1\r\n");
  EXPECT_TRUE(HasGitHubToken(dir));
  // Takes the pasted token away, so that the next answer can come only from the stored file.
  DeleteFileW(GitHubIniPath(dir).c_str());
  qvtest::WriteFileBytes(GitHubTokenPath(dir), "blob");
  EXPECT_TRUE(HasGitHubToken(dir));
  ForgetGitHubToken(dir);
  EXPECT_FALSE(qvtest::FileExists(GitHubTokenPath(dir)));
  EXPECT_FALSE(HasGitHubToken(dir));
  qvtest::RemoveTree(dir);
}

// ---------------------------------------------------------------------------
// The worker against the loopback fake. Rounds are driven by Wake; a round
// without a token is seen by github.ini coming back from its template.

constexpr char kInvalid[] = "El token de GitHub no es v\xC3\xA1lido: pega uno nuevo en github.ini";

// Builds one notification. Its subject lies on a foreign address, so items made from it link to
// the repository's page, and an empty commentUrl becomes a JSON null. The arguments are inserted
// unescaped and must not hold quotes or backslashes.
std::string Notification(const std::string& id, const std::string& updated, const std::string& title,
                         const std::string& reason = "subscribed", const std::string& commentUrl = "") {
  return R"({"id":")" + id + R"(","reason":")" + reason + R"(","updated_at":")" + updated +
         R"(","subject":{"title":")" + title + R"(","type":"PullRequest","url":"https://elsewhere.example/x",)" +
         R"("latest_comment_url":)" + (commentUrl.empty() ? std::string("null") : "\"" + commentUrl + "\"") +
         R"(},"repository":{"full_name":"octo/app","html_url":"https://github.com/octo/app"}})";
}

std::string List(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out + "]";
}

// A good answer with the two headers the worker keeps between rounds. The interval of 60 seconds
// puts its next poll of its own well past a test's usual length, so rounds come when Wake asks for
// them.
qvtest::HttpReply Page(const std::string& body, const std::string& lastModified = "Thu, 01 Jan 2026 10:00:00 GMT") {
  return qvtest::HttpReply(200, body, {{"Last-Modified", lastModified}, {"X-Poll-Interval", "60"}});
}

// Gives each test a fake server, a folder and a source that is not started yet. The endpoints, the
// configuration and the main window are global state, saved or set in SetUp and put back in
// TearDown. Tests write github.ini, start the source, and wait for effects by pumping messages.
class GitHubWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Listening());
    main_ = popuptest::MakeMainWindow();
    SetNotchMainWindow(main_);
    saved_ = Endpoints();
    OnlineEndpoints e = saved_;
    e.githubApi = server.Base();
    SetOnlineEndpoints(e);
    savedConfig_ = g_config;
    g_config.NotchEnabled = 1;
    dir = qvtest::NewTempDir(L"github");
    source.dataDir = dir;
    // The vectors are read while pumping and without a lock, so both callbacks have to run on the
    // test's thread.
    source.onItem = [this](const GhItem& g) { items.push_back(g); };
    source.onStatus = [this](const std::wstring& text) { statuses.push_back(WideToUtf8(text)); };
    // Defaults for tests that set nothing else. The first route is often replaced while the worker
    // runs, to change what the next round sees.
    server.Route("GET", "/notifications", Page("[]"));
    server.Route("PATCH", "/notifications/threads/", qvtest::HttpReply(205));
  }
  void TearDown() override {
    // Lets a delayed answer go first, so that Stop does not wait for a worker stuck in a receive.
    // Only after Stop may the endpoints, the window and the folder that the worker uses be taken
    // away.
    server.ReleaseDelayed();
    source.Stop();
    SetOnlineEndpoints(saved_);
    g_config = savedConfig_;
    SetNotchMainWindow(nullptr);
    DestroyWindow(main_);
    qvtest::RemoveTree(dir);
  }

  std::wstring Ini() const { return GitHubIniPath(dir); }
  std::wstring Token() const { return GitHubTokenPath(dir); }
  void WriteIni(const std::string& body) { qvtest::WriteFileBytes(Ini(), "\xEF\xBB\xBF[GitHub]\r\n" + body); }
  // Counts only polls of the list, leaving out marks as read and comment fetches, which go to the
  // same server.
  size_t Gets() const {
    size_t n = 0;
    for (const auto& r : server.Requests())
      if (r.method == "GET" && r.Path() == "/notifications") ++n;
    return n;
  }
  // One more round, seen by its poll.
  void PollRound() {
    // Counted before the wake, or a quick poll could slip in between and never be noticed. The
    // wait ends when the request arrives, not when its answer has been handled, so tests wait
    // separately for the items.
    size_t before = Gets();
    source.Wake();
    ASSERT_TRUE(desk::PumpUntil([&] { return Gets() > before; }, 10000));
  }
  // Pumps until the status arrived.
  bool StatusArrives(const std::string& text, size_t times = 1) {
    return desk::PumpUntil([&] { return std::count(statuses.begin(), statuses.end(), text) >= (long)times; },
                           10000);
  }
  // Starts with a pasted token and keywords; waits until it was taken.
  void Connect(const std::string& extra = "Keywords=deploy;urgent\r\n") {
    WriteIni("Token=ghp_test\r\n" + extra);
    ASSERT_TRUE(source.Start());
    ASSERT_TRUE(StatusArrives("GitHub conectado"));
    // Makes sure that the first round has asked for its list before the test changes the route,
    // because that round only records what is there.
    ASSERT_TRUE(desk::PumpUntil([&] { return Gets() >= 1; }, 10000));
  }

  qvtest::FakeHttpServer server;
  // Its callbacks write into the vectors declared below, which are destroyed before it; the Stop
  // in TearDown has to come before that.
  GitHubSource source;
  std::wstring dir;
  std::vector<GhItem> items;
  std::vector<std::string> statuses;
  HWND main_ = nullptr;
  OnlineEndpoints saved_;
  Config savedConfig_;
};

TEST_F(GitHubWorker, APastedTokenMovesIntoTheProtectedFile) {
  WriteIni("Token = ghp_test\r\nKeywords=deploy\r\n");
  ASSERT_TRUE(source.Start());
  const std::string cleared = "\xEF\xBB\xBF[GitHub]\r\nToken=\r\nKeywords=deploy\r\n";
  // About a second: the first round.
  ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::ReadFileBytes(Ini()) == cleared; }, 3000));
  // The cleared ini file is the signal that the token file is complete, since the token is stored
  // before the pasted line is emptied.
  std::string blob = qvtest::ReadFileBytes(Token());
  EXPECT_EQ(blob.find("ghp_test"), std::string::npos) << "never stored in clear";
  // Reading it back proves that the file holds the token itself and not just something other than
  // the clear text.
  EXPECT_EQ(UnprotectForUser(blob).value_or(""), "ghp_test");
  ASSERT_TRUE(StatusArrives("GitHub conectado"));
  ASSERT_TRUE(server.WaitForRequests(1, 10000));
  qvtest::HttpRequestSeen r = server.Requests()[0];
  EXPECT_EQ(r.target, "/notifications?per_page=50");
  EXPECT_EQ(r.Header("Authorization"), "Bearer ghp_test");
  EXPECT_EQ(r.Header("Accept"), "application/vnd.github+json");
  EXPECT_EQ(r.Header("X-GitHub-Api-Version"), "2022-11-28");
  EXPECT_FALSE(r.HasHeader("If-Modified-Since")) << "nothing to compare with yet";
  EXPECT_TRUE(HasGitHubToken(dir));
}

// Without github.ini the worker writes the template for the user to fill in. Several tests below
// use this as proof that a round took place when no request can show it.
TEST_F(GitHubWorker, AMissingIniIsCreatedFromTheTemplate) {
  ASSERT_TRUE(source.Start());
  ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::ReadFileBytes(Ini()) == GitHubIniTemplate(); }, 3000));
  EXPECT_FALSE(qvtest::FileExists(Token()));
  EXPECT_EQ(server.RequestCount(), 0u) << "no token, no request";
}

TEST_F(GitHubWorker, LaterRoundsShowNewAndUpdatedNotificationsThatMatch) {
  server.Route("GET", "/notifications",
               Page(List({Notification("1001", "t1", "Deploy the thing"), Notification("1002", "t1", "Deploy two")}),
                    "Thu, 01 Jan 2026 10:00:00 GMT"));
  Connect();
  // Round one records what is there and shows nothing; round two shows the
  // changed 1001 and the new 1006, not the unchanged 1002 nor 1007 (no keyword).
  server.Route("GET", "/notifications",
               Page(List({Notification("1001", "t2", "Deploy the thing"), Notification("1002", "t1", "Deploy two"),
                          Notification("1006", "t1", "URGENT fix", "mention"),
                          Notification("1007", "t1", "Nothing to see")}),
                    "Thu, 01 Jan 2026 11:00:00 GMT"));
  PollRound();
  ASSERT_TRUE(desk::PumpUntil([&] { return items.size() >= 2; }, 10000));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].threadId, "1001");
  EXPECT_EQ(items[0].keyword, L"deploy");
  EXPECT_EQ(items[0].url, L"https://github.com/octo/app") << "a subject elsewhere: the repository's page";
  EXPECT_EQ(items[1].threadId, "1006");
  EXPECT_EQ(items[1].keyword, L"urgent");
  EXPECT_EQ(items[1].reasonLabel, L"Te mencionaron");
  std::vector<qvtest::HttpRequestSeen> seen = server.Requests();
  // The worker sends back the Last-Modified of the previous answer exactly as it got it.
  EXPECT_EQ(seen.back().Header("If-Modified-Since"), "Thu, 01 Jan 2026 10:00:00 GMT");

  // A 304 changes nothing; the same list again shows nothing; a newer one shows only what is new.
  server.Route("GET", "/notifications", qvtest::HttpReply(304));
  PollRound();
  // 1006 now has another reason but the same update time, and it is not shown again: a known id
  // counts as changed only when its time differs.
  server.Route("GET", "/notifications",
               Page(List({Notification("1001", "t2", "Deploy the thing"), Notification("1006", "t1", "URGENT fix")}),
                    "Thu, 01 Jan 2026 12:00:00 GMT"));
  PollRound();
  EXPECT_EQ(server.Requests().back().Header("If-Modified-Since"), "Thu, 01 Jan 2026 11:00:00 GMT")
      << "a 304 keeps the last Last-Modified";
  server.Route("GET", "/notifications",
               Page(List({Notification("1001", "t2", "Deploy the thing"), Notification("1008", "t1", "deploy 8")})));
  PollRound();
  ASSERT_TRUE(desk::PumpUntil([&] { return items.size() >= 3; }, 10000));
  // Nothing can be waited for when nothing should happen. The arrival of 1008 shows that the
  // rounds before it are done, and the exact count shows that they added no items.
  ASSERT_EQ(items.size(), 3u) << "the 304 and the repeated list showed nothing";
  EXPECT_EQ(items[2].threadId, "1008");
}

TEST_F(GitHubWorker, WithoutKeywordsNothingIsShown) {
  server.Route("GET", "/notifications", Page(List({Notification("1", "a", "deploy")})));
  Connect("Keywords=\r\n");
  // One changed and one new notification, which would both be candidates if an empty list of
  // keywords let everything through.
  server.Route("GET", "/notifications", Page(List({Notification("1", "b", "deploy"), Notification("2", "a", "x")})));
  PollRound();
  // A marker round: a keyword appears, then only its item shows.
  WriteIni("Token=\r\nKeywords=marker\r\n");
  // The new keyword works without a restart, because github.ini is read again in each round.
  server.Route("GET", "/notifications", Page(List({Notification("3", "a", "marker")})));
  PollRound();
  ASSERT_TRUE(desk::PumpUntil([&] { return !items.empty(); }, 10000));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].threadId, "3");
}

TEST_F(GitHubWorker, ARejectedTokenIsForgottenAndPollingStops) {
  Connect();
  server.Route("GET", "/notifications", qvtest::HttpReply(401, R"({"message":"Bad credentials"})"));
  PollRound();
  ASSERT_TRUE(StatusArrives(kInvalid));
  // A 401 deletes the stored token, so a restart does not try it again.
  ASSERT_TRUE(desk::PumpUntil([&] { return !qvtest::FileExists(Token()); }, 10000));
  // The next wake sends nothing: its round is seen by github.ini coming back.
  size_t before = server.RequestCount();
  DeleteFileW(Ini().c_str());
  source.Wake();
  ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FileExists(Ini()); }, 10000));
  DeleteFileW(Ini().c_str());
  // A mark as read also starts a round, and so brings the deleted github.ini back just as Wake
  // does.
  source.MarkRead("1001");
  ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FileExists(Ini()); }, 10000));
  EXPECT_EQ(server.RequestCount(), before) << "no poll and no mark-read without a token";
  // The rounds without a token must not repeat the message.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), kInvalid), 1);
  // A new token starts again.
  server.Route("GET", "/notifications", Page("[]"));
  WriteIni("Token=ghp_new\r\n");
  source.Wake();
  // The first of the two arrivals came from Connect.
  ASSERT_TRUE(StatusArrives("GitHub conectado", 2));
  ASSERT_TRUE(desk::PumpUntil([&] { return server.RequestCount() > before; }, 10000));
  EXPECT_EQ(server.Requests().back().Header("Authorization"), "Bearer ghp_new");
}

// The same token pasted again after github.token was deleted is stored again,
// not just cleared from github.ini.
TEST_F(GitHubWorker, TheSameTokenPastedAgainIsStoredAgain) {
  Connect();
  // Removes only the file. The worker goes on running and may still know the token, so comparing
  // the pasted one with its memory alone would lose it.
  ForgetGitHubToken(dir);
  WriteIni("Token=ghp_test\r\n");
  source.Wake();
  ASSERT_TRUE(StatusArrives("GitHub conectado", 2));
  ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::ReadFileBytes(Ini()) == "\xEF\xBB\xBF[GitHub]\r\nToken=\r\n"; },
                              10000));
  EXPECT_EQ(UnprotectForUser(qvtest::ReadFileBytes(Token())).value_or(""), "ghp_test");
}

TEST_F(GitHubWorker, MarkReadSendsOneBodylessPatch) {
  source.MarkRead("999");  // before any start: nothing
  Connect();
  source.MarkRead("1001");
  // Three requests: the poll from Connect, the PATCH, and the poll of the round that the mark
  // started. Waiting for the third gives a second PATCH time to show up.
  ASSERT_TRUE(desk::PumpUntil([&] { return server.RequestCount() >= 3; }, 10000));
  std::vector<qvtest::HttpRequestSeen> seen = server.Requests();
  std::vector<qvtest::HttpRequestSeen> patches;
  for (const auto& r : seen)
    if (r.method == "PATCH") patches.push_back(r);
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_EQ(patches[0].target, "/notifications/threads/1001");
  EXPECT_TRUE(patches[0].body.empty());
  EXPECT_EQ(patches[0].Header("Authorization"), "Bearer ghp_test");
  // An id is one path segment, whatever it holds.
  source.MarkRead("../../user");
  ASSERT_TRUE(desk::PumpUntil([&] { return server.RequestCount() >= 5; }, 10000));
  seen = server.Requests();
  bool found = false;
  for (const auto& r : seen)
    if (r.method == "PATCH" && r.target == "/notifications/threads/..%2F..%2Fuser") found = true;
  EXPECT_TRUE(found);
}

TEST_F(GitHubWorker, CommentsAreFetchedOnlyWhenAskedAndOnlyFromTheApi) {
  // Differs from the API's server only by its port and would answer with a matching comment, so a
  // wrong fetch would show both as a request and as an extra item.
  qvtest::FakeHttpServer other;
  ASSERT_TRUE(other.Listening());
  other.Route("GET", "/", qvtest::HttpReply(200, R"({"body":"deploy now"})"));
  server.Route("GET", "/repos/octo/app/issues/comments/",
               qvtest::HttpReply(200, R"({"body":"please deploy"})"));
  const std::string ours = WideToUtf8(server.Url(L"/repos/octo/app/issues/comments/5"));
  const std::string theirs = WideToUtf8(other.Url(L"/repos/octo/app/issues/comments/6"));
  server.Route("GET", "/notifications", Page("[]"));
  for (int fetch : {0, 1}) {
    SCOPED_TRACE(fetch);
    items.clear();
    statuses.clear();
    // The second pass needs a new start with its own settings. In the first pass nothing is
    // running yet, and Stop has to accept that.
    source.Stop();
    server.ClearRequests();
    Connect(fetch ? "Keywords=deploy\r\nFetchComments=1\r\n" : "Keywords=deploy\r\nFetchComments=0\r\n");
    // The keyword is only in the comments; the marker item matches by title.
    server.Route("GET", "/notifications",
                 Page(List({Notification("1", "a", "quiet", "comment", ours),
                            Notification("2", "a", "quiet", "comment", theirs),
                            Notification("3", "a", "deploy marker")})));
    PollRound();
    // The items come in the order of the list, so once 3 has arrived the two before it have been
    // decided.
    ASSERT_TRUE(desk::PumpUntil([&] { return !items.empty() && items.back().threadId == "3"; }, 10000));
    size_t commentGets = 0;
    for (const auto& r : server.Requests())
      if (r.Path() == "/repos/octo/app/issues/comments/5") ++commentGets;
    EXPECT_EQ(commentGets, fetch ? 1u : 0u);
    EXPECT_EQ(other.RequestCount(), 0u) << "the token never goes to another port";
    // With fetching on, 1 matches through its comment and 3 through its title. The comment of 2 is
    // never fetched, so its keyword stays unseen.
    ASSERT_EQ(items.size(), fetch ? 2u : 1u);
    if (fetch) {
      EXPECT_EQ(items[0].threadId, "1");
      EXPECT_EQ(items[0].comment, L"please deploy");
    }
    // The first round of the second pass must find an empty list. If it recorded ids 1 to 3, they
    // would count as known and not be shown.
    server.Route("GET", "/notifications", Page("[]"));
  }
}

TEST_F(GitHubWorker, StartWhileRunningKeepsOneWorker) {
  WriteIni("Token=ghp_test\r\n");
  ASSERT_TRUE(source.Start());
  // A second Start succeeds without doing anything. A second worker would show as extra polls in
  // the exact count of three below.
  ASSERT_TRUE(source.Start());
  ASSERT_TRUE(StatusArrives("GitHub conectado"));
  ASSERT_TRUE(desk::PumpUntil([&] { return Gets() >= 1; }, 10000));
  PollRound();
  PollRound();
  EXPECT_EQ(Gets(), 3u) << "one first round, two woken rounds";
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "GitHub conectado"), 1);
  // Stopped, it starts again.
  source.Stop();
  ASSERT_TRUE(source.Start());
  PollRound();
}

TEST_F(GitHubWorker, NotchOffMeansNoPolling) {
  // Switched off, the notch still takes in a pasted token, and only the requests are left out.
  g_config.NotchEnabled = 0;
  WriteIni("Token=ghp_test\r\n");
  ASSERT_TRUE(source.Start());
  ASSERT_TRUE(StatusArrives("GitHub conectado"));
  // With no request to wait for, the returning github.ini shows that the woken round has run.
  DeleteFileW(Ini().c_str());
  source.Wake();
  ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FileExists(Ini()); }, 10000));
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(GitHubWorker, AnUnwritableTokenFileKeepsThePastedLine) {
  LogInit(L"notch");
  SetLogging(true);
  const std::wstring log = LogPath();
  // A folder with the name of the token file makes storing fail in a way that does not depend on
  // the rights of the user running the test.
  ASSERT_TRUE(CreateDirectoryW(Token().c_str(), nullptr)) << "nothing can replace a folder";
  const std::string ini = "\xEF\xBB\xBF[GitHub]\r\nToken=ghp_keep\r\n";
  qvtest::WriteFileBytes(Ini(), ini);
  ASSERT_TRUE(source.Start());
  ASSERT_TRUE(desk::PumpUntil(
      [&] { return qvtest::ReadFileBytes(log).find("notch: cannot protect the GitHub token") != std::string::npos; },
      10000));
  // The pasted line is the only copy of the token when storing fails, so it has to stay, and the
  // worker must not report a connection.
  EXPECT_EQ(qvtest::ReadFileBytes(Ini()), ini);
  EXPECT_TRUE(std::find(statuses.begin(), statuses.end(), "GitHub conectado") == statuses.end());
  source.Stop();
  RemoveDirectoryW(Token().c_str());
}

TEST_F(GitHubWorker, AStopThatTimesOutLeavesTheWorkerWhatItUses) {
  Connect();
  qvtest::HttpReply slow = Page("[]");
  // Much longer than the 5 seconds Stop waits, so the worker is certain to be still inside its
  // request when Stop gives up.
  slow.delayMs = 60000;
  server.Route("GET", "/notifications", slow);
  size_t before = Gets();
  source.Wake();
  ASSERT_TRUE(desk::PumpUntil([&] { return Gets() > before; }, 10000));
  source.Stop();  // the receive cannot be cancelled: gives up after 5 s
  // Both calls come while the old worker is still stuck, and they must return without effect or
  // harm.
  source.MarkRead("5");
  source.Wake();
  // Lets the old worker finish while the source is already being started again, so what it uses
  // cannot belong to the source alone.
  server.ReleaseDelayed();
  // A new worker runs beside the old one's last moments.
  server.Route("GET", "/notifications", Page("[]"));
  ASSERT_TRUE(source.Start());
  PollRound();
}

}  // namespace
