// ExtractArchive and its helpers under Wine, where System32 has no tar.exe
// and our own zip reader unpacks: the entry-name table, fixtures unpacked
// whole or refused before anything is written, limits and the deadline, the
// test seam, new work folders, and DeleteTree over a planted link.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "base/archive.h"
#include "base/util.h"
#include "base/zip_reader.h"
#include "support/test_support.h"

namespace {

std::wstring ZipPath(const std::wstring& name) { return qvtest::BinDir() + L"\\zips\\" + name; }

// Every file under folder, by its name relative to it with '/' separators.
void ListTree(const std::wstring& folder, const std::wstring& rel, std::map<std::wstring, std::string>& files,
              std::vector<std::wstring>& folders) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring n = fd.cFileName;
    if (n == L"." || n == L"..") continue;
    std::wstring r = rel.empty() ? n : rel + L"/" + n;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      folders.push_back(r);
      ListTree(folder + L"\\" + n, r, files, folders);
    } else {
      files[r] = qvtest::ReadFileBytes(folder + L"\\" + n);
    }
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

bool IsEmpty(const std::wstring& folder) {
  std::map<std::wstring, std::string> files;
  std::vector<std::wstring> folders;
  ListTree(folder, L"", files, folders);
  return files.empty() && folders.empty();
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class Archive : public ::testing::Test {
 protected:
  void SetUp() override {
    root = qvtest::NewTempDir(L"archive");
    work = root + L"\\work";
    ASSERT_TRUE(CreateDirectoryW(work.c_str(), nullptr));
  }
  void TearDown() override {
    SetArchiveExtractorForTest({});
    SetWorkFolderRandomForTest({});
    DeleteTree(root);
  }
  std::wstring root, work;
};

TEST(ArchiveNames, EntryNameTable) {
  struct Case {
    const wchar_t* name;
    bool ok;
  } cases[] = {
      {L"a.png", true},
      {L"cat/a.png", true},
      {L"cat\\grp\\a.png", true},
      {L"cat/", true},
      {L"Caras/\u00f1and\u00fa.png", true},
      {L"cat/.hidden", true},
      {L"cat/a..b.png", true},
      {L"cat/COM0.png", true},
      {L"cat/console.png", true},
      {L"cat/nul-ish.png", true},
      {L"../a.png", false},
      {L"cat/../../a.png", false},
      {L"..\\a.png", false},
      {L"/a.png", false},
      {L"\\a.png", false},
      {L"C:a.png", false},
      {L"C:/x.png", false},
      {L"\\\\srv\\s\\a.png", false},
      {L"\\\\?\\C:\\a.png", false},
      {L"cat/a.png:x", false},
      {L"cat/con.png", false},
      {L"cat/CON", false},
      {L"cat/con .png", false},
      {L"Nul.txt", false},
      {L"cat/aux.tar.gz", false},
      {L"prn", false},
      {L"cat/com1.png", false},
      {L"cat/LPT9", false},
      {L"cat./a.png", false},
      {L"cat /a.png", false},
      {L"cat/a.png.", false},
      {L"cat//a.png", false},
      {L"cat/./a.png", false},
      {L"cat/a\x01.png", false},
      {L"cat/a\x1f.png", false},
      {L"cat/a<b.png", false},
      {L"cat/a>b.png", false},
      {L"cat/a\"b.png", false},
      {L"cat/a|b.png", false},
      {L"cat/a?.png", false},
      {L"cat/*.png", false},
      {L"", false},
      {L"/", false},
      {L"cat//", false},
      {L".", false},
      {L"..", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsSafeArchiveName(c.name), c.ok) << qvtest::Narrow(c.name);
  // A part of 255 units passes, one of 256 does not.
  EXPECT_TRUE(IsSafeArchiveName(L"cat/" + std::wstring(255, L'x')));
  EXPECT_FALSE(IsSafeArchiveName(L"cat/" + std::wstring(256, L'x')));
  EXPECT_FALSE(IsSafeArchiveName(std::wstring(L"cat/a\0b.png", 11)));
  EXPECT_TRUE(IsSafeNameComponent(L"Demo"));
  EXPECT_FALSE(IsSafeNameComponent(L"a/b"));
  EXPECT_FALSE(IsSafeNameComponent(L"a\\b"));
}

TEST_F(Archive, UnpacksEveryGoodFixtureWhole) {
  const wchar_t* zips[] = {L"deflate9.zip", L"deflate0.zip", L"stored.zip", L"fixed.zip",
                           L"descriptor.zip"};
  for (const wchar_t* zip : zips) {
    SCOPED_TRACE(qvtest::Narrow(zip));
    std::wstring folder = NewWorkFolder(root, L"x");
    ASSERT_FALSE(folder.empty());
    ExtractResult r = ExtractArchive(ZipPath(zip), folder, ArchiveLimits{}, qvtest::Deadline(20000));
    ASSERT_EQ(r.status, ExtractStatus::Ok) << qvtest::Narrow(r.detail);
    std::map<std::wstring, std::string> files;
    std::vector<std::wstring> folders;
    ListTree(folder, L"", files, folders);
    // Compare with the listing make_zips.py wrote.
    std::string list = qvtest::ReadFileBytes(ZipPath(std::wstring(zip).substr(0, wcslen(zip) - 4) + L".list"));
    size_t lines = 0, pos = 0;
    while (pos < list.size()) {
      size_t end = list.find('\n', pos);
      std::string line = list.substr(pos, end - pos);
      pos = end + 1;
      size_t t1 = line.find('\t'), t2 = line.rfind('\t');
      std::wstring name = Utf8ToWide(line.substr(0, t1));
      ++lines;
      auto it = files.find(name);
      ASSERT_NE(it, files.end()) << qvtest::Narrow(name);
      EXPECT_EQ(it->second.size(), std::stoull(line.substr(t1 + 1, t2 - t1 - 1)));
      EXPECT_EQ(Crc32(it->second.data(), it->second.size()), std::stoul(line.substr(t2 + 1), nullptr, 16));
    }
    EXPECT_EQ(files.size(), lines);
    EXPECT_TRUE(DeleteTree(folder));
  }
  // The folder entries of the zipfile archives are made, empty ones too.
  std::wstring folder = NewWorkFolder(root, L"x");
  ASSERT_EQ(ExtractArchive(ZipPath(L"deflate9.zip"), folder, ArchiveLimits{}, qvtest::Deadline(20000)).status,
            ExtractStatus::Ok);
  EXPECT_TRUE(Exists(folder + L"\\Caras\\01-feliz.png"));
  EXPECT_TRUE(Exists(folder + L"\\Caras\\\u00f1and\u00fa.png"));
  EXPECT_TRUE(Exists(folder + L"\\Animales\\Gatos\\gato.png"));
  EXPECT_TRUE(Exists(folder + L"\\vacio.txt"));
}

// A refused entry fails the whole archive before its first file is written.
TEST_F(Archive, HostileArchivesWriteNothing) {
  const wchar_t* zips[] = {
      L"name_dotdot.zip",     L"name_inner_dotdot.zip", L"name_backslash_dotdot.zip",
      L"name_slash.zip",      L"name_drive.zip",        L"name_unc.zip",
      L"name_stream.zip",     L"name_device.zip",       L"name_trailing_dot.zip",
      L"name_empty_part.zip", L"name_control.zip",      L"symlink.zip",
      L"reparse.zip",         L"encrypted.zip",         L"zip64.zip",
      L"zip64_end.zip",       L"method9.zip",           L"multidisk.zip",
      L"repeated.zip",        L"file_then_folder.zip",  L"truncated_file.zip",
      L"not_a_zip.zip",
  };
  for (const wchar_t* zip : zips) {
    SCOPED_TRACE(qvtest::Narrow(zip));
    ExtractResult r = ExtractArchive(ZipPath(zip), work, ArchiveLimits{}, qvtest::Deadline(20000));
    EXPECT_EQ(r.status, ExtractStatus::Failed);
    EXPECT_FALSE(r.detail.empty());
    EXPECT_TRUE(IsEmpty(work));
  }
  // Nothing reached the folders above the work folder either.
  EXPECT_FALSE(Exists(root + L"\\a.png"));
  EXPECT_FALSE(Exists(root + L"\\cat\\a.png"));
}

// Data that proves bad only while reading fails the archive; the caller
// throws its work folder away.
TEST_F(Archive, BadDataFails) {
  for (const wchar_t* zip : {L"crc.zip", L"truncated_data.zip", L"size_lie.zip"}) {
    SCOPED_TRACE(qvtest::Narrow(zip));
    std::wstring folder = NewWorkFolder(root, L"x");
    ExtractResult r = ExtractArchive(ZipPath(zip), folder, ArchiveLimits{}, qvtest::Deadline(20000));
    EXPECT_EQ(r.status, ExtractStatus::Failed) << qvtest::Narrow(r.detail);
    std::map<std::wstring, std::string> files;
    std::vector<std::wstring> folders;
    ListTree(folder, L"", files, folders);
    EXPECT_LE(files.size(), 1u);  // at most the good first entry
    EXPECT_TRUE(DeleteTree(folder));
  }
}

TEST_F(Archive, LimitsAndDeadline) {
  ArchiveLimits small;
  small.maxFileBytes = 299999;  // texto.txt holds 300,000 bytes
  ExtractResult r = ExtractArchive(ZipPath(L"deflate9.zip"), work, small, qvtest::Deadline(20000));
  EXPECT_EQ(r.status, ExtractStatus::Failed);
  EXPECT_TRUE(IsEmpty(work));
  ArchiveLimits few;
  few.maxEntries = 3;
  EXPECT_EQ(ExtractArchive(ZipPath(L"deflate9.zip"), work, few, qvtest::Deadline(20000)).status,
            ExtractStatus::Failed);
  ArchiveLimits total;
  total.maxTotalBytes = 500000;
  EXPECT_EQ(ExtractArchive(ZipPath(L"deflate9.zip"), work, total, qvtest::Deadline(20000)).status,
            ExtractStatus::Failed);
  EXPECT_TRUE(IsEmpty(work));
  // No time at all: stopped before the first entry.
  EXPECT_EQ(ExtractArchive(ZipPath(L"deflate9.zip"), work, ArchiveLimits{}, 0).status,
            ExtractStatus::TimedOut);
}

TEST_F(Archive, TargetMustBeAnExistingEmptyFolder) {
  EXPECT_EQ(ExtractArchive(ZipPath(L"stored.zip"), root + L"\\missing", ArchiveLimits{},
                           qvtest::Deadline(20000)).status,
            ExtractStatus::Failed);
  qvtest::WriteFileBytes(work + L"\\stale.png", "old");
  EXPECT_EQ(ExtractArchive(ZipPath(L"stored.zip"), work, ArchiveLimits{}, qvtest::Deadline(20000)).status,
            ExtractStatus::Failed);
  EXPECT_EQ(qvtest::ReadFileBytes(work + L"\\stale.png"), "old");
  EXPECT_EQ(ExtractArchive(root + L"\\none.zip", NewWorkFolder(root, L"x"), ArchiveLimits{},
                           qvtest::Deadline(20000)).status,
            ExtractStatus::Failed);
}

TEST_F(Archive, TestSeamScriptsResults) {
  std::wstring seenArchive, seenFolder;
  uint32_t seenDeadline = 0;
  SetArchiveExtractorForTest([&](const std::wstring& a, const std::wstring& f, const ArchiveLimits&,
                                 uint32_t ms) {
    seenArchive = a;
    seenFolder = f;
    seenDeadline = ms;
    return ExtractResult{ExtractStatus::TimedOut, L"scripted"};
  });
  ExtractResult r = ExtractArchive(L"C:\\p.zip", work, ArchiveLimits{}, 60000);
  EXPECT_EQ(r.status, ExtractStatus::TimedOut);
  EXPECT_EQ(r.detail, L"scripted");
  EXPECT_EQ(seenArchive, L"C:\\p.zip");
  EXPECT_EQ(seenFolder, work);
  EXPECT_EQ(seenDeadline, 60000u);
  ArchiveExtractor previous = SetArchiveExtractorForTest({});
  EXPECT_TRUE(static_cast<bool>(previous));
  EXPECT_EQ(ExtractArchive(ZipPath(L"stored.zip"), work, ArchiveLimits{}, qvtest::Deadline(20000)).status,
            ExtractStatus::Ok);
}

TEST_F(Archive, NewWorkFoldersAreNewAndUnpredictable) {
  std::wstring a = NewWorkFolder(root, L"quorstk"), b = NewWorkFolder(root, L"quorstk");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(IsEmpty(a));
  std::wstring name = a.substr(root.size() + 1);
  ASSERT_EQ(name.size(), 8u + 16u);
  EXPECT_EQ(name.substr(0, 8), L"quorstk-");
  EXPECT_EQ(name.find_first_not_of(L"0123456789abcdef", 8), std::wstring::npos);

  // A name taken already (a stale folder) is never reused: the next number is tried.
  std::vector<uint64_t> numbers = {0x1234, 0x1234, 0x5678};
  size_t next = 0;
  SetWorkFolderRandomForTest([&] { return numbers[std::min(next++, numbers.size() - 1)]; });
  std::wstring first = NewWorkFolder(root, L"quorplug");
  EXPECT_EQ(first, root + L"\\quorplug-0000000000001234");
  qvtest::WriteFileBytes(first + L"\\stale.txt", "stale");
  std::wstring second = NewWorkFolder(root, L"quorplug");
  EXPECT_EQ(second, root + L"\\quorplug-0000000000005678");
  EXPECT_TRUE(IsEmpty(second));
  EXPECT_EQ(qvtest::ReadFileBytes(first + L"\\stale.txt"), "stale");
  // Always taken: gives up, empty.
  next = 0;
  numbers = {0x5678};
  EXPECT_EQ(NewWorkFolder(root, L"quorplug"), L"");
  SetWorkFolderRandomForTest({});
  EXPECT_EQ(NewWorkFolder(root + L"\\missing\\deeper", L"x"), L"");
}

TEST_F(Archive, DeleteTreeRemovesEverything) {
  std::wstring t = root + L"\\tree";
  CreateDirectoryW(t.c_str(), nullptr);
  CreateDirectoryW((t + L"\\a").c_str(), nullptr);
  CreateDirectoryW((t + L"\\a\\b").c_str(), nullptr);
  CreateDirectoryW((t + L"\\empty").c_str(), nullptr);
  qvtest::WriteFileBytes(t + L"\\top.txt", "1");
  qvtest::WriteFileBytes(t + L"\\a\\b\\deep.txt", "2");
  qvtest::WriteFileBytes(t + L"\\a\\ro.txt", "3");
  SetFileAttributesW((t + L"\\a\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(DeleteTree(t));
  EXPECT_FALSE(Exists(t));
  EXPECT_TRUE(DeleteTree(t));  // already gone
  qvtest::WriteFileBytes(root + L"\\single.txt", "x");
  EXPECT_TRUE(DeleteTree(root + L"\\single.txt"));
  EXPECT_FALSE(Exists(root + L"\\single.txt"));
}

// scripts/wine-session.sh plants C:\qvlinks: tree\sub\link is a Unix
// symlink to C:\qvlinks\target (which holds canary.txt), which Wine shows
// as a reparse point.
TEST(ArchiveLinks, DeleteTreeNeverFollowsALink) {
  const std::wstring links = L"C:\\qvlinks";
  if (!Exists(links + L"\\tree")) GTEST_SKIP() << "no planted link (run through scripts/wine-session.sh)";
  DWORD attrs = GetFileAttributesW((links + L"\\tree\\sub\\link").c_str());
  ASSERT_NE(attrs, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attrs & FILE_ATTRIBUTE_REPARSE_POINT);
  // The tree check after tar refuses it.
  ExtractResult check = CheckExtractedTree(links + L"\\tree", ArchiveLimits{}, qvtest::Deadline(20000));
  EXPECT_EQ(check.status, ExtractStatus::Failed);
  EXPECT_NE(qvtest::Narrow(check.detail).find("link"), std::string::npos) << qvtest::Narrow(check.detail);

  DeleteTree(links + L"\\tree");  // Wine refuses to remove the link: the tree may stay
  EXPECT_EQ(qvtest::ReadFileBytes(links + L"\\target\\canary.txt"), "canary\n");
  EXPECT_TRUE(Exists(links + L"\\target"));
}

TEST_F(Archive, TreeCheckOfAGoodTreeAndItsLimits) {
  ASSERT_EQ(ExtractArchive(ZipPath(L"deflate9.zip"), work, ArchiveLimits{}, qvtest::Deadline(20000)).status,
            ExtractStatus::Ok);
  EXPECT_EQ(CheckExtractedTree(work, ArchiveLimits{}, qvtest::Deadline(20000)).status, ExtractStatus::Ok);
  ArchiveLimits small;
  small.maxFileBytes = 299999;
  EXPECT_EQ(CheckExtractedTree(work, small, qvtest::Deadline(20000)).status, ExtractStatus::Failed);
  ArchiveLimits few;
  few.maxEntries = 3;
  EXPECT_EQ(CheckExtractedTree(work, few, qvtest::Deadline(20000)).status, ExtractStatus::Failed);
  ArchiveLimits total;
  total.maxTotalBytes = 500000;
  EXPECT_EQ(CheckExtractedTree(work, total, qvtest::Deadline(20000)).status, ExtractStatus::Failed);
}

}  // namespace

namespace {

// The tar path: tests/tools/fake_tar.cpp plays System32's tar.exe for one
// test at a time and says how it was started.
class TarArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    root = qvtest::NewTempDir(L"tar");
    wchar_t sys[MAX_PATH];
    GetSystemDirectoryW(sys, MAX_PATH);
    tar = std::wstring(sys) + L"\\tar.exe";
    ASSERT_FALSE(Exists(tar)) << "a tar.exe is there already";
    ASSERT_TRUE(CopyFileW((qvtest::BinDir() + L"\\fake_tar.exe").c_str(), tar.c_str(), TRUE));
    log = root + L"\\tar.log";
    SetEnvironmentVariableW(L"QV_FAKE_TAR_LOG", log.c_str());
    work = NewWorkFolder(root, L"with space");
    ASSERT_FALSE(work.empty());
  }
  void TearDown() override {
    DeleteFileW(tar.c_str());
    SetEnvironmentVariableW(L"QV_FAKE_TAR_LOG", nullptr);
    SetEnvironmentVariableW(L"QV_FAKE_TAR", nullptr);
    DeleteTree(root);
  }
  ExtractResult Run(const wchar_t* mode, const std::wstring& zip, const ArchiveLimits& limits = {},
                    uint32_t ms = qvtest::Deadline(20000)) {
    SetEnvironmentVariableW(L"QV_FAKE_TAR", mode);
    return ExtractArchive(zip, work, limits, ms);
  }
  // The log's lines: command line, current folder, hidden/shown, pid, argv...
  std::vector<std::wstring> Log() {
    std::vector<std::wstring> lines;
    std::string text = qvtest::ReadFileBytes(log);
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      lines.push_back(Utf8ToWide(text.substr(pos, end - pos)));
      pos = end + 1;
    }
    return lines;
  }
  std::wstring root, tar, log, work;
};

TEST_F(TarArchive, RunsSystemTarByFullPathHiddenInTheFolder) {
  // An archive path with a blank and a folder path with a blank.
  std::wstring zip = root + L"\\my pack.zip";
  ASSERT_TRUE(CopyFileW(ZipPath(L"stored.zip").c_str(), zip.c_str(), TRUE));
  ExtractResult r = Run(L"ok", zip);
  ASSERT_EQ(r.status, ExtractStatus::Ok) << qvtest::Narrow(r.detail);
  EXPECT_TRUE(Exists(work + L"\\cat\\a.png"));
  std::vector<std::wstring> lines = Log();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0].rfind(L"\"" + tar + L"\" ", 0), 0u) << qvtest::Narrow(lines[0]);
  EXPECT_EQ(_wcsicmp(lines[1].c_str(), work.c_str()), 0) << qvtest::Narrow(lines[1]);
  EXPECT_EQ(lines[2], L"hidden");
  EXPECT_EQ(lines[4], tar);
  EXPECT_EQ(lines[5], L"-xf");
  EXPECT_EQ(lines[6], zip);
  EXPECT_EQ(lines[7], L"-C");
  EXPECT_EQ(lines[8], work);
}

TEST_F(TarArchive, FailuresTimeOutsAndTheTreeCheck) {
  std::wstring zip = ZipPath(L"stored.zip");
  ExtractResult r = Run(L"exit2", zip);
  EXPECT_EQ(r.status, ExtractStatus::Failed);
  EXPECT_NE(qvtest::Narrow(r.detail).find("exit code 2"), std::string::npos) << qvtest::Narrow(r.detail);

  // Ended at the deadline.
  DeleteFileW(log.c_str());
  r = Run(L"hang", zip, {}, 1500);
  EXPECT_EQ(r.status, ExtractStatus::TimedOut);
  std::vector<std::wstring> lines = Log();
  ASSERT_GE(lines.size(), 4u);
  HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(lines[3])));
  if (p) {
    EXPECT_EQ(WaitForSingleObject(p, qvtest::Deadline(5000)), WAIT_OBJECT_0);
    CloseHandle(p);
  }

  // What tar made is checked: sizes, hard links.
  DeleteTree(work);
  work = NewWorkFolder(root, L"x");
  ArchiveLimits small;
  small.maxFileBytes = 1 << 20;
  r = Run(L"big", zip, small);
  EXPECT_EQ(r.status, ExtractStatus::Failed);
  EXPECT_NE(qvtest::Narrow(r.detail).find("size limit"), std::string::npos) << qvtest::Narrow(r.detail);
  DeleteTree(work);
  work = NewWorkFolder(root, L"x");
  r = Run(L"hardlink", zip);
  EXPECT_EQ(r.status, ExtractStatus::Failed);
  EXPECT_NE(qvtest::Narrow(r.detail).find("hard link"), std::string::npos) << qvtest::Narrow(r.detail);
}

// The archive's directory is checked before tar runs: a refused entry never
// reaches it.
TEST_F(TarArchive, RefusedArchivesNeverReachTar) {
  for (const wchar_t* zip : {L"name_dotdot.zip", L"symlink.zip", L"name_stream.zip", L"not_a_zip.zip"}) {
    SCOPED_TRACE(qvtest::Narrow(zip));
    EXPECT_EQ(Run(L"ok", ZipPath(zip)).status, ExtractStatus::Failed);
    EXPECT_FALSE(Exists(log));
    EXPECT_TRUE(IsEmpty(work));
  }
}

TEST_F(TarArchive, ATarThatCannotStart) {
  ASSERT_TRUE(DeleteFileW(tar.c_str()));
  qvtest::WriteFileBytes(tar, "not a program");
  EXPECT_EQ(Run(L"ok", ZipPath(L"stored.zip")).status, ExtractStatus::CannotStart);
}

}  // namespace
