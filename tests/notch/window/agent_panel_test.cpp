// The assistant panel: the message's limits, who owns the panel, its layout
// figures, and the real window in this process (placement, region, the
// shrink away, clicks back to the plugin).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "base/json.h"
#include "base/strings.h"
#include "base/util.h"
#include "config/config.h"
#include "notch/window/agent_panel.h"
#include "gfx/gfx.h"
#include "notch/pages/page_draw.h"
#include "notch/shelf/clipboard_history.h"
#include "notch/queue/controller.h"
#include "notch/window/geometry.h"
#include "plugins/notch_plugins.h"
#include "ui/input_box.h"
#include "support/desktop_support.h"
#include "support/popup_ui_env.h"

using namespace NotchAgent;

namespace {

// A parse failure is recorded with the offending text but doesn't stop the test, because a helper
// that returns a value can't use ASSERT. The caller then goes on with whatever v holds.
JsonValue Json(const std::string& text) {
  JsonValue v;
  EXPECT_TRUE(ParseJson(text, v)) << text;
  return v;
}

// Callers pass ASCII, so n bytes here are also n UTF-16 units once parsed, which is what the
// length limits count.
std::string Repeat(char c, size_t n) { return std::string(n, c); }

TEST(AgentMessageTest, MembersAreReadWithTheirLimits) {
  // Both strings are longer than their limits, 700 against 600 and 350 against 300, so the sizes
  // below prove a cut and not a rejection. The mic member is left out on purpose.
  AgentMessage m = ParseMessage(Json("{\"state\":\"say\",\"text\":\"" + Repeat('a', 700) +
                                     "\",\"heard\":\"" + Repeat('h', 350) + "\",\"input\":true}"));
  EXPECT_EQ(m.state, kAgentSay);
  EXPECT_EQ(m.text.size(), 600u);
  EXPECT_EQ(m.heard.size(), 300u);
  EXPECT_TRUE(m.input);
  EXPECT_FALSE(m.mic) << "absent means false";

  // A level is clamped to 0..1: 2 becomes 1 and -1 becomes 0. A number inside a string isn't
  // converted, so "0.5" gives 0 just as a missing member does.
  struct LevelCase {
    const char* member;
    float level;
  } levels[] = {{"\"level\":2", 1}, {"\"level\":-1", 0}, {"\"level\":0.25", 0.25f},
                {"\"level\":\"0.5\"", 0}, {"\"x\":1", 0}};
  for (const LevelCase& c : levels)
    EXPECT_FLOAT_EQ(ParseMessage(Json(std::string("{\"state\":\"listening\",") + c.member + "}")).level,
                    c.level)
        << c.member;

  // State words are matched with their case, so "SAY" is as unknown as an empty word. Whatever
  // isn't recognised means hidden, which makes a malformed message a request to hide and not to
  // show.
  for (const char* word : {"idle", "off", "", "SAY"})
    EXPECT_EQ(ParseMessage(Json(std::string("{\"state\":\"") + word + "\"}")).state, kAgentHidden) << word;
  EXPECT_EQ(ParseMessage(Json("{\"text\":\"x\"}")).state, kAgentHidden);
}

// Four bad entries come before seven good ones. Were the bad ones counted towards the six, just o0
// and o1 would be left; as it is o0 to o5 stay and o6 falls off. The label of o0 has 41
// characters, one over the limit.
TEST(AgentMessageTest, OptionsSkipBadEntriesKeepSixAndCutLabels) {
  std::string opts = "[1,\"x\",{\"id\":\"\",\"label\":\"L\"},{\"id\":\"i\",\"label\":\"\"},";
  for (int i = 0; i < 7; ++i)
    opts += "{\"id\":\"o" + std::to_string(i) + "\",\"label\":\"" + (i == 0 ? Repeat('L', 41) : "ok") + "\"},";
  // The loop leaves a comma at the end; overwriting it closes the array and keeps the JSON valid.
  opts.back() = ']';
  AgentMessage m = ParseMessage(Json("{\"state\":\"ask\",\"options\":" + opts + "}"));
  ASSERT_EQ(m.options.size(), 6u);
  EXPECT_EQ(m.options[0].id, "o0");
  EXPECT_EQ(m.options[0].label.size(), 40u);
  EXPECT_EQ(m.options[5].id, "o5");
}

// A plain cut at 600 units would keep the first half of the pair, so the whole pair goes and 599
// units remain. The "b" in the text is a literal of its own because a hex escape would otherwise
// take it in as another digit.
TEST(AgentMessageTest, CutsNeverSplitASurrogatePair) {
  // U+1F600 as UTF-8 lands on units 599 and 600.
  std::string text = Repeat('a', 599) + "\xF0\x9F\x98\x80" + "b";
  AgentMessage m = ParseMessage(Json("{\"state\":\"say\",\"text\":\"" + text + "\"}"));
  EXPECT_EQ(m.text, std::wstring(599, L'a'));
  std::wstring pair = L"\xD83D\xDE00";
  // Three letters and a pair make 5 units. A limit of 5 keeps them all, while a limit of 4 falls
  // inside the pair and backs up to 3.
  EXPECT_EQ(CutUnits(L"abc" + pair, 5), L"abc" + pair);
  EXPECT_EQ(CutUnits(L"abc" + pair, 4), L"abc");
  EXPECT_EQ(CutUnits(L"abc", 40), L"abc");
}

TEST(AgentOwnerTest, OnePluginOwnsThePanelUntilItHidesIt) {
  using V = AgentVerdict;
  // With exists false there is no panel yet, so owner and ownerState carry nothing. After that the
  // owner's state decides: while it is other than hidden, the owner alone can change or hide the
  // panel.
  struct Case {
    bool exists;
    const char* owner;
    AgentState ownerState;
    const char* sender;
    AgentState requested;
    V verdict;
  } cases[] = {
      {false, "", kAgentHidden, "p", kAgentSay, V::kShow},          // first message makes it
      {false, "", kAgentHidden, "p", kAgentHidden, V::kDrop},       // nothing to hide
      {true, "p", kAgentSay, "p", kAgentHidden, V::kHide},          // the owner's "idle"
      {true, "p", kAgentSay, "q", kAgentHidden, V::kDrop},          // another's "idle"
      {true, "p", kAgentSay, "q", kAgentSay, V::kDrop},             // another's "say" while shown
      {true, "p", kAgentHidden, "q", kAgentAsk, V::kShow},          // once hidden, anyone takes it
      {true, "p", kAgentThinking, "p", kAgentListening, V::kShow},  // the owner changes state
  };
  for (const Case& c : cases)
    EXPECT_EQ(Decide(c.exists, c.owner, c.ownerState, c.sender, c.requested), c.verdict)
        << c.owner << "/" << c.ownerState << " " << c.sender << "->" << c.requested;
}

TEST(AgentLayoutTest, CompactAndWideFigures) {
  // The second argument is the number of options. One option is enough to widen "say", "ask" is
  // wide even with none, and "listening" stays compact with three.
  EXPECT_TRUE(IsCompact(kAgentSay, 0));
  EXPECT_FALSE(IsCompact(kAgentSay, 1));
  EXPECT_FALSE(IsCompact(kAgentAsk, 0));
  EXPECT_TRUE(IsCompact(kAgentListening, 3));
  EXPECT_TRUE(IsCompact(kAgentThinking, 0));
  EXPECT_FLOAT_EQ(PanelWidth(true, 1), 360);
  // The wide panel is 480 at scale 1, so 480 * 1.5 = 720. Widths scale along with the display.
  EXPECT_FLOAT_EQ(PanelWidth(false, 1.5f), 720);
  EXPECT_FLOAT_EQ(TextColumnWidth(true, 1), 272);
  EXPECT_FLOAT_EQ(TextColumnWidth(false, 1), 444);
  // Three options fit in a row and a started row counts in full: 3 options take one row, 4 take
  // two.
  for (auto [n, rows] : std::vector<std::pair<size_t, int>>{{0, 0}, {1, 1}, {3, 1}, {4, 2}, {6, 2}})
    EXPECT_EQ(OptionRows(n), rows) << n;

  // Compact: max(62s, text + heard + 34s), heard counting 2s more.
  EXPECT_FLOAT_EQ(PanelHeight(true, 1, 20, 0, 0, false), 62);
  EXPECT_FLOAT_EQ(PanelHeight(true, 1, 40, 16, 0, false), 40 + 18 + 34);
  // The minimum scales too: 20 + 34 * 2 = 88 is still below 62 * 2 = 124, so the minimum wins.
  EXPECT_FLOAT_EQ(PanelHeight(true, 2, 20, 0, 0, false), 124);
  // Wide: rows·40s + 50s + text + heard + 12s + (40s with a button) + 16s.
  EXPECT_FLOAT_EQ(PanelHeight(false, 1, 20, 0, 4, false), 80 + 50 + 20 + 12 + 16);
  // Six options fill two rows, 80. The heard line of 10 counts as 12 with its extra 2, and the
  // button row adds 40.
  EXPECT_FLOAT_EQ(PanelHeight(false, 1, 20, 10, 6, true), 80 + 50 + 20 + 12 + 12 + 40 + 16);

  // The always-on notch hides 26s of the panel behind the top edge.
  EXPECT_FLOAT_EQ(TopOffsetFor(1.5f, 5, 10), -39);
  // Any idle mode but 5 would be expected to use the configured top distance; mode 4 shows it
  // here, scaled: 10 * 1.5 = 15.
  EXPECT_FLOAT_EQ(TopOffsetFor(1.5f, 4, 10), 15);
  // A negative offset is added back to the height, so 62 px stay visible: 88 - 26 = 62. A positive
  // offset leaves the height alone.
  EXPECT_FLOAT_EQ(TargetHeight(62, -26), 88);
  EXPECT_FLOAT_EQ(TargetHeight(62, 10), 62);
  // The window is 380s high unless the panel needs more.
  EXPECT_EQ(WindowHeightFor(1, 10, 200), 380);
  EXPECT_EQ(WindowHeightFor(1.5f, 15, 200), 570);
  // The panel needs its offset too: 10 + 398 = 408, which is more than 380, so the window grows.
  EXPECT_EQ(WindowHeightFor(1, 10, 398), 408);
}

TEST(AgentLayoutTest, ButtonsRowsAndRegion) {
  // Labels of 10, 200 and 60 px: 70 (the least), 160 (the most) and 88 wide.
  auto boxes = LayoutOptions({10, 200, 60, 50}, 1, 240, 100);
  // A button is its label plus 28, held between 70 and 160. The fourth label starts a second row,
  // 40 below the first: 32 of button and 8 of gap.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_FLOAT_EQ(boxes[0].right - boxes[0].left, 70);
  EXPECT_FLOAT_EQ(boxes[1].right - boxes[1].left, 160);
  EXPECT_FLOAT_EQ(boxes[2].right - boxes[2].left, 88);
  EXPECT_FLOAT_EQ(boxes[1].left - boxes[0].right, 8);
  // Measured from the boxes themselves: 70 + 8 + 160 + 8 + 88 = 334, so the row starts at 240 -
  // 167 = 73.
  float rowWidth = boxes[2].right - boxes[0].left;
  EXPECT_FLOAT_EQ(boxes[0].left, 240 - rowWidth / 2) << "each row is centred";
  EXPECT_FLOAT_EQ(boxes[3].top, 140);
  EXPECT_FLOAT_EQ(boxes[3].left + (boxes[3].right - boxes[3].left) / 2, 240);
  EXPECT_FLOAT_EQ(boxes[0].bottom - boxes[0].top, 32);

  auto both = LayoutButtons(true, true, 1, 240, 300);
  // The pair spans 88 px around the centre at 240, gap included. A button that isn't wanted takes
  // no box at all, so the list holds just the ones to draw and hit.
  ASSERT_EQ(both.size(), 2u);
  EXPECT_FLOAT_EQ(both[0].left, 240 - 44);
  EXPECT_FLOAT_EQ(both[1].right, 240 + 44);
  EXPECT_EQ(LayoutButtons(false, true, 1, 240, 300).size(), 1u);
  EXPECT_TRUE(LayoutButtons(false, false, 1, 240, 300).empty());

  RECT r = PanelRegion(560, 360, 10, 62);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right, 460);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.bottom, 72);
  // Fractions round outwards so that the region doesn't clip a partly covered pixel. The bottom is
  // -26 + 30.2 = 4.2, giving 5; the sides are 280 - 60.2 = 219.8, giving 219, and 340.2, giving
  // 341.
  RECT up = PanelRegion(560, 120.4f, -26, 30.2f);
  EXPECT_EQ(up.top, 0) << "never above the window";
  EXPECT_EQ(up.bottom, 5);
  EXPECT_EQ(up.left, 219);
  EXPECT_EQ(up.right, 341);

  EXPECT_FLOAT_EQ(Approach(0, 10, 0, 0.1f), 0);
  // After a time equal to tau the value has covered 1 - 1/e of the way, about 6.32 of 10. The step
  // depends on elapsed time, and a step of zero time moves nothing.
  EXPECT_NEAR(Approach(0, 10, 0.1f, 0.1f), 10 * (1 - std::exp(-1.f)), 1e-4);
  EXPECT_FLOAT_EQ(Approach(0, 10, 0.016f, 0), 10) << "a zero tau jumps, no division by zero";
}

TEST(AgentLayoutTest, HitButtonIncludesTheEdges) {
  AgentWindow w;
  AgentWindow::Hit a;
  a.rect = D2D1::RectF(10, 10, 20, 20);
  AgentWindow::Hit b;
  b.rect = D2D1::RectF(20, 10, 30, 20);
  // The hits are filled in by hand, so this needs no window or drawing. The two rectangles share
  // the edge x = 20, where the lower index has to win.
  w.hits = {a, b};
  EXPECT_EQ(w.HitButton(10, 10), 0);
  EXPECT_EQ(w.HitButton(20, 20), 0) << "the first hit wins on a shared edge";
  EXPECT_EQ(w.HitButton(30, 15), 1);
  EXPECT_EQ(w.HitButton(30.5f, 15), -1);
  EXPECT_EQ(w.HitButton(15, 9.9f), -1);
}

// ---- the real panel in this process ----

class AgentWindowTest : public popuptest::UiSuite {
 protected:
  void SetUp() override {
    // The whole configuration is saved, since tests change it further; TearDown puts it back so
    // that no test sees another's settings.
    saved = g_config;
    g_config.NotchIdle = 2;
    g_config.NotchDropTop = 10;
    // A fixed pointer position keeps the real mouse, wherever it was left, from influencing the
    // notch code that asks for it.
    g_notchEnv.cursor = [](POINT* pt) {
      *pt = POINT{100, 100};
      return true;
    };
    // The hook holds this fixture's pointer, so it must be removed in TearDown before the fixture
    // and its clicks go away.
    NotchPlugins::SetClickHook([this](const std::string& p, const std::string& s, const std::string& i,
                                      const std::string& a) { clicks.push_back({p, s, i, a}); });
  }
  void TearDown() override {
    InputBox::Close();
    NotchAgent::Destroy();
    // A test's replacement refers to that test's local variables. An ASSERT can return before the
    // test removes it, so it is also removed here.
    NotchAgent::SetAskText(nullptr);
    NotchPlugins::SetClickHook(nullptr);
    g_notchEnv.cursor = nullptr;
    g_config = saved;
  }
  // Hands the message straight to the panel, without the shell's wrapper. The one string serves as
  // both the plugin's id and its display name.
  void Send(const std::string& plugin, const std::string& msg) { Handle(plugin, plugin, Json(msg)); }
  // Pumps until the panel has settled at its target. The pump steps the
  // panel by one 60th of a second a frame, so on a busy machine the same
  // animation takes longer in wall time: it gets the time of a window's start.
  bool Settle() {
    return popuptest::PumpUntil(
        [] {
          // The window is looked up again on each pass, so a panel that is missing counts as not
          // settled and isn't read through a stale pointer.
          AgentWindow* w = Window();
          return w && std::abs(w->curWidth - w->targetWidth) < 0.5f &&
                 std::abs(w->curHeight - w->targetHeight) < 0.5f && w->contentAlpha > 0.98f;
        },
        qvtest::StartDeadline());
  }
  // Pumps until the panel has animated (and painted) seconds more of its own
  // time: what a message started has had its frames, however slow they came.
  bool Animated(float seconds) {
    // The wait also ends, with true, when the panel is hidden or replaced, as its clock might then
    // stop. Callers that care must check visibility themselves afterwards.
    AgentWindow* w = Window();
    if (!w) return false;
    const float until = w->time + seconds;
    return popuptest::PumpUntil([&] { return Window() != w || !IsWindowVisible(w->hwnd) || w->time >= until; },
                                qvtest::StartDeadline());
  }

  Config saved;
  // One entry per click in the order the hook passes it: plugin, slot, id, value. It is never
  // emptied during a test, so waits compare against a running total.
  std::vector<std::tuple<std::string, std::string, std::string, std::string>> clicks;
};

TEST_F(AgentWindowTest, SayShowsACompactPanelCentredAtTheTop) {
  HWND before = GetForegroundWindow();
  Send("p", R"({"type":"notch.agent","state":"say","text":"Hola"})");
  AgentWindow* w = Window();
  ASSERT_TRUE(w && w->hwnd);
  EXPECT_TRUE(IsWindowVisible(w->hwnd));
  EXPECT_TRUE(IsShown());
  wchar_t cls[64]{};
  GetClassNameW(w->hwnd, cls, 64);
  EXPECT_STREQ(cls, L"Notch.Agent");
  LONG_PTR ex = GetWindowLongPtrW(w->hwnd, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  RECT wr{};
  GetWindowRect(w->hwnd, &wr);
  RECT mon = PrimaryMonitorRect();
  EXPECT_EQ(wr.right - wr.left, 560);
  EXPECT_EQ(wr.bottom - wr.top, 380);
  EXPECT_EQ(wr.left, (mon.left + mon.right) / 2 - 280);
  EXPECT_EQ(wr.top, mon.top);
  // Read before any message is pumped: Send creates and shows the panel before it returns, and the
  // growth comes with later frames.
  EXPECT_FLOAT_EQ(w->curHeight, 6) << "it starts from a sliver";

  ASSERT_TRUE(Settle());
  EXPECT_FLOAT_EQ(w->targetWidth, 360);
  RECT box{};
  ASSERT_TRUE(desk::RegionBox(w->hwnd, &box));
  // The window stays 560 wide and the region cuts out the panel: (560 - 360) / 2 = 100. The top of
  // 10 is the NotchDropTop from SetUp.
  EXPECT_EQ(box.left, 100);
  EXPECT_EQ(box.right, 460);
  EXPECT_EQ(box.top, 10);
  EXPECT_EQ(GetForegroundWindow(), before) << "the panel never takes the foreground";

  PresentedImage img;
  ASSERT_TRUE(popuptest::Snapshot(*w, L"agent-say", &img));
  // Inside the panel it is opaque; outside, clear.
  EXPECT_EQ(img.At(280, 40) >> 24, 0xFFu);
  // The alpha is the top byte of a pixel. This point lies left of the panel's edge at 100, and the
  // next lies far below its bottom.
  EXPECT_EQ(img.At(50, 40) >> 24, 0u);
  EXPECT_EQ(img.At(280, 300) >> 24, 0u);

  // Another plugin's "off" does nothing; the owner's shrinks it away.
  Send("q", R"({"state":"off"})");
  // The owner's "off" hides the panel within 0.3 s of its animation.
  Animated(0.5f);
  EXPECT_TRUE(IsWindowVisible(w->hwnd));
  EXPECT_EQ(w->state, kAgentSay);
  Send("q", R"({"state":"say","text":"mine"})");
  EXPECT_EQ(w->plugin, "p") << "a second plugin cannot take a shown panel";
  Send("p", R"({"state":"off"})");
  EXPECT_TRUE(popuptest::PumpUntil([&] { return !IsWindowVisible(w->hwnd); }, qvtest::StartDeadline()));
  EXPECT_FALSE(IsShown());
  // Once hidden, any plugin takes it.
  Send("q", R"({"state":"listening","level":0.5})");
  // Read through the same pointer as before: hiding keeps the panel object, and a new owner takes
  // it over instead of making another.
  EXPECT_EQ(w->plugin, "q");
  EXPECT_TRUE(IsWindowVisible(w->hwnd));
}

// The count of references on an object, the caller's included.
ULONG References(IUnknown* object) {
  // Release returns the count that remains, so adding one reference and dropping it again reads
  // the count without changing it.
  object->AddRef();
  return object->Release();
}

// The notch's idle release, as its 3-second tick runs it: with a clipboard
// image drawn and the panel shown once and hidden again, nothing but this
// test holds the old device afterwards.
TEST_F(AgentWindowTest, TheIdleReleaseLeavesNothingHoldingTheOldDevice) {
  NotchController ctl;
  ClipEntry image;
  image.kind = 1;
  image.thumb = std::make_shared<ToastImage>();
  image.thumb->width = image.thumb->height = 4;
  image.thumb->pixels.assign(16, 0xFF336699u);
  ctl.clipboard.entries.push_back(std::move(image));
  // This makes the Direct2D bitmap from the 4 x 4 thumbnail and keeps it in the entry. Without it
  // the release would have nothing of the clipboard's to let go.
  ASSERT_NE(ClipEntryBitmap(ctl.clipboard.entries[0]), nullptr);
  Send("p", R"({"type":"notch.agent","state":"say","text":"Hola"})");
  AgentWindow* w = Window();
  ASSERT_TRUE(w && w->hwnd);
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(popuptest::Snapshot(*w, L"agent-before-release"));  // drawn: its brushes are made
  Send("p", R"({"state":"off"})");
  ASSERT_TRUE(popuptest::PumpUntil([&] { return !IsWindowVisible(w->hwnd); }, 5000));
  ASSERT_FALSE(IsShown());

  // Our own reference keeps the device alive through the release, so its count can still be read.
  // It is the one reference expected in the end.
  Microsoft::WRL::ComPtr<ID3D11Device> device = Gfx::Get().d3dDevice;
  ASSERT_NE(device, nullptr);
  ctl.ReleaseGraphics();
  Gfx::Get().ReleaseDevices();
  // Counted before our reference is dropped and before new devices are made. The comparison waits
  // until after Init, so a wrong count still leaves working graphics for later tests.
  const ULONG left = References(device.Get());
  device.Reset();
  ASSERT_TRUE(Gfx::Get().Init());  // the next window makes them again
  EXPECT_EQ(left, 1u) << "something still holds the released device";
  EXPECT_EQ(ctl.clipboard.entries[0].bitmap, nullptr);
}

TEST_F(AgentWindowTest, AWidePanelWithOptionsGrowsItsWindowAndClicksReachThePlugin) {
  std::string opts = "[";
  for (int i = 0; i < 6; ++i) opts += "{\"id\":\"o" + std::to_string(i) + "\",\"label\":\"Opción " + std::to_string(i) + "\"},";
  opts.back() = ']';
  // A long word without spaces and thirty short ones make the text wrap, which pushes the panel's
  // height up.
  std::string longText = Repeat('w', 20);
  for (int i = 0; i < 30; ++i) longText += " palabra";
  Send("p", "{\"state\":\"ask\",\"text\":\"" + longText + "\",\"heard\":\"" + Repeat('h', 10) +
                "\",\"input\":true,\"mic\":true,\"options\":" + opts + "}");
  AgentWindow* w = Window();
  ASSERT_TRUE(w);
  ASSERT_TRUE(Settle());
  EXPECT_FLOAT_EQ(w->targetWidth, 480);
  EXPECT_EQ(w->optionRows, 2);
  // Read after the panel has settled, because clickHit adds this corner to the hit rectangles,
  // which are relative to the window, to get screen points.
  RECT wr{};
  GetWindowRect(w->hwnd, &wr);
  EXPECT_GE(wr.bottom - wr.top, static_cast<LONG>(std::ceil(w->TopOffset() + w->targetHeight)))
      << "the window holds the whole panel";
  Animated(0.05f);
  ASSERT_TRUE(popuptest::Snapshot(*w, L"agent-ask"));

  // close, six options, type, speak.
  ASSERT_EQ(w->hits.size(), 9u);
  // Kind 3 is close, 1 is type and 2 is speak. Close comes first, so option n sits at index n + 1
  // and the two buttons follow the six options.
  EXPECT_EQ(w->hits[0].kind, 3);
  EXPECT_EQ(w->hits[7].kind, 1);
  EXPECT_EQ(w->hits[8].kind, 2);
  float panelBottom = w->TopOffset() + w->curHeight;
  for (const auto& h : w->hits) EXPECT_LE(h.rect.bottom, panelBottom) << h.id;

  auto clickHit = [&](size_t i) {
    const D2D1_RECT_F& r = w->hits[i].rect;
    POINT pt{wr.left + static_cast<LONG>((r.left + r.right) / 2), wr.top + static_cast<LONG>((r.top + r.bottom) / 2)};
    popuptest::Click(pt, true, true);
  };
  // Index 2 is the second option, so the plugin must get "o1". An option sends its id with an
  // empty value.
  clickHit(2);
  ASSERT_TRUE(popuptest::PumpUntil([&] { return !clicks.empty(); }, qvtest::Deadline(3000)));
  EXPECT_EQ(clicks[0], std::make_tuple(std::string("p"), std::string("notch.agent"), std::string("o1"), std::string()));

  std::wstring askedTitle, askedPrompt, askedButton;
  // This stands in for the input box and submits at once, inside the call, so the click alone
  // carries the answer through to the plugin.
  SetAskText([&](const std::wstring& title, const std::wstring& prompt, const std::wstring& button,
                 std::function<void(const std::wstring&)> submit) {
    askedTitle = title;
    askedPrompt = prompt;
    askedButton = button;
    submit(L"hola");
  });
  clickHit(7);
  ASSERT_TRUE(popuptest::PumpUntil([&] { return clicks.size() >= 2; }, qvtest::Deadline(3000)));
  EXPECT_EQ(askedTitle, L"Tu respuesta");
  EXPECT_EQ(askedPrompt, w->text);
  EXPECT_EQ(askedButton, L"Enviar");
  EXPECT_EQ(clicks[1], std::make_tuple(std::string("p"), std::string("notch.agent"), std::string("text"), std::string("hola")));

  // The real box: "hola" and Enter send the typed text.
  SetAskText(nullptr);
  // With the replacement gone the same button must open the real box, and its result must match
  // the one above exactly.
  clickHit(7);
  ASSERT_TRUE(popuptest::PumpUntil([] { return InputBox::Window() != nullptr; }, qvtest::StartDeadline()));
  wchar_t cls[64]{};
  GetClassNameW(InputBox::Window(), cls, 64);
  EXPECT_STREQ(cls, L"Notch.InputBox");
  // Typed keys go to the focused control of the foreground window. Sent any earlier, Enter could
  // land in another window and the box would wait on.
  ASSERT_TRUE(popuptest::PumpUntil(
      [] { return GetFocus() == InputBox::Edit() && GetForegroundWindow() == InputBox::Window(); },
      qvtest::Deadline(5000)));
  SetWindowTextW(InputBox::Edit(), L"hola");
  popuptest::Key(VK_RETURN);
  ASSERT_TRUE(popuptest::PumpUntil([&] { return clicks.size() >= 3; }, qvtest::Deadline(5000)));
  EXPECT_EQ(clicks[2], std::make_tuple(std::string("p"), std::string("notch.agent"), std::string("text"), std::string("hola")));
  EXPECT_EQ(InputBox::Window(), nullptr);

  clickHit(0);
  ASSERT_TRUE(popuptest::PumpUntil([&] { return clicks.size() >= 4; }, qvtest::Deadline(3000)));
  // Close is reported to the plugin like any other click and changes nothing on the panel by
  // itself.
  EXPECT_EQ(std::get<2>(clicks[3]), "close");
  Animated(0.5f);
  EXPECT_TRUE(IsWindowVisible(w->hwnd)) << "only the plugin's answer hides the panel";
}

TEST_F(AgentWindowTest, TheAlwaysOnNotchTucksThePanelUnderTheTopEdge) {
  // Set before the message so that the panel is laid out in this mode from the start. The distance
  // of 10 from SetUp then plays no part.
  g_config.NotchIdle = 5;
  Send("p", R"({"state":"thinking","text":"Pensando"})");
  AgentWindow* w = Window();
  ASSERT_TRUE(w);
  ASSERT_TRUE(Settle());
  EXPECT_FLOAT_EQ(w->TopOffset(), -26);
  EXPECT_FLOAT_EQ(w->targetHeight, 62 + 26);
  RECT box{};
  ASSERT_TRUE(desk::RegionBox(w->hwnd, &box));
  // The panel runs from -26 to 62 in window coordinates, and the region is cut off at 0.
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.bottom, 62);
}

TEST(AgentPluginsTest, TheWrapperReachesTheSinkOnlyForAgentMessages) {
  std::vector<std::string> seen;
  // The sink writes into a local vector, so it has to be removed before the test ends.
  NotchPlugins::SetAgentSink([&](const std::string& plugin, const std::string& name, const JsonValue& msg) {
    seen.push_back(plugin + "|" + name + "|" + msg.GetString("state"));
  });
  NotchPlugins::FromShell(R"({"plugin":"p","name":"P","dir":"C:\\","msg":{"type":"notch.agent","state":"say"}})");
  NotchPlugins::FromShell(R"({"plugin":"p","name":"P","msg":{"type":"notch.page","state":"say"}})");
  // Here msg is a bare string that merely equals the type's name; it has to be an object with that
  // type. The unparsable text after it must be dropped without reaching the sink either.
  NotchPlugins::FromShell(R"({"plugin":"p","name":"P","msg":"notch.agent"})");
  NotchPlugins::FromShell("{broken");
  NotchPlugins::SetAgentSink(nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "p|P|say");
}

}  // namespace
