/*
 * Checks the INI helpers by writing with them and then reading back, either through the same
 * helpers or as raw bytes where the encoding matters. Each test gets its own folder, and the file
 * does not exist until the test creates it. The cases cover text encoding, refused names, line
 * breaks in values, results longer than a first buffer, and the order of sections and keys.
 */
#include <gtest/gtest.h>

#include "base/ini_file.h"
#include "support/test_support.h"

namespace {

class IniFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qvtest::NewTempDir(L"ini");
    path = dir + L"\\test.ini";
  }
  void TearDown() override { qvtest::RemoveTree(dir); }
  std::wstring dir, path;
};

// Text outside every ANSI code page: accents, CJK and a surrogate pair.
const std::wstring kWide = L"Señal ó 日本 \U0001F600 ∑";

}  // namespace

TEST_F(IniFile, NewFileIsUtf16AndRoundTripsAnyText) {
  ASSERT_TRUE(WriteIniString(path, L"Sección", L"Clave", kWide));
  std::string bytes = qvtest::ReadFileBytes(path);
  // An ASSERT, because the next two checks index these bytes.
  ASSERT_GE(bytes.size(), 2u);
  // FF FE is the byte-order mark of little-endian UTF-16, an encoding that can hold all of kWide.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
  EXPECT_EQ(ReadIniString(path, L"Sección", L"Clave", L""), kWide);
}

TEST_F(IniFile, ExistingAnsiFileKeepsWorking) {
  // The file has no byte-order mark, and its text is plain ASCII, so the result is the same under
  // every ANSI code page.
  qvtest::WriteFileBytes(path, "[General]\r\nName=plain\r\nCount=7\r\n");
  EXPECT_EQ(ReadIniString(path, L"General", L"Name", L""), L"plain");
  EXPECT_EQ(ReadIniInt(path, L"General", L"Count", 0), 7);
  ASSERT_TRUE(WriteIniInt(path, L"General", L"Count", 8));
  EXPECT_EQ(ReadIniInt(path, L"General", L"Count", 0), 8);
  // Rewriting one key must leave its neighbour as it was.
  EXPECT_EQ(ReadIniString(path, L"General", L"Name", L""), L"plain");
}

TEST_F(IniFile, LineBreaksInValuesNeverMakeSections) {
  // Each CR and each LF turns into one blank, so a CRLF pair becomes two. Written as they are,
  // these breaks would start a real [Evil] section.
  ASSERT_TRUE(WriteIniString(path, L"S", L"k", L"a\r\n[Evil]\r\nx=1\nb\rc"));
  EXPECT_EQ(IniSectionNames(path), std::vector<std::wstring>{L"S"});
  EXPECT_EQ(ReadIniString(path, L"S", L"k", L""), L"a  [Evil]  x=1 b c");
  EXPECT_EQ(ReadIniString(path, L"Evil", L"x", L"none"), L"none");
}

TEST_F(IniFile, BadKeysAndSectionsAreRefused) {
  ASSERT_TRUE(WriteIniString(path, L"S", L"good", L"1"));
  // An equals sign would end the key early: "a=b" with value "v" would read back as key "a" with
  // value "b=v". A leading bracket or semicolon would turn the line into a section header or a
  // comment.
  for (const wchar_t* key : {L"", L"a=b", L"a\rb", L"a\nb", L"[x", L";x"}) {
    EXPECT_FALSE(IniKeyAllowed(key)) << key;
    EXPECT_FALSE(WriteIniString(path, L"S", key, L"v")) << key;
  }
  // A closing bracket would end the section header too soon.
  for (const wchar_t* section : {L"", L"a]b", L"a\rb", L"a\nb"})
    EXPECT_FALSE(WriteIniString(path, section, L"k", L"v")) << section;
  EXPECT_TRUE(IniKeyAllowed(L"Item3"));
  EXPECT_TRUE(IniKeyAllowed(L"app.exe|{guid}"));
  // Nothing of the refused writes reached the file.
  EXPECT_EQ(IniSectionNames(path), std::vector<std::wstring>{L"S"});
  // Looks for the key that "a=b" would have left behind.
  EXPECT_EQ(ReadIniString(path, L"S", L"a", L"none"), L"none");
  EXPECT_EQ(ReadIniString(path, L"S", L"good", L""), L"1");
}

TEST_F(IniFile, RefusedWriteCreatesNoFile) {
  EXPECT_FALSE(WriteIniString(path, L"S", L"a=b", L"v"));
  EXPECT_FALSE(qvtest::FileExists(path));
  // Deleting from a file that does not exist succeeds and must not create it.
  EXPECT_TRUE(DeleteIniSection(path, L"S"));
  EXPECT_FALSE(qvtest::FileExists(path));
}

TEST_F(IniFile, LongValuesAreReadWhole) {
  std::wstring value;
  // Adds up to 43,890 characters: 11 fixed ones for each of 3000 entries, and 10,890 digits.
  for (int i = 0; i < 3000; ++i) value += L"prog" + std::to_wstring(i) + L".exe|*;";
  ASSERT_GT(value.size(), 20000u);
  ASSERT_TRUE(WriteIniString(path, L"General", L"TrayHidden", value));
  EXPECT_EQ(ReadIniString(path, L"General", L"TrayHidden", L""), value);
  // Exactly at the first buffer's edge.
  std::wstring edge(4095, L'x');
  // With its terminating null the value takes 4096 characters, where one that just fits is easily
  // mistaken for one that was cut.
  ASSERT_TRUE(WriteIniString(path, L"General", L"Edge", edge));
  EXPECT_EQ(ReadIniString(path, L"General", L"Edge", L""), edge);
}

TEST_F(IniFile, SectionNamesInFileOrderAndDeletion) {
  // "B" comes before "A" so that a sorted list would fail the check.
  for (const wchar_t* s : {L"B", L"A", L"Monitor@1 MON:x"}) WriteIniInt(path, s, L"k", 1);
  EXPECT_EQ(IniSectionNames(path), (std::vector<std::wstring>{L"B", L"A", L"Monitor@1 MON:x"}));
  EXPECT_TRUE(DeleteIniSection(path, L"A"));
  EXPECT_EQ(IniSectionNames(path), (std::vector<std::wstring>{L"B", L"Monitor@1 MON:x"}));
  EXPECT_TRUE(IniSectionNames(dir + L"\\missing.ini").empty());
}

// More keys than the first buffer holds come back whole and in order.
TEST_F(IniFile, KeyNamesInFileOrderPastTheFirstBuffer) {
  std::vector<std::wstring> keys;
  // The names take 30,390 characters, counting one separator for each.
  for (int i = 0; i < 1500; ++i) keys.push_back(L"windows.app_" + std::to_wstring(i) + L"!app");
  for (const std::wstring& k : keys) ASSERT_TRUE(WriteIniString(path, L"AppNames", k, L"x"));
  ASSERT_TRUE(WriteIniString(path, L"Other", L"k", L"1"));
  EXPECT_EQ(IniKeyNames(path, L"AppNames"), keys);
  EXPECT_EQ(IniKeyNames(path, L"Other"), std::vector<std::wstring>{L"k"});
  // A missing section and a missing file both give an empty list, not an error.
  EXPECT_TRUE(IniKeyNames(path, L"Missing").empty());
  EXPECT_TRUE(IniKeyNames(dir + L"\\missing.ini", L"AppNames").empty());
}

TEST_F(IniFile, EnsureIniFileLeavesExistingFilesAlone) {
  qvtest::WriteFileBytes(path, "[X]\r\nk=v\r\n");
  EXPECT_TRUE(EnsureIniFile(path));
  EXPECT_EQ(qvtest::ReadFileBytes(path), "[X]\r\nk=v\r\n");
  std::wstring fresh = dir + L"\\fresh.ini";
  EXPECT_TRUE(EnsureIniFile(fresh));
  // A new file holds the byte-order mark and nothing else.
  EXPECT_EQ(qvtest::ReadFileBytes(fresh), std::string("\xFF\xFE"));
}
