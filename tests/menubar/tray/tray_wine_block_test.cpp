// Wine's own Shell_NotifyIconW layout, read as the icon records it stands
// for. The head's offsets are those Wine 8 sent for a tray-icon with known
// values (id 7, flags 0x27, callback 0x8123, tip "Hola", a GUID, version 4
// and a red 16x16 32-bit icon: 960 + 32 + 1024 bytes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/owners.h"
#include "menubar/tray/tray_record.h"

namespace {

constexpr uint32_t kOwner = 0x10052;
const GUID kGuid{0x11111111, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB}};

struct Icon {
  uint32_t width = 16, height = 16, planes = 1, bpp = 32;
};

std::vector<uint8_t> WineBlock(uint32_t owner, uint32_t flags, const Icon* icon, uint32_t version = 4) {
  std::vector<uint8_t> b(kWineNotifyHead, 0);
  auto put = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
  put(0, owner);
  put(4, 7);
  put(8, flags);
  put(12, 0x8123);
  const wchar_t tip[] = L"Hola";
  std::memcpy(b.data() + 16, tip, sizeof tip);
  put(272, 0x1);  // state: hidden
  put(276, 0x1);  // state mask
  put(792, version);
  std::memcpy(b.data() + 928, &kGuid, sizeof kGuid);
  if (icon) {
    put(944, icon->width);
    put(948, icon->height);
    put(952, icon->planes);
    put(956, icon->bpp);
    if (icon->bpp == 1) {
      b.resize(b.size() + WineBitmapBytes(icon->width, icon->height * 2, 1, 1), 0x55);
    } else {
      b.resize(b.size() + WineBitmapBytes(icon->width, icon->height, 1, 1), 0x00);
      b.resize(b.size() + WineBitmapBytes(icon->width, icon->height, icon->planes, icon->bpp), 0xAB);
    }
  }
  return b;
}

TEST(TrayWineBlock, ReadsTheHeadAndTheIconBitsAsWineSendsThem) {
  const Icon icon;
  std::vector<uint8_t> b = WineBlock(kOwner, 0x27, &icon);
  ASSERT_EQ(b.size(), 2016u);
  WineNotifyBlock out;
  ASSERT_TRUE(ParseWineNotifyBlock(kTraySetVersion, b.data(), b.size(), kOwner, out));
  const TrayNotifyRecord& r = out.record;
  EXPECT_EQ(r.message, kTraySetVersion);
  EXPECT_EQ(r.owner, reinterpret_cast<HWND>(static_cast<uintptr_t>(kOwner)));
  EXPECT_EQ(r.id, 7u);
  EXPECT_EQ(r.flags, 0x27u);
  EXPECT_EQ(r.callbackMessage, 0x8123u);
  EXPECT_EQ(r.tip, L"Hola");
  EXPECT_EQ(r.state, 1u);
  EXPECT_EQ(r.stateMask, 1u);
  EXPECT_TRUE(r.hasVersion);
  EXPECT_EQ(r.version, 4u);
  EXPECT_TRUE(r.hasGuid);
  EXPECT_TRUE(IsEqualGUID(r.guid, kGuid));
  EXPECT_EQ(r.icon, nullptr) << "the host makes the icon from the bits";
  EXPECT_TRUE(out.hasColour);
  EXPECT_EQ(out.maskBits.size(), 32u);
  EXPECT_EQ(out.colourBits.size(), 1024u);
  EXPECT_EQ(out.colourBits[0], 0xAB);

  // Applied like a Windows record: add, then modify and set version by the
  // same GUID, then delete.
  std::vector<TrayIcon> icons;
  uint64_t serial = 0;
  const TrayIconOps none{};
  // With the state flag the owner's hidden bit counts.
  const std::vector<uint8_t> withState = WineBlock(kOwner, 0x2F, &icon);
  ASSERT_TRUE(ParseWineNotifyBlock(kTrayAdd, withState.data(), withState.size(), kOwner, out));
  EXPECT_TRUE(ApplyTrayRecord(icons, out.record, serial, none).handled);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_TRUE(icons[0].hidden);
  ASSERT_TRUE(ParseWineNotifyBlock(kTrayDelete, b.data(), b.size(), kOwner, out));
  EXPECT_TRUE(ApplyTrayRecord(icons, out.record, serial, none).handled);
  EXPECT_TRUE(icons.empty());
}

TEST(TrayWineBlock, OnlyABlockThatMatchesExactlyIsTaken) {
  const Icon colour, mono{16, 16, 1, 1}, huge{300, 16, 1, 32}, odd{16, 16, 1, 7};
  struct Case {
    const char* what;
    uint64_t dwData;
    std::vector<uint8_t> block;
    uint64_t wParam;
    bool taken;
  };
  std::vector<uint8_t> longer = WineBlock(kOwner, 0x27, &colour);
  longer.push_back(0);
  std::vector<uint8_t> shorter = WineBlock(kOwner, 0x27, &colour);
  shorter.pop_back();
  std::vector<uint8_t> windows = WineBlock(kOwner, 0x27, &colour);
  const uint32_t signature = kTrayRecordSignature;
  std::memcpy(windows.data(), &signature, 4);
  std::vector<uint8_t> noIconLonger = WineBlock(kOwner, 0x07, nullptr);
  noIconLonger.push_back(0);
  const Case cases[] = {
      {"colour icon", kTrayAdd, WineBlock(kOwner, 0x27, &colour), kOwner, true},
      {"monochrome icon, mask twice as high", kTrayAdd, WineBlock(kOwner, 0x07, &mono), kOwner, true},
      {"no icon: the head alone", kTrayModify, WineBlock(kOwner, 0x05, nullptr), kOwner, true},
      {"sign-extended owner", kTrayAdd, WineBlock(0x80001234u, 0x07, nullptr), 0xFFFFFFFF80001234ull, true},
      {"one byte more", kTrayAdd, longer, kOwner, false},
      {"one byte less", kTrayAdd, shorter, kOwner, false},
      {"head alone with a byte more", kTrayAdd, noIconLonger, kOwner, false},
      {"owner other than wParam's window", kTrayAdd, WineBlock(kOwner, 0x27, &colour), kOwner + 4, false},
      {"no owner", kTrayAdd, WineBlock(0, 0x05, nullptr), 0, false},
      {"not a NIM_ code", 5, WineBlock(kOwner, 0x27, &colour), kOwner, false},
      {"a Windows record", 1, windows, kOwner, false},
      {"icon too large", kTrayAdd, WineBlock(kOwner, 0x27, &huge), kOwner, false},
      {"odd bits per pixel", kTrayAdd, WineBlock(kOwner, 0x27, &odd), kOwner, false},
      {"shorter than the head", kTrayAdd, std::vector<uint8_t>(959, 0), kOwner, false},
  };
  for (const Case& c : cases) {
    WineNotifyBlock out;
    EXPECT_EQ(ParseWineNotifyBlock(c.dwData, c.block.data(), c.block.size(), c.wParam, out), c.taken)
        << c.what;
  }
  WineNotifyBlock out;
  const std::vector<uint8_t> m = WineBlock(kOwner, 0x07, &mono);
  ASSERT_TRUE(ParseWineNotifyBlock(kTrayAdd, m.data(), m.size(), kOwner, out));
  EXPECT_FALSE(out.hasColour);
  EXPECT_EQ(out.maskBits.size(), 64u);
  // Without the GUID flag the GUID in the head is not used.
  const std::vector<uint8_t> plain = WineBlock(kOwner, 0x07, &colour);
  ASSERT_TRUE(ParseWineNotifyBlock(kTrayAdd, plain.data(), plain.size(), kOwner, out));
  EXPECT_FALSE(out.record.hasGuid);
  EXPECT_FALSE(ParseWineNotifyBlock(kTrayAdd, nullptr, 0, kOwner, out));
}

// A copy of the bytes that ends where a page no one may read begins: a read
// past the block's end stops the test at once.
class GuardedBlock {
 public:
  explicit GuardedBlock(const std::vector<uint8_t>& bytes) {
    const size_t page = 4096;
    span_ = (bytes.size() + page - 1) / page * page + page;
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, span_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD old = 0;
    if (base_) VirtualProtect(base_ + span_ - page, page, PAGE_NOACCESS, &old);
    data_ = base_ ? base_ + span_ - page - bytes.size() : nullptr;
    if (data_) std::memcpy(data_, bytes.data(), bytes.size());
  }
  ~GuardedBlock() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
  }
  GuardedBlock(const GuardedBlock&) = delete;
  GuardedBlock& operator=(const GuardedBlock&) = delete;
  const uint8_t* data() const { return data_; }

 private:
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
  size_t span_ = 0;
};

// A block with the head's sizes and bit parts of the lengths given, the mask
// filled with 0x5A and the colour bits with 0xAB.
std::vector<uint8_t> SizedBlock(const Icon& head, size_t maskBytes, size_t colourBytes) {
  std::vector<uint8_t> b = WineBlock(kOwner, 0x07, nullptr);
  auto put = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
  put(944, head.width);
  put(948, head.height);
  put(952, head.planes);
  put(956, head.bpp);
  b.resize(b.size() + maskBytes, 0x5A);
  b.resize(b.size() + colourBytes, 0xAB);
  return b;
}

// CreateBitmap reads every row padded to 16 bits: the bits reach it in a
// buffer of exactly that size, whether the block carries whole rows or, as
// Wine's sender does for 20 and 24 pixel masks, only the bits rounded once;
// a block whose length its sizes do not call for is refused.
TEST(TrayWineBlock, IconsOfEachSizeAreReadWithinTheirBoundsIntoWholeRows) {
  struct Case {
    const char* what;
    Icon head;
    size_t maskGiven, colourGiven;  // what the block carries
    bool taken;
    size_t mask, colour;            // what CreateBitmap reads, when taken
  };
  const Case cases[] = {
      {"16 px, whole rows", {16, 16, 1, 32}, 32, 1024, true, 32, 1024},
      {"20 px as Wine sends it", {20, 20, 1, 32}, 50, 1600, true, 80, 1600},
      {"20 px, whole rows", {20, 20, 1, 32}, 80, 1600, true, 80, 1600},
      {"24 px as Wine sends it", {24, 24, 1, 32}, 72, 2304, true, 96, 2304},
      {"24 px, whole rows", {24, 24, 1, 32}, 96, 2304, true, 96, 2304},
      {"32 px, whole rows", {32, 32, 1, 32}, 128, 4096, true, 128, 4096},
      {"20 px at 24 bits", {20, 20, 1, 24}, 50, 1200, true, 80, 1200},
      {"20 px at 4 bits as Wine sends it", {20, 20, 1, 4}, 50, 200, true, 80, 200},
      {"20 px monochrome as Wine sends it", {20, 20, 1, 1}, 100, 0, true, 160, 0},
      {"24 px monochrome, whole rows", {24, 24, 1, 1}, 192, 0, true, 192, 0},
      // Sizes that lie.
      {"says 32 px, carries 16 px", {32, 32, 1, 32}, 32, 1024, false, 0, 0},
      {"says 16 px, carries 32 px", {16, 16, 1, 32}, 128, 4096, false, 0, 0},
      {"says 20 px high, carries 16", {16, 20, 1, 32}, 32, 1024, false, 0, 0},
      {"20 px with a byte more than Wine sends", {20, 20, 1, 32}, 51, 1600, false, 0, 0},
      {"20 px with a byte less than whole rows", {20, 20, 1, 32}, 79, 1600, false, 0, 0},
      {"24 px monochrome one byte short", {24, 24, 1, 1}, 143, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = SizedBlock(c.head, c.maskGiven, c.colourGiven);
    const GuardedBlock block(bytes);
    ASSERT_NE(block.data(), nullptr);
    WineNotifyBlock out;
    ASSERT_EQ(ParseWineNotifyBlock(kTrayAdd, block.data(), bytes.size(), kOwner, out), c.taken) << c.what;
    if (!c.taken) continue;
    EXPECT_EQ(out.hasColour, c.head.bpp != 1) << c.what;
    const uint32_t maskRows = c.head.bpp == 1 ? c.head.height * 2 : c.head.height;
    EXPECT_EQ(out.maskBits.size(), c.mask) << c.what;
    EXPECT_EQ(out.maskBits.size(), TrayBitmapBytes(c.head.width, maskRows, 1, 1)) << c.what;
    EXPECT_EQ(out.colourBits.size(), c.colour) << c.what;
    if (out.hasColour) {
      EXPECT_EQ(out.colourBits.size(), TrayBitmapBytes(c.head.width, c.head.height, 1, c.head.bpp)) << c.what;
    }
    // The bits given come first, in order; the rows left out are zero.
    const size_t given = std::min(c.maskGiven, c.mask);
    EXPECT_EQ(std::count(out.maskBits.begin(), out.maskBits.begin() + given, 0x5A), static_cast<long>(given)) << c.what;
    EXPECT_EQ(std::count(out.maskBits.begin() + given, out.maskBits.end(), 0), static_cast<long>(c.mask - given))
        << c.what;
    EXPECT_EQ(std::count(out.colourBits.begin(), out.colourBits.begin() + std::min(c.colourGiven, c.colour), 0xAB),
              static_cast<long>(std::min(c.colourGiven, c.colour)))
        << c.what;
    // CreateBitmap takes them as a bitmap of the head's size, row for row.
    const UniqueBitmap mask(CreateBitmap(static_cast<int>(c.head.width), static_cast<int>(maskRows), 1, 1,
                                         out.maskBits.data()));
    ASSERT_TRUE(mask) << c.what;
    std::vector<uint8_t> back(out.maskBits.size() + 16, 0xEE);
    EXPECT_EQ(GetBitmapBits(mask.get(), static_cast<LONG>(back.size()), back.data()),
              static_cast<LONG>(out.maskBits.size()))
        << c.what;
    // Row for row (the padding bits at the end of a row are the bitmap's).
    const size_t row = (c.head.width + 15) / 16 * 2;
    int differing = 0;
    for (uint32_t y = 0; y < maskRows; ++y)
      for (uint32_t x = 0; x < c.head.width; ++x) {
        const size_t at = y * row + x / 8;
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
        if ((out.maskBits[at] & bit) != (back[at] & bit)) ++differing;
      }
    EXPECT_EQ(differing, 0) << c.what;
  }
}

}  // namespace
