// The real Quorvane.exe --notch with its online addresses pointed at the
// loopback fake: a token pasted into the data folder's github.ini is moved
// into github.token and used.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "base/util.h"
#include "notch/app/messages.h"
#include "sources/github_source.h"
#include "support/desktop_support.h"
#include "support/fake_http.h"
#include "support/test_support.h"

namespace {

// Runs against the ini and token files in the real data folder, which is why they are set aside
// first and why no other instance may be running.
TEST(GitHubNotchRun, TheNotchMovesAPastedTokenAndPollsWithIt) {
  qvtest::KillAllQuorvane();
  qvtest::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Route("GET", "/notifications", qvtest::HttpReply(200, "[]"));
  desk::SettingsGuard settings;
  desk::FileSetAside ini(GitHubIniPath());
  desk::FileSetAside token(GitHubTokenPath());
  qvtest::WriteFileBytes(ini.Path(), "\xEF\xBB\xBF[GitHub]\r\nToken=ghp_test\r\nKeywords=deploy\r\n");
  const std::wstring dir = qvtest::NewTempDir(L"ghnotch");
  const std::wstring exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);

  // The child takes the environment it is started with.
  ASSERT_TRUE(SetEnvironmentVariableW(L"QUORVANE_ONLINE_BASE", server.Base().c_str()));
  qvtest::Process notch = qvtest::Start(exe, L"--notch");
  // The child already has its own copy; removing the variable here keeps later processes from
  // inheriting it.
  SetEnvironmentVariableW(L"QUORVANE_ONLINE_BASE", nullptr);
  HWND main = nullptr;
  // The assignment inside the condition keeps the window handle for the quit message at the end.
  ASSERT_TRUE(desk::PumpUntil([&] { return (main = qvtest::FindWindowOf(L"Notch.Main", notch.pid)) != nullptr; },
                              qvtest::kStartMs));

  EXPECT_TRUE(desk::PumpUntil(
      [&] { return qvtest::ReadFileBytes(ini.Path()) == "\xEF\xBB\xBF[GitHub]\r\nToken=\r\nKeywords=deploy\r\n"; },
      3000))
      << qvtest::ReadFileBytes(ini.Path());
  // Read only after the pasted line was seen emptied, because the worker stores the token before
  // it clears the ini file.
  std::string stored = qvtest::ReadFileBytes(token.Path());
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(stored.find("ghp_test"), std::string::npos);
  ASSERT_TRUE(server.WaitForRequests(1, 10000));
  qvtest::HttpRequestSeen r = server.Requests()[0];
  EXPECT_EQ(r.target, "/notifications?per_page=50");
  EXPECT_EQ(r.Header("Authorization"), "Bearer ghp_test");
  EXPECT_EQ(r.Header("Accept"), "application/vnd.github+json");
  EXPECT_EQ(r.Header("X-GitHub-Api-Version"), "2022-11-28");

  PostMessageW(main, MsgQuit, 0, 0);
  // The process must have ended before the folder is removed, since Windows does not delete a
  // running executable.
  EXPECT_EQ(notch.Wait(15000), 0);
  qvtest::RemoveTree(dir);
}

}  // namespace
