// Drop-file blocks as other programs hand them over, forged ones included:
// every path is read within the block, and a block that does not hold its
// own end is refused whole.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "notch/shelf/data_exchange.h"
#include "notch/shelf/drop_files_block.h"

namespace {

using shelftest::DropFilesBlock;
using shelftest::WideBytes;

// Byte blocks are built by hand and given to ParseDropFiles, or to ReadDropFiles once they are in
// global memory. A block is a 20-byte DROPFILES header, whose pFiles says where the names start,
// followed by names that each end in a NUL and an empty name that closes the list. DropFilesBytes
// makes well-formed blocks, while DropFilesBlock takes the offset and the name bytes as given, so
// it can also make broken ones. A refusal has to leave the output list empty, even if some names
// were read before the fault was found.
std::vector<uint8_t> Ansi(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> Concat(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::vector<uint8_t> out(a.size() + b.size());
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!a.empty()) memcpy(out.data(), a.data(), a.size());
  if (!b.empty()) memcpy(out.data() + a.size(), b.data(), b.size());
  return out;
}

TEST(DropFiles, FormedAndForgedBlocks) {
  using W = std::wstring;
  const std::vector<std::wstring> none;
  // Names with NULs inside carry an explicit length, as a plain literal would stop at the first:
  // C:\a with two NULs is 6 units. Those take 12 bytes after the 20 of the header, so a pFiles of
  // 32 points exactly at the end. In the odd-offset case the names start at byte 21, where wide
  // characters are not aligned.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
    std::vector<std::wstring> paths;
  } cases[] = {
      {"two wide paths", DropFilesBytes({L"C:\\a.txt", L"D:\\b c\\d.png"}), true, {L"C:\\a.txt", L"D:\\b c\\d.png"}},
      {"ANSI paths", DropFilesBlock(20, false, Ansi(std::string("C:\\x.txt\0E:\\y\0\0", 16))), true, {L"C:\\x.txt", L"E:\\y"}},
      {"ANSI beyond ASCII", DropFilesBlock(20, false, Ansi(std::string("C:\\caf\xe9\0\0", 9))), true, {L"C:\\caf\u00e9"}},
      {"empty list: one NUL", DropFilesBlock(20, true, WideBytes(W(L"\0", 1))), true, none},
      {"empty list: two NULs", DropFilesBytes({}), true, none},
      {"names after a gap in the header", DropFilesBlock(24, true, Concat({0, 0, 0, 0}, WideBytes(W(L"C:\\g\0\0", 6)))), true,
       {L"C:\\g"}},
      {"an odd byte after the end", Concat(DropFilesBytes({L"C:\\o"}), {0x41}), true, {L"C:\\o"}},
      {"no header at all", Ansi("abc"), false, none},
      {"header cut short", std::vector<uint8_t>(19, 0), false, none},
      {"header only", DropFilesBlock(20, true, {}), false, none},
      {"pFiles past the end", DropFilesBlock(4096, true, WideBytes(W(L"C:\\a\0\0", 6))), false, none},
      {"pFiles at the very end", DropFilesBlock(32, true, WideBytes(W(L"C:\\a\0\0", 6))), false, none},
      {"pFiles inside the header", DropFilesBlock(8, true, WideBytes(W(L"C:\\a\0\0", 6))), false, none},
      {"pFiles of 0", DropFilesBlock(0, true, WideBytes(W(L"C:\\a\0\0", 6))), false, none},
      {"no terminator at all", DropFilesBlock(20, true, WideBytes(L"C:\\a.txt")), false, none},
      {"one NUL but no end of list", DropFilesBlock(20, true, WideBytes(W(L"C:\\a\0C:\\b", 9))), false, none},
      {"wide list ending in half a unit", Concat(DropFilesBlock(20, true, WideBytes(W(L"C:\\a\0", 5))), {0}), false, none},
      {"ANSI without its end", DropFilesBlock(20, false, Ansi(std::string("C:\\a\0C:\\b", 9))), false, none},
      {"odd pFiles, wide", DropFilesBlock(21, true, Concat({0x7A}, WideBytes(W(L"C:\\q\0\0", 6)))), true, {L"C:\\q"}},
  };
  for (const Case& c : cases) {
    // Starts with a stray path, so that a refusal or an empty list passes only if the parser
    // clears what was there.
    std::vector<std::wstring> paths{L"left over"};
    EXPECT_EQ(ParseDropFiles(c.bytes.data(), c.bytes.size(), SIZE_MAX, kDropPathMaxChars, paths), c.ok) << c.what;
    EXPECT_EQ(paths, c.paths) << c.what;
  }
  std::vector<std::wstring> paths;
  // The size is not zero, so it is the null pointer itself that has to be refused.
  EXPECT_FALSE(ParseDropFiles(nullptr, 100, SIZE_MAX, kDropPathMaxChars, paths));
}

// The size given is the end: a list whose end lies just past it is refused,
// whatever the memory after it holds.
TEST(DropFiles, TheGivenSizeIsTheEnd) {
  std::vector<uint8_t> whole = DropFilesBytes({L"C:\\a", L"C:\\b"});
  std::vector<std::wstring> paths;
  // Tries every length from 0 to one byte short. The bytes past the cut are the real rest of the
  // list, so a parser that looked beyond it would wrongly succeed. With the cut just after the
  // first name's NUL, C:\a is complete, yet the output must still be empty.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    EXPECT_FALSE(ParseDropFiles(whole.data(), cut, SIZE_MAX, kDropPathMaxChars, paths)) << cut;
    EXPECT_TRUE(paths.empty()) << cut;
  }
  EXPECT_TRUE(ParseDropFiles(whole.data(), whole.size(), SIZE_MAX, kDropPathMaxChars, paths));
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"C:\\a", L"C:\\b"}));
}

TEST(DropFiles, AtMostSoManyPathsOfAtMostSoManyCharacters) {
  // Three characters of root plus kDropPathMaxChars - 3 make exactly the limit, which is still
  // accepted; one more is too long.
  std::wstring longest = L"C:\\" + std::wstring(kDropPathMaxChars - 3, L'x');
  std::wstring tooLong = longest + L"y";
  std::vector<uint8_t> block = DropFilesBytes({L"C:\\1", tooLong, longest, L"C:\\3", L"C:\\4"});
  std::vector<std::wstring> paths;
  // The limit of 3 counts paths kept, so the one skipped for its length takes no place and C:\3
  // still fits, while C:\4 does not.
  ASSERT_TRUE(ParseDropFiles(block.data(), block.size(), 3, kDropPathMaxChars, paths));
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"C:\\1", longest, L"C:\\3"})) << "the long one is skipped, not cut";

  // The list is checked to its end even past the paths kept.
  std::vector<uint8_t> open = block;
  // Removes the last wide NUL, the one that closes the list. The single path allowed comes long
  // before it, but the block is refused all the same.
  open.resize(open.size() - 2);
  EXPECT_FALSE(ParseDropFiles(open.data(), open.size(), 1, kDropPathMaxChars, paths));
  EXPECT_TRUE(paths.empty());
}

TEST(DropFiles, ReadFromAGlobalBlockWithinItsSize) {
  std::vector<uint8_t> good = DropFilesBytes({L"C:\\g.txt"});
  HGLOBAL block = MakeClipboardGlobal(good.data(), good.size());
  ASSERT_TRUE(block);
  std::vector<std::wstring> paths;
  EXPECT_TRUE(ReadDropFiles(block, SIZE_MAX, kDropPathMaxChars, paths));
  EXPECT_EQ(paths, std::vector<std::wstring>{L"C:\\g.txt"});
  // The block never went to the clipboard, so the test still owns it and frees it.
  GlobalFree(block);

  std::vector<uint8_t> forged = DropFilesBlock(20, true, WideBytes(L"C:\\no end"));
  block = MakeClipboardGlobal(forged.data(), forged.size());
  ASSERT_TRUE(block);
  EXPECT_FALSE(ReadDropFiles(block, SIZE_MAX, kDropPathMaxChars, paths));
  // The list held C:\g.txt from the first read, so being empty shows that the refusal cleared it.
  EXPECT_TRUE(paths.empty());
  GlobalFree(block);
  EXPECT_FALSE(ReadDropFiles(nullptr, SIZE_MAX, kDropPathMaxChars, paths));
}

}  // namespace
