// Our zip reader on its own: CRC-32, inflate on hand-made streams and on
// every fixture archive (tests/tools/make_zips.py, made at build time), and
// the directory and entry checks that refuse hostile archives.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "base/util.h"
#include "base/zip_reader.h"
#include "support/test_support.h"

namespace {

std::wstring ZipPath(const std::wstring& name) { return qvtest::BinDir() + L"\\zips\\" + name; }

// An ASSERT needs a void function, so a missing fixture is recorded as a failure and the test goes
// on with an empty string.
std::string Fixture(const std::wstring& name) {
  std::string bytes = qvtest::ReadFileBytes(ZipPath(name));
  EXPECT_FALSE(bytes.empty()) << qvtest::Narrow(name) << " missing (made by make_zips.py)";
  return bytes;
}

struct Listed {
  uint64_t size;
  uint32_t crc;
};

// name -> size and CRC from the fixture's .list (UTF-8, '/' separators).
std::map<std::wstring, Listed> Listing(const std::wstring& zip) {
  std::map<std::wstring, Listed> out;
  // Cuts the four characters of ".zip" and puts ".list" there. A missing list gives an empty map,
  // which the caller has to check.
  std::string text = qvtest::ReadFileBytes(ZipPath(zip.substr(0, zip.size() - 4) + L".list"));
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // The last line may lack its newline.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    size_t t1 = line.find('\t'), t2 = line.rfind('\t');
    // A line is name, tab, decimal size, tab, hexadecimal CRC. With no tab, or with just one,
    // there are not three fields and the line is skipped.
    if (t1 == std::string::npos || t1 == t2) continue;
    out[Utf8ToWide(line.substr(0, t1))] = {std::stoull(line.substr(t1 + 1, t2 - t1 - 1)),
                                           static_cast<uint32_t>(std::stoul(line.substr(t2 + 1), nullptr, 16))};
  }
  return out;
}

// Takes ints so that hexadecimal bytes and letters can stand in one list.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

std::string AsString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST(ZipCrc, KnownValuesAndContinuation) {
  EXPECT_EQ(Crc32("", 0), 0u);
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
  // In pieces of every split, including the eight-byte steps.
  const char* s = "The quick brown fox jumps over the lazy dog";
  // The CRC of the first part goes in as the start value of the second. Cut 0 starts from 0, the
  // CRC of nothing, and cut 43 adds an empty second part.
  for (size_t cut = 0; cut <= 43; ++cut)
    EXPECT_EQ(Crc32(s + cut, 43 - cut, Crc32(s, cut)), 0x414FA339u) << cut;
}

TEST(ZipInflate, HandMadeStreams) {
  std::vector<uint8_t> out;
  size_t used = 0;
  // One final stored block "hello".
  auto stored = Bytes({0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'});
  // The stream reads: 01 for a final stored block, 05 00 for the length 5 with its low byte first,
  // FA FF for that length with all bits inverted, then the five bytes. The empty argument means no
  // deadline.
  EXPECT_EQ(Inflate(stored.data(), stored.size(), 100, {}, out, &used), InflateStatus::Ok);
  EXPECT_EQ(AsString(out), "hello");
  // Inflate reports how much input it consumed: 5 bytes of header and 5 of data, 10 in all.
  EXPECT_EQ(used, stored.size());
  // Fixed Huffman codes with a match that overlaps itself (zlib, Z_FIXED).
  auto fixed = Bytes({0xcb, 0x48, 0xcd, 0xc9, 0xc9, 0x57, 0xc8, 0x40, 0x27, 0x01});
  EXPECT_EQ(Inflate(fixed.data(), fixed.size(), 100, {}, out, &used), InflateStatus::Ok);
  // 23 characters out of 10 bytes. The tests of the output limit below rely on this length.
  EXPECT_EQ(AsString(out), "hello hello hello hello");
  EXPECT_EQ(used, fixed.size());
  // Two blocks: a stored one that is not final, then the fixed one.
  auto two = Bytes({0x00, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'});
  // A stored block ends on a byte boundary, so the next block can simply be appended.
  two.insert(two.end(), fixed.begin(), fixed.end());
  EXPECT_EQ(Inflate(two.data(), two.size(), 100, {}, out), InflateStatus::Ok);
  EXPECT_EQ(AsString(out), "abchello hello hello hello");
  // An empty final stored block.
  auto empty = Bytes({0x01, 0x00, 0x00, 0xFF, 0xFF});
  EXPECT_EQ(Inflate(empty.data(), empty.size(), 100, {}, out), InflateStatus::Ok);
  // The vector still held the text of the previous stream, so this also shows that Inflate clears
  // it.
  EXPECT_TRUE(out.empty());
}

TEST(ZipInflate, BadStreamsAreRefused) {
  std::vector<uint8_t> out;
  auto fixed = Bytes({0xcb, 0x48, 0xcd, 0xc9, 0xc9, 0x57, 0xc8, 0x40, 0x27, 0x01});
  // Each row breaks one thing. 0x07 has the final bit and both type bits set, a type deflate does
  // not define. In the length check FA FE is not the inverse of 05 00, which would be FA FF.
  struct Case {
    const char* what;
    std::vector<uint8_t> in;
    // The limit on the output in bytes. The two TooLong rows sit one below what the stream gives:
    // 22 for 23 characters and 4 for 5.
    size_t maxOut;
    InflateStatus want;
  } cases[] = {
      {"block type 3", Bytes({0x07, 0x00}), 100, InflateStatus::BadData},
      {"stored length check", Bytes({0x01, 0x05, 0x00, 0xFA, 0xFE, 'h', 'e', 'l', 'l', 'o'}), 100,
       InflateStatus::BadData},
      {"stored data cut", Bytes({0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e'}), 100,
       InflateStatus::BadData},
      {"nothing at all", {}, 100, InflateStatus::BadData},
      {"fixed codes cut", std::vector<uint8_t>(fixed.begin(), fixed.begin() + 6), 100,
       InflateStatus::BadData},
      {"not final, then nothing", Bytes({0x00, 0x01, 0x00, 0xFE, 0xFF, 'x'}), 100,
       InflateStatus::BadData},
      // Fixed block: literal 'a', then length 3 at distance 2 (only one byte out so far).
      {"distance past the start", Bytes({0x4b, 0x04, 0x42, 0x00}), 100, InflateStatus::BadData},
      {"more than allowed", fixed, 22, InflateStatus::TooLong},
      {"stored more than allowed", Bytes({0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'}), 4,
       InflateStatus::TooLong},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Inflate(c.in.data(), c.in.size(), c.maxOut, {}, out), c.want) << c.what;
  // Exactly the allowed size passes.
  EXPECT_EQ(Inflate(fixed.data(), fixed.size(), 23, {}, out), InflateStatus::Ok);
  // The deadline is asked while inflating.
  int asked = 0;
  // The callback says stop at its first question, so even a stream of ten bytes has to ask once
  // before it finishes.
  EXPECT_EQ(Inflate(fixed.data(), fixed.size(), 100, [&] { return ++asked > 0; }, out),
            InflateStatus::TimedOut);
  EXPECT_GT(asked, 0);
}

// Every file of every good fixture inflates to its listed size and CRC.
TEST(ZipReader, InflatesEveryFixture) {
  const wchar_t* zips[] = {L"deflate9.zip", L"deflate0.zip", L"stored.zip",
                           L"fixed.zip",    L"descriptor.zip", L"cp437.zip"};
  for (const wchar_t* zip : zips) {
    SCOPED_TRACE(qvtest::Narrow(zip));
    std::string bytes = Fixture(zip);
    auto listed = Listing(zip);
    // Without this a missing list would show up further down as a name that was not found.
    ASSERT_FALSE(listed.empty());
    MemoryZipSource source(bytes);
    std::vector<ZipEntry> entries;
    std::wstring detail;
    ASSERT_TRUE(ReadZipDirectory(source, ArchiveLimits{}, entries, detail)) << qvtest::Narrow(detail);
    size_t files = 0;
    for (const ZipEntry& e : entries) {
      // Folder entries hold no data and are not counted against the list.
      if (e.folder) continue;
      ++files;
      SCOPED_TRACE(qvtest::Narrow(e.name));
      std::vector<uint8_t> data;
      ASSERT_EQ(ReadZipEntryData(source, e, {}, data, detail), ZipReadStatus::Ok)
          << qvtest::Narrow(detail);
      auto it = listed.find(e.name);
      // Fatal, because the lines below dereference the iterator.
      ASSERT_NE(it, listed.end());
      EXPECT_EQ(data.size(), it->second.size);
      // The CRC is computed again from the output and compared with the list, not with the value
      // the archive states about itself.
      EXPECT_EQ(Crc32(data.data(), data.size()), it->second.crc);
    }
    // Each file was found in the list, so equal counts mean that no listed file is missing from
    // the archive.
    EXPECT_EQ(files, listed.size());
  }
}

TEST(ZipReader, NamesUtf8WhenFlaggedElseOemCodePage) {
  std::string bytes = Fixture(L"deflate9.zip");
  MemoryZipSource source(bytes);
  std::vector<ZipEntry> entries;
  std::wstring detail;
  ASSERT_TRUE(ReadZipDirectory(source, ArchiveLimits{}, entries, detail));
  bool found = false;
  for (const ZipEntry& e : entries) found |= e.name == L"Caras/\u00f1and\u00fa.png";
  EXPECT_TRUE(found);

  std::string dos = Fixture(L"cp437.zip");
  MemoryZipSource dosSource(dos);
  ASSERT_TRUE(ReadZipDirectory(dosSource, ArchiveLimits{}, entries, detail));
  // The vector came in with the entries of the first archive; a size of 1 shows that reading
  // replaces them.
  ASSERT_EQ(entries.size(), 1u);
  // The name has no UTF-8 flag, so byte 0x82 is read with the OEM code page of the machine. The
  // expected text is made the same way, as it differs between machines.
  EXPECT_EQ(entries[0].name, CodePageToWide("caf\x82/men\x82.png", CP_OEMCP));
  // The literal holds on code page 437 alone, where 0x82 is an e with an acute accent.
  if (GetOEMCP() == 437) {
    EXPECT_EQ(entries[0].name, L"caf\u00e9/men\u00e9.png");
  }
  EXPECT_EQ(DecodeZipName("caf\xc3\xa9", true), L"caf\u00e9");
}

// Archives whose directory is refused, with the reason in the detail.
TEST(ZipReader, RefusesHostileDirectories) {
  struct Case {
    const wchar_t* zip;
    // A part of the reason, not all of it. Checking it shows that the archive was refused by the
    // intended rule and not by some other one on the way.
    const char* detail;
  } cases[] = {
      {L"name_dotdot.zip", "refused name"},
      {L"name_inner_dotdot.zip", "refused name"},
      {L"name_backslash_dotdot.zip", "refused name"},
      {L"name_slash.zip", "refused name"},
      {L"name_drive.zip", "refused name"},
      {L"name_unc.zip", "refused name"},
      {L"name_stream.zip", "refused name"},
      {L"name_device.zip", "refused name"},
      {L"name_trailing_dot.zip", "refused name"},
      {L"name_empty_part.zip", "refused name"},
      {L"name_control.zip", "refused name"},
      {L"symlink.zip", "link or a special file"},
      {L"reparse.zip", "reparse point"},
      {L"encrypted.zip", "encrypted"},
      {L"zip64.zip", "ZIP64"},
      {L"zip64_end.zip", "ZIP64"},
      {L"method9.zip", "method 9"},
      {L"multidisk.zip", "several disks"},
      {L"repeated.zip", "repeated"},
      {L"file_then_folder.zip", "under a file"},
      {L"truncated_file.zip", "not a zip archive"},
      {L"not_a_zip.zip", "not a zip archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qvtest::Narrow(c.zip));
    std::string bytes = Fixture(c.zip);
    MemoryZipSource source(bytes);
    std::vector<ZipEntry> entries;
    std::wstring detail;
    EXPECT_FALSE(ReadZipDirectory(source, ArchiveLimits{}, entries, detail));
    EXPECT_NE(qvtest::Narrow(detail).find(c.detail), std::string::npos) << qvtest::Narrow(detail);
  }
}

TEST(ZipReader, DetailsHoldNoControlCharacters) {
  std::string bytes = Fixture(L"name_control.zip");
  MemoryZipSource source(bytes);
  std::vector<ZipEntry> entries;
  std::wstring detail;
  ASSERT_FALSE(ReadZipDirectory(source, ArchiveLimits{}, entries, detail));
  // The control character of the name appears as a question mark in the message.
  EXPECT_NE(detail.find(L"cat/a?.png"), std::wstring::npos) << qvtest::Narrow(detail);
  for (wchar_t c : detail) EXPECT_GE(c, 0x20) << qvtest::Narrow(detail);
}

// Archives whose directory is sound but whose data is not.
TEST(ZipReader, RefusesBadEntryData) {
  struct Case {
    const wchar_t* zip;
    const char* detail;
  } cases[] = {
      {L"crc.zip", "CRC mismatch"},
      {L"truncated_data.zip", "bad or truncated deflate data"},
      {L"size_lie.zip", "more data than declared"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qvtest::Narrow(c.zip));
    std::string bytes = Fixture(c.zip);
    MemoryZipSource source(bytes);
    std::vector<ZipEntry> entries;
    std::wstring detail;
    ASSERT_TRUE(ReadZipDirectory(source, ArchiveLimits{}, entries, detail)) << qvtest::Narrow(detail);
    // The first entry is sound and the second damaged, so the damage must not spoil its neighbour.
    ASSERT_EQ(entries.size(), 2u);
    std::vector<uint8_t> data;
    EXPECT_EQ(ReadZipEntryData(source, entries[0], {}, data, detail), ZipReadStatus::Ok);
    EXPECT_EQ(ReadZipEntryData(source, entries[1], {}, data, detail), ZipReadStatus::Failed);
    EXPECT_NE(qvtest::Narrow(detail).find(c.detail), std::string::npos) << qvtest::Narrow(detail);
    // The read of the first entry succeeded into this same vector, so an empty one shows that a
    // failed read leaves no data behind, neither old nor partial.
    EXPECT_TRUE(data.empty());
  }
}

TEST(ZipReader, LimitsOnEntriesFileSizeAndTotal) {
  std::string bytes = Fixture(L"deflate9.zip");
  MemoryZipSource source(bytes);
  std::vector<ZipEntry> entries;
  std::wstring detail;
  ASSERT_TRUE(ReadZipDirectory(source, ArchiveLimits{}, entries, detail));
  // Counts folder entries too, as the limit is compared with the whole directory.
  uint32_t count = static_cast<uint32_t>(entries.size());
  uint64_t largest = 0, total = 0;
  for (const ZipEntry& e : entries) {
    largest = std::max(largest, e.size);
    total += e.size;
  }
  // Pins the fixture: if its largest file changes, the test stops here and not in the limits
  // below.
  ASSERT_EQ(largest, 300000u);
  // The first row allows exactly what the archive has and passes, so the limits are inclusive.
  // Each later row lowers one limit by 1 and keeps the others exact, which leaves one check that
  // can refuse.
  struct Case {
    ArchiveLimits limits;
    bool ok;
    const char* detail;
  } cases[] = {
      {{count, largest, total}, true, ""},
      {{count - 1, largest, total}, false, "too many entries"},
      {{count, largest - 1, total}, false, "over the size limit"},
      {{count, largest, total - 1}, false, "total size limit"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadZipDirectory(source, c.limits, entries, detail), c.ok) << c.detail;
    if (!c.ok) {
      EXPECT_NE(qvtest::Narrow(detail).find(c.detail), std::string::npos) << qvtest::Narrow(detail);
    }
  }
}

// Damaged deflate data never reads or writes out of bounds: flipped bits
// and cuts anywhere give some status, never more than the allowed output.
TEST(ZipInflate, DamagedStreamsStayInBounds) {
  std::string bytes = Fixture(L"deflate9.zip");
  MemoryZipSource source(bytes);
  std::vector<ZipEntry> entries;
  std::wstring detail;
  ASSERT_TRUE(ReadZipDirectory(source, ArchiveLimits{}, entries, detail));
  for (const ZipEntry& e : entries) {
    if (e.name != L"texto.txt" && e.name != L"sesgo.bin") continue;
    SCOPED_TRACE(qvtest::Narrow(e.name));
    const uint8_t* local = reinterpret_cast<const uint8_t*>(bytes.data()) + e.localHeaderOffset;
    // The data follows the local header: 30 fixed bytes, the name (length at 26) and the extra
    // field (length at 28), both lengths low byte first. For texto.txt with no extra field that is
    // 30 + 9 = 39 bytes after the offset. The lengths come from the local header because its extra
    // field may differ from the one in the directory.
    size_t start = e.localHeaderOffset + 30 + (local[26] | local[27] << 8) + (local[28] | local[29] << 8);
    std::vector<uint8_t> packed(bytes.begin() + start, bytes.begin() + start + e.compressedSize);
    std::vector<uint8_t> out;
    // The undamaged stream must pass first, with the limit at its exact size; otherwise the
    // failures below would prove nothing.
    ASSERT_EQ(Inflate(packed.data(), packed.size(), e.size, {}, out), InflateStatus::Ok);
    ASSERT_EQ(Crc32(out.data(), out.size()), e.crc);
    uint32_t seed = 12345;
    // A small generator with a fixed seed, so each run damages the same bits and a failure can be
    // repeated. The shift drops the low bits, which repeat after short periods in such a
    // generator.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 150; ++round) {
      std::vector<uint8_t> bad = packed;
      // One, two or three flips in turn as the round advances.
      for (int flips = 1 + round % 3; flips > 0; --flips) bad[next() % bad.size()] ^= 1u << (next() % 8);
      // The status is not checked: a damaged stream can still decode to something, and two flips
      // of the same bit undo each other.
      Inflate(bad.data(), bad.size(), e.size, {}, out);
      EXPECT_LE(out.size(), e.size);
      size_t cut = next() % packed.size();
      // The cut is below the full size, so the last byte at least is gone and with it the end of
      // the stream. A cut of 0 is possible and must fail too.
      EXPECT_NE(Inflate(packed.data(), cut, e.size, {}, out), InflateStatus::Ok) << cut;
      EXPECT_LE(out.size(), e.size);
    }
  }
}

TEST(ZipReader, TimeOutWhileInflating) {
  std::string bytes = Fixture(L"deflate9.zip");
  MemoryZipSource source(bytes);
  std::vector<ZipEntry> entries;
  std::wstring detail;
  ASSERT_TRUE(ReadZipDirectory(source, ArchiveLimits{}, entries, detail));
  for (const ZipEntry& e : entries) {
    if (e.name != L"texto.txt") continue;
    // The first question passes, a later one (inside the inflate) says stop.
    int asked = 0;
    std::vector<uint8_t> data;
    EXPECT_EQ(ReadZipEntryData(source, e, [&] { return ++asked > 1; }, data, detail),
              ZipReadStatus::TimedOut);
    // Shows that the stop came from a later question and not from the first one.
    EXPECT_GT(asked, 1);
    return;
  }
  // Reached when the name is absent; without it the test would pass having tried nothing.
  FAIL() << "texto.txt not in deflate9.zip";
}

}  // namespace
