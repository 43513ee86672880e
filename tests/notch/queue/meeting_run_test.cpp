// The real Quorvane.exe --notch and its agenda demo: the meeting timer is
// armed at once and, on the real clock, the demo meeting's reminder card
// "Reunión en 2 min" arrives about two minutes later. The card is seen
// through the ignore words, which log it by its text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/ini_file.h"
#include "config/config.h"
#include "support/desktop_support.h"

namespace {

// The demo meeting starts 3 to 4 minutes after the timer is armed and its
// reminder comes at start - 2: at most 2 minutes by the product's rule, plus
// the machine's time to log it and to show the card.
DWORD ReminderWait() { return 120000 + qvtest::Deadline(40000); }

class NotchMeetingRun : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::KillAllQuorvane();
    dir = qvtest::NewTempDir(L"notchmeeting");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    logPath = dir + L"\\Quorvane.log";
  }
  void TearDown() override {
    qvtest::KillAllQuorvane();
    qvtest::RemoveTree(dir);
  }
  std::string Log() const { return qvtest::ReadFileBytes(logPath); }

  desk::SettingsGuard settings;
  // notch.ini set aside: the notch starts with a fresh one.
  desk::FileSetAside notchIni{Config::DataDir() + L"\\notch.ini"};
  const std::wstring ini = notchIni.Path();
  std::wstring dir, exe, logPath;
};

TEST_F(NotchMeetingRun, AgendaDemoArmsTheMeetingTimerAndRemindsTwoMinutesAhead) {
  ASSERT_TRUE(WriteIniString(Config::SettingsPath(), L"General", L"Logging", L"1"));
  ASSERT_TRUE(WriteIniString(ini, L"Ignore", L"Words", L"en 2 min"));
  qvtest::Process notch = qvtest::Start(exe, L"--notch");
  ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FindWindowOf(L"Notch.Main", notch.pid) != nullptr; },
                              qvtest::StartDeadline()))
      << Log();
  EXPECT_EQ(qvtest::Run(exe, L"--notch --test-tasks"), 0);
  ASSERT_TRUE(desk::PumpUntil([&] { return Log().find("notch: meeting timer in ") != std::string::npos; },
                              qvtest::Deadline(15000)))
      << Log();
  // The demo meeting starts 3 to 4 minutes from now; its reminder comes at
  // start - 2.
  const std::string card = "notch: notification of notch:meeting ignored by a keyword";
  EXPECT_TRUE(desk::PumpUntil([&] { return Log().find(card) != std::string::npos; }, ReminderWait())) << Log();
  EXPECT_EQ(qvtest::Run(exe, L"--notch --quit"), 0);
  EXPECT_EQ(notch.Wait(15000), 0) << Log();
}

// The same reminder on screen: the card panel of a visible notch window (the
// agenda's other news, the tasks of the first report and the pill, make no
// card).
TEST_F(NotchMeetingRun, TheReminderCardShowsInAVisibleNotchWindow) {
  ASSERT_TRUE(WriteIniString(Config::SettingsPath(), L"General", L"Logging", L"1"));
  qvtest::Process notch = qvtest::Start(exe, L"--notch");
  ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FindWindowOf(L"Notch.Main", notch.pid) != nullptr; },
                              qvtest::StartDeadline()))
      << Log();
  EXPECT_EQ(qvtest::Run(exe, L"--notch --test-tasks"), 0);
  ASSERT_TRUE(desk::PumpUntil([&] { return Log().find("notch: meeting timer in ") != std::string::npos; },
                              qvtest::Deadline(15000)))
      << Log();
  auto cardPanel = [&] {
    HWND w = qvtest::FindWindowOf(L"Notch.Window", notch.pid);
    if (!w || !IsWindowVisible(w)) return false;
    RECT r{};
    desk::RegionBox(w, &r);
    return r.left >= 115 && r.left <= 117 && r.right >= 523 && r.right <= 525;
  };
  EXPECT_FALSE(cardPanel()) << "no card before the reminder";
  EXPECT_TRUE(desk::PumpUntil(cardPanel, ReminderWait())) << Log();
  EXPECT_EQ(qvtest::Run(exe, L"--notch --quit"), 0);
  EXPECT_EQ(notch.Wait(15000), 0) << Log();
}

}  // namespace
