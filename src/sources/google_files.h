// The files of the Google accounts in the data folder, and the accounts' keys
// in notch.ini.
//
//   google.token      the refresh tokens, protected for the current Windows
//                     user ("Notch Google"); written only by the worker
//   google.accounts   one line per account: e-mail TAB calendar,gmail flags
//   google.calendars  one line per calendar of every account
//
// google.accounts and google.calendars are plain copies that the settings
// window reads without unprotecting tokens. Every file is written whole
// through a temporary file and a rename, so a reader never meets half of one;
// readers share read, write and delete.
//
// notch.ini (keys are account e-mails, compared without regard to case):
//   [Google]          e-mail = switches (1 mail + 2 tasks + 4 calendar)
//   [GoogleCalendars] e-mail|calendar id = 1 shown, 0 hidden
//   [CalendarStatus]  e-mail = why the calendar list was refused
//   [CalendarHint]    e-mail = 1 once that refusal was explained
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/data_dir.h"
#include "sources/google_switches.h"

// The token set of one sign-in.
struct Tokens {
  std::string refresh;       // UTF-8 refresh token
  std::string access;        // UTF-8 access token, never stored on disk
  uint64_t expiry = 0;       // GetTickCount64 after which access is refreshed
  std::wstring email;        // the account's e-mail
  std::string gmailRefresh;  // a separate Gmail sign-in's refresh token (files only)
  bool legacyGmail = false;  // refresh also carries the Gmail permission
};

// The two sign-ins of one account as the worker keeps them: main for
// Calendar and Tasks (its e-mail is the account's identity), gmail for Gmail.
struct GoogleTokenSets {
  Tokens main;
  Tokens gmail;
};

// One calendar of an account.
struct CalendarEntry {
  std::wstring account;
  std::wstring id;
  std::wstring name;
  uint32_t color = 0;  // 0xRRGGBB
  bool primary = false;
  bool selected = false;
};

// One line of google.accounts.
struct GoogleAccountEntry {
  std::wstring email;
  bool calendarConnected = false;
  bool gmailConnected = false;
};

// The calendars of every account, keyed by the account e-mail.
using CalendarsByAccount = std::map<std::wstring, std::vector<CalendarEntry>>;

extern const wchar_t kGoogleTokenFile[];      // "google.token"
extern const wchar_t kGoogleAccountsFile[];   // "google.accounts"
extern const wchar_t kGoogleAccountFile[];    // "google.account", the older single-account file
extern const wchar_t kGoogleCalendarsFile[];  // "google.calendars"

// dataDir, a backslash and name.
std::wstring GoogleFilePath(const std::wstring& name, const std::wstring& dataDir = DataDir());

// The texts of the files, without touching any file.
//
// The line of google.token for one account: main's e-mail and tokens with
// gmail's refresh token as gmailRefresh.
Tokens GoogleTokenLine(const GoogleTokenSets& account);
// What google.accounts says of a token line: a Calendar and Tasks token;
// Gmail readable (its own token, or the main one with legacyGmail).
GoogleAccountEntry GoogleAccountEntryOf(const Tokens& line);
// "v3" and one line per account: e-mail TAB refresh TAB gmailRefresh TAB 1|0.
std::string GoogleTokenText(const std::vector<Tokens>& lines);
// Reads the "v3", "v2" and "v1" forms; anything else gives no account.
std::vector<Tokens> ParseGoogleTokenText(const std::string& text);
std::string GoogleAccountsText(const std::vector<GoogleAccountEntry>& entries);
std::vector<GoogleAccountEntry> ParseGoogleAccounts(const std::string& text);
// Account by account in key order. CR and LF in a calendar's id or name and
// TAB in its id become blanks: each calendar stays one line of six fields.
std::string GoogleCalendarsText(const CalendarsByAccount& calendars);
// The calendars of the lines whose account equals email without regard to case.
std::vector<CalendarEntry> ParseGoogleCalendars(const std::string& text, const std::wstring& email);

// The function SaveGoogleTokens posts to the UI thread after every save (the
// worker binds the source's onAccounts here); empty: nothing is posted.
void SetGoogleAccountsCallback(std::function<void()> onAccounts);

// Writes google.token and then google.accounts (an account without any
// token is left out); with no account deletes both. A failure to protect or
// write leaves both files as they were and gives false. In every case posts
// the accounts callback.
bool SaveGoogleTokens(const std::vector<GoogleTokenSets>& accounts,
                      const std::wstring& dataDir = DataDir());
// Deletes google.account; writes google.accounts, or deletes it when there is
// no entry.
bool SaveGoogleAccounts(const std::vector<GoogleAccountEntry>& entries,
                        const std::wstring& dataDir = DataDir());
// Writes google.calendars, or deletes it when there is no calendar.
bool SaveGoogleCalendars(const CalendarsByAccount& calendars,
                         const std::wstring& dataDir = DataDir());

// The accounts of google.token; none when it is missing, empty or cannot be
// unprotected. Reads at most 65536 bytes.
std::vector<Tokens> LoadGoogleTokens(const std::wstring& dataDir = DataDir());
std::vector<GoogleAccountEntry> ReadGoogleAccountEntries(const std::wstring& dataDir = DataDir());
// The e-mails of google.accounts in file order.
std::vector<std::wstring> ListGoogleAccounts();
std::vector<std::wstring> ListGoogleAccounts(const std::wstring& dataDir);
// Low byte calendarConnected, high byte gmailConnected, of the last line of
// that e-mail (without regard to case); 0 when there is none.
uint16_t GoogleAccountFlags(const std::wstring& email, const std::wstring& dataDir = DataDir());
std::vector<CalendarEntry> ReadGoogleCalendars(const std::wstring& email,
                                               const std::wstring& dataDir = DataDir());
// Some account of google.accounts has its tasks (calendar) switch on.
bool GoogleWantsTasks();
bool GoogleWantsTasks(const std::wstring& dataDir);
bool GoogleWantsCalendar();
bool GoogleWantsCalendar(const std::wstring& dataDir);

// notch.ini keys of the accounts (NotchIniPath).
GoogleSwitches ReadGoogleSwitches(const std::wstring& email);
bool WriteGoogleSwitches(const std::wstring& email, const GoogleSwitches& switches);
bool DeleteGoogleSwitches(const std::wstring& email);
// [GoogleCalendars]: the stored choice, or def when there is none.
bool IsCalendarVisible(const std::wstring& email, const std::wstring& calendarId, bool def);
bool SetCalendarVisible(const std::wstring& email, const std::wstring& calendarId, bool shown);
// [CalendarStatus]: "api", "api|" and a project number, "scope" or "other";
// at most 127 characters, empty when absent.
std::wstring CalendarStatusText(const std::wstring& email);
bool WriteCalendarStatus(const std::wstring& email, const std::wstring& status);
bool DeleteCalendarStatus(const std::wstring& email);
// [CalendarHint]: the explanation of a refused calendar list was shown once.
bool CalendarHintShown(const std::wstring& email);
bool SetCalendarHintShown(const std::wstring& email);
bool DeleteCalendarHint(const std::wstring& email);
