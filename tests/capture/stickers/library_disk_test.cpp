// The sticker library read from real folders: packs, pack.json, merging and
// the wide test on real PNG headers.
#include <gtest/gtest.h>

#include <string>

#include "capture/editor/stickers/sticker_panel.h"
#include "capture/stickers/library.h"
#include "capture/stickers/sticker_fixtures.h"
#include "support/gfx_fixture.h"

namespace {

using namespace stickertest;

// Gives a test its own temporary root folder, removed again in TearDown. Png and File take paths
// relative to that root and create the parent folders first, so a test can describe a tree in
// whatever order it likes.
struct StickerDisk : ::testing::Test {
  std::wstring root;
  void SetUp() override {
    ASSERT_TRUE(qvtest::EnsureGfx());  // COM for the PNG writer
    root = qvtest::NewTempDir(L"stickers");
  }
  void TearDown() override { qvtest::RemoveTree(root); }
  // The default 40 x 40 is square, so a picture is not wide unless a test asks for it. The ASSERT
  // returns from this helper alone: the calling test goes on, already marked as failed.
  void Png(const std::wstring& rel, int w = 40, int h = 40) {
    const std::wstring p = root + L"\\" + rel;
    MakeDirs(p.substr(0, p.rfind(L'\\')));
    ASSERT_TRUE(MakePng(p, w, h)) << qvtest::Narrow(rel);
  }
  // Writes the bytes as they are, which lets a test give a .png name to something that is not a
  // picture.
  void File(const std::wstring& rel, const std::string& bytes) {
    const std::wstring p = root + L"\\" + rel;
    MakeDirs(p.substr(0, p.rfind(L'\\')));
    qvtest::WriteFileBytes(p, bytes);
  }
};

TEST_F(StickerDisk, ListFolderSortsAndFilters) {
  Png(L"f\\b.png");
  Png(L"f\\A.PNG");
  Png(L"f\\_u.png");
  File(L"f\\x.pngx", "no");
  File(L"f\\.png", "no");
  File(L"f\\note.txt", "no");
  // A folder whose name ends in .png must turn up among the folders and not among the stickers.
  MakeDirs(root + L"\\f\\dir.png");
  MakeDirs(root + L"\\f\\Zeta");
  EXPECT_EQ(ListFolder(root + L"\\f", false), (std::vector<std::wstring>{L"_u.png", L"A.PNG", L"b.png"}));
  EXPECT_EQ(ListFolder(root + L"\\f", true), (std::vector<std::wstring>{L"dir.png", L"Zeta"}));
  EXPECT_TRUE(ListFolder(root + L"\\missing", true).empty());
}

TEST_F(StickerDisk, PacksMergeByDisplayName) {
  // Pack 1, no pack.json: categories alphabetically, named after their folders.
  Png(L"P1\\caras\\01-feliz.png");
  Png(L"P1\\caras\\enie.png");
  // Two levels below the category, so it is not read. "deep" has no picture directly in it and
  // makes no group, which is why caras ends with two groups and not three.
  Png(L"P1\\caras\\deep\\deeper\\ignored.png");
  // 400 / 200 = 2.0 counts as wide, while the 360 / 200 = 1.8 below does not.
  Png(L"P1\\caras\\Gatos\\g1.png", 400, 200);  // wide
  Png(L"P1\\Animales\\perro.png", 360, 200);    // not wide
  // Pack 2 names its folders: "b" first as "Caras", then "solo".
  File(L"P2\\pack.json", "\xEF\xBB\xBF" R"({"categories":[
      {"folder":"b","name":"Caras","groups":[{"folder":"g2","name":"gatos"}]},
      {"folder":"solo","name":"Solo grupos"}]})");
  // The pack.json above starts with a UTF-8 byte order mark, so the names expected below also
  // prove that the mark is skipped.
  Png(L"P2\\b\\x.png");
  Png(L"P2\\b\\g2\\y.png");
  Png(L"P2\\solo\\uno\\z.png");
  Png(L"P2\\solo\\dos\\w.png");
  StickerLibrary lib = LoadStickerLibrary(root);
  // Two categories from P1 and two from P2 make three, because "Caras" joins "caras". The spelling
  // met first stays, and a merged category keeps its earlier place.
  ASSERT_EQ(lib.categories.size(), 3u);
  EXPECT_EQ(lib.categories[0].name, L"Animales");
  EXPECT_EQ(lib.categories[1].name, L"caras");
  EXPECT_EQ(lib.categories[2].name, L"Solo grupos");
  const StickerCategory& caras = lib.categories[1];
  ASSERT_EQ(caras.groups.size(), 2u);
  // The unnamed group holds the pictures lying directly in the category folder. P1's two come
  // first and P2's x.png is appended after them.
  EXPECT_EQ(caras.groups[0].name, L"");
  ASSERT_EQ(caras.groups[0].stickers.size(), 3u);
  EXPECT_EQ(caras.groups[0].stickers[0].name, L"feliz");
  EXPECT_EQ(caras.groups[0].stickers[0].path, root + L"\\P1\\caras\\01-feliz.png");
  EXPECT_EQ(caras.groups[0].stickers[1].name, L"\u00f1");
  EXPECT_EQ(caras.groups[0].stickers[2].path, root + L"\\P2\\b\\x.png");
  EXPECT_EQ(caras.groups[1].name, L"Gatos");
  // The group stays wide after the merge although y.png is 40 x 40: the first picture, g1.png,
  // decides.
  EXPECT_TRUE(caras.groups[1].wide);
  ASSERT_EQ(caras.groups[1].stickers.size(), 2u);
  EXPECT_EQ(caras.groups[1].stickers[1].path, root + L"\\P2\\b\\g2\\y.png");
  EXPECT_FALSE(lib.categories[0].groups[0].wide);
  // A category of groups only has no unnamed group (no "Todos" chip).
  const StickerCategory& solo = lib.categories[2];
  ASSERT_EQ(solo.groups.size(), 2u);
  // This entry lists no "groups", so its subfolders come alphabetically under their own names.
  EXPECT_EQ(solo.groups[0].name, L"dos");
  EXPECT_EQ(solo.groups[1].name, L"uno");
  // The panel shows its groups' chips and no "Todos"; "caras" shows "Todos" first.
  auto chips = [&](int category) {
    std::vector<std::wstring> labels;
    // The layout is asked for its chips and the other kinds are dropped, leaving the labels in
    // display order.
    for (const StickerChip& c : LayoutStickerPanel(lib, category, 0, 0, 1000, 800, 1, nullptr).chips)
      if (c.kind == kHitStickerGroup) labels.push_back(c.label);
    return labels;
  };
  EXPECT_EQ(chips(2), (std::vector<std::wstring>{L"dos", L"uno"}));
  EXPECT_EQ(chips(1), (std::vector<std::wstring>{L"Todos", L"Gatos"}));
}

TEST_F(StickerDisk, OversizedOrBrokenPackJsonIsIgnored) {
  std::string big = R"({"categories":[{"folder":"b","name":"Named"}]})";
  // Pads with blanks to exactly 1048576 bytes. Blanks after the value are legal JSON, so size is
  // the one reason left for refusing this file.
  big += std::string(1048576 - big.size(), ' ');
  File(L"P\\pack.json", big);
  Png(L"P\\a\\1.png");
  Png(L"P\\b\\1.png");
  StickerLibrary lib = LoadStickerLibrary(root);
  ASSERT_EQ(lib.categories.size(), 2u);
  // With pack.json ignored the folders come in name order as "a", "b". Were it read, b would come
  // first as "Named".
  EXPECT_EQ(lib.categories[0].name, L"a");
  EXPECT_EQ(lib.categories[1].name, L"b");
  // One byte less is read.
  big.pop_back();
  File(L"P\\pack.json", big);
  lib = LoadStickerLibrary(root);
  ASSERT_EQ(lib.categories.size(), 2u);
  EXPECT_EQ(lib.categories[0].name, L"Named");
  // The closing "]}" is missing. The name "Named" was already readable before the break, yet
  // nothing of it may be used.
  File(L"P\\pack.json", R"({"categories":[{"folder":"b","name":"Named"})");
  lib = LoadStickerLibrary(root);
  EXPECT_EQ(lib.categories[0].name, L"a");
}

TEST_F(StickerDisk, UnreadableFirstPictureIsNotWide) {
  // Listing goes by file name, so these five bytes still count as a sticker and create the
  // category. They hold no picture size, and the group falls back to not wide.
  File(L"P\\c\\a.png", "short");
  StickerLibrary lib = LoadStickerLibrary(root);
  ASSERT_EQ(lib.categories.size(), 1u);
  EXPECT_FALSE(lib.categories[0].groups[0].wide);
  // A root that does not exist gives an empty library, not an error.
  EXPECT_TRUE(LoadStickerLibrary(root + L"\\missing").categories.empty());
}

}  // namespace
