#include "desktop/app_identity.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cwctype>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "base/owners.h"
#include "base/util.h"
#include "desktop/aumid_source.h"

namespace {

const wchar_t kAppsFolderPrefix[] = L"shell:AppsFolder\\";
const wchar_t kFrameHostSuffix[] = L"\\applicationframehost.exe";
const wchar_t kUnnamed[] = L"Aplicación";

std::wstring Lower(std::wstring s) {
  if (!s.empty()) CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

bool StartsWith(const std::wstring& s, const wchar_t* prefix) {
  size_t n = wcslen(prefix);
  return s.size() >= n && s.compare(0, n, prefix) == 0;
}

// The part after the last '\' or '/'.
std::wstring FileNamePart(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring WithoutExtension(const std::wstring& name) {
  size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

std::wstring UpperFirst(std::wstring s) {
  if (!s.empty()) s[0] = static_cast<wchar_t>(towupper(s[0]));
  return s;
}

// COM for the calling thread when it has none yet.
struct ComScope {
  HRESULT hr;
  ComScope() : hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComScope() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

// The caches belong to the UI thread of each process.
std::map<std::wstring, bool>& InstalledAumids() {
  static std::map<std::wstring, bool> cache;
  return cache;
}
std::map<std::wstring, std::wstring>& DisplayNames() {
  static std::map<std::wstring, std::wstring> cache;
  return cache;
}
std::map<std::wstring, std::wstring>& CardNames() {
  static std::map<std::wstring, std::wstring> cache;
  return cache;
}

// The seams are set by tests before the work they watch and read by the
// launching threads, so they are guarded.
std::mutex g_seamLock;
ShellExecuteFn g_shellExecute;
SendInputFn g_sendInput;
PluginAppNameFn g_pluginAppName;

}  // namespace

std::wstring ProcessImagePath(DWORD pid) {
  UniqueHandle h(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!h) return {};
  wchar_t path[520] = {};
  DWORD size = 520;
  std::wstring result;
  if (QueryFullProcessImageNameW(h.get(), 0, path, &size)) result.assign(path, size);
  return result;
}

std::wstring AppKey(const std::wstring& exePath, const std::wstring& aumid, DWORD pid) {
  if (!aumid.empty()) return L"aumid:" + Lower(aumid);
  if (!exePath.empty()) return L"exe:" + Lower(exePath);
  return FormatW(L"pid:%u", static_cast<unsigned>(pid));
}

bool EndsWithNoCase(const std::wstring& s, const std::wstring& suffix) {
  if (suffix.size() > s.size()) return false;
  return _wcsicmp(s.c_str() + (s.size() - suffix.size()), suffix.c_str()) == 0;
}

BOOL CALLBACK HostedAppChildProc(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<HostedAppSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(child, &pid);
  if (pid != 0 && pid != search->hostPid) {
    search->hostedPid = pid;
    return FALSE;
  }
  return TRUE;
}

AppIdentity AppIdentityForWindow(HWND hwnd) {
  AppIdentity id;
  GetWindowThreadProcessId(hwnd, &id.pid);
  id.exePath = ProcessImagePath(id.pid);
  // A packaged app's window lives in the frame host's process; its content is
  // a child window of the app's own process.
  if (EndsWithNoCase(id.exePath, kFrameHostSuffix)) {
    HostedAppSearch search;
    search.hostPid = id.pid;
    EnumChildWindows(hwnd, HostedAppChildProc, reinterpret_cast<LPARAM>(&search));
    if (search.hostedPid) {
      id.pid = search.hostedPid;
      id.exePath = ProcessImagePath(id.pid);
    }
  }
  id.aumid = Aumids().WindowAumid(hwnd);
  if (id.aumid.empty()) id.aumid = Aumids().ProcessAumid(id.pid);
  id.key = AppKey(id.exePath, id.aumid, id.pid);
  return id;
}

BOOL CALLBACK FindAumidWindowProc(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<AumidWindowSearch*>(param);
  if (!IsWindowVisible(hwnd) || GetWindow(hwnd, GW_OWNER)) return TRUE;
  AppIdentity id = AppIdentityForWindow(hwnd);
  if (!id.aumid.empty() && Lower(id.aumid) == search->aumid) {
    search->hwnd = hwnd;
    return FALSE;
  }
  return TRUE;
}

std::wstring AppsFolderTarget(const std::wstring& fallback, const std::wstring& aumid) {
  if (aumid.empty()) return fallback;
  auto& cache = InstalledAumids();
  auto it = cache.find(aumid);
  if (it == cache.end()) it = cache.emplace(aumid, AppsFolder().Exists(aumid)).first;
  return it->second ? kAppsFolderPrefix + aumid : fallback;
}

std::wstring FileDescription(const std::wstring& path) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (!size) return {};
  std::vector<unsigned char> data(size, 0);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return {};
  void* value = nullptr;
  UINT len = 0;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &len) || !value || len < 4)
    return {};
  auto* translation = static_cast<const WORD*>(value);
  std::wstring query = FormatW(L"\\StringFileInfo\\%04x%04x\\FileDescription", translation[0], translation[1]);
  value = nullptr;
  len = 0;
  if (!VerQueryValueW(data.data(), query.c_str(), &value, &len) || !value || len <= 1) return {};
  const wchar_t* text = static_cast<const wchar_t*>(value);
  std::wstring s(text, wcsnlen(text, len));
  size_t first = s.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return {};
  size_t last = s.find_last_not_of(L" \t\r\n");
  return s.substr(first, last - first + 1);
}

std::wstring ShellDisplayName(const std::wstring& exePath, const std::wstring& aumid) {
  std::wstring key = Lower(aumid) + L"|" + Lower(exePath);
  auto& cache = DisplayNames();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::wstring name;
  if (!aumid.empty()) name = AppsFolder().DisplayName(aumid);
  if (name.empty() && !exePath.empty()) name = FileDescription(exePath);
  if (name.empty() && !exePath.empty()) name = UpperFirst(WithoutExtension(FileNamePart(exePath)));
  // Explorer's own description names the shell, not what the user opens.
  if (EndsWithNoCase(exePath, L"\\explorer.exe")) name = L"Explorador de archivos";
  if (name.empty()) name = kUnnamed;
  cache.emplace(key, name);
  return name;
}

namespace {
// The name made from the AUMID's own text, e.g. "Contoso.Notes_8wek!App" -> "Notes".
std::wstring NameFromAumidText(std::wstring s) {
  if (size_t bang = s.find(L'!'); bang != std::wstring::npos) s.resize(bang);
  if (s.find(L'_') != std::wstring::npos && s.find(L'.') != std::wstring::npos) s.resize(s.rfind(L'_'));
  s = FileNamePart(s);
  if (size_t dot = s.rfind(L'.'); dot != std::wstring::npos) {
    if (s.size() - dot - 1 > 3)
      s = s.substr(dot + 1);
    else
      s.resize(dot);
  }
  return UpperFirst(s);
}
}  // namespace

std::wstring AppDisplayName(const std::wstring& appId) {
  static const wchar_t kGmail[] = L"notch:gmail";
  if (StartsWith(appId, kGmail)) {
    size_t colon = appId.find(L':', wcslen(kGmail));
    if (colon != std::wstring::npos) return L"Gmail · " + appId.substr(colon + 1);
    return L"Gmail";
  }
  static const struct {
    const wchar_t* id;
    const wchar_t* name;
  } kFixed[] = {
      {L"notch:info", L"Notch"},        {L"notch:screenshot", L"Capturas"},
      {L"notch:github", L"GitHub"},     {L"notch:update", L"Actualizaciones"},
      {L"notch:meeting", L"Calendario"}, {L"notch:timer", L"Temporizador"},
  };
  for (const auto& f : kFixed)
    if (appId == f.id) return f.name;
  if (StartsWith(appId, L"plugin:")) {
    PluginAppNameFn fn;
    {
      std::lock_guard<std::mutex> lock(g_seamLock);
      fn = g_pluginAppName;
    }
    std::wstring name = fn ? fn(appId) : std::wstring();
    return name.empty() ? std::wstring(kUnnamed) : name;
  }
  auto& cache = CardNames();
  if (auto it = cache.find(appId); it != cache.end()) return it->second;
  std::wstring name = ShellDisplayName(L"", appId);
  size_t bang = appId.find(L'!');
  if (name == kUnnamed && bang != std::wstring::npos) name = ShellDisplayName(L"", appId.substr(0, bang) + L"!App");
  if (name == kUnnamed) {
    std::wstring made = NameFromAumidText(appId);
    if (!made.empty()) name = made;
  }
  cache.emplace(appId, name);
  return name;
}

bool PinnedAppFromPath(const std::wstring& path, PinnedApp& out) {
  out = PinnedApp{};
  out.target = path;
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  std::wstring name = FileNamePart(path);
  if (EndsWithNoCase(path, L".lnk")) {
    ComScope com;
    Microsoft::WRL::ComPtr<IShellLinkW> link;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(link.GetAddressOf()))) &&
        link) {
      Microsoft::WRL::ComPtr<IPersistFile> file;
      if (SUCCEEDED(link.As(&file)) && file) {
        if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
          wchar_t target[MAX_PATH] = {};
          if (SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, 0)) && target[0]) out.exe = Lower(target);
          out.aumid = Lower(Aumids().ShortcutAumid(path, link.Get()));
        }
      }
    }
    name = WithoutExtension(name);
  } else if (EndsWithNoCase(path, L".exe")) {
    out.exe = Lower(path);
    std::wstring description = FileDescription(path);
    name = description.empty() ? WithoutExtension(name) : description;
  }
  out.name = name.empty() ? path : name;
  return true;
}

PinnedApp PinnedAppFromWindow(const AppIdentity& id) {
  PinnedApp p;
  p.exe = Lower(id.exePath);
  p.aumid = Lower(id.aumid);
  p.name = ShellDisplayName(id.exePath, id.aumid);
  if (!p.aumid.empty() && EndsWithNoCase(p.exe, kFrameHostSuffix)) {
    // The hosted process was not found (a suspended app): only its AUMID
    // can start it again.
    p.exe.clear();
    p.target = kAppsFolderPrefix + id.aumid;
    return p;
  }
  std::wstring a = AppsFolderTarget(id.exePath, id.aumid);
  if (p.aumid.empty() || !StartsWith(a, kAppsFolderPrefix)) {
    p.target = id.exePath.empty() ? a : id.exePath;
  } else {
    bool packaged = p.exe.find(L"\\windowsapps\\") != std::wstring::npos || id.exePath.empty();
    p.target = packaged ? a : id.exePath;
  }
  return p;
}

void LaunchAsync(const std::wstring& file, const std::wstring& params, const std::wstring& verb) {
  if (file.empty()) return;
  // The launched program may take the foreground although we hold it.
  AllowSetForegroundWindow(ASFW_ANY);
  ShellExecuteFn exec;
  {
    std::lock_guard<std::mutex> lock(g_seamLock);
    exec = g_shellExecute;
  }
  // ShellExecuteEx may wait for the program or a network path: never on the UI thread.
  // Detached: it owns everything it touches (its copies of the strings and of
  // the seam), so it may outlive the caller and even the shell's windows.
  std::thread([file, params, verb, exec] {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof(sei);
    sei.fMask = SEE_MASK_FLAG_LOG_USAGE;
    sei.lpVerb = verb.empty() ? nullptr : verb.c_str();
    sei.lpFile = file.c_str();
    sei.lpParameters = params.empty() ? nullptr : params.c_str();
    sei.nShow = SW_SHOWNORMAL;
    if (exec)
      exec(&sei);
    else
      ShellExecuteExW(&sei);
    if (SUCCEEDED(hr)) CoUninitialize();
  }).detach();
}

void RevealInExplorer(const std::wstring& path) {
  if (path.empty() || _wcsnicmp(path.c_str(), L"shell:", 6) == 0) return;
  // No file name holds a quotation mark; one here would end the quoted path
  // and hand Explorer switches of the caller's choosing.
  if (path.find(L'"') != std::wstring::npos) return;
  LaunchAsync(L"explorer.exe", L"/select,\"" + path + L"\"", L"");
}

void SendKeyChord(const std::wstring& keys) {
  if (keys.empty()) return;
  std::vector<INPUT> inputs;
  inputs.reserve(keys.size() * 2);
  for (wchar_t k : keys) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = static_cast<WORD>(k);
    inputs.push_back(in);
  }
  for (size_t i = keys.size(); i-- > 0;) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = static_cast<WORD>(keys[i]);
    in.ki.dwFlags = KEYEVENTF_KEYUP;
    inputs.push_back(in);
  }
  SendInputFn send;
  {
    std::lock_guard<std::mutex> lock(g_seamLock);
    send = g_sendInput;
  }
  UINT count = static_cast<UINT>(inputs.size());
  if (send)
    send(count, inputs.data());
  else
    SendInput(count, inputs.data(), sizeof(INPUT));
}

ShellExecuteFn SetShellExecuteForLaunch(ShellExecuteFn fn) {
  std::lock_guard<std::mutex> lock(g_seamLock);
  std::swap(fn, g_shellExecute);
  return fn;
}

ShellExecuteFn ShellExecuteForLaunch() {
  std::lock_guard<std::mutex> lock(g_seamLock);
  if (g_shellExecute) return g_shellExecute;
  return [](SHELLEXECUTEINFOW* sei) { return ShellExecuteExW(sei); };
}

SendInputFn SetSendInputForChords(SendInputFn fn) {
  std::lock_guard<std::mutex> lock(g_seamLock);
  std::swap(fn, g_sendInput);
  return fn;
}

PluginAppNameFn SetPluginAppName(PluginAppNameFn fn) {
  std::lock_guard<std::mutex> lock(g_seamLock);
  std::swap(fn, g_pluginAppName);
  return fn;
}

void ResetAppIdentityCaches() {
  InstalledAumids().clear();
  DisplayNames().clear();
  CardNames().clear();
}
