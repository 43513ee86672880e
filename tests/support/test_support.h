// Helpers shared by the test programs: folders, files and real processes.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace qvtest {

// Every deadline of a test comes from here: ms is what the wait takes at most
// on a quiet machine, times QV_TEST_TIME_SCALE (3 when unset), so that the
// suite holds while other builds load the machine. A test never waits a fixed
// time; it waits for a condition until its deadline.
DWORD Deadline(DWORD ms);
// The scale itself, for a test that measures a duration and states its bound.
double TimeScale();
// How long a window or a process gets to start and paint: 30 s, scaled.
// Helpers that scale their ms themselves (WaitFor, Process::Wait, Run, the
// PumpUntil helpers) take kStartMs; a direct wait takes StartDeadline().
constexpr DWORD kStartMs = 30000;
inline DWORD StartDeadline() { return Deadline(kStartMs); }

// The folder that holds Quorvane.exe, qvtools.exe and the test programs.
std::wstring BinDir();
// A new empty folder under the build's temporary area.
std::wstring NewTempDir(const std::wstring& tag);
// Copies Quorvane.exe (or another file of BinDir) into folder; returns the copy's path.
std::wstring CopyFromBin(const std::wstring& name, const std::wstring& folder);
void RemoveTree(const std::wstring& folder);

std::string ReadFileBytes(const std::wstring& path);
// Text for comparing with logs and ASCII expectations: anything past ASCII
// becomes '?'.
inline std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += static_cast<char>(c < 128 ? c : '?');
  return s;
}
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);

// A started process; its handle is closed by the destructor, and a process
// still running then is ended.
struct Process {
  HANDLE handle = nullptr;
  DWORD pid = 0;
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  Process(Process&& o) noexcept : handle(o.handle), pid(o.pid) { o.handle = nullptr; }
  ~Process();
  // Waits up to Deadline(ms); returns the exit code, or -1 on time-out.
  long Wait(DWORD ms);
  bool Running() const;
};
// Starts exe with the argument text (exe itself is quoted in front).
Process Start(const std::wstring& exe, const std::wstring& args);
// Starts and waits up to Deadline(ms); -1 on time-out (the process is then ended).
long Run(const std::wstring& exe, const std::wstring& args, DWORD ms = 30000);

// Polls until pred holds or Deadline(ms) passes.
bool WaitFor(const std::function<bool()>& pred, DWORD ms);
// The top-level window of that class owned by pid (any pid when 0).
HWND FindWindowOf(const wchar_t* cls, DWORD pid);

// Ends every process of the session that runs an executable named Quorvane.exe.
void KillAllQuorvane();

}  // namespace qvtest
