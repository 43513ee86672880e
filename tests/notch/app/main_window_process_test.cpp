// The real Quorvane.exe --notch and its main window: the end of the Windows
// session, the quit message and a plugin message from the shell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notch/app/messages.h"
#include "support/desktop_support.h"

namespace {

class NotchMainProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::KillAllQuorvane();
    dir = qvtest::NewTempDir(L"notchmainrun");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    logPath = dir + L"\\Quorvane.log";
  }
  void TearDown() override {
    qvtest::KillAllQuorvane();
    qvtest::RemoveTree(dir);
  }
  std::string Log() const { return qvtest::ReadFileBytes(logPath); }
  HWND WaitForNotch(const qvtest::Process& notch) {
    HWND main = nullptr;
    desk::PumpUntil([&] { return (main = qvtest::FindWindowOf(L"Notch.Main", notch.pid)) != nullptr; },
                    qvtest::StartDeadline());
    return main;
  }
  // Whether the notch still answers: WM_QUERYENDSESSION always gives 1.
  static bool Answers(HWND main) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, qvtest::Deadline(10000),
                               &result) &&
           result == 1;
  }

  desk::SettingsGuard settings;
  std::wstring dir, exe, logPath;
};

TEST_F(NotchMainProcess, SessionEndWithWParamOneEndsTheProcessWithZero) {
  qvtest::Process notch = qvtest::Start(exe, L"--notch");
  HWND main = WaitForNotch(notch);
  ASSERT_TRUE(main) << Log();

  // wParam 0: the session goes on, and so does the notch.
  DWORD_PTR result = 0;
  SendMessageTimeoutW(main, WM_ENDSESSION, 0, 0, SMTO_ABORTIFHUNG, qvtest::Deadline(10000), &result);
  EXPECT_TRUE(Answers(main));
  EXPECT_TRUE(notch.Running());

  // The session ends: the notch shuts down and ends itself, inside the send.
  SendMessageTimeoutW(main, WM_ENDSESSION, 1, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, qvtest::Deadline(10000),
                      &result);
  EXPECT_EQ(notch.Wait(15000), 0) << "ended by itself, not killed (137)\n" << Log();
}

TEST_F(NotchMainProcess, QuitMessageEndsWithZeroAndSaysSo) {
  qvtest::Process notch = qvtest::Start(exe, L"--notch");
  HWND main = WaitForNotch(notch);
  ASSERT_TRUE(main) << Log();
  PostMessageW(main, MsgQuit, 0, 0);
  EXPECT_EQ(notch.Wait(15000), 0) << Log();
  std::string log = Log();
  size_t end = log.find_last_not_of("\r\n");
  ASSERT_NE(end, std::string::npos) << "the notch logs by default";
  size_t start = log.find_last_of('\n', end);
  std::string last = log.substr(start == std::string::npos ? 0 : start + 1);
  EXPECT_NE(last.find("notch exit code=0"), std::string::npos) << log;
}

TEST_F(NotchMainProcess, PluginMessageIsAnsweredWithOne) {
  qvtest::Process notch = qvtest::Start(exe, L"--notch");
  HWND main = WaitForNotch(notch);
  ASSERT_TRUE(main) << Log();
  std::string json = R"({"type":"page","id":"demo"})";
  COPYDATASTRUCT cds{CopyPluginCommand, static_cast<DWORD>(json.size()), json.data()};
  DWORD_PTR result = 0;
  EXPECT_NE(SendMessageTimeoutW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG,
                                qvtest::Deadline(10000), &result),
            0);
  EXPECT_EQ(result, 1u);
  // Bad data is answered the same way and leaves the notch running.
  COPYDATASTRUCT empty{CopyGoogleAccount, 0, nullptr};
  result = 0;
  EXPECT_NE(SendMessageTimeoutW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty), SMTO_ABORTIFHUNG,
                                qvtest::Deadline(10000), &result),
            0);
  EXPECT_EQ(result, 1u);
  EXPECT_TRUE(Answers(main));
  PostMessageW(main, MsgQuit, 0, 0);
  EXPECT_EQ(notch.Wait(15000), 0) << Log();
}

// Oversized data from another program under every code is answered,
// dropped with a log line, and the notch goes on answering. Wine hands over
// at most about 1 MiB in one WM_COPYDATA (a larger send never arrives and
// times out), so 1 MiB carries the check of each code; the 100 MB send is
// what Windows delivers.
TEST_F(NotchMainProcess, OversizedCopyDataIsDroppedAndTheNotchRunsOn) {
  qvtest::Process notch = qvtest::Start(exe, L"--notch");
  HWND main = WaitForNotch(notch);
  ASSERT_TRUE(main) << Log();
  auto send = [&](ULONG_PTR code, std::vector<char>& bytes, DWORD ms, DWORD_PTR& result) {
    COPYDATASTRUCT cds{code, static_cast<DWORD>(bytes.size()), bytes.data()};
    result = 0;
    return SendMessageTimeoutW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG,
                               qvtest::Deadline(ms), &result) != 0;
  };
  std::vector<char> mib(1u << 20, 'x');
  for (ULONG_PTR code : {CopyPluginCommand, CopyEditShot, CopyEditVideo, CopyGoogleAccount}) {
    DWORD_PTR result = 0;
    EXPECT_TRUE(send(code, mib, 10000, result)) << code;
    EXPECT_EQ(result, 1u) << code;
    std::string line = "notch: copydata code " + std::to_string(code) + " of 1048576 bytes dropped";
    EXPECT_NE(Log().find(line), std::string::npos) << line << "\n" << Log();
  }
  std::vector<char> huge(100u * 1000 * 1000, 'x');
  DWORD_PTR result = 0;
  if (send(CopyPluginCommand, huge, 5000, result)) {
    EXPECT_EQ(result, 1u);
    EXPECT_NE(Log().find("notch: copydata code 10 of 100000000 bytes dropped"), std::string::npos) << Log();
  }
  EXPECT_TRUE(Answers(main));
  EXPECT_TRUE(notch.Running());
  PostMessageW(main, MsgQuit, 0, 0);
  EXPECT_EQ(notch.Wait(15000), 0) << Log();
}

}  // namespace
