// The test program's verdict, written where the session script asks
// (QV_TEST_VERDICT, a Windows path) once every test has run.
//
// Wine's server kills the Unix side of a process that is still tearing down
// (graphics drivers, X11) a second after its last thread ended. On a loaded
// machine a program that passed can be ended that way; the script then reads
// the verdict written here instead of the signal's status.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

namespace {

class VerdictWriter : public ::testing::EmptyTestEventListener {
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    wchar_t path[MAX_PATH * 2] = {};
    DWORD n = GetEnvironmentVariableW(L"QV_TEST_VERDICT", path, MAX_PATH * 2);
    if (n == 0 || n >= MAX_PATH * 2) return;
    FILE* f = _wfopen(path, L"wb");
    if (!f) return;
    std::fputs(unit.Passed() ? "0\n" : "1\n", f);
    std::fclose(f);
  }
};

const bool g_added = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new VerdictWriter);
  return true;
}();

}  // namespace
