/*
 * Turns a mail account's stored choice into a started program and builds the choices that can be
 * stored. Building goes from the registry's client keys to executables that exist, then, for known
 * Chromium browsers, to the profiles in their Local State file, each packed into one text with
 * bars between its fields. Opening goes the other way: the text is read from the ini file under
 * the lower-cased account, split into a program and arguments, and started through the shell on a
 * detached thread. Where no usable program results, or its start is refused, the address is
 * launched with no program named.
 */
#include "sources/mail_open.h"

#include <shlobj.h>

#include "base/file_io.h"
#include "base/ini_file.h"
#include "base/json.h"
#include "base/log.h"
#include "base/owners.h"
#include "base/start_thread.h"
#include "base/strings.h"
#include "base/util.h"
#include "config/notch_ini_path.h"
#include "desktop/app_identity.h"

namespace {

constexpr wchar_t kMailOpenSection[] = L"MailOpen";
// Applied when a stored choice is read back; SetMailOpenChoice writes the text at its full length.
constexpr size_t kChoiceMaxChars = 1023;
constexpr DWORD kRegStringMaxBytes = 2048;
constexpr DWORD kExpandMaxChars = 260;
// "Local State" files are a few hundred kilobytes; anything far beyond is not one.
constexpr size_t kLocalStateMaxBytes = 32u * 1024 * 1024;

// Ties a browser's executable name to the place of its profiles, relative to the local
// application-data folder. The marker is lower case because it is searched in a lower-cased path,
// and its leading backslash keeps "\notchrome.exe" from matching Chrome.
struct ChromiumBrowser {
  const wchar_t* marker;
  const wchar_t* userData;
};
constexpr ChromiumBrowser kChromium[] = {
    {L"\\chrome.exe", L"Google\\Chrome\\User Data"},
    {L"\\msedge.exe", L"Microsoft\\Edge\\User Data"},
    {L"\\brave.exe", L"BraveSoftware\\Brave-Browser\\User Data"},
    {L"\\vivaldi.exe", L"Vivaldi\\User Data"},
};

bool FileExistsAt(const std::wstring& path) {
  if (path.empty()) return false;
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A text that may stand inside one quoted command-line argument: no quotation
// mark (it would end the argument and let the rest add switches) and no
// control character.
bool QuotableArgument(const std::wstring& text) {
  for (wchar_t c : text)
    if (c == L'"' || c < 0x20 || c == 0x7F) return false;
  return true;
}

// Registry commands may hold variables such as %ProgramFiles%. The count returned includes the
// closing null, so 260 still fits and 261 does not; on failure or overflow the unexpanded text is
// kept, and ListUnder then drops it if no such file exists.
std::wstring ExpandOrKeep(const std::wstring& text) {
  wchar_t buffer[kExpandMaxChars];
  DWORD n = ExpandEnvironmentStringsW(text.c_str(), buffer, kExpandMaxChars);
  if (n == 0 || n > kExpandMaxChars) return text;
  return buffer;
}

std::wstring LocalAppDataFolder(const MailOpenSystem& system) {
  if (!system.localAppData.empty()) return system.localAppData;
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) return L"";
  return path;
}

// Appends to a list that both roots share, so the duplicate check also works across them: a
// program registered for the user and for the machine keeps the entry, and the display name, of
// the root listed first.
void ListUnder(HKEY root, const std::wstring& kind, std::vector<std::pair<std::wstring, std::wstring>>& out) {
  if (!root) return;
  const std::wstring base = L"SOFTWARE\\Clients\\" + kind;
  HKEY raw = nullptr;
  if (RegOpenKeyExW(root, base.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) return;
  UniqueRegKey key(raw);
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD nameChars = 256;
    LONG rc = RegEnumKeyExW(key.get(), index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
    // An entry whose name does not fit is passed over; the loop's ++index still moves on, so the
    // enumeration does not stop there.
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) break;
    const std::wstring sub = base + L"\\" + std::wstring(name, nameChars);
    std::wstring exe = CommandExecutable(ReadRegString(root, sub + L"\\shell\\open\\command"));
    if (exe.empty()) continue;
    exe = ExpandOrKeep(exe);
    if (!FileExistsAt(exe)) continue;
    std::wstring display = ReadRegString(root, sub);
    // The key's default value is the display name; without one the key's own name stands in.
    if (display.empty()) display.assign(name, nameChars);
    const std::wstring lower = ToLower(exe);
    bool seen = false;
    for (const auto& [d, e] : out)
      if (ToLower(e) == lower) seen = true;
    if (!seen) out.emplace_back(display, exe);
  }
}

}  // namespace

// Skips n bars and returns the text up to the next one. In "B|C:\b.exe||Edge" field 2 is empty and
// field 3 is "Edge"; an empty field and a missing one look the same to the caller.
std::wstring ChoiceField(const std::wstring& choice, int n) {
  if (n < 0) return L"";
  size_t start = 0;
  for (int i = 0; i < n; ++i) {
    size_t bar = choice.find(L'|', start);
    if (bar == std::wstring::npos) return L"";
    start = bar + 1;
  }
  size_t end = choice.find(L'|', start);
  return choice.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

std::wstring ExeStem(const std::wstring& path) {
  // The folder part goes first, so a dot in a folder name is not taken for the extension:
  // "C:\a.b\mail" gives "mail".
  size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring ReadRegString(HKEY root, const std::wstring& keyPath) {
  if (!root) return L"";
  HKEY raw = nullptr;
  if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return L"";
  UniqueRegKey key(raw);
  // 2048 bytes are 1024 characters; the one extra, zeroed element stays outside what the query may
  // fill.
  wchar_t buffer[kRegStringMaxBytes / sizeof(wchar_t) + 1] = {};
  DWORD type = 0, bytes = kRegStringMaxBytes;
  if (RegQueryValueExW(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) !=
      ERROR_SUCCESS)
    return L"";
  if (type != REG_SZ && type != REG_EXPAND_SZ) return L"";
  // The byte count may include closing nulls, or none if the value was stored without one, so the
  // text is taken by length and trailing nulls are then stripped.
  std::wstring value(buffer, bytes / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return value;
}

std::wstring CommandExecutable(const std::wstring& command) {
  size_t start = command.find_first_not_of(L" \t");
  if (start == std::wstring::npos) return L"";
  if (command[start] == L'"') {
    size_t close = command.find(L'"', start + 1);
    return command.substr(start + 1, close == std::wstring::npos ? std::wstring::npos : close - start - 1);
  }
  std::wstring rest = command.substr(start);
  // Searching for ".exe" before cutting at a blank keeps an unquoted path with blanks whole:
  // "C:\Program Files\M\m.exe -mail" gives "C:\Program Files\M\m.exe". The position found in the
  // lowered copy is used in the original, so both must have the same length.
  size_t exe = ToLower(rest).find(L".exe");
  if (exe != std::wstring::npos) return rest.substr(0, exe + 4);
  return rest.substr(0, rest.find(L' '));
}

std::vector<std::pair<std::wstring, std::wstring>> ListRegisteredClients(const std::wstring& kind,
                                                                         const MailOpenSystem& system) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  ListUnder(system.userRoot, kind, out);
  ListUnder(system.machineRoot, kind, out);
  return out;
}

std::vector<BrowserProfile> LocalStateProfiles(const std::string& bytes) {
  std::vector<BrowserProfile> out;
  JsonValue root;
  if (!ParseJson(bytes, root)) return out;
  const JsonValue* profile = root.Find("profile");
  const JsonValue* cache = profile ? profile->Find("info_cache") : nullptr;
  if (!cache || cache->type != kJsonObject) return out;
  for (const auto& [key, value] : cache->members) {
    BrowserProfile p;
    p.directory = Utf8ToWide(key);
    std::wstring name = Utf8ToWide(value.GetString("name"));
    p.label = name.empty() ? p.directory : name;
    std::wstring user = Utf8ToWide(value.GetString("user_name"));
    // A profile "Work" with user name "ana" is shown as "Work (ana)"; a user name equal to the
    // label is not repeated.
    if (!user.empty() && user != p.label) p.label += L" (" + user + L")";
    out.push_back(std::move(p));
  }
  return out;
}

std::wstring ChromiumUserDataFolder(const std::wstring& exePath) {
  const std::wstring lower = ToLower(exePath);
  for (const ChromiumBrowser& b : kChromium)
    if (lower.find(b.marker) != std::wstring::npos) return b.userData;
  return L"";
}

std::vector<std::pair<std::wstring, std::wstring>> MailOpenChoices(const MailOpenSystem& system) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  const std::wstring dot = L" \u00B7 ";
  for (const auto& [name, exe] : ListRegisteredClients(L"StartMenuInternet", system)) {
    std::vector<BrowserProfile> profiles;
    std::wstring userData = ChromiumUserDataFolder(exe);
    if (!userData.empty()) {
      std::wstring local = LocalAppDataFolder(system);
      if (!local.empty())
        profiles = LocalStateProfiles(
            ReadSmallFile(local + L"\\" + userData + L"\\Local State", kLocalStateMaxBytes).value_or(""));
    }
    // With fewer than two profiles, or a Local State that is missing or does not parse, the
    // browser gets one entry with an empty profile field, and PlanMailLaunch then passes no
    // profile switch.
    if (profiles.size() >= 2) {
      for (const BrowserProfile& p : profiles)
        out.emplace_back(L"B|" + exe + L"|" + p.directory + L"|" + name + dot + p.label, name + dot + p.label);
    } else {
      out.emplace_back(L"B|" + exe + L"||" + name, name);
    }
  }
  for (const auto& [name, exe] : ListRegisteredClients(L"Mail", system))
    out.emplace_back(L"A|" + exe + L"||" + name, name);
  return out;
}

std::wstring MailAppChoice(const std::wstring& exePath) { return L"A|" + exePath + L"||" + ExeStem(exePath); }

std::wstring MailOpenLabel(const std::wstring& choice) {
  if (choice.empty()) return L"Navegador predeterminado";
  std::wstring label = ChoiceField(choice, 3);
  return label.empty() ? ExeStem(ChoiceField(choice, 1)) : label;
}

std::wstring MailOpenChoice(const std::wstring& email) {
  if (email.empty()) return L"";
  // The key is lower-cased here and in SetMailOpenChoice; both must fold it the same way or a
  // stored choice would not be found again.
  std::wstring value = ReadIniString(NotchIniPath(), kMailOpenSection, ToLower(email), L"");
  if (value.size() > kChoiceMaxChars) value.resize(kChoiceMaxChars);
  return value;
}

void SetMailOpenChoice(const std::wstring& email, const std::wstring& choice) {
  if (email.empty()) return;
  if (choice.empty())
    DeleteIniKey(NotchIniPath(), kMailOpenSection, ToLower(email));
  else
    WriteIniString(NotchIniPath(), kMailOpenSection, ToLower(email), choice);
}

MailLaunch PlanMailLaunch(const std::wstring& choice, const std::wstring& address) {
  MailLaunch plan;
  std::wstring kind = ChoiceField(choice, 0);
  plan.exe = ChoiceField(choice, 1);
  // A mail program is started without arguments, so the address is not handed to it. An empty
  // choice also leaves here, with an empty program.
  if (plan.exe.empty() || kind != L"B") return plan;
  // Both texts come from outside (a browser's Local State, a message id):
  // either one could close its quotes and add switches of its own.
  if (!QuotableArgument(address)) return MailLaunch{};
  std::wstring profile = ChoiceField(choice, 2);
  // An unusable profile costs just the switch: the browser still opens the address. An unusable
  // address, above, gives up the whole plan.
  if (!profile.empty() && QuotableArgument(profile)) plan.args = L"--profile-directory=\"" + profile + L"\" ";
  plan.args += L"\"" + address + L"\"";
  return plan;
}

void OpenMail(const std::wstring& account, const std::wstring& address) {
  MailLaunch plan = PlanMailLaunch(MailOpenChoice(account), address);
  // Covers the empty choice as well as a program removed since it was chosen.
  if (!FileExistsAt(plan.exe)) {
    LaunchAsync(address, L"", L"open");
    return;
  }
  // Passes on the right to take the foreground, so the started program's window can come to the
  // front. It is called before the thread starts, while this process is likelier to still hold
  // that right from the user's click.
  AllowSetForegroundWindow(ASFW_ANY);
  // The shell may wait for the program: never on the UI thread. The result is
  // read there, and a refused start opens the address in the default browser.
  bool started = StartDetachedThread(L"mail open", [account, address, plan] {
    HRESULT co = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof(sei);
    // Without it a missing or refused program shows a dialog that waits for a click.
    sei.fMask = SEE_MASK_FLAG_NO_UI;
    sei.lpVerb = L"open";
    sei.lpFile = plan.exe.c_str();
    sei.lpParameters = plan.args.empty() ? nullptr : plan.args.c_str();
    sei.nShow = SW_SHOWNORMAL;
    ShellExecuteForLaunch(&sei);
    // ShellExecuteEx reports through hInstApp: a value above 32 means success, 32 or less is an
    // error code.
    long long result = static_cast<long long>(reinterpret_cast<INT_PTR>(sei.hInstApp));
    Log(L"mail open: %ls with %ls (%lld)", account.c_str(), plan.exe.c_str(), result);
    // Balances a successful CoInitializeEx; a failed one must not be undone.
    if (SUCCEEDED(co)) CoUninitialize();
    if (result <= 32) LaunchAsync(address, L"", L"open");
  });
  if (!started) LaunchAsync(address, L"", L"open");
}
