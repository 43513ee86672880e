/*
 * Tests the log and the crash report by reading the files they leave on disk. Most tests make the
 * log believe that its program lives in a temporary folder, by replacing the reader of the module
 * file name. LogInit works out the path from that name, so it has to run after each change of the
 * reader. The crash tests start a separate program, since that process has to die.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <regex>
#include <string>

#include "config/config.h"
#include "base/log.h"
#include "base/util.h"
#include "support/own_log.h"
#include "support/test_support.h"

using namespace qvtest;

namespace {

// The log of a program in a folder of the fixture's own: the shared log of the
// bin folder is read by other programs' tests while they run.
struct LogFixture : ::testing::Test {
  void SetUp() override {
    dir = NewTempDir(L"logfix");
    StartLogBeside(dir + L"\\Quorvane.exe", L"shell");
  }
  void TearDown() override {
    // Logging goes off first. The real module name has to be back before LogInit sets the path
    // again, and the folder goes last, when the log no longer points into it.
    SetLogging(false);
    SetModuleFileNameReader(nullptr);
    LogInit(L"shell");
    RemoveTree(dir);
  }
  std::wstring dir;
};

TEST(LogPrefix, Format) {
  SYSTEMTIME t{};
  // Single digits show the zero padding, as in "03" for the hour and "006" for the milliseconds.
  t.wYear = 2026;
  t.wMonth = 1;
  t.wDay = 2;
  t.wHour = 3;
  t.wMinute = 4;
  t.wSecond = 5;
  t.wMilliseconds = 6;
  wchar_t buf[96];
  int n = FormatLogPrefix(buf, 96, t, L"watchdog", 4242);
  EXPECT_EQ(std::wstring(buf, n), L"2026-01-02 03:04:05.006 [watchdog 4242] ");
  EXPECT_EQ(CrashDumpName(t), L"Quorvane-crash-20260102-030405.dmp");
}

TEST_F(LogFixture, LinesAreUtf8WithPrefixAndCrlf) {
  EXPECT_EQ(LogPath(), dir + L"\\Quorvane.log");
  Log(L"tray: %ls %d", L"ca\u00f1a", 7);
  Log(L"second");
  std::string text = ReadFileBytes(LogPath());
  // C3 B1 is the UTF-8 form of the accented letter. The literal is split after it because the hex
  // escape would otherwise take in the following "a".
  std::regex line(
      "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} \\[shell \\d+\\] tray: ca\xC3\xB1" "a 7\r\n"
      "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} \\[shell \\d+\\] second\r\n");
  // regex_match has to cover the whole text, so the file holds these two lines and nothing else.
  EXPECT_TRUE(std::regex_match(text, line)) << text;
  EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark";
}

TEST_F(LogFixture, NothingWrittenWhileOff) {
  SetLogging(false);
  EXPECT_FALSE(LogEnabled());
  Log(L"hidden %ls", L"x");
  EXPECT_FALSE(FileExists(LogPath()));
}

TEST_F(LogFixture, LongMessagesAreCut) {
  std::wstring huge(5000, L'a');
  Log(L"%ls", huge.c_str());
  std::string text = ReadFileBytes(LogPath());
  ASSERT_GT(text.size(), 2000u);
  // The message is ASCII, one byte per character, so about 2000 of the 5000 remain beside the
  // prefix. The line end must survive the cut.
  EXPECT_LT(text.size(), 2200u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST_F(LogFixture, RotatesOnlyAboveFourMebibytes) {
  // The size is tested before a line is written, and a file of exactly the limit stays. The first
  // message takes it over the limit, and the second one moves it to ".old" and starts a new file.
  WriteFileBytes(LogPath(), std::string(kLogRotateBytes, 'x'));
  Log(L"still in the big file");
  EXPECT_FALSE(FileExists(LogPath() + L".old"));
  std::string big = ReadFileBytes(LogPath());
  EXPECT_GT(big.size(), kLogRotateBytes);
  Log(L"first of the new file");
  ASSERT_TRUE(FileExists(LogPath() + L".old"));
  EXPECT_EQ(ReadFileBytes(LogPath() + L".old").size(), big.size());
  std::string fresh = ReadFileBytes(LogPath());
  EXPECT_NE(fresh.find("first of the new file\r\n"), std::string::npos);
  EXPECT_LT(fresh.size(), 200u);
}

TEST(LogFolder, UnwritableProgramFolderFallsBackToTheDataFolder) {
  EXPECT_EQ(ChooseLogFolder(L"C:\\no\\such\\folder\\here"), Config::DataDir());
  std::wstring dir = NewTempDir(L"logdir");
  EXPECT_EQ(ChooseLogFolder(dir), dir);
  // The probe file that tests whether the folder can be written must be gone again.
  EXPECT_FALSE(FileExists(dir + L"\\.quorvane-write-test"));
  RemoveTree(dir);
}

struct CrashCase {
  const wchar_t* args;
  // Whether the ordinary line before the crash is expected. It depends on logging being on, while
  // the CRASH lines are written either way.
  bool expectAboutLine;
};

class CrashReport : public ::testing::TestWithParam<CrashCase> {};

// A program that dies from an access violation leaves the report lines and a
// minidump beside its log, whether logging was on or off, and even while
// another thread holds the log lock.
TEST_P(CrashReport, LinesAndDump) {
  std::wstring dir = NewTempDir(L"crash");
  // The copy runs from the temporary folder, so its log and dump land there.
  std::wstring exe = CopyFromBin(L"qvtools.exe", dir);
  long code = qvtest::Run(exe, GetParam().args, 120000);
  // 0xC0000005 is the status of an access violation; it is negative as a long, hence the cast.
  EXPECT_EQ(static_cast<unsigned long>(code), 0xC0000005ul);
  std::string log = ReadFileBytes(dir + L"\\Quorvane.log");
  EXPECT_EQ(log.find("about to crash") != std::string::npos, GetParam().expectAboutLine) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("\\] CRASH code=0xC0000005 address=[0-9A-Fa-f]+ "
                                                "module=.*qvtools\\.exe offset=0x[0-9A-F]+\r\n")))
      << log;
  // Access 1 means a write, and a target of zeros only is the null address.
  EXPECT_TRUE(std::regex_search(log, std::regex("\\] CRASH access=1 target=0+ exe base=[0-9A-Fa-f]+\r\n")))
      << log;
  EXPECT_NE(log.find("CRASH dump written: "), std::string::npos) << log;
  WIN32_FIND_DATAW fd;
  // The dump's name contains the time of the crash, so it is found by pattern.
  HANDLE h = FindFirstFileW((dir + L"\\Quorvane-crash-*.dmp").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
  std::string dump = ReadFileBytes(dir + L"\\" + fd.cFileName);
  // Each minidump starts with this signature.
  EXPECT_EQ(dump.substr(0, 4), "MDMP");
  RemoveTree(dir);
}

INSTANTIATE_TEST_SUITE_P(Modes, CrashReport,
                         ::testing::Values(CrashCase{L"crash off", false}, CrashCase{L"crash on", true},
                                           CrashCase{L"crash off locked", false}));

// A folder deeper than MAX_PATH under a new temporary folder, made and
// removed through the long form of its path.
struct LongFolder {
  // path is initialised from base, so base has to stay declared first.
  std::wstring base, path;
  LongFolder() : base(NewTempDir(L"long")), path(base) {
    for (int i = 0; path.size() < 320; ++i) {
      // Each level adds about 62 characters, well below the limit for a single name, until the
      // path reaches 320.
      path += L"\\" + std::to_wstring(i) + std::wstring(60, L'p');
      CreateDirectoryW(LongPathForm(path).c_str(), nullptr);
    }
  }
  ~LongFolder() { Remove(base); }
  static void Remove(const std::wstring& folder) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(LongPathForm(folder + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::wstring n = fd.cFileName;
        // Following these two entries would recurse without end.
        if (n == L"." || n == L"..") continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          Remove(folder + L"\\" + n);
        else
          DeleteFileW(LongPathForm(folder + L"\\" + n).c_str());
      } while (FindNextFileW(h, &fd));
      // An open search handle would keep the folder in use and the removal below would fail.
      FindClose(h);
    }
    RemoveDirectoryW(LongPathForm(folder).c_str());
  }
  // The constructor ignores failures of CreateDirectoryW, so tests ask here first.
  bool Made() const {
    DWORD a = GetFileAttributesW(LongPathForm(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  }
};

// A program installed in a long folder logs beside itself under the whole
// name: nothing is cut at MAX_PATH, rotation included.
TEST(LogLongPath, TheWholeFolderKeepsTheLog) {
  LongFolder dir;
  ASSERT_TRUE(dir.Made());
  ASSERT_GT(dir.path.size(), static_cast<size_t>(MAX_PATH));
  const std::wstring exe = dir.path + L"\\Quorvane.exe";
  SetModuleFileNameReader([exe](wchar_t* buf, DWORD size) -> DWORD {
    // Behaves like GetModuleFileNameW: if the name and its null do not fit, the buffer gets a cut,
    // terminated text and the return value equals its size. The caller has to notice that and try
    // a larger buffer.
    if (exe.size() >= size) {
      wmemcpy(buf, exe.c_str(), size - 1);
      buf[size - 1] = 0;
      return size;
    }
    wmemcpy(buf, exe.c_str(), exe.size() + 1);
    return static_cast<DWORD>(exe.size());
  });
  LogInit(L"shell");
  SetLogging(true);
  const std::wstring log = dir.path + L"\\Quorvane.log";
  EXPECT_EQ(LogPath(), log);
  Log(L"from the long folder");
  EXPECT_NE(ReadFileBytes(LongPathForm(log)).find("] from the long folder\r\n"), std::string::npos);
  // One byte over the limit, so the very next line rotates the file.
  WriteFileBytes(LongPathForm(log), std::string(kLogRotateBytes + 1, 'x'));
  Log(L"after the rotation");
  EXPECT_EQ(ReadFileBytes(LongPathForm(log + L".old")).size(), kLogRotateBytes + 1);
  EXPECT_NE(ReadFileBytes(LongPathForm(log)).find("after the rotation"), std::string::npos);

  // The log must leave the long folder before the destructor removes it at the end of the test.
  SetModuleFileNameReader(nullptr);
  LogInit(L"shell");
  SetLogging(false);
  EXPECT_EQ(LogPath(), ModuleFolder() + L"\\Quorvane.log");
}

}  // namespace
