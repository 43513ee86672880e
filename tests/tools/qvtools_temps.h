// qvtools temps-writer: a writer of the temperatures' shared memory, in place
// of the sensors service (which cannot run here).
//   qvtools temps-writer LINESFILE [options]
//     writes "T|<now ticks>" and the lines of LINESFILE (re-read every round)
//     into Global\QuorvaneTemps, created with the service's access list (the
//     system full access, authenticated users read), every period.
//     --former           the former name Global\BrisalundeTemps instead
//     --age S            the "T" line S seconds old (negative: ahead)
//     --odd              write once and leave the sequence odd
//     --length N         write the length field as N (e.g. 0 or 70000)
//     --image FILE       copy a 65536-byte image verbatim, once
//     --stamp-lines K    K more lines "N|<round>" per write, so a torn copy
//                        shows as mixed rounds
//     --period MS        between writes (default 1000; 0 writes without pause)
//     --seconds S        ends after S seconds (default 60)
//     --ready FILE       written after the first write
//     --owner SID        the mapping's owner (an SDDL SID such as "BA", "WD"
//                        or "S-1-5-21-…"; default: the Administrators group,
//                        the owner an elevated writer's objects get)
//   qvtools temps-service LINESFILE [options]
//     the same writer as the service "QuorvaneSensors" under the service
//     control dispatcher (registered with sc.exe); ends on the stop control.
//   qvtools --install ... | --uninstall
//     plays the service program run elevated by the installer: appends its
//     arguments (the command line after the program) as one line to the file
//     named by QVTOOLS_RECORD and exits with the code in QVTOOLS_EXIT.
#pragma once
#include <windows.h>
#include <sddl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qvtools_temps {

struct WriterOptions {
  std::wstring lines;
  bool former = false;
  double ageSeconds = 0;
  bool odd = false;
  long length = -1;
  std::wstring image;
  long stampLines = 0;
  DWORD periodMs = 1000;
  DWORD seconds = 60;
  std::wstring ready;
  std::wstring owner = L"BA";
};

inline std::string ReadAll(const std::wstring& path) {
  std::string data;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return data;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) data.append(buf, n);
  fclose(f);
  return data;
}

inline int64_t NowTicks() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return ((static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) + 504911232000000000LL;
}

inline bool ParseWriterOptions(const std::vector<std::wstring>& args, size_t first, WriterOptions& o) {
  if (args.size() <= first) return false;
  o.lines = args[first];
  for (size_t i = first + 1; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    bool more = i + 1 < args.size();
    if (a == L"--former") o.former = true;
    else if (a == L"--odd") o.odd = true;
    else if (a == L"--age" && more) o.ageSeconds = _wtof(args[++i].c_str());
    else if (a == L"--length" && more) o.length = _wtol(args[++i].c_str());
    else if (a == L"--image" && more) o.image = args[++i];
    else if (a == L"--stamp-lines" && more) o.stampLines = _wtol(args[++i].c_str());
    else if (a == L"--period" && more) o.periodMs = _wtol(args[++i].c_str());
    else if (a == L"--seconds" && more) o.seconds = _wtol(args[++i].c_str());
    else if (a == L"--ready" && more) o.ready = args[++i];
    else if (a == L"--owner" && more) o.owner = args[++i];
    else return false;
  }
  return true;
}

// Writes until the seconds pass or stop is set. Returns the exit code.
inline int RunWriter(const WriterOptions& o, HANDLE stop) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  std::wstring sddl = L"O:" + o.owner + L"D:(A;;GA;;;SY)(A;;GR;;;AU)";
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr)) return 3;
  SECURITY_ATTRIBUTES sa{sizeof(sa), sd, FALSE};
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0, 65536,
                                      o.former ? L"Global\\BrisalundeTemps" : L"Global\\QuorvaneTemps");
  LocalFree(sd);
  if (!mapping) return 3;
  auto* view = static_cast<volatile uint8_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 65536));
  if (!view) {
    CloseHandle(mapping);
    return 3;
  }
  auto* seq = reinterpret_cast<volatile LONG*>(view);
  auto* len = reinterpret_cast<volatile uint32_t*>(view + 4);
  ULONGLONG end = GetTickCount64() + o.seconds * 1000ULL;
  bool once = o.odd || !o.image.empty();
  // Stamped writes follow each other without pause: the lines are read once.
  std::string fixedLines = o.stampLines > 0 ? ReadAll(o.lines) : std::string();
  for (long round = 0;; ++round) {
    if (!o.image.empty()) {
      std::string img = ReadAll(o.image);
      if (img.size() == 65536) memcpy(const_cast<uint8_t*>(view), img.data(), img.size());
    } else {
      int64_t t = NowTicks() - static_cast<int64_t>(o.ageSeconds * 1e7);
      std::string text = "T|" + std::to_string(t) + "\n" + (o.stampLines > 0 ? fixedLines : ReadAll(o.lines));
      for (long k = 0; k < o.stampLines; ++k) text += "N|" + std::to_string(round) + "\n";
      uint32_t n = static_cast<uint32_t>(text.size() > 65528 ? 65528 : text.size());
      InterlockedIncrement(seq);  // odd: writing
      MemoryBarrier();
      *len = o.length >= 0 ? static_cast<uint32_t>(o.length) : n;
      memcpy(const_cast<uint8_t*>(view + 8), text.data(), n);
      MemoryBarrier();
      if (!o.odd) InterlockedIncrement(seq);  // even: stable
    }
    if (round == 0 && !o.ready.empty()) {
      FILE* f = _wfopen(o.ready.c_str(), L"wb");
      if (f) fclose(f);
    }
    ULONGLONG now = GetTickCount64();
    if (now >= end) break;
    DWORD wait = once ? static_cast<DWORD>(end - now) : o.periodMs;
    if (stop ? WaitForSingleObject(stop, wait) == WAIT_OBJECT_0 : (Sleep(wait), false)) break;
    if (once && GetTickCount64() >= end) break;
  }
  UnmapViewOfFile(const_cast<uint8_t*>(view));
  CloseHandle(mapping);
  return 0;
}

inline WriterOptions& ServiceOptions() {
  static WriterOptions o;
  return o;
}
inline HANDLE& ServiceStop() {
  static HANDLE h = nullptr;
  return h;
}
inline SERVICE_STATUS_HANDLE& ServiceStatusHandle() {
  static SERVICE_STATUS_HANDLE h = nullptr;
  return h;
}

inline void ReportService(DWORD state) {
  SERVICE_STATUS st{};
  st.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  st.dwCurrentState = state;
  st.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  st.dwWaitHint = 3000;
  SetServiceStatus(ServiceStatusHandle(), &st);
}

inline DWORD WINAPI ServiceHandler(DWORD control, DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
    ReportService(SERVICE_STOP_PENDING);
    SetEvent(ServiceStop());
  }
  return NO_ERROR;
}

inline void WINAPI ServiceMain(DWORD, LPWSTR*) {
  ServiceStatusHandle() = RegisterServiceCtrlHandlerExW(L"QuorvaneSensors", ServiceHandler, nullptr);
  if (!ServiceStatusHandle()) return;
  ReportService(SERVICE_RUNNING);
  RunWriter(ServiceOptions(), ServiceStop());
  ReportService(SERVICE_STOPPED);
}

inline int TempsService(const std::vector<std::wstring>& args) {
  WriterOptions& o = ServiceOptions();
  o.seconds = 24 * 3600;
  if (!ParseWriterOptions(args, 2, o)) return 2;
  ServiceStop() = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  wchar_t name[] = L"QuorvaneSensors";
  SERVICE_TABLE_ENTRYW table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(table) ? 0 : 3;
}

// The command line after the program's own name.
inline std::wstring ArgumentsOf(const wchar_t* line) {
  const wchar_t* p = line;
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

inline int RecordInstallerRun() {
  wchar_t path[1024], code[32];
  if (GetEnvironmentVariableW(L"QVTOOLS_RECORD", path, 1024)) {
    FILE* f = _wfopen(path, L"ab");
    if (f) {
      std::wstring args = ArgumentsOf(GetCommandLineW());
      int n = WideCharToMultiByte(CP_UTF8, 0, args.c_str(), -1, nullptr, 0, nullptr, nullptr);
      std::string utf8(n > 0 ? n - 1 : 0, '\0');
      if (n > 1) WideCharToMultiByte(CP_UTF8, 0, args.c_str(), -1, utf8.data(), n, nullptr, nullptr);
      fwrite(utf8.data(), 1, utf8.size(), f);
      fwrite("\n", 1, 1, f);
      fclose(f);
    }
  }
  return GetEnvironmentVariableW(L"QVTOOLS_EXIT", code, 32) ? _wtoi(code) : 0;
}

inline int TempsWriter(const std::vector<std::wstring>& args) {
  WriterOptions o;
  if (!ParseWriterOptions(args, 2, o)) return 2;
  return RunWriter(o, nullptr);
}

}  // namespace qvtools_temps
