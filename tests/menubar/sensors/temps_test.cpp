/*
 * Follows a temperature reading from the shared text to the object that reports changes. The first
 * tests use fixed ticks, a byte block and fake sources, so parsing, copying, the choice of source,
 * the back-off and the change rule run without another process. The TempsWine tests then start a
 * writer process that fills the real mapping, read it directly or through the thread of Sensors,
 * and pump messages so that posted snapshots arrive. A writer's mapping lasts as long as its
 * process, so the scope of each writer object decides what a read can find. The last test needs an
 * image file that the sensors_service test has written before.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/util.h"
#include "menubar/sensors/temps.h"
#include "support/test_support.h"
#include "temps_fixture.h"

namespace {

constexpr int64_t kNow = 639000000000000000LL;  // a fixed "now" in ticks
// Ten million ticks make a second, so one tick is 100 ns.
constexpr int64_t kSecond = 10000000;

std::string TLine(int64_t ticks) { return "T|" + std::to_string(ticks) + "\n"; }

// --- The text ---------------------------------------------------------------------

struct ParseCase {
  const char* what;
  std::string text;
  bool fresh;
  std::vector<std::string> cpu;  // names, in order
  std::vector<std::string> gpu;
  // Just the wrap case sets its own clock, because it needs a now close to the lowest int64_t.
  int64_t now = kNow;
};

TEST(TempText, ParserTable) {
  const std::string fresh = TLine(kNow - 2 * kSecond);
  // Some rows turn on arithmetic. With now at the lowest tick plus 5 s and T at the highest, a
  // wrapped now - T gives 50000001 ticks, about 5 s old, which would pass as fresh. As a float,
  // 150.000001 rounds to 150.0 and is kept, while 1e-50 becomes 0 and is dropped. The CRLF row
  // cuts the line feed off TLine before it adds its own line end.
  const std::vector<ParseCase> cases = {
      {"fresh", fresh + "C|Core #1|45.0\nC|Core #2|95.5\nG|GPU Core|51.0\n", true, {"Core #1", "Core #2"}, {"GPU Core"}},
      {"20 s old: nothing, not even the GPU", TLine(kNow - 20 * kSecond) + "C|Core #1|45.0\nG|GPU|51.0\n", false, {}, {}},
      {"3 s ahead", TLine(kNow + 3 * kSecond) + "C|Core #1|45.0\nG|GPU|51.0\n", false, {}, {}},
      {"exactly now is fresh", TLine(kNow) + "C|A|45.0\n", true, {"A"}, {}},
      {"15 s is stale", TLine(kNow - 15 * kSecond) + "C|A|45.0\n", false, {}, {}},
      {"no T line", "C|A|45.0\n", false, {}, {}},
      {"the last T decides: stale", fresh + "C|A|45.0\n" + TLine(kNow - 60 * kSecond), false, {}, {}},
      {"the last T decides: fresh", TLine(kNow - 60 * kSecond) + "C|A|45.0\n" + fresh, true, {"A"}, {}},
      {"0 and 151.0 dropped, 150.0 kept", fresh + "C|zero|0\nC|hot|151.0\nC|max|150.0\nC|neg|-3.0\n", true, {"max"}, {}},
      {"T with three fields is no T line", fresh + "T|1|2\nC|A|45.0\n", true, {"A"}, {}},
      {"wrong field counts and tags ignored", fresh + "C|a|b|c\nC|x\nX|y|40.0\nc|z|40.0\nCC|w|40.0\n\nC|A|45.0\n", true, {"A"}, {}},
      {"CRLF line ends", TLine(kNow - kSecond).substr(0, TLine(kNow).size() - 1) + "\r\nC|A|45.0\r\nG|B|50.0\r\n", true, {"A"}, {"B"}},
      {"no final line end", fresh + "C|A|45.0", true, {"A"}, {}},
      {"comma and junk are no numbers", fresh + "C|comma|45,5\nC|junk|45abc\nC|space| 45\nC|A|45\n", true, {"A"}, {}},
      {"T with junk ignored", "T|12ab\nC|A|45.0\n", false, {}, {}},
      // Found by fuzzing: extreme ticks, values that only the float shows out of range.
      {"T at the lowest tick", "T|-9223372036854775808\nC|A|45.0\n", false, {}, {}},
      {"T at the highest tick", "T|9223372036854775807\nC|A|45.0\n", false, {}, {}},
      {"a T ahead whose signed difference wraps", "T|9223372036854775807\nC|A|45.0\n", false, {}, {},
       std::numeric_limits<int64_t>::min() + 5 * kSecond},
      {"a T past the lowest tick", "T|-9223372036854775809\nC|A|45.0\n", false, {}, {}},
      {"a value that narrows to 0", fresh + "C|Core|1e-50\nG|Gpu|1e-50\nC|A|45.0\n", true, {"A"}, {}},
      {"a value that narrows past the top", fresh + "C|Core|150.000001\nC|Huge|1e300\nC|A|45.0\n", true,
       {"Core", "A"}, {}},
      {"not numbers", fresh + "C|n|nan\nC|i|inf\nC|big|1e999\nC|A|45.0\n", true, {"A"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempText t = ParseTempText(c.text, c.now);
    EXPECT_EQ(t.fresh, c.fresh);
    // The sizes must match before the loops index t.cpu and t.gpu by the expected count. A
    // mismatch ends the whole table, not just this row.
    ASSERT_EQ(t.cpu.size(), c.cpu.size());
    for (size_t i = 0; i < c.cpu.size(); ++i) EXPECT_EQ(t.cpu[i].name, Utf8ToWide(c.cpu[i]));
    ASSERT_EQ(t.gpu.size(), c.gpu.size());
    for (size_t i = 0; i < c.gpu.size(); ++i) EXPECT_EQ(t.gpu[i].name, Utf8ToWide(c.gpu[i]));
  }
}

TEST(TempText, AtMost64ReadingsFromOneText) {
  std::string text = TLine(kNow);
  // 40 CPU and 40 GPU lines make 80. The limit of 64 is shared by both lists, so the 40 CPU
  // readings leave room for 24 GPU ones, Gpu 0 to Gpu 23.
  for (int i = 0; i < 40; ++i) text += "C|Core " + std::to_string(i) + "|45.0\n";
  for (int i = 0; i < 40; ++i) text += "G|Gpu " + std::to_string(i) + "|50.0\n";
  TempText t = ParseTempText(text, kNow);
  EXPECT_TRUE(t.fresh);
  EXPECT_EQ(t.cpu.size(), 40u);
  ASSERT_EQ(t.gpu.size(), 24u);  // the first 64 lines in the text's order
  EXPECT_EQ(t.gpu.back().name, L"Gpu 23");
  // A T line after them still counts.
  t = ParseTempText(text + TLine(kNow - 60 * kSecond), kNow);
  EXPECT_FALSE(t.fresh);
}

TEST(TempText, ValuesAndNames) {
  // Bad bytes are judged by field: in the name they cost nothing but the character, in the value,
  // as in the third line, they make it no number and drop the reading. That is why two readings
  // remain of three lines.
  TempText t = ParseTempText(TLine(kNow) + "C|Núcleo é|45.25\nC|\xff\xfe broken|41.5\nC|Core|4\xff\n", kNow);
  ASSERT_EQ(t.cpu.size(), 2u);
  EXPECT_EQ(t.cpu[0].name, L"Núcleo é");
  EXPECT_FLOAT_EQ(t.cpu[0].value, 45.25f);
  // Invalid UTF-8 in a name keeps the reading with a replacement in the name.
  EXPECT_NE(t.cpu[1].name.find(L" broken"), std::wstring::npos);
  EXPECT_FLOAT_EQ(t.cpu[1].value, 41.5f);
}

// --- The copy loop ----------------------------------------------------------------------

struct Block {
  // The parentheses give a block of that many zero bytes; braces around the number would make a
  // list of one element.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kTempsMappingBytes);
  // Lays out the block as the reader expects it: sequence at byte 0, length at byte 4, text from
  // byte 8. The length is stored as given, whatever the size of the text, so a test can claim a
  // length the text does not have. Bytes of a longer earlier text stay behind the new one.
  void Set(uint32_t seq, uint32_t len, const std::string& text) {
    memcpy(bytes.data(), &seq, 4);
    memcpy(bytes.data() + 4, &len, 4);
    memcpy(bytes.data() + 8, text.data(), std::min(text.size(), kTempsMaxText));
  }
};

TEST(TempCopy, TakesOnlyStableWholeTexts) {
  Block b;
  int pauses = 0;
  // Takes the place of the real wait, so the retries are counted and their 5 ms checked without
  // any time passing.
  auto pause = [&](DWORD ms) {
    EXPECT_EQ(ms, 5u);
    ++pauses;
  };
  std::string text;
  // An even sequence number marks a finished write, so the first try succeeds without a pause.
  b.Set(4, 5, "T|1\nX");
  EXPECT_TRUE(CopyTempText(b.bytes.data(), text, pause));
  EXPECT_EQ(text, "T|1\nX");
  EXPECT_EQ(pauses, 0);

  b.Set(7, 5, "T|1\nX");  // the writer is in the middle of a write
  EXPECT_FALSE(CopyTempText(b.bytes.data(), text, pause));
  EXPECT_EQ(pauses, 5);

  // An empty text, one byte more than the limit of 65528, and a length far beyond it. The sequence
  // is even here, so the length alone causes the refusal.
  for (uint32_t len : {0u, 65529u, 70000u}) {
    b.Set(8, len, "T|1\n");
    EXPECT_FALSE(CopyTempText(b.bytes.data(), text, pause)) << len;
  }
  // The longest text that is accepted; with the 8 bytes before it, it ends at byte 65536.
  b.Set(8, 65528, std::string(65528, 'x'));
  EXPECT_TRUE(CopyTempText(b.bytes.data(), text, pause));
  EXPECT_EQ(text.size(), 65528u);
}

// --- A round ---------------------------------------------------------------------------

struct FakeSources : TempSources {
  std::vector<TempReading> kernel;
  std::vector<WmiSensor> lhm, ohm;
  bool lhmUp = false, ohmUp = false, zonesUp = false;
  std::vector<ZoneSample> zones;
  std::vector<std::wstring> wmiCalls;
  int zoneCalls = 0;
  std::vector<TempReading> KernelGpu() override { return kernel; }
  bool Wmi(const wchar_t* ns, std::vector<WmiSensor>& out) override {
    // Recorded before the answer is chosen, so a namespace that is down still counts as asked.
    wmiCalls.push_back(ns);
    bool lhmNs = std::wstring(ns) == L"ROOT\\LibreHardwareMonitor";
    // Down returns false and leaves out untouched. Up with an empty list is a different case: the
    // namespace answers but has no sensors.
    if (!(lhmNs ? lhmUp : ohmUp)) return false;
    out = lhmNs ? lhm : ohm;
    return true;
  }
  bool ThermalZones(std::vector<ZoneSample>& out) override {
    ++zoneCalls;
    out = zones;
    return zonesUp;
  }
};

TEST(TempRound, KernelGpuWinsOverTextAndWmi) {
  FakeSources f;
  f.kernel = {{L"Radeon", 61.5f}};
  f.lhmUp = true;
  f.lhm = {{L"GPU Core", 70, L"/gpu-nvidia/0/temperature/0"}};
  int failures = 5;
  // The CPU lines of the text end the round before WMI, so here the kernel's reading competes with
  // the text's GPU line alone.
  auto s = SensorRound(f, TLine(kNow) + "C|Core #1|45.0\nG|GPU|51.0\n", kNow, failures);
  ASSERT_EQ(s.gpuSensors.size(), 1u);
  EXPECT_EQ(s.gpuSensors[0].name, L"Radeon");
  EXPECT_FLOAT_EQ(s.gpu, 61.5f);
  EXPECT_TRUE(s.gpuValid);

  // The same with a text without CPU lines, so WMI is asked too.
  failures = 0;
  // With failures at 0 WMI is due, so its GPU Core is on offer as well and must lose to the
  // kernel's reading too.
  s = SensorRound(f, TLine(kNow) + "G|GPU|51.0\n", kNow, failures);
  ASSERT_EQ(s.gpuSensors.size(), 1u);
  EXPECT_EQ(s.gpuSensors[0].name, L"Radeon");
}

TEST(TempRound, FreshTextWithCpuLinesEndsTheRound) {
  FakeSources f;
  f.lhmUp = true;
  f.lhm = {{L"CPU Package", 70, L"/intelcpu/0/temperature/0"}};
  // Starts above 0 so that the check below proves a reset and not just a count left alone.
  int failures = 7;
  auto s = SensorRound(f, TLine(kNow - kSecond) + "C|Core #1|45.0\nC|Core #2|95.0\nG|GPU|51.0\n", kNow, failures);
  // The text is credited to this source by name, although no WMI namespace was asked.
  EXPECT_EQ(s.source, L"LibreHardwareMonitor");
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(f.wmiCalls.empty());
  EXPECT_EQ(f.zoneCalls, 0);
  EXPECT_TRUE(s.cpuValid);
  // The single CPU value is the highest of the sensors, 95 out of 45 and 95.
  EXPECT_FLOAT_EQ(s.cpu, 95.f);
  ASSERT_EQ(s.cpuSensors.size(), 2u);
  EXPECT_EQ(s.cpuSensors[0].name, L"Core #1");  // source order
  EXPECT_FLOAT_EQ(s.gpu, 51.f);
}

TEST(TempRound, StaleTextGivesNoGpuEither) {
  FakeSources f;  // WMI and zones find nothing
  // Both namespaces answer without sensors. That is still a round without a reading, so failures
  // goes from 0 to 1.
  f.lhmUp = f.ohmUp = true;
  int failures = 0;
  auto s = SensorRound(f, TLine(kNow - 20 * kSecond) + "C|Core #1|45.0\nG|GPU|51.0\n", kNow, failures);
  EXPECT_FALSE(s.cpuValid);
  EXPECT_FALSE(s.gpuValid);
  EXPECT_TRUE(s.gpuSensors.empty());
  EXPECT_EQ(s.source, L"");
  EXPECT_EQ(failures, 1);
}

TEST(TempRound, WmiNamespacesInOrder) {
  FakeSources f;
  f.ohmUp = true;
  // The path in the third field sorts a sensor into CPU or GPU. These paths use capitals and other
  // tests lower case, and both must match. The 151 degree sensor is over the limit and the disk is
  // neither kind, so one CPU and one GPU reading remain.
  f.ohm = {{L"CPU Core #1", 52.0, L"/IntelCPU/0/temperature/0"},
           {L"GPU Core", 64.0, L"/NvidiaGPU/0/temperature/0"},
           {L"Too hot", 151.0, L"/intelcpu/0/temperature/1"},
           {L"Disk", 40.0, L"/hdd/0/temperature/0"}};
  // 2 is the last count of the opening run at which WMI is still asked; at 3 this round would skip
  // it.
  int failures = 2;
  // nullopt means that there is no text at all, as when no mapping could be read.
  auto s = SensorRound(f, std::nullopt, kNow, failures);
  EXPECT_EQ(f.wmiCalls, (std::vector<std::wstring>{L"ROOT\\LibreHardwareMonitor", L"ROOT\\OpenHardwareMonitor"}));
  EXPECT_EQ(s.source, L"OpenHardwareMonitor");
  EXPECT_EQ(failures, 0);
  ASSERT_EQ(s.cpuSensors.size(), 1u);
  EXPECT_EQ(s.cpuSensors[0].name, L"CPU Core #1");
  ASSERT_EQ(s.gpuSensors.size(), 1u);
  EXPECT_FLOAT_EQ(s.gpu, 64.f);
  EXPECT_EQ(f.zoneCalls, 0);

  // A namespace with only a GPU keeps it and goes on to the next source.
  FakeSources g;
  g.lhmUp = true;
  g.lhm = {{L"GPU Core", 64.0, L"/gpu-amd/0/temperature/0"}};
  g.zonesUp = true;
  // 318.15 K is 45 degrees Celsius.
  g.zones = {{L"\\_TZ.CPUZ", 318.15, 0}};
  failures = 0;
  // The text has no CPU line and WMI just a GPU, so the round goes on to the zones. They supply
  // the CPU reading and with it the source name, while the GPU stays the first one found.
  s = SensorRound(g, TLine(kNow) + "G|GPU text|51.0\n", kNow, failures);
  ASSERT_EQ(s.gpuSensors.size(), 1u);
  EXPECT_EQ(s.gpuSensors[0].name, L"GPU text");  // the text came first
  EXPECT_EQ(s.source, L"Zonas térmicas de Windows");
}

TEST(TempRound, WmiValuesAreCheckedAsStored) {
  FakeSources f;
  f.lhmUp = true;
  // As a double 1e-50 is above 0, but as a float it is 0. A check made before narrowing would let
  // a reading of 0 degrees through.
  f.lhm = {{L"Tiny", 1e-50, L"/intelcpu/0/temperature/0"}, {L"GPU tiny", 1e-50, L"/gpu-nvidia/0/temperature/0"},
           {L"Core", 45.0, L"/intelcpu/0/temperature/1"}};
  int failures = 0;
  auto s = SensorRound(f, std::nullopt, kNow, failures);
  ASSERT_EQ(s.cpuSensors.size(), 1u);
  EXPECT_EQ(s.cpuSensors[0].name, L"Core");
  EXPECT_TRUE(s.gpuSensors.empty());
}

// Nothing is ever found here, so failures climbs from 0 to 21. WMI is asked at the first three
// counts and after that at multiples of ten, which keeps a machine without these namespaces from
// being queried every round.
TEST(TempRound, WmiBackOffSchedule) {
  FakeSources f;
  int failures = 0;
  std::vector<int> tried;
  for (int round = 0; round < 22; ++round) {
    int before = failures;
    // Comparing the number of calls before and after tells whether WMI was asked, however many
    // namespaces a round tries.
    size_t calls = f.wmiCalls.size();
    SensorRound(f, std::nullopt, kNow, failures);
    EXPECT_EQ(failures, before + 1);
    if (f.wmiCalls.size() != calls) tried.push_back(before);
  }
  EXPECT_EQ(tried, (std::vector<int>{0, 1, 2, 10, 20}));
  for (int n : {3, 4, 9, 11, 19, 21}) EXPECT_FALSE(WmiDue(n)) << n;
  for (int n : {0, 1, 2, 10, 20, 30}) EXPECT_TRUE(WmiDue(n)) << n;
}

TEST(TempRound, ThermalZones) {
  FakeSources f;
  f.zonesUp = true;
  // Zone temperatures are in kelvin. The names lose their \_TZ. prefix where they have one, and
  // 199 K and 451 K, about -74 and 178 degrees Celsius, are out of range.
  f.zones = {{L"\\_TZ.CPUZ", 318.15, 0},
             {L"THRM", 300.15, 0},
             {L"\\_TZ.BAD", 318.15, 1},  // status not 0
             {L"\\_TZ.COLD", 199.0, 0},
             {L"\\_TZ.HOT", 451.0, 0}};
  // At 3 failures WMI is not due, so this round goes from the missing text to the zones.
  int failures = 3;
  auto s = SensorRound(f, std::nullopt, kNow, failures);
  ASSERT_EQ(s.cpuSensors.size(), 2u);
  EXPECT_EQ(s.cpuSensors[0].name, L"Zona térmica CPUZ");
  // Compared with a tolerance, as 318.15 - 273.15 need not come out as exactly 45 in binary.
  EXPECT_NEAR(s.cpuSensors[0].value, 45.f, 0.001);
  EXPECT_EQ(s.cpuSensors[1].name, L"Zona térmica THRM");
  EXPECT_EQ(s.source, L"Zonas térmicas de Windows");
  EXPECT_EQ(failures, 4);  // counted although the zones gave readings
  EXPECT_NEAR(s.cpu, 45.f, 0.001);
  EXPECT_FALSE(s.gpuValid);
}

TEST(TempRound, PerfDataTemperature) {
  // The raw number counts tenths of a degree, so 655 is 65.5. Both 0 and 2000 yield no value, and
  // 1999 is the highest one here that does.
  EXPECT_FALSE(PerfDataTemperature(0));
  EXPECT_FALSE(PerfDataTemperature(2000));
  EXPECT_FLOAT_EQ(*PerfDataTemperature(1), 0.1f);
  EXPECT_FLOAT_EQ(*PerfDataTemperature(655), 65.5f);
  EXPECT_FLOAT_EQ(*PerfDataTemperature(1999), 199.9f);
}

TEST(TempColor, Thresholds) {
  const D2D1_COLOR_F ordinary{0.1f, 0.2f, 0.3f, 0.5f};
  struct Case { float t; float r, g, b; };
  // Both limits belong to the lower colour: 80 keeps the ordinary one, above 80 up to and
  // including 90 is orange, and above 90 is red. The alpha is 1 in each case, even though the
  // ordinary colour comes in with 0.5.
  const Case cases[] = {{80.f, 0.1f, 0.2f, 0.3f},
                        {80.5f, 1.f, 149 / 255.f, 0.f},
                        {85.f, 1.f, 149 / 255.f, 0.f},
                        {90.f, 1.f, 149 / 255.f, 0.f},
                        {90.5f, 1.f, 59 / 255.f, 48 / 255.f}};
  for (const auto& c : cases) {
    D2D1_COLOR_F got = TempColor(c.t, ordinary);
    EXPECT_FLOAT_EQ(got.r, c.r) << c.t;
    EXPECT_FLOAT_EQ(got.g, c.g) << c.t;
    EXPECT_FLOAT_EQ(got.b, c.b) << c.t;
    EXPECT_FLOAT_EQ(got.a, 1.f) << c.t;
  }
}

TEST(TempApply, ChangeRule) {
  Sensors s;
  int calls = 0;
  s.onChanged = [&] { ++calls; };
  TempSnapshot a;
  a.cpuValid = true;
  a.cpu = 50;
  a.cpuSensors = {{L"A", 50}};
  s.Apply(a);  // not running: nothing
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(s.cpuValid);

  // Set by hand, without Start, so Apply takes snapshots while no thread interferes with the
  // count.
  s.running = true;  // as while its thread runs
  s.Apply(a);
  EXPECT_EQ(calls, 1);
  TempSnapshot b = a;
  b.cpu = 50.4f;
  b.cpuSensors[0].value = 50.4f;
  s.Apply(b);
  EXPECT_EQ(calls, 1);  // below half a degree: no redraw
  EXPECT_FLOAT_EQ(s.cpu, 50.4f);  // but the values are taken
  b.cpuSensors.push_back({L"B", 40});
  s.Apply(b);
  EXPECT_EQ(calls, 2);  // a new CPU count
  // From 50.4 to 50.9 is exactly half a degree, which is enough. The sensor's own value stays at
  // 50.4, so the maximum alone causes this redraw.
  b.cpu = 50.9f;
  s.Apply(b);
  EXPECT_EQ(calls, 3);
  b.gpuValid = true;
  s.Apply(b);
  EXPECT_EQ(calls, 4);
  // The same snapshot again is no change.
  s.Apply(b);
  EXPECT_EQ(calls, 4);
  s.running = false;
}

TEST(TempApply, TheGpuAloneRedrawsFromHalfADegree) {
  // Only the GPU maximum moves; the CPU and the sensor lists stay as they were.
  struct Case {
    float gpu;
    bool redraw;
  } cases[] = {{60.49f, false}, {60.5f, true}, {59.51f, false}, {59.5f, true}, {65.f, true}};
  // The limit is inclusive in both directions: from 60, a move to 60.5 or 59.5 redraws, while
  // 60.49 and 59.51 do not.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gpu);
    TempSnapshot a;
    a.cpuValid = a.gpuValid = true;
    a.cpu = 50;
    a.gpu = 60;
    a.cpuSensors = {{L"A", 50}};
    a.gpuSensors = {{L"GPU", 60}};
    TempSnapshot b = a;
    b.gpu = c.gpu;
    b.gpuSensors[0].value = c.gpu;
    // The rule is checked by itself first and then through Apply, which has to follow it.
    EXPECT_EQ(SnapshotChanged(a, b), c.redraw);
    Sensors s;
    int calls = 0;
    s.onChanged = [&] { ++calls; };
    s.running = true;  // as while its thread runs
    s.Apply(a);
    // The first snapshot makes both readings valid, which is one call. The totals of 2 or 1 below
    // build on it.
    ASSERT_EQ(calls, 1);
    s.Apply(b);
    EXPECT_EQ(calls, c.redraw ? 2 : 1);
    EXPECT_FLOAT_EQ(s.gpu, c.gpu);  // taken either way
    s.running = false;
  }
}

// --- Who made the mapping --------------------------------------------------------

std::vector<BYTE> Sid(const wchar_t* sddl) {
  PSID sid = nullptr;
  std::vector<BYTE> out;
  // The system allocates the SID, so it is copied out and then released with LocalFree. Text that
  // cannot be converted gives an empty vector.
  if (ConvertStringSidToSidW(sddl, &sid)) {
    out.assign(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
    LocalFree(sid);
  }
  return out;
}

TEST(TempOwner, OnlyTheSystemOrTheAdministrators) {
  struct Case {
    const wchar_t* sid;
    bool trusted;
  };
  // SY is the local system and BA the Administrators group. The others are broad groups, service
  // accounts and plain users. The last one ends in 500, the number of the built-in Administrator
  // account: it is refused, because the group must be the owner, not one of its members.
  const Case cases[] = {{L"SY", true},  {L"BA", true},  {L"AU", false}, {L"WD", false},
                        {L"BU", false}, {L"LS", false}, {L"NS", false}, {L"S-1-5-21-1-2-3-1000", false},
                        {L"S-1-5-21-1-2-3-500", false}};
  for (const auto& c : cases) {
    std::vector<BYTE> sid = Sid(c.sid);
    // An empty vector may hand over a null pointer, which is refused as well, so the false rows
    // would pass without testing their SID.
    ASSERT_FALSE(sid.empty()) << c.sid;
    EXPECT_EQ(TrustedTempsOwner(sid.data()), c.trusted) << c.sid;
  }
  EXPECT_FALSE(TrustedTempsOwner(nullptr));
}

// --- Under Wine, with qvtools temps-writer --------------------------------------------

using temps_test::TempsWine;

TEST_F(TempsWine, CopiesAreConsistentWhileTheWriterWrites) {
  // The writer rewrites without a break, and the 3000 extra lines make each write long enough for
  // a read to fall into the middle of it.
  auto w = Writer("C|Core #1|45.0\n", L"--period 0 --stamp-lines 3000");
  int copies = 0;
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    // A failed read is allowed while the writer is busy. The count after the loop makes sure that
    // some reads did succeed.
    if (!ReadTempMemory(text)) continue;
    ++copies;
    std::set<std::string> rounds;
    size_t pos = 0;
    // Collects the distinct numbers of the N lines; a copy made of two writes would hold two of
    // them. The search resumes at the line feed that ended the last line, since the same character
    // begins the next match.
    while ((pos = text.find("\nN|", pos)) != std::string::npos) {
      size_t end = text.find('\n', pos + 1);
      rounds.insert(text.substr(pos + 3, end - pos - 3));
      pos = end;
    }
    ASSERT_EQ(rounds.size(), 1u) << "a torn copy";
    TempText t = ParseTempText(text, TempTicksNow());
    EXPECT_TRUE(t.fresh);
    ASSERT_EQ(t.cpu.size(), 1u);
  }
  EXPECT_GT(copies, 0);
}

TEST_F(TempsWine, OddSequenceAndBadLengthsGiveNoCopy) {
  {
    // The inner scope ends this writer, so its mapping is gone before the next one makes its own.
    auto w = Writer("C|Core #1|45.0\n", L"--odd");
    std::string text;
    // Five pauses of 5 ms are about 25 ms, so the limit of one second leaves room for a slow
    // machine.
    double start = NowSeconds();
    EXPECT_FALSE(ReadTempMemory(text));
    // Five short pauses, never a wait for the writer.
    EXPECT_LT(NowSeconds() - start, 1.0);
  }
  for (const wchar_t* len : {L"0", L"70000"}) {
    auto w = Writer("C|Core #1|45.0\n", std::wstring(L"--length ") + len);
    std::string text;
    EXPECT_FALSE(ReadTempMemory(text)) << len;
  }
  std::string text;
  EXPECT_FALSE(ReadTempMemory(text));  // no mapping at all
}

TEST_F(TempsWine, FormerNameIsReadOnlyWhenTheCurrentOneIsMissing) {
  auto former = Writer("C|Old|40.0\n", L"--former");
  std::string text;
  ASSERT_TRUE(ReadTempMemory(text));
  EXPECT_NE(text.find("C|Old|40.0"), std::string::npos);
  // The former writer keeps running, so both mappings exist and the choice between them is really
  // tested.
  auto current = Writer("C|New|50.0\n");
  ASSERT_TRUE(ReadTempMemory(text));
  EXPECT_NE(text.find("C|New|50.0"), std::string::npos);
  EXPECT_EQ(text.find("Old"), std::string::npos);
}

TEST_F(TempsWine, OthersMayOnlyReadTheMapping) {
  auto w = Writer("C|Core #1|45.0\n");
  // Writer returns after the first write, so the mapping exists and a null handle means that write
  // access was refused.
  HANDLE h = OpenFileMappingW(FILE_MAP_WRITE, FALSE, kTempsMappingName);
  EXPECT_EQ(h, nullptr);
  if (h) CloseHandle(h);
}

// The reader asks the mapping's owner; the stand-in writer's (the
// Administrators group) passes.
TEST_F(TempsWine, TheWritersMappingIsOwnedByTheAdministrators) {
  auto w = Writer("C|Core #1|45.0\n");
  // READ_CONTROL is the right that lets the owner be read from the handle.
  UniqueHandle h(OpenFileMappingW(FILE_MAP_READ | READ_CONTROL, FALSE, kTempsMappingName));
  ASSERT_TRUE(h);
  EXPECT_EQ(MappingOwner(h.get()), Sid(L"BA"));
  std::string text;
  EXPECT_TRUE(ReadTempMemory(text));
}

// A mapping made by another account is ignored, the former name's too.
TEST_F(TempsWine, AMappingOwnedByAnotherAccountIsIgnored) {
  for (bool former : {false, true}) {
    SCOPED_TRACE(former);
    auto w = Writer("C|Core #1|45.0\n", std::wstring(L"--owner WD") + (former ? L" --former" : L""));
    UniqueHandle h(OpenFileMappingW(FILE_MAP_READ | READ_CONTROL, FALSE,
                                    former ? kTempsFormerMappingName : kTempsMappingName));
    ASSERT_TRUE(h);
    // Where Wine does not let the writer give its mapping away, the reader is
    // told that owner instead.
    bool given = MappingOwner(h.get()) == Sid(L"WD");
    if (!given) SetMappingOwnerProbe([](HANDLE) { return Sid(L"WD"); });
    std::string text;
    EXPECT_FALSE(ReadTempMemory(text)) << "owner given by the writer: " << given;
    Sensors s;
    s.Start(1000);
    PumpUntil([] { return false; }, 2500);  // two rounds at least
    EXPECT_FALSE(s.cpuValid);
    // Stopped before the probe is removed, or the thread could read the mapping with its real
    // owner.
    s.Stop();
    // The probe is not tied to an object here, so it has to be taken back before the next pass and
    // the tests after it.
    SetMappingOwnerProbe(nullptr);
    EXPECT_TRUE(ReadTempMemory(text) == !given);  // the stand-in's own owner passes again
  }
}

TEST_F(TempsWine, ThreadFollowsTheWriter) {
  Sensors s;
  int calls = 0;
  s.onChanged = [&] { ++calls; };
  auto w = Writer("C|Core #1|45.0\nC|Core #2|95.0\nG|GPU|51.0\n");
  s.Start(1000);
  ASSERT_TRUE(s.running);
  EXPECT_EQ(s.PeriodMs(), 1000u);
  EXPECT_EQ(GetThreadPriority(s.ThreadHandle()), THREAD_PRIORITY_BELOW_NORMAL);
  // The thread's result reaches s through a posted closure, so s changes while messages are pumped
  // and not in between.
  ASSERT_TRUE(PumpUntil([&] { return s.cpuValid; }, 10000));
  EXPECT_GE(calls, 1);
  EXPECT_EQ(s.source, L"LibreHardwareMonitor");
  EXPECT_FLOAT_EQ(s.cpu, 95.f);
  EXPECT_TRUE(s.gpuValid);
  EXPECT_FLOAT_EQ(s.gpu, 51.f);
  ASSERT_EQ(s.cpuSensors.size(), 2u);

  // The writer gone: the next rounds find nothing.
  int before = calls;
  w.reset();
  ASSERT_TRUE(PumpUntil([&] { return !s.cpuValid && !s.gpuValid; }, 10000));
  EXPECT_GT(calls, before);
  EXPECT_TRUE(s.source.empty());

  w = Writer("C|Core #1|45.0\n");
  ASSERT_TRUE(PumpUntil([&] { return s.cpuValid; }, 10000));
  // Nothing is pumped between this line and Stop, so no late snapshot can add to the count and the
  // one extra call is from Stop itself.
  before = calls;
  s.Stop();
  EXPECT_FALSE(s.running);
  EXPECT_EQ(calls, before + 1);
  EXPECT_FALSE(s.cpuValid);
  EXPECT_FLOAT_EQ(s.cpu, 0.f);
  EXPECT_TRUE(s.cpuSensors.empty());
  EXPECT_TRUE(s.source.empty());
  // Snapshots still on their way change nothing.
  EXPECT_FALSE(PumpUntil([&] { return s.cpuValid || calls != before + 1; }, 300));
  EXPECT_FALSE(s.cpuValid);
  EXPECT_EQ(calls, before + 1);
}

TEST_F(TempsWine, StaleOrFutureTextShowsNothing) {
  for (const wchar_t* age : {L"20", L"-3"}) {
    Sensors s;
    int calls = 0;
    s.onChanged = [&] { ++calls; };
    // A negative age dates the text into the future, here by 3 s.
    auto w = Writer("C|Core #1|45.0\nG|GPU|51.0\n", std::wstring(L"--age ") + age);
    s.Start(1000);
    // Two rounds at least.
    PumpUntil([] { return false; }, 2500);
    EXPECT_FALSE(s.cpuValid) << age;
    EXPECT_FALSE(s.gpuValid) << age;
    // An empty snapshot equals the state that Sensors starts with, so it is not reported as a
    // change.
    EXPECT_EQ(calls, 0) << age;
    s.Stop();
  }
}

TEST_F(TempsWine, ShortPeriodIsRaisedAndDestructorStops) {
  auto s = std::make_unique<Sensors>();
  bool called = false;
  s->onChanged = [&] { called = true; };
  auto w = Writer("G|GPU|51.0\n");  // no CPU lines: the real WMI and zone sources are asked too
  // Periods below a second are raised to 1000 ms.
  s->Start(500);
  EXPECT_EQ(s->PeriodMs(), 1000u);
  s->Start(3000);  // already running: nothing
  EXPECT_EQ(s->PeriodMs(), 1000u);
  // A longer limit than elsewhere, as the first round also waits for WMI and the zones before its
  // snapshot arrives.
  ASSERT_TRUE(PumpUntil([&] { return s->gpuValid; }, 15000));
  // Holds as long as WMI and the zones of the test machine offer no CPU temperature.
  EXPECT_FALSE(s->cpuValid);
  HANDLE thread = nullptr;
  // A handle of the test's own, which stays valid after Sensors is gone. SYNCHRONIZE is enough to
  // wait on it.
  DuplicateHandle(GetCurrentProcess(), s->ThreadHandle(), GetCurrentProcess(), &thread, SYNCHRONIZE, FALSE, 0);
  ASSERT_NE(thread, nullptr);
  called = false;
  s.reset();
  // The timeout of 0 does not wait, so this passes just when the destructor itself has waited for
  // the thread.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // the thread has ended
  CloseHandle(thread);
  // Snapshots posted before the end reach no freed object.
  PumpUntil([] { return false; }, 1500);
}

}  // namespace

namespace {

// The service's own writer (run under mono) dumped one reading of the
// stand-in library's machine; the shell's reader must see that machine.
TEST_F(TempsWine, ImageFromTheServiceWriter) {
  std::wstring image = qvtest::BinDir() + L"\\sensors-image.bin";
  std::string bytes = qvtest::ReadFileBytes(image);
  ASSERT_EQ(bytes.size(), kTempsMappingBytes) << "written by the sensors_service test";
  std::string text;
  ASSERT_TRUE(CopyTempText(bytes.data(), text));
  ASSERT_EQ(text.rfind("T|", 0), 0u);
  // The image's own time serves as now, which makes its age 0 however long ago it was written.
  int64_t written = std::stoll(text.substr(2, text.find('\n') - 2));
  TempText t = ParseTempText(text, written);
  ASSERT_TRUE(t.fresh);
  std::vector<std::wstring> cpu;
  // Name and value are joined into one string, so a single comparison covers the order, the names
  // and the values to one decimal.
  for (const auto& r : t.cpu) cpu.push_back(r.name + L"=" + FormatW(L"%.1f", r.value));
  EXPECT_EQ(cpu, (std::vector<std::wstring>{L"Core #1=45.0", L"Core #2=95.0", L"Hottest allowed=150.0",
                                            L"Bar / name=50.5", L"Two lines=44.0", L"Die sensor=61.3"}));
  ASSERT_EQ(t.gpu.size(), 1u);
  EXPECT_EQ(t.gpu[0].name, L"GPU Core");
  EXPECT_FLOAT_EQ(t.gpu[0].value, 51.f);

  // Through the mapping, copied verbatim.
  auto w = Writer("", L"--image \"" + image + L"\"");
  std::string mapped;
  // Works with an old image too, because ReadTempMemory does not judge the age; ParseTempText
  // does.
  ASSERT_TRUE(ReadTempMemory(mapped));
  EXPECT_EQ(mapped, text);
}

}  // namespace
