#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>

#include "base/log.h"
#include "base/start_thread.h"
#include "base/util.h"
#include "support/own_log.h"
#include "support/test_support.h"

namespace {

// Logs beside a program in a folder of the fixture's own, never into the bin
// folder's log that other programs' tests read.
struct StartThread : ::testing::Test {
  void SetUp() override {
    dir = qvtest::NewTempDir(L"startlog");
    qvtest::StartLogBeside(dir + L"\\Quorvane.exe", L"shell");
  }
  void TearDown() override {
    SetThreadStartsRefusedForTest(false);
    SetLogging(false);
    SetModuleFileNameReader(nullptr);
    LogInit(L"shell");
    qvtest::RemoveTree(dir);
  }
  std::wstring dir;
};

TEST_F(StartThread, RunsTheWorkOnAThreadOfItsOwn) {
  std::atomic<DWORD> ranOn{0};
  ASSERT_TRUE(StartDetachedThread(L"test: worker", [&ranOn] { ranOn = GetCurrentThreadId(); }));
  ASSERT_TRUE(qvtest::WaitFor([&] { return ranOn != 0; }, 5000));
  EXPECT_NE(ranOn.load(), GetCurrentThreadId());
}

// A start the system refuses (std::system_error) answers false and leaves a
// log line; the process goes on.
TEST_F(StartThread, ARefusedStartIsLoggedAndAnsweredFalse) {
  SetThreadStartsRefusedForTest(true);
  bool ran = false;
  EXPECT_FALSE(StartDetachedThread(L"test: worker", [&ran] { ran = true; }));
  EXPECT_FALSE(ran);
  std::string log = qvtest::ReadFileBytes(LogPath());
  EXPECT_NE(log.find("test: worker: the thread could not start ("), std::string::npos) << log;
  SetThreadStartsRefusedForTest(false);
  std::atomic<bool> later{false};
  EXPECT_TRUE(StartDetachedThread(L"test: worker", [&later] { later = true; }));
  EXPECT_TRUE(qvtest::WaitFor([&] { return later.load(); }, 5000));
}

}  // namespace
