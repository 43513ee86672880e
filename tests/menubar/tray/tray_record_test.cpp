#include "menubar/tray/tray_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "config/config.h"

namespace {

// A Windows-format block: signature, message, then the caller's
// NOTIFYICONDATAW (32-bit layout) from offset 8, padded to length bytes.
struct Block {
  std::vector<uint8_t> bytes;
  explicit Block(size_t length, uint32_t message = kTrayAdd, uint32_t declared = 956)
      : bytes(length, 0) {
    Put(0, kTrayRecordSignature);
    Put(4, message);
    Put(8, declared);
  }
  Block& Put(size_t offset, uint32_t v) {
    if (offset + 4 <= bytes.size()) std::memcpy(bytes.data() + offset, &v, 4);
    return *this;
  }
  Block& Owner(uint32_t h, uint32_t id) { return Put(12, h).Put(16, id); }
  Block& Flags(uint32_t f) { return Put(20, f); }
  Block& Tip(const wchar_t* text) {
    std::memcpy(bytes.data() + 32, text, wcslen(text) * 2);
    return *this;
  }
  Block& Guid(const GUID& g) {
    if (944 + sizeof g <= bytes.size()) std::memcpy(bytes.data() + 944, &g, sizeof g);
    return *this;
  }
};

const GUID kGuidA = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};

int g_copies = 0;
int g_destroys = 0;
HICON FakeCopy(HICON h) {
  ++g_copies;
  return reinterpret_cast<HICON>(reinterpret_cast<uintptr_t>(h) + 0x10000);
}
void FakeDestroy(HICON) { ++g_destroys; }
const TrayIconOps kOps{FakeCopy, FakeDestroy};

TrayApplyResult Apply(std::vector<TrayIcon>& icons, const Block& b, uint64_t& serial) {
  TrayNotifyRecord r;
  if (!ParseTrayNotifyRecord(b.bytes.data(), b.bytes.size(), r)) return {};
  return ApplyTrayRecord(icons, r, serial, kOps);
}

TEST(TrayRecord, ShortBlocksAndWrongSignaturesAreNotRecords) {
  TrayNotifyRecord r;
  Block b31(31), b32(32);
  EXPECT_FALSE(ParseTrayNotifyRecord(b31.bytes.data(), 31, r));  // the sender gets Explorer's answer
  EXPECT_TRUE(ParseTrayNotifyRecord(b32.bytes.data(), 32, r));
  EXPECT_EQ(r.usableSize, 24u);
  Block bad(964);
  bad.Put(0, 0x34753424);
  EXPECT_FALSE(ParseTrayNotifyRecord(bad.bytes.data(), bad.bytes.size(), r));
  EXPECT_FALSE(ParseTrayNotifyRecord(nullptr, 100, r));
}

TEST(TrayRecord, UsableSizeBoundsWhatIsRead) {
  struct Case {
    size_t length;
    uint32_t declared;
    uint32_t flags;
    uint32_t usable;
    bool guid;
    bool version;
  } cases[] = {
      {2000, 2000, 0x20, 956, true, true},  // declared beyond the record: 956
      {964, 952, 0x20, 952, true, true},    // the GUID just fits
      {964, 951, 0x20, 951, false, true},   // one byte short of the GUID
      {960, 2000, 0x20, 952, true, true},   // the block's length bounds it too
      {964, 952, 0x00, 952, false, true},   // GUID bytes without the flag
      {964, 804, 0x00, 804, false, true},   // the version just fits
      {964, 803, 0x00, 803, false, false},
      {811, 956, 0x00, 803, false, false},  // a short block, whatever it declares
  };
  for (const Case& c : cases) {
    Block b(c.length, kTrayAdd, c.declared);
    b.Owner(0x80001234, 7).Flags(c.flags).Put(808, 4).Guid(kGuidA);
    TrayNotifyRecord r;
    ASSERT_TRUE(ParseTrayNotifyRecord(b.bytes.data(), b.bytes.size(), r)) << c.length;
    EXPECT_EQ(r.usableSize, c.usable) << c.length << "/" << c.declared;
    EXPECT_EQ(r.hasGuid, c.guid) << c.length << "/" << c.declared;
    EXPECT_EQ(r.hasVersion, c.version) << c.length << "/" << c.declared;
    if (c.version) {
      EXPECT_EQ(r.version, 4u);
    }
    // The 32-bit handle is widened without sign extension.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r.owner), uintptr_t{0x80001234});
  }
}

TEST(TrayRecord, TipStopsAtNulAndAt128Characters) {
  Block b(964);
  b.Tip(L"Sync\0x");
  TrayNotifyRecord r;
  ASSERT_TRUE(ParseTrayNotifyRecord(b.bytes.data(), b.bytes.size(), r));
  EXPECT_EQ(r.tip, L"Sync");
  Block full(964);
  for (size_t i = 0; i < 130; ++i) {  // runs into the state field
    const wchar_t c = L'a';
    std::memcpy(full.bytes.data() + 32 + i * 2, &c, 2);
  }
  ASSERT_TRUE(ParseTrayNotifyRecord(full.bytes.data(), full.bytes.size(), r));
  EXPECT_EQ(r.tip.size(), 128u);
}

TEST(TrayList, AddModifyDeleteAndVersion) {
  std::vector<TrayIcon> icons;
  uint64_t serial = 0;
  g_copies = g_destroys = 0;
  // Modify or delete of an unknown icon is not handled (Explorer's answer).
  EXPECT_FALSE(Apply(icons, Block(964, kTrayModify).Owner(0x100, 7).Flags(0x4), serial).handled);
  EXPECT_FALSE(Apply(icons, Block(964, kTrayDelete).Owner(0x100, 7), serial).handled);
  EXPECT_FALSE(Apply(icons, Block(964, kTraySetVersion).Owner(0x100, 7), serial).handled);
  EXPECT_TRUE(icons.empty());

  Block add(964, kTrayAdd);
  add.Owner(0x100, 7).Flags(0x1 | 0x2 | 0x4).Put(24, 0x8123).Put(28, 0x42).Tip(L"Chat");
  TrayApplyResult a = Apply(icons, add, serial);
  EXPECT_TRUE(a.handled && a.publish);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].callbackMessage, 0x8123u);
  EXPECT_EQ(icons[0].tip, L"Chat");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(icons[0].icon), uintptr_t{0x10042});  // a copy
  EXPECT_EQ(icons[0].serial, 1u);

  // An add for a known icon acts as modify: no second entry.
  Block again(964, kTrayAdd);
  again.Owner(0x100, 7).Flags(0x4).Tip(L"Chat 2");
  EXPECT_TRUE(Apply(icons, again, serial).handled);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].tip, L"Chat 2");
  EXPECT_EQ(icons[0].serial, 1u);  // the icon did not change

  // A new icon handle replaces the old one and changes the serial.
  Block icon(964, kTrayModify);
  icon.Owner(0x100, 7).Flags(0x2).Put(28, 0x43);
  EXPECT_TRUE(Apply(icons, icon, serial).handled);
  EXPECT_EQ(g_destroys, 1);
  EXPECT_EQ(icons[0].serial, 2u);

  // Version: kept at a usable size of 804, not at 803 (handled either way).
  Block v803(964, kTraySetVersion, 803);
  v803.Owner(0x100, 7).Put(808, 4);
  EXPECT_TRUE(Apply(icons, v803, serial).handled);
  EXPECT_EQ(icons[0].version, 0u);
  Block v804(964, kTraySetVersion, 804);
  v804.Owner(0x100, 7).Put(808, 4);
  EXPECT_TRUE(Apply(icons, v804, serial).handled);
  EXPECT_EQ(icons[0].version, 4u);

  // Set focus: handled only for a known icon, and nothing to publish.
  TrayApplyResult focus = Apply(icons, Block(964, kTraySetFocus).Owner(0x100, 7), serial);
  EXPECT_TRUE(focus.handled);
  EXPECT_FALSE(focus.publish);
  EXPECT_FALSE(Apply(icons, Block(964, kTraySetFocus).Owner(0x100, 8), serial).handled);
  EXPECT_FALSE(Apply(icons, Block(964, 9).Owner(0x100, 8), serial).handled);

  EXPECT_TRUE(Apply(icons, Block(964, kTrayDelete).Owner(0x100, 7), serial).handled);
  EXPECT_TRUE(icons.empty());
  EXPECT_EQ(g_destroys, 2);
  EXPECT_EQ(g_copies, 2);
}

TEST(TrayList, HiddenOnlyWithItsMaskBit) {
  std::vector<TrayIcon> icons;
  uint64_t serial = 0;
  Apply(icons, Block(964).Owner(0x100, 1), serial);
  struct Case {
    uint32_t flags, state, mask;
    bool hidden;
  } cases[] = {
      {0x8, 0x1, 0x1, true},   // hidden
      {0x8, 0x1, 0x0, true},   // no mask bit: stays as it was
      {0x0, 0x0, 0x1, true},   // no state flag: stays
      {0x8, 0x0, 0x1, false},  // shown again
      {0x8, 0x1, 0x2, false},  // another mask bit only
  };
  for (const Case& c : cases) {
    Block b(964, kTrayModify);
    b.Owner(0x100, 1).Flags(c.flags).Put(288, c.state).Put(292, c.mask);
    ASSERT_TRUE(Apply(icons, b, serial).handled);
    EXPECT_EQ(icons[0].hidden, c.hidden) << c.flags << " " << c.state << " " << c.mask;
  }
}

TEST(TrayList, GuidMatchesAcrossOwnersAndTakesTheNewOwner) {
  std::vector<TrayIcon> icons;
  uint64_t serial = 0;
  Block first(964);
  first.Owner(0x100, 1).Flags(0x20).Guid(kGuidA);
  ASSERT_TRUE(Apply(icons, first, serial).handled);
  ASSERT_TRUE(icons[0].hasGuid);
  // The program restarted: a new window adds the same GUID. One entry,
  // owned by the new window, so the upkeep does not drop it with the old one.
  Block restarted(964);
  restarted.Owner(0x200, 3).Flags(0x20 | 0x4).Guid(kGuidA).Tip(L"again");
  ASSERT_TRUE(Apply(icons, restarted, serial).handled);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(icons[0].owner), uintptr_t{0x200});
  EXPECT_EQ(icons[0].id, 3u);
  EXPECT_EQ(icons[0].tip, L"again");
  // At a usable size of 951 the GUID does not count: matched by owner and id.
  Block noGuid(964, kTrayModify, 951);
  noGuid.Owner(0x200, 3).Flags(0x20 | 0x4).Guid(GUID{}).Tip(L"by id");
  ASSERT_TRUE(Apply(icons, noGuid, serial).handled);
  EXPECT_EQ(icons[0].tip, L"by id");
  EXPECT_TRUE(IsEqualGUID(icons[0].guid, kGuidA));
  Block otherWindow(964, kTrayModify, 951);
  otherWindow.Owner(0x100, 1).Flags(0x20).Guid(kGuidA);
  EXPECT_FALSE(Apply(icons, otherWindow, serial).handled);
}

TEST(TrayClick, MessagesInTheFormTheOwnerAskedFor) {
  TrayIcon v0;
  v0.id = 7;
  v0.callbackMessage = 0x8123;
  auto m = TrayClickMessages(v0, false, false, POINT{500, 30});
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], std::make_pair(WPARAM{7}, LPARAM{0x201}));
  EXPECT_EQ(m[1], std::make_pair(WPARAM{7}, LPARAM{0x202}));
  m = TrayClickMessages(v0, true, false, POINT{500, 30});
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1].second, LPARAM{0x205});
  m = TrayClickMessages(v0, false, true, POINT{500, 30});
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].second, LPARAM{0x203});

  TrayIcon v4 = v0;
  v4.version = 4;
  // Left of the primary monitor: x is negative and travels as 16 bits.
  m = TrayClickMessages(v4, false, false, POINT{-300, 24});
  ASSERT_EQ(m.size(), 3u);
  const UINT expected[] = {0x201, 0x202, 0x400};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(m[i].first, MAKEWPARAM(static_cast<WORD>(-300), 24));
    EXPECT_EQ(static_cast<short>(LOWORD(m[i].first)), -300);
    EXPECT_EQ(LOWORD(m[i].second), expected[i]);
    EXPECT_EQ(HIWORD(m[i].second), 7);
  }
  m = TrayClickMessages(v4, true, false, POINT{10, 24});
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(LOWORD(m[2].second), 0x7B);

  TrayIcon silent = v4;
  silent.callbackMessage = 0;
  EXPECT_TRUE(TrayClickMessages(silent, false, false, POINT{}).empty());
}

TEST(TrayStepAside, LimitAndDeadline) {
  EXPECT_EQ(ParseTrayBypass(L" Sync.EXE ;;vpn.exe; "), (std::vector<std::wstring>{L"sync.exe", L"vpn.exe"}));
  EXPECT_TRUE(ParseTrayBypass(L"").empty());
  EXPECT_DOUBLE_EQ(TrayProcessAge(100'000'000, 200'000'000), 10.0);
  EXPECT_EQ(TrayProcessAge(300, 200), 0.0);  // creation not earlier
  const uint64_t now = 1'000'000;
  EXPECT_EQ(TrayStepAsideLimit(now, 10.0), now + 50'000);
  EXPECT_EQ(TrayStepAsideLimit(now, 0.0), now + 60'000);
  EXPECT_EQ(TrayStepAsideLimit(now, 60.0), 0u);
  EXPECT_EQ(TrayStepAsideLimit(now, 70.0), 0u);
  EXPECT_EQ(TrayStepAsideLimit(now, 1e9), 0u);  // unreadable process
  // A window at 10 s of age: aside until 20 s later.
  EXPECT_EQ(TrayStepAsideDeadline(now, now + 50'000, 0), now + 20'000);
  // Past the process's limit, or with no limit: nothing changes.
  EXPECT_EQ(TrayStepAsideDeadline(now, now, 0), 0u);
  EXPECT_EQ(TrayStepAsideDeadline(now, 0, 5), 5u);
  // The deadline only moves later.
  EXPECT_EQ(TrayStepAsideDeadline(now, now + 50'000, now + 30'000), now + 30'000);
  EXPECT_EQ(TrayStepAsideDeadline(now + 15'000, now + 50'000, now + 30'000), now + 35'000);
}

TEST(TraySnapshot, TakesOverKeysByOwnerAndId) {
  std::vector<TrayIcon> old(2), fresh(3);
  old[0].owner = reinterpret_cast<HWND>(0x100);
  old[0].id = 1;
  old[0].serial = 5;
  old[0].key = L"a.exe|1";
  old[0].bitmapGeneration = 3;
  old[1].owner = reinterpret_cast<HWND>(0x100);
  old[1].id = 2;
  old[1].serial = 6;
  old[1].key = L"a.exe|2";
  old[1].bitmapGeneration = 3;
  fresh[0] = TrayIcon{};
  fresh[0].owner = old[0].owner;
  fresh[0].id = 1;
  fresh[0].serial = 5;  // unchanged icon
  fresh[1].owner = old[1].owner;
  fresh[1].id = 2;
  fresh[1].serial = 9;  // changed icon
  fresh[2].owner = reinterpret_cast<HWND>(0x200);
  fresh[2].id = 1;
  // Bitmaps are D2D objects; the generation shows what was taken over.
  TakeOverTrayIcons(fresh, old);
  EXPECT_EQ(fresh[0].key, L"a.exe|1");
  EXPECT_EQ(fresh[1].key, L"a.exe|2");
  EXPECT_TRUE(fresh[2].key.empty());
  EXPECT_EQ(fresh[0].bitmapGeneration, 0);  // no bitmap to take over
  EXPECT_EQ(fresh[1].bitmapGeneration, 0);
}

TEST(TrayKeys, HiddenListMatching) {
  Config c;
  c.TrayHidden = L"p.exe|*";
  EXPECT_TRUE(c.IsTrayHidden(L"p.exe|7"));
  c.TrayHidden = L"p.exe|9";
  EXPECT_TRUE(c.IsTrayHidden(L"p.exe|7"));
  EXPECT_FALSE(c.IsTrayHidden(L"p.exe|{G}"));
  c.TrayHidden = L"p.exe|{G}";
  EXPECT_TRUE(c.IsTrayHidden(L"p.exe|{G}"));
  EXPECT_FALSE(c.IsTrayHidden(L"p.exe|{H}"));
  EXPECT_FALSE(c.IsTrayHidden(L"p.exe|7"));
}

}  // namespace
