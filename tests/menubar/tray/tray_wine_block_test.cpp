// Wine's own Shell_NotifyIconW layout, read as the icon records it stands
// for. The head's offsets are those Wine 8 sent for a tray-icon with known
// values (id 7, flags 0x27, callback 0x8123, tip "Hola", a GUID, version 4
// and a red 16x16 32-bit icon: 960 + 32 + 1024 bytes).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

}  // namespace
