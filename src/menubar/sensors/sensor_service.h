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
// The first folder holding LibreHardwareMonitorLib.dll (WinGet's packages,
// Program Files, Program Files (x86), the user's programs), or empty.
std::wstring FindLibreHardwareMonitor();
// Not found: the callback at once, before Install returns.
void Install(Callback callback);
void Uninstall(Callback callback);
// Writes the program, runs it elevated with the arguments and reports on a
// detached thread of its own.
void RunAsync(const std::wstring& arguments, bool install, Callback callback);

// An environment variable as the search reads it: empty when missing or 260
// characters or longer.
std::wstring EnvValue(const wchar_t* name);

// Seams for what cannot be played here (Wine always grants elevation).
// The program's bytes; the default reads the running executable's resource.
using ProgramSource = std::function<bool(std::string& bytes)>;
// Runs the written program elevated and returns its exit code: 1223 when the
// user declined, 0xFFFFFFFF when it did not start, 259 when it still ran after
// the wait. hold keeps the written file from being replaced; it is released
// once the process has started.
using ElevatedRun = std::function<DWORD(const std::wstring& path, const std::wstring& arguments, UniqueHandle& hold)>;
// Empty functions restore the defaults.
void SetProgramSource(ProgramSource source);
void SetElevatedRun(ElevatedRun run);

}  // namespace SensorService
