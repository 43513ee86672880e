/*
 * Runs the whole-file helpers against real files in a temporary folder that is made anew for each
 * test and removed afterwards. Reads are checked for the size limit, for missing files and for
 * sharing with an open writer. Writes are checked for the contents they leave, for a leftover
 * ".tmp" file beside the target, and for what happens while another handle blocks the final
 * rename. The retry hook lets a test act between two rename attempts without threads or sleeps.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "base/file_io.h"
#include "base/unique_handle.h"
#include "support/test_support.h"

namespace {

class FileIo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qvtest::NewTempDir(L"fileio");
    path = dir + L"\\data.bin";
  }
  void TearDown() override {
    // The hooks set below capture locals of the test by reference. Clearing here covers a test
    // that an ASSERT ended early, so that no later write calls into a dead stack frame.
    SetRenameRetryHookForTest({});
    qvtest::RemoveTree(dir);
  }
  // The target held open by another reader with the given sharing.
  UniqueHandle Hold(DWORD share) {
    return UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  std::wstring dir, path;
};

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  // 131 is odd, so the low byte takes all 256 values before it repeats: 7, 138, 13 and so on.
  // Null, CR and LF bytes all occur in longer patterns.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return s;
}

}  // namespace

TEST_F(FileIo, ReadSmallFileTakesAtMostTheLimit) {
  // The expected count is the smaller of size and limit, with a case one byte over the limit and
  // one with limit 0.
  struct Case {
    size_t size, limit, expect;
  } cases[] = {
      {0, 100, 0},          {10, 100, 10},         {100, 100, 100},
      {101, 100, 100},      {70000, 65536, 65536}, {40000, 1 << 20, 40000},
      {5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " limit " << c.limit);
    std::string bytes = Pattern(c.size);
    qvtest::WriteFileBytes(path, bytes);
    std::optional<std::string> got = ReadSmallFile(path, c.limit);
    // An empty file and a limit of 0 still give a value, namely an empty string.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, bytes.substr(0, c.expect));
  }
}

TEST_F(FileIo, ReadSmallFileOfAMissingFileIsNothing) {
  EXPECT_FALSE(ReadSmallFile(dir + L"\\missing.bin", 100).has_value());
  EXPECT_FALSE(ReadSmallFile(dir + L"\\no\\such\\folder.bin", 100).has_value());
}

TEST_F(FileIo, ReadSmallFileReadsAFileAnotherWriterHoldsOpen) {
  qvtest::WriteFileBytes(path, "held");
  // The open handle has write access, so the read succeeds only if its own open shares writing.
  UniqueHandle writer(CreateFileW(path.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(writer);
  std::optional<std::string> got = ReadSmallFile(path, 100);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, "held");
}

TEST_F(FileIo, WriteWholeFileCreatesAndReplacesLeavingNoTemporaryFile) {
  // The short "last" follows 3 MiB, so a tail left over from the longer file would show.
  const std::string contents[] = {"first version\n", "", Pattern(3 << 20), "last"};
  for (const std::string& bytes : contents) {
    SCOPED_TRACE(testing::Message() << "size " << bytes.size());
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    EXPECT_EQ(qvtest::ReadFileBytes(path), bytes);
    EXPECT_FALSE(qvtest::FileExists(path + L".tmp"));
  }
}

TEST_F(FileIo, RefusedRenameKeepsTheOldFileAndFails) {
  ASSERT_TRUE(WriteWholeFile(path, "old"));
  UniqueHandle reader = Hold(FILE_SHARE_READ);
  ASSERT_TRUE(reader);
  int retries = 0;
  SetRenameRetryHookForTest([&](int) { ++retries; });
  EXPECT_FALSE(WriteWholeFile(path, "new"));
  // At least one call of the hook proves that the write tried again before it gave up.
  EXPECT_GT(retries, 0);
  reader.reset();
  EXPECT_EQ(qvtest::ReadFileBytes(path), "old");
  EXPECT_FALSE(qvtest::FileExists(path + L".tmp"));
}

TEST_F(FileIo, RenameRefusedOnlyBrieflyIsTriedAgainAndSucceeds) {
  // Retries are not counted here, so a write that gets through at its first attempt passes as
  // well.
  const DWORD shares[] = {FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
  for (DWORD share : shares) {
    SCOPED_TRACE(share);
    ASSERT_TRUE(WriteWholeFile(path, "old"));
    UniqueHandle reader = Hold(share);
    ASSERT_TRUE(reader);
    // The reader lets go while the writer waits to try again.
    SetRenameRetryHookForTest([&](int) { reader.reset(); });
    EXPECT_TRUE(WriteWholeFile(path, "new"));
    // The hook refers to this pass's reader, so it goes before that reader does and before the
    // next pass writes "old".
    SetRenameRetryHookForTest({});
    EXPECT_EQ(qvtest::ReadFileBytes(path), "new");
    EXPECT_FALSE(qvtest::FileExists(path + L".tmp"));
  }
}

TEST_F(FileIo, WriteWholeFileIntoAMissingFolderFails) {
  std::wstring missing = dir + L"\\no\\such\\file.bin";
  EXPECT_FALSE(WriteWholeFile(missing, "x"));
  EXPECT_FALSE(qvtest::FileExists(missing));
}

TEST_F(FileIo, DeleteFileIfPresent) {
  EXPECT_TRUE(DeleteFileIfPresent(path));  // never existed
  qvtest::WriteFileBytes(path, "x");
  EXPECT_TRUE(DeleteFileIfPresent(path));
  EXPECT_FALSE(qvtest::FileExists(path));
  // Windows reports a missing folder with another error than a missing file; both count as absent.
  EXPECT_TRUE(DeleteFileIfPresent(dir + L"\\no\\such\\file.bin"));
}
