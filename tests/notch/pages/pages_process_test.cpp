// The real Quorvane.exe --notch on a 1920x1080 display with its five default
// pages (agenda, vault, clipboard, timer, system): the pointer on the drop
// opens the agenda, a click on the second page dot shows the vault page (the
// region follows the page's height) and the settings button asks the shell
// ("Quorvane.Main", played by qvtools) to open its settings.
#include <gtest/gtest.h>

#include <cstdlib>

#include <optional>
#include <string>

#include "config/config.h"
#include "notch/app/messages.h"
#include "support/desktop_support.h"
#include "notch/notch_test_waits.h"

namespace {

class NotchPagesRun : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::KillAllQuorvane();
    dir = qvtest::NewTempDir(L"notchpages");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
  }
  void TearDown() override {
    if (main) PostMessageW(main, MsgQuit, 0, 0);
    if (proc) proc->Wait(10000);
    proc.reset();
    qvtest::KillAllQuorvane();
    shell.Close();
    qvtest::RemoveTree(dir);
  }

  desk::SettingsGuard settings;
  desk::Helper shell;
  std::wstring dir, exe;
  std::optional<qvtest::Process> proc;
  HWND main = nullptr;
};

std::string Str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

TEST_F(NotchPagesRun, TheSecondDotShowsTheVaultAndTheGearOpensTheSettings) {
  WritePrivateProfileStringW(L"Notch", L"NotchIdle", L"4", Config::SettingsPath().c_str());
  const std::wstring shellLog = dir + L"\\shell.txt";
  ASSERT_TRUE(
      notchtest::StartStandIn(shell, L"record-window Quorvane.Main \"" + shellLog + L"\" 90", L"Quorvane.Main"));
  SetCursorPos(200, 600);
  ASSERT_TRUE(notchtest::StartNotch(exe, proc, main));
  HWND w = notchtest::WaitNotchWindow(proc->pid);
  ASSERT_TRUE(w && IsWindowVisible(w));
  RECT seen{};
  ASSERT_TRUE(desk::PumpUntil([&] {
    seen = desk::RegionBoxOf(w);
    return seen.right - seen.left < 80 && seen.right > 0;
  }, qvtest::StartDeadline()))
      << "the resting drop: " << Str(seen);

  // The pointer on the drop opens the agenda: the 560-px panel, settled
  // around its 176-px page.
  desk::MovePointerTo(960, 19);
  RECT agenda{};
  ASSERT_TRUE(desk::PumpUntil([&] {
    agenda = desk::RegionBoxOf(w);
    return agenda.left == 36 && agenda.right == 604 && agenda.bottom - agenda.top > 200;
  }, qvtest::Deadline(10000))) << Str(desk::RegionBoxOf(w));
  notchtest::WaitSteadyBox(w, 600, &agenda);

  // The second of five dots: 11 px apart centred on the window's middle
  // (x 960 on screen), 9 px below the page that starts at y 24. The panel
  // answers a click once it has painted the dots: click until it moves.
  EXPECT_TRUE(notchtest::ClickUntil(POINT{949, 209}, [&] {
    RECT now = desk::RegionBoxOf(w);
    return !EqualRect(&agenda, &now);
  })) << Str(agenda);
  RECT vault{};
  EXPECT_TRUE(desk::PumpUntil([&] {
    vault = desk::RegionBoxOf(w);
    // 24 px shorter, give or take the pixel the region's rounding leaves.
    return std::abs(vault.bottom - (agenda.bottom - 24)) <= 1;
  }, qvtest::Deadline(10000))) << "agenda " << Str(agenda) << " now " << Str(vault);
  // Same width (within the pixel the region's rounding gives while it moves).
  EXPECT_NEAR(vault.left, agenda.left, 1);
  EXPECT_NEAR(vault.right, agenda.right, 1);

  // The settings button in the panel's top-left corner: 12 px in from the
  // drop's left edge (680 on screen), 8 px below the page's top.
  EXPECT_TRUE(notchtest::ClickUntil(
      POINT{692, 32}, [&] { return qvtest::ReadFileBytes(shellLog).find("msg=0x8004") != std::string::npos; }))
      << qvtest::ReadFileBytes(shellLog);
  desk::MovePointerTo(200, 600);
}

}  // namespace

namespace {

// The microphone in use by a program of the consent store: the resting drop
// widens by one dot while it is, and narrows again when the record goes.
TEST_F(NotchPagesRun, AMicrophoneInUseWidensTheRestingDropByOneDot) {
  const wchar_t* kKey =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\microphone\\"
      L"NonPackaged\\C:#t#a.exe";
  RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
  // The device's key exists once any program has used it; the watch follows
  // changes below it.
  HKEY device = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                            L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\"
                            L"ConsentStore\\microphone\\NonPackaged",
                            0, nullptr, 0, KEY_READ, nullptr, &device, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(device);
  WritePrivateProfileStringW(L"Notch", L"NotchIdle", L"4", Config::SettingsPath().c_str());
  SetCursorPos(200, 600);
  ASSERT_TRUE(notchtest::StartNotch(exe, proc, main));
  HWND w = notchtest::WaitNotchWindow(proc->pid);
  ASSERT_TRUE(w && IsWindowVisible(w));
  RECT plain{};
  ASSERT_TRUE(desk::PumpUntil([&] {
    plain = desk::RegionBoxOf(w);
    return plain.right > plain.left && plain.right - plain.left < 80;
  }, qvtest::StartDeadline())) << Str(plain);
  notchtest::WaitSteadyBox(w, 600, &plain);

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const unsigned long long start = 1, stop = 0;
  RegSetValueExW(key, L"LastUsedTimeStart", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&start), sizeof(start));
  RegSetValueExW(key, L"LastUsedTimeStop", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&stop), sizeof(stop));
  RegCloseKey(key);
  RECT lit{};
  // One dot: 11 px of room and 8 px of dot, shared by both sides.
  EXPECT_TRUE(desk::PumpUntil([&] {
    lit = desk::RegionBoxOf(w);
    return std::abs((lit.right - lit.left) - (plain.right - plain.left) - 20) <= 2;
  }, qvtest::Deadline(10000))) << Str(plain) << " then " << Str(lit);
  EXPECT_NEAR((lit.left + lit.right) / 2, (plain.left + plain.right) / 2, 1) << "it stays centred";

  RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
  RECT back{};
  EXPECT_TRUE(desk::PumpUntil([&] {
    back = desk::RegionBoxOf(w);
    return std::abs((back.right - back.left) - (plain.right - plain.left)) <= 1;
  }, qvtest::Deadline(10000))) << Str(plain) << " then " << Str(back);
}

}  // namespace
