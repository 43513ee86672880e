#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/util.h"
#include "config/config.h"
#include "shell/notch_launcher.h"
#include "support/desktop_support.h"

namespace {

TEST(NotchLauncherRules, CommandLineKeepsItsTrailingBlank) {
  EXPECT_EQ(NotchCommandLine(L"C:\\Q\\Quorvane.exe", L""), L"\"C:\\Q\\Quorvane.exe\" --notch ");
  EXPECT_EQ(NotchCommandLine(L"C:\\Q\\Quorvane.exe", L"--test"),
            L"\"C:\\Q\\Quorvane.exe\" --notch --test");
}

TEST(NotchLauncherRules, AtMostThreeStartsInTenMinutes) {
  std::vector<uint64_t> starts;
  uint64_t t = 5000000;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(MayStartNotch(starts, t)) << i;
    starts.push_back(t);
    t += 1000;
  }
  EXPECT_FALSE(MayStartNotch(starts, t));
  EXPECT_FALSE(MayStartNotch(starts, 5000000 + 600000)) << "exactly 10 minutes is still inside";
  EXPECT_TRUE(MayStartNotch(starts, 5000000 + 600001));
  EXPECT_EQ(starts.size(), 2u) << "the oldest start aged out";
}

TEST(NotchLauncherRules, ExePathIsTheWholeModulePath) {
  wchar_t buf[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, buf, MAX_PATH);
  EXPECT_EQ(ExePath(), std::wstring(buf));
}

// The launcher against a stand-in "Notch.Main" of qvtools, with the process
// starter and the clock replaced.
class NotchLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_config;
    NotchStarts().clear();
    SetNotchClock([this] { return tick_; });
    SetNotchStarter([this](const std::wstring& cmd) {
      launched_.push_back(cmd);
      return true;
    });
    SetNotchWindowFinder([this] { return notch_.window && IsWindow(notch_.window) ? notch_.window : nullptr; });
    dir_ = qvtest::NewTempDir(L"notch");
    log_ = dir_ + L"\\notch.log";
  }
  void TearDown() override {
    notch_.Close();
    SetNotchClock(nullptr);
    SetNotchStarter(nullptr);
    SetNotchWindowFinder(nullptr);
    NotchStarts().clear();
    g_config = saved_;
    qvtest::RemoveTree(dir_);
  }
  void StartFakeNotch() {
    ASSERT_TRUE(desk::StartHelper(notch_, L"record-copydata Notch.Main \"" + log_ + L"\" 60",
                                  L"Notch.Main"));
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::string text = qvtest::ReadFileBytes(log_);
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') {
        std::string line = text.substr(start, i - start);
        if (line != "ready") lines.push_back(line);
        start = i + 1;
      }
    return lines;
  }
  bool WaitLines(size_t n) {
    return desk::PumpUntil([&] { return Lines().size() >= n; }, 5000);
  }

  Config saved_;
  uint64_t tick_ = 10000000;
  std::vector<std::wstring> launched_;
  desk::Helper notch_;
  std::wstring dir_, log_;
};

TEST_F(NotchLauncherTest, EnsureStartsAtMostThreeTimesInTenMinutes) {
  g_config.NotchEnabled = 1;
  for (int i = 0; i < 5; ++i) {
    EnsureNotch();  // the notch died right after every start
    tick_ += 60000;
  }
  ASSERT_EQ(launched_.size(), 3u);
  EXPECT_NE(launched_[0].find(L"\" --notch "), std::wstring::npos);
  EXPECT_EQ(launched_[0].back(), L' ');
  tick_ = 10000000 + 600001;
  EnsureNotch();
  EXPECT_EQ(launched_.size(), 4u) << "the first start aged out";
}

TEST_F(NotchLauncherTest, RunningNotchIsLeftAloneAndAskedToQuitWhenDisabled) {
  StartFakeNotch();
  g_config.NotchEnabled = 1;
  EnsureNotch();
  EXPECT_TRUE(launched_.empty());
  g_config.NotchEnabled = 0;
  EnsureNotch();
  EXPECT_TRUE(launched_.empty());
  ASSERT_TRUE(WaitLines(1));
  EXPECT_EQ(Lines()[0].rfind("msg=0x8029 ", 0), 0u) << Lines()[0];
}

TEST_F(NotchLauncherTest, RequestsGoToTheRunningNotch) {
  StartFakeNotch();
  QuitNotch();
  RequestGmailLogin();
  RequestGoogleLogin();
  StartNotchDemo();
  ASSERT_TRUE(WaitLines(4));
  std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines[0].rfind("msg=0x8029 ", 0), 0u);
  EXPECT_EQ(lines[1].rfind("msg=0x802D ", 0), 0u);
  EXPECT_EQ(lines[2].rfind("msg=0x8030 ", 0), 0u);
  EXPECT_EQ(lines[3].rfind("msg=0x8028 ", 0), 0u);
  EXPECT_TRUE(launched_.empty());
}

TEST_F(NotchLauncherTest, RequestsStartTheNotchWithTheirSwitchWhenItIsDown) {
  RequestGmailLogin();
  RequestGoogleLogin();
  StartNotchDemo();
  QuitNotch();
  DisconnectGoogleAccount(L"ana@example.com");
  ASSERT_EQ(launched_.size(), 3u) << "quit and disconnect start nothing";
  auto endsWith = [](const std::wstring& s, const std::wstring& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  EXPECT_TRUE(endsWith(launched_[0], L" --notch --gmail-login"));
  EXPECT_TRUE(endsWith(launched_[1], L" --notch --google-login"));
  EXPECT_TRUE(endsWith(launched_[2], L" --notch --test"));
}

TEST_F(NotchLauncherTest, DisconnectSendsTheAddressAsTerminatedUtf16) {
  StartFakeNotch();
  DisconnectGoogleAccount(L"");
  DisconnectGoogleAccount(L"a\u00f1o@x.es");
  ASSERT_TRUE(WaitLines(1));
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u) << "an empty address sends nothing";
  // "año@x.es" and its terminating zero, two bytes each.
  EXPECT_EQ(lines[0], "copydata data=1 bytes=18 hex=6100F1006F00400078002E00650073000000");
}

TEST(NotchLauncherHung, AHungNotchIsGivenUpAfterAboutTwoSeconds) {
  desk::Helper hung;
  ASSERT_TRUE(desk::StartHelper(hung, L"hang-window Notch.Main 8", L"Notch.Main"));
  SetNotchWindowFinder([&] { return hung.window; });
  ULONGLONG start = GetTickCount64();
  DisconnectGoogleAccount(L"ana@example.com");
  ULONGLONG took = GetTickCount64() - start;
  SetNotchWindowFinder(nullptr);
  EXPECT_LT(took, 5000u) << "the send must not wait for a hung notch";
  TerminateProcess(hung.proc->handle, 0);
  hung.window = nullptr;
}

}  // namespace
