// The page painters' shared routines as tables, the gradient's end colours
// on a real surface, and the system page's CPU figure and sensor timing.
#include <gtest/gtest.h>

#include "notch/queue/controller.h"
#include "notch/app/system_sampler.h"
#include "notch/pages/page_draw.h"
#include "support/popup_ui_env.h"
#include "support/test_support.h"

namespace {

// The defaults make a row of size 1 with an aspect of 16:9, so a test names only what it varies.
// The aspect matters for tile rows, where it turns the tile height into the width.
PageRow Row(int kind, int size = 1, float aspect = 1.7777778f) {
  PageRow r;
  r.kind = kind;
  r.size = size;
  r.aspect = aspect;
  return r;
}

// Traced at scale 1 with the page ending at 152: the text starts at 22 and takes 37.6, so the
// value starts at 59.6. Its 22 put the tiles at 81.6. The tiles take what is left, 152 - 81.6 =
// 70.4, of which 20 is not tile, and 50.4 * 16 / 9 gives the width of 89.6.
TEST(PageRowsTest, TextValueAndTilesFromTheTitleLine) {
  PluginPage page;
  page.rows = {Row(kRowText, 2), Row(kRowValue), Row(kRowTiles)};
  auto boxes = LayoutPageRows(page, 1, 0, 152);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_FLOAT_EQ(boxes[0].top, 22);
  EXPECT_FLOAT_EQ(boxes[0].height, 37.6f);
  EXPECT_FLOAT_EQ(boxes[1].top, 59.6f);
  EXPECT_FLOAT_EQ(boxes[1].height, 22);
  EXPECT_FLOAT_EQ(boxes[2].top, 81.6f);
  EXPECT_NEAR(boxes[2].height, 70.4f, 1e-4);
  EXPECT_NEAR(boxes[2].tileHeight, 50.4f, 1e-4);
  EXPECT_NEAR(boxes[2].tileWidth, 89.6f, 1e-3);
  EXPECT_FLOAT_EQ(boxes[0].tileWidth, 0);
}

// Scale 2 doubles the least heights: 70 becomes 140 for the row and 50 becomes 100 for a tile. The
// row of kind 42 still gets a box, so boxes and rows keep the same indexes, but the row after it
// starts at the same top.
TEST(PageRowsTest, LateTilesKeepTheirLeastHeightAndUnknownKindsTakeNoSpace) {
  PluginPage page;
  page.rows = {Row(kRowEq), Row(kRowTiles, 1, 1), Row(42), Row(kRowChips)};
  auto boxes = LayoutPageRows(page, 2, 10, 152);
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_FLOAT_EQ(boxes[0].height, 232);
  EXPECT_FLOAT_EQ(boxes[1].height, 140) << "70s even past the page's bottom";
  EXPECT_FLOAT_EQ(boxes[1].tileHeight, 100) << "at least 50s";
  EXPECT_FLOAT_EQ(boxes[2].height, 0);
  EXPECT_FLOAT_EQ(boxes[3].top, boxes[2].top);

  struct KindHeight {
    int kind;
    int size;
    float height;
  } table[] = {{kRowText, 0, 20.1f}, {kRowText, 1, 22.9f}, {kRowProgress, 1, 32}, {kRowButtons, 1, 36},
               {kRowSpace, 1, 8}, {kRowSliders, 1, 42}};
  // Each kind is laid out alone, so its height cannot depend on the rows before it.
  for (const KindHeight& k : table) {
    PluginPage one;
    one.rows = {Row(k.kind, k.size)};
    EXPECT_NEAR(LayoutPageRows(one, 1, 0, 152)[0].height, k.height, 1e-4) << k.kind << "/" << k.size;
  }
}

// The value is rounded to one decimal and a zero decimal is dropped, so 2.96 reads 3. A plus sign
// appears only when the slider's minimum is below zero, and it is chosen after rounding: 0.04 with
// a minimum of -12 reads 0, not +0. A unit follows after a space.
TEST(PageFiguresTest, SliderValues) {
  struct Case {
    float value, min;
    const wchar_t* unit;
    const wchar_t* text;
  } cases[] = {
      {0.04f, -12, L"", L"0"},       {-0.05f, -12, L"", L"-0.1"},  {2.96f, 0, L"", L"3"},  {2.96f, -12, L"", L"+3"},
      {12, 0, L"dB", L"12 dB"},      {3.04f, -12, L"dB", L"+3 dB"}, {-2.5f, -12, L"dB", L"-2.5 dB"},
      {45, 0, L"%", L"45 %"},        {0.04f, -12, L"dB", L"0 dB"},  {0.25f, -1, L"", L"+0.3"},
      {-12, -12, L"dB", L"-12 dB"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatSliderValue(c.value, c.min, c.unit), c.text) << c.value;
}

// Each limit belongs to the calmer colour: 75 is still blue and 90 still orange. An end colour has
// a fixed partner if every channel is within one step of a known colour, so 11, 131, 254 counts as
// the accent. With 12 the red is two steps off, and the colour is lifted 35 % towards white
// instead: 12 + 243 * 0.35 is about 97. Alpha is carried over.
TEST(PageFiguresTest, GaugeColours) {
  auto is = [](const D2D1_COLOR_F& c, int r, int g, int b) { return ColourMatches(c, r, g, b); };
  EXPECT_TRUE(is(UsageColour(75), 10, 132, 255));
  EXPECT_TRUE(is(UsageColour(75.5f), 255, 159, 10));
  EXPECT_TRUE(is(UsageColour(90), 255, 159, 10));
  EXPECT_TRUE(is(UsageColour(90.5f), 255, 69, 58));
  EXPECT_TRUE(is(GaugeEndColour(PageColours::Rgb(11, 131, 254, 0.5f)), 76, 201, 240));
  EXPECT_FLOAT_EQ(GaugeEndColour(PageColours::Rgb(11, 131, 254, 0.5f)).a, 0.5f);
  D2D1_COLOR_F lifted = GaugeEndColour(PageColours::Rgb(12, 132, 255));
  EXPECT_NEAR(lifted.r, 12 / 255.f + (1 - 12 / 255.f) * 0.35f, 1e-5);
  EXPECT_NEAR(lifted.b, 1, 1e-5);
  EXPECT_TRUE(is(GaugeEndColour(PageColours::Tomato()), 255, 61, 119));
  EXPECT_TRUE(is(GaugeEndColour(PageColours::Green()), 124, 240, 168));
  EXPECT_FALSE(ColourMatches(PageColours::Rgb(12, 132, 255), 10, 132, 255));
}

// The fields are idle, kernel and user, and kernel time includes idle time as GetSystemTimes
// reports it. The total is therefore kernel plus user, without adding idle again: in the first
// case 1000 + 0 passed, 750 of it idle, which leaves 25 %.
TEST(SystemSampleTest, CpuUseFromTimeDeltas) {
  SystemTimes a{1000, 4000, 1000};
  EXPECT_FLOAT_EQ(CpuUseBetween(a, {1750, 5000, 1000}, 0), 25);   // 750 idle of 1000
  EXPECT_FLOAT_EQ(CpuUseBetween(a, {1000, 4500, 1500}, 0), 100);
  EXPECT_FLOAT_EQ(CpuUseBetween(a, a, 37), 37) << "no time passed: the last figure, no division by zero";
}

// The steps share since, which holds the moment the sensors stopped being wanted, so their order
// matters. It is set at 102 and cleared at 117.5, then set again at 120. The stop at 135.1 comes
// 15.1 s after that second start.
TEST(SystemSampleTest, SensorsStopOnlyAfterFifteenUnwantedSeconds) {
  double since = 0;
  EXPECT_EQ(NextSensorStep(true, false, 100, since), SensorStep::kStart);
  EXPECT_EQ(NextSensorStep(true, true, 101, since), SensorStep::kNothing);
  EXPECT_EQ(NextSensorStep(false, true, 102, since), SensorStep::kNothing);
  EXPECT_EQ(NextSensorStep(false, true, 117, since), SensorStep::kNothing) << "15 s is not more than 15";
  EXPECT_EQ(NextSensorStep(true, true, 117.5, since), SensorStep::kNothing);
  EXPECT_EQ(since, 0) << "wanted again forgets the unwanted time";
  EXPECT_EQ(NextSensorStep(false, true, 120, since), SensorStep::kNothing);
  EXPECT_EQ(NextSensorStep(false, true, 135.1, since), SensorStep::kStop);
  EXPECT_EQ(NextSensorStep(false, false, 200, since), SensorStep::kNothing);
}

// The same sum the test compares, kernel plus user. Because kernel includes idle, it grows on an
// idle machine too. A FILETIME holds two 32-bit halves that must be joined before adding. A failed
// read gives 0.
uint64_t SystemTicks() {
  FILETIME idle{}, kernel{}, user{};
  if (!GetSystemTimes(&idle, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME& f) { return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  return ticks(kernel) + ticks(user);
}

TEST(SystemSampleTest, SamplesAtMostEveryNineTenths) {
  NotchController c;
  double now = 10;
  g_notchEnv.now = [&] { return now; };
  struct ClockBack {
    // The clock lambda refers to the local now. This guard clears it even when an ASSERT leaves
    // the test early, and being declared after now it runs before now is gone.
    ~ClockBack() { g_notchEnv.now = nullptr; }
  } clockBack;
  // A figure no reading can give: the first reading is only the base.
  c.cpuUse = -1;
  c.SampleSystem();
  EXPECT_TRUE(c.haveSystemTimes);
  EXPECT_GT(c.memoryLoad, 0);
  EXPECT_EQ(c.cpuUse, -1) << "the first reading makes no figure";
  SystemTimes first = c.lastSystemTimes;
  // The system's times move on, so that a reading taken now would show.
  ASSERT_TRUE(qvtest::WaitFor([&] { return SystemTicks() != first.kernel + first.user; }, 5000));
  now = 10.5;
  c.SampleSystem();
  EXPECT_EQ(c.lastSystemTimes.kernel, first.kernel) << "too soon: not sampled";
  now = 10.85;
  c.SampleSystem();
  EXPECT_EQ(c.lastSystemTimes.kernel + c.lastSystemTimes.user, first.kernel + first.user)
      << "0.85 s after: still too soon";
  EXPECT_EQ(c.cpuUse, -1);
  now = 10.95;
  c.SampleSystem();
  EXPECT_NE(c.lastSystemTimes.kernel + c.lastSystemTimes.user, first.kernel + first.user)
      << "0.95 s after: sampled";
  // The fallback of -1 would show here if no time had passed between the two readings, and the
  // range check below would then fail.
  EXPECT_FLOAT_EQ(c.cpuUse, CpuUseBetween(first, c.lastSystemTimes, -1)) << "from the two readings";
  EXPECT_GE(c.cpuUse, 0);
  EXPECT_LE(c.cpuUse, 100);
  // The next one counts from that reading, not from the first.
  const SystemTimes second = c.lastSystemTimes;
  ASSERT_TRUE(qvtest::WaitFor([&] { return SystemTicks() != second.kernel + second.user; }, 5000));
  // The second reading was taken at 10.95, so 11.8 is 0.85 s later and 11.9 is 0.95 s. Counted
  // from the first reading at 10, both would be late enough and 11.8 would sample.
  now = 11.8;
  c.SampleSystem();
  EXPECT_EQ(c.lastSystemTimes.kernel + c.lastSystemTimes.user, second.kernel + second.user)
      << "0.85 s after the second";
  now = 11.9;
  c.SampleSystem();
  EXPECT_NE(c.lastSystemTimes.kernel + c.lastSystemTimes.user, second.kernel + second.user);
  g_notchEnv.now = nullptr;
}

class PageGradientTest : public popuptest::UiSuite {};

TEST_F(PageGradientTest, AnAccentBarRunsFromVioletToCyan) {
  qvtest::TestSurface w;
  ASSERT_TRUE(w.CreatePopup(0, 0, 200, 20));
  w.Show();
  Gfx::Get().ProbeGradients();
  // The brush belongs to the caller and is released after the fill. Without a brush nothing is
  // painted, and the colour checks below fail.
  w.paint = [](ID2D1DeviceContext* dc) {
    if (ID2D1LinearGradientBrush* b = MakeGradientBrush(dc, D2D1::Point2F(0, 0), D2D1::Point2F(200, 0),
                                                        PageColours::Violet(), PageColours::Cyan())) {
      dc->FillRectangle(D2D1::RectF(0, 0, 200, 20), b);
      b->Release();
    }
  };
  PresentedImage img;
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  // The pixel holds red in bits 16 to 23, green in 8 to 15 and blue in the lowest 8. Two steps of
  // slack cover rounding and the fact that a pixel's centre lies half a pixel inside the
  // gradient's end.
  auto about = [](uint32_t px, int r, int g, int b) {
    return std::abs(static_cast<int>((px >> 16) & 0xFF) - r) <= 2 &&
           std::abs(static_cast<int>((px >> 8) & 0xFF) - g) <= 2 && std::abs(static_cast<int>(px & 0xFF) - b) <= 2;
  };
  EXPECT_TRUE(about(img.At(0, 10), 139, 108, 255)) << std::hex << img.At(0, 10);
  EXPECT_TRUE(about(img.At(199, 10), 76, 201, 240)) << std::hex << img.At(199, 10);
  w.Destroy();
}

}  // namespace
