#include "core/notch_launcher.h"

#include <windows.h>

bool IsNotchRunning() { return FindWindowW(L"Notch.Main", nullptr) != nullptr; }
// The shell starts the notch once the launcher is built.
void EnsureNotch() {}
void QuitNotch() {}
