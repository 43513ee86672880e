/*
 * Checks the string helpers mostly with small tables of input and expected output. The quoting
 * functions are also tested against Windows itself: their output goes through CommandLineToArgvW
 * and has to come back as the original text.
 */
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "base/strings.h"

TEST(Strings, TrimWhitespace) {
  EXPECT_EQ(TrimWhitespace(L" \t\r\nabc d\r\n "), L"abc d");
  EXPECT_EQ(TrimWhitespace(L" \t \r\n"), L"");
  EXPECT_EQ(TrimWhitespace(L""), L"");
  // Only blanks, tabs, CR and LF are trimmed.
  EXPECT_EQ(TrimWhitespace(L"\vx\f"), L"\vx\f");
}

TEST(Strings, SplitStringKeepsEmptyPieces) {
  // There is always one piece more than there are separators, so an empty text gives one empty
  // piece.
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> pieces;
  } cases[] = {
      {L"", {L""}},
      {L"a", {L"a"}},
      {L";", {L"", L""}},
      {L"a;;b;", {L"a", L"", L"b", L""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitString(c.text, L';'), c.pieces) << c.text;
}

TEST(Strings, LowerCaseAndFileNames) {
  EXPECT_EQ(ToLower(L"ÁBC Ñandú"), L"ábc ñandú");
  EXPECT_EQ(LowerFileName(L"C:\\Program Files\\Foo\\FOO.EXE"), L"foo.exe");
  EXPECT_EQ(LowerFileName(L"c:/x/Bar.Exe"), L"bar.exe");
  EXPECT_EQ(LowerFileName(L"Baz.EXE"), L"baz.exe");
  // A path that ends in a separator has no file name.
  EXPECT_EQ(LowerFileName(L"C:\\dir\\"), L"");
}

TEST(Strings, TrayKeyProgram) {
  // Only a number or "*" after the bar gives a program; a GUID, an empty part or an empty program
  // name does not.
  struct Case {
    const wchar_t* key;
    bool has;
    const wchar_t* program;
  } cases[] = {
      {L"app.exe|7", true, L"app.exe"},   {L"app.exe|*", true, L"app.exe"},
      {L"app.exe|{1234-5678}", false, L""}, {L"app.exe", false, L""},
      {L"|7", false, L""},                 {L"app.exe|", false, L""},
  };
  for (const Case& c : cases) {
    std::wstring program;
    EXPECT_EQ(TrayKeyProgram(c.key, program), c.has) << c.key;
    // The output is compared only on success; what a refusal leaves in it is not tested.
    if (c.has) {
      EXPECT_EQ(program, c.program);
    }
  }
}

TEST(Strings, QuotedCommandArgsReadBackUnchanged) {
  // Backslashes are doubled only in front of a quote. One backslash and a quote become three
  // backslashes and a quote, and a trailing backslash is doubled when a closing quote follows.
  struct Case {
    std::wstring in, always, ifNeeded;
  } cases[] = {
      {L"", L"\"\"", L"\"\""},
      {L"plain", L"\"plain\"", L"plain"},
      {L"a b", L"\"a b\"", L"\"a b\""},
      {L"a\\b", L"\"a\\b\"", L"a\\b"},
      {L"a\"b", L"\"a\\\"b\"", L"\"a\\\"b\""},
      {L"a\\\"b", L"\"a\\\\\\\"b\"", L"\"a\\\\\\\"b\""},
      {L"c:\\dir\\", L"\"c:\\dir\\\\\"", L"c:\\dir\\"},
      {L"c:\\my dir\\", L"\"c:\\my dir\\\\\"", L"\"c:\\my dir\\\\\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteCommandArg(c.in), c.always) << c.in.size();
    EXPECT_EQ(QuoteCommandArgIfNeeded(c.in), c.ifNeeded) << c.in.size();
    for (const std::wstring& quoted : {c.always, c.ifNeeded}) {
      // The program name comes first because Windows parses it by other rules. The last word would
      // be swallowed if a quote stayed open.
      std::wstring line = L"p.exe " + quoted + L" end";
      int argc = 0;
      LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
      ASSERT_NE(argv, nullptr);
      ASSERT_EQ(argc, 3) << quoted.size();
      EXPECT_EQ(std::wstring(argv[1]), c.in);
      EXPECT_STREQ(argv[2], L"end");
      LocalFree(argv);
    }
  }
}
