// The plugin protocol from plain values: the host's lines byte for byte,
// member reading, colours, pages kept or removed, the card and log budgets,
// the routing of notch events, items, menus and the Plugins submenu.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "base/util.h"
#include "plugins/items.h"
#include "plugins/protocol.h"
#include "support/test_support.h"

using namespace Plugins;

namespace {

// A function that returns a value cannot use ASSERT, so a text that does not parse is reported and
// the test goes on with whatever v holds.
JsonValue Parse(const std::string& text) {
  JsonValue v;
  EXPECT_TRUE(ParseJson(text, v)) << text;
  return v;
}

TEST(PluginHostLines, ByteForByte) {
  EXPECT_EQ(ClickLine("dock", "d1", "left"), R"({"type":"click","surface":"dock","item":"d1","button":"left"})");
  EXPECT_EQ(MenuLine("menubar", "m1", ""), R"({"type":"menu","surface":"menubar","item":"m1","command":""})");
  EXPECT_EQ(VisibleLine(true), R"({"type":"visible","surface":"notch.page","visible":true})");
  EXPECT_EQ(VisibleLine(false), R"({"type":"visible","surface":"notch.page","visible":false})");
  EXPECT_EQ(NotchClickLine("click", "notch.card", "c1", "ok"),
            R"({"type":"click","surface":"notch.card","item":"c1","action":"ok"})");
  EXPECT_EQ(QuitLine(), R"({"type":"quit"})");
  // The id holds a quote and a backslash, and both must be escaped again, or the plugin would read
  // a broken line.
  EXPECT_EQ(ClickLine("dock", "a\"b\\c", "left"), R"({"type":"click","surface":"dock","item":"a\"b\\c","button":"left"})");
  // The message goes in as raw JSON, not as a quoted string, so it has to be valid JSON already;
  // the folder is a plain string and gets its backslash escaped.
  EXPECT_EQ(WrapForNotch("p", "N", "C:\\x", R"({"type":"log"})"),
            R"({"plugin":"p","name":"N","dir":"C:\\x","msg":{"type":"log"}})");
}

TEST(PluginJsonQuote, ControlsEscapedInLowerCaseHexUtf8AsItIs) {
  // Tab and newline have short escapes. Other control characters, up to 0x1f, take the four-digit
  // form, and the two bytes of é pass unchanged.
  EXPECT_EQ(JsonQuote("a\tb"), "\"a\\tb\"");
  EXPECT_EQ(JsonQuote("a\nb"), "\"a\\nb\"");
  EXPECT_EQ(JsonQuote(std::string("\x01", 1)), "\"\\u0001\"");
  EXPECT_EQ(JsonQuote("\x1f"), "\"\\u001f\"");
  EXPECT_EQ(JsonQuote("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
}

TEST(PluginMembers, CutByUnitsDefaultsAndBrokenUtf8) {
  // The limits count UTF-16 units. The emoji takes two, so "a" with it needs three: a limit of 2
  // leaves only "a", and 3 keeps it whole. The bytes C0 AF are an overlong form that UTF-8
  // forbids.
  const JsonValue v = Parse("{\"s\":\"abcdef\",\"n\":5,\"b\":true,\"pair\":\"a\\ud83d\\ude00\",\"bad\":\"x\xC0\xAFy\"}");
  EXPECT_EQ(MemberText(v, "s", 3), L"abc");
  EXPECT_EQ(MemberText(v, "n", 10), L"") << "a number is no text";
  EXPECT_EQ(MemberText(v, "missing", 10), L"");
  EXPECT_EQ(MemberText(v, "pair", 2), L"a") << "a pair is never split";
  EXPECT_EQ(MemberText(v, "pair", 3), L"a\U0001F600");
  const std::wstring bad = MemberText(v, "bad", 10);
  // Only the ends and the presence of U+FFFD are checked, so the number of replacement characters
  // for the two bad bytes is left open.
  EXPECT_EQ(bad.front(), L'x');
  EXPECT_EQ(bad.back(), L'y');
  EXPECT_NE(bad.find(L'\uFFFD'), std::wstring::npos) << "broken UTF-8 reads as U+FFFD";
  EXPECT_TRUE(MemberBool(v, "b", false));
  // The default is true here so that the result can only come from it; with false, a 5 read as a
  // bool could not be told from a proper refusal.
  EXPECT_TRUE(MemberBool(v, "n", true)) << "a number is no bool: the default";
  EXPECT_FALSE(MemberBool(v, "missing", false));
}

// "1e90ff0" has the right length of seven but no hash. "#+1e90f" and "#0x1234" also have seven
// characters and would pass a number parser that takes signs or prefixes, so each of the six must
// itself be a hex digit. For "#1e90ff" the channels are 30, 144 and 255, each divided by 255.
TEST(PluginColours, HashAndSixHexDigitsOnly) {
  struct Case {
    const char* text;
    bool ok;
    float r, g, b;
  } cases[] = {
      {"#1e90ff", true, 30 / 255.f, 144 / 255.f, 1.f},
      {"#FFFFFF", true, 1, 1, 1},
      {"#000000", true, 0, 0, 0},
      {"#1e90f", false, 0, 0, 0},
      {"1e90ff", false, 0, 0, 0},
      {"1e90ff0", false, 0, 0, 0},
      {"#1e90fg", false, 0, 0, 0},
      {"#+1e90f", false, 0, 0, 0},
      {"#0x1234", false, 0, 0, 0},
      {"#1e90ff ", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // 9 lies outside the 0 to 1 range of a channel, so a value written by a refused colour would
    // show.
    D2D1_COLOR_F col{9, 9, 9, 9};
    EXPECT_EQ(ParseColor(c.text, col), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(col.r, 9.f) << "untouched";
      continue;
    }
    EXPECT_FLOAT_EQ(col.r, c.r) << c.text;
    EXPECT_FLOAT_EQ(col.g, c.g) << c.text;
    EXPECT_FLOAT_EQ(col.b, c.b) << c.text;
    EXPECT_FLOAT_EQ(col.a, 1.f) << c.text;
  }
}

// A page is kept when it has a title or rows, even an empty rows array, unless "remove" is the
// bool true, which wins over any content. The string "yes" is no bool and counts as false.
TEST(PluginPages, KeptOrRemoved) {
  struct Case {
    const char* line;
    bool kept;
  } cases[] = {
      {R"({"type":"notch.page","title":"T"})", true},
      {R"({"type":"notch.page","remove":false,"title":"T"})", true},
      {R"({"type":"notch.page","rows":[]})", true},
      {R"({"type":"notch.page","rows":[{"kind":"text"}],"remove":true})", false},
      {R"({"type":"notch.page"})", false},
      {R"({"type":"notch.page","remove":"yes","title":"T"})", true},
  };
  for (const Case& c : cases) EXPECT_EQ(PageIsKept(Parse(c.line)), c.kept) << c.line;
}

TEST(PluginCards, TwelveInAnySixtySeconds) {
  CardLimiter cards;
  // The twelve cards fall at 1000 to 1011, so the first leaves the window only when the clock
  // passes 61000.
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(cards.Allow(1000 + i)) << i;
  EXPECT_FALSE(cards.Allow(1012)) << "the thirteenth within 60 s";
  EXPECT_FALSE(cards.Allow(61000)) << "the first is exactly 60 s old: still counted";
  // Refused tries are not counted: had those at 1012 and 61000 been recorded, the window would
  // still be full here. The freed place is used at once, and the next try fails because the card
  // of 1001 is exactly 60 s old.
  EXPECT_TRUE(cards.Allow(61001)) << "the first has aged out";
  EXPECT_FALSE(cards.Allow(61001));
}

TEST(PluginLogBudget, BurstOfHundredThenTwentyASecondAndOneReportAMinute) {
  LogBudget b;
  int taken = 0;
  // At one unchanging time nothing refills, so 100 of the 1000 lines pass and 900 are dropped.
  for (int i = 0; i < 1000; ++i) taken += b.Take(5000) ? 1 : 0;
  EXPECT_EQ(taken, 100);
  // Reporting hands over the dropped count and resets it, so the second call at the same time
  // gives 0.
  EXPECT_EQ(b.DroppedToReport(5000), 900);
  EXPECT_EQ(b.DroppedToReport(5000), 0) << "nothing new";
  taken = 0;
  for (int i = 0; i < 100; ++i) taken += b.Take(6000) ? 1 : 0;
  EXPECT_EQ(taken, 20) << "one second refills 20";
  // The 80 lines dropped at 6000 are held back, not lost. The last report was at 5000, so they
  // come out at 65000; exactly one minute is enough here, whereas a card of exactly 60 s still
  // counts.
  EXPECT_EQ(b.DroppedToReport(6000), 0) << "the next report waits for the minute";
  EXPECT_EQ(b.DroppedToReport(65000), 80);
  EXPECT_TRUE(b.Take(200000)) << "refilled";
}

TEST(PluginNotchEvents, RoutedByKindAndRawLineEndsRefused) {
  // In this raw string the \n in the body is a backslash and a letter, not a line end, so the
  // event is acceptable and passes unchanged.
  const std::string note = R"({"type":"notification","appId":"a","app":"A","title":"t","body":"b\nc","lines":["t"],"hidden":""})";
  NotchRoute r = RouteNotchEvent(note);
  EXPECT_EQ(r.kind, NotchRoute::Notification);
  EXPECT_EQ(r.line, note) << "byte for byte";

  // The plugin's id moves from the line into the route, where it picks the receiver; the line is
  // rebuilt without it, in the same form VisibleLine gives.
  r = RouteNotchEvent(R"({"type":"visible","plugin":"p.x","surface":"notch.page","visible":true})");
  EXPECT_EQ(r.kind, NotchRoute::Visible);
  EXPECT_EQ(r.plugin, "p.x");
  EXPECT_TRUE(r.visible);
  EXPECT_EQ(r.line, VisibleLine(true));
  r = RouteNotchEvent(R"({"type":"visible","plugin":"p.x","visible":"yes"})");
  EXPECT_FALSE(r.visible) << "not a bool: false";

  r = RouteNotchEvent(R"({"type":"click","plugin":"p","surface":"notch.card","item":"c1","action":""})");
  EXPECT_EQ(r.kind, NotchRoute::Click);
  EXPECT_EQ(r.line, R"({"type":"click","surface":"notch.card","item":"c1","action":""})");
  r = RouteNotchEvent(R"({"type":"action","plugin":"p","surface":"notch.page","item":"s","action":"0.50"})");
  // An action travels by the same route as a click; only the type inside the line tells the plugin
  // which one it was.
  EXPECT_EQ(r.kind, NotchRoute::Click);
  EXPECT_EQ(r.line, R"({"type":"action","surface":"notch.page","item":"s","action":"0.50"})") << "kept as action";

  const char* refused[] = {
      "",
      "[1]",
      "not json",
      R"({"type":"click","surface":"notch.card","item":"c1"})",  // no plugin
      R"({"type":"other","plugin":"p"})",
  };
  // The click without a plugin has no receiver, so it is refused like text that does not parse.
  for (const char* e : refused) EXPECT_EQ(RouteNotchEvent(e).kind, NotchRoute::None) << e;
  // A raw line end inside an event would cut it in two for a reader of lines, and the second piece
  // here would look like a click of its own. The zero byte is added with += to a std::string,
  // which keeps the text after it.
  for (const char raw : {'\0', '\r', '\n'}) {
    std::string e = R"({"type":"notification","title":"a)";
    e += raw;
    e += R"({"type":"click"}"})";
    EXPECT_FALSE(NotchEventAcceptable(e)) << static_cast<int>(raw);
    EXPECT_EQ(RouteNotchEvent(e).kind, NotchRoute::None) << static_cast<int>(raw);
  }
  // The title alone has 8192 bytes, so the whole event is well past the limit; the exact boundary
  // is not tried here.
  const std::string big = R"({"type":"notification","title":")" + std::string(8192, 'x') + "\"}";
  EXPECT_EQ(RouteNotchEvent(big).kind, NotchRoute::None) << "over 8191 bytes";
}

// Gives each test a plugin folder with two images. Their contents are plain words, so an accepted
// image is judged by its path and extension and not by its bytes.
class PluginItems : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qvtest::NewTempDir(L"plugin-items");
    CreateDirectoryW((dir + L"\\img").c_str(), nullptr);
    qvtest::WriteFileBytes(dir + L"\\img\\Icon.PNG", "png");
    qvtest::WriteFileBytes(dir + L"\\img\\photo.jpg", "jpg");
  }
  void TearDown() override { qvtest::RemoveTree(dir); }
  std::wstring dir;
};

TEST_F(PluginItems, FourAtMostAndAnElementWithoutIdDoesNotCount) {
  // Of the eight elements, 5, the one without an id and the one with an empty id are skipped
  // without using a place. That leaves a, b, c, d and e, and e falls to the limit of four.
  const JsonValue line = Parse(
      R"({"type":"dock","items":[{"id":"a"},5,{"name":"no id"},{"id":""},{"id":"b","name":"B","badge":"12345"},{"id":"c"},{"id":"d"},{"id":"e"}]})");
  const std::vector<PluginItem> items = ReadItems(line, ItemPlace::Dock, L"p", L"Plugin", dir);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].id, L"a");
  EXPECT_EQ(items[0].text, L"Plugin") << "the plugin's name when it names none";
  EXPECT_EQ(items[0].plugin, L"p");
  EXPECT_EQ(items[1].text, L"B");
  EXPECT_EQ(items[1].note, L"1234") << "a badge of 4";
  EXPECT_EQ(items[3].id, L"d");

  // In the menu bar the note comes from "tooltip", and "name" does not become the text: the text
  // stays empty and does not fall back to the plugin's name as in the dock.
  const JsonValue bar = Parse(R"({"type":"menubar","items":[{"id":"m","tooltip":"a\nb","name":"x"}]})");
  const std::vector<PluginItem> barItems = ReadItems(bar, ItemPlace::MenuBar, L"p", L"Plugin", dir);
  ASSERT_EQ(barItems.size(), 1u);
  EXPECT_EQ(barItems[0].text, L"") << "the menu bar's text may be empty";
  EXPECT_EQ(barItems[0].note, L"a\nb");
  EXPECT_TRUE(ReadItems(Parse(R"({"type":"menubar"})"), ItemPlace::MenuBar, L"p", L"P", dir).empty());
  // An "items" that is an object and not an array gives no items, just like a missing one.
  EXPECT_TRUE(ReadItems(Parse(R"({"type":"menubar","items":{}})"), ItemPlace::MenuBar, L"p", L"P", dir).empty());
}

TEST_F(PluginItems, ImagesInsideTheFolderThatExistAndArePng) {
  // Both slashes are accepted; the doubled backslashes in the source become a single one once C++
  // and JSON have each undone an escape. A path with ".." is refused even though it leads back
  // inside the folder, and the extension matches in any case.
  struct Case {
    std::string image;
    std::wstring out;
  } cases[] = {
      {"img/Icon.PNG", dir + L"\\img\\Icon.PNG"},
      {"img\\\\Icon.PNG", dir + L"\\img\\Icon.PNG"},
      {"img/../img/Icon.PNG", L""},
      {"C:/img/Icon.PNG", L""},
      {"img/missing.png", L""},
      {"img/photo.jpg", L""},
      {"/img/Icon.PNG", L""},
      {"", L""},
  };
  for (const Case& c : cases) {
    const JsonValue e = Parse("{\"id\":\"x\",\"image\":\"" + c.image + "\"}");
    PluginItem item;
    ParseItemLook(e, dir, item);
    EXPECT_EQ(item.image, c.out) << c.image;
  }
  PluginItem item;
  // The icon is cut to four units, not refused, and the colour is read along with it; the green of
  // 0x90 is 144.
  ParseItemLook(Parse(R"({"icon":"abcdef","color":"#1e90ff"})"), dir, item);
  EXPECT_EQ(item.icon, L"abcd");
  EXPECT_TRUE(item.hasColor);
  EXPECT_FLOAT_EQ(item.color.g, 144 / 255.f);
}

// Builds the menu from the inside out: the leaf is the deepest level and each turn wraps one more
// around it. Nested(5) therefore has l1 to l4 with the leaf as the fifth; Nested(1) is the leaf
// alone.
std::string Nested(int levels) {
  std::string s = "[{\"id\":\"leaf\",\"text\":\"L\"}]";
  for (int i = levels - 1; i >= 1; --i)
    s = "[{\"id\":\"l" + std::to_string(i) + "\",\"text\":\"T" + std::to_string(i) + "\",\"menu\":" + s + "}]";
  return s;
}

TEST_F(PluginItems, MenusFourLevelsDeepAndEntriesWithoutTextDropped) {
  const JsonValue deep = Parse("{\"menu\":" + Nested(5) + "}");
  std::vector<MenuEntry> m = ParsePluginMenu(deep.Find("menu"), 0);
  int levels = 0;
  // Follows the first entry of each level and stops at an empty submenu. The entry l4 stays, but
  // without the leaf below it.
  for (const std::vector<MenuEntry>* level = &m; !level->empty(); level = &level->front().submenu) ++levels;
  EXPECT_EQ(levels, 4) << "the fifth level is dropped";

  const JsonValue v = Parse(
      R"({"menu":[{"id":"only"},{"separator":true},{"text":"no id"},{"id":"x","text":"X","enabled":false,"checked":true},7]})");
  // Five elements give three entries: the one with only an id has no text and 7 is no object,
  // while a separator needs no text. An entry that doesn't say whether it is enabled is enabled.
  m = ParsePluginMenu(v.Find("menu"), 0);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_TRUE(m[0].separator);
  EXPECT_EQ(m[1].text, L"no id");
  EXPECT_EQ(m[1].id, L"");
  EXPECT_TRUE(m[1].enabled);
  EXPECT_FALSE(m[2].enabled);
  EXPECT_TRUE(m[2].checked);

  std::string many = "{\"menu\":[";
  // Seventy entries go in and 64 come out, so a long menu is cut and not refused.
  for (int i = 0; i < 70; ++i) many += std::string(i ? "," : "") + "{\"text\":\"e\"}";
  EXPECT_EQ(ParsePluginMenu(Parse(many + "]}").Find("menu"), 0).size(), 64u);
  EXPECT_TRUE(ParsePluginMenu(nullptr, 0).empty());
}

TEST(PluginManageMenu, RowsPerPluginAndTheTwoCommands) {
  // The callbacks only record what was asked, so the menu can be tested without a running host.
  std::vector<std::pair<std::wstring, bool>> asked;
  int opened = 0, reloaded = 0;
  ManageActions actions;
  actions.setEnabled = [&](const std::wstring& id, bool on) { asked.push_back({id, on}); };
  actions.openFolder = [&] { ++opened; };
  actions.reload = [&] { ++reloaded; };

  // One plugin in each of four states. The fields are filled by position, so a new or moved member
  // of PluginInfo would shift these values.
  std::vector<PluginInfo> list(4);
  list[0] = {PluginState::Running, L"a", L"Uno", L"", L"", L"", L""};
  list[1] = {PluginState::Error, L"b", L"Eco", L"", L"", L"", L"x"};
  list[2] = {PluginState::Disabled, L"c", L"Tres", L"", L"", L"", L""};
  list[3] = {PluginState::Stopped, L"d", L"Cuatro", L"", L"", L"", L""};
  std::vector<MenuItem> menu = BuildManageMenu(list, actions);
  // Four plugin rows, a separator and the two commands make seven.
  ASSERT_EQ(menu.size(), 7u);
  EXPECT_EQ(menu[0].text, L"Uno");
  EXPECT_EQ(menu[0].mark, MenuMark::Check);
  EXPECT_EQ(menu[1].text, L"Eco \u2014 error");
  EXPECT_EQ(menu[1].mark, MenuMark::None);
  EXPECT_TRUE(menu[1].enabled);
  EXPECT_EQ(menu[2].mark, MenuMark::None);
  // The check follows whether the plugin is switched on and not whether it runs, so a stopped one
  // has it; an errored one does not, and says so in its text.
  EXPECT_EQ(menu[3].mark, MenuMark::Check);
  EXPECT_EQ(menu[4].kind, MenuKind::Separator);
  EXPECT_EQ(menu[5].text, L"Abrir carpeta de plugins");
  EXPECT_EQ(menu[6].text, L"Recargar plugins");
  // A row asks for the opposite of its mark: the checked "a" asks for false, and the unmarked "b"
  // and "c" ask for true.
  menu[0].action();
  menu[1].action();
  menu[2].action();
  menu[5].action();
  menu[6].action();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0], std::make_pair(std::wstring(L"a"), false)) << "a checked row disables";
  EXPECT_EQ(asked[1], std::make_pair(std::wstring(L"b"), true)) << "picking an errored one enables it";
  EXPECT_EQ(asked[2], std::make_pair(std::wstring(L"c"), true));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(reloaded, 1);

  menu = BuildManageMenu({}, actions);
  // With no plugins, a disabled notice takes the place of the rows; with the separator and the two
  // commands, that makes four.
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_EQ(menu[0].text, L"(ningún plugin instalado)");
  EXPECT_FALSE(menu[0].enabled);
  EXPECT_EQ(menu[1].kind, MenuKind::Separator);
}

}  // namespace
