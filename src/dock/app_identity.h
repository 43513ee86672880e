// Which application a window or a pinned item belongs to.
#pragma once
#include <windows.h>
#include <string>

// One window's application.
struct AppIdentity {
  std::wstring exePath;
  std::wstring aumid;
  std::wstring key;  // "aumid:…", else "exe:…", else "pid:%u"
  DWORD pid = 0;
};

// Full image path of a process, empty when it cannot be read.
std::wstring ProcessImagePath(DWORD pid);
// The identity of the window's application. Until application identity is
// complete this reads only the process and its image path.
AppIdentity AppIdentityForWindow(HWND hwnd);
