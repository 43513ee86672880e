#include "sources/google_files.h"

#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <utility>

#include "base/file_io.h"
#include "base/ini_file.h"
#include "base/log.h"
#include "base/strings.h"
#include "base/util.h"
#include "config/notch_ini_path.h"
#include "sources/protected_data.h"

const wchar_t kGoogleTokenFile[] = L"google.token";
const wchar_t kGoogleAccountsFile[] = L"google.accounts";
const wchar_t kGoogleAccountFile[] = L"google.account";
const wchar_t kGoogleCalendarsFile[] = L"google.calendars";

namespace {

const wchar_t kTokenDescription[] = L"Notch Google";
// What each reader takes at most: google.token holds a few hundred accounts
// in this, the two plain copies far more.
constexpr size_t kTokenReadLimit = 65536;
constexpr size_t kAccountsReadLimit = 16384;
constexpr size_t kCalendarsReadLimit = 262144;
constexpr size_t kStatusMaxChars = 127;

const wchar_t kSwitchesSection[] = L"Google";
const wchar_t kCalendarsSection[] = L"GoogleCalendars";
const wchar_t kStatusSection[] = L"CalendarStatus";
const wchar_t kHintSection[] = L"CalendarHint";
constexpr int kAllSwitches = 7;

std::mutex g_callbackLock;
std::function<void()> g_onAccounts;

bool SameEmail(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The pieces between LFs; the empty piece after a final LF is kept (readers
// skip empty lines themselves).
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (;;) {
    size_t lf = text.find('\n', at);
    if (lf == std::string::npos) {
      lines.push_back(text.substr(at));
      return lines;
    }
    lines.push_back(text.substr(at, lf - at));
    at = lf + 1;
  }
}

std::vector<std::string> SplitAll(const std::string& line, char sep) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (;;) {
    size_t cut = line.find(sep, at);
    if (cut == std::string::npos) {
      fields.push_back(line.substr(at));
      return fields;
    }
    fields.push_back(line.substr(at, cut - at));
    at = cut + 1;
  }
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Each listed character becomes a blank.
std::string Blanked(std::string text, const char* chars) {
  for (char& c : text)
    for (const char* p = chars; *p; ++p)
      if (c == *p) c = ' ';
  return text;
}

std::string ReadOrEmpty(const std::wstring& path, size_t limit) {
  std::optional<std::string> bytes = ReadSmallFile(path, limit);
  return bytes ? std::move(*bytes) : std::string();
}

void PostAccountsChanged() {
  std::function<void()> fn;
  {
    std::lock_guard<std::mutex> hold(g_callbackLock);
    fn = g_onAccounts;
  }
  if (fn) PostToUi(std::move(fn));
}

std::wstring CalendarKey(const std::wstring& email, const std::wstring& calendarId) {
  return email + L"|" + calendarId;
}

bool DeleteKeyIfPresent(const wchar_t* section, const std::wstring& key) {
  return DeleteIniKey(NotchIniPath(), section, key);
}

}  // namespace

std::wstring GoogleFilePath(const std::wstring& name, const std::wstring& dataDir) {
  return dataDir + L"\\" + name;
}

// --- Texts ---

Tokens GoogleTokenLine(const GoogleTokenSets& account) {
  Tokens line;
  line.email = account.main.email.empty() ? account.gmail.email : account.main.email;
  line.refresh = account.main.refresh;
  line.gmailRefresh = account.gmail.refresh;
  line.legacyGmail = account.main.legacyGmail;
  return line;
}

GoogleAccountEntry GoogleAccountEntryOf(const Tokens& line) {
  GoogleAccountEntry entry;
  entry.email = line.email;
  entry.calendarConnected = !line.refresh.empty();
  entry.gmailConnected = !line.gmailRefresh.empty() || (!line.refresh.empty() && line.legacyGmail);
  return entry;
}

std::string GoogleTokenText(const std::vector<Tokens>& lines) {
  std::string text = "v3\n";
  for (const Tokens& t : lines) {
    text += WideToUtf8(t.email);
    text += '\t';
    text += t.refresh;
    text += '\t';
    text += t.gmailRefresh;
    text += t.legacyGmail ? "\t1\n" : "\t0\n";
  }
  return text;
}

std::vector<Tokens> ParseGoogleTokenText(const std::string& text) {
  std::vector<Tokens> out;
  if (StartsWith(text, "v3\n")) {
    std::vector<std::string> lines = SplitLines(text.substr(3));
    for (const std::string& line : lines) {
      std::vector<std::string> f = SplitAll(line, '\t');
      if (f.size() < 3 || f[0].empty() || (f[1].empty() && f[2].empty())) continue;
      Tokens t;
      t.email = Utf8ToWide(f[0]);
      t.refresh = f[1];
      t.gmailRefresh = f[2];
      t.legacyGmail = f.size() >= 4 && f[3] == "1";
      out.push_back(std::move(t));
    }
  } else if (StartsWith(text, "v2\n")) {
    std::vector<std::string> lines = SplitLines(text.substr(3));
    for (const std::string& line : lines) {
      size_t tab = line.find('\t');
      if (tab == std::string::npos || tab + 1 >= line.size()) continue;
      Tokens t;
      t.email = Utf8ToWide(line.substr(0, tab));
      t.refresh = line.substr(tab + 1);
      t.legacyGmail = true;
      out.push_back(std::move(t));
    }
  } else if (StartsWith(text, "v1\n")) {
    std::string rest = text.substr(3);
    size_t lf = rest.find('\n');
    if (lf != std::string::npos && lf + 1 < rest.size()) {
      Tokens t;
      t.email = Utf8ToWide(rest.substr(0, lf));
      t.refresh = rest.substr(lf + 1);
      t.legacyGmail = true;
      out.push_back(std::move(t));
    }
  }
  return out;
}

std::string GoogleAccountsText(const std::vector<GoogleAccountEntry>& entries) {
  std::string text;
  for (const GoogleAccountEntry& e : entries) {
    text += WideToUtf8(e.email);
    text += '\t';
    text += e.calendarConnected ? '1' : '0';
    text += ',';
    text += e.gmailConnected ? '1' : '0';
    text += '\n';
  }
  return text;
}

std::vector<GoogleAccountEntry> ParseGoogleAccounts(const std::string& text) {
  std::vector<GoogleAccountEntry> out;
  for (std::string line : SplitLines(text)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.empty()) continue;
    GoogleAccountEntry e;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      e.email = Utf8ToWide(line);
      e.calendarConnected = e.gmailConnected = true;
    } else {
      e.email = Utf8ToWide(line.substr(0, tab));
      std::string flags = line.substr(tab + 1);
      e.calendarConnected = !flags.empty() && flags[0] == '1';
      e.gmailConnected = flags.size() >= 3 && flags[2] == '1';
    }
    out.push_back(std::move(e));
  }
  return out;
}

std::string GoogleCalendarsText(const CalendarsByAccount& calendars) {
  std::string text;
  for (const auto& [account, list] : calendars) {
    const std::string email = WideToUtf8(account);
    for (const CalendarEntry& c : list) {
      text += email;
      text += '\t';
      text += Blanked(WideToUtf8(c.id), "\r\n\t");
      text += '\t';
      text += std::to_string(c.color);
      text += c.primary ? "\t1" : "\t0";
      text += c.selected ? "\t1\t" : "\t0\t";
      text += Blanked(WideToUtf8(c.name), "\r\n");
      text += '\n';
    }
  }
  return text;
}

std::vector<CalendarEntry> ParseGoogleCalendars(const std::string& text, const std::wstring& email) {
  std::vector<CalendarEntry> out;
  for (const std::string& line : SplitLines(text)) {
    std::string f[5];
    size_t at = 0;
    bool whole = true;
    for (std::string& field : f) {
      size_t tab = line.find('\t', at);
      if (tab == std::string::npos) {
        whole = false;
        break;
      }
      field = line.substr(at, tab - at);
      at = tab + 1;
    }
    if (!whole) continue;
    std::wstring account = Utf8ToWide(f[0]);
    if (!SameEmail(account, email)) continue;
    CalendarEntry c;
    c.account = std::move(account);
    c.id = Utf8ToWide(f[1]);
    c.color = static_cast<uint32_t>(std::strtoll(f[2].c_str(), nullptr, 10));
    c.primary = f[3] == "1";
    c.selected = f[4] == "1";
    c.name = Utf8ToWide(line.substr(at));
    out.push_back(std::move(c));
  }
  return out;
}

// --- Files ---

void SetGoogleAccountsCallback(std::function<void()> onAccounts) {
  std::lock_guard<std::mutex> hold(g_callbackLock);
  g_onAccounts = std::move(onAccounts);
}

bool SaveGoogleTokens(const std::vector<GoogleTokenSets>& accounts, const std::wstring& dataDir) {
  std::vector<Tokens> lines;
  std::vector<GoogleAccountEntry> entries;
  for (const GoogleTokenSets& a : accounts) {
    Tokens line = GoogleTokenLine(a);
    if (line.refresh.empty() && line.gmailRefresh.empty()) continue;
    entries.push_back(GoogleAccountEntryOf(line));
    lines.push_back(std::move(line));
  }
  bool ok = false;
  if (lines.empty()) {
    ok = DeleteFileIfPresent(GoogleFilePath(kGoogleTokenFile, dataDir));
    ok = SaveGoogleAccounts({}, dataDir) && ok;
  } else {
    std::string text = GoogleTokenText(lines);
    std::optional<std::string> sealed = ProtectForUser(text, kTokenDescription);
    SecureZeroMemory(text.data(), text.size());
    if (sealed && WriteWholeFile(GoogleFilePath(kGoogleTokenFile, dataDir), *sealed)) {
      ok = SaveGoogleAccounts(entries, dataDir);
    } else {
      Log(L"google: the token file could not be written");
    }
  }
  PostAccountsChanged();
  return ok;
}

bool SaveGoogleAccounts(const std::vector<GoogleAccountEntry>& entries,
                        const std::wstring& dataDir) {
  bool ok = DeleteFileIfPresent(GoogleFilePath(kGoogleAccountFile, dataDir));
  const std::wstring path = GoogleFilePath(kGoogleAccountsFile, dataDir);
  if (entries.empty()) return DeleteFileIfPresent(path) && ok;
  return WriteWholeFile(path, GoogleAccountsText(entries)) && ok;
}

bool SaveGoogleCalendars(const CalendarsByAccount& calendars, const std::wstring& dataDir) {
  const std::wstring path = GoogleFilePath(kGoogleCalendarsFile, dataDir);
  std::string text = GoogleCalendarsText(calendars);
  if (text.empty()) return DeleteFileIfPresent(path);
  return WriteWholeFile(path, text);
}

std::vector<Tokens> LoadGoogleTokens(const std::wstring& dataDir) {
  std::optional<std::string> sealed =
      ReadSmallFile(GoogleFilePath(kGoogleTokenFile, dataDir), kTokenReadLimit);
  if (!sealed || sealed->empty()) return {};
  std::optional<std::string> text = UnprotectForUser(*sealed);
  if (!text) {
    Log(L"google: the token file could not be unprotected");
    return {};
  }
  std::vector<Tokens> tokens = ParseGoogleTokenText(*text);
  SecureZeroMemory(text->data(), text->size());
  return tokens;
}

std::vector<GoogleAccountEntry> ReadGoogleAccountEntries(const std::wstring& dataDir) {
  return ParseGoogleAccounts(
      ReadOrEmpty(GoogleFilePath(kGoogleAccountsFile, dataDir), kAccountsReadLimit));
}

std::vector<std::wstring> ListGoogleAccounts() { return ListGoogleAccounts(DataDir()); }

std::vector<std::wstring> ListGoogleAccounts(const std::wstring& dataDir) {
  std::vector<std::wstring> emails;
  for (GoogleAccountEntry& e : ReadGoogleAccountEntries(dataDir)) emails.push_back(std::move(e.email));
  return emails;
}

uint16_t GoogleAccountFlags(const std::wstring& email, const std::wstring& dataDir) {
  uint16_t flags = 0;
  for (const GoogleAccountEntry& e : ReadGoogleAccountEntries(dataDir))
    if (SameEmail(e.email, email))
      flags = static_cast<uint16_t>((e.calendarConnected ? 1 : 0) | (e.gmailConnected ? 0x100 : 0));
  return flags;
}

std::vector<CalendarEntry> ReadGoogleCalendars(const std::wstring& email,
                                               const std::wstring& dataDir) {
  return ParseGoogleCalendars(
      ReadOrEmpty(GoogleFilePath(kGoogleCalendarsFile, dataDir), kCalendarsReadLimit), email);
}

bool GoogleWantsTasks() { return GoogleWantsTasks(DataDir()); }

bool GoogleWantsTasks(const std::wstring& dataDir) {
  for (const std::wstring& email : ListGoogleAccounts(dataDir))
    if (ReadGoogleSwitches(email).tasks) return true;
  return false;
}

bool GoogleWantsCalendar() { return GoogleWantsCalendar(DataDir()); }

bool GoogleWantsCalendar(const std::wstring& dataDir) {
  for (const std::wstring& email : ListGoogleAccounts(dataDir))
    if (ReadGoogleSwitches(email).calendar) return true;
  return false;
}

// --- notch.ini ---

GoogleSwitches ReadGoogleSwitches(const std::wstring& email) {
  int v = kAllSwitches;
  if (IniKeyAllowed(email)) v = ReadIniInt(NotchIniPath(), kSwitchesSection, email, kAllSwitches);
  GoogleSwitches s;
  s.mail = (v & 1) != 0;
  s.tasks = (v & 2) != 0;
  s.calendar = (v & 4) != 0;
  return s;
}

bool WriteGoogleSwitches(const std::wstring& email, const GoogleSwitches& switches) {
  int v = (switches.mail ? 1 : 0) + (switches.tasks ? 2 : 0) + (switches.calendar ? 4 : 0);
  return WriteIniString(NotchIniPath(), kSwitchesSection, email, std::to_wstring(v));
}

bool DeleteGoogleSwitches(const std::wstring& email) {
  return DeleteKeyIfPresent(kSwitchesSection, email);
}

bool IsCalendarVisible(const std::wstring& email, const std::wstring& calendarId, bool def) {
  const std::wstring key = CalendarKey(email, calendarId);
  if (!IniKeyAllowed(key)) return def;
  return ReadIniInt(NotchIniPath(), kCalendarsSection, key, def ? 1 : 0) != 0;
}

bool SetCalendarVisible(const std::wstring& email, const std::wstring& calendarId, bool shown) {
  return WriteIniString(NotchIniPath(), kCalendarsSection, CalendarKey(email, calendarId),
                        shown ? L"1" : L"0");
}

std::wstring CalendarStatusText(const std::wstring& email) {
  if (!IniKeyAllowed(email)) return {};
  return CutUnits(ReadIniString(NotchIniPath(), kStatusSection, email, L""), kStatusMaxChars);
}

bool WriteCalendarStatus(const std::wstring& email, const std::wstring& status) {
  return WriteIniString(NotchIniPath(), kStatusSection, email, status);
}

bool DeleteCalendarStatus(const std::wstring& email) {
  return DeleteKeyIfPresent(kStatusSection, email);
}

bool CalendarHintShown(const std::wstring& email) {
  if (!IniKeyAllowed(email)) return false;
  return ReadIniString(NotchIniPath(), kHintSection, email, L"") == L"1";
}

bool SetCalendarHintShown(const std::wstring& email) {
  return WriteIniString(NotchIniPath(), kHintSection, email, L"1");
}

bool DeleteCalendarHint(const std::wstring& email) {
  return DeleteKeyIfPresent(kHintSection, email);
}
