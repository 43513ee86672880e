// The control centre's plain computations: page geometry, placement, hit
// testing, sliders, the wheel, text fitting, texts and the feedback click.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "menubar/controls/control_center.h"

namespace {

using namespace ControlCenterLayout;
using Controls::ControlState;

// Builds a state with both radios on (1), a known brightness, and lists of default entries, since
// these tests care about how many rows there are and not what they hold. Callers change single
// fields afterwards to switch a radio off or make the brightness unknown.
ControlState WithLists(int networks, int devices, int outputs) {
  ControlState st;
  st.wifiRadio = 1;
  st.btRadio = 1;
  st.brightness = 50;
  st.networks.resize(networks);
  st.devices.resize(devices);
  st.outputs.resize(outputs);
  return st;
}

TEST(ControlCenterLayout, MainPageSizeAndRegionFollowTheScale) {
  struct Case {
    float s;
    // Sizes are pixels at scale s: 320 x 416 times 1.25 gives 400 x 520. The radius drops its
    // fraction, so 26 * 1.25 = 32.5 is expected as 32.
    LONG w, h;
    int radius;
  } cases[] = {{1.f, 320, 416, 26}, {1.25f, 400, 520, 32}, {1.5f, 480, 624, 39}, {2.f, 640, 832, 52}};
  ControlState st = WithLists(0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    float bottom = 0;
    std::vector<PanelItem> items = Layout(kMainPage, c.s, st, &bottom);
    EXPECT_EQ(items.size(), 18u);
    // The height comes from the bottom edge that Layout reports, so Layout has to run before
    // PanelSize.
    SIZE size = PanelSize(c.s, bottom);
    EXPECT_EQ(size.cx, c.w);
    EXPECT_EQ(size.cy, c.h);
    EXPECT_EQ(RegionRadius(c.s), c.radius);
  }
}

TEST(ControlCenterLayout, SubPageHeightFollowsTheRows) {
  struct Case {
    int rows;
    // A further row adds 34 px at scale 1: 161 + 2 * 34 = 229 for three rows, and 161 + 11 * 34 =
    // 535 for twelve.
    LONG h;
  } cases[] = {{1, 161}, {3, 229}, {12, 535}};
  for (const Case& c : cases) {
    for (int32_t page : {kWifiPage, kBtPage, kSoundPage}) {
      SCOPED_TRACE(testing::Message() << c.rows << " rows, page " << page);
      float bottom = 0;
      std::vector<PanelItem> items = Layout(page, 1.f, WithLists(c.rows, c.rows, c.rows), &bottom);
      EXPECT_EQ(PanelSize(1.f, bottom).cy, c.h);
      int rows = 0;
      for (const PanelItem& it : items)
        if (it.kind >= kNetworkRow && it.kind <= kOutputRow) {
          // Ties two enums together: page 1 must produce kNetworkRow and the next two pages the
          // two kinds after it. Reordering either the pages or the row kinds breaks this
          // arithmetic and the range test above it.
          EXPECT_EQ(it.kind, kNetworkRow + page - 1);
          EXPECT_EQ(it.index, rows);
          ++rows;
        }
      EXPECT_EQ(rows, c.rows);
      EXPECT_EQ(items.back().kind, kSettingsLink);
    }
  }
}

// Wi-Fi and Bluetooth have four entries here but their radios are not on, so the entries must be
// held back. Sound has no radio and reaches the same message through its empty list.
TEST(ControlCenterLayout, EmptyOrSwitchedOffListsShowOneMessage) {
  ControlState off = WithLists(4, 4, 0);
  off.wifiRadio = 2;
  off.btRadio = 0;
  for (int32_t page : {kWifiPage, kBtPage, kSoundPage}) {
    SCOPED_TRACE(page);
    float bottom = 0;
    std::vector<PanelItem> items = Layout(page, 1.f, off, &bottom);
    int messages = 0, rows = 0;
    for (const PanelItem& it : items) {
      messages += it.kind == kEmptyMessage;
      rows += it.kind >= kNetworkRow && it.kind <= kOutputRow;
    }
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(rows, 0);
    // 161 is also the height of a page with one row, so the message takes the room of a single
    // row.
    EXPECT_EQ(PanelSize(1.f, bottom).cy, 161);
  }
  // The radio is looked at before the list: with it off the text says so even though entries
  // exist, and with it on an empty list gets its own wording.
  EXPECT_EQ(EmptyMessage(kWifiPage, off), L"Wi-Fi est\u00e1 desactivado");
  EXPECT_EQ(EmptyMessage(kWifiPage, WithLists(0, 0, 0)), L"Buscando redes\u2026");
  EXPECT_EQ(EmptyMessage(kBtPage, off), L"Bluetooth est\u00e1 desactivado");
  EXPECT_EQ(EmptyMessage(kBtPage, WithLists(0, 0, 0)), L"No hay dispositivos vinculados");
  EXPECT_EQ(EmptyMessage(kSoundPage, off), L"No hay salidas de audio");
}

// The wanted left edge is anchor right + 40 * s - width: 1730 + 40 - 320 = 1450, or 1745 + 60 -
// 480 = 1325 at scale 1.5. The second case would give 1630 and is held at 1594, which leaves 6 px
// to the monitor's right edge. The top is anchor bottom + 5, and that gap stays 5 at scale 1.5 (36
// + 5 = 41).
TEST(ControlCenterLayout, PlacementUnderTheAnchor) {
  struct Case {
    RECT anchor, monitor;
    float s;
    LONG x, y;
  } cases[] = {
      {{1700, 0, 1730, 24}, {0, 0, 1920, 1080}, 1.f, 1450, 29},
      {{1880, 0, 1910, 24}, {0, 0, 1920, 1080}, 1.f, 1594, 29},
      {{0, 0, 30, 24}, {0, 0, 1920, 1080}, 1.f, 4, 29},
      {{1700, 0, 1745, 36}, {0, 0, 1920, 1080}, 1.5f, 1325, 41},
      {{-220, 0, -196, 24}, {-1920, 0, 0, 1080}, 1.f, -476, 29},
      // Narrower than the panel: never left of monitor left + 4.
      {{100, 0, 130, 24}, {0, 0, 300, 600}, 1.f, 4, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.anchor.left << "," << c.anchor.right << " s " << c.s);
    POINT p = Place(c.anchor, c.monitor, static_cast<int>(std::ceil(320 * c.s)), c.s);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
}

TEST(ControlCenterLayout, HitTestLastMatchWinsAndPassiveKindsNeverHit) {
  ControlState st = WithLists(0, 0, 0);
  // The bottom edge is an optional result; null is passed where just the items matter.
  std::vector<PanelItem> items = Layout(kMainPage, 1.f, st, nullptr);
  auto kindAt = [&](float x, float y) {
    // HitTest returns an index into items, negative for a miss, so the sign is checked before
    // indexing.
    int32_t i = HitTest(items, x, y);
    return i < 0 ? -1 : items[i].kind;
  };
  // The Wi-Fi button lies on top of its row: x = 30 gives the button, while x = 52 already belongs
  // to the row. In the same way x = 30 on the volume line is the mute area and x = 46 the slider.
  // The -1 cases are the gap between tiles and the panel's margin.
  struct Case {
    float x, y;
    int kind;
  } cases[] = {{30, 40, kWifiButton}, {100, 40, kWifiRow},   {200, 160, kDndRow},   {100, 245, kBrightness},
               {30, 320, kMuteArea},  {46, 320, kVolume},    {280, 290, kOutputPage}, {160, 40, -1},
               {20, 28, kWifiButton}, {52, 40, kWifiRow},    {12, 12, -1},           {247, 380, kPlayPause}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(kindAt(c.x, c.y), c.kind);
  }
  // A brightness of -1 means there is none to set. HitTest sees just the items, so the layout must
  // be rebuilt before the slider stops taking hits.
  st.brightness = -1;
  items = Layout(kMainPage, 1.f, st, nullptr);
  EXPECT_EQ(kindAt(100, 245), -1);
  // Hover counts the sliders as none, the mute area still counts.
  items = Layout(kMainPage, 1.f, WithLists(0, 0, 0), nullptr);
  EXPECT_EQ(HoverAt(items, 100, 245), -1);
  EXPECT_EQ(HoverAt(items, 100, 320), -1);
  EXPECT_EQ(items[HoverAt(items, 30, 320)].kind, kMuteArea);
  // Sub-page passive items: separator, section, empty message.
  items = Layout(kWifiPage, 1.f, WithLists(0, 0, 0), nullptr);
  EXPECT_EQ(HitTest(items, 100, 50), -1);
  EXPECT_EQ(HitTest(items, 100, 60), -1);
  EXPECT_EQ(HitTest(items, 100, 90), -1);
  EXPECT_EQ(items[HitTest(items, 280, 20)].kind, kRadioSwitch);
}

TEST(ControlCenterLayout, SliderEndsAndFraction) {
  // The item is kind, left, top, right, bottom, index: a bar 276 px wide and 24 px high.
  PanelItem slider{kVolume, 22, 310, 298, 334, 0};
  struct Case {
    // The filled part keeps a minimum width equal to the bar's height, so it ends at 22 + 24 = 46
    // for 0 and grows over the other 252 px: 46 + 0.25 * 252 = 109. Fractions outside 0 to 1 are
    // clamped.
    float fraction, end;
  } cases[] = {{0.f, 46}, {0.25f, 109}, {0.5f, 172}, {1.f, 298}, {-1.f, 46}, {2.f, 298}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    EXPECT_FLOAT_EQ(SliderEnd(slider, c.fraction), c.end);
  }
  // The pointer maps over the full width, (91 - 22) / 276 = 0.25, so this is not the inverse of
  // SliderEnd, which would put 0.25 at x = 109.
  EXPECT_FLOAT_EQ(SliderFraction(slider, 91), 0.25f);
  EXPECT_FLOAT_EQ(SliderFraction(slider, 0), 0.f);
  EXPECT_FLOAT_EQ(SliderFraction(slider, 400), 1.f);
}

// One wheel notch (120) is five points. WheelVolume clamps its result to 0 to 1, but
// WheelBrightness hands back the raw sum, such as 98 + 5 = 103 or 3 - 5 = -2. With an unknown
// brightness (-1) it returns false and there is no request to read.
TEST(ControlCenterLayout, WheelSteps) {
  EXPECT_FLOAT_EQ(WheelVolume(0.97f, 120), 1.f);
  EXPECT_FLOAT_EQ(WheelVolume(0.02f, -120), 0.f);
  EXPECT_NEAR(WheelVolume(0.5f, 120), 0.55f, 1e-6);
  struct Case {
    int brightness, delta;
    bool asks;
    int ask;
  } cases[] = {{98, 120, true, 103}, {3, -120, true, -2}, {0, 120, true, 5}, {-1, 120, false, 0}, {-1, -120, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.brightness << " " << c.delta);
    int ask = 0;
    EXPECT_EQ(WheelBrightness(c.brightness, c.delta, &ask), c.asks);
    if (c.asks) {
      EXPECT_EQ(ask, c.ask);
    }
  }
}

TEST(ControlCenterLayout, FitTextCutsWholeCodePoints) {
  auto seven = [](const std::wstring& t) { return 7.f * static_cast<float>(t.size()); };
  // A row at s = 1: text from 46 to 300, or to 280 for a secured network.
  std::wstring ssid(40, L'a');
  // 254 px hold 36 units of 7 px, so 35 letters and the ellipsis remain (252 px). The narrower 234
  // px hold 33 units, 32 letters and the ellipsis.
  EXPECT_EQ(FitText(ssid, 300 - 46, seven), std::wstring(35, L'a') + L"\u2026");
  EXPECT_EQ(FitText(ssid, 280 - 46, seven), std::wstring(32, L'a') + L"\u2026");
  // A three-letter text comes back unchanged although its 21 px do not fit into 1.
  EXPECT_EQ(FitText(L"abc", 1, seven), L"abc");
  EXPECT_EQ(FitText(L"short", 300, seven), L"short");
  // Emoji (surrogate pairs) are removed whole.
  std::wstring emoji;
  // wchar_t has 16 bits on Windows, so an emoji takes two units and this text 20. Nine units fit:
  // four whole pairs and the ellipsis fill exactly 63 px.
  for (int i = 0; i < 10; ++i) emoji += L"\U0001F600";
  std::wstring fitted = FitText(emoji, 7 * 9, seven);
  for (size_t i = 0; i + 1 < fitted.size(); ++i) {
    // A high half must be followed by its low half, and the pair is then skipped together; a low
    // half met on its own fails below. A pair cut before the ellipsis would fail here, as the
    // ellipsis is not a low half.
    if (fitted[i] >= 0xD800 && fitted[i] <= 0xDBFF) {
      EXPECT_TRUE(fitted[i + 1] >= 0xDC00 && fitted[i + 1] <= 0xDFFF);
      ++i;
    } else {
      EXPECT_FALSE(fitted[i] >= 0xDC00 && fitted[i] <= 0xDFFF) << i;
    }
  }
  EXPECT_EQ(fitted.back(), L'\u2026');
  EXPECT_LE(seven(fitted), 7.f * 9);
}

TEST(ControlCenterLayout, GlyphsAndTexts) {
  // The lower bound of a step belongs to it: 75, 50 and 25 already get the stronger glyph.
  struct Case {
    int signal;
    wchar_t glyph;
  } cases[] = {{100, 0xE701}, {75, 0xE701}, {74, 0xE874}, {50, 0xE874}, {49, 0xE873}, {25, 0xE873}, {24, 0xE872}, {0, 0xE872}};
  for (const Case& c : cases) EXPECT_EQ(SignalGlyph(c.signal), c.glyph) << c.signal;
  // The first argument chooses Wi-Fi (true) or Bluetooth (false). Radio 0 is missing, 1 is on, and
  // both 2 and 3 read as switched off. The name is used just when the radio is on.
  EXPECT_EQ(RadioSubtitle(true, 0, L"x"), L"No disponible");
  EXPECT_EQ(RadioSubtitle(true, 2, L"x"), L"Desactivado");
  EXPECT_EQ(RadioSubtitle(false, 3, L""), L"Desactivado");
  EXPECT_EQ(RadioSubtitle(true, 1, L"Casa"), L"Casa");
  EXPECT_EQ(RadioSubtitle(true, 1, L""), L"Sin conexi\u00f3n");
  EXPECT_EQ(RadioSubtitle(false, 1, L""), L"Activado");
  EXPECT_EQ(PageTitle(kSoundPage), L"Salida de sonido");
  EXPECT_EQ(SectionTitle(kBtPage), L"Dispositivos");
  EXPECT_EQ(SettingsLinkText(kWifiPage), L"Configuraci\u00f3n de Wi-Fi\u2026");
  // A page number outside the known ones falls back to the sound text.
  EXPECT_EQ(SettingsLinkText(7), L"Configuraci\u00f3n de sonido\u2026");
}

TEST(ControlCenterLayout, OutsideClickDecision) {
  // Right and bottom edges are exclusive as in other RECTs, so x = 1770 is already outside and
  // hides. A press on the anchor does not hide, which leaves the button free to toggle the panel
  // itself. Esc hides wherever the pointer is.
  RECT window{1450, 29, 1770, 445}, anchor{1700, 0, 1730, 24};
  struct Case {
    bool esc, button;
    POINT at;
    bool hides;
  } cases[] = {
      {false, false, {10, 10}, false},  {false, true, {10, 10}, true},      {false, true, {1500, 100}, false},
      {false, true, {1710, 10}, false}, {true, false, {1500, 100}, true},    {false, true, {1770, 100}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.esc << c.button << " " << c.at.x << "," << c.at.y);
    EXPECT_EQ(OutsideClickHides(c.esc, c.button, c.at, window, anchor), c.hides);
  }
}

TEST(ControlCenterLayout, FeedbackWavBytes) {
  std::vector<uint8_t> wav = FeedbackWav();
  // 44 header bytes plus 3969 samples of 2 bytes, which is 0.09 s at 44100 Hz. It is an ASSERT
  // because the reads below index the vector without bounds checks.
  ASSERT_EQ(wav.size(), 7982u);
  auto u32 = [&](size_t at) {
    // The fields are little-endian and are put together byte by byte, which needs no alignment.
    return uint32_t(wav[at]) | uint32_t(wav[at + 1]) << 8 | uint32_t(wav[at + 2]) << 16 | uint32_t(wav[at + 3]) << 24;
  };
  auto u16 = [&](size_t at) { return uint16_t(wav[at] | wav[at + 1] << 8); };
  auto tag = [&](size_t at) { return std::string(wav.begin() + at, wav.begin() + at + 4); };
  EXPECT_EQ(tag(0), "RIFF");
  // The RIFF size leaves out its own tag and size field: 7982 - 8.
  EXPECT_EQ(u32(4), 7974u);
  EXPECT_EQ(tag(8), "WAVE");
  EXPECT_EQ(tag(12), "fmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1);
  EXPECT_EQ(u16(22), 1);
  EXPECT_EQ(u32(24), 44100u);
  EXPECT_EQ(u32(28), 88200u);
  EXPECT_EQ(u16(32), 2);
  EXPECT_EQ(u16(34), 16);
  EXPECT_EQ(tag(36), "data");
  EXPECT_EQ(u32(40), 7938u);
  int peak = 0, at = 0;
  for (int j = 0; j < 3969; ++j) {
    // The cast restores the sign of the 16-bit sample; without it negative samples would look like
    // large peaks.
    int v = static_cast<int16_t>(u16(44 + 2 * j));
    // The strict comparison keeps the first of equal peaks, so the expected index 186 (about 4.2
    // ms in) is well defined.
    if (v > peak) peak = v, at = j;
  }
  EXPECT_EQ(at, 186);
  EXPECT_NEAR(peak, 9922, 1);
  // Starting from zero avoids a jump at the first sample.
  EXPECT_EQ(static_cast<int16_t>(u16(44)), 0);
}

}  // namespace
