// The real Quorvane.exe --notch with a fresh notch.ini: the demo card passes
// the rules, names its app in notch.ini, and the ignore words and
// do-not-disturb hold it back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/ini_file.h"
#include "config/config.h"
#include "desktop/app_identity.h"
#include "support/desktop_support.h"

namespace {

const wchar_t kDemoApp[] =
    L"windows.immersivecontrolpanel_cw5n1h2txyewy!microsoft.windows.immersivecontrolpanel";

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class NotchCardsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::KillAllQuorvane();
    dir = qvtest::NewTempDir(L"notchcards");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    logPath = dir + L"\\Quorvane.log";
  }
  void TearDown() override {
    qvtest::KillAllQuorvane();
    qvtest::RemoveTree(dir);
  }
  std::string Log() const { return qvtest::ReadFileBytes(logPath); }
  void Setting(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    ASSERT_TRUE(WriteIniString(Config::SettingsPath(), section, key, value));
  }

  // Starts a notch with --test (its first demo card comes from its start-up
  // timer) and waits for its main window.
  void StartWithTest() {
    notch = std::make_unique<qvtest::Process>(qvtest::Start(exe, L"--notch --test"));
    ASSERT_TRUE(desk::PumpUntil(
        [&] { return qvtest::FindWindowOf(L"Notch.Main", notch->pid) != nullptr; }, qvtest::StartDeadline()))
        << Log();
  }
  // A second --test (the next demo card), then --quit: the running notch
  // handles both in order before it ends.
  void SecondTestThenQuit() {
    EXPECT_EQ(qvtest::Run(exe, L"--notch --test"), 0);
    EXPECT_EQ(qvtest::Run(exe, L"--notch --quit"), 0);
    EXPECT_EQ(notch->Wait(15000), 0) << Log();
  }

  desk::SettingsGuard settings;
  // notch.ini set aside: the notch starts with a fresh one.
  desk::FileSetAside notchIni{Config::DataDir() + L"\\notch.ini"};
  const std::wstring ini = notchIni.Path();
  std::wstring dir, exe, logPath;
  std::unique_ptr<qvtest::Process> notch;
};

TEST_F(NotchCardsRun, DemoCardNamesItsAppInNotchIni) {
  StartWithTest();
  SecondTestThenQuit();
  ASSERT_TRUE(qvtest::FileExists(ini));
  EXPECT_EQ(qvtest::ReadFileBytes(ini).substr(0, 2), std::string("\xFF\xFE", 2));
  std::wstring name = ReadIniString(ini, L"AppNames", kDemoApp, L"");
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(name, AppDisplayName(kDemoApp));
}

TEST_F(NotchCardsRun, DoNotDisturbKeepsTheDemoCardOut) {
  Setting(L"Notch", L"DoNotDisturb", L"1");
  StartWithTest();
  SecondTestThenQuit();
  EXPECT_EQ(ReadIniString(ini, L"AppNames", kDemoApp, L"<none>"), L"<none>");
}

TEST_F(NotchCardsRun, IgnoreWordsHoldBackOnlyTheCardThatHasThem) {
  Setting(L"General", L"Logging", L"1");
  ASSERT_TRUE(WriteIniString(ini, L"Ignore", L"Words", L"prueba"));
  const std::string line =
      "notch: notification of windows.immersivecontrolpanel_cw5n1h2txyewy!microsoft.windows."
      "immersivecontrolpanel ignored by a keyword";
  StartWithTest();
  // "Notificación de prueba" is held back (the first card of a start) ...
  ASSERT_TRUE(desk::PumpUntil([&] { return Log().find(line) != std::string::npos; }, qvtest::StartDeadline()))
      << Log();
  // ... "Varias a la vez" is not.
  SecondTestThenQuit();
  EXPECT_EQ(Count(Log(), line), 1u) << Log();
}

}  // namespace
