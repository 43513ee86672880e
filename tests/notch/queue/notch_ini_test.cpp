// The rule store on real notch.ini files in a temporary folder: lists,
// names, aliases, ignore words with their escapes, folding and the legacy
// copy, and the file's encoding.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "notch/queue/notch_ini.h"
#include "support/test_support.h"

namespace {

using Words = std::vector<std::wstring>;

// Points the rule store at a notch.ini inside a new temporary folder. The file itself is not
// created, so a test starts with the defaults until it writes something.
class NotchIni : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qvtest::NewTempDir(L"notchini");
    path = dir + L"\\notch.ini";
    SetNotchIniPathForTest(path);
  }
  void TearDown() override {
    // The store lets go of the path before the folder is deleted, so a later test cannot read or
    // write there.
    SetNotchIniPathForTest(L"");
    qvtest::RemoveTree(dir);
  }
  // Writes straight to the file and past NotchRules, so a test can plant values the store itself
  // would not write. A failed write ends this helper only, not the test.
  void Set(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    ASSERT_TRUE(WriteIniString(path, section, key, value));
  }
  std::wstring Get(const wchar_t* section, const wchar_t* key) {
    return ReadIniString(path, section, key, L"<none>");
  }
  std::wstring dir, path;
};

// The default entry "slack" also covers longer app ids, because a favourite matches as a
// substring: "com.squirrel.slack.slack" contains it and "teams" does not. The fallback depends on
// the key being absent, not on the list being empty.
TEST_F(NotchIni, NoFileGivesSlackAsTheOnlyFavourite) {
  EXPECT_EQ(NotchRules::SpecialApps(), Words{L"slack"});
  EXPECT_TRUE(NotchRules::BlockedApps().empty());
  EXPECT_TRUE(NotchRules::IgnoreWords().empty());
  EXPECT_TRUE(NotchRules::IsFavourite(L"com.squirrel.slack.slack"));
  EXPECT_FALSE(NotchRules::IsFavourite(L"teams"));
  EXPECT_FALSE(qvtest::FileExists(path)) << "reading creates nothing";
  // Once saved, the key exists and the fallback is gone.
  NotchRules::SaveLists({}, {});
  EXPECT_TRUE(NotchRules::SpecialApps().empty());
  EXPECT_EQ(Get(L"Special", L"Apps"), L"");
}

// Cleaning happens on reading. " Slack ; ;Teams" splits at ';' into three pieces, the blank one is
// dropped, and the others are trimmed and lower-cased. Writing joins the entries as given, so
// "A.exe" keeps its capital in the file and comes back as "a.exe".
TEST_F(NotchIni, ListsAreLowerCasedTrimmedAndWithoutEmptyEntries) {
  Set(L"Special", L"Apps", L" Slack ; ;Teams");
  EXPECT_EQ(NotchRules::SpecialApps(), (Words{L"slack", L"teams"}));
  NotchRules::WriteList(L"Blocked", {L"A.exe", L"b"});
  EXPECT_EQ(Get(L"Blocked", L"Apps"), L"A.exe;b") << "written unchanged, ';' only between";
  EXPECT_EQ(NotchRules::BlockedApps(), (Words{L"a.exe", L"b"}));
}

// The presence of notch.ini alone decides whether the copy is made. The first call brings over
// "viejo", the second finds a file and leaves "nuevo" alone, and after the delete the third brings
// "viejo" back. The old file must therefore survive each copy.
TEST_F(NotchIni, LegacyFileCopiedWhenNotchIniIsMissing) {
  std::wstring legacy = dir + L"\\noch.ini";
  ASSERT_TRUE(WriteIniString(legacy, L"Special", L"Apps", L"viejo"));
  NotchRules::CopyLegacyFile();
  EXPECT_EQ(NotchRules::SpecialApps(), Words{L"viejo"});
  // The copy is not made again over an existing notch.ini ...
  NotchRules::WriteList(L"Special", {L"nuevo"});
  NotchRules::CopyLegacyFile();
  EXPECT_EQ(NotchRules::SpecialApps(), Words{L"nuevo"});
  EXPECT_TRUE(qvtest::FileExists(legacy)) << "the old file stays";
  // ... but again once notch.ini was deleted.
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  NotchRules::CopyLegacyFile();
  EXPECT_EQ(NotchRules::SpecialApps(), Words{L"viejo"});
}

// An escape is '%' and four hex digits of one UTF-16 unit. This lets a word hold the list's own
// separator: "a;b" is stored as "a%003Bb" and is not split on reading. "%41" has too few
// characters after the sign and stays as it is.
TEST_F(NotchIni, IgnoreWordEscapes) {
  Set(L"Ignore", L"Words", L"caf%00E9;a%003Bb;%41");
  EXPECT_EQ(NotchRules::IgnoreWords(), (Words{L"caf\u00e9", L"a;b", L"%41"}));
  NotchRules::SaveIgnoreWords({L"caf\u00e9", L"a;b"});
  EXPECT_EQ(Get(L"Ignore", L"Words"), L"caf%00E9;a%003Bb");

  struct Case {
    const wchar_t* word;
    const wchar_t* stored;
  } cases[] = {
      {L"100%", L"100%0025"},
      {L"l'\u00e1rbol", L"l%0027%00E1rbol"},
      {L"\"x\"", L"%0022x%0022"},
      {L"tab\there", L"tab%0009here"},
      {L"\u65e5\u672c", L"%65E5%672C"},
      {L"~ok ", L"~ok "},
  };
  // Each pair is checked both ways, so saving and loading a word gives it back unchanged. The
  // percent sign has to be escaped too, or a typed "%0041" would come back as "A". Quotes are
  // escaped wherever they stand, while "~" and a trailing space are kept.
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeIgnoreWord(c.word), c.stored);
    EXPECT_EQ(UnescapeIgnoreWord(c.stored), c.word);
  }
  // A percent sign that names no character stays as typed rather than
  // becoming a NUL that would cut every later word on the next save.
  EXPECT_EQ(UnescapeIgnoreWord(L"%zzzzx"), L"%zzzzx");
  // Four valid digits, but their value is zero, so the text is left as typed.
  EXPECT_EQ(UnescapeIgnoreWord(L"%0000"), L"%0000");
  // The escape takes up all four characters after '%' even when some are not digits: "41" gives
  // 'A', "zz" is swallowed and "!" remains.
  EXPECT_EQ(UnescapeIgnoreWord(L"%41zz!"), L"A!") << "hex digits up to the first non-digit";
}

// Input is split at commas, trimmed and compared in folded form, while the stored word keeps the
// spelling that came first. "Canción" folds to "cancion" and is a repeat. "año" keeps its ñ when
// folded, so it differs from "ano" and is added. The line break inside "x\ny" becomes a space.
TEST_F(NotchIni, AddingIgnoreWordsSkipsFoldedRepeats) {
  NotchRules::AddIgnoreWords(L"Oferta, OFERTA,\toferta");
  EXPECT_EQ(NotchRules::IgnoreWords(), Words{L"Oferta"});
  NotchRules::SaveIgnoreWords({L"cancion"});
  NotchRules::AddIgnoreWords(L"Canci\u00f3n");
  EXPECT_EQ(NotchRules::IgnoreWords(), Words{L"cancion"});
  NotchRules::SaveIgnoreWords({L"ano"});
  NotchRules::AddIgnoreWords(L"a\u00f1o, , x\ny");
  EXPECT_EQ(NotchRules::IgnoreWords(), (Words{L"ano", L"a\u00f1o", L"x y"}));
  // Removing "ano" must not take "año" with it.
  NotchRules::RemoveIgnoreWord(L"ano");
  EXPECT_EQ(NotchRules::IgnoreWords(), (Words{L"a\u00f1o", L"x y"}));
}

// Folding lower-cases and drops accents, but ñ counts as a letter of its own. An n followed by the
// combining tilde U+0303 gives the same single ñ, so both ways of typing it match. Text without
// case or accents passes through unchanged.
TEST_F(NotchIni, FoldText) {
  struct Case {
    const wchar_t* text;
    const wchar_t* folded;
  } cases[] = {
      {L"Canci\u00f3n", L"cancion"},
      {L"A\u00d1O", L"a\u00f1o"},
      {L"n\u0303", L"\u00f1"},
      {L"\u00c9l\u00e8ve \u00fcber", L"eleve uber"},
      {L"", L""},
      {L"\u65e5\u672c", L"\u65e5\u672c"},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldText(c.text), c.folded);
}

// State 0 removes a favourite by the substring rule, Unlist only exactly.
TEST_F(NotchIni, SetAppStateAgainstUnlist) {
  // The list holds "slack", not this full id, so the exact comparison finds nothing to remove.
  NotchRules::Unlist(L"com.squirrel.slack.slack");
  EXPECT_EQ(NotchRules::SpecialApps(), Words{L"slack"});
  // Here the entry "slack" is found inside the id and goes. The list is then stored as empty, so
  // the default favourite does not return in the steps below.
  NotchRules::SetAppState(L"com.squirrel.slack.slack", 0);
  EXPECT_TRUE(NotchRules::SpecialApps().empty());
  NotchRules::SetAppState(L"teams", 1);
  NotchRules::SetAppState(L"zoom", 2);
  EXPECT_EQ(NotchRules::SpecialApps(), Words{L"teams"});
  EXPECT_EQ(NotchRules::BlockedApps(), Words{L"zoom"});
  // Making an app a favourite also takes it off the blocked list, so it is not on both.
  NotchRules::SetAppState(L"zoom", 1);
  EXPECT_EQ(NotchRules::SpecialApps(), (Words{L"teams", L"zoom"}));
  EXPECT_TRUE(NotchRules::BlockedApps().empty());
  NotchRules::SetAppState(L"teams", 7);
  EXPECT_EQ(NotchRules::SpecialApps(), Words{L"zoom"}) << "other states only remove";
}

// Two keys of one name block together and list as one row.
TEST_F(NotchIni, SameNameAppsBlockTogetherAndListAsOne) {
  Set(L"AppNames", L"a.exe", L"Editor");
  Set(L"AppNames", L"b.exe", L"EDITOR");
  Set(L"AppNames", L"c.exe", L"Otro");
  EXPECT_EQ(NotchRules::Aliases(L"a.exe"), (Words{L"a.exe", L"b.exe"}));
  NotchRules::AddToList(L"a.exe", true);
  EXPECT_EQ(NotchRules::BlockedApps(), (Words{L"a.exe", L"b.exe"}));
  EXPECT_EQ(NotchRules::BlockedAliases(), Words{L"editor"});
  // Three rows for four keys: a.exe and b.exe share one, c.exe has its own, and the default
  // "slack" is added although [AppNames] does not mention it.
  std::vector<AppEntry> rows = NotchRules::ListApps();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, L"Editor");
  EXPECT_TRUE(rows[0].blocked);
  EXPECT_FALSE(rows[0].favourite);
  EXPECT_EQ(rows[1].name, L"Otro");
  EXPECT_EQ(rows[2].key, L"slack") << "the default favourite gets a row of its own";
  EXPECT_TRUE(rows[2].favourite);
  NotchRules::AddToList(L"b.exe", false);
  EXPECT_TRUE(NotchRules::BlockedApps().empty());
  // The key that was asked for comes before its alias, and the default "slack" is now written out
  // as a real entry ahead of them.
  EXPECT_EQ(NotchRules::SpecialApps(), (Words{L"slack", L"b.exe", L"a.exe"}));
}

// A shared name counts as an alias only if it identifies an app. "Aplicación" can belong to
// unrelated programs, and keys starting with "notch:" are the notch's own, so blocking one of them
// must not reach others of the same name.
TEST_F(NotchIni, GenericAndInternalNamesAreNeverAliases) {
  Set(L"AppNames", L"x.exe", L"Aplicaci\u00f3n");
  Set(L"AppNames", L"y.exe", L"Aplicaci\u00f3n");
  Set(L"AppNames", L"contoso.calendar!app", L"Calendario");
  Set(L"AppNames", L"notch:github", L"GitHub");
  Set(L"AppNames", L"github.desktop", L"GitHub");
  NotchRules::WriteList(L"Blocked", {L"x.exe", L"notch:github"});
  EXPECT_TRUE(NotchRules::BlockedAliases().empty()) << "\"Aplicaci\u00f3n\" blocks nothing by name";
  EXPECT_EQ(NotchRules::Aliases(L"notch:github"), Words{L"notch:github"});
  EXPECT_EQ(NotchRules::Aliases(L"github.desktop"), Words{L"github.desktop"});
  NotchRules::AddToList(L"github.desktop", true);
  // Just github.desktop is appended. notch:github was already there from WriteList and is not
  // repeated as an alias.
  EXPECT_EQ(NotchRules::BlockedApps(), (Words{L"x.exe", L"notch:github", L"github.desktop"}));
  int githubRows = 0;
  for (const AppEntry& e : NotchRules::ListApps()) githubRows += e.name == L"GitHub";
  EXPECT_EQ(githubRows, 2) << "the notch's own GitHub cards keep a row of their own";
}

// notch.ini as a person or another tool may leave it: blanks around '=',
// quoted values, keys that differ only in case, a line without '=' (no key
// at all to the profile functions).
void WriteRawIni(const std::wstring& path, const std::wstring& text) {
  // The FF FE mark makes the profile functions read the file as UTF-16. The explicit length keeps
  // the string at exactly those two bytes.
  std::string bytes("\xFF\xFE", 2);
  // Low byte first, to match the mark.
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  qvtest::WriteFileBytes(path, bytes);
}

// A comparable copy of the four AppEntry fields the list tests check, so that whole lists can be
// compared in one step.
struct Row {
  std::wstring key, name;
  bool favourite, blocked;
  bool operator==(const Row& o) const {
    return key == o.key && name == o.name && favourite == o.favourite && blocked == o.blocked;
  }
};
std::vector<Row> Rows(const std::vector<AppEntry>& entries) {
  std::vector<Row> rows;
  for (const AppEntry& e : entries) rows.push_back({e.key, e.name, e.favourite, e.blocked});
  return rows;
}
// GoogleTest finds this by argument lookup and uses it to print rows in a failure message, so it
// has to stay in Row's namespace. The two flags print as digits: "|10" is a favourite that is not
// blocked.
void PrintTo(const Row& r, std::ostream* os) {
  *os << qvtest::Narrow(r.key) << "|" << qvtest::Narrow(r.name) << "|" << r.favourite << r.blocked;
}

TEST_F(NotchIni, AppListRowsInOrder) {
  WriteRawIni(path,
              L"[AppNames]\r\n"
              L"zeta.exe=Zeta\r\n"
              L"Alpha.EXE = \"Alpha Suite\"\r\n"
              L"beta.exe='Beta'\r\n"
              L"gamma.exe=\r\n"
              L"editor1.exe=Editor\r\n"
              L"editor2.exe=EDITOR\r\n"
              L"notch:github=GitHub\r\n"
              L"github.desktop=GitHub\r\n"
              L"com.squirrel.slack.slack=Slack\r\n"
              L"Mixed.App=Mixta\r\n"
              L"keyonly\r\n"
              L"ALPHA.exe=Other\r\n"
              L"[Special]\r\n"
              L"Apps=slack;beta.exe;teams;mixed.app\r\n"
              L"[Blocked]\r\n"
              L"Apps=editor2.exe;blocked.only;zeta.exe\r\n");
  // Rows are ordered by name without regard to case. gamma.exe has an empty value and shows its
  // key, and keyonly gives no row. The favourite "slack" matches the longer Slack id by substring,
  // so it marks that row and adds none, while teams and blocked.only match no key and get rows of
  // their own.
  std::vector<Row> expected = {
      // ALPHA.exe reads the value of the first key of its name, whatever its case.
      {L"Alpha.EXE", L"Alpha Suite", false, false},
      {L"beta.exe", L"Beta", true, false},
      {L"blocked.only", L"blocked.only", false, true},
      // editor2.exe's row merges into editor1.exe's and blocks it.
      {L"editor1.exe", L"Editor", false, true},
      {L"gamma.exe", L"gamma.exe", false, false},
      {L"notch:github", L"GitHub", false, false},
      {L"github.desktop", L"GitHub", false, false},
      // mixed.app (a favourite no key holds as written) takes Mixed.App's
      // name and merges into its row.
      {L"Mixed.App", L"Mixta", true, false},
      {L"com.squirrel.slack.slack", L"Slack", true, false},
      {L"teams", L"teams", true, false},
      {L"zeta.exe", L"Zeta", false, true},
  };
  EXPECT_EQ(Rows(NotchRules::ListApps()), expected);
}

// A long [AppNames] lists in one pass: 30 000 keys, five for each name.
TEST_F(NotchIni, ALongAppListIsListedInOnePass) {
  std::wstring text = L"[AppNames]\r\n";
  for (int i = 0; i < 30000; ++i)
    text += L"app" + std::to_wstring(i) + L".exe=App " + std::to_wstring(i % 6000) + L"\r\n";
  text += L"[Blocked]\r\nApps=app7.exe\r\n";
  WriteRawIni(path, text);
  ULONGLONG start = GetTickCount64();
  std::vector<AppEntry> rows = NotchRules::ListApps();
  double seconds = (GetTickCount64() - start) / 1000.0;
  // The names repeat every 6000 keys, which makes 6000 merged rows, plus one for the default
  // "slack".
  ASSERT_EQ(rows.size(), 6001u);
  EXPECT_EQ(rows[0].key, L"app0.exe");
  EXPECT_EQ(rows[0].name, L"App 0");
  EXPECT_EQ(rows[1].name, L"App 1");
  // The order is by text, not by number, so "App 10" comes before "App 2".
  EXPECT_EQ(rows[2].name, L"App 10");
  EXPECT_EQ(rows.back().key, L"slack");
  int blocked = 0;
  for (const AppEntry& e : rows) blocked += e.blocked;
  // app7.exe shares "App 7" with four other keys, and the five merge into one blocked row.
  EXPECT_EQ(blocked, 1);
  // Milliseconds in one pass; a key-by-key read takes minutes.
  EXPECT_LT(seconds, 10.0 * qvtest::TimeScale());
}

// The file is UTF-16 from its first write: names outside the ANSI code page
// survive, and a name cannot add lines.
TEST_F(NotchIni, FileIsUtf16AndNamesRoundTrip) {
  NotchRules::RecordAppName(L"jp.app", L"\u65e5\u672c");
  std::string bytes = qvtest::ReadFileBytes(path);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
  EXPECT_EQ(NotchRules::AppName(L"jp.app"), L"\u65e5\u672c");
  EXPECT_EQ(NotchRules::DisplayName(L"JP.APP"), L"\u65e5\u672c") << "keys ignore case";
  EXPECT_EQ(NotchRules::DisplayName(L"none.app"), L"none.app");
  // The line breaks must not reach the file as such, or the rest of the name would become a real
  // [Blocked] section.
  NotchRules::RecordAppName(L"evil.app", L"x\r\n[Blocked]\r\nApps=jp.app");
  EXPECT_TRUE(NotchRules::BlockedApps().empty());
  // A key with '=' would be cut at that sign when read back, so nothing is stored for it.
  NotchRules::RecordAppName(L"a=b", L"Nombre");
  EXPECT_EQ(IniKeyNames(path, L"AppNames"), (Words{L"jp.app", L"evil.app"}));
  // An empty key and an empty name add nothing either: the count stays at two.
  NotchRules::RecordAppName(L"", L"x");
  NotchRules::SetAppName(L"k", L"");
  EXPECT_EQ(IniKeyNames(path, L"AppNames").size(), 2u);
}

}  // namespace
