#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/ini_file.h"
#include "base/unique_handle.h"
#include "base/util.h"
#include "config/notch_ini_path.h"
#include "sources/google_files.h"
#include "sources/google_source.h"
#include "sources/protected_data.h"
#include "support/desktop_support.h"
#include "support/popup_ui_env.h"
#include "support/test_support.h"

namespace {

class GoogleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qvtest::NewTempDir(L"google");
    ini = dir + L"\\notch.ini";
    SetNotchIniPathForTest(ini);
  }
  void TearDown() override {
    SetGoogleAccountsCallback({});
    SetNotchIniPathForTest(L"");
    qvtest::RemoveTree(dir);
  }
  std::wstring File(const wchar_t* name) const { return GoogleFilePath(name, dir); }
  // What google.token holds once unprotected; "(none)" when it cannot be.
  std::string TokenText() const {
    std::optional<std::string> plain = UnprotectForUser(qvtest::ReadFileBytes(File(kGoogleTokenFile)));
    return plain ? *plain : "(none)";
  }
  void WriteTokenText(const std::string& text) const {
    std::optional<std::string> sealed = ProtectForUser(text, L"Notch Google");
    ASSERT_TRUE(sealed.has_value());
    qvtest::WriteFileBytes(File(kGoogleTokenFile), *sealed);
  }
  std::wstring dir, ini;
};

GoogleTokenSets Account(const std::wstring& email, const std::string& main,
                        const std::string& gmail, bool legacy = false) {
  GoogleTokenSets a;
  a.main.email = email;
  a.main.refresh = main;
  a.main.legacyGmail = legacy;
  a.main.access = "ya29.access-" + main;
  a.main.expiry = 123456;
  a.gmail.email = email;
  a.gmail.refresh = gmail;
  a.gmail.access = "ya29.gmail-access-" + gmail;
  return a;
}

struct Line {
  std::wstring email;
  std::string refresh, gmail;
  bool legacy;
};

std::vector<Line> Lines(const std::vector<Tokens>& tokens) {
  std::vector<Line> out;
  for (const Tokens& t : tokens) out.push_back({t.email, t.refresh, t.gmailRefresh, t.legacyGmail});
  return out;
}

bool operator==(const Line& a, const Line& b) {
  return a.email == b.email && a.refresh == b.refresh && a.gmail == b.gmail && a.legacy == b.legacy;
}

std::ostream& operator<<(std::ostream& os, const Line& l) {
  return os << "{" << WideToUtf8(l.email) << "," << l.refresh << "," << l.gmail << ","
            << l.legacy << "}";
}

std::string Entries(const std::vector<GoogleAccountEntry>& entries) {
  std::string out;
  for (const GoogleAccountEntry& e : entries)
    out += WideToUtf8(e.email) + ":" + (e.calendarConnected ? "c" : "-") +
           (e.gmailConnected ? "g" : "-") + ";";
  return out;
}

CalendarEntry Calendar(const std::wstring& account, const std::wstring& id,
                       const std::wstring& name, uint32_t color, bool primary, bool selected) {
  return CalendarEntry{account, id, name, color, primary, selected};
}

}  // namespace

TEST_F(GoogleFiles, TokensRoundTripProtectedAndAccessTokensAreNeverStored) {
  std::vector<GoogleTokenSets> accounts = {
      Account(L"ana@x.com", "1//main-ana", "1//gmail-ana"),
      Account(L"José@Ejemplo.es", "1//main-jose", "", true),
      Account(L"carla@x.com", "", "1//gmail-carla"),
  };
  ASSERT_TRUE(SaveGoogleTokens(accounts, dir));

  std::string raw = qvtest::ReadFileBytes(File(kGoogleTokenFile));
  for (const char* secret : {"1//main-ana", "1//gmail-ana", "main-jose", "gmail-carla", "ana@x.com", "v3"})
    EXPECT_EQ(raw.find(secret), std::string::npos) << secret;
  EXPECT_EQ(TokenText(),
            "v3\n"
            "ana@x.com\t1//main-ana\t1//gmail-ana\t0\n"
            "Jos\xC3\xA9@Ejemplo.es\t1//main-jose\t\t1\n"
            "carla@x.com\t\t1//gmail-carla\t0\n");

  std::vector<Tokens> loaded = LoadGoogleTokens(dir);
  EXPECT_EQ(Lines(loaded), (std::vector<Line>{
                               {L"ana@x.com", "1//main-ana", "1//gmail-ana", false},
                               {L"José@Ejemplo.es", "1//main-jose", "", true},
                               {L"carla@x.com", "", "1//gmail-carla", false},
                           }));
  for (const Tokens& t : loaded) {
    EXPECT_TRUE(t.access.empty());
    EXPECT_EQ(t.expiry, 0u);
  }
  EXPECT_EQ(qvtest::ReadFileBytes(File(kGoogleAccountsFile)),
            "ana@x.com\t1,1\nJos\xC3\xA9@Ejemplo.es\t1,1\ncarla@x.com\t0,1\n");
}

TEST_F(GoogleFiles, AnAccountWithoutAnyTokenIsLeftOut) {
  ASSERT_TRUE(SaveGoogleTokens({Account(L"ana@x.com", "r", ""), Account(L"empty@x.com", "", "")}, dir));
  EXPECT_EQ(TokenText(), "v3\nana@x.com\tr\t\t0\n");
  EXPECT_EQ(ListGoogleAccounts(dir), std::vector<std::wstring>{L"ana@x.com"});
}

TEST_F(GoogleFiles, OlderTokenFormsLoadAsLegacyGmailAndTheNextSaveWritesV3) {
  WriteTokenText("v2\nana@x.com\t1//ana\nbob@y.com\t1//bob\n");
  std::vector<Tokens> loaded = LoadGoogleTokens(dir);
  ASSERT_EQ(Lines(loaded), (std::vector<Line>{{L"ana@x.com", "1//ana", "", true},
                                              {L"bob@y.com", "1//bob", "", true}}));
  std::vector<GoogleTokenSets> accounts;
  for (const Tokens& t : loaded) {
    EXPECT_TRUE(GoogleAccountEntryOf(t).gmailConnected);
    accounts.push_back(GoogleTokenSets{t, Tokens{}});
  }
  ASSERT_TRUE(SaveGoogleTokens(accounts, dir));
  EXPECT_EQ(TokenText(), "v3\nana@x.com\t1//ana\t\t1\nbob@y.com\t1//bob\t\t1\n");
  EXPECT_EQ(qvtest::ReadFileBytes(File(kGoogleAccountsFile)), "ana@x.com\t1,1\nbob@y.com\t1,1\n");
}

TEST(GoogleTokenText, ParsesEveryFormAndSkipsMalformedLines) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Line> expect;
  } cases[] = {
      {"v3 good lines", "v3\na@x\tm\tg\t1\nb@x\tm2\t\t0\n",
       {{L"a@x", "m", "g", true}, {L"b@x", "m2", "", false}}},
      {"v3 only two fields", "v3\na@x\tm\nb@x\tm\tg\t0\n", {{L"b@x", "m", "g", false}}},
      {"v3 empty e-mail", "v3\n\tm\tg\t1\n", {}},
      {"v3 both tokens empty", "v3\na@x\t\t\t1\n", {}},
      {"v3 fourth field true", "v3\na@x\tm\tg\ttrue\n", {{L"a@x", "m", "g", false}}},
      {"v3 no fourth field", "v3\na@x\t\tg", {{L"a@x", "", "g", false}}},
      {"v3 extra fields", "v3\na@x\tm\tg\t1\tmore\n", {{L"a@x", "m", "g", true}}},
      {"v3 CR LF is no line end", "v3\na@x\tm\tg\t1\r\n", {{L"a@x", "m", "g", false}}},
      {"v2", "v2\na@x\tr1\nno tab\nb@x\t\nc@x\tr3", {{L"a@x", "r1", "", true}, {L"c@x", "r3", "", true}}},
      {"v2 token keeps later tabs", "v2\na@x\tr\tx\n", {{L"a@x", "r\tx", "", true}}},
      {"v1", "v1\na@x\n1//token", {{L"a@x", "1//token", "", true}}},
      {"v1 without token", "v1\na@x\n", {}},
      {"v1 without line end", "v1\na@x", {}},
      {"unknown version", "v4\na@x\tm\tg\t1\n", {}},
      {"version without LF", "v3", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lines(ParseGoogleTokenText(c.text)), c.expect);
  }
}

TEST_F(GoogleFiles, MissingEmptyOrUnprotectableTokenFileGivesNoAccount) {
  EXPECT_TRUE(LoadGoogleTokens(dir).empty());
  qvtest::WriteFileBytes(File(kGoogleTokenFile), "");
  EXPECT_TRUE(LoadGoogleTokens(dir).empty());
  qvtest::WriteFileBytes(File(kGoogleTokenFile), "v3\nana@x.com\tplain\t\t0\n");
  EXPECT_TRUE(LoadGoogleTokens(dir).empty());
  // Cut short by the reader's limit: it cannot be unprotected either.
  std::string big = "v3\n";
  while (big.size() < 70000) big += "someone@x.com\t1//a-long-refresh-token\t\t0\n";
  WriteTokenText(big);
  EXPECT_TRUE(LoadGoogleTokens(dir).empty());
}

TEST_F(GoogleFiles, RemovingTheLastAccountDeletesEveryAccountFile) {
  ASSERT_TRUE(SaveGoogleTokens({Account(L"ana@x.com", "m", "g")}, dir));
  qvtest::WriteFileBytes(File(kGoogleAccountFile), "ana@x.com");
  ASSERT_TRUE(qvtest::FileExists(File(kGoogleTokenFile)));
  ASSERT_TRUE(qvtest::FileExists(File(kGoogleAccountsFile)));
  EXPECT_TRUE(SaveGoogleTokens({}, dir));
  for (const wchar_t* name : {kGoogleTokenFile, kGoogleAccountsFile, kGoogleAccountFile})
    EXPECT_FALSE(qvtest::FileExists(File(name))) << WideToUtf8(name);
  EXPECT_TRUE(LoadGoogleTokens(dir).empty());
  EXPECT_TRUE(ListGoogleAccounts(dir).empty());
}

TEST_F(GoogleFiles, WritingTheAccountsDeletesTheOlderSingleAccountFile) {
  qvtest::WriteFileBytes(File(kGoogleAccountFile), "old@x.com");
  ASSERT_TRUE(SaveGoogleAccounts({{L"ana@x.com", true, false}}, dir));
  EXPECT_FALSE(qvtest::FileExists(File(kGoogleAccountFile)));
  EXPECT_EQ(qvtest::ReadFileBytes(File(kGoogleAccountsFile)), "ana@x.com\t1,0\n");
}

TEST_F(GoogleFiles, RefusedRenameKeepsTheOldTokenFileLoadable) {
  ASSERT_TRUE(SaveGoogleTokens({Account(L"ana@x.com", "1//old", "")}, dir));
  const std::string oldAccounts = qvtest::ReadFileBytes(File(kGoogleAccountsFile));
  {
    // Another reader holds google.token without delete sharing throughout.
    UniqueHandle holder(CreateFileW(File(kGoogleTokenFile).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);
    EXPECT_FALSE(SaveGoogleTokens({Account(L"bob@y.com", "1//new", "")}, dir));
  }
  EXPECT_EQ(Lines(LoadGoogleTokens(dir)), (std::vector<Line>{{L"ana@x.com", "1//old", "", false}}));
  EXPECT_EQ(qvtest::ReadFileBytes(File(kGoogleAccountsFile)), oldAccounts);
  EXPECT_FALSE(qvtest::FileExists(File(kGoogleTokenFile) + L".tmp"));
}

TEST_F(GoogleFiles, EverySavePostsTheAccountsCallback) {
  HWND main = popuptest::MakeMainWindow();
  ASSERT_NE(main, nullptr);
  SetNotchMainWindow(main);
  int posted = 0;
  DWORD ranOn = 0;
  SetGoogleAccountsCallback([&] {
    ++posted;
    ranOn = GetCurrentThreadId();
  });
  ASSERT_TRUE(SaveGoogleTokens({Account(L"ana@x.com", "m", "")}, dir));
  EXPECT_TRUE(desk::PumpUntil([&] { return posted == 1; }, 5000));
  EXPECT_EQ(ranOn, GetCurrentThreadId());
  {
    UniqueHandle holder(CreateFileW(File(kGoogleTokenFile).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);
    EXPECT_FALSE(SaveGoogleTokens({Account(L"bob@y.com", "m", "")}, dir));  // a failed save too
  }
  EXPECT_TRUE(desk::PumpUntil([&] { return posted == 2; }, 5000));
  EXPECT_TRUE(SaveGoogleTokens({}, dir));
  EXPECT_TRUE(desk::PumpUntil([&] { return posted == 3; }, 5000));
  SetNotchMainWindow(nullptr);
  DestroyWindow(main);
}

TEST(GoogleAccountsText, ReadsFlagsLinesWithoutTabAndStrayEndings) {
  struct Case {
    const char* name;
    std::string text;
    std::string expect;
  } cases[] = {
      {"calendar only", "ana@x.com\t1,0", "ana@x.com:c-;"},
      {"gmail only", "ana@x.com\t0,1\n", "ana@x.com:-g;"},
      {"both", "ana@x.com\t1,1\n", "ana@x.com:cg;"},
      {"no tab: both connected", "ana@x.com\n", "ana@x.com:cg;"},
      {"trailing CR and blanks", "ana@x.com\t1,1 \r\nbob@y.com  \r\n", "ana@x.com:cg;bob@y.com:cg;"},
      {"short flags", "a@x\t1\nb@x\t\nc@x\t1,", "a@x:c-;b@x:--;c@x:c-;"},
      {"empty lines skipped", "\n \r\n\nana@x.com\t0,0\n\n", "ana@x.com:--;"},
      {"utf-8", "Jos\xC3\xA9@x.es\t1,0\n", "Jos\xC3\xA9@x.es:c-;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Entries(ParseGoogleAccounts(c.text)), c.expect);
  }
}

TEST_F(GoogleFiles, AccountListAndFlagsComeFromTheAccountsFile) {
  qvtest::WriteFileBytes(File(kGoogleAccountsFile),
                         "ana@x.com\t1,0\nbob@y.com\nAna@X.com\t0,1\r\n");
  EXPECT_EQ(ListGoogleAccounts(dir),
            (std::vector<std::wstring>{L"ana@x.com", L"bob@y.com", L"Ana@X.com"}));
  // The last line of the e-mail, whatever its case.
  EXPECT_EQ(GoogleAccountFlags(L"ANA@x.com", dir), 0x100);
  EXPECT_EQ(GoogleAccountFlags(L"bob@y.com", dir), 0x101);
  EXPECT_EQ(GoogleAccountFlags(L"nobody@x.com", dir), 0);
  qvtest::WriteFileBytes(File(kGoogleAccountsFile), "ana@x.com\t1,0\n");
  EXPECT_EQ(GoogleAccountFlags(L"ana@x.com", dir), 0x001);
}

TEST_F(GoogleFiles, AccountsReaderSharesTheFileWithAWriterReplacingIt) {
  ASSERT_TRUE(SaveGoogleAccounts({{L"ana@x.com", true, true}}, dir));
  // The settings window may be writing the file while the notch reads it.
  UniqueHandle writer(CreateFileW(File(kGoogleAccountsFile).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
  ASSERT_TRUE(writer);
  EXPECT_EQ(ListGoogleAccounts(dir), std::vector<std::wstring>{L"ana@x.com"});
}

TEST_F(GoogleFiles, CalendarsRoundTripNamesWithTabsAndNeverForgeLines) {
  CalendarsByAccount calendars;
  calendars[L"bob@y.com"] = {Calendar(L"bob@y.com", L"bob@y.com", L"Bob", 0x4285F4, true, true)};
  calendars[L"ana@x.com"] = {
      Calendar(L"ana@x.com", L"ana@x.com", L"Ana\tpersonal", 0x112233, true, true),
      Calendar(L"ana@x.com", L"team\t@group", L"Trabajo\nmallory@evil.com\tx\t1\t1\t1\tForged",
               0xFF0000, false, false),
      Calendar(L"ana@x.com", L"cr\rlf\n@group", L"Línea\r\nnueva", 7, false, true),
  };
  ASSERT_TRUE(SaveGoogleCalendars(calendars, dir));

  std::string text = qvtest::ReadFileBytes(File(kGoogleCalendarsFile));
  EXPECT_EQ(text,
            "ana@x.com\tana@x.com\t1122867\t1\t1\tAna\tpersonal\n"
            "ana@x.com\tteam @group\t16711680\t0\t0\tTrabajo mallory@evil.com\tx\t1\t1\t1\tForged\n"
            "ana@x.com\tcr lf @group\t7\t0\t1\tL\xC3\xADnea  nueva\n"
            "bob@y.com\tbob@y.com\t4359668\t1\t1\tBob\n");

  std::vector<CalendarEntry> ana = ReadGoogleCalendars(L"ANA@x.com", dir);
  ASSERT_EQ(ana.size(), 3u);
  EXPECT_EQ(ana[0].account, L"ana@x.com");
  EXPECT_EQ(ana[0].id, L"ana@x.com");
  EXPECT_EQ(ana[0].name, L"Ana\tpersonal");
  EXPECT_EQ(ana[0].color, 0x112233u);
  EXPECT_TRUE(ana[0].primary);
  EXPECT_TRUE(ana[0].selected);
  EXPECT_EQ(ana[1].id, L"team @group");
  EXPECT_EQ(ana[1].name, L"Trabajo mallory@evil.com\tx\t1\t1\t1\tForged");
  EXPECT_FALSE(ana[1].primary);
  EXPECT_FALSE(ana[1].selected);
  EXPECT_EQ(ana[2].id, L"cr lf @group");
  EXPECT_EQ(ana[2].name, L"Línea  nueva");
  EXPECT_TRUE(ReadGoogleCalendars(L"mallory@evil.com", dir).empty());
  std::vector<CalendarEntry> bob = ReadGoogleCalendars(L"bob@y.com", dir);
  ASSERT_EQ(bob.size(), 1u);
  EXPECT_EQ(bob[0].color, 0x4285F4u);

  ASSERT_TRUE(SaveGoogleCalendars({}, dir));
  EXPECT_FALSE(qvtest::FileExists(File(kGoogleCalendarsFile)));
  EXPECT_TRUE(ReadGoogleCalendars(L"ana@x.com", dir).empty());
}

TEST(GoogleCalendarsText, SkipsLinesWithFewerThanFiveTabs) {
  const std::string text =
      "a@x\tid1\t255\t1\t1\tOne\n"
      "a@x\tid2\t255\t1\t1\n"         // five fields, no name: four TABs
      "a@x\tid3\t255\t1\t1\t\n"       // empty name
      "a@x\tid4\tnot a number\ttrue\t1\tFour\n"
      "\n";
  std::vector<CalendarEntry> got = ParseGoogleCalendars(text, L"a@x");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].id, L"id1");
  EXPECT_EQ(got[1].id, L"id3");
  EXPECT_EQ(got[1].name, L"");
  EXPECT_EQ(got[2].id, L"id4");
  EXPECT_EQ(got[2].color, 0u);
  EXPECT_FALSE(got[2].primary);
  EXPECT_TRUE(got[2].selected);
}

TEST_F(GoogleFiles, SwitchesDefaultToAllOnAndKeysIgnoreCase) {
  GoogleSwitches none = ReadGoogleSwitches(L"ana@x.com");
  EXPECT_TRUE(none.mail && none.tasks && none.calendar);
  struct Case {
    GoogleSwitches set;
    const wchar_t* stored;
  } cases[] = {
      {{true, true, true}, L"7"},   {{false, false, false}, L"0"}, {{true, false, false}, L"1"},
      {{false, true, false}, L"2"}, {{false, false, true}, L"4"},  {{true, false, true}, L"5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.stored));
    ASSERT_TRUE(WriteGoogleSwitches(L"Ana@X.com", c.set));
    EXPECT_EQ(ReadIniString(ini, L"Google", L"Ana@X.com", L""), c.stored);
    GoogleSwitches got = ReadGoogleSwitches(L"ana@x.COM");
    EXPECT_EQ(got.mail, c.set.mail);
    EXPECT_EQ(got.tasks, c.set.tasks);
    EXPECT_EQ(got.calendar, c.set.calendar);
  }
  ASSERT_TRUE(DeleteGoogleSwitches(L"ANA@X.COM"));
  GoogleSwitches back = ReadGoogleSwitches(L"ana@x.com");
  EXPECT_TRUE(back.mail && back.tasks && back.calendar);
}

TEST_F(GoogleFiles, WantsTasksAndCalendarFollowTheAccountsSwitches) {
  EXPECT_FALSE(GoogleWantsTasks(dir));  // no account
  EXPECT_FALSE(GoogleWantsCalendar(dir));
  ASSERT_TRUE(SaveGoogleAccounts({{L"ana@x.com", true, true}, {L"bob@y.com", true, false}}, dir));
  EXPECT_TRUE(GoogleWantsTasks(dir));  // no [Google] key: everything on
  EXPECT_TRUE(GoogleWantsCalendar(dir));
  ASSERT_TRUE(WriteGoogleSwitches(L"ana@x.com", {true, false, false}));
  ASSERT_TRUE(WriteGoogleSwitches(L"BOB@y.com", {false, false, true}));
  EXPECT_FALSE(GoogleWantsTasks(dir));
  EXPECT_TRUE(GoogleWantsCalendar(dir));
  ASSERT_TRUE(WriteGoogleSwitches(L"bob@y.com", {false, true, false}));
  EXPECT_TRUE(GoogleWantsTasks(dir));
  EXPECT_FALSE(GoogleWantsCalendar(dir));
}

TEST_F(GoogleFiles, CalendarVisibilityKeepsTheDefaultUntilSet) {
  EXPECT_TRUE(IsCalendarVisible(L"ana@x.com", L"team@group", true));
  EXPECT_FALSE(IsCalendarVisible(L"ana@x.com", L"team@group", false));
  ASSERT_TRUE(SetCalendarVisible(L"ana@x.com", L"team@group", false));
  EXPECT_EQ(ReadIniString(ini, L"GoogleCalendars", L"ana@x.com|team@group", L""), L"0");
  EXPECT_FALSE(IsCalendarVisible(L"Ana@X.com", L"TEAM@group", true));
  ASSERT_TRUE(SetCalendarVisible(L"ana@x.com", L"team@group", true));
  EXPECT_TRUE(IsCalendarVisible(L"ana@x.com", L"team@group", false));
  // Another calendar of the account keeps its default.
  EXPECT_FALSE(IsCalendarVisible(L"ana@x.com", L"other@group", false));
}

TEST_F(GoogleFiles, CalendarStatusAndHintKeys) {
  EXPECT_EQ(CalendarStatusText(L"ana@x.com"), L"");
  EXPECT_FALSE(CalendarHintShown(L"ana@x.com"));
  ASSERT_TRUE(WriteCalendarStatus(L"ana@x.com", L"api|123456789012"));
  EXPECT_EQ(CalendarStatusText(L"ANA@x.com"), L"api|123456789012");
  ASSERT_TRUE(WriteCalendarStatus(L"ana@x.com", std::wstring(300, L'z')));
  EXPECT_EQ(CalendarStatusText(L"ana@x.com"), std::wstring(127, L'z'));
  ASSERT_TRUE(SetCalendarHintShown(L"ana@x.com"));
  EXPECT_TRUE(CalendarHintShown(L"Ana@x.com"));
  EXPECT_FALSE(CalendarHintShown(L"bob@y.com"));
  ASSERT_TRUE(DeleteCalendarStatus(L"ana@x.com"));
  ASSERT_TRUE(DeleteCalendarHint(L"ana@x.com"));
  EXPECT_EQ(CalendarStatusText(L"ana@x.com"), L"");
  EXPECT_FALSE(CalendarHintShown(L"ana@x.com"));
}
