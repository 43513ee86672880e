// Opening mail: the choice strings, the browsers and mail programs read from
// registry roots of the test's own under HKCU, Chromium profiles from a Local
// State fixture, and a real start of a browser played by qvtools.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/strings.h"
#include "base/util.h"
#include "config/notch_ini_path.h"
#include "desktop/app_identity.h"
#include "sources/mail_open.h"
#include "support/test_support.h"

namespace {

using namespace std::string_literals;
using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

// A choice holds four fields split by "|": kind, executable, profile directory and label. An empty
// field keeps its place, so in "B|C:\b.exe||Chrome" field 2 is empty and the label stays at 3. An
// index below zero or past the last field gives an empty string, so callers need not count fields
// first.
TEST(MailOpen, ChoiceFieldsCountFromZero) {
  struct Case {
    const wchar_t* choice;
    int n;
    const wchar_t* field;
  } cases[] = {
      {L"B|C:\\b.exe|Profile 1|Chrome", 0, L"B"},
      {L"B|C:\\b.exe|Profile 1|Chrome", 1, L"C:\\b.exe"},
      {L"B|C:\\b.exe|Profile 1|Chrome", 2, L"Profile 1"},
      {L"B|C:\\b.exe|Profile 1|Chrome", 3, L"Chrome"},
      {L"B|C:\\b.exe|Profile 1|Chrome", 4, L""},
      {L"B|C:\\b.exe||Chrome", 2, L""},
      {L"A|x", 3, L""},
      {L"", 0, L""},
      {L"B|x", -1, L""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChoiceField(c.choice, c.n), c.field) << qvtest::Narrow(c.choice) << " " << c.n;
}

// Both slash kinds end a folder name, and only a dot after the last of them counts: "C:\a.b\noext"
// keeps its whole name. One extension is cut, so "mail.client.exe" becomes "mail.client".
TEST(MailOpen, ExeStemIsTheNameWithoutItsLastExtension) {
  struct Case {
    const wchar_t* path;
    const wchar_t* stem;
  } cases[] = {
      {L"C:\\Program Files\\Mozilla Thunderbird\\thunderbird.exe", L"thunderbird"},
      {L"C:/apps/mail.client.exe", L"mail.client"},
      {L"C:\\a.b\\noext", L"noext"},
      {L"plain.exe", L"plain"},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExeStem(c.path), c.stem) << qvtest::Narrow(c.path);
}

// Leading blanks are skipped, then a quoted path runs to its closing quote, or to the end of the
// text when that quote is missing. The search for ".exe" in unquoted text ignores case, as
// MAIL.EXE shows. A blank command gives an empty path.
TEST(MailOpen, ACommandsExecutable) {
  struct Case {
    const wchar_t* command;
    const wchar_t* exe;
  } cases[] = {
      {L"\"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe\" -- \"%1\"",
       L"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe"},
      {L"   \"C:\\x y\\unterminated.exe", L"C:\\x y\\unterminated.exe"},
      // Unquoted with blanks: cut right after the first ".exe".
      {L"C:\\Program Files\\Mail App\\MAIL.EXE /mailto:%1", L"C:\\Program Files\\Mail App\\MAIL.EXE"},
      // No ".exe": up to the first blank.
      {L"C:\\tools\\browser.com --new %1", L"C:\\tools\\browser.com"},
      {L"C:\\tools\\browser", L"C:\\tools\\browser"},
      {L"", L""},
      {L"   ", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandExecutable(c.command), c.exe) << qvtest::Narrow(c.command);
}

// The label is the fourth field of a choice. When that field is empty, the name comes from the
// executable, so "A|C:\m\thunderbird.exe||" shows "thunderbird". MailAppChoice builds a choice of
// kind A with the profile left empty and writes the file's stem as label.
TEST(MailOpen, LabelsAndHandPickedPrograms) {
  EXPECT_EQ(MailOpenLabel(L""), L"Navegador predeterminado");
  EXPECT_EQ(MailOpenLabel(L"B|C:\\b\\chrome.exe|Profile 1|Chrome \u00b7 Ana"), L"Chrome \u00b7 Ana");
  EXPECT_EQ(MailOpenLabel(L"A|C:\\m\\thunderbird.exe||"), L"thunderbird");
  EXPECT_EQ(MailAppChoice(L"C:\\m\\Outlook Mail.exe"), L"A|C:\\m\\Outlook Mail.exe||Outlook Mail");
}

// The whole file name must match, in either case: "notchrome.exe" ends in "chrome.exe" and still
// gets no folder. An empty result marks a browser without Chromium profiles. The folder is
// relative to the local application data folder, where the profile test further down puts its
// Local State.
TEST(MailOpen, ChromiumBrowsersAreKnownByTheirExecutable) {
  struct Case {
    const wchar_t* exe;
    const wchar_t* folder;
  } cases[] = {
      {L"C:\\Program Files\\Google\\Chrome\\Application\\CHROME.EXE", L"Google\\Chrome\\User Data"},
      {L"C:\\e\\msedge.exe", L"Microsoft\\Edge\\User Data"},
      {L"C:\\b\\brave.exe", L"BraveSoftware\\Brave-Browser\\User Data"},
      {L"C:\\v\\vivaldi.exe", L"Vivaldi\\User Data"},
      {L"C:\\f\\firefox.exe", L""},
      {L"C:\\f\\notchrome.exe", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(ChromiumUserDataFolder(c.exe), c.folder) << qvtest::Narrow(c.exe);
}

// "Profile 3" stands before "Default" in the fixture on purpose: a JSON reader that sorts its keys
// would swap them and fail here. "Casa" has no user_name at all, which must read the same as one
// that adds nothing.
TEST(MailOpen, LocalStateProfilesInFileOrder) {
  const std::string state =
      R"({"profile":{"info_cache":{)"
      R"("Profile 3":{"name":"Trabajo","user_name":"ana@work.com"},)"
      R"("Default":{"name":"Ana","user_name":"Ana"},)"
      R"("Profile 7":{"name":"","user_name":""},)"
      R"("Profile 8":{"name":"Casa"}}}})";
  std::vector<BrowserProfile> p = LocalStateProfiles(state);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].directory, L"Profile 3");
  EXPECT_EQ(p[0].label, L"Trabajo (ana@work.com)");
  EXPECT_EQ(p[1].directory, L"Default");
  EXPECT_EQ(p[1].label, L"Ana") << "name = user_name: no parenthesis";
  EXPECT_EQ(p[2].label, L"Profile 7") << "an empty name shows the key";
  EXPECT_EQ(p[3].label, L"Casa");

  // Unusable input gives an empty list rather than an exception: no text, broken JSON, an array
  // where the object of profiles belongs, and a profile object without info_cache.
  EXPECT_TRUE(LocalStateProfiles("").empty());
  EXPECT_TRUE(LocalStateProfiles("{not json").empty());
  EXPECT_TRUE(LocalStateProfiles(R"({"profile":{"info_cache":[1,2]}})").empty());
  EXPECT_TRUE(LocalStateProfiles(R"({"profile":{}})").empty());
}

// An empty exe in the plan means the default browser, which then gets the address from OpenMail. A
// bad profile costs only the profile switch, while a bad address gives up the chosen browser
// altogether, because the address is the part that must arrive.
TEST(MailOpen, WhatAChoiceStarts) {
  // The escaped plus sign and the part after "#" must come through unchanged. Decoding %2B would
  // turn the account into another one, and losing the fragment would lose the message.
  const std::wstring url = L"https://mail.google.com/mail/?authuser=ana%2Bx@g.com#all/18c";
  struct Case {
    const wchar_t* what;
    std::wstring choice, address;
    std::wstring exe, args;
  } cases[] = {
      {L"default", L"", url, L"", L""},
      {L"browser with profile", L"B|C:\\c\\chrome.exe|Profile 1|Chrome \u00b7 Ana", url, L"C:\\c\\chrome.exe",
       L"--profile-directory=\"Profile 1\" \"" + url + L"\""},
      {L"browser without profile", L"B|C:\\f\\firefox.exe||Firefox", url, L"C:\\f\\firefox.exe",
       L"\"" + url + L"\""},
      {L"mail program: only started", L"A|C:\\m\\mail.exe||Mail", url, L"C:\\m\\mail.exe", L""},
      {L"kind other than B gets no address", L"b|C:\\c\\chrome.exe||x", url, L"C:\\c\\chrome.exe", L""},
      // Outside text that would close its quotes and add switches of its own.
      {L"quote in profile: profile dropped", L"B|C:\\c\\chrome.exe|P\" --evil \"|Chrome", url,
       L"C:\\c\\chrome.exe", L"\"" + url + L"\""},
      {L"control character in profile", L"B|C:\\c\\chrome.exe|P\n1|Chrome", url, L"C:\\c\\chrome.exe",
       L"\"" + url + L"\""},
      {L"quote in address: default browser", L"B|C:\\c\\chrome.exe|Profile 1|Chrome",
       L"https://x/\" --load-extension=C:\\e \"", L"", L""},
      {L"control character in address", L"B|C:\\c\\chrome.exe||Chrome", L"https://x/\ta", L"", L""},
  };
  for (const Case& c : cases) {
    MailLaunch plan = PlanMailLaunch(c.choice, c.address);
    EXPECT_EQ(plan.exe, c.exe) << qvtest::Narrow(c.what);
    EXPECT_EQ(plan.args, c.args) << qvtest::Narrow(c.what);
  }
}

// Two registry roots of the test's own under HKCU and a folder of programs.
class MailClients : public ::testing::Test {
 protected:
  // The tree is deleted first because a run that was killed leaves its keys behind, and they would
  // show up in the lists. The result is not checked, since normally there is nothing to delete.
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kBase);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kBase) + L"\\User").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &user_, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kBase) + L"\\Machine").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &machine_, nullptr),
              ERROR_SUCCESS);
    dir_ = qvtest::NewTempDir(L"mailopen");
    // These are the same handles as user_ and machine_, not duplicates, so they have to stay open
    // until the test has finished with system_.
    system_.userRoot = user_;
    system_.machineRoot = machine_;
    // Only the path is set here. A test that wants profiles creates the folder itself by passing
    // Program a path that begins with "Local\".
    system_.localAppData = dir_ + L"\\Local";
  }
  // GoogleTest runs this even after a failed ASSERT in SetUp, so a handle may still be null. Both
  // are closed before the tree that holds their keys is deleted.
  void TearDown() override {
    if (user_) RegCloseKey(user_);
    if (machine_) RegCloseKey(machine_);
    RegDeleteTreeW(HKEY_CURRENT_USER, kBase);
    qvtest::RemoveTree(dir_);
  }

  // An empty file standing for a program; returns its path.
  std::wstring Program(const std::wstring& relative) {
    std::wstring path = dir_ + L"\\" + relative;
    // Creates each parent folder in turn, since CreateDirectoryW makes one level at a time. For
    // "Google\Chrome\Application\chrome.exe" the prefixes end at Google, then Chrome, then
    // Application. The ++i steps over the backslash just found, without which the search would
    // find it forever. A folder that already exists makes the call fail harmlessly.
    for (size_t i = dir_.size() + 1; (i = path.find(L'\\', i)) != std::wstring::npos; ++i)
      CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    qvtest::WriteFileBytes(path, "MZ");
    return path;
  }
  // Writes the unnamed value of a key, creating the key and its missing parents. It returns void
  // because ASSERT_EQ leaves the function with a plain return.
  static void SetDefault(HKEY root, const std::wstring& path, const std::wstring& value, DWORD type = REG_SZ) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The registry takes the size in bytes and expects the terminating null to be counted: "plain"
    // is 6 characters, so 12 bytes.
    RegSetValueExW(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  // A client under SOFTWARE\Clients\<kind>\<name>: display name (none when
  // empty) and command.
  static void Register(HKEY root, const std::wstring& kind, const std::wstring& name, const std::wstring& display,
                       const std::wstring& command, DWORD type = REG_SZ) {
    std::wstring key = L"SOFTWARE\\Clients\\" + kind + L"\\" + name;
    // Without a display name the client's key still comes into being, as parent of the command key
    // below, but its default value stays unset.
    if (!display.empty()) SetDefault(root, key, display);
    // The type applies to the command alone; the display name is stored as REG_SZ.
    SetDefault(root, key + L"\\shell\\open\\command", command, type);
  }

  static constexpr const wchar_t* kBase = L"Software\\QuorvaneTests\\MailOpen";
  HKEY user_ = nullptr;
  HKEY machine_ = nullptr;
  std::wstring dir_;
  MailOpenSystem system_;
};

// ReadRegString leaves %TEMP% as it is; expansion happens later, when a client's command is read.
// The value under D takes 2001 characters with its null, 4002 bytes, and comes back empty instead
// of cut short.
TEST_F(MailClients, RegistryStringsAreTheDefaultValue) {
  SetDefault(user_, L"A", L"plain");
  SetDefault(user_, L"B", L"%TEMP%\\x", REG_EXPAND_SZ);
  HKEY key = nullptr;
  RegCreateKeyExW(user_, L"C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  DWORD number = 7;
  RegSetValueExW(key, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
  RegCloseKey(key);
  SetDefault(user_, L"D", std::wstring(2000, L'x'));

  EXPECT_EQ(ReadRegString(user_, L"A"), L"plain");
  EXPECT_EQ(ReadRegString(user_, L"B"), L"%TEMP%\\x") << "read as stored";
  EXPECT_EQ(ReadRegString(user_, L"C"), L"") << "not a string";
  EXPECT_EQ(ReadRegString(user_, L"D"), L"") << "longer than 2048 bytes";
  EXPECT_EQ(ReadRegString(user_, L"Missing"), L"");
}

TEST_F(MailClients, BrowsersAreListedOnceWithExistingExecutables) {
  std::wstring chrome = Program(L"Chrome App\\chrome.exe");
  std::wstring firefox = Program(L"Firefox\\firefox.exe");
  std::wstring spaced = Program(L"Spaced Browser\\spaced.exe");
  // Under both roots: the user's entry wins, the machine's is left out.
  Register(user_, L"StartMenuInternet", L"Google Chrome", L"Chrome", L"\"" + chrome + L"\" -- \"%1\"");
  Register(machine_, L"StartMenuInternet", L"Google Chrome", L"Chrome (machine)",
           L"\"" + chrome + L"\"");
  // No display name: the subkey's name.
  Register(machine_, L"StartMenuInternet", L"FIREFOX.EXE", L"", L"\"" + firefox + L"\" -osint -url \"%1\"");
  // Unquoted with blanks.
  Register(machine_, L"StartMenuInternet", L"Spaced", L"Spaced", spaced + L" %1");
  // Gone.
  Register(machine_, L"StartMenuInternet", L"Gone", L"Gone", L"\"" + dir_ + L"\\gone\\gone.exe\"");

  Pairs list = ListRegisteredClients(L"StartMenuInternet", system_);
  // The user's root is listed before the machine's. The two Chrome entries share both subkey name
  // and executable, so this test does not tell which of them marks a duplicate.
  Pairs expected = {{L"Chrome", chrome}, {L"FIREFOX.EXE", firefox}, {L"Spaced", spaced}};
  EXPECT_EQ(list, expected);
  // No client was registered as Mail, so the key is missing under both roots, and that counts as
  // an empty list.
  EXPECT_TRUE(ListRegisteredClients(L"Mail", system_).empty());
}

TEST_F(MailClients, EnvironmentVariablesInCommandsAreExpanded) {
  wchar_t temp[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableW(L"TEMP", temp, MAX_PATH);
  // GetEnvironmentVariableW returns 0 when it fails and the needed size when the buffer is too
  // small, so only a value in between is a length that the cuts below can use.
  ASSERT_TRUE(n > 0 && n < MAX_PATH);
  std::wstring exe = Program(L"Expanded\\mailer.exe");
  ASSERT_EQ(_wcsnicmp(exe.c_str(), temp, n), 0) << "the test folder lies under %TEMP%";
  // The first n characters of the path are replaced by the variable itself, so the command leads
  // back to the same file only if it gets expanded.
  Register(user_, L"Mail", L"Mailer", L"Mailer", L"\"%TEMP%" + exe.substr(n) + L"\" /compose", REG_EXPAND_SZ);
  Pairs list = ListRegisteredClients(L"Mail", system_);
  ASSERT_EQ(list.size(), 1u);
  // The expanded path has the spelling of %TEMP%, which may differ in case from the one the test
  // folder was made with.
  EXPECT_EQ(ToLower(list[0].second), ToLower(exe));
}

TEST_F(MailClients, ChoicesOfferProfilesOnlyWhenThereAreTwo) {
  std::wstring chrome = Program(L"Google\\Chrome\\Application\\chrome.exe");
  std::wstring edge = Program(L"Microsoft\\Edge\\Application\\msedge.exe");
  std::wstring brave = Program(L"Brave\\brave.exe");
  std::wstring mail = Program(L"Mail\\mailer.exe");
  Register(user_, L"StartMenuInternet", L"Chrome", L"Chrome", L"\"" + chrome + L"\"");
  Register(user_, L"StartMenuInternet", L"Edge", L"Edge", L"\"" + edge + L"\"");
  Register(user_, L"StartMenuInternet", L"Brave", L"Brave", L"\"" + brave + L"\"");
  Register(machine_, L"Mail", L"Mailer", L"Mailer", L"\"" + mail + L"\"");
  // Called for the folders it creates; nothing reads the file "x".
  Program(L"Local\\Google\\Chrome\\User Data\\x");
  qvtest::WriteFileBytes(system_.localAppData + L"\\Google\\Chrome\\User Data\\Local State",
                         R"({"profile":{"info_cache":{"Default":{"name":"Ana","user_name":"ana@x.com"},)"
                         R"("Profile 1":{"name":"Work","user_name":"Work"}}}})");
  // Edge has a Local State with a single profile, so its choice carries neither a profile nor the
  // profile's name.
  Program(L"Local\\Microsoft\\Edge\\User Data\\x");
  qvtest::WriteFileBytes(system_.localAppData + L"\\Microsoft\\Edge\\User Data\\Local State",
                         R"({"profile":{"info_cache":{"Default":{"name":"Solo"}}}})");
  // Brave has no Local State: offered once.

  Pairs choices = MailOpenChoices(system_);
  const std::wstring dot = L" \u00b7 ";
  // In the registry's order of the subkeys.
  Pairs expected = {
      {L"B|" + brave + L"||Brave", L"Brave"},
      {L"B|" + chrome + L"|Default|Chrome" + dot + L"Ana (ana@x.com)", L"Chrome" + dot + L"Ana (ana@x.com)"},
      {L"B|" + chrome + L"|Profile 1|Chrome" + dot + L"Work", L"Chrome" + dot + L"Work"},
      {L"B|" + edge + L"||Edge", L"Edge"},
      {L"A|" + mail + L"||Mailer", L"Mailer"},
  };
  // Browsers come before mail programs. Chrome takes two entries, one for each profile, and the
  // name in the label is built like in LocalStateProfiles: "Work" equals its user_name and gets no
  // parenthesis.
  EXPECT_EQ(choices, expected);
}

// notch.ini of the test's own.
class MailChoiceStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = qvtest::NewTempDir(L"mailchoice");
    SetNotchIniPathForTest(dir_ + L"\\notch.ini");
  }
  void TearDown() override {
    // The path is reset before the folder goes, so that later tests do not work on an ini file in
    // a deleted folder.
    SetNotchIniPathForTest(L"");
    qvtest::RemoveTree(dir_);
  }
  std::wstring dir_;
};

TEST_F(MailChoiceStore, KeysAreLowerCasedAndAnEmptyChoiceDeletes) {
  EXPECT_EQ(MailOpenChoice(L"Ana@X.com"), L"");
  SetMailOpenChoice(L"Ana@X.com", L"B|C:\\c\\chrome.exe|Profile 1|Chrome \u00b7 Ana");
  EXPECT_EQ(MailOpenChoice(L"ana@x.com"), L"B|C:\\c\\chrome.exe|Profile 1|Chrome \u00b7 Ana");
  EXPECT_EQ(MailOpenChoice(L"ANA@X.COM"), L"B|C:\\c\\chrome.exe|Profile 1|Chrome \u00b7 Ana");
  EXPECT_EQ(MailOpenChoice(L"bob@x.com"), L"");
  // The file is UTF-16, hence a null byte after each letter. The s suffix keeps those nulls in the
  // searched string; a plain literal would end after the first "a" and match almost anything.
  // Finding the lower-case form proves that the key itself was changed, not just compared without
  // case.
  EXPECT_NE(qvtest::ReadFileBytes(dir_ + L"\\notch.ini").find("a\0n\0a\0@\0x\0.\0c\0o\0m\0=\0"s), std::string::npos);

  // At most 1023 characters come back. The test does not show whether the rest is lost on writing
  // or on reading.
  SetMailOpenChoice(L"ana@x.com", std::wstring(1500, L'y'));
  EXPECT_EQ(MailOpenChoice(L"ana@x.com"), std::wstring(1023, L'y'));

  SetMailOpenChoice(L"ANA@x.com", L"");
  EXPECT_EQ(MailOpenChoice(L"ana@x.com"), L"");
  // Searched without the "=", so that a leftover key is found in whatever form it remains.
  EXPECT_EQ(qvtest::ReadFileBytes(dir_ + L"\\notch.ini").find("a\0n\0a\0@"s), std::string::npos)
      << "the key is gone, not left empty";
}

// What the shell was asked to open, recorded instead of run.
struct ShellRecorder {
  struct Call {
    std::wstring file, params, verb;
    ULONG mask = 0;
  };
  // OpenMail may return before the shell is asked, and the tests poll Count meanwhile, so each
  // access to calls takes this lock.
  std::mutex lock;
  std::vector<Call> calls;
  // Tests change this without the lock, so they must first wait for the earlier calls through
  // Count. The recorder reads it while still holding the lock under which it stored the call, so a
  // call that has been counted has already used the old value.
  BOOL answer = TRUE;
  INT_PTR result = 42;

  // The returned function points back to this recorder, which therefore has to outlive every
  // launch that uses it.
  ShellExecuteFn Fn() {
    return [this](SHELLEXECUTEINFOW* sei) {
      std::lock_guard<std::mutex> hold(lock);
      // The strings are copied because their pointers belong to the caller and may not outlast the
      // call. A null pointer is stored as an empty string, as std::wstring cannot be built from
      // null.
      calls.push_back({sei->lpFile ? sei->lpFile : L"", sei->lpParameters ? sei->lpParameters : L"",
                       sei->lpVerb ? sei->lpVerb : L"", sei->fMask});
      // ShellExecuteExW reports success as a value above 32 here, so 42 stands for a start and 2
      // for a failure.
      sei->hInstApp = reinterpret_cast<HINSTANCE>(answer ? result : 2);
      return answer;
    };
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(lock);
    return calls.size();
  }
  // Returns a copy, since a reference could dangle when a later call makes the vector grow.
  Call At(size_t i) {
    std::lock_guard<std::mutex> hold(lock);
    return calls.at(i);
  }
};

class OpenMailTest : public MailChoiceStore {
 protected:
  void SetUp() override {
    MailChoiceStore::SetUp();
    // With no replacement set, launches go to the real shell, which the first test below needs.
    // The function that was there before is kept for TearDown.
    previous_ = SetShellExecuteForLaunch(nullptr);
  }
  void TearDown() override {
    SetShellExecuteForLaunch(previous_);
    MailChoiceStore::TearDown();
  }
  ShellExecuteFn previous_;
};

const std::wstring kAddress = L"https://mail.google.com/mail/?authuser=ana%2Bx@g.com#all/18c9f0a1b2";

TEST_F(OpenMailTest, StartsTheChosenBrowserWithItsProfile) {
  std::wstring folder = dir_ + L"\\Google\\Chrome\\Application";
  ASSERT_EQ(SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr), ERROR_SUCCESS);
  std::wstring chrome = folder + L"\\chrome.exe";
  ASSERT_TRUE(CopyFileW((qvtest::BinDir() + L"\\qvtools.exe").c_str(), chrome.c_str(), FALSE));
  SetMailOpenChoice(L"ana+x@g.com", L"B|" + chrome + L"|Profile 1|Chrome \u00b7 Ana");

  OpenMail(L"Ana+x@g.com", kAddress);
  const std::wstring args = folder + L"\\chrome.args";
  // The copied qvtools writes its arguments beside itself, in a file named after its executable.
  // OpenMail does not wait for the started program, so the test has to.
  ASSERT_TRUE(qvtest::WaitFor([&] { return qvtest::FileExists(args); }, qvtest::kStartMs));
  // One argument stands on each line. "Profile 1" arrives in one piece and without quotes, which
  // shows that the command line was quoted correctly.
  EXPECT_EQ(qvtest::ReadFileBytes(args), "--profile-directory=Profile 1\n" + WideToUtf8(kAddress) + "\n");
}

TEST_F(OpenMailTest, FallsBackToTheDefaultBrowser) {
  ShellRecorder rec;
  SetShellExecuteForLaunch(rec.Fn());
  std::wstring exe = dir_ + L"\\browser.exe";
  // The file only has to exist, so that OpenMail gets as far as asking the shell; the recorder
  // keeps it from being run.
  qvtest::WriteFileBytes(exe, "MZ");

  // No choice, a gone executable: the address itself, opened.
  SetMailOpenChoice(L"gone@x.com", L"B|" + dir_ + L"\\gone\\chrome.exe|Profile 1|Chrome");
  for (const wchar_t* account : {L"none@x.com", L"gone@x.com"}) {
    // The recorder keeps its calls from one round to the next, so the count before the launch is
    // the index of the call it will add.
    size_t before = rec.Count();
    OpenMail(account, kAddress);
    ASSERT_TRUE(qvtest::WaitFor([&] { return rec.Count() > before; }, 10000)) << qvtest::Narrow(account);
    // The address is the first call recorded for the missing executable too, so the shell was
    // never asked to start that file.
    EXPECT_EQ(rec.At(before).file, kAddress);
    EXPECT_EQ(rec.At(before).verb, L"open");
    EXPECT_EQ(rec.At(before).params, L"");
  }

  // A start the shell refuses: the browser was tried without any dialog,
  // then the address goes to the default browser.
  rec.answer = FALSE;
  SetMailOpenChoice(L"ana@x.com", L"B|" + exe + L"||Browser");
  size_t before = rec.Count();
  OpenMail(L"ana@x.com", kAddress);
  // Two calls are expected: the refused browser at index before, then the address on its own at
  // before + 1.
  ASSERT_TRUE(qvtest::WaitFor([&] { return rec.Count() >= before + 2; }, 10000));
  EXPECT_EQ(rec.At(before).file, exe);
  EXPECT_EQ(rec.At(before).params, L"\"" + kAddress + L"\"");
  EXPECT_TRUE(rec.At(before).mask & SEE_MASK_FLAG_NO_UI);
  EXPECT_EQ(rec.At(before + 1).file, kAddress);

  // A mail program is only started.
  rec.answer = TRUE;
  SetMailOpenChoice(L"ana@x.com", L"A|" + exe + L"||Mail");
  before = rec.Count();
  OpenMail(L"ana@x.com", kAddress);
  ASSERT_TRUE(qvtest::WaitFor([&] { return rec.Count() > before; }, 10000));
  EXPECT_EQ(rec.At(before).file, exe);
  // The address is not handed over, although OpenMail received one: kind A starts the program
  // without arguments.
  EXPECT_EQ(rec.At(before).params, L"");
}

}  // namespace
