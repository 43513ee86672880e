/*
 * Keeps the notch's per-app rules and ignored words in its ini file. No list is held here between
 * calls: a change reads the lists, edits them and writes them back whole, so two changes must not
 * overlap. App entries are compared in lower case, and keys that share a display name count as one
 * app, so a change made to one key reaches the others through Aliases. Ignored words are stored
 * escaped and compared in folded form. ListApps joins names and lists into the rows for display.
 */
#include "notch/queue/notch_ini.h"

#include <windows.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/ini_file.h"
#include "base/strings.h"
#include "config/config.h"

namespace {

const wchar_t kAppNames[] = L"AppNames";
const wchar_t kSpecial[] = L"Special";
const wchar_t kBlocked[] = L"Blocked";
const wchar_t kIgnore[] = L"Ignore";

bool StartsWith(const std::wstring& s, const wchar_t* prefix) { return s.rfind(prefix, 0) == 0; }

bool Contains(const std::vector<std::wstring>& list, const std::wstring& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Nothing is escaped here: an entry that contains the separator would come back as two, which is
// why ignored words pass through EscapeIgnoreWord first.
std::wstring Join(const std::vector<std::wstring>& list, wchar_t sep) {
  std::wstring out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += sep;
    out += list[i];
  }
  return out;
}

}  // namespace

// Lower-cases and strips accents but keeps the Spanish ñ as a letter of its own: "Camión" becomes
// "camion", while "Año" stays "año" and doesn't equal "ano". If Windows can't decompose the text,
// the lower-case form is returned with its accents.
std::wstring FoldText(const std::wstring& text) {
  std::wstring lower = ToLower(text);
  if (lower.empty()) return lower;
  // The first call only measures. An explicit length is passed, so the count includes no
  // terminator and the string can be resized to exactly n.
  int n = FoldStringW(MAP_COMPOSITE, lower.c_str(), static_cast<int>(lower.size()), nullptr, 0);
  if (n <= 0) return lower;
  std::wstring decomposed(static_cast<size_t>(n), L'\0');
  n = FoldStringW(MAP_COMPOSITE, lower.c_str(), static_cast<int>(lower.size()), decomposed.data(), n);
  if (n <= 0) return lower;
  decomposed.resize(static_cast<size_t>(n));
  std::wstring out;
  out.reserve(decomposed.size());
  for (wchar_t c : decomposed) {
    if (c >= 0x0300 && c <= 0x036F) {
      // Decomposed, ñ is an n followed by the combining tilde U+0303, and the two are joined
      // again. After any other letter the tilde is dropped like the other marks, so "ã" gives "a".
      if (c == 0x0303 && !out.empty() && out.back() == L'n') out.back() = L'\u00F1';
      continue;
    }
    out += c;
  }
  return out;
}

// Leaves printable ASCII as it is, except the list separator, quotes, which the profile functions
// may strip, and the percent sign itself: "a;b" becomes "a%003Bb". Each UTF-16 unit is escaped by
// itself, so an emoji takes two escapes and comes back whole.
std::wstring EscapeIgnoreWord(const std::wstring& word) {
  std::wstring out;
  for (wchar_t c : word) {
    bool plain = c >= 32 && c <= 126 && c != L'"' && c != L'%' && c != L'\'' && c != L';';
    if (plain) {
      out += c;
    } else {
      wchar_t hex[8];
      swprintf(hex, 8, L"%%%04X", static_cast<unsigned>(c));
      out += hex;
    }
  }
  return out;
}

std::wstring UnescapeIgnoreWord(const std::wstring& piece) {
  std::wstring out;
  size_t i = 0;
  while (i < piece.size()) {
    wchar_t c = piece[i];
    // Four characters must follow the percent sign, so the one in "50%" is ordinary text.
    if (c == L'%' && i + 4 < piece.size()) {
      unsigned value = 0;
      for (size_t k = 1; k <= 4; ++k) {
        int d = HexDigit(piece[i + k]);
        if (d < 0) break;
        value = value * 16 + static_cast<unsigned>(d);
      }
      // A value of 0 (no hex digit at all, or %0000) would put a NUL inside
      // the word, and the next save would cut every word after it: such a
      // percent sign stays as it is.
      if (value != 0) {
        out += static_cast<wchar_t>(value);
        i += 5;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

namespace {

// A value as the profile functions hand it back for one key: blanks around
// it trimmed, and a pair of matching quotes around it removed.
std::wstring ProfileValue(std::wstring value) {
  size_t start = value.find_first_not_of(L" \t");
  size_t end = value.find_last_not_of(L" \t");
  value = start == std::wstring::npos ? std::wstring() : value.substr(start, end - start + 1);
  // The size check keeps a value that is a single quote mark from being taken for a pair.
  if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  return value;
}

// Every [AppNames] value by its lower-cased key, read in one call; the first
// of keys that differ only in case wins, as in a look-up of one key.
std::unordered_map<std::wstring, std::wstring> AppNamesByLowerKey() {
  std::unordered_map<std::wstring, std::wstring> names;
  const std::wstring path = NotchIniPath();
  DWORD size = 65536;
  std::wstring buf;
  DWORD got = 0;
  // The buffer doubles from 65 536 characters until the section fits. The limit of 2^26 stops the
  // growth, and what was read by then is used.
  for (;;) {
    buf.assign(size, L'\0');
    got = GetPrivateProfileSectionW(kAppNames, buf.data(), size, path.c_str());
    // A section that does not fit comes back as size - 2.
    if (got + 2 < size || size >= (1u << 26)) break;
    size *= 2;
  }
  size_t at = 0;
  // The block is a run of "key=value" strings, each ended by a NUL, with one more NUL after the
  // last; an empty string therefore marks the end.
  while (at < got && buf[at] != L'\0') {
    size_t len = wcsnlen(buf.data() + at, got - at);
    std::wstring line(buf.data() + at, len);
    at += len + 1;
    size_t eq = line.find(L'=');
    std::wstring key = ProfileValue(line.substr(0, eq));
    if (key.empty()) continue;
    // A line without "=" is kept with an empty name, for which ListApps shows the key. emplace
    // leaves an existing entry alone, which is what makes the first key win.
    names.emplace(ToLower(key), eq == std::wstring::npos ? std::wstring() : ProfileValue(line.substr(eq + 1)));
  }
  return names;
}

}  // namespace

namespace NotchRules {

bool IsInternalId(const std::wstring& appId) {
  std::wstring lower = ToLower(appId);
  return StartsWith(lower, L"notch:") || StartsWith(lower, L"plugin:");
}

std::wstring AppName(const std::wstring& key) {
  if (key.empty()) return L"";
  return ReadIniString(NotchIniPath(), kAppNames, key, L"");
}

std::wstring DisplayName(const std::wstring& key) {
  std::wstring name = AppName(key);
  return name.empty() ? key : name;
}

void SetAppName(const std::wstring& key, const std::wstring& name) {
  if (key.empty() || name.empty()) return;
  WriteIniString(NotchIniPath(), kAppNames, key, name);
}

void RecordAppName(const std::wstring& key, const std::wstring& name) {
  if (key.empty() || name.empty()) return;
  // Saves a write to the file when the name is already the stored one.
  if (AppName(key) == name) return;
  SetAppName(key, name);
}

// The app itself, always first, then the other keys whose display name is the same apart from
// case: if "mail.exe" and "mailapp" are both named "Mail", either one yields both. Internal ids
// are never grouped, and neither is an app without a name or whose name is just its key.
std::vector<std::wstring> Aliases(const std::wstring& app) {
  std::vector<std::wstring> out{app};
  if (IsInternalId(app)) return out;
  std::wstring name = ToLower(AppName(app));
  if (name.empty() || name == app) return out;
  for (const std::wstring& key : IniKeyNames(NotchIniPath(), kAppNames)) {
    if (key == app || IsInternalId(key)) continue;
    if (ToLower(AppName(key)) == name) out.push_back(key);
  }
  return out;
}

// Lower-cases, trims and drops empty pieces: " Slack; ;Teams" gives "slack" and "teams". The empty
// ones have to go, because favourites match as substrings and an empty entry would match every
// app.
std::vector<std::wstring> ReadList(const std::wstring& section, const std::wstring& fallback) {
  std::wstring value = ToLower(ReadIniString(NotchIniPath(), section, L"Apps", fallback));
  std::vector<std::wstring> out;
  for (const std::wstring& piece : SplitString(value, L';')) {
    std::wstring t = TrimWhitespace(piece);
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

std::vector<std::wstring> SpecialApps() { return ReadList(kSpecial, L"slack"); }
std::vector<std::wstring> BlockedApps() { return ReadList(kBlocked, L""); }

void WriteList(const std::wstring& section, const std::vector<std::wstring>& list) {
  WriteIniString(NotchIniPath(), section, L"Apps", Join(list, L';'));
}

void SaveLists(const std::vector<std::wstring>& special, const std::vector<std::wstring>& blocked) {
  WriteList(kSpecial, special);
  WriteList(kBlocked, blocked);
}

void RemoveExact(std::vector<std::wstring>& list, const std::wstring& text) {
  list.erase(std::remove(list.begin(), list.end(), text), list.end());
}

// A favourite entry is a fragment: "slack" marks any id that contains it. Blocked entries, by
// contrast, are compared whole in ListApps.
bool IsFavourite(const std::wstring& app) {
  std::wstring lower = ToLower(app);
  for (const std::wstring& entry : SpecialApps())
    if (lower.find(entry) != std::wstring::npos) return true;
  return false;
}

std::vector<std::wstring> BlockedAliases() {
  std::vector<std::wstring> out;
  for (const std::wstring& entry : BlockedApps()) {
    if (IsInternalId(entry)) continue;
    std::wstring name = ToLower(AppName(entry));
    // "aplicación" is too general a name to block by, since it could catch unrelated apps. A name
    // equal to its entry would add nothing to the blocked list.
    if (name.empty() || name == entry || name == L"aplicaci\u00f3n" || Contains(out, name)) continue;
    out.push_back(name);
  }
  return out;
}

// Each alias leaves both lists before it joins one, so it is never favourite and blocked at once
// and never listed twice.
void AddToList(const std::wstring& app, bool blocked) {
  std::vector<std::wstring> special = SpecialApps(), blockedList = BlockedApps();
  for (const std::wstring& alias : Aliases(app)) {
    RemoveExact(special, alias);
    RemoveExact(blockedList, alias);
    (blocked ? blockedList : special).push_back(alias);
  }
  SaveLists(special, blockedList);
}

void Unlist(const std::wstring& app) {
  std::vector<std::wstring> special = SpecialApps(), blocked = BlockedApps();
  for (const std::wstring& alias : Aliases(app)) {
    RemoveExact(special, alias);
    RemoveExact(blocked, alias);
  }
  SaveLists(special, blocked);
}

// State 1 makes the app a favourite, 2 blocks it, and any other value leaves it in neither list.
void SetAppState(const std::wstring& app, int state) {
  std::vector<std::wstring> special = SpecialApps(), blocked = BlockedApps();
  for (const std::wstring& alias : Aliases(app)) {
    std::wstring lower = ToLower(alias);
    // Goes further than RemoveExact: every fragment that matches the alias has to go, or the app
    // would remain a favourite through it. Removing "slack" this way also ends the mark of other
    // apps it matched.
    special.erase(std::remove_if(special.begin(), special.end(),
                                 [&](const std::wstring& e) { return lower.find(e) != std::wstring::npos; }),
                  special.end());
    RemoveExact(blocked, alias);
    if (state == 1) special.push_back(alias);
    if (state == 2) blocked.push_back(alias);
  }
  SaveLists(special, blocked);
}

// Rows come from the named keys, then from favourite entries found in none of them, then from
// blocked apps not yet present. Keys with one display name merge into the first such row, whose
// key stands for them all.
std::vector<AppEntry> ListApps() {
  // One pass over the file and hashed look-ups: the list is the user's own
  // file, and a key-by-key read of a long [AppNames] grows with its square.
  std::vector<std::wstring> keys = IniKeyNames(NotchIniPath(), kAppNames);
  std::unordered_map<std::wstring, std::wstring> names = AppNamesByLowerKey();
  std::vector<std::wstring> special = SpecialApps(), blocked = BlockedApps();
  std::unordered_set<std::wstring> blockedSet(blocked.begin(), blocked.end());
  for (const std::wstring& s : special) {
    bool found = std::any_of(keys.begin(), keys.end(),
                             [&](const std::wstring& k) { return k.find(s) != std::wstring::npos; });
    if (!found) keys.push_back(s);
  }
  std::unordered_set<std::wstring> present(keys.begin(), keys.end());
  for (const std::wstring& b : blocked)
    if (present.insert(b).second) keys.push_back(b);

  std::vector<AppEntry> result;
  std::vector<std::wstring> lowerNames;
  // The first row of each lower-cased name that may take in later rows.
  std::unordered_map<std::wstring, size_t> absorbers;
  for (const std::wstring& key : keys) {
    AppEntry e;
    e.key = key;
    e.blocked = blockedSet.count(key) != 0;
    // Blocked wins: a blocked row isn't even tested for being a favourite.
    if (!e.blocked) {
      std::wstring lowerKey = ToLower(key);
      e.favourite = std::any_of(special.begin(), special.end(),
                                [&](const std::wstring& s) { return lowerKey.find(s) != std::wstring::npos; });
    }
    auto named = names.find(ToLower(key));
    e.name = named != names.end() && !named->second.empty() ? named->second : key;
    std::wstring lowerName = ToLower(e.name);
    // The notch's own and plugin rows stand for their id alone and never
    // merge with an app of the same name.
    bool internal = IsInternalId(key);
    auto into = internal ? absorbers.end() : absorbers.find(lowerName);
    if (into == absorbers.end()) {
      // Only a row with a real name can take in others. The index stays valid because result only
      // grows until the loop ends.
      if (!internal && e.name != e.key) absorbers.emplace(lowerName, result.size());
      result.push_back(std::move(e));
      lowerNames.push_back(std::move(lowerName));
      continue;
    }
    // The merged row is blocked as soon as one of its keys is, and a favourite if any key is and
    // none is blocked. A favourite "mail.exe" followed by a blocked "mailapp" shows as blocked
    // only.
    AppEntry& r = result[into->second];
    if (r.blocked) {
      r.favourite = false;
    } else {
      r.blocked = e.blocked;
      r.favourite = e.blocked ? false : (r.favourite || e.favourite);
    }
  }
  // Sorted by lower-cased name, each computed once.
  std::vector<size_t> order(result.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable, so rows whose names differ only in case keep the order in which they were found.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lowerNames[a] < lowerNames[b]; });
  std::vector<AppEntry> sorted;
  sorted.reserve(result.size());
  for (size_t i : order) sorted.push_back(std::move(result[i]));
  return sorted;
}

std::vector<std::wstring> IgnoreWords() {
  std::wstring value = ReadIniString(NotchIniPath(), kIgnore, L"Words", L"");
  std::vector<std::wstring> out;
  for (const std::wstring& piece : SplitString(value, L';')) {
    // Unescaped only after the split, so that a semicolon inside a word isn't taken for a
    // separator.
    std::wstring w = TrimWhitespace(UnescapeIgnoreWord(piece));
    if (!w.empty()) out.push_back(w);
  }
  return out;
}

void SaveIgnoreWords(const std::vector<std::wstring>& words) {
  std::vector<std::wstring> escaped;
  for (const std::wstring& w : words) escaped.push_back(EscapeIgnoreWord(w));
  WriteIniString(NotchIniPath(), kIgnore, L"Words", Join(escaped, L';'));
}

// Takes a comma-separated text; line breaks and tabs turn into spaces and don't separate. A word
// already known in folded form is skipped, so "Promoción, promocion" adds only the first, in the
// user's own spelling.
void AddIgnoreWords(const std::wstring& text) {
  std::wstring copy = text;
  for (wchar_t& c : copy)
    if (c == L'\t' || c == L'\n' || c == L'\r') c = L' ';
  std::vector<std::wstring> words = IgnoreWords();
  std::vector<std::wstring> folded;
  for (const std::wstring& w : words) folded.push_back(FoldText(w));
  for (const std::wstring& piece : SplitString(copy, L',')) {
    std::wstring t = TrimWhitespace(piece);
    if (t.empty()) continue;
    std::wstring f = FoldText(t);
    if (Contains(folded, f)) continue;
    words.push_back(t);
    // Recorded at once so that repeats within the same text are caught too.
    folded.push_back(f);
  }
  SaveIgnoreWords(words);
}

// Needs the exact stored spelling; another case or accent removes nothing.
void RemoveIgnoreWord(const std::wstring& word) {
  std::vector<std::wstring> words = IgnoreWords();
  RemoveExact(words, word);
  SaveIgnoreWords(words);
}

// Takes over the settings of a "noch.ini" in the same folder when the current file doesn't exist
// yet; the old file stays in place. It has to run before anything writes the new file, or the old
// rules are no longer picked up.
void CopyLegacyFile() {
  std::wstring path = NotchIniPath();
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return;
  std::wstring legacy = path.substr(0, slash + 1) + L"noch.ini";
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  if (GetFileAttributesW(legacy.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  // TRUE makes the copy fail rather than overwrite a file that has appeared since the check above.
  CopyFileW(legacy.c_str(), path.c_str(), TRUE);
}

}  // namespace NotchRules
