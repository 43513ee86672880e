#include "desktop/startup.h"

#include <windows.h>

#include <cwchar>

#include "config/config.h"
#include "base/log.h"
#include "base/owners.h"
#include "base/util.h"

const wchar_t* const kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    L"{7C3F1A52-4E8B-4D2A-9B61-3A0E5D7C2F19}_is1";

namespace {
const wchar_t* const kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// A REG_SZ value of any length, always terminated; empty when absent.
bool ReadString(HKEY key, const wchar_t* name, std::wstring* out) {
  DWORD bytes = 0;
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
    return false;
  std::wstring buf(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, buf.data(), &bytes) != ERROR_SUCCESS)
    return false;
  buf.resize(wcslen(buf.c_str()));
  *out = buf;
  return true;
}

std::wstring ReadInstallLocation() {
  struct Place {
    HKEY root;
    REGSAM view;
  };
  // The installer may have written either registry view of the machine hive.
  const Place places[] = {{HKEY_CURRENT_USER, 0},
                          {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
                          {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY}};
  for (const Place& p : places) {
    UniqueRegKey key;
    if (RegOpenKeyExW(p.root, kUninstallKey, 0, KEY_QUERY_VALUE | p.view, key.put()) !=
        ERROR_SUCCESS)
      continue;
    std::wstring value;
    bool ok = ReadString(key.get(), L"InstallLocation", &value);
    key.reset();
    if (ok && !value.empty()) {
      while (!value.empty() && (value.back() == L'\\' || value.back() == L'/')) value.pop_back();
      return value;
    }
  }
  return {};
}

std::wstring FolderOf(const std::wstring& path) {
  size_t cut = path.find_last_of(L'\\');
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}
}  // namespace

std::wstring RunValuePath(const std::wstring& value) {
  if (value.empty() || value[0] != L'"') return value;
  size_t end = value.find(L'"', 1);
  return value.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
}

StartupAction DecideStartupEntry(bool enabled, const StartupFacts& f) {
  const std::wstring current = RunValuePath(f.current);
  const bool sameExe = !current.empty() && _wcsicmp(current.c_str(), f.exe.c_str()) == 0;
  const bool isInstalledCopy =
      f.installed.empty() || _wcsicmp(f.installed.c_str(), FolderOf(f.exe).c_str()) == 0;
  if (enabled) {
    if (current.empty() || !f.currentExists || sameExe || isInstalledCopy)
      return StartupAction::Write;
    return StartupAction::Leave;
  }
  return (isInstalledCopy || sameExe) ? StartupAction::Delete : StartupAction::Leave;
}

void UpdateStartupEntry(bool enabled) {
  UniqueRegKey owned;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, owned.put()) !=
      ERROR_SUCCESS)
    return;
  HKEY key = owned.get();
  StartupFacts f;
  f.exe = ExePath();
  f.installed = ReadInstallLocation();
  ReadString(key, L"Quorvane", &f.current);
  std::wstring path = RunValuePath(f.current);
  f.currentExists = !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  switch (DecideStartupEntry(enabled, f)) {
    case StartupAction::Write: {
      std::wstring value = L"\"" + f.exe + L"\"";
      RegSetValueExW(key, L"Quorvane", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
      break;
    }
    case StartupAction::Delete:
      RegDeleteValueW(key, L"Quorvane");
      break;
    case StartupAction::Leave:
      if (enabled) Log(L"startup: entry left to the installed copy (%ls)", path.c_str());
      break;
  }
  RegDeleteValueW(key, L"Brisalunde");
}

namespace {
std::function<bool(int*)> g_getMinAnimate;
std::function<void(int)> g_setMinAnimate;

bool GetMinAnimate(int* value) {
  if (g_getMinAnimate) return g_getMinAnimate(value);
  ANIMATIONINFO ai{};
  ai.cbSize = sizeof(ai);
  if (!SystemParametersInfoW(SPI_GETANIMATION, sizeof(ai), &ai, 0)) return false;
  *value = ai.iMinAnimate;
  return true;
}

void SetMinAnimate(int value) {
  if (g_setMinAnimate) return g_setMinAnimate(value);
  ANIMATIONINFO ai{};
  ai.cbSize = sizeof(ai);
  ai.iMinAnimate = value;
  // For this session only: the user's profile keeps the saved value.
  SystemParametersInfoW(SPI_SETANIMATION, sizeof(ai), &ai, 0);
}
}  // namespace

void SetMinimizeAnimationSeam(std::function<bool(int*)> get, std::function<void(int)> set) {
  g_getMinAnimate = std::move(get);
  g_setMinAnimate = std::move(set);
}

void DisableMinimizeAnimation() {
  int current = 0;
  if (!GetMinAnimate(&current)) return;
  if (g_config.MinAnimate == -1) {
    g_config.MinAnimate = current;
    g_config.SaveState();
  }
  if (current != 0) SetMinAnimate(0);
}

void RestoreMinimizeAnimation() {
  if (g_config.MinAnimate == -1) return;
  SetMinAnimate(g_config.MinAnimate);
  g_config.MinAnimate = -1;
  g_config.SaveState();
}
