// The main menu's power and session entries against recording system calls:
// questions, farewell variants, what each hands to the system, and the
// shutdown privilege before sleep.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/util.h"
#include "menubar/menus/system_actions.h"
#include "support/own_log.h"
#include "support/test_support.h"

namespace {

// Every call the entries make, in order, as text.
struct Recorder {
  std::vector<std::wstring> calls;
  bool answer = true;
  bool suspendFound = true;
  // Zero stands for success, as in Win32 error codes; a test sets another value to make that step
  // fail.
  DWORD privilegeError = 0;
  DWORD suspendError = 0;
  SystemCalls previous;

  // Each lambda holds this, so the recorder must stay where it was built and outlive the calls it
  // installs; a copy would still write to the first one.
  Recorder() {
    SystemCalls c;
    c.confirm = [this](const std::wstring& q) {
      calls.push_back(L"confirm " + q);
      return answer;
    };
    c.farewell = [this](std::function<void()> action, int variant) {
      calls.push_back(FormatW(L"farewell %d", variant));
      // Runs the action at once, so what it calls is recorded right after the farewell: sign out
      // gives farewell 1, then logoff.
      if (action) action();
    };
    c.launch = [this](const std::wstring& file, const std::wstring& params) {
      calls.push_back(L"launch " + file + L" " + params);
    };
    c.enableShutdownPrivilege = [this]() -> DWORD {
      calls.push_back(L"privilege");
      return privilegeError;
    };
    c.findSuspend = [this]() -> std::function<DWORD()> {
      // An empty function stands for a system without the sleep call. The lookup itself is not
      // recorded.
      if (!suspendFound) return {};
      return [this]() -> DWORD {
        calls.push_back(L"suspend");
        return suspendError;
      };
    };
    c.lockWorkStation = [this]() -> DWORD {
      calls.push_back(L"lock");
      return 0;
    };
    c.logOff = [this]() -> DWORD {
      calls.push_back(L"logoff");
      return 0;
    };
    previous = SetSystemCalls(c);
  }
  // Puts back the calls the constructor displaced. Recorders must therefore end in the reverse
  // order of their making, as scopes give.
  ~Recorder() { SetSystemCalls(previous); }
};

using Calls = std::vector<std::wstring>;

TEST(SystemActions, QuestionsFarewellsAndCalls) {
  const struct {
    const char* name;
    void (*run)();
    // Also set for entries that ask nothing: with false, a question added to lock or sleep would
    // still show up as an extra confirm line and fail the case.
    bool answer;
    Calls expected;
  } cases[] = {
      {"restart, yes", &SystemActions::Restart, true,
       {L"confirm ¿Seguro que quieres reiniciar el equipo ahora?", L"farewell 0", L"launch shutdown.exe /r /t 0"}},
      {"restart, no", &SystemActions::Restart, false, {L"confirm ¿Seguro que quieres reiniciar el equipo ahora?"}},
      {"shut down, yes", &SystemActions::ShutDown, true,
       {L"confirm ¿Seguro que quieres apagar el equipo ahora?", L"farewell 0", L"launch shutdown.exe /s /t 0"}},
      {"shut down, no", &SystemActions::ShutDown, false, {L"confirm ¿Seguro que quieres apagar el equipo ahora?"}},
      {"sign out, yes", &SystemActions::SignOut, true,
       {L"confirm ¿Seguro que quieres cerrar la sesión?", L"farewell 1", L"logoff"}},
      {"sign out, no", &SystemActions::SignOut, false, {L"confirm ¿Seguro que quieres cerrar la sesión?"}},
      // No question before locking; the faster farewell.
      {"lock", &SystemActions::Lock, false, {L"farewell 1", L"lock"}},
      // The privilege first, then the call; no question, no farewell.
      {"sleep", &SystemActions::Suspend, false, {L"privilege", L"suspend"}},
  };
  for (const auto& c : cases) {
    // A new recorder for each case starts with no calls and with both error codes at zero.
    Recorder r;
    r.answer = c.answer;
    c.run();
    EXPECT_EQ(r.calls, c.expected) << c.name;
  }
}

TEST(SystemActions, SleepWithoutPowrprofDoesNothingAndFailuresAreLogged) {
  std::wstring dir = qvtest::NewTempDir(L"syslog");
  std::wstring exe = dir + L"\\Quorvane.exe";
  qvtest::StartLogBeside(exe, L"shell");
  {
    Recorder r;
    r.suspendFound = false;
    SystemActions::Suspend();
    EXPECT_TRUE(r.calls.empty()) << "no privilege change without the call it is for";
  }
  {
    Recorder r;
    // These are 1300 and 1314, the numbers looked for in the log below. A refused privilege is
    // logged but does not stop the sleep call, so both lines appear.
    r.privilegeError = ERROR_NOT_ALL_ASSIGNED;
    r.suspendError = ERROR_PRIVILEGE_NOT_HELD;
    SystemActions::Suspend();
    EXPECT_EQ(r.calls, (Calls{L"privilege", L"suspend"})) << "the call is still tried";
  }
  const std::string log = qvtest::ReadFileBytes(LogPath());
  EXPECT_NE(log.find("menubar: cannot enable the shutdown privilege (error 1300)"), std::string::npos) << log;
  EXPECT_NE(log.find("menubar: sleep failed (error 1314)"), std::string::npos) << log;
  // Undoes the log setup before the directory is removed, so later tests in the process do not
  // inherit it.
  SetLogging(false);
  SetModuleFileNameReader(nullptr);
  LogInit(L"shell");
  qvtest::RemoveTree(dir);
}

}  // namespace
