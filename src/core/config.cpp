#include "core/config.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>

Config g_config;

namespace {
int ReadInt(const wchar_t* section, const wchar_t* key, int def, const std::wstring& path) {
  return static_cast<int>(GetPrivateProfileIntW(section, key, def, path.c_str()));
}
std::wstring ReadString(const wchar_t* section, const wchar_t* key, const std::wstring& def,
                        const std::wstring& path) {
  wchar_t buf[2048];
  GetPrivateProfileStringW(section, key, def.c_str(), buf, 2048, path.c_str());
  return buf;
}
uint8_t Toggle(int v) { return v ? 1 : 0; }
}  // namespace

std::wstring Config::DataDir() {
  wchar_t* roaming = nullptr;
  std::wstring dir;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming)) && roaming)
    dir = roaming;
  CoTaskMemFree(roaming);
  dir += L"\\Quorvane";
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

std::wstring Config::SettingsPath() { return DataDir() + L"\\settings.ini"; }

void Config::Load() {
  const std::wstring path = SettingsPath();
  StartWithWindows = Toggle(ReadInt(L"General", L"StartWithWindows", StartWithWindows, path));
  HideTaskbar = Toggle(ReadInt(L"General", L"HideTaskbar", HideTaskbar, path));
  ShowIntro = Toggle(ReadInt(L"General", L"ShowIntro", ShowIntro, path));
  MissionControlKey = ReadInt(L"General", L"MissionControlKey", MissionControlKey, path);
  AutoUpdate = Toggle(ReadInt(L"General", L"AutoUpdate", AutoUpdate, path));
  Logging = Toggle(ReadInt(L"General", L"Logging", Logging, path));
  TrimMemory = Toggle(ReadInt(L"General", L"TrimMemory", TrimMemory, path));
  DockEnabled = Toggle(ReadInt(L"Dock", L"DockEnabled", DockEnabled, path));
  MinimizeEffect = ReadInt(L"Dock", L"MinimizeEffect", MinimizeEffect, path);
  GenieDuration = ReadInt(L"Dock", L"GenieDuration", GenieDuration, path);
  MenuBarEnabled = Toggle(ReadInt(L"Barra de men\u00fas", L"MenuBarEnabled", MenuBarEnabled, path));
  NotchEnabled = Toggle(ReadInt(L"Notch", L"NotchEnabled", NotchEnabled, path));
  MenuExclude = ReadString(L"General", L"MenuExclude", MenuExclude, path);
  TrayBypass = ReadString(L"General", L"TrayBypass", TrayBypass, path);
  TaskbarState = ReadInt(L"State", L"TaskbarState", TaskbarState, path);
  MinAnimate = ReadInt(L"State", L"MinAnimate", MinAnimate, path);
}

// Saving comes with the full settings file; until then nothing is written, so
// nothing a user set can be lost.
void Config::Save() const { SaveState(); }

void Config::SaveState() const {
  const std::wstring path = SettingsPath();
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  WritePrivateProfileStringW(L"State", L"TaskbarState", std::to_wstring(TaskbarState).c_str(),
                             path.c_str());
  WritePrivateProfileStringW(L"State", L"MinAnimate", std::to_wstring(MinAnimate).c_str(),
                             path.c_str());
}

std::wstring Config::StableDisplayId(const std::wstring& deviceName) { return deviceName; }
