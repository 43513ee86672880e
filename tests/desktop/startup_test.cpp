#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/config.h"
#include "base/util.h"
#include "desktop/startup.h"
#include "support/desktop_support.h"

namespace {

TEST(StartupRules, RunValuePath) {
  EXPECT_EQ(RunValuePath(L"\"C:\\A B\\Quorvane.exe\""), L"C:\\A B\\Quorvane.exe");
  EXPECT_EQ(RunValuePath(L"\"C:\\A\\Quorvane.exe\" --x"), L"C:\\A\\Quorvane.exe");
  EXPECT_EQ(RunValuePath(L"C:\\A\\Quorvane.exe"), L"C:\\A\\Quorvane.exe");
  EXPECT_EQ(RunValuePath(L"\"C:\\unterminated"), L"C:\\unterminated");
  EXPECT_EQ(RunValuePath(L""), L"");
}

TEST(StartupRules, WhoOwnsTheEntry) {
  const std::wstring me = L"C:\\Portable\\Quorvane.exe";
  struct Case {
    const char* name;
    bool enabled;
    StartupFacts f;
    StartupAction expected;
  } cases[] = {
      {"no entry", true, {me, L"", L"", false}, StartupAction::Write},
      {"not installed anywhere", true, {me, L"", L"\"D:\\Other\\Quorvane.exe\"", true},
       StartupAction::Write},
      {"installed copy owns it", true,
       {me, L"C:\\Program Files\\Quorvane", L"\"C:\\Program Files\\Quorvane\\Quorvane.exe\"", true},
       StartupAction::Leave},
      {"installed copy's file is gone", true,
       {me, L"C:\\Program Files\\Quorvane", L"\"C:\\Program Files\\Quorvane\\Quorvane.exe\"", false},
       StartupAction::Write},
      {"entry is mine", true, {me, L"C:\\Program Files\\Quorvane", L"\"c:\\portable\\QUORVANE.exe\"", true},
       StartupAction::Write},
      {"I am the installed copy", true,
       {L"C:\\Program Files\\Quorvane\\Quorvane.exe", L"c:\\program files\\quorvane", L"\"D:\\x.exe\"", true},
       StartupAction::Write},
      {"off, mine", false, {me, L"C:\\Program Files\\Quorvane", L"\"" + me + L"\"", true},
       StartupAction::Delete},
      {"off, installed copy's", false,
       {me, L"C:\\Program Files\\Quorvane", L"\"C:\\Program Files\\Quorvane\\Quorvane.exe\"", true},
       StartupAction::Leave},
      {"off, not installed", false, {me, L"", L"\"D:\\Other\\Quorvane.exe\"", true}, StartupAction::Delete},
  };
  for (const Case& c : cases) EXPECT_EQ(DecideStartupEntry(c.enabled, c.f), c.expected) << c.name;
}

const wchar_t* const kRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

void SetString(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
}

std::optional<std::wstring> GetString(const wchar_t* name) {
  wchar_t buf[2048] = {};
  DWORD bytes = sizeof(buf) - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, kRun, name, RRF_RT_REG_SZ, nullptr, buf, &bytes) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(buf);
}

class StartupEntryTest : public ::testing::Test {
 protected:
  desk::SavedValue run_{HKEY_CURRENT_USER, kRun, L"Quorvane"};
  desk::SavedValue legacy_{HKEY_CURRENT_USER, kRun, L"Brisalunde"};
  desk::SavedValue installed_{HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation"};
  const std::wstring me_ = L"\"" + ExePath() + L"\"";
};

TEST_F(StartupEntryTest, OnWritesTheQuotedPathAndOffRemovesIt) {
  SetString(HKEY_CURRENT_USER, kRun, L"Brisalunde", L"\"C:\\old\\Brisalunde.exe\"");
  UpdateStartupEntry(true);
  EXPECT_EQ(GetString(L"Quorvane"), me_);
  EXPECT_FALSE(GetString(L"Brisalunde")) << "the legacy entry goes";
  UpdateStartupEntry(false);
  EXPECT_FALSE(GetString(L"Quorvane"));
}

TEST_F(StartupEntryTest, AnInstalledCopysEntryIsLeftAlone) {
  // An installed copy in another folder whose file exists (this test program
  // stands in for it).
  std::wstring other = qvtest::NewTempDir(L"installed");
  std::wstring otherExe = qvtest::CopyFromBin(L"qvtools.exe", other);
  SetString(HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation", other + L"\\");
  SetString(HKEY_CURRENT_USER, kRun, L"Quorvane", L"\"" + otherExe + L"\"");
  UpdateStartupEntry(true);
  EXPECT_EQ(GetString(L"Quorvane"), L"\"" + otherExe + L"\"");
  UpdateStartupEntry(false);
  EXPECT_EQ(GetString(L"Quorvane"), L"\"" + otherExe + L"\"");

  // Once its file is gone the entry is taken over.
  DeleteFileW(otherExe.c_str());
  UpdateStartupEntry(true);
  EXPECT_EQ(GetString(L"Quorvane"), me_);
  qvtest::RemoveTree(other);
}

TEST_F(StartupEntryTest, ALongEntryIsReadWhole) {
  std::wstring installedDir = qvtest::NewTempDir(L"inst");
  SetString(HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation", installedDir);
  // Longer than any fixed buffer: this copy's own path behind a long prefix
  // is not its path, so the entry belongs to a missing file and is replaced.
  std::wstring longValue = L"\"" + std::wstring(700, L'x') + L"\"";
  SetString(HKEY_CURRENT_USER, kRun, L"Quorvane", longValue);
  UpdateStartupEntry(true);
  EXPECT_EQ(GetString(L"Quorvane"), me_);
  qvtest::RemoveTree(installedDir);
}

// The system's minimize animation through its seam (Wine keeps no value).
class MinimizeAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMinimizeAnimationSeam(
        [this](int* v) {
          *v = system_;
          return readable_;
        },
        [this](int v) {
          system_ = v;
          ++writes_;
        });
  }
  void TearDown() override { SetMinimizeAnimationSeam(nullptr, nullptr); }
  desk::SettingsGuard settings_;
  int system_ = 1;
  bool readable_ = true;
  int writes_ = 0;
};

TEST_F(MinimizeAnimationTest, DisableTwiceKeepsTheFirstValueAndRestoreBringsItBack) {
  g_config.MinAnimate = -1;
  DisableMinimizeAnimation();
  EXPECT_EQ(system_, 0);
  EXPECT_EQ(g_config.MinAnimate, 1);
  EXPECT_EQ(settings_.StateValue(L"MinAnimate"), 1);
  DisableMinimizeAnimation();
  EXPECT_EQ(g_config.MinAnimate, 1) << "the saved value is the user's, not ours";
  EXPECT_EQ(writes_, 1) << "already off";
  RestoreMinimizeAnimation();
  EXPECT_EQ(system_, 1);
  EXPECT_EQ(g_config.MinAnimate, -1);
  EXPECT_EQ(settings_.StateValue(L"MinAnimate"), -1);
  RestoreMinimizeAnimation();  // nothing saved: nothing changes
  EXPECT_EQ(writes_, 2);
}

TEST_F(MinimizeAnimationTest, AnUnreadableSettingIsLeftAlone) {
  readable_ = false;
  g_config.MinAnimate = -1;
  DisableMinimizeAnimation();
  EXPECT_EQ(writes_, 0);
  EXPECT_EQ(g_config.MinAnimate, -1);
}

TEST(MinimizeAnimationSystem, RestoringWritesBackTheSavedValue) {
  desk::SettingsGuard settings;
  ANIMATIONINFO before{};
  before.cbSize = sizeof(before);
  bool readable = SystemParametersInfoW(SPI_GETANIMATION, sizeof(before), &before, 0) != FALSE;
  g_config.MinAnimate = -1;
  DisableMinimizeAnimation();
  EXPECT_EQ(g_config.MinAnimate, readable ? before.iMinAnimate : -1);
  RestoreMinimizeAnimation();
  EXPECT_EQ(g_config.MinAnimate, -1);
  if (readable) SystemParametersInfoW(SPI_SETANIMATION, sizeof(before), &before, 0);
}

}  // namespace
