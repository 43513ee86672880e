// The action rows of the settings pages, built from plain values: what each
// page reads (versions, memory, displays, plugins, accounts, rules, sounds)
// goes in as facts, what its rows do goes in as functions. The window reads
// the facts at each rebuild and binds the functions to the real routines;
// tests feed both directly. Also the small platform-free rules behind the
// rows: the addresses opened, a sound file's stem, the update answer's box,
// the account poll's step and the popups' items.
#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "notch/queue/notch_ini.h"
#include "notch/queue/sounds.h"
#include "plugins/plugins.h"
#include "settings/settings_layout.h"
#include "sources/google_source.h"
#include "ui/menu_item.h"
#include "update/update.h"

// ---- "Acerca de" ----

struct DisplayWorkArea {
  std::wstring label;
  RECT monitor{};
  RECT work{};
};

struct AboutFacts {
  std::wstring version;       // kVersionText
  double workingSetMb = 0;    // the process's working set / 1048576
  double privateMb = 0;       // its private bytes / 1048576
  std::wstring settingsPath;  // settings.ini
  std::vector<DisplayWorkArea> displays;
  std::wstring logPath;
};

struct AboutActions {
  std::function<void()> checkUpdates;
  std::function<void()> openDataFolder;
  std::function<void()> revealLog;
  std::function<void()> reset;
  std::function<void()> restart;
  std::function<void()> quit;
};

void AppendAboutRows(std::vector<SettingsRow>& rows, const AboutFacts& facts, const AboutActions& actions);
// "área útil L,T – R,B (arriba N px, abajo M px reservados)".
std::wstring WorkAreaText(const DisplayWorkArea& d);

// ---- "Plugins" ----

struct PluginActions {
  std::function<void(const std::wstring& id, bool on)> setEnabled;
  std::function<void(const std::wstring& id, const std::wstring& name)> remove;
  std::function<void(bool fromArchive)> install;
  std::function<void()> openFolder;
  std::function<void()> reload;
};

void AppendPluginRows(std::vector<SettingsRow>& rows, const std::vector<Plugins::PluginInfo>& plugins,
                      const PluginActions& actions);

// ---- "General" ----

struct GeneralActions {
  std::function<void()> intro;
  std::function<void(int variant)> farewell;
  std::function<void()> restart;
};

void AppendGeneralActionRows(std::vector<SettingsRow>& rows, const GeneralActions& actions);

// ---- "Barra de menús": the sensors service ----

// Nothing in per-display mode or without the embedded service program.
void AppendSensorRows(std::vector<SettingsRow>& rows, bool perDisplay, bool hasEmbedded, bool installed,
                      const std::function<void(bool installed)>& toggle);

// ---- "Notch" ----

// What one sound row shows and plays.
struct SoundRowFacts {
  std::wstring current;  // the row's own sound; empty for a key without one
  std::wstring caption;  // its label, or "Predeterminado"
  std::wstring playId;   // current, or the category's sound when current is empty
};
// The facts from the sound ids: current, its label (empty current: none) and
// the category's sound.
SoundRowFacts MakeSoundRowFacts(const std::wstring& current, const std::wstring& currentLabel,
                                const std::wstring& categorySound);

struct CalendarFacts {
  std::wstring id;
  std::wstring name;
  bool visible = false;  // IsCalendarVisible with selected-or-primary as default
  SoundRowFacts sound;
};

struct AccountFacts {
  std::wstring email;
  GoogleSwitches switches;
  bool calendarTasks = false;  // low byte of GoogleAccountFlags
  bool gmail = false;          // its high byte
  std::vector<CalendarFacts> calendars;
  std::wstring calendarStatus;
  std::wstring mailChoice;
  std::wstring mailLabel;  // MailOpenLabel of mailChoice
  SoundRowFacts mailSound;
  SoundRowFacts taskSound;
};

struct NotchFacts {
  bool perDisplay = false;
  std::vector<AccountFacts> accounts;
  bool gitHubConnected = false;
  std::vector<AppEntry> apps;
  std::vector<std::wstring> ignoreWords;
  std::array<std::wstring, 10> categoryLabels;
  std::array<SoundRowFacts, 10> categorySounds;
};

struct NotchActions {
  // A sign-in in the notch process, then the account poll: knownCount is the
  // number of accounts to watch, or -1 to count them again.
  std::function<void(bool gmail, int64_t knownCount)> login;
  // The switches written; calendarOn: the calendar switch was just turned on.
  std::function<void(const std::wstring& email, const GoogleSwitches& switches, bool calendarOn)> writeSwitches;
  std::function<void(const std::wstring& email, const std::wstring& calendarId, bool shown)> setCalendarVisible;
  std::function<void(const std::wstring& url)> openUrl;
  std::function<void(const std::wstring& email)> disconnect;
  std::function<void()> openGoogleSteps;
  std::function<void()> openGitHubToken;
  std::function<void()> editGitHubIni;
  std::function<void()> forgetGitHub;
  std::function<void(const std::wstring& key, int state)> setAppState;
  std::function<void()> addIgnoreWords;
  std::function<void(const std::wstring& word)> removeIgnoreWord;
  std::function<void(const std::wstring& email, const std::wstring& current)> chooseMailOpener;
  std::function<void(int cat, const std::wstring& key, const std::wstring& current)> chooseSound;
  std::function<void(const std::wstring& id)> play;
  std::function<void()> addSound;
  std::function<void()> demo;
};

// Nothing in per-display mode.
void AppendNotchActionRows(std::vector<SettingsRow>& rows, const NotchFacts& facts, const NotchActions& actions);
// One sound row: a Button 190 wide with the play button.
void AppendSoundRow(std::vector<SettingsRow>& rows, const std::wstring& label, int cat, const std::wstring& key,
                    const SoundRowFacts& sound, const NotchActions& actions);

// The Google Cloud console's page of the Calendar API; "?project=" and the
// project only when the text after "api|" is 1 to 20 ASCII digits (the status
// comes from a web answer and would reach the shell unencoded).
std::wstring CalendarApiAddress(const std::wstring& status);
// GitHub's page for a new personal access token for the notch.
std::wstring GitHubTokenAddress();
// The chosen path after its last '\' or '/', without its last '.' and what follows.
std::wstring SoundStem(const std::wstring& path);

// ---- The sound and mail-opening popups ----

std::vector<MenuItem> SoundMenuItems(const std::vector<SoundEntry>& sounds, const std::wstring& current,
                                     bool hasKey, const std::function<void(const std::wstring& id)>& pick,
                                     const std::function<void()>& chooseFile);
std::vector<MenuItem> MailOpenerMenuItems(const std::vector<std::pair<std::wstring, std::wstring>>& choices,
                                          const std::wstring& current,
                                          const std::function<void(const std::wstring& choice)>& pick,
                                          const std::function<void()>& pickApp);

// ---- The update check's box ----

struct UpdateAnswer {
  std::wstring text;
  UINT flags = 0;
  bool offerInstall = false;  // Yes starts the installer
};
UpdateAnswer UpdateAnswerFor(bool ok, bool newer, const UpdateInfo& info, const std::wstring& error);

// ---- The account poll (timer 2) ----

struct AccountPollStep {
  bool rebuild = false;  // the accounts changed since the last rebuild
  bool again = false;    // arm the timer for another 3 s
};
AccountPollStep NextAccountPollStep(const std::wstring& fingerprint, const std::wstring& accountsState, uint64_t now,
                                    uint64_t pollUntil, uint64_t count, uint64_t pollCount);
constexpr uint64_t kAccountPollMs = 180000;

// A late answer's owner: the window only while it is still the settings
// window (a closed window's handle may be reused), else none.
HWND OwnerIfStill(HWND owner, HWND settingsWindow);
