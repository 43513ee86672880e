// The notch's side of plugins under Wine: tile frames decoded from their
// files, and the events it sends the shell's window.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "base/util.h"
#include "gfx/surface.h"
#include "plugins/notch_host.h"
#include "plugins/notch_plugins.h"
#include "support/copydata_log.h"
#include "support/test_support.h"

using namespace NotchPlugins;

namespace {

// A host that does just enough for a frame to be taken: GraphicsReady says yes and redraws are
// counted, while the card and vault calls do nothing.
class FrameHost : public Host {
 public:
  int redraws = 0;
  void AddCard(Toast&&) override {}
  void RemoveCards(const std::wstring&, const std::wstring&) override {}
  void RedrawAll() override { ++redraws; }
  void EnsureVault() override {}
  size_t VaultCount() override { return 0; }
  bool VaultAddFile(const std::wstring&) override { return false; }
  bool GraphicsReady() override { return true; }
  std::shared_ptr<ToastImage> LoadCardImage(const std::wstring&, int) override { return nullptr; }
};

// Fills the whole image with one opaque colour, so a pixel read back after scaling must still have
// that value wherever it is sampled.
bool WriteImage(const std::wstring& path, int w, int h) {
  PresentedImage img;
  img.width = w;
  img.height = h;
  img.pixels.assign(static_cast<size_t>(w) * h, 0xFF336699u);
  return WritePng(img, path);
}

// Gives each test a COM apartment, an empty temp folder for its pictures and freshly reset plugin
// state.
class NotchFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    co = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    dir = qvtest::NewTempDir(L"notch-frames");
    ResetForTest();
  }
  void TearDown() override {
    // The test's host is a local of the test body and is already destroyed here, so the pointer to
    // it is dropped before anything else runs.
    SetHost(nullptr);
    ResetForTest();
    qvtest::RemoveTree(dir);
    // CoUninitialize must pair only with a successful CoInitializeEx. S_FALSE, for a thread
    // already initialised, also counts as success and needs the call.
    if (SUCCEEDED(co)) CoUninitialize();
  }
  // Starts as a failure so that TearDown leaves COM alone unless SetUp got as far as initialising
  // it.
  HRESULT co = E_FAIL;
  std::wstring dir;
};

// The width is brought down to 640 and the height follows in proportion: 500 * 640 / 1000 = 320. A
// picture already narrower than that is not enlarged.
TEST_F(NotchFrames, AWideFrameIsScaledTo640PixelsWide) {
  const std::wstring path = dir + L"\\wide.png";
  ASSERT_TRUE(WriteImage(path, 1000, 500));
  std::shared_ptr<ToastImage> image = LoadFrame(path);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 640);
  EXPECT_EQ(image->height, 320);
  ASSERT_EQ(image->pixels.size(), 640u * 320u);
  // Rows are 640 pixels long, so 320 * 160 + 100 = 51,300 is row 80, column 100, well inside the
  // image.
  EXPECT_EQ(image->pixels[320 * 160 + 100], 0xFF336699u) << "premultiplied BGRA of an opaque colour";

  const std::wstring small = dir + L"\\small.png";
  ASSERT_TRUE(WriteImage(small, 30, 20));
  image = LoadFrame(small);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 30) << "a narrower frame keeps its size";
  EXPECT_EQ(image->height, 20);
}

TEST_F(NotchFrames, OversizedFilesAndFramesAreRefused) {
  const std::wstring big = dir + L"\\big.png";
  qvtest::WriteFileBytes(big, std::string(static_cast<size_t>(kMaxFrameFileBytes) + 1, 'x'));
  EXPECT_EQ(LoadFrame(big), nullptr) << "4,194,305 bytes";
  // At four bytes a pixel this is only 800,000 bytes before compression, so the file passes the
  // size limit and the length of its side is what refuses it.
  const std::wstring long20000 = dir + L"\\long.png";
  ASSERT_TRUE(WriteImage(long20000, 20000, 10));
  EXPECT_EQ(LoadFrame(long20000), nullptr) << "20000 pixels a side";
  EXPECT_EQ(LoadFrame(dir), nullptr) << "a folder";
  EXPECT_EQ(LoadFrame(dir + L"\\missing.png"), nullptr);
  EXPECT_EQ(LoadFrame(L"COM1.png"), nullptr) << "a device name";
  const std::wstring junk = dir + L"\\junk.png";
  qvtest::WriteFileBytes(junk, "not a picture");
  EXPECT_EQ(LoadFrame(junk), nullptr);
}

// A side may be up to 16384, yet 16384x16384 is refused while 8192x8192 passes, so the total
// number of pixels is limited too. Very flat frames keep at least one row: 5000x3 would scale to a
// height of 0.38 and gives 1.
TEST(NotchFrameSize, LimitsAndScaling) {
  struct Case {
    uint32_t w, h;
    bool ok;
    uint32_t W, H;
  } cases[] = {
      {1000, 500, true, 640, 320}, {640, 480, true, 640, 480}, {10, 10, true, 10, 10},
      {16384, 1, true, 640, 1},    {16385, 10, false, 0, 0},   {10, 16385, false, 0, 0},
      {0, 10, false, 0, 0},        {16384, 16384, false, 0, 0}, {8192, 8192, true, 640, 640},
      {5000, 3, true, 640, 1},
  };
  for (const Case& c : cases) {
    uint32_t W = 0, H = 0;
    EXPECT_EQ(FrameSize(c.w, c.h, W, H), c.ok) << c.w << "x" << c.h;
    if (c.ok) {
      EXPECT_EQ(W, c.W) << c.w << "x" << c.h;
      EXPECT_EQ(H, c.H) << c.w << "x" << c.h;
    }
  }
}

TEST_F(NotchFrames, AFrameMessageReplacesTheShownTilesImage) {
  ASSERT_TRUE(WriteImage(dir + L"\\t.png", 1000, 500));
  FrameHost host;
  SetHost(&host);
  // The wrapper is left open after "msg": so each message below supplies its own object plus one
  // more closing brace. The folder is quoted as JSON because its backslashes need escaping.
  const std::string head = "{\"plugin\":\"test.echo\",\"name\":\"Eco\",\"dir\":" + JsonQuote(WideToUtf8(dir)) + ",\"msg\":";
  FromShell(head + R"({"type":"notch.page","visibleDelayMs":0,"rows":[{"kind":"tiles","tiles":[{"id":"t","image":"t.png"}]}]}})");
  ASSERT_EQ(Pages().size(), 1u);
  // Frames are taken only for a page that counts as visible. With a delay of 0 this single tick is
  // enough.
  TrackVisibility({"test.echo"}, 1.0);
  // Read after the page and the tick, so that only a redraw caused by the frame can raise the
  // count.
  const int before = host.redraws;
  FromShell(head + R"({"type":"notch.frame","item":"t"}})");
  const PageTile& tile = Pages()[0].rows[0].tiles[0];
  ASSERT_NE(tile.image, nullptr);
  EXPECT_EQ(tile.image->width, 640);
  EXPECT_EQ(tile.image->height, 320);
  EXPECT_TRUE(tile.imageChanged);
  EXPECT_GT(host.redraws, before);
}

// The bytes of each WM_COPYDATA 12 the recorder logged, in order.
std::vector<std::string> Events(const std::wstring& log) { return qvtest::RecordedCopyData(log, 12); }

// A separate recorder process stands in for the shell: it owns the window the events are sent to
// and logs what arrives, so the test compares the bytes that really crossed between processes.
TEST(NotchEventsToShell, VisibleAndClickReachTheShellsWindowInTheirMemberOrder) {
  const std::wstring dir = qvtest::NewTempDir(L"notch-events");
  const std::wstring log = dir + L"\\shell.log";
  qvtest::Process shell =
      qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe", L"record-copydata Quorvane.Main \"" + log + L"\" 60");
  // Sending must wait for this mark, since an event sent before the recorder is ready would have
  // nobody to log it.
  ASSERT_TRUE(qvtest::WaitFor([&] { return qvtest::ReadFileBytes(log).find("ready") != std::string::npos; },
                              qvtest::kStartMs));
  SendVisible("test.echo", true);
  SendClick("test.echo", "notch.card", "c1", "ok");
  Toast t;
  t.appId = L"Some.App";
  t.lines = {L"T", L"b"};
  ForwardNotification(t);
  ASSERT_TRUE(qvtest::WaitFor([&] { return Events(log).size() >= 3; }, 10000));
  const std::vector<std::string> got = Events(log);
  EXPECT_EQ(got[0], R"({"type":"visible","plugin":"test.echo","surface":"notch.page","visible":true})");
  EXPECT_EQ(got[1], R"({"type":"click","plugin":"test.echo","surface":"notch.card","item":"c1","action":"ok"})");
  JsonValue v;
  ASSERT_TRUE(ParseJson(got[2], v));
  EXPECT_EQ(v.GetString("type"), "notification");
  EXPECT_EQ(v.GetString("body"), "b");
  Toast own;
  own.appId = L"plugin:test.echo";
  own.lines = {L"x"};
  ForwardNotification(own);
  // An event that must not arrive cannot be waited for, so a further one is sent as a marker. Had
  // the plugin's own card been forwarded, it would hold index 3 instead of this one.
  SendVisible("test.echo", false);
  ASSERT_TRUE(qvtest::WaitFor([&] { return Events(log).size() >= 4; }, 10000));
  EXPECT_EQ(Events(log)[3], R"({"type":"visible","plugin":"test.echo","surface":"notch.page","visible":false})")
      << "a plugin's own card is not passed back";
  qvtest::RemoveTree(dir);
}

}  // namespace
