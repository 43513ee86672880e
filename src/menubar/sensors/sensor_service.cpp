#include "menubar/sensors/sensor_service.h"

#include <objbase.h>
#include <shellapi.h>

#include <thread>
#include <vector>

#include "base/log.h"
#include "base/owners.h"
#include "base/util.h"

namespace SensorService {
namespace {

constexpr wchar_t kServiceName[] = L"QuorvaneSensors";
constexpr DWORD kWaitMs = 120000;
constexpr DWORD kNotStarted = 0xFFFFFFFF;

ProgramSource g_source;
ElevatedRun g_run;

bool HasLibrary(const std::wstring& folder) {
  return GetFileAttributesW((folder + L"\\LibreHardwareMonitorLib.dll").c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool EmbeddedBytes(std::string& bytes) {
  HRSRC res = FindResourceW(nullptr, L"SENSORS", RT_RCDATA);
  if (!res) return false;
  HGLOBAL loaded = LoadResource(nullptr, res);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  DWORD size = SizeofResource(nullptr, res);
  if (!data || !size) return false;
  bytes.assign(static_cast<const char*>(data), size);
  return true;
}

bool ReadBack(HANDLE file, const std::string& expected) {
  std::string got(expected.size(), '\0');
  DWORD read = 0;
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  return ReadFile(file, got.data(), static_cast<DWORD>(got.size()), &read, nullptr) && read == got.size() &&
         got == expected;
}

// Writes the program to the temporary folder. On success hold is a read
// handle that lets others only read, so nothing can replace the program before
// it starts; the contents are checked through it. Empty on any failure, with
// nothing left behind.
std::wstring WriteProgram(const ProgramSource& source, UniqueHandle& hold) {
  std::string bytes;
  if (!(source ? source(bytes) : EmbeddedBytes(bytes)) || bytes.empty()) return {};
  wchar_t tmp[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, tmp);
  if (n == 0 || n > MAX_PATH) return {};
  std::wstring path = std::wstring(tmp, n) + FormatW(L"QuorvaneSensors-%lu.exe", GetCurrentProcessId());
  {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    if (!file) return {};
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
      file.reset();
      DeleteFileW(path.c_str());
      return {};
    }
  }
  // Starting a program needs every writing handle gone; the read handle taken
  // right after shuts others out, and the read-back shows nobody got in between.
  hold.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr));
  if (!hold || !ReadBack(hold.get(), bytes)) {
    hold.reset();
    DeleteFileW(path.c_str());
    return {};
  }
  return path;
}

DWORD RunElevated(const std::wstring& path, const std::wstring& arguments, UniqueHandle& hold) {
  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof(sei);
  // No error box of the shell's own: the callback reports the failure.
  sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  sei.lpVerb = L"runas";
  sei.lpFile = path.c_str();
  sei.lpParameters = arguments.c_str();
  sei.nShow = SW_HIDE;
  BOOL started = ShellExecuteExW(&sei);
  DWORD error = GetLastError();
  hold.reset();
  if (!started) return error == ERROR_CANCELLED ? ERROR_CANCELLED : kNotStarted;
  if (!sei.hProcess) return kNotStarted;
  UniqueHandle process(sei.hProcess);
  WaitForSingleObject(process.get(), kWaitMs);
  DWORD code = STILL_ACTIVE;
  if (!GetExitCodeProcess(process.get(), &code)) code = kNotStarted;
  return code;
}

}  // namespace

std::wstring EnvValue(const wchar_t* name) {
  wchar_t buf[260];
  DWORD n = GetEnvironmentVariableW(name, buf, 260);
  if (n == 0 || n >= 260) return {};
  return std::wstring(buf, n);
}

bool HasEmbedded() { return FindResourceW(nullptr, L"SENSORS", RT_RCDATA) != nullptr; }

bool IsInstalled() {
  const UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return false;
  const UniqueServiceHandle service(OpenServiceW(manager.get(), kServiceName, SERVICE_QUERY_STATUS));
  return static_cast<bool>(service);
}

std::wstring FindLibreHardwareMonitor() {
  std::wstring local = EnvValue(L"LOCALAPPDATA");
  // A missing variable is skipped rather than read as the drive's root.
  if (!local.empty()) {
    std::wstring packages = local + L"\\Microsoft\\WinGet\\Packages";
    WIN32_FIND_DATAW fd;
    const UniqueFindHandle find(
        FindFirstFileW((packages + L"\\LibreHardwareMonitor.LibreHardwareMonitor_*").c_str(), &fd));
    if (find) {
      std::wstring found;
      do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        std::wstring dir = packages + L"\\" + fd.cFileName;
        if (HasLibrary(dir)) {
          found = dir;
          break;
        }
      } while (FindNextFileW(find.get(), &fd));
      if (!found.empty()) return found;
    }
  }
  const std::pair<const wchar_t*, const wchar_t*> places[] = {
      {L"ProgramFiles", L"\\LibreHardwareMonitor"},
      {L"ProgramFiles(x86)", L"\\LibreHardwareMonitor"},
      {L"LOCALAPPDATA", L"\\Programs\\LibreHardwareMonitor"},
  };
  for (const auto& [var, tail] : places) {
    std::wstring base = EnvValue(var);
    if (base.empty()) continue;
    if (HasLibrary(base + tail)) return base + tail;
  }
  return {};
}

void Install(Callback callback) {
  std::wstring folder = FindLibreHardwareMonitor();
  if (folder.empty()) {
    if (callback)
      callback(false,
               L"No se encontró LibreHardwareMonitor. Instálalo con:\n"
               L"winget install LibreHardwareMonitor.LibreHardwareMonitor\n"
               L"y ábrelo una vez como administrador para que instale su driver.");
    return;
  }
  RunAsync(L"--install \"" + folder + L"\"", true, std::move(callback));
}

void Uninstall(Callback callback) { RunAsync(L"--uninstall", false, std::move(callback)); }

void RunAsync(const std::wstring& arguments, bool install, Callback callback) {
  ProgramSource source = g_source;
  ElevatedRun run = g_run;
  std::thread([arguments, install, callback = std::move(callback), source, run] {
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    bool ok = false;
    std::wstring message;
    UniqueHandle hold;
    std::wstring path = WriteProgram(source, hold);
    if (path.empty()) {
      message = L"Esta versión de Quorvane no incluye el servicio de sensores.";
    } else {
      DWORD code = run ? run(path, arguments, hold) : RunElevated(path, arguments, hold);
      hold.reset();
      DeleteFileW(path.c_str());
      ok = code == 0;
      if (code == ERROR_CANCELLED)
        message = L"Se canceló el permiso de administrador.";
      else if (!ok)
        message = FormatW(L"El servicio no se pudo %ls (código %lu).", install ? L"instalar" : L"quitar", code);
      Log(L"sensors: %ls -> %lu", install ? L"install" : L"uninstall", code);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    if (callback) PostToUi([callback, ok, message] { callback(ok, message); });
  }).detach();
}

void SetProgramSource(ProgramSource source) { g_source = std::move(source); }
void SetElevatedRun(ElevatedRun run) { g_run = std::move(run); }

}  // namespace SensorService
