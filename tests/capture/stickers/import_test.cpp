// Importing sticker pack archives into a sticker folder: the pack's place,
// its messages, hostile archives, replacing a pack and the failures of the
// final move and copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/archive.h"
#include "base/log.h"
#include "base/util.h"
#include "capture/stickers/library.h"
#include "capture/stickers/sticker_fixtures.h"
#include "support/gfx_fixture.h"
#include "support/own_log.h"

namespace {

using namespace stickertest;

// Strips the trailing backslash GetTempPathW leaves, so callers can append "\\name" themselves. If
// the call fails, the zeroed buffer yields an empty string.
std::wstring TempPath() {
  wchar_t buf[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, buf);
  std::wstring t = buf;
  while (!t.empty() && t.back() == L'\\') t.pop_back();
  return t;
}

// The work folders an import leaves in the temporary folder.
std::vector<std::wstring> WorkFolders() {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW fd{};
  // The pattern searches the user's whole temporary folder, so a matching folder left by an
  // earlier run counts too. With no match the find handle is empty and so is the list, which is
  // what the tests expect after success and failure alike.
  UniqueFindHandle h(FindFirstFileW((TempPath() + L"\\quorstk-*").c_str(), &fd));
  if (!h) return out;
  do out.push_back(fd.cFileName);
  while (FindNextFileW(h.get(), &fd));
  return out;
}

// Gives each test its own temporary folder for archives, with the sticker root beneath it, and
// takes both away afterwards. Tests swap single import steps through SetStickerImportOpsForTest;
// TearDown puts the defaults back even when an ASSERT ends the test early.
struct StickerImport : ::testing::Test {
  std::wstring dir, root;
  void SetUp() override {
    ASSERT_TRUE(qvtest::EnsureGfx());  // COM for the PNG writer
    dir = qvtest::NewTempDir(L"stkimport");
    // Only the path is formed here. Neither "data" nor "stickers" is created, so a first import
    // also has to make the missing parents.
    root = dir + L"\\data\\stickers";
  }
  void TearDown() override {
    SetStickerImportOpsForTest({});
    qvtest::RemoveTree(dir);
  }
  // The file name matters as much as the content: the import names the pack after it, so
  // "Demo.zip" lands in root\Demo.
  std::wstring Archive(const std::wstring& name, const std::vector<ZipEntry>& entries) {
    const std::wstring p = dir + L"\\" + name;
    qvtest::WriteFileBytes(p, MakeZip(entries));
    return p;
  }
  std::vector<ZipEntry> Demo() {
    // The first entry is an explicit folder, with a trailing slash and no data. Other tests pass
    // archives without such entries, where the folder follows from the file's path alone.
    return {{"Caras/", ""},
            {"Caras/01-feliz.png", PngBytes(32, 32)},
            {"Caras/enie.png", PngBytes(20, 10)},
            {"pack.json", R"({"categories":[{"folder":"Caras","name":"Caras"}]})"}};
  }
};

TEST_F(StickerImport, DemoLandsUnderItsName) {
  std::wstring msg;
  ASSERT_TRUE(ImportStickerPack(Archive(L"Demo.zip", Demo()), msg, root)) << qvtest::Narrow(msg);
  EXPECT_EQ(msg, L"Paquete \u00abDemo\u00bb importado");
  EXPECT_EQ(Tree(root + L"\\Demo"),
            (std::vector<std::wstring>{L"Caras\\", L"Caras\\01-feliz.png", L"Caras\\enie.png", L"pack.json"}));
  // The unpacking folder must be gone after success as well, not only after a refusal.
  EXPECT_TRUE(WorkFolders().empty());
  StickerLibrary lib = LoadStickerLibrary(root);
  ASSERT_EQ(lib.categories.size(), 1u);
  ASSERT_EQ(lib.categories[0].groups.size(), 1u);
  EXPECT_EQ(lib.categories[0].groups[0].stickers.size(), 2u);
}

TEST_F(StickerImport, NamesAndEmptyPacks) {
  std::wstring msg;
  // This archive is never written to disk, yet the message is about the name and not about
  // opening. The name is therefore checked before the file is touched; Missing.zip below, with a
  // valid name, gets the opening error.
  EXPECT_FALSE(ImportStickerPack(dir + L"\\a:b.zip", msg, root));
  EXPECT_EQ(msg, L"Nombre de paquete no v\u00e1lido");
  // "con" is a reserved Windows device name, refused although it has no forbidden character.
  EXPECT_FALSE(ImportStickerPack(dir + L"\\con.zip", msg, root));
  EXPECT_EQ(msg, L"Nombre de paquete no v\u00e1lido");
  // Loose pictures only.
  EXPECT_FALSE(ImportStickerPack(Archive(L"Loose.zip", {{"a.png", PngBytes(8, 8)}}), msg, root));
  EXPECT_EQ(msg, L"El paquete no trae stickers");
  // A missing archive and one that is no zip at all.
  EXPECT_FALSE(ImportStickerPack(dir + L"\\Missing.zip", msg, root));
  EXPECT_EQ(msg, L"No se pudo abrir el paquete");
  qvtest::WriteFileBytes(dir + L"\\Junk.zip", "not a zip at all");
  EXPECT_FALSE(ImportStickerPack(dir + L"\\Junk.zip", msg, root));
  EXPECT_EQ(msg, L"No se pudo abrir el paquete");
  // A dotted name keeps everything before its last dot.
  ASSERT_TRUE(ImportStickerPack(Archive(L"My.Pack.zip", Demo()), msg, root));
  EXPECT_TRUE(qvtest::FileExists(root + L"\\My.Pack\\Caras\\enie.png"));
  EXPECT_TRUE(WorkFolders().empty());
}

TEST_F(StickerImport, HostileArchivesChangeNothing) {
  std::wstring msg;
  // A pack imported beforehand gives the final comparison something to lose; with an empty root, a
  // deleted pack would go unnoticed.
  ASSERT_TRUE(ImportStickerPack(Archive(L"Keep.zip", Demo()), msg, root));
  const std::vector<std::wstring> before = Tree(root);
  const std::string png = PngBytes(8, 8);
  // One name for each way out of the target folder or into an odd Windows path: parent steps with
  // either slash, drive, rooted and UNC paths, a stream suffix, a device name, a trailing dot, an
  // empty component and a control character. The \x01 escape ends at the dot because a dot is no
  // hex digit.
  const std::vector<std::string> names = {"../../escaped.png", "C:/x.png", "cat/a.png:x", "cat/../../a.png",
                                          "..\\a.png", "/a.png", "\\\\srv\\s\\a.png", "cat/con.png",
                                          "cat./a.png", "cat//a.png", "cat/a\x01.png"};
  for (const std::string& n : names) {
    // The sound entry comes first, so one bad name has to sink the whole archive: cat\ok.png must
    // not land either.
    const std::wstring a = Archive(L"Demo.zip", {{"cat/ok.png", png}, {n, png}});
    EXPECT_FALSE(ImportStickerPack(a, msg, root)) << n;
    EXPECT_EQ(msg, L"No se pudo abrir el paquete") << n;
  }
  // A symlink entry.
  ZipEntry link{"cat/link.png", "../../../escaped.png"};
  // The upper 16 bits hold the Unix mode, here octal 120777, which marks a symbolic link. The
  // entry's data is then the link's target.
  link.externalAttributes = 0xA1FF0000u;
  EXPECT_FALSE(ImportStickerPack(Archive(L"Demo.zip", {{"cat/ok.png", png}, link}), msg, root));
  EXPECT_EQ(msg, L"No se pudo abrir el paquete");
  EXPECT_EQ(Tree(root), before);
  EXPECT_FALSE(qvtest::FileExists(L"C:\\escaped.png"));
  EXPECT_FALSE(qvtest::FileExists(dir + L"\\escaped.png"));
  EXPECT_FALSE(qvtest::FileExists(TempPath() + L"\\escaped.png"));
  EXPECT_TRUE(WorkFolders().empty());
}

TEST_F(StickerImport, ReimportReplacesThePack) {
  std::wstring msg;
  ASSERT_TRUE(ImportStickerPack(Archive(L"Demo.zip", Demo()), msg, root));
  ASSERT_TRUE(ImportStickerPack(Archive(L"Demo.zip", {{"Otros/uno.png", PngBytes(8, 8)}}), msg, root));
  // Caras and pack.json are gone, so a second import replaces the pack and does not merge into it.
  // The listing covers the whole root, so a set-aside copy of the old pack would show up as well.
  EXPECT_EQ(Tree(root), (std::vector<std::wstring>{L"Demo\\", L"Demo\\Otros\\", L"Demo\\Otros\\uno.png"}));
}

TEST_F(StickerImport, FailedMoveCopiesAndKeepsTheCategoryLevel) {
  StickerImportOps ops;
  // Only the move of the unpacked folder fails; the copy is the real one.
  ops.move = [](const std::wstring& from, const std::wstring& to) {
    // Matches a source path ending in "\x"; every other move goes through to MoveFileW. The size
    // check comes first because size() - 2 would wrap round on a shorter path and compare would
    // throw.
    if (from.size() >= 2 && from.compare(from.size() - 2, 2, L"\\x") == 0) return false;
    return MoveFileW(from.c_str(), to.c_str()) != FALSE;
  };
  SetStickerImportOpsForTest(ops);
  std::wstring msg;
  ASSERT_TRUE(ImportStickerPack(Archive(L"Demo.zip", Demo()), msg, root)) << qvtest::Narrow(msg);
  EXPECT_EQ(msg, L"Paquete \u00abDemo\u00bb importado");
  // One top folder: copying into a missing folder would have lost "Caras".
  ASSERT_TRUE(ImportStickerPack(Archive(L"One.zip", {{"Caras/solo.png", PngBytes(8, 8)}}), msg, root));
  EXPECT_EQ(Tree(root + L"\\One"), (std::vector<std::wstring>{L"Caras\\", L"Caras\\solo.png"}));
  // Replacing over the failed move.
  ASSERT_TRUE(ImportStickerPack(Archive(L"Demo.zip", {{"Otros/uno.png", PngBytes(8, 8)}}), msg, root));
  EXPECT_EQ(Tree(root + L"\\Demo"), (std::vector<std::wstring>{L"Otros\\", L"Otros\\uno.png"}));
  // Exactly the two packs remain: replacing Demo through the copy path leaves no extra folder
  // beside them.
  EXPECT_EQ(ListFolder(root, true), (std::vector<std::wstring>{L"Demo", L"One"}));
  EXPECT_TRUE(WorkFolders().empty());
}

TEST_F(StickerImport, FailedMoveAndCopyKeepTheOldPack) {
  std::wstring msg;
  ASSERT_TRUE(ImportStickerPack(Archive(L"Demo.zip", Demo()), msg, root));
  const std::vector<std::wstring> before = Tree(root);
  StickerImportOps ops;
  ops.move = [](const std::wstring& from, const std::wstring& to) {
    if (from.size() >= 2 && from.compare(from.size() - 2, 2, L"\\x") == 0) return false;
    return MoveFileW(from.c_str(), to.c_str()) != FALSE;
  };
  // Replaces the fallback that runs once the move has failed. It leaves a stray file in the
  // target, so the test also shows that a half-made copy is cleared away before the old pack is
  // back.
  ops.copyContents = [](const std::wstring&, const std::wstring& to) {
    // Half a copy, then a failure.
    qvtest::WriteFileBytes(to + L"\\partial.png", "x");
    return false;
  };
  SetStickerImportOpsForTest(ops);
  EXPECT_FALSE(ImportStickerPack(Archive(L"Demo.zip", {{"Otros/uno.png", PngBytes(8, 8)}}), msg, root));
  EXPECT_EQ(msg, L"No se pudo copiar el paquete");
  // The same tree as before, without partial.png or Otros: a failed replacement ends with the old
  // Demo in place.
  EXPECT_EQ(Tree(root), before);
  EXPECT_TRUE(WorkFolders().empty());
}

TEST_F(StickerImport, ExtractionTimeOutAbandonsTheImport) {
  uint32_t deadline = 0;
  ArchiveExtractor previous = SetArchiveExtractorForTest(
      [&](const std::wstring&, const std::wstring&, const ArchiveLimits&, uint32_t ms) {
        deadline = ms;
        return ExtractResult{ExtractStatus::TimedOut, L"scripted"};
      });
  std::wstring msg;
  EXPECT_FALSE(ImportStickerPack(Archive(L"Demo.zip", Demo()), msg, root));
  SetArchiveExtractorForTest(previous);
  EXPECT_EQ(msg, L"No se pudo abrir el paquete");
  // The import hands the extractor a limit of 60000 ms, one minute.
  EXPECT_EQ(deadline, 60000u);
  EXPECT_TRUE(ListFolder(root, true).empty());
  EXPECT_TRUE(WorkFolders().empty());
}

TEST_F(StickerImport, LogLineNamesThePackAndTheOutcome) {
  // The log in a folder of this test's own.
  const std::wstring exe = dir + L"\\Quorvane.exe";
  qvtest::StartLogBeside(exe, L"notch");
  std::wstring msg;
  // EXPECT throughout, so that a failure still reaches the lines that put the log back.
  EXPECT_TRUE(ImportStickerPack(Archive(L"Demo.zip", Demo()), msg, root));
  StickerImportOps ops;
  ops.move = [](const std::wstring& from, const std::wstring& to) {
    if (from.size() >= 2 && from.compare(from.size() - 2, 2, L"\\x") == 0) return false;
    return MoveFileW(from.c_str(), to.c_str()) != FALSE;
  };
  // With the move refused as well, both ways of placing the pack fail and the second import logs
  // "failed".
  ops.copyContents = [](const std::wstring&, const std::wstring&) { return false; };
  SetStickerImportOpsForTest(ops);
  EXPECT_FALSE(ImportStickerPack(Archive(L"Demo.zip", Demo()), msg, root));
  EXPECT_FALSE(ImportStickerPack(dir + L"\\a:b.zip", msg, root));  // refused before it starts
  // Read while LogPath still belongs to this test's log; the three lines after it return logging
  // to its usual place.
  const std::string log = qvtest::ReadFileBytes(LogPath());
  SetLogging(false);
  SetModuleFileNameReader(nullptr);
  LogInit(L"notch");
  EXPECT_NE(log.find("stickers: import Demo -> ok"), std::string::npos) << log;
  EXPECT_NE(log.find("stickers: import Demo -> failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("import a:b"), std::string::npos) << log;
}

// The build's zip fixtures (zipfile and zlib: deflate 9 and 0, fixed codes,
// stored, data descriptors; then what must be refused) through the whole
// import, each copied under the pack name "Demo".
TEST_F(StickerImport, BuildFixturesImportOrAreRefused) {
  const std::wstring zips = qvtest::BinDir() + L"\\zips\\";
  for (const wchar_t* good : {L"deflate9", L"deflate0", L"fixed", L"stored", L"descriptor"}) {
    // Each fixture is copied over the same Demo.zip, so every good one after the first also
    // replaces the pack before it.
    const std::wstring a = dir + L"\\Demo.zip";
    ASSERT_TRUE(CopyFileW((zips + good + L".zip").c_str(), a.c_str(), FALSE)) << qvtest::Narrow(good);
    std::wstring msg;
    EXPECT_TRUE(ImportStickerPack(a, msg, root)) << qvtest::Narrow(good) << " " << qvtest::Narrow(msg);
    EXPECT_EQ(msg, L"Paquete \u00abDemo\u00bb importado");
    // Every file the listing names is there with its size.
    const std::string list = qvtest::ReadFileBytes(zips + good + L".list");
    size_t at = 0, files = 0;
    while (at < list.size()) {
      size_t end = list.find('\n', at);
      // A last line without a newline runs to the end of the text; at then becomes size + 1 and
      // the loop ends.
      if (end == std::string::npos) end = list.size();
      const std::string line = list.substr(at, end - at);
      at = end + 1;
      const size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      std::wstring rel = Utf8ToWide(line.substr(0, tab));
      for (wchar_t& c : rel)
        if (c == L'/') c = L'\\';
      const std::wstring path = root + L"\\Demo\\" + rel;
      WIN32_FILE_ATTRIBUTE_DATA fa{};
      ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &fa)) << qvtest::Narrow(path);
      // A line holds path, tab, size and perhaps another tab with more. For "a/b.png", tab, "120",
      // tab, "rest", the part between the tabs is "120". Without a second tab, find gives npos,
      // the length becomes huge and substr stops at the end of the line.
      EXPECT_EQ(std::to_string(fa.nFileSizeLow), line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1))
          << qvtest::Narrow(path);
      ++files;
    }
    // An empty or unreadable listing would skip the loop and pass without checking a file.
    EXPECT_GT(files, 0u) << qvtest::Narrow(good);
  }
  // Taken with the last good fixture still installed as Demo. The refused archives carry the same
  // pack name, so the comparison at the end shows that a refusal does not remove the pack it would
  // have replaced.
  const std::vector<std::wstring> before = Tree(root);
  for (const wchar_t* bad : {L"encrypted", L"zip64", L"method9", L"multidisk", L"symlink", L"crc", L"truncated_data",
                             L"name_dotdot", L"name_drive", L"name_stream", L"name_unc", L"not_a_zip"}) {
    const std::wstring a = dir + L"\\Demo.zip";
    ASSERT_TRUE(CopyFileW((zips + bad + L".zip").c_str(), a.c_str(), FALSE)) << qvtest::Narrow(bad);
    std::wstring msg;
    EXPECT_FALSE(ImportStickerPack(a, msg, root)) << qvtest::Narrow(bad);
    EXPECT_EQ(msg, L"No se pudo abrir el paquete") << qvtest::Narrow(bad);
  }
  EXPECT_EQ(Tree(root), before);
  EXPECT_TRUE(WorkFolders().empty());
}

}  // namespace
