// notch.ini: the notch's own settings file, and the rule store in it (the
// display names remembered per app, the favourite and blocked apps, the
// ignore words). The store keeps nothing in memory: every call reads the file
// anew, so the notch and the settings window always see the same rules.
//
// Sections of notch.ini and who keeps their keys:
//   [AppNames]        lower-case app id = display name          (this store)
//   [Special] Apps    favourite apps, ';'-separated, "slack" when absent
//   [Blocked] Apps    blocked apps, ';'-separated
//   [Ignore]  Words   ignore words, ';'-separated, %XXXX escapes
//   [Sounds], [CustomSounds]                                   (sounds)
//   [Vault] Mode      0 copy, 1 move                            (vault)
//   [Update] Announced                                          (update card)
//   [Google], [GoogleCalendars], [CalendarStatus], [CalendarHint] (Google)
//   [MailOpen]        per lower-case account e-mail            (mail opening)
#pragma once
#include <string>
#include <vector>

#include "config/notch_ini_path.h"

// Lower case without diacritics; a tilde on n stays (año is not ano).
std::wstring FoldText(const std::wstring& text);

// An ignore word as stored: units outside 32..126 and the four characters
// '"', '%', '\'' and ';' become "%XXXX".
std::wstring EscapeIgnoreWord(const std::wstring& word);
// The reverse: "%" and four characters give one unit (hex digits read up to
// the first non-digit); a '%' with fewer than four characters after it stays.
std::wstring UnescapeIgnoreWord(const std::wstring& piece);

// One row of the settings window's app list.
struct AppEntry {
  std::wstring key;
  std::wstring name;
  bool favourite = false;
  bool blocked = false;
};

namespace NotchRules {

// The notch's own cards ("notch:…") and plugin cards ("plugin:…") are named
// by their exact id only: they never stand for, nor are blocked with, a
// Windows app that happens to share their display name.
bool IsInternalId(const std::wstring& appId);

std::wstring AppName(const std::wstring& key);
std::wstring DisplayName(const std::wstring& key);
void SetAppName(const std::wstring& key, const std::wstring& name);
// Writes only when the stored name differs.
void RecordAppName(const std::wstring& key, const std::wstring& name);
// The app first, then every other [AppNames] key with the same lower-cased
// display name, in file order.
std::vector<std::wstring> Aliases(const std::wstring& app);

std::vector<std::wstring> ReadList(const std::wstring& section, const std::wstring& fallback);
std::vector<std::wstring> SpecialApps();
std::vector<std::wstring> BlockedApps();
void WriteList(const std::wstring& section, const std::vector<std::wstring>& list);
void SaveLists(const std::vector<std::wstring>& special, const std::vector<std::wstring>& blocked);
void RemoveExact(std::vector<std::wstring>& list, const std::wstring& text);
bool IsFavourite(const std::wstring& app);
std::vector<std::wstring> BlockedAliases();
void AddToList(const std::wstring& app, bool blocked);
void Unlist(const std::wstring& app);
// 0 none, 1 favourite, 2 blocked; other values only remove.
void SetAppState(const std::wstring& app, int state);
std::vector<AppEntry> ListApps();

std::vector<std::wstring> IgnoreWords();
void SaveIgnoreWords(const std::vector<std::wstring>& words);
// Comma-separated text; a word already listed (compared folded) is skipped.
void AddIgnoreWords(const std::wstring& text);
void RemoveIgnoreWord(const std::wstring& word);

// At start, before the first rule load: notch.ini missing and the former
// noch.ini beside it: copy it (never over an existing file).
void CopyLegacyFile();

}  // namespace NotchRules
