#include "menubar/sensors/sensor_service.h"

#include <bcrypt.h>
#include <objbase.h>
#include <shellapi.h>
#include <softpub.h>
#include <wintrust.h>

#include <atomic>
#include <mutex>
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
ElevatedStart g_start;
SignatureCheck g_signature;
DWORD g_waitMs = 0;
// One install or removal at a time: both stop and delete the same service.
std::mutex g_runLock;
std::atomic<unsigned> g_nextProgram{1};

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

// Writes the program under a name of its own in the temporary folder (a new
// file each run: never one that someone else made or a run still uses). On
// success hold is a read handle that lets others only read, so nothing can
// replace, rename or delete the program while it is held; the contents are
// checked through it. Empty on any failure, with nothing left behind.
std::wstring WriteProgram(const std::string& bytes, UniqueHandle& hold) {
  std::wstring prefix = TempProgramPrefix();
  if (prefix.empty()) return {};
  std::wstring path;
  UniqueHandle file;
  for (int attempt = 0; attempt < 100 && !file; ++attempt) {
    path = prefix + std::to_wstring(g_nextProgram++) + L".exe";
    file.reset(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  if (!file) return {};
  DWORD written = 0;
  if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    file.reset();
    DeleteFileW(path.c_str());
    return {};
  }
  file.reset();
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

Started StartElevated(const std::wstring& path, const std::wstring& arguments) {
  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof(sei);
  // No error box of the shell's own: the callback reports the failure.
  sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  sei.lpVerb = L"runas";
  sei.lpFile = path.c_str();
  sei.lpParameters = arguments.c_str();
  sei.nShow = SW_HIDE;
  Started out;
  if (!ShellExecuteExW(&sei)) {
    out.error = GetLastError();
    return out;
  }
  out.process.reset(sei.hProcess);
  return out;
}

// Starts the program and waits for it; the caller keeps the program's file
// held all the while, since the elevated program copies itself from it.
DWORD RunElevated(const ElevatedStart& start, const std::wstring& path, const std::wstring& arguments,
                  DWORD waitMs) {
  Started started = start ? start(path, arguments) : StartElevated(path, arguments);
  if (!started.process) return started.error == ERROR_CANCELLED ? ERROR_CANCELLED : kNotStarted;
  WaitForSingleObject(started.process.get(), waitMs);
  DWORD code = STILL_ACTIVE;
  if (!GetExitCodeProcess(started.process.get(), &code)) code = kNotStarted;
  return code;
}

bool VerifySignature(const std::wstring& file) {
  WINTRUST_FILE_INFO info{};
  info.cbStruct = sizeof(info);
  info.pcwszFilePath = file.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &info;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  // Asked on the UI thread: nothing from the network.
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  HWND noUser = static_cast<HWND>(INVALID_HANDLE_VALUE);
  LONG result = WinVerifyTrust(noUser, &action, &data);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(noUser, &action, &data);
  return result == ERROR_SUCCESS;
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

LibraryFolder FindLibrary() {
  // The machine-wide folders first: only administrators can change them.
  for (const wchar_t* var : {L"ProgramFiles", L"ProgramFiles(x86)"}) {
    std::wstring base = EnvValue(var);
    if (base.empty()) continue;
    if (HasLibrary(base + L"\\LibreHardwareMonitor")) return {base + L"\\LibreHardwareMonitor", false};
  }
  std::wstring local = EnvValue(L"LOCALAPPDATA");
  // A missing variable is skipped rather than read as the drive's root.
  if (local.empty()) return {};
  std::wstring packages = local + L"\\Microsoft\\WinGet\\Packages";
  WIN32_FIND_DATAW fd;
  UniqueFindHandle find(FindFirstFileW((packages + L"\\LibreHardwareMonitor.LibreHardwareMonitor_*").c_str(), &fd));
  if (find) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      std::wstring dir = packages + L"\\" + fd.cFileName;
      if (HasLibrary(dir)) return {dir, true};
    } while (FindNextFileW(find.get(), &fd));
  }
  if (HasLibrary(local + L"\\Programs\\LibreHardwareMonitor")) return {local + L"\\Programs\\LibreHardwareMonitor", true};
  return {};
}

std::wstring FindLibreHardwareMonitor() { return FindLibrary().folder; }

std::wstring Sha256Hex(const std::string& bytes) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return {};
  std::wstring hex;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32];
  if (BCRYPT_SUCCESS(BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0))) {
    if (BCRYPT_SUCCESS(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                      static_cast<ULONG>(bytes.size()), 0)) &&
        BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof(digest), 0))) {
      static const wchar_t kDigits[] = L"0123456789abcdef";
      for (unsigned char b : digest) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
      }
    }
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(alg, 0);
  return hex;
}

std::wstring AllUsersMessage() {
  std::wstring folders;
  for (const wchar_t* var : {L"ProgramFiles", L"ProgramFiles(x86)"}) {
    std::wstring base = EnvValue(var);
    if (!base.empty()) folders += L"\n" + base + L"\\LibreHardwareMonitor";
  }
  return L"LibreHardwareMonitor está instalado solo para tu usuario y su biblioteca no lleva una firma válida. "
         L"Instálalo para todos los usuarios, en una de estas carpetas:" +
         folders + L"\ny ábrelo una vez como administrador para que instale su driver.";
}

std::wstring OutcomeMessage(DWORD code, bool install) {
  if (code == 0) return {};
  if (code == ERROR_CANCELLED) return L"Se canceló el permiso de administrador.";
  if (install && code == kExitUntrustedLibrary) return AllUsersMessage();
  return FormatW(L"El servicio no se pudo %ls (código %lu).", install ? L"instalar" : L"quitar", code);
}

std::wstring TempProgramPrefix() {
  wchar_t tmp[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, tmp);
  if (n == 0 || n > MAX_PATH) return {};
  return std::wstring(tmp, n) + FormatW(L"QuorvaneSensors-%lu-", GetCurrentProcessId());
}

void Install(Callback callback) {
  LibraryFolder found = FindLibrary();
  if (found.folder.empty()) {
    if (callback)
      callback(false,
               L"No se encontró LibreHardwareMonitor. Instálalo con:\n"
               L"winget install LibreHardwareMonitor.LibreHardwareMonitor\n"
               L"y ábrelo una vez como administrador para que instale su driver.");
    return;
  }
  // A library in the user's own folders runs as the system only when signed;
  // the elevated program checks its copies again.
  if (found.perUser) {
    std::wstring library = found.folder + L"\\LibreHardwareMonitorLib.dll";
    if (!(g_signature ? g_signature(library) : VerifySignature(library))) {
      if (callback) callback(false, AllUsersMessage());
      return;
    }
  }
  RunAsync(L"--install \"" + found.folder + L"\"", true, std::move(callback));
}

void Uninstall(Callback callback) { RunAsync(L"--uninstall", false, std::move(callback)); }

void RunAsync(const std::wstring& arguments, bool install, Callback callback) {
  ProgramSource source = g_source;
  ElevatedStart start = g_start;
  DWORD waitMs = g_waitMs ? g_waitMs : kWaitMs;
  std::thread([arguments, install, callback = std::move(callback), source, start, waitMs] {
    std::lock_guard<std::mutex> one(g_runLock);
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    bool ok = false;
    std::wstring message;
    UniqueHandle hold;
    std::string bytes;
    std::wstring path;
    if ((source ? source(bytes) : EmbeddedBytes(bytes)) && !bytes.empty()) path = WriteProgram(bytes, hold);
    std::wstring sha = path.empty() || !install ? std::wstring() : Sha256Hex(bytes);
    if (path.empty() || (install && sha.empty())) {
      hold.reset();
      if (!path.empty()) DeleteFileW(path.c_str());
      message = L"Esta versión de Quorvane no incluye el servicio de sensores.";
    } else {
      DWORD code = RunElevated(start, path, install ? arguments + L" --sha256 " + sha : arguments, waitMs);
      hold.reset();
      DeleteFileW(path.c_str());
      ok = code == 0;
      message = OutcomeMessage(code, install);
      Log(L"sensors: %ls -> %lu", install ? L"install" : L"uninstall", code);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    if (callback) PostToUi([callback, ok, message] { callback(ok, message); });
  }).detach();
}

void SetProgramSource(ProgramSource source) { g_source = std::move(source); }
void SetElevatedStart(ElevatedStart start) { g_start = std::move(start); }
void SetSignatureCheck(SignatureCheck check) { g_signature = std::move(check); }
void SetElevatedWaitMs(DWORD ms) { g_waitMs = ms; }

}  // namespace SensorService
