// The diagnostic log shared by the watchdog, the shell and the notch, and the
// crash report with its minidump.
#pragma once
#include <windows.h>
#include <string>

void LogInit(const wchar_t* role);
void SetLogging(bool on);
bool LogEnabled();
std::wstring LogPath();
void Log(const wchar_t* fmt, ...);

void WriteCrashReport(EXCEPTION_POINTERS* pointers);
void WriteMiniDump(EXCEPTION_POINTERS* pointers);
// The unhandled-exception filter: writes the report, then runs the recovery
// steps registered with AddCrashRecovery.
LONG WINAPI ShellCrashFilter(EXCEPTION_POINTERS* pointers);
constexpr int kCrashRecoverySlots = 8;
// Adds a step for the filter to run after the report (once each; a full
// table drops further steps). Steps must be safe to run from a dying process.
void AddCrashRecovery(void (*step)());
void ClearCrashRecovery();

// Pieces kept apart so they can be checked directly.
constexpr unsigned long long kLogRotateBytes = 0x400000;
inline bool LogNeedsRotation(unsigned long long size) { return size > kLogRotateBytes; }
// Writes the line prefix into out (at least 64 characters); returns its length.
int FormatLogPrefix(wchar_t* out, size_t cap, const SYSTEMTIME& t, const wchar_t* role, DWORD tid);
// The program folder when a file can be created in it, else the data folder.
std::wstring ChooseLogFolder(const std::wstring& programFolder);
// "Quorvane-crash-YYYYMMDD-HHMMSS.dmp"
std::wstring CrashDumpName(const SYSTEMTIME& t);
// Test hook: takes the log lock and keeps it until released, as a thread that
// died inside Log would.
void LogHoldLockForTest(bool hold);
