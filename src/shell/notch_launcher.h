// Starting, watching and stopping the notch process, and the requests the
// shell and the notch send each other.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "desktop/shell_settings.h"
#include "notch/app/messages.h"

bool IsNotchRunning();
bool LaunchNotch(const std::wstring& arguments);
void EnsureNotch();
void QuitNotch();
void RequestGmailLogin();
void RequestGoogleLogin();
void StartNotchDemo();
void DisconnectGoogleAccount(const std::wstring& address);

// The command line LaunchNotch hands to CreateProcessW.
std::wstring NotchCommandLine(const std::wstring& exe, const std::wstring& arguments);
// The start limit: drops starts older than 10 minutes and says whether one
// more may happen now (at most three within any 10 minutes).
bool MayStartNotch(std::vector<uint64_t>& starts, uint64_t now);

// Seams for tests: the millisecond clock of the start limit and the process
// starter (command line in, started or not out).
void SetNotchClock(std::function<uint64_t()> tick);
void SetNotchStarter(std::function<bool(const std::wstring& commandLine)> starter);
// Tests point the launcher at their own stand-in "Notch.Main" window.
void SetNotchWindowFinder(std::function<HWND()> finder);
std::vector<uint64_t>& NotchStarts();
