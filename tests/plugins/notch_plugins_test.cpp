// The notch's side of plugins on plain values and with a fake host: the
// wrapper, pages and their limits, visibility, cards, card closes, vault
// additions, which cards plugins read, the events' bytes and the app names.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "base/log.h"
#include "base/util.h"
#include "plugins/notch_host.h"
#include "plugins/notch_plugins.h"
#include "support/test_support.h"

using namespace NotchPlugins;

namespace {

// Records what the plugin code asks of its host and answers from fields a test can set, so no
// window, vault or decoder is needed.
class FakeHost : public Host {
 public:
  std::vector<Toast> cards;
  std::vector<std::pair<std::wstring, std::wstring>> removed;
  int redraws = 0;
  int ensured = 0;
  size_t vaultCount = 0;
  std::vector<std::wstring> vaultAdds;
  bool graphics = true;
  // Tells whether a frame message got as far as being read. The image cannot show this in tests
  // whose picture file is missing, as it stays null either way.
  int graphicsAsked = 0;
  std::vector<std::wstring> imagesLoaded;

  void AddCard(Toast&& toast) override { cards.push_back(std::move(toast)); }
  void RemoveCards(const std::wstring& appId, const std::wstring& tag) override { removed.push_back({appId, tag}); }
  void RedrawAll() override { ++redraws; }
  void EnsureVault() override { ++ensured; }
  size_t VaultCount() override { return vaultCount; }
  // Accepts every path but leaves vaultCount alone, so a test that needs a full vault sets the
  // count by hand.
  bool VaultAddFile(const std::wstring& path) override {
    vaultAdds.push_back(path);
    return true;
  }
  bool GraphicsReady() override {
    ++graphicsAsked;
    return graphics;
  }
  std::shared_ptr<ToastImage> LoadCardImage(const std::wstring& path, int size) override {
    imagesLoaded.push_back(path);
    auto image = std::make_shared<ToastImage>();
    image->width = image->height = size;
    return image;
  }
};

// Plugin and name are quoted here, but dir and msg are pasted in as they are: dir must already be
// escaped for JSON, and msg may be any text, including a value of the wrong type. The default
// dir's four backslashes in C++ are two in the JSON and one once parsed.
std::string Wrap(const std::string& plugin, const std::string& msg, const std::string& name = "Eco",
                 const std::string& dir = "C:\\\\plugins\\\\test.echo") {
  return "{\"plugin\":" + JsonQuote(plugin) + ",\"name\":" + JsonQuote(name) + ",\"dir\":\"" + dir +
         "\",\"msg\":" + msg + "}";
}

// Installs the fake host and an event hook around each test, so events end up in a vector as the
// JSON text that was built.
class NotchPluginsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetForTest();
    SetHost(&host);
    SetEventHook([this](const std::string& json) { events.push_back(json); });
  }
  void TearDown() override {
    // The hook captures this and the host is a member, so both are taken out while the fixture
    // still exists.
    SetEventHook(nullptr);
    SetHost(nullptr);
    ResetForTest();
  }
  // Runs a message through the wrapper reader and the page builder without storing the result in
  // Pages(), which lets a test look at the limits alone. The checks are EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  PluginPage PageFrom(const std::string& msg) {
    JsonValue root;
    EXPECT_TRUE(ParseJson(Wrap("test.echo", msg), root));
    Wrapper w;
    EXPECT_TRUE(ReadWrapper(root, w));
    return BuildPage(w, *w.msg);
  }
  FakeHost host;
  std::vector<std::string> events;
};

// The id's length is tested on both sides of each bound: 1 and 64 bytes are taken, 0 and 65 are
// not. A message that is text, an array or absent, a numeric plugin and JSON that does not parse
// store no page either.
TEST_F(NotchPluginsTest, WrappersWithoutAPluginOfOneTo64BytesOrAnObjectMessageAreIgnored) {
  const std::string page = R"({"type":"notch.page","title":"T"})";
  struct Case {
    std::string json;
    bool taken;
  } cases[] = {
      {Wrap("p", page), true},
      {Wrap(std::string(64, 'x'), page), true},
      {Wrap("", page), false},
      {Wrap(std::string(65, 'x'), page), false},
      {Wrap("p", R"("notch.page")"), false},
      {Wrap("p", R"([{"type":"notch.page","title":"T"}])"), false},
      {R"({"plugin":"p","name":"P"})", false},
      {R"({"plugin":7,"msg":{"type":"notch.page","title":"T"}})", false},
      {"[1]", false},
      {"{broken", false},
  };
  for (const Case& c : cases) {
    // Without this, the page stored by an accepted case would still be counted in the refused
    // cases after it.
    ResetForTest();
    FromShell(c.json);
    EXPECT_EQ(Pages().size(), c.taken ? 1u : 0u) << c.json;
  }
}

// A positive height is held within 120 to 260, so 50 gives 120 and 300 gives 260. Zero, a negative
// number or a value that is not a number gives 0 rather than the minimum.
TEST_F(NotchPluginsTest, PageHeightDelaySizeAndAspectAreClamped) {
  struct Case {
    std::string height;
    float expected;
  } heights[] = {{"50", 120}, {"300", 260}, {"0", 0}, {"-5", 0}, {"120", 120}, {"200", 200}, {"\"x\"", 0}};
  for (const Case& c : heights)
    EXPECT_EQ(PageFrom(R"({"type":"notch.page","title":"T","height":)" + c.height + "}").height, c.expected)
        << c.height;
  // The delay is 1000 ms when absent, is held within 0 to 10000, and loses its fraction without
  // rounding: 250.9 becomes 250.
  EXPECT_EQ(PageFrom(R"({"type":"notch.page","title":"T"})").visibleDelayMs, 1000);
  EXPECT_EQ(PageFrom(R"({"type":"notch.page","title":"T","visibleDelayMs":-3})").visibleDelayMs, 0);
  EXPECT_EQ(PageFrom(R"({"type":"notch.page","title":"T","visibleDelayMs":20000.5})").visibleDelayMs, 10000);
  EXPECT_EQ(PageFrom(R"({"type":"notch.page","title":"T","visibleDelayMs":250.9})").visibleDelayMs, 250);

  // Ten rows go in. The unknown kind is the ninth, so the space row after it moves up to index 8.
  // Text sizes are cut to whole numbers within 0 to 2, and aspects are held within 0.5 to 3 with
  // 16:9 when absent.
  PluginPage p = PageFrom(R"({"type":"notch.page","rows":[
      {"kind":"text","text":"a","size":1.7},{"kind":"text","size":9},{"kind":"text","size":-1},
      {"kind":"tiles","aspect":0.2},{"kind":"tiles","aspect":7},{"kind":"tiles"},
      {"kind":"progress","label":"L","fraction":3},{"kind":"value","text":"T","label":"L","color":"#FF8000"},
      {"kind":"nope"},{"kind":"space","color":"#12345"}]})");
  ASSERT_EQ(p.rows.size(), 9u) << "an unknown kind drops its row";
  EXPECT_EQ(p.rows[0].size, 1);
  EXPECT_EQ(p.rows[1].size, 2);
  EXPECT_EQ(p.rows[2].size, 0);
  EXPECT_FLOAT_EQ(p.rows[3].aspect, 0.5f);
  EXPECT_FLOAT_EQ(p.rows[4].aspect, 3.f);
  EXPECT_NEAR(p.rows[5].aspect, 1.7777778f, 1e-6);
  EXPECT_EQ(p.rows[6].text, L"L") << "a progress row without text takes its label";
  EXPECT_FLOAT_EQ(p.rows[6].fraction, 1.f);
  EXPECT_EQ(p.rows[7].text, L"T");
  EXPECT_TRUE(p.rows[7].hasColour);
  EXPECT_FLOAT_EQ(p.rows[7].colour.r, 1.f);
  // The middle byte of #FF8000 is 0x80, which is 128 of 255.
  EXPECT_NEAR(p.rows[7].colour.g, 128 / 255.f, 1e-6);
  EXPECT_FLOAT_EQ(p.rows[7].colour.b, 0.f);
  EXPECT_EQ(p.rows[8].kind, kRowSpace);
  // Five hex digits are not a colour. The row itself is kept, just without one.
  EXPECT_FALSE(p.rows[8].hasColour);
}

// A slider takes min and max from its row unless it has its own. "same" therefore spans 5 to 5 and
// goes, while "a" spans 5 to 10 and its value of 2 is raised to 5. The slider without an id goes
// although its range of 5 to 9 is valid.
TEST_F(NotchPluginsTest, SlidersRowsAndEmptyItemRows) {
  PluginPage p = PageFrom(R"({"type":"notch.page","rows":[
      {"kind":"sliders","min":5,"max":5,"sliders":[{"id":"same"},{"id":"a","max":10,"value":2},{"id":"b","min":0,"max":1,"value":-4},{"label":"no id","max":9}]},
      {"kind":"sliders","sliders":[{"id":"x","min":3,"max":3}]},
      {"kind":"eq","sliders":[]},
      {"kind":"buttons"},{"kind":"chips","buttons":[]},{"kind":"tiles","tiles":[]},
      {"kind":"buttons","buttons":[{"id":"","label":"x"},{"id":"k","label":""},{"id":"ok","label":"OK","selected":true}]}]})");
  // Of the seven rows sent, the second sliders row and the eq row end up with no slider and are
  // dropped, which leaves five.
  ASSERT_EQ(p.rows.size(), 5u) << "sliders rows without a kept slider go; empty buttons, chips and tiles rows stay";
  const PageRow& sliders = p.rows[0];
  ASSERT_EQ(sliders.sliders.size(), 2u) << "a slider with min = max is dropped";
  EXPECT_EQ(sliders.sliders[0].id, "a");
  EXPECT_FLOAT_EQ(sliders.sliders[0].min, 5.f);
  EXPECT_FLOAT_EQ(sliders.sliders[0].max, 10.f);
  EXPECT_FLOAT_EQ(sliders.sliders[0].value, 5.f) << "a value below min becomes min";
  EXPECT_FLOAT_EQ(sliders.sliders[1].value, 0.f);
  EXPECT_EQ(p.rows[1].kind, kRowButtons);
  EXPECT_EQ(p.rows[2].kind, kRowChips);
  EXPECT_EQ(p.rows[3].kind, kRowTiles);
  // A button needs both an id and a label, so only "ok" is left of the three.
  ASSERT_EQ(p.rows[4].buttons.size(), 1u);
  EXPECT_TRUE(p.rows[4].buttons[0].selected);
}

// The limit of eight counts plugins that have a page. It stops a newcomer but not an update from a
// plugin already in the list, and a removal frees a place for the next one.
TEST_F(NotchPluginsTest, ANinthPluginsPageIsDroppedWhileAPluginWithAPageCanReplaceIt) {
  for (int i = 0; i < 9; ++i)
    FromShell(Wrap("p" + std::to_string(i), R"({"type":"notch.page","title":"T)" + std::to_string(i) + "\"}"));
  ASSERT_EQ(Pages().size(), 8u);
  EXPECT_EQ(Pages().back().plugin, "p7");
  FromShell(Wrap("p3", R"({"type":"notch.page","title":"new"})"));
  ASSERT_EQ(Pages().size(), 8u);
  EXPECT_EQ(Pages()[3].plugin, "p3") << "replaced in its place";
  EXPECT_EQ(Pages()[3].title, L"new");
  // The remove flag wins even though the message also carries a title.
  FromShell(Wrap("p3", R"({"type":"notch.page","remove":true,"title":"x"})"));
  ASSERT_EQ(Pages().size(), 7u);
  EXPECT_EQ(Pages()[3].plugin, "p4") << "later pages move up";
  // This plugin was turned away above. With seven pages left it now fits and goes to the end.
  FromShell(Wrap("p8", R"({"type":"notch.page","title":"T8"})"));
  EXPECT_EQ(Pages().back().plugin, "p8");
  FromShell(Wrap("p8", R"({"type":"notch.page","after":"calendar"})"));
  EXPECT_EQ(Pages().size(), 7u) << "neither rows nor title removes the page";
  EXPECT_GT(host.redraws, 0);
}

// A plugin sends its whole page again for any change, so pictures already decoded are carried over
// to the new tiles, matched by id and path together.
TEST_F(NotchPluginsTest, ATileKeepsItsImageOnlyWhenItsIdAndPathStay) {
  const std::string page =
      R"({"type":"notch.page","rows":[{"kind":"tiles","tiles":[{"id":"a","image":"a.png"},{"id":"b","image":"b.png"},{"id":"c","image":"c.png"}]}]})";
  FromShell(Wrap("test.echo", page));
  ASSERT_EQ(Pages().size(), 1u);
  std::vector<PageTile>& tiles = Pages()[0].rows[0].tiles;
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(tiles[0].imagePath, L"C:\\plugins\\test.echo\\a.png");
  // The tiles are marked by hand, so no picture has to be decoded. The generation of 7 is only a
  // value to recognise after the page is replaced.
  for (PageTile& t : tiles) {
    t.image = std::make_shared<ToastImage>();
    t.imageChanged = true;
    t.bitmapGeneration = 7;
  }
  // Holding a second reference keeps this image alive, so the later comparison proves it is the
  // same object and not a new one at a reused address.
  const auto a = tiles[0].image;
  FromShell(Wrap("test.echo",
                 R"({"type":"notch.page","rows":[{"kind":"tiles","tiles":[{"id":"a","image":"a.png"},{"id":"b","image":"other.png"},{"id":"x","image":"c.png"}]}]})"));
  // The page has been replaced, so its tiles are fetched again rather than read through the
  // earlier reference.
  const std::vector<PageTile>& now = Pages()[0].rows[0].tiles;
  EXPECT_EQ(now[0].image, a);
  EXPECT_TRUE(now[0].imageChanged);
  EXPECT_EQ(now[0].bitmapGeneration, 7);
  EXPECT_EQ(now[1].image, nullptr) << "a new image path drops the image";
  EXPECT_EQ(now[2].image, nullptr) << "a new id drops it";
}

// A subfolder, forward slashes and an upper-case extension are accepted, and the path comes out
// joined to the plugin's folder with backslashes. A .gif, a climb through "..", an absolute path
// and an absent image leave the path empty, but the tile itself stays.
TEST_F(NotchPluginsTest, TilePicturesMustBePluginPathsOfPictures) {
  PluginPage p = PageFrom(R"({"type":"notch.page","rows":[{"kind":"tiles","tiles":[
      {"id":"a","image":"x/A.JPEG"},{"id":"b","image":"a.gif"},{"id":"c","image":"../a.png"},
      {"id":"d","image":"C:\\a.png"},{"id":"e"}]}]})");
  const std::vector<PageTile>& t = p.rows[0].tiles;
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].imagePath, L"C:\\plugins\\test.echo\\x\\A.JPEG");
  for (size_t i = 1; i < 5; ++i) EXPECT_TRUE(t[i].imagePath.empty()) << i;
}

// Times are in seconds and delays in milliseconds. The clock of a page starts at the first tick
// that lists it, and the visible event goes out on the tick that reaches the delay, so these calls
// can step through time without waiting.
TEST_F(NotchPluginsTest, VisibleIsSentAfterTheDelayAndImagesGoWhenThePageLeaves) {
  FromShell(Wrap("zero", R"({"type":"notch.page","title":"Z","visibleDelayMs":0})"));
  FromShell(Wrap("slow", R"({"type":"notch.page","visibleDelayMs":10000,"rows":[{"kind":"tiles","tiles":[{"id":"t","image":"t.png"}]}]})"));
  EXPECT_TRUE(TrackVisibility({"zero"}, 100.0));
  EXPECT_EQ(events, (std::vector<std::string>{VisibleEvent("zero", true)})) << "delay 0: the first tick";
  events.clear();
  // "zero" is no longer listed, so it is reported hidden at once. "slow" starts its ten seconds
  // here, at 101.0, so 110.9 is still too early and 111.0 is due.
  EXPECT_TRUE(TrackVisibility({"slow"}, 101.0));
  EXPECT_EQ(events, (std::vector<std::string>{VisibleEvent("zero", false)}));
  events.clear();
  EXPECT_TRUE(TrackVisibility({"slow"}, 110.9));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(TrackVisibility({"slow"}, 111.0));
  EXPECT_EQ(events, (std::vector<std::string>{VisibleEvent("slow", true)})) << "ten seconds on screen";
  events.clear();
  // "slow" was stored second, hence index 1. The reference stays usable below because no page
  // message is sent after this.
  PageTile& tile = Pages()[1].rows[0].tiles[0];
  tile.image = std::make_shared<ToastImage>();
  tile.imageChanged = true;
  EXPECT_TRUE(TrackVisibility({"slow"}, 112.0));
  EXPECT_TRUE(events.empty());
  // With nothing listed the call returns false, and the page that leaves gives up its decoded
  // images as well as being reported hidden.
  EXPECT_FALSE(TrackVisibility({}, 113.0));
  EXPECT_EQ(events, (std::vector<std::string>{VisibleEvent("slow", false)}));
  EXPECT_EQ(tile.image, nullptr);
  EXPECT_FALSE(tile.imageChanged);
  events.clear();
  // The earlier ten seconds do not count: the clock restarts at 200.0, and at 209.0 only nine have
  // passed.
  EXPECT_TRUE(TrackVisibility({"slow"}, 200.0));
  EXPECT_TRUE(TrackVisibility({"slow"}, 209.0));
  EXPECT_TRUE(events.empty()) << "the delay starts again";
  EXPECT_TRUE(TrackVisibility({"nopage"}, 300.0)) << "shown now, though it has no page";
  EXPECT_TRUE(events.empty()) << "never counted visible, so never hidden";
  EXPECT_FALSE(TrackVisibility({}, 301.0));
}

// The frame is sent three times: before any tick, on the tick that starts the five seconds, and
// after they have passed at 6.0. Only the last one gets as far as asking for graphics.
TEST_F(NotchPluginsTest, AFrameForAPageNotShownDoesNothing) {
  FromShell(Wrap("test.echo", R"({"type":"notch.page","visibleDelayMs":5000,"rows":[{"kind":"tiles","tiles":[{"id":"t","image":"t.png"}]}]})"));
  const std::string frame = Wrap("test.echo", R"({"type":"notch.frame","item":"t"})");
  FromShell(frame);
  TrackVisibility({"test.echo"}, 1.0);
  FromShell(frame);
  EXPECT_EQ(host.graphicsAsked, 0) << "not shown for its delay yet";
  TrackVisibility({"test.echo"}, 6.0);
  FromShell(frame);
  EXPECT_EQ(host.graphicsAsked, 1) << "shown: the frame is read (the file is missing here)";
  EXPECT_EQ(Pages()[0].rows[0].tiles[0].image, nullptr);
  // The page is visible now, but no tile has this id, so the message is dropped before graphics
  // are asked for.
  FromShell(Wrap("test.echo", R"({"type":"notch.frame","item":"none"})"));
  EXPECT_EQ(host.graphicsAsked, 1);
}

// Three cards are sent, and the one without an id is dropped. The plugin and card ids are written
// into appId, tag, launch and the action arguments, with a bar between the parts, so that a click
// on the toast can be traced back to its plugin.
TEST_F(NotchPluginsTest, ACardBecomesAToastWithThePluginsIds) {
  FromShell(Wrap("test.echo",
                 R"({"type":"notch.card","id":"c1","title":"","body":"Hola","alert":true,"image":"c.png",
                    "actions":[{"id":"ok","label":"OK"},{"id":"","label":"x"},{"id":"b","label":"B"},{"id":"c","label":"C"},{"id":"d","label":"D"}]})"));
  FromShell(Wrap("test.echo", R"({"type":"notch.card","id":"c2","title":"Dos"})"));
  FromShell(Wrap("test.echo", R"({"type":"notch.card","title":"no id"})"));
  ASSERT_EQ(host.cards.size(), 2u);
  const Toast& t = host.cards[0];
  // Card ids count up from a fixed high base, starting again at 1 after a reset.
  EXPECT_EQ(t.id, 0x7FFD000000000001ull);
  EXPECT_EQ(host.cards[1].id, 0x7FFD000000000002ull);
  EXPECT_EQ(t.appId, L"plugin:test.echo");
  EXPECT_EQ(t.tag, L"card:c1");
  EXPECT_EQ(t.group, L"plugin");
  EXPECT_EQ(t.launch, L"test.echo|c1");
  EXPECT_EQ(t.activationType, L"foreground");
  EXPECT_EQ(t.lines, (std::vector<std::wstring>{L"Eco", L"Hola"})) << "an empty title shows the plugin's name";
  // Of the five actions, the one with an empty id is skipped first and the limit of three applies
  // to the rest, so "ok", "b" and "c" stay and "d" goes.
  ASSERT_EQ(t.actions.size(), 3u);
  EXPECT_EQ(t.actions[0].label, L"OK");
  EXPECT_EQ(t.actions[0].arguments, L"test.echo|c1|ok");
  EXPECT_EQ(t.actions[0].activationType, L"plugin");
  EXPECT_EQ(t.actions[2].arguments, L"test.echo|c1|c");
  EXPECT_TRUE(t.alert);
  EXPECT_FALSE(host.cards[1].alert);
  // A card without a body gives a single line, not a second empty one.
  EXPECT_EQ(host.cards[1].lines, (std::vector<std::wstring>{L"Dos"}));
  EXPECT_TRUE(t.hidden.empty());
  EXPECT_TRUE(t.imageSrc.empty());
  EXPECT_EQ(t.image, nullptr) << "the picture's file does not exist";
  EXPECT_TRUE(host.imagesLoaded.empty());
}

// A close builds the same appId and tag that a card was given, so two plugins that both use "c1"
// cannot close each other's cards.
TEST_F(NotchPluginsTest, ACloseNamesOnlyThatPluginsCardsOfThatId) {
  FromShell(Wrap("test.echo", R"({"type":"notch.card.close","id":"c1"})"));
  FromShell(Wrap("other", R"({"type":"notch.card.close","id":"c1"})"));
  EXPECT_EQ(host.removed, (std::vector<std::pair<std::wstring, std::wstring>>{
                              {L"plugin:test.echo", L"card:c1"}, {L"plugin:other", L"card:c1"}}));
}

// The attributes are passed in, so the rule can be tested without touching the disk. The prefix is
// compared without regard to case and must end at a folder boundary, which is why C:\Users\ab does
// not match C:\Users\a. Two dots anywhere refuse the path, even in a plain name such as x..png,
// and so does a length beyond MAX_PATH.
TEST(NotchVaultPath, OnlyExistingFilesInsideTheProfile) {
  const std::wstring profile = L"C:\\Users\\a";
  const uint32_t file = FILE_ATTRIBUTE_ARCHIVE, folder = FILE_ATTRIBUTE_DIRECTORY;
  struct Case {
    std::wstring path;
    uint32_t attributes;
    bool allowed;
  } cases[] = {
      {L"C:\\Users\\a\\x.png", file, true},
      {L"c:\\users\\A\\Docs\\x.png", file, true},
      {L"C:\\Users\\a", file, false},
      {L"C:\\Users\\a\\", file, false},
      {L"C:\\Users\\ab\\x.png", file, false},
      {L"C:\\Users\\a\\..\\b\\x.png", file, false},
      {L"C:\\Users\\a\\x..png", file, false},
      {L"C:\\Users\\a\\Docs", folder, false},
      {L"C:\\Users\\a\\missing.png", INVALID_FILE_ATTRIBUTES, false},
      {L"D:\\Users\\a\\x.png", file, false},
      {L"C:\\Users\\a\\" + std::wstring(260, L'x'), file, false},
  };
  for (const Case& c : cases) EXPECT_EQ(VaultPathAllowed(c.path, profile, c.attributes), c.allowed) << c.path;
  EXPECT_FALSE(VaultPathAllowed(L"C:\\Users\\a\\x.png", L"", file)) << "no profile";
}

// Here the attributes come from the disk, so the test needs a real file in the real profile
// folder.
TEST_F(NotchPluginsTest, AVaultAdditionIsRefusedOutsideTheProfileAndWhileTheVaultIsFull) {
  wchar_t profile[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH), 0u);
  const std::wstring dir = qvtest::NewTempDir(L"vaultadd");
  const std::wstring inside = std::wstring(profile) + L"\\qv-plugin-vault.txt";
  qvtest::WriteFileBytes(inside, "x");
  auto add = [&](const std::wstring& path) {
    FromShell(Wrap("test.echo", "{\"type\":\"notch.vault.add\",\"path\":" + JsonQuote(WideToUtf8(path)) + "}"));
  };
  add(inside);
  EXPECT_EQ(host.vaultAdds, (std::vector<std::wstring>{inside}));
  EXPECT_EQ(host.ensured, 1);
  // None of these three reaches the vault: the profile folder itself, a file that does not exist
  // and a temp folder.
  add(std::wstring(profile));
  add(std::wstring(profile) + L"\\missing.txt");
  add(dir);
  EXPECT_EQ(host.vaultAdds.size(), 1u);
  host.vaultCount = kVaultFullAt;
  add(inside);
  EXPECT_EQ(host.vaultAdds.size(), 1u) << "a full vault would evict the user's items";
  // One below the limit still leaves room, so the same file is accepted a second time.
  host.vaultCount = kVaultFullAt - 1;
  add(inside);
  EXPECT_EQ(host.vaultAdds.size(), 2u);
  // This file lies in the profile and not in the temp folder, so removing the tree would leave it
  // behind.
  DeleteFileW(inside.c_str());
  qvtest::RemoveTree(dir);
}

// Ids that start with notch: are refused unless they are on a short list, and the match is on the
// whole name: notch:gmail:x passes as a part of gmail, notch:githubx does not. Plugins' own cards
// are refused, which keeps plugins from reading each other's.
TEST(NotchCardFilter, PluginsReadWindowsMailGitHubAndMeetingCards) {
  struct Case {
    std::wstring appId;
    bool passes;
  } cases[] = {
      {L"plugin:test.echo", false}, {L"notch:timer", false},       {L"notch:info", false},
      {L"notch:gmail:x", true},     {L"notch:gmail", true},        {L"notch:github", true},
      {L"notch:meeting", true},     {L"Microsoft.Windows.Explorer", true}, {L"notch:githubx", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PassesToPlugins(c.appId), c.passes) << WideToUtf8(c.appId);
}

// The texts are compared byte for byte, so changing the order of members or the escaping of quotes
// and line breaks fails here. In a notification the first line is the title, the others are joined
// by line breaks as the body, and lines repeats them all.
TEST(NotchEvents, MembersInTheirOrder) {
  EXPECT_EQ(VisibleEvent("p", true), R"({"type":"visible","plugin":"p","surface":"notch.page","visible":true})");
  EXPECT_EQ(VisibleEvent("p", false), R"({"type":"visible","plugin":"p","surface":"notch.page","visible":false})");
  EXPECT_EQ(ClickEvent("p", "notch.card", "c\"1", "ok\n"),
            R"({"type":"click","plugin":"p","surface":"notch.card","item":"c\"1","action":"ok\n"})");
  Toast t;
  t.appId = L"notch:gmail";
  t.lines = {L"Title", L"one", L"two"};
  t.hidden = L"h";
  EXPECT_EQ(NotificationEvent(t, L"Gmail"),
            R"({"type":"notification","appId":"notch:gmail","app":"Gmail","title":"Title","body":"one\ntwo","lines":["Title","one","two"],"hidden":"h"})");
}

// Each é takes two bytes in UTF-8 and each quote takes two once escaped, so every line of 4096
// characters needs 8192 bytes. The eight lines alone come to 65,536, and the body repeats seven of
// them.
TEST(NotchEvents, AHugeNotificationIsCutToTheShellsLimitAndStillParses) {
  Toast t;
  t.appId = std::wstring(300, L'a');
  // Escaped quotes and non-ASCII text: the quoted form is longer than the text.
  for (int i = 0; i < 8; ++i) t.lines.push_back(std::wstring(4096, i % 2 ? L'"' : L'\u00e9'));
  t.hidden = std::wstring(4096, L'\u20ac');
  const std::string json = NotificationEvent(t, std::wstring(300, L'\u00f1'));
  EXPECT_LE(json.size(), kMaxEventBytes);
  // The result must end within 64 bytes of the limit, so texts are shortened only about as far as
  // needed.
  EXPECT_GT(json.size(), kMaxEventBytes - 64) << "cut, not emptied";
  JsonValue v;
  ASSERT_TRUE(ParseJson(json, v));
  EXPECT_EQ(v.GetString("type"), "notification");
  // The id of 300 characters is cut to 200.
  EXPECT_EQ(Utf8ToWide(v.GetString("appId")), std::wstring(200, L'a'));
  EXPECT_EQ(v.GetString("hidden"), "") << "the hidden text goes first";
  EXPECT_FALSE(v.GetString("title").empty()) << "the title goes last";
  const JsonValue* lines = v.Find("lines");
  ASSERT_TRUE(lines && lines->type == kJsonArray);
  // The lines lose text but none is removed, so the count still matches the card.
  EXPECT_EQ(lines->items.size(), 8u);
  // Every text stays whole UTF-8: it converts back without replacement marks.
  for (const char* key : {"title", "body", "app"})
    EXPECT_EQ(Utf8ToWide(v.GetString(key)).find(L'\ufffd'), std::wstring::npos) << key;
}

// The name is learned from the wrapper whatever the message inside is, even one of an unknown
// type. When there is no name the id after "plugin:" is shown, and when that is empty too, the
// word Plugin.
TEST_F(NotchPluginsTest, PluginAppNamesComeFromTheWrappers) {
  FromShell(Wrap("test.echo", R"({"type":"notch.card.close","id":"x"})", "Eco"));
  EXPECT_EQ(PluginAppName(L"plugin:test.echo"), L"Eco");
  EXPECT_EQ(PluginAppName(L"plugin:unknown"), L"unknown");
  EXPECT_EQ(PluginAppName(L"plugin:"), L"Plugin");
  FromShell(Wrap("nameless", R"({"type":"other"})", ""));
  EXPECT_EQ(PluginAppName(L"plugin:nameless"), L"nameless");
}

// A click goes both to the click hook and out as an event, and setting one hook does not silence
// the other.
TEST_F(NotchPluginsTest, ClicksStillReachTheHook) {
  std::vector<std::string> clicks;
  SetClickHook([&](const std::string& p, const std::string& s, const std::string& i, const std::string& a) {
    clicks.push_back(p + "|" + s + "|" + i + "|" + a);
  });
  SendClick("test.echo", "notch.page", "b", "");
  // The hook refers to the local vector above, so it is removed before that goes out of scope.
  SetClickHook(nullptr);
  EXPECT_EQ(clicks, (std::vector<std::string>{"test.echo|notch.page|b|"}));
  EXPECT_EQ(events, (std::vector<std::string>{ClickEvent("test.echo", "notch.page", "b", "")}));
}

}  // namespace
