/*
 * Gives tests temporary folders, file access, child processes and bounded waits. Deadline
 * stretches the time limits by one factor, read once per process, so that slow machines get
 * longer. Start hands its process handle to a Process, whose destructor ends a program that still
 * runs. An environment registered before main releases the graphics context and ends leftover
 * Quorvane.exe processes after the tests.
 */
#include "support/test_support.h"

#include <tlhelp32.h>

#include <cstdio>
#include <vector>

namespace qvtest {

std::wstring BinDir() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p = path;
  return p.substr(0, p.find_last_of(L"\\/"));
}

std::wstring NewTempDir(const std::wstring& tag) {
  static unsigned counter = 0;
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  std::wstring root = std::wstring(temp) + L"qvtest";
  CreateDirectoryW(root.c_str(), nullptr);
  for (;;) {
    wchar_t name[64];
    // The process id keeps concurrent test programs apart and the counter keeps calls apart: tag
    // "bar" in process 1234 gives "\bar-1234-1" on the first call.
    swprintf(name, 64, L"\\%ls-%lu-%u", tag.c_str(), GetCurrentProcessId(), ++counter);
    std::wstring dir = root + name;
    if (CreateDirectoryW(dir.c_str(), nullptr)) return dir;
    // Only a name already taken is worth another number; any other failure would repeat forever,
    // so the path is returned without a folder behind it.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return dir;
  }
}

std::wstring CopyFromBin(const std::wstring& name, const std::wstring& folder) {
  std::wstring dest = folder + L"\\" + name;
  CopyFileW((BinDir() + L"\\" + name).c_str(), dest.c_str(), FALSE);
  return dest;
}

void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring n = fd.cFileName;
      if (n == L"." || n == L"..") continue;
      std::wstring full = folder + L"\\" + n;
      // A link to a folder is not entered, so what it points to outside the tree is kept.
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        RemoveTree(full);
      else
        DeleteFileW(full.c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(folder.c_str());
}

std::string ReadFileBytes(const std::wstring& path) {
  std::string data;
  FILE* f = _wfopen(path.c_str(), L"rb");
  // A file that cannot be opened reads the same as an empty one.
  if (!f) return data;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) data.append(buf, n);
  fclose(f);
  return data;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Process::~Process() {
  if (!handle) return;
  if (Running()) {
    TerminateProcess(handle, 1);
    WaitForSingleObject(handle, Deadline(5000));
  }
  CloseHandle(handle);
}

double TimeScale() {
  static const double scale = [] {
    wchar_t text[32] = {};
    DWORD n = GetEnvironmentVariableW(L"QV_TEST_TIME_SCALE", text, 32);
    double v = (n > 0 && n < 32) ? _wtof(text) : 0.0;
    // Unset, overlong, non-numeric or out-of-range text ends as 3, so Deadline(5000) is then
    // 15000.
    return v >= 1.0 && v <= 100.0 ? v : 3.0;
  }();
  return scale;
}

DWORD Deadline(DWORD ms) {
  double scaled = static_cast<double>(ms) * TimeScale();
  // The cap stays below INFINITE (4294967295), and the conversion cannot overflow: 2000000000 ms
  // at scale 3 becomes 4000000000.
  return scaled >= 4.0e9 ? 4000000000u : static_cast<DWORD>(scaled);
}

long Process::Wait(DWORD ms) {
  if (!handle) return -1;
  // A timeout gives -1, as a missing process does.
  if (WaitForSingleObject(handle, Deadline(ms)) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(handle, &code);
  return static_cast<long>(code);
}

bool Process::Running() const {
  return handle && WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
}

Process Start(const std::wstring& exe, const std::wstring& args) {
  Process p;
  // The quotes keep a path with spaces in one piece; CreateProcessW needs a writable command line,
  // hence the local string.
  std::wstring cmd = L"\"" + exe + L"\"";
  if (!args.empty()) cmd += L" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/"));
  if (CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                     &si, &pi)) {
    CloseHandle(pi.hThread);
    p.handle = pi.hProcess;
    p.pid = pi.dwProcessId;
  }
  return p;
}

long Run(const std::wstring& exe, const std::wstring& args, DWORD ms) {
  Process p = Start(exe, args);
  // After a timeout, p's destructor ends the program as Run returns.
  return p.Wait(ms);
}

bool WaitFor(const std::function<bool()>& pred, DWORD ms) {
  ULONGLONG end = GetTickCount64() + Deadline(ms);
  for (;;) {
    // Tested before the clock, so pred runs at least once, even with ms at 0.
    if (pred()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(20);
  }
}

HWND FindWindowOf(const wchar_t* cls, DWORD pid) {
  HWND found = nullptr;
  HWND w = nullptr;
  // Passing the last window back makes the search continue behind it.
  while ((w = FindWindowExW(nullptr, w, cls, nullptr)) != nullptr) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (pid == 0 || owner == pid) {
      found = w;
      break;
    }
  }
  return found;
}

void KillAllQuorvane() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32W pe{};
  pe.dwSize = sizeof(pe);
  std::vector<DWORD> pids;
  for (BOOL ok = Process32FirstW(snap, &pe); ok; ok = Process32NextW(snap, &pe))
    if (_wcsicmp(pe.szExeFile, L"Quorvane.exe") == 0) pids.push_back(pe.th32ProcessID);
  CloseHandle(snap);
  for (DWORD pid : pids) {
    // SYNCHRONIZE is needed for the wait below, which matters because TerminateProcess can return
    // before the process has ended.
    HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (!h) continue;
    TerminateProcess(h, 1);
    WaitForSingleObject(h, Deadline(5000));
    CloseHandle(h);
  }
}

}  // namespace qvtest

#include <gtest/gtest.h>

#include "gfx/gfx.h"

namespace {
// Wine kills a process that exits with Direct2D/Direct3D objects alive, so
// every test program lets go of the graphics context before it ends.
// Nor may a program leave copies of Quorvane running for the next one to find.
struct ReleaseGraphics : ::testing::Environment {
  void TearDown() override {
    Gfx::Get().ReleaseAll();
    qvtest::KillAllQuorvane();
  }
};
const auto* const kReleaseGraphics = ::testing::AddGlobalTestEnvironment(new ReleaseGraphics);
}  // namespace
