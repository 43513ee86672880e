// The real Quorvane.exe --notch asks for updates: its update timer (here
// fired at once instead of 45 s after the start) reads a local manifest named
// by QUORVANE_UPDATE_URL, logs the result and announces the newer version
// with its card (notch.ini remembers the announced version).
#include <gtest/gtest.h>

#include <string>

#include "base/ini_file.h"
#include "config/notch_ini_path.h"
#include "notch/app/notch_app.h"
#include "support/desktop_support.h"
#include "update_support.h"

namespace {

class UpdateNotchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::KillAllQuorvane();
    dir = qvtest::NewTempDir(L"update-notch");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    ini = NotchIniPath();
    hadIni = qvtest::FileExists(ini);
    if (hadIni) savedIni = qvtest::ReadFileBytes(ini);
    DeleteFileW(ini.c_str());
  }
  void TearDown() override {
    qvtest::KillAllQuorvane();
    qvtest::RemoveTree(dir);
    if (hadIni)
      qvtest::WriteFileBytes(ini, savedIni);
    else
      DeleteFileW(ini.c_str());
  }
  std::string Log() const { return qvtest::ReadFileBytes(dir + L"\\Quorvane.log"); }

  desk::SettingsGuard settings;
  std::wstring dir, exe, ini;
  bool hadIni = false;
  std::string savedIni;
};

TEST_F(UpdateNotchRun, TheUpdateTimerChecksAndAnnouncesANewerVersion) {
  const std::wstring manifest = dir + L"\\latest.json";
  qvtest::WriteFileBytes(manifest, updtest::Manifest("1.0.2612.11", updtest::JsonPath(exe),
                                                     updtest::Sha256Hex(qvtest::ReadFileBytes(exe))));
  updtest::ScopedEnv url(L"QUORVANE_UPDATE_URL", manifest);
  qvtest::Process notch = qvtest::Start(exe, L"--notch");
  HWND main = nullptr;
  ASSERT_TRUE(desk::PumpUntil([&] { return (main = qvtest::FindWindowOf(L"Notch.Main", notch.pid)) != nullptr; },
                              qvtest::kStartMs))
      << Log();
  const std::string line = "update: manifest 1.0.2612.11 (this is 1.0.2612.010) newer=1";
  EXPECT_EQ(Log().find(line), std::string::npos) << "not before the timer";
  PostMessageW(main, WM_TIMER, notch::kTimerUpdate, 0);
  EXPECT_TRUE(desk::PumpUntil([&] { return Log().find(line) != std::string::npos; }, 10000))
      << Log();
  EXPECT_TRUE(desk::PumpUntil([&] { return ReadIniString(ini, L"Update", L"Announced", L"") == L"1.0.2612.11"; },
                              10000))
      << Log();
}

}  // namespace
