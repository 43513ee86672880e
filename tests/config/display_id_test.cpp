#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <map>
#include <thread>

#include "desktop/appbar.h"
#include "config/config.h"
#include "config/display_id.h"
#include "support/test_support.h"

namespace {

// A base EDID block: manufacturer, product, serial, week, year and up to
// four 18-byte descriptors.
std::vector<uint8_t> MakeEdid(const char* maker, uint16_t product, uint32_t serial, uint8_t week,
                              uint8_t yearByte, std::vector<std::string> serialTexts = {}) {
  std::vector<uint8_t> e(128, 0);
  const uint8_t header[8] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  std::copy(header, header + 8, e.begin());
  uint16_t m = static_cast<uint16_t>(((maker[0] - '@') << 10) | ((maker[1] - '@') << 5) |
                                     (maker[2] - '@'));
  e[8] = static_cast<uint8_t>(m >> 8);
  e[9] = static_cast<uint8_t>(m & 0xFF);
  e[10] = static_cast<uint8_t>(product & 0xFF);
  e[11] = static_cast<uint8_t>(product >> 8);
  for (int i = 0; i < 4; ++i) e[12 + i] = static_cast<uint8_t>(serial >> (8 * i));
  e[16] = week;
  e[17] = yearByte;
  size_t offsets[4] = {54, 72, 90, 108};
  // A name descriptor first, which must not count as a serial.
  e[54 + 3] = 0xFC;
  for (size_t i = 0; i < serialTexts.size() && i < 3; ++i) {
    uint8_t* d = &e[offsets[i + 1]];
    d[3] = 0xFF;
    for (size_t k = 0; k < 13; ++k) d[5 + k] = k < serialTexts[i].size() ? serialTexts[i][k] : 0x20;
  }
  return e;
}

std::wstring KeyOf(const std::vector<uint8_t>& edid) {
  EdidInfo info;
  EXPECT_TRUE(ParseEdid(edid.data(), edid.size(), info));
  return EdidDisplayKey(info);
}

}  // namespace

TEST(Edid, FieldsAndKey) {
  EdidInfo info;
  std::vector<uint8_t> e = MakeEdid("DEL", 0xA0B1, 0x12345678, 5, 30, {"AB/C 12   \n"});
  ASSERT_TRUE(ParseEdid(e.data(), e.size(), info));
  EXPECT_EQ(info.manufacturer, L"DEL");
  EXPECT_EQ(e[8], 0x10);
  EXPECT_EQ(e[9], 0xAC);
  EXPECT_EQ(info.product, 0xA0B1);
  EXPECT_EQ(info.serial, 0x12345678u);
  EXPECT_EQ(info.week, 5);
  EXPECT_EQ(info.year, 2020);
  EXPECT_EQ(info.serialText, L"AB_C 12");
  EXPECT_EQ(EdidDisplayKey(info), L"DELA0B1:12345678:AB_C 12:2020-5");
}

TEST(Edid, SerialTextRules) {
  struct Case {
    std::vector<std::string> texts;
    uint32_t serial;
    const wchar_t* key;
  } cases[] = {
      // The text ends at the first LF, a slash becomes '_', inner blanks stay.
      {{"X Y/Z\nMORE"}, 0, L"GSM5B08:00000000:X Y_Z:2015-12"},
      // Bytes of 0x7F and above and other punctuation become '_'.
      {{std::string("A\x7F\xC3-._#") + '\0' + "tail"}, 0, L"GSM5B08:00000000:A__-.__:2015-12"},
      // Several serial descriptors are joined in order.
      {{"ONE", "TWO"}, 0, L"GSM5B08:00000000:ONETWO:2015-12"},
      // A serial number alone is enough.
      {{}, 7, L"GSM5B08:00000007::2015-12"},
      // Neither: no key.
      {{}, 0, L""},
      {{"   "}, 0, L""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyOf(MakeEdid("GSM", 0x5B08, c.serial, 12, 25, c.texts)), c.key)
        << (c.texts.empty() ? "" : c.texts[0]);
}

TEST(Edid, ShortBlockIsRefused) {
  EdidInfo info;
  std::vector<uint8_t> e(127, 0);
  EXPECT_FALSE(ParseEdid(e.data(), e.size(), info));
  EXPECT_FALSE(ParseEdid(nullptr, 0, info));
}

namespace {

const wchar_t* kGuid = L"#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";

struct FakeEdids {
  std::map<std::wstring, std::vector<uint8_t>> byInstance;  // model\instance
  int reads = 0;
  bool Read(const std::wstring& model, const std::wstring& instance, std::vector<uint8_t>& out) {
    ++reads;
    auto it = byInstance.find(model + L"\\" + instance);
    if (it == byInstance.end()) return false;
    out = it->second;
    return out.size() >= 128 && out.size() <= 4095;
  }
};

std::vector<DisplayIdEntry> Build(const std::vector<MonitorInterface>& monitors, FakeEdids& edids) {
  return BuildDisplayIds(monitors, [&](const std::wstring& m, const std::wstring& i,
                                       std::vector<uint8_t>& out) { return edids.Read(m, i, out); });
}

}  // namespace

TEST(DisplayIds, FromEdidOrModelWithDuplicatesNumbered) {
  FakeEdids edids;
  edids.byInstance[L"DEL4321\\5&aa&0&UID1"] = MakeEdid("DEL", 0x4321, 99, 1, 20);
  edids.byInstance[L"GSM5B08\\5&cc&0&UID3"] = std::vector<uint8_t>(4096, 0);  // too large
  std::vector<DisplayIdEntry> ids =
      Build({{L"\\\\.\\DISPLAY1", std::wstring(L"\\\\?\\DISPLAY#DEL4321#5&aa&0&UID1") + kGuid},
             {L"\\\\.\\DISPLAY2", std::wstring(L"\\\\?\\DISPLAY#GSM5B08#5&cc&0&UID3") + kGuid},
             {L"\\\\.\\DISPLAY3", std::wstring(L"\\\\?\\DISPLAY#GSM5B08#5&bb&0&UID2") + kGuid},
             {L"\\\\.\\DISPLAY4", L"\\\\?\\DISPLAY#ModelOnly"},
             {L"\\\\.\\DISPLAY5", L"odd"}},
            edids);
  ASSERT_EQ(ids.size(), 5u);
  EXPECT_EQ(ids[0].id, L"MON:DEL4321:00000063::2010-1");
  EXPECT_EQ(ids[0].devicePath, L"\\\\?\\DISPLAY#DEL4321#5&aa&0&UID1");
  // Same model without serial: numbered by instance, the lower one first.
  EXPECT_EQ(ids[1].id, L"MON:GSM5B08:noserial#2");
  EXPECT_EQ(ids[2].id, L"MON:GSM5B08:noserial#1");
  EXPECT_EQ(ids[3].id, L"MON:ModelOnly:noserial");
  EXPECT_EQ(ids[4].id, L"odd");
  EXPECT_EQ(ids[4].deviceName, L"\\\\.\\DISPLAY5");
}

TEST(DisplayIds, IdenticalSerialsAreNumberedToo) {
  FakeEdids edids;
  std::vector<uint8_t> e = MakeEdid("ACR", 1, 5, 1, 20);
  edids.byInstance[L"ACR0001\\b"] = e;
  edids.byInstance[L"ACR0001\\a"] = e;
  edids.byInstance[L"ACR0001\\c"] = e;
  std::vector<DisplayIdEntry> ids = Build({{L"D1", L"\\\\?\\DISPLAY#ACR0001#c"},
                                           {L"D2", L"\\\\?\\DISPLAY#ACR0001#a"},
                                           {L"D3", L"\\\\?\\DISPLAY#ACR0001#b"}},
                                          edids);
  EXPECT_EQ(ids[0].id, L"MON:ACR0001:00000005::2010-1#3");
  EXPECT_EQ(ids[1].id, L"MON:ACR0001:00000005::2010-1#1");
  EXPECT_EQ(ids[2].id, L"MON:ACR0001:00000005::2010-1#2");
}

namespace {

class FakeSource : public DisplayIdSource {
 public:
  std::vector<MonitorInterface> monitors;
  FakeEdids edids;
  std::atomic<int> count{1};
  std::atomic<uint64_t> ticks{100000};
  std::atomic<int> enumerations{0};
  std::vector<MonitorInterface> Monitors() override {
    ++enumerations;
    return monitors;
  }
  bool ReadEdid(const std::wstring& m, const std::wstring& i, std::vector<uint8_t>& out) override {
    return edids.Read(m, i, out);
  }
  int MonitorCount() override { return count; }
  uint64_t Ticks() override { return ticks; }
};

class DisplayIdCache : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.monitors = {{L"\\\\.\\DISPLAY1", std::wstring(L"\\\\?\\DISPLAY#AAA0001#1&x") + kGuid},
                     {L"\\\\.\\DISPLAY2", std::wstring(L"\\\\?\\DISPLAY#BBB0002#1&y") + kGuid}};
    fake.count = 2;
    SetDisplayIdSource(&fake);
  }
  void TearDown() override { SetDisplayIdSource(nullptr); }
  FakeSource fake;
};

}  // namespace

TEST_F(DisplayIdCache, NamesPathsAndUnknownText) {
  EXPECT_EQ(Config::StableDisplayId(L"\\\\.\\DISPLAY2"), L"MON:BBB0002:noserial");
  EXPECT_EQ(Config::StableDisplayId(L"\\\\?\\DISPLAY#AAA0001#1&x"), L"MON:AAA0001:noserial");
  EXPECT_EQ(Config::StableDisplayId(L"\\\\.\\DISPLAY9"), L"\\\\.\\DISPLAY9");
  EXPECT_EQ(Config::StableDisplayId(L"\\\\.\\display2"), L"\\\\.\\display2");  // exact match only
  EXPECT_EQ(Config::StableDisplayId(L"whatever"), L"whatever");
  EXPECT_EQ(Config::EnumDisplayIds().size(), 2u);
}

TEST_F(DisplayIdCache, RefreshesAtMostEveryThreeSecondsOrOnCountChange) {
  Config::StableDisplayId(L"\\\\.\\DISPLAY1");
  const int first = fake.enumerations;
  const uint64_t refreshes = DisplayIdRefreshCount();
  for (int i = 0; i < 50; ++i) Config::StableDisplayId(L"\\\\.\\DISPLAY1");
  fake.ticks += 3000;
  Config::StableDisplayId(L"\\\\.\\DISPLAY1");
  EXPECT_EQ(fake.enumerations, first);
  EXPECT_EQ(DisplayIdRefreshCount(), refreshes);

  fake.ticks += 1;
  EXPECT_EQ(Config::StableDisplayId(L"\\\\.\\DISPLAY1"), L"MON:AAA0001:noserial");
  EXPECT_EQ(fake.enumerations, first + 1);

  // A display unplugged: the count changes and the list follows at once.
  fake.monitors.pop_back();
  fake.count = 1;
  EXPECT_EQ(Config::StableDisplayId(L"\\\\.\\DISPLAY2"), L"\\\\.\\DISPLAY2");
  EXPECT_EQ(fake.enumerations, first + 2);

  // An id is returned as it is, without touching the cache.
  fake.ticks += 100000;
  EXPECT_EQ(Config::StableDisplayId(L"MON:ZZZ:noserial"), L"MON:ZZZ:noserial");
  EXPECT_EQ(fake.enumerations, first + 2);
}

TEST_F(DisplayIdCache, ManyThreadsAtOnce) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        if (i % 10 == 0) fake.ticks += 4000;
        if (Config::StableDisplayId(L"\\\\.\\DISPLAY2") != L"MON:BBB0002:noserial") ++wrong;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}

// Wine has one display, \\.\DISPLAY1, whose monitor has no EDID.
TEST(DisplayIdSystem, WineMonitorHasNoSerial) {
  SetDisplayIdSource(nullptr);
  std::vector<DisplayIdEntry> ids = Config::EnumDisplayIds();
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids[0].deviceName, L"\\\\.\\DISPLAY1");
  EXPECT_EQ(ids[0].id, L"MON:Default_Monitor:noserial");
  std::vector<DisplayInfo> displays = EnumDisplays();
  ASSERT_FALSE(displays.empty());
  EXPECT_EQ(Config::StableDisplayId(displays[0].deviceName), L"MON:Default_Monitor:noserial");
}

TEST(DisplayIdSystem, ListMonitorsPrintsStableIds) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  std::wstring out = std::wstring(temp) + L"Quorvane-monitors.txt";
  DeleteFileW(out.c_str());
  ASSERT_EQ(qvtest::Run(qvtest::BinDir() + L"\\Quorvane.exe", L"--list-monitors"), 0);
  std::string bytes = qvtest::ReadFileBytes(out);
  ASSERT_GE(bytes.size(), 2u);
  std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  EXPECT_NE(text.find(L"\\\\.\\DISPLAY1  ->  MON:Default_Monitor:noserial"), std::wstring::npos)
      << std::string(bytes.begin(), bytes.end());
  DeleteFileW(out.c_str());
}

TEST(DisplayIdSystem, PerDisplayValuesFollowTheMonitorNotTheDeviceName) {
  SetDisplayIdSource(nullptr);
  std::wstring dir = qvtest::NewTempDir(L"screens");
  std::wstring path = dir + L"\\settings.ini";
  // A legacy section named by the GDI device name is read under the stable id.
  std::string text = "[Monitor \\\\.\\DISPLAY1]\r\nIconSize=100\r\nMagnifiedSize=50\r\n";
  qvtest::WriteFileBytes(path, text);
  Config c;
  c.Load(path, 1);
  ASSERT_EQ(c.ScreenSets.count(L"MON:Default_Monitor:noserial"), 1u);
  Config d = Config::ForDisplay(c, L"\\\\.\\DISPLAY1");
  EXPECT_EQ(d.IconSize, 100);
  EXPECT_EQ(d.MagnifiedSize, 100);
  c.Save(path, 1);
  EXPECT_EQ(GetPrivateProfileIntW(L"Monitor@1 MON:Default_Monitor:noserial", L"IconSize", 0,
                                  path.c_str()),
            100u);
  qvtest::RemoveTree(dir);
}
