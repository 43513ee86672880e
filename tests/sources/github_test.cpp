// The GitHub source: its pure routines, github.ini, and (further down) the
// worker's rounds against the loopback fake, driven by Wake.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "base/util.h"
#include "sources/github_source.h"
#include "support/test_support.h"

namespace {

const std::wstring kApi = L"https://api.github.com";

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
  EXPECT_EQ(GitHubReasonLabels().size(), 13u);
}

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
  for (const Case& c : cases) EXPECT_EQ(FirstKeyword(c.text, words), c.keyword) << qvtest::Narrow(c.text);
  EXPECT_EQ(FirstKeyword(L"anything", {}), L"") << "no keywords: nothing is shown";
}

TEST(GitHubPure, TheWaitIsAtLeastAMinute) {
  struct Case {
    int header;
    DWORD ms;
  } cases[] = {{0, 60000}, {-5, 60000}, {1, 60000}, {30, 60000}, {60, 60000}, {61, 61000}, {120, 120000}};
  for (const Case& c : cases) EXPECT_EQ(GitHubPollWaitMs(c.header), c.ms) << c.header;
}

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
  EXPECT_TRUE(SameOrigin(L"http://127.0.0.1:5000/c/1", L"http://127.0.0.1:5000"));
  EXPECT_FALSE(SameOrigin(L"http://127.0.0.1:5001/c/1", L"http://127.0.0.1:5000"));
}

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
  EXPECT_EQ(GhItemSearchText(g),
            L"octo/app arreglar el despliegue pullrequest review_requested piden tu revisi\u00f3n lgtm");

  for (const char* broken : {R"({"id":"1","subject":{}})", R"({"id":"1","repository":{}})",
                             R"({"id":"1","subject":"x","repository":{}})"}) {
    JsonValue b;
    ASSERT_TRUE(ParseJson(broken, b));
    EXPECT_FALSE(GhItemFromJson(b, kApi, g)) << broken;
  }
}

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

TEST(GitHubIniFile, TheTemplate) {
  std::string t = GitHubIniTemplate();
  ASSERT_EQ(t.compare(0, 3, "\xEF\xBB\xBF"), 0);
  EXPECT_EQ(t.substr(3, 10), "[GitHub]\r\n");
  EXPECT_EQ(t.substr(t.size() - 17), "FetchComments=0\r\n");
  EXPECT_NE(t.find("\r\n; https://github.com/settings/tokens/new?scopes=notifications&description=Notch\r\n"),
            std::string::npos);
  EXPECT_EQ(t.find("\n\n"), std::string::npos);
  for (size_t i = t.find('\n'); i != std::string::npos; i = t.find('\n', i + 1)) ASSERT_EQ(t[i - 1], '\r');
  GitHubIni ini = ParseGitHubIni(t);
  EXPECT_EQ(IniValue(ini, "Token"), "");
  EXPECT_EQ(IniValue(ini, "Keywords"), "");
  EXPECT_EQ(IniValue(ini, "FetchComments"), "0");
  EXPECT_EQ(GitHubIniWithoutToken(ini), t);
}

TEST(GitHubIniFile, TokenPresence) {
  std::wstring dir = qvtest::NewTempDir(L"ghtoken");
  EXPECT_FALSE(HasGitHubToken(dir));
  qvtest::WriteFileBytes(GitHubIniPath(dir), GitHubIniTemplate());
  EXPECT_FALSE(HasGitHubToken(dir));
  qvtest::WriteFileBytes(GitHubIniPath(dir), "[GitHub]\r\nToken=ghp_1\r\n");
  EXPECT_TRUE(HasGitHubToken(dir));
  DeleteFileW(GitHubIniPath(dir).c_str());
  qvtest::WriteFileBytes(GitHubTokenPath(dir), "blob");
  EXPECT_TRUE(HasGitHubToken(dir));
  ForgetGitHubToken(dir);
  EXPECT_FALSE(qvtest::FileExists(GitHubTokenPath(dir)));
  EXPECT_FALSE(HasGitHubToken(dir));
  qvtest::RemoveTree(dir);
}

}  // namespace
