// User settings: the Config record, the option table that loading, saving,
// per-display overrides and the settings window all walk, and settings.ini.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/data_dir.h"

// One pinned dock application.
struct PinnedApp {
  std::wstring target;  // a file path, or "shell:AppsFolder\" + AppUserModelID
  std::wstring args;
  std::wstring exe;     // lower case, may be empty
  std::wstring aumid;   // lower case, may be empty
  std::wstring name;
};

// display id -> (option key -> value); std::map on std::wstring orders by
// the ordinal value of the characters.
using ScreenOverrides = std::map<std::wstring, std::map<std::wstring, int32_t>>;

// No per-display value: the default of every per-display read.
constexpr int32_t kUnsetOverride = INT32_MIN;

// One connected display as the display-id list knows it.
struct DisplayIdEntry {
  std::wstring deviceName;  // \\.\DISPLAYn
  std::wstring devicePath;  // monitor interface path up to, not including, "#{"
  std::wstring id;          // "MON:..."
};

struct Config;

// Kinds of options.
enum OptionType : int32_t { kOptToggle = 0, kOptSlider = 1, kOptChoice = 2, kOptColour = 3 };

// One row of the option table. The texts are static; `field` points into the
// record the table was built for (a uint8_t for toggles, an int32_t
// otherwise), so a table must not outlive its record.
struct OptionDesc {
  const wchar_t* section = nullptr;
  const wchar_t* key = nullptr;
  const wchar_t* label = nullptr;
  int32_t type = kOptToggle;
  void* field = nullptr;
  int32_t min = 0;
  int32_t max = 0;
  int32_t step = 0;
  const wchar_t* choices = nullptr;  // choices only: labels joined by '|'
  const wchar_t* suffix = nullptr;   // sliders only: " px", " ms", " %", " pt"

  // The bound value as a number (toggles 0 or 1).
  int32_t Get() const;
  // Stores v: toggles become 0 or 1, other kinds are clamped to [min, max].
  void Set(int32_t v) const;
  // v brought into range the way Set stores it.
  int32_t Clamp(int32_t v) const;
};

// The 85 options bound to the fields of c, in the order General, Dock,
// "Barra de menús", Notch (14, 23, 23, 25 rows).
std::vector<OptionDesc> BuildOptionTable(Config& c);

struct Config {
  uint8_t StartWithWindows = 0;
  uint8_t HideTaskbar = 1;
  int32_t Theme = 0;
  int32_t Accent = 0;
  int32_t Blur = 1;
  uint8_t TrimMemory = 1;
  uint8_t AutoUpdate = 1;
  uint8_t Logging = 1;
  std::wstring FontFamily;  // empty: the default UI font chain
  uint8_t DockEnabled = 1;
  int32_t IconSize = 48;
  uint8_t Magnification = 1;
  int32_t MagnifiedSize = 80;  // never below IconSize after loading
  int32_t IconSpacing = 8;
  uint8_t Autohide = 0;
  int32_t AutohideDelay = 250;
  int32_t DockMargin = 4;
  int32_t DockOpacity = 100;
  uint8_t ShowIndicators = 1;
  uint8_t ShowLabels = 1;
  uint8_t ShowPreviews = 1;
  uint8_t ShowTrash = 1;
  uint8_t ReserveSpace = 1;
  int32_t MinimizeEffect = 0;
  uint8_t MinimizeToAppIcon = 0;
  int32_t GenieDuration = 500;
  uint8_t BounceOnLaunch = 1;
  uint8_t BounceOnAttention = 1;
  uint8_t ClickActiveMinimizes = 0;
  int32_t MiddleClick = 0;
  uint8_t MinimizedThumbs = 1;
  uint8_t PerMonitorApps = 1;
  uint8_t MenuBarEnabled = 1;
  int32_t MenuBarHeight = 24;
  int32_t MenuBarTop = 0;
  int32_t MenuBarFontSize = 13;
  int32_t MenuBarStyle = 0;
  int32_t MenuBarOpacity = 100;
  uint8_t ShowAppMenus = 1;
  uint8_t UiaMenus = 1;
  uint8_t BoldAppName = 1;
  int32_t LogoStyle = 1;
  uint8_t ShowTemps = 1;
  uint8_t MatchMaximized = 1;
  uint8_t StandardMenus = 1;
  std::wstring MenuExclude = L"gitextensions.exe";  // ';'-separated file names
  std::wstring TrayBypass = L"gitextensions.exe";   // ';'-separated file names
  std::wstring TrayHidden;                          // ';'-separated tray icon keys
  std::vector<std::pair<std::wstring, std::wstring>> Icons;  // (app key, icon path)
  uint8_t ShowTray = 1;
  uint8_t ShowBattery = 1;
  uint8_t ShowNetwork = 1;
  uint8_t ShowVolume = 1;
  uint8_t ShowControlCenter = 1;
  uint8_t ShowIntro = 1;
  int32_t IntroColor = 0;
  int32_t IntroSpeed = 0;
  int32_t IntroTiles = 0;
  int32_t IntroTileColor = 0x0078D4;  // 0xRRGGBB
  int32_t MissionControlKey = 0;
  uint8_t ShowSearch = 1;
  uint8_t ClockDate = 1;
  uint8_t ClockWeekday = 1;
  uint8_t ClockSeconds = 0;
  uint8_t Clock24h = 0;
  uint8_t DoNotDisturb = 0;
  uint8_t NotchSounds = 1;
  uint8_t NotchEnabled = 1;
  int32_t NotchScreens = 0;
  int32_t NotchWidth = 400;
  int32_t NotchTopMargin = 8;
  uint8_t NotchIntro = 1;
  int32_t NotchDropWidth = 50;
  int32_t NotchDropTop = 10;
  int32_t NotchIdle = 2;
  int32_t NotchSpeed = 1;
  int32_t NotchEffects = 0;
  int32_t NotchAlert = 0;
  uint8_t NotchClipboard = 1;
  uint8_t NotchScreenshots = 1;
  uint8_t NotchGithub = 1;
  int32_t NotchShotKey = 0;
  int32_t NotchShotLetter = 0;
  int32_t NotchVideoKey = 0;
  int32_t NotchVideoLetter = 21;
  int32_t NotchScrollKey = 0;
  int32_t NotchScrollLetter = 18;
  uint8_t NotchVault = 1;
  uint8_t NotchHideNative = 1;
  int32_t NotchTint = 0;
  std::vector<PinnedApp> Pinned;  // dock order
  int32_t TaskbarState = -1;      // -1: nothing saved
  int32_t MinAnimate = -1;        // -1: nothing saved
  ScreenOverrides ScreenSets;     // per-display values of the set in use
  int32_t ScreenSetCount = 0;     // display count of that set; 0 before the first load

  // settings.ini in the data folder. The path forms serve tests and tools
  // that keep a settings file elsewhere.
  void Load();
  void Load(const std::wstring& path, int monitorCount);
  void Save() const;
  void Save(const std::wstring& path, int monitorCount) const;
  void SaveState() const;
  void SaveState(const std::wstring& path) const;
  // Everything back to the defaults except Pinned, TaskbarState and
  // MinAnimate. Writes nothing.
  void ResetToDefaults();

  // The data folder (created when missing, no trailing backslash) and the
  // settings file in it.
  static std::wstring DataDir();
  static std::wstring SettingsPath();

  // Custom dock icons.
  std::wstring IconOverride(const std::wstring& appKey) const;
  void SetIconOverride(const std::wstring& appKey, const std::wstring& path);

  // Program lists kept in MenuExclude and TrayBypass (by file name).
  bool IsMenuExcluded(const std::wstring& programPath) const;
  bool IsTrayBypassed(const std::wstring& programPath) const;
  void SetMenuExclude(const std::wstring& programPath, bool add);
  void SetTrayBypass(const std::wstring& programPath, bool add);

  // Tray icon keys kept in TrayHidden.
  bool IsTrayHidden(const std::wstring& trayKey) const;
  void SetTrayHidden(const std::wstring& trayKey, bool hide);

  // The former name of a notch key ("Noch..."), empty for other keys.
  static std::wstring LegacyKey(const std::wstring& key);

  // Per-display settings.
  static bool IsPerScreenKey(const std::wstring& key);
  static int MonitorCount();
  void LoadScreenSets();
  void LoadScreenSets(const std::wstring& path, int monitorCount);
  void SaveScreenSets() const;
  void SaveScreenSets(const std::wstring& path, int monitorCount) const;
  // Saves the set in use and loads the one of the new display count when
  // the count changed; returns whether it did.
  bool SwitchScreenSet();
  bool SwitchScreenSet(const std::wstring& path, int monitorCount);
  // The effective settings of one display.
  static Config ForDisplay(const Config& global, const std::wstring& displayName);

  // Display identity (any thread).
  static std::wstring StableDisplayId(const std::wstring& name);
  static std::vector<DisplayIdEntry> EnumDisplayIds();
};


// The process-wide settings.
extern Config g_config;
