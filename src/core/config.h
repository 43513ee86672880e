// User settings: the Config record, loaded from settings.ini in the data folder.
#pragma once
#include <cstdint>
#include <string>

struct Config {
  // General
  uint8_t StartWithWindows = 0;
  uint8_t HideTaskbar = 1;
  uint8_t TrimMemory = 1;
  uint8_t AutoUpdate = 1;
  uint8_t Logging = 1;
  uint8_t ShowIntro = 1;
  int32_t MissionControlKey = 0;
  // Dock
  uint8_t DockEnabled = 1;
  int32_t MinimizeEffect = 0;
  int32_t GenieDuration = 500;
  // Menu bar
  uint8_t MenuBarEnabled = 1;
  uint8_t ShowAppMenus = 1;
  uint8_t UiaMenus = 1;
  uint8_t StandardMenus = 1;
  uint8_t ShowTemps = 1;
  uint8_t ShowTray = 1;
  std::wstring MenuExclude = L"gitextensions.exe";
  std::wstring TrayBypass = L"gitextensions.exe";
  // Notch
  uint8_t NotchEnabled = 1;
  // State
  int32_t TaskbarState = -1;
  int32_t MinAnimate = -1;

  void Load();
  void Save() const;
  void SaveState() const;

  static std::wstring DataDir();
  static std::wstring SettingsPath();
  static std::wstring StableDisplayId(const std::wstring& deviceName);
  // Per-display settings: the global values with that display's overrides put
  // in. Until per-display sets are read this is the global copy.
  static Config ForDisplay(const Config& global, const std::wstring& displayName) {
    (void)displayName;
    return global;
  }
  // Takes the per-display set of the current number of displays; true when it
  // switched to another set.
  bool SwitchScreenSet() { return false; }
};

// The process-wide settings.
extern Config g_config;
