// The sticker library's plain rules: names, the wide test, pack.json and the
// order of a pack's folders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "capture/stickers/library.h"

namespace {

// Used for failure messages: characters from 128 up become '?', so the result is for reading and
// not for comparing.
std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += c < 128 ? static_cast<char>(c) : '?';
  return s;
}

TEST(StickerNames, ValidFolderNames) {
  // Refused are the empty name, "." and "..", and names with a separator or colon, which could
  // lead out of the pack's folder. Three dots or a leading blank are ordinary names here.
  struct Case {
    const wchar_t* name;
    bool valid;
  } cases[] = {{L"Caras", true}, {L"", false},      {L".", false},     {L"..", false},   {L"a\\b", false},
               {L"a/b", false},  {L"C:", false},    {L"...", true},    {L"a.b", true},   {L" x", true}};
  for (const Case& c : cases) EXPECT_EQ(IsValidFolderName(c.name), c.valid) << Narrow(c.name);
}

TEST(StickerNames, PackNames) {
  // The name is what follows the last slash of either kind, less the last extension: "My.Pack.zip"
  // gives "My.Pack". Device names are matched without regard to case and up to the first dot, so
  // "NUL.txt" is refused, while "com0" and "console" pass.
  struct Case {
    const wchar_t* archive;
    const wchar_t* name;
    bool valid;
  } cases[] = {
      {L"C:\\users\\me\\My.Pack.zip", L"My.Pack", true},
      {L"C:/users/me/Demo.quorstickers", L"Demo", true},
      {L"Demo", L"Demo", true},
      {L"C:\\x\\a:b.zip", L"a:b", false},
      {L"C:\\x\\.zip", L"", false},
      {L"C:\\x\\name..zip", L"name.", false},
      {L"C:\\x\\name .zip", L"name ", false},
      {L"C:\\x\\con.zip", L"con", false},
      {L"C:\\x\\NUL.txt.zip", L"NUL.txt", false},
      {L"C:\\x\\com7.zip", L"com7", false},
      {L"C:\\x\\lpt1.x.zip", L"lpt1.x", false},
      {L"C:\\x\\com0.zip", L"com0", true},
      {L"C:\\x\\console.zip", L"console", true},
      {L"C:\\x\\a\x01" L"b.zip", L"a\x01" L"b", false},
  };
  for (const Case& c : cases) {
    // The name comes back even when it is not usable, for instance empty for ".zip". The caller
    // has to put it through IsValidPackName before making a folder of it.
    const std::wstring name = PackNameFromArchive(c.archive);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(IsValidPackName(name), c.valid) << Narrow(name);
  }
}

TEST(StickerNames, DisplayNames) {
  // Leading digits with their hyphen are dropped if something follows, then the remaining '-' and
  // '_' become blanks: "12-3-a" loses "12-" and shows "3 a". "12-" has nothing after the prefix
  // and keeps it, giving "12 ". The word "enie" becomes ñ in lower case only, and after the prefix
  // is gone.
  struct Case {
    const wchar_t* file;
    const wchar_t* shown;
  } cases[] = {
      {L"03-happy_face.png", L"happy face"}, {L"12-.png", L"12 "},     {L"enie.png", L"\u00f1"},
      {L"01-feliz.png", L"feliz"},           {L"-x.png", L" x"},        {L"7.png", L"7"},
      {L"12-3-a.png", L"3 a"},               {L"ENIE.png", L"ENIE"},    {L"a-b_c.PNG", L"a b c"},
      {L"01-enie.png", L"\u00f1"},           {L"x12-y.png", L"x12 y"},
  };
  for (const Case& c : cases) EXPECT_EQ(StickerDisplayName(c.file), c.shown) << Narrow(c.file);
}

TEST(StickerNames, StickerFileNames) {
  EXPECT_TRUE(IsStickerFileName(L"a.png"));
  EXPECT_TRUE(IsStickerFileName(L"a.PnG"));
  // The extension alone is not enough; there must be a name before it.
  EXPECT_FALSE(IsStickerFileName(L".png"));
  EXPECT_FALSE(IsStickerFileName(L"a.pngx"));
  EXPECT_FALSE(IsStickerFileName(L"a.jpg"));
}

// Builds the first 24 bytes of a PNG: the 8-byte signature, the length and type of the IHDR chunk,
// then width and height as big-endian 32-bit numbers. A width of 400 is written as 00 00 01 90.
std::string PngHeader(uint32_t w, uint32_t h) {
  std::string b = "\x89PNG\r\n\x1a\n";
  // The explicit length is needed because the text starts with zero bytes, at which a plain C
  // string would end.
  b += std::string("\0\0\0\x0dIHDR", 8);
  for (uint32_t v : {w, h})
    for (int sh = 24; sh >= 0; sh -= 8) b += static_cast<char>((v >> sh) & 0xFF);
  return b;
}

TEST(StickerNames, WideTest) {
  EXPECT_TRUE(IsWideStickerHeader(PngHeader(400, 200)));
  // 360 / 200 is 1.8 and not yet wide; 400 / 200 is 2.0 and is.
  EXPECT_FALSE(IsWideStickerHeader(PngHeader(360, 200)));
  EXPECT_FALSE(IsWideStickerHeader(PngHeader(200, 400)));
  // Large numbers do not overflow: 32-bit arithmetic would wrap here.
  EXPECT_TRUE(IsWideStickerHeader(PngHeader(0xF0000000u, 0x10000000u)));
  // The same two numbers swapped: the ratio falls from 15 to 1/15, so the answer must turn round.
  EXPECT_FALSE(IsWideStickerHeader(PngHeader(0x10000000u, 0xF0000000u)));
  // 23 bytes lack the last byte of the height, so the size cannot be read and the answer is no.
  EXPECT_FALSE(IsWideStickerHeader(PngHeader(400, 200).substr(0, 23)));
}

TEST(StickerNames, SortsAsWcsicmp) {
  // The mixed case matters: by plain character codes "Z" would come before "a2" and "b".
  std::vector<std::wstring> v = {L"b", L"A", L"_x", L"a2", L"Z"};
  SortFolderNames(v);
  // _wcsicmp lower-cases, so '_' (0x5F) sorts before the letters.
  EXPECT_EQ(v, (std::vector<std::wstring>{L"_x", L"A", L"a2", L"b", L"Z"}));
}

TEST(PackJson, LimitsBomAndErrors) {
  const std::string body = R"({"categories":[{"folder":"a","name":"A"}]})";
  // One value serves all the calls, so a result left over from an earlier success would show up
  // after a failure.
  JsonValue cats;
  EXPECT_TRUE(ParsePackJson(body, cats));
  ASSERT_EQ(cats.type, kJsonArray);
  EXPECT_EQ(cats.items.size(), 1u);
  EXPECT_TRUE(ParsePackJson("\xEF\xBB\xBF" + body, cats));
  EXPECT_EQ(cats.items.size(), 1u);
  // Padded with blanks to exactly the limit, and one byte over.
  std::string atLimit = body + std::string(kPackJsonMaxBytes - body.size(), ' ');
  // The limit itself is still accepted: 1048575 bytes pass and 1048576 are refused.
  ASSERT_EQ(atLimit.size(), 1048575u);
  EXPECT_TRUE(ParsePackJson(atLimit, cats));
  EXPECT_FALSE(ParsePackJson(atLimit + " ", cats));
  // A failure clears the result, so a caller cannot go on with the previous categories.
  EXPECT_EQ(cats.type, kJsonNull);
  EXPECT_FALSE(ParsePackJson(R"({"categories":[)", cats));
  // Well-formed JSON is not enough: "categories" must be an array, and the outermost value must be
  // an object.
  EXPECT_FALSE(ParsePackJson(R"({"categories":{}})", cats));
  EXPECT_FALSE(ParsePackJson(R"([1,2])", cats));
}

TEST(PackJson, EntryOrder) {
  JsonValue cats;
  ASSERT_TRUE(ParsePackJson(R"({"categories":[
      {"folder":"b","name":"Bee"},
      {"folder":"A"},
      {"folder":"missing","name":"M"},
      {"folder":"c\\d","name":"slash"},
      {"folder":"..","name":"up"},
      {"folder":"b","name":"again"},
      {"folder":7,"name":"number"},
      "text"
    ]})",
                            cats));
  // Listed folders that exist come first: "b" as "Bee", then "A", which matches the folder "a"
  // without regard to case and keeps that folder's own name for lack of another. The missing
  // folder, the two path-like names, the second "b", the number and the bare text are skipped. The
  // unlisted c and d follow.
  const PackEntries got = OrderPackEntries({L"a", L"b", L"c", L"d"}, &cats);
  const PackEntries want = {{L"b", L"Bee"}, {L"a", L"a"}, {L"c", L"c"}, {L"d", L"d"}};
  EXPECT_EQ(got, want);
  // Without JSON: sorted, own names.
  EXPECT_EQ(OrderPackEntries({L"a", L"b"}, nullptr), (PackEntries{{L"a", L"a"}, {L"b", L"b"}}));
}

TEST(StickerLibraryRecords, MergesByNameIgnoringCase) {
  StickerLibrary lib;
  lib.AddFiles(L"P1\\Caras", {L"01-feliz.png", L"enie.png"}, L"Caras", L"");
  // The category joins "Caras" despite its spelling, and this call opens the group "Grupo" within
  // it.
  lib.AddFiles(L"P2\\caras\\g", {L"x.png"}, L"CARAS", L"Grupo");
  lib.AddFiles(L"P2\\caras\\h", {L"y.png"}, L"caras", L"grupo");
  // No files, so no category is made; otherwise the count below would be 2.
  lib.AddFiles(L"P3\\Empty", {}, L"Vacía", L"");
  ASSERT_EQ(lib.categories.size(), 1u);
  const StickerCategory& c = lib.categories[0];
  EXPECT_EQ(c.name, L"Caras");
  ASSERT_EQ(c.groups.size(), 2u);
  EXPECT_EQ(c.groups[0].name, L"");
  ASSERT_EQ(c.groups[0].stickers.size(), 2u);
  EXPECT_EQ(c.groups[0].stickers[0].path, L"P1\\Caras\\01-feliz.png");
  EXPECT_EQ(c.groups[0].stickers[0].name, L"feliz");
  EXPECT_EQ(c.groups[1].name, L"Grupo");
  // x.png and y.png come from different folders, but "Grupo" and "grupo" are one group.
  EXPECT_EQ(c.groups[1].stickers.size(), 2u);
}

TEST(StickerImportMessages, Combined) {
  // Several imports that all succeed are summed up as a count. As soon as one fails, the message
  // of the last import is shown as it is, whether that one is the failure or the success.
  EXPECT_EQ(CombineImportMessages({{true, L"Paquete \u00abA\u00bb importado"}, {true, L"Paquete \u00abB\u00bb importado"}}),
            L"2 paquetes importados");
  EXPECT_EQ(CombineImportMessages({{true, L"ok"}, {false, L"No se pudo abrir el paquete"}}),
            L"No se pudo abrir el paquete");
  EXPECT_EQ(CombineImportMessages({{false, L"x"}, {true, L"Paquete \u00abB\u00bb importado"}}),
            L"Paquete \u00abB\u00bb importado");
  EXPECT_EQ(CombineImportMessages({{true, L"a"}, {true, L"b"}, {true, L"c"}}), L"3 paquetes importados");
}

TEST(StickerImportMessages, MultiSelection) {
  // The lengths are given because the text holds zero characters, at which the usual constructor
  // would stop. A single choice is one full path.
  EXPECT_EQ(SplitMultiSelection(std::wstring(L"C:\\d\\a.zip\0", 11)), (std::vector<std::wstring>{L"C:\\d\\a.zip"}));
  // With several choices the first piece is the folder and the others are bare file names, so the
  // two are joined here.
  EXPECT_EQ(SplitMultiSelection(std::wstring(L"C:\\d\0a.zip\0b.zip\0\0", 19)),
            (std::vector<std::wstring>{L"C:\\d\\a.zip", L"C:\\d\\b.zip"}));
  // The folder "C:\" already ends in a backslash, and joining must not add a second one.
  EXPECT_EQ(SplitMultiSelection(std::wstring(L"C:\\\0a.zip\0\0", 11)), (std::vector<std::wstring>{L"C:\\a.zip"}));
  EXPECT_TRUE(SplitMultiSelection(L"").empty());
}

}  // namespace
