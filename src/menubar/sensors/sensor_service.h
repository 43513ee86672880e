// Installing and removing the sensors service: every install or removal is
// one elevated run of a fresh temporary copy of the service program that the
// executable carries as its "SENSORS" resource. Callbacks run on the UI thread.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "base/unique_handle.h"

namespace SensorService {

using Callback = std::function<void(bool ok, const std::wstring& message)>;

bool HasEmbedded();
bool IsInstalled();
// The first folder holding LibreHardwareMonitorLib.dll, machine-wide folders
// first (Program Files, Program Files (x86)), then the user's own (WinGet's
// packages, the user's programs), or empty.
std::wstring FindLibreHardwareMonitor();
struct LibraryFolder {
  std::wstring folder;  // empty when none was found
  bool perUser = false;  // under the user's own folders: anyone the user runs can replace it
};
LibraryFolder FindLibrary();
// Not found, or found only in a per-user folder without a valid signature:
// the callback at once, before Install returns.
void Install(Callback callback);
void Uninstall(Callback callback);
// Writes the program, runs it elevated with the arguments and reports on a
// detached thread of its own. An install passes the SHA-256 of the written
// bytes on, for the elevated program to check what it copies. One run at a
// time: a second waits for the first.
void RunAsync(const std::wstring& arguments, bool install, Callback callback);

// An environment variable as the search reads it: empty when missing or 260
// characters or longer.
std::wstring EnvValue(const wchar_t* name);
// Lower-case hexadecimal SHA-256 of the bytes, empty when it cannot be taken.
std::wstring Sha256Hex(const std::string& bytes);
// The message for a library found only in a per-user folder without a valid
// signature: it names the machine-wide folders to install it in.
std::wstring AllUsersMessage();
// The result of the elevated program (its exit code, 1223, 0xFFFFFFFF or 259)
// as the callback's message; empty for 0.
std::wstring OutcomeMessage(DWORD code, bool install);
// The elevated program's exit code when the library it was asked to copy
// does not carry a valid signature.
constexpr DWORD kExitUntrustedLibrary = 4;

// Seams for what cannot be played here (Wine always grants elevation and has
// no signed files).
// The program's bytes; the default reads the running executable's resource.
using ProgramSource = std::function<bool(std::string& bytes)>;
// Starts the written program elevated (the default: ShellExecuteExW "runas").
// Returns the process, or none with the error (ERROR_CANCELLED when the user
// declined). The caller waits for it, keeping the written file held.
struct Started {
  UniqueHandle process;
  DWORD error = 0;
};
using ElevatedStart = std::function<Started(const std::wstring& path, const std::wstring& arguments)>;
// Whether a file carries a valid Authenticode signature (the default asks
// WinVerifyTrust).
using SignatureCheck = std::function<bool(const std::wstring& file)>;
// Empty functions (and 0 ms) restore the defaults.
void SetProgramSource(ProgramSource source);
void SetElevatedStart(ElevatedStart start);
void SetSignatureCheck(SignatureCheck check);
// How long the elevated program is waited for (120000 ms).
void SetElevatedWaitMs(DWORD ms);
// The written program's path prefix: the temporary folder and
// "QuorvaneSensors-<process id>-"; each run adds a number and ".exe".
std::wstring TempProgramPrefix();

}  // namespace SensorService
