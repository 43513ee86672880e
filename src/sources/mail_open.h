// Opening a mail account's message in the way the user chose for it: a
// browser (with one of its profiles) or a mail program, stored per account in
// notch.ini [MailOpen], and the lists the settings window offers.
//
// A choice is "kind|executable|profile directory|label": kind "B" a browser,
// "A" a mail program; the empty choice is the default browser.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// Where the lists are read from. The defaults are the user's own registry and
// local application-data folder; tests point them at keys and folders of
// their own.
struct MailOpenSystem {
  HKEY userRoot = HKEY_CURRENT_USER;
  HKEY machineRoot = HKEY_LOCAL_MACHINE;
  std::wstring localAppData;  // empty: the user's local application-data folder
};

// Opens the address with the account's choice. Called on the UI thread; the
// program is started on a detached thread, and a start the shell refuses
// falls back to the default browser there.
void OpenMail(const std::wstring& account, const std::wstring& address);

// The stored choice of an account (empty when none); an empty choice deletes it.
std::wstring MailOpenChoice(const std::wstring& email);
void SetMailOpenChoice(const std::wstring& email, const std::wstring& choice);

// (choice, label) pairs: every registered browser, once per profile when it
// has two or more, then every registered mail program.
std::vector<std::pair<std::wstring, std::wstring>> MailOpenChoices(const MailOpenSystem& system = {});
// The choice of a mail program picked by hand: "A|" + path + "||" + ExeStem(path).
std::wstring MailAppChoice(const std::wstring& exePath);
// The label to show: "Navegador predeterminado" for the empty choice, else
// field 3, else the executable's stem.
std::wstring MailOpenLabel(const std::wstring& choice);

// (display name, executable) of the clients registered under
// "SOFTWARE\Clients\" + kind ("StartMenuInternet", "Mail"), the user's root
// first; executables that do not exist are skipped, each one listed once.
std::vector<std::pair<std::wstring, std::wstring>> ListRegisteredClients(const std::wstring& kind,
                                                                         const MailOpenSystem& system = {});

// Field n (from 0) of a choice; empty when it has fewer fields.
std::wstring ChoiceField(const std::wstring& choice, int n);
// The file name without its last extension.
std::wstring ExeStem(const std::wstring& path);
// The default value (REG_SZ or REG_EXPAND_SZ, unexpanded, at most 2048 bytes)
// of root\keyPath; empty on any failure.
std::wstring ReadRegString(HKEY root, const std::wstring& keyPath);
// The executable of a shell command line: the quoted text when it starts with
// a quote; else up to and including the first ".exe"; else up to the first blank.
std::wstring CommandExecutable(const std::wstring& command);

// One profile of a Chromium browser: its directory and the label shown.
struct BrowserProfile {
  std::wstring directory;
  std::wstring label;
};
// The profiles of a "Local State" file's "profile"."info_cache", in file
// order; none when the bytes do not parse.
std::vector<BrowserProfile> LocalStateProfiles(const std::string& bytes);
// The user-data folder (under local application data) of a Chromium browser
// known by its executable; empty for any other browser.
std::wstring ChromiumUserDataFolder(const std::wstring& exePath);

// What starting a choice means: the program and its arguments; an empty
// program means the default browser. A profile or an address holding a
// quotation mark or a control character is never put into the arguments.
struct MailLaunch {
  std::wstring exe;
  std::wstring args;
};
MailLaunch PlanMailLaunch(const std::wstring& choice, const std::wstring& address);
