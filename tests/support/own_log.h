// A test's own Quorvane.log: the program's path made to read as an exe in a
// folder of the test's, so the log goes beside it.
#pragma once
#include <windows.h>

#include <cwchar>
#include <string>

#include "base/log.h"
#include "base/util.h"

namespace qvtest {

// The program's own path reads as exe (through SetModuleFileNameReader), and
// logging starts as the role's, on.
inline void StartLogBeside(const std::wstring& exe, const wchar_t* role) {
  SetModuleFileNameReader([exe](wchar_t* buf, DWORD size) -> DWORD {
    if (exe.size() >= size) return 0;
    wmemcpy(buf, exe.c_str(), exe.size() + 1);
    return static_cast<DWORD>(exe.size());
  });
  LogInit(role);
  SetLogging(true);
}

}  // namespace qvtest
