// The vault's rules on plain values: stored names, BMP headers, the insert
// rule, index sections, thumbnails, zone geometry, drag-out outcomes and the
// data object that carries an item out.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "notch/shelf/vault.h"
#include "notch/shelf/data_exchange.h"
#include "notch/shelf/vault_zones.h"
#include "support/test_support.h"

namespace {

using qvtest::Narrow;

// Runs the vault's rule functions over tables of plain values and compares the results with worked
// answers. The rules follow an item from its stored name through the 60-item limit to the drag
// that carries it out. Small builders make the input, such as Dib for packed bitmap blocks and Ref
// for file references. The last two tests use reference-counted COM objects instead and check who
// owns each memory block.
TEST(VaultRules, VirtualFileNames) {
  // Only the part after the last slash or backslash counts, and each forbidden character in it
  // becomes one underscore. Trailing dots and blanks go, and a name with nothing left becomes
  // archivo. The last input is split in two literals so that its b is not read as part of the hex
  // escape.
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"a:b?.txt", L"a_b_.txt"},
      {L"", L"archivo"},
      {L"..\\..\\x.txt", L"x.txt"},
      {L"..\\..\\Start Menu\\Programs\\Startup\\x.lnk", L"x.lnk"},
      {L"dir/sub/y.doc", L"y.doc"},
      {L"name. ", L"name"},
      {L"..", L"archivo"},
      {L"a\x01" L"b<c>d|e\"f*.png", L"a_b_c_d_e_f_.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(Narrow(VaultFileName(c.in, 200)), Narrow(c.out)) << Narrow(c.in);
}

TEST(VaultRules, LongNamesAreShortenedKeepingTheExtension) {
  std::wstring longName(300, L'n');
  std::wstring got = VaultFileName(longName + L".pdf", 100);
  EXPECT_EQ(got.size(), 100u);
  EXPECT_EQ(Narrow(got.substr(96)), ".pdf");
  EXPECT_EQ(VaultFileName(longName, 50).size(), 50u);
}

TEST(VaultRules, AShortenedNameNeverEndsInADotOrABlank) {
  // Windows would create the file without them while the index kept them.
  for (const wchar_t* name : {L"       .x", L"ab .x", L"a. . .txt", L"x.", L"informe final.pdf", L"...."}) {
    // Each step moves the cut by one unit, so that it lands on dots and blanks too. Below 7 even
    // the fallback archivo does not fit whole.
    for (size_t max = 1; max <= 12; ++max) {
      std::wstring got = VaultFileName(name, max);
      SCOPED_TRACE(Narrow(name) + " in " + std::to_string(max) + ": " + Narrow(got));
      ASSERT_FALSE(got.empty());
      EXPECT_LE(got.size(), max);
      EXPECT_NE(got.back(), L'.');
      EXPECT_NE(got.back(), L' ');
    }
  }
  // Seven blanks and .x are nine units. At 8 something has to go, and a stem of blanks alone gives
  // way to the fallback.
  EXPECT_EQ(Narrow(VaultFileName(L"       .x", 8)), "archivo");
  EXPECT_EQ(Narrow(VaultFileName(L"       .x", 9)), "       .x");  // fits: kept as it is
}

TEST(VaultRules, ManyNewItemsTakeOnlyTheRoomLeft) {
  auto refs = [](uint64_t from, size_t n, const wchar_t* stem) {
    std::vector<VaultItem> v;
    for (size_t i = 0; i < n; ++i) {
      VaultItem r;
      r.id = from + i;
      r.path = stem + std::to_wstring(i);
      v.push_back(r);
    }
    return v;
  };
  VaultItem text;
  text.kind = 1;
  text.path = L"C:\\v\\text_1.txt";
  // The vault holds 60. Several new items get only the room left: with 2 held, 58 of 70 are taken.
  // A single one is taken even when full, because inserting it drops the oldest. References to
  // held paths need no room, so 5 of 5 go into a full vault.
  struct Case {
    size_t held, added;
    const wchar_t* addedStem;  // the same stem as the held ones: they replace them
    size_t taken;
  } cases[] = {
      {2, 70, L"C:\\new", 58}, {0, 70, L"C:\\new", 60}, {60, 3, L"C:\\new", 0}, {60, 1, L"C:\\new", 1},
      {59, 2, L"C:\\new", 1},  {60, 5, L"C:\\held", 5}, {58, 4, L"C:\\held", 4}, {0, 0, L"C:\\new", 0},
  };
  for (const Case& c : cases) {
    std::vector<VaultItem> items = refs(1000, c.held, L"C:\\held");
    EXPECT_EQ(VaultTake(items, refs(1, c.added, c.addedStem)), c.taken)
        << c.held << " held, " << c.added << " " << Narrow(c.addedStem);
  }
  // An owned copy or a text never replaces anything.
  std::vector<VaultItem> full = refs(1000, 60, L"C:\\held");
  EXPECT_EQ(VaultTake(full, {text, text}), 0u);
}

TEST(VaultRules, IndexBytesThatCanBeTrusted) {
  auto utf16 = [](const std::wstring& text) {
    std::string b("\xFF\xFE", 2);
    b.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return b;
  };
  const std::wstring one = L"[i5]\r\nKind=1\r\nName=Texto\r\nPath=C:\\v\\text_5.txt\r\nOwned=0\r\nSize=3\r\n";
  // sections is the number of items read from the same bytes. Zero is fine for a marked file that
  // is empty or blank, but not beside other text. The cut at 31 bytes leaves 2 of mark and 29 of
  // text, which ends in half a unit; dropping the last 5 units ends the text at Siz, without a
  // line break.
  struct Case {
    const char* what;
    std::string bytes;
    size_t sections;
    bool whole;
  } cases[] = {
      {"one item", utf16(one), 1, true},
      {"an emptied vault", utf16(L""), 0, true},
      {"blank lines", utf16(L"\r\n\r\n"), 0, true},
      {"an empty file", "", 0, false},
      {"no byte-order mark", std::string(reinterpret_cast<const char*>(one.data()), one.size() * 2), 1, false},
      {"cut inside a character", utf16(one).substr(0, 31), 1, false},
      {"cut inside a line", utf16(one.substr(0, one.size() - 5)), 1, false},
      {"text but no item read", utf16(L"[x]\r\nKind=1\r\n"), 0, false},
      {"garbage", std::string("\x00\x01garbage\xff\xfe[[[", 14), 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(VaultIndexIsWhole(c.bytes, c.sections), c.whole) << c.what;
}

TEST(VaultRules, StoredComponents) {
  // Only the last component of a stored path is used, so the folder written in the index does not
  // matter.
  EXPECT_EQ(Narrow(VaultComponent(L"C:\\old\\vault\\img_5.png")), "img_5.png");
  EXPECT_EQ(Narrow(VaultComponent(L"C:\\users\\Public\\victim.txt")), "victim.txt");
  // An empty answer means no usable name: nothing after the separator, dot names, a colon, or the
  // index file's own name in another case.
  for (const wchar_t* bad : {L"", L"C:\\x\\", L".", L"C:\\x\\..", L"C:", L"a:b", L"C:\\v\\INDEX.INI"})
    EXPECT_EQ(Narrow(VaultComponent(bad)), "") << Narrow(bad);
}

TEST(VaultRules, BmpPixelOffset) {
  // The offset adds the 14-byte file header, the info header, 12 bytes of masks for BI_BITFIELDS
  // behind a 40-byte header, and 4 bytes per palette colour. With 0 colours used at 8 bits the
  // palette is full: 14 + 40 + 256 * 4 = 1078.
  struct Case {
    uint32_t header;
    uint16_t bits;
    uint32_t compression;
    uint32_t used;
    uint64_t offset;
  } cases[] = {
      {40, 24, BI_RGB, 0, 54},
      {40, 32, BI_BITFIELDS, 0, 66},
      {124, 32, BI_BITFIELDS, 0, 138},  // the masks are inside a larger header
      {40, 8, BI_RGB, 0, 1078},
      {40, 8, BI_RGB, 16, 118},
      {40, 4, BI_RGB, 0, 118},
      {40, 1, BI_RGB, 0, 62},
      {40, 8, BI_RGB, 0xFFFFFFFFu, 14 + 40 + 4ull * 0xFFFFFFFFu},  // no wrap
  };
  for (const Case& c : cases) {
    DibFacts f;
    f.headerSize = c.header;
    f.bitCount = c.bits;
    f.compression = c.compression;
    f.colorsUsed = c.used;
    EXPECT_EQ(DibPixelOffset(f), c.offset) << c.bits << " bpp, " << c.used << " colours";
  }
}

// Builds header, palette and pixels without a file header. pixelBytes is taken as given, so a case
// can leave rows short. A headerSize under 40 goes into biSize, but 40 bytes are still allocated
// because the whole structure is copied in.
std::vector<uint8_t> Dib(int32_t w, int32_t h, uint16_t bits, uint32_t used, size_t pixelBytes,
                         uint32_t headerSize = 40) {
  std::vector<uint8_t> d(headerSize < 40 ? 40 : headerSize, 0);
  BITMAPINFOHEADER hdr{};
  hdr.biSize = headerSize;
  hdr.biWidth = w;
  hdr.biHeight = h;
  hdr.biPlanes = 1;
  hdr.biBitCount = bits;
  hdr.biClrUsed = used;
  memcpy(d.data(), &hdr, sizeof(hdr));
  // 0 used means the full palette: 1 << 8 entries take 1024 bytes. Counts from 4096 up get none,
  // so a huge count does not make the test allocate that much.
  size_t palette = bits <= 8 && used < 4096 ? (used ? used : (1u << bits)) * 4 : 0;
  d.resize(d.size() + palette + pixelBytes, 0x7F);
  return d;
}

TEST(VaultRules, WholeDibs) {
  // 40 bytes of header and 2 rows of 2 * 4 bytes make 56. The temporary vector lives until the
  // call has returned, so its pointer stays valid.
  EXPECT_TRUE(DibIsWhole(Dib(2, 2, 32, 0, 16).data(), 56));
  EXPECT_TRUE(DibIsWhole(Dib(2, -2, 32, 0, 16).data(), 56));
  EXPECT_TRUE(DibIsWhole(Dib(3, 1, 24, 0, 12).data(), 52));  // rows padded to 4 bytes
  EXPECT_TRUE(DibIsWhole(Dib(1, 1, 8, 0, 4).data(), 40 + 1024 + 4));
  // Height INT_MIN has no positive counterpart in 32 bits, so a plain negation would overflow. A
  // colour count of 0x40000000 times 4 wraps to 0 in 32 bits.
  struct Bad {
    const char* what;
    std::vector<uint8_t> dib;
  } bad[] = {
      {"rows cut short", Dib(2, 2, 32, 0, 15)},
      {"padding missing", Dib(3, 1, 24, 0, 9)},
      {"palette cut short", Dib(1, 1, 8, 0, 0)},
      {"width 0", Dib(0, 2, 32, 0, 16)},
      {"negative width", Dib(-2, 2, 32, 0, 16)},
      {"height 0", Dib(2, 0, 32, 0, 16)},
      {"height INT_MIN", Dib(2, INT_MIN, 32, 0, 16)},
      {"huge colour count", Dib(1, 1, 8, 0x40000000u, 0)},
      {"odd bit count", Dib(2, 2, 7, 0, 64)},
      {"header too small", Dib(2, 2, 32, 0, 16, 12)},
  };
  for (Bad& b : bad) EXPECT_FALSE(DibIsWhole(b.dib.data(), b.dib.size())) << b.what;
  std::vector<uint8_t> big = Dib(2, 2, 32, 0, 16);
  reinterpret_cast<BITMAPINFOHEADER*>(big.data())->biSize = 4000;  // header beyond the block
  EXPECT_FALSE(DibIsWhole(big.data(), big.size()));
  EXPECT_FALSE(DibIsWhole(big.data(), 39));
}

TEST(VaultRules, BmpFileHeaderInFrontOfADib) {
  // The block is 40 + 16 * 4 + 4 = 108 bytes, so the pixels start at 14 + 40 + 64 = 118 in the
  // file.
  std::vector<uint8_t> dib = Dib(1, 1, 8, 16, 4);
  std::vector<uint8_t> bmp = DibToBmpFile(dib.data(), dib.size());
  ASSERT_EQ(bmp.size(), dib.size() + 14);
  BITMAPFILEHEADER h;
  memcpy(&h, bmp.data(), 14);
  EXPECT_EQ(h.bfType, 0x4D42);
  EXPECT_EQ(h.bfSize, dib.size() + 14);
  EXPECT_EQ(h.bfReserved1 | h.bfReserved2, 0);
  EXPECT_EQ(h.bfOffBits, 118u);
  EXPECT_TRUE(DibToBmpFile(dib.data(), dib.size() - 1).empty());
}

VaultItem Ref(uint64_t id, const wchar_t* path) {
  VaultItem i;
  i.id = id;
  i.kind = 0;
  i.path = path;
  return i;
}

TEST(VaultRules, TheSameFileTwiceLeavesOneReferenceAtTheFront) {
  std::vector<VaultItem> items;
  VaultInsert(items, {Ref(1, L"C:\\a.txt")});
  VaultInsert(items, {Ref(2, L"C:\\b.txt")});
  // Paths compare without case, so id 3 takes the place of id 1 and moves to the front. A replaced
  // reference is not handed back in gone.
  std::vector<VaultItem> gone = VaultInsert(items, {Ref(3, L"c:\\A.TXT")});
  EXPECT_TRUE(gone.empty());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, 3u);
  EXPECT_EQ(items[1].id, 2u);
  // An owned copy with the same path is not a duplicate reference.
  VaultItem owned = Ref(4, L"C:\\b.txt");
  owned.owned = true;
  VaultInsert(items, {owned});
  EXPECT_EQ(items.size(), 3u);
}

TEST(VaultRules, ItemsAddedTogetherKeepTheirOrderAndTheSixtyFirstDropsTheOldest) {
  std::vector<VaultItem> items;
  for (uint64_t i = 1; i <= 60; ++i) VaultInsert(items, {Ref(i, (L"C:\\f" + std::to_wstring(i)).c_str())});
  ASSERT_EQ(items.size(), 60u);
  // Each earlier insert went to the front, so id 60 leads and id 1 is last. Two more make 62: the
  // batch goes in front in its own order, and ids 1 and 2 come back, oldest first.
  std::vector<VaultItem> gone = VaultInsert(items, {Ref(61, L"C:\\x"), Ref(62, L"C:\\y")});
  ASSERT_EQ(items.size(), 60u);
  EXPECT_EQ(items[0].id, 61u);
  EXPECT_EQ(items[1].id, 62u);
  ASSERT_EQ(gone.size(), 2u);
  EXPECT_EQ(gone[0].id, 1u);
  EXPECT_EQ(gone[1].id, 2u);
}

TEST(VaultRules, IndexSections) {
  // An id is the letter i and decimal digits alone, not zero and within 64 bits: 2^64 - 1 is
  // taken, and one more is refused instead of wrapping to 0. An empty path or kind 5 refuses the
  // section too.
  struct Case {
    VaultIndexSection in;
    bool ok;
    uint64_t id;
  } cases[] = {
      {{L"i42", L"1", L"Texto", L"C:\\v\\text_42.txt", L"0", L"5"}, true, 42},
      {{L"i18446744073709551615", L"0", L"a", L"C:\\a", L"0", L"0"}, true, 18446744073709551615ull},
      {{L"i18446744073709551616", L"0", L"a", L"C:\\a", L"0", L"0"}, false, 0},
      {{L"i0", L"0", L"a", L"C:\\a", L"0", L"0"}, false, 0},
      {{L"i7", L"0", L"a", L"", L"0", L"0"}, false, 0},
      {{L"i12x", L"0", L"a", L"C:\\a", L"0", L"0"}, false, 0},
      {{L"i-3", L"0", L"a", L"C:\\a", L"0", L"0"}, false, 0},
      {{L"i", L"0", L"a", L"C:\\a", L"0", L"0"}, false, 0},
      {{L"i9", L"5", L"a", L"C:\\a", L"0", L"0"}, false, 0},
  };
  for (const Case& c : cases) {
    VaultItem item;
    EXPECT_EQ(ParseVaultSection(c.in, item), c.ok) << Narrow(c.in.section);
    if (c.ok) {
      EXPECT_EQ(item.id, c.id);
    }
  }
  VaultItem item;
  ASSERT_TRUE(ParseVaultSection({L"i3", L"0", L"x.lnk", L"C:\\v\\3_x.lnk", L"1", L"4"}, item));
  EXPECT_TRUE(item.owned);
  EXPECT_EQ(item.size, 4u);
  EXPECT_EQ(Narrow(item.name), "x.lnk");
}

TEST(VaultRules, ImageKinds) {
  VaultItem i;
  i.kind = 0;
  for (const wchar_t* p : {L"C:\\a.PNG", L"C:\\b.jpeg", L"C:\\c.webp", L"C:\\d.heic", L"C:\\e.tiff"}) {
    i.path = p;
    EXPECT_TRUE(i.IsImage()) << Narrow(p);
  }
  // The dot has to be in the last component. The kind counts as well: below, kind 2 is an image
  // without an extension and kind 1 is none even with .png.
  for (const wchar_t* p : {L"C:\\a.txt", L"C:\\png", L"C:\\x.png\\readme"}) {
    i.path = p;
    EXPECT_FALSE(i.IsImage()) << Narrow(p);
  }
  i.kind = 2;
  i.path = L"C:\\whatever";
  EXPECT_TRUE(i.IsImage());
  i.kind = 1;
  i.path = L"C:\\t.png";
  EXPECT_FALSE(i.IsImage());
}

TEST(VaultRules, ThumbnailPixels) {
  // (B, G, R, A) = (200, 100, 50, 128) premultiplies to (100, 50, 25, 128).
  uint32_t px = (128u << 24) | (50u << 16) | (100u << 8) | 200u;
  auto img = VaultThumbFromPixels({px, 0u}, 2, 1);
  ASSERT_TRUE(img);
  // Each colour is scaled by alpha / 255: 200 * 128 / 255 is 100.4 and is stored as 100.
  EXPECT_EQ(img->pixels[0], (128u << 24) | (25u << 16) | (50u << 8) | 100u);
  EXPECT_EQ(img->pixels[1], 0u);
  // No alpha anywhere: an opaque picture.
  auto opaque = VaultThumbFromPixels({0x00102030u, 0x00405060u}, 1, 2);
  ASSERT_TRUE(opaque);
  EXPECT_EQ(opaque->pixels[0], 0xFF102030u);
  EXPECT_EQ(opaque->pixels[1], 0xFF405060u);
  // The shell's blank answer and broken sizes give none.
  EXPECT_FALSE(VaultThumbFromPixels({0u}, 1, 1));
  EXPECT_FALSE(VaultThumbFromPixels({0u, 0u}, 3, 1));
}

TEST(VaultRules, ZoneGeometry) {
  RECT display{0, 0, 1920, 1080};
  // The zone is 360 wide and centred: (1920 - 360) / 2 = 780. Its height depends on the second
  // argument: 10 gives 100, 50 gives 120.
  RECT a = VaultZoneRect(display, 10);
  EXPECT_EQ(a.left, 780);
  EXPECT_EQ(a.top, 0);
  EXPECT_EQ(a.right - a.left, 360);
  EXPECT_EQ(a.bottom - a.top, 100);
  RECT b = VaultZoneRect(display, 50);
  EXPECT_EQ(b.bottom - b.top, 120);
  // A display away from the origin: 1920 + (1280 - 360) / 2 = 2380, and the zone hangs from its
  // top at -200.
  RECT second = VaultZoneRect(RECT{1920, -200, 3200, 824}, 0);
  EXPECT_EQ(second.left, 2380);
  EXPECT_EQ(second.top, -200);
  EXPECT_EQ(second.bottom, -100);
}

TEST(VaultRules, DragOutOutcomes) {
  // A cancel wins over a move effect, and a drop without an effect changes nothing. owned is false
  // in the text and image rows, yet a move in move mode deletes their file; for kind 0 it decides
  // between deleting and only removing.
  struct Case {
    int kind;
    bool owned, move;
    HRESULT hr;
    DWORD effect;
    bool remove, del;
  } cases[] = {
      // Texts and images leave only in move mode, after a drop with an effect;
      // the file goes at once only after a move.
      {1, false, false, DRAGDROP_S_DROP, DROPEFFECT_COPY, false, false},
      {1, false, true, DRAGDROP_S_DROP, DROPEFFECT_COPY, true, false},
      {1, false, true, DRAGDROP_S_DROP, DROPEFFECT_MOVE, true, true},
      {2, false, true, DRAGDROP_S_DROP, DROPEFFECT_NONE, false, false},
      {2, false, true, DRAGDROP_S_CANCEL, DROPEFFECT_MOVE, false, false},
      {2, false, false, DRAGDROP_S_DROP, DROPEFFECT_MOVE, false, false},
      // Files leave after a move; only an owned copy is deleted.
      {0, false, false, DRAGDROP_S_DROP, DROPEFFECT_COPY, false, false},
      {0, true, true, DRAGDROP_S_DROP, DROPEFFECT_MOVE, true, true},
      {0, false, true, DRAGDROP_S_DROP, DROPEFFECT_MOVE, true, false},
      {0, true, true, DRAGDROP_S_DROP, DROPEFFECT_NONE, false, false},
  };
  for (const Case& c : cases) {
    DragOutcome r = DragOutResult(c.kind, c.owned, c.move, c.hr, c.effect);
    EXPECT_EQ(r.remove, c.remove) << "kind " << c.kind << " move " << c.move << " effect " << c.effect;
    EXPECT_EQ(r.deleteFile, c.del) << "kind " << c.kind << " move " << c.move << " effect " << c.effect;
  }
  // In move mode a file offers move alone, so a target cannot settle for a copy, while an image
  // offers both.
  EXPECT_EQ(DragOutAllowed(0, false), DWORD(DROPEFFECT_COPY));
  EXPECT_EQ(DragOutAllowed(0, true), DWORD(DROPEFFECT_MOVE));
  EXPECT_EQ(DragOutAllowed(1, false), DWORD(DROPEFFECT_COPY));
  EXPECT_EQ(DragOutAllowed(2, true), DWORD(DROPEFFECT_COPY | DROPEFFECT_MOVE));
}

TEST(VaultRules, DropFilesBlock) {
  std::vector<uint8_t> b = DropFilesBytes({L"C:\\a.txt", L"C:\\b"});
  DROPFILES h;
  memcpy(&h, b.data(), sizeof(h));
  EXPECT_EQ(h.pFiles, 20u);
  EXPECT_EQ(h.fWide, TRUE);
  EXPECT_EQ(h.fNC, FALSE);
  EXPECT_EQ(h.pt.x | h.pt.y, 0);
  // The names start right behind the 20-byte header. Each ends in a NUL and the list in one more:
  // 9 + 5 + 1 = 15 units, given as an explicit length because the text holds NULs.
  std::wstring tail(reinterpret_cast<const wchar_t*>(b.data() + 20), (b.size() - 20) / 2);
  EXPECT_EQ(tail, std::wstring(L"C:\\a.txt\0C:\\b\0\0", 15));
}

std::string BlockText(HGLOBAL g) {
  std::string s(static_cast<const char*>(GlobalLock(g)), GlobalSize(g));
  GlobalUnlock(g);
  return s;
}

TEST(VaultDataObj, GivesCopiesOfItsBlocksAndRefusesWhatItCannotHold) {
  auto* obj = new DataObj();
  obj->Add(CF_TEXT, MakeClipboardGlobal("hi", 3));
  obj->Add(CF_DIB, nullptr);  // ignored
  FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  ASSERT_EQ(obj->GetData(&text, &m), S_OK);
  EXPECT_EQ(m.tymed, DWORD(TYMED_HGLOBAL));
  // Null tells ReleaseStgMedium to free the block itself, so the caller owns this copy.
  EXPECT_EQ(m.pUnkForRelease, nullptr);
  EXPECT_EQ(BlockText(m.hGlobal), std::string("hi\0", 3));
  ReleaseStgMedium(&m);  // a copy: the object keeps its own
  EXPECT_EQ(obj->QueryGetData(&text), S_OK);

  FORMATETC dib{CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(obj->QueryGetData(&dib), DV_E_FORMATETC);
  FORMATETC asStream{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
  EXPECT_EQ(obj->GetData(&asStream, &m), DV_E_FORMATETC);
  FORMATETC icon{CF_TEXT, nullptr, DVASPECT_ICON, -1, TYMED_HGLOBAL};
  EXPECT_EQ(obj->QueryGetData(&icon), DV_E_FORMATETC);

  // SetData: a stream, or a block the caller keeps, is refused.
  STGMEDIUM stream{};
  stream.tymed = TYMED_ISTREAM;
  EXPECT_EQ(obj->SetData(&text, &stream, TRUE), E_NOTIMPL);
  STGMEDIUM kept{};
  kept.tymed = TYMED_HGLOBAL;
  kept.hGlobal = MakeClipboardGlobal("no", 3);
  EXPECT_EQ(obj->SetData(&text, &kept, FALSE), E_NOTIMPL);
  // A refused SetData leaves the block with the caller, who has to free it; the accepted one below
  // passes to the object.
  GlobalFree(kept.hGlobal);
  // A block given away replaces the entry of its format.
  STGMEDIUM given{};
  given.tymed = TYMED_HGLOBAL;
  given.hGlobal = MakeClipboardGlobal("yo", 3);
  EXPECT_EQ(obj->SetData(&text, &given, TRUE), S_OK);
  ASSERT_EQ(obj->GetData(&text, &m), S_OK);
  EXPECT_EQ(BlockText(m.hGlobal), std::string("yo\0", 3));
  ReleaseStgMedium(&m);

  IEnumFORMATETC* e = nullptr;
  EXPECT_EQ(obj->EnumFormatEtc(DATADIR_SET, &e), E_NOTIMPL);
  ASSERT_EQ(obj->EnumFormatEtc(DATADIR_GET, &e), S_OK);
  // Room for four, but one comes back: the null CF_DIB was not stored, and the new text took the
  // old one's entry.
  FORMATETC got[4];
  ULONG n = 0;
  e->Next(4, got, &n);
  e->Release();
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(got[0].cfFormat, CF_TEXT);

  FORMATETC out{};
  out.ptd = reinterpret_cast<DVTARGETDEVICE*>(1);
  EXPECT_EQ(obj->GetCanonicalFormatEtc(&text, &out), DATA_S_SAMEFORMATETC);
  EXPECT_EQ(out.ptd, nullptr);
  EXPECT_EQ(obj->GetDataHere(&text, &m), E_NOTIMPL);
  EXPECT_EQ(obj->DAdvise(&text, 0, nullptr, nullptr), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(obj->Release(), 0u);
}

TEST(VaultDataObj, DragSourceAnswers) {
  auto* s = new DragSource();
  // Escape ends the drag even with the button down; otherwise a held left button goes on and its
  // release drops.
  EXPECT_EQ(s->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
  EXPECT_EQ(s->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
  EXPECT_EQ(s->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
  EXPECT_EQ(s->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
  IUnknown* u = nullptr;
  EXPECT_EQ(s->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&u)), E_NOINTERFACE);
  EXPECT_EQ(u, nullptr);
  EXPECT_EQ(s->Release(), 0u);
}

}  // namespace
