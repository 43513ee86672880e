// The card queue's vault services against recording notch windows: opening
// the vault on a display (an existing window, else a new resting one), the
// settings that switch it off, and adding dropped data.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "desktop/appbar.h"
#include "notch/queue/controller.h"
#include "notch/queue/notch_ini.h"
#include "notch/shelf/data_exchange.h"
#include "support/test_support.h"

namespace {

// Drives a NotchController with recording windows in place of real ones, so a test can check which
// window calls are made and in what order. The controller gets its windows from the fixture's
// windowFactory, and the recorded calls append their name and device to one log, as in "create B".
// SetUp points the configuration, display list, ini path and vault folder at test values, and
// TearDown puts the shared ones back. The windows hold a raw pointer to the log, so the log has to
// outlive them.
class RecordingWindow : public INotchWindow {
 public:
  RecordingWindow(std::vector<std::string>* log, std::wstring device, RECT rect)
      : log_(log), device_(std::move(device)), rect_(rect) {}
  bool Create() override {
    Note("create");
    return true;
  }
  void Present(bool withCards) override { Note(withCards ? "present cards" : "present resting"); }
  void Close() override { Note("close"); }
  void Bump(bool) override {}
  void Expand() override {}
  void Relayout() override {}
  bool OpenVaultForDrag(bool on) override {
    Note(on ? "vault on" : "vault off");
    return true;
  }
  void Raise() override {}
  int Phase() const override { return kPhaseShown; }
  std::wstring Device() const override { return device_; }
  RECT Rect() const override { return rect_; }
  void Destroy() override {}

 private:
  void Note(const char* what) {
    // The cast narrows one unit at a time, which keeps only plain ASCII device names such as A and
    // B intact.
    std::string d;
    for (wchar_t c : device_) d += static_cast<char>(c);
    log_->push_back(std::string(what) + " " + d);
  }
  std::vector<std::string>* log_;
  std::wstring device_;
  RECT rect_;
};

DisplayInfo Display(const wchar_t* device, intptr_t handle, RECT rect, bool primary) {
  DisplayInfo d;
  d.deviceName = device;
  d.monitor = reinterpret_cast<HMONITOR>(handle);
  d.rect = rect;
  d.primary = primary;
  return d;
}

class VaultController : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    saved = g_config;
    g_config = Config{};
    dir = qvtest::NewTempDir(L"vaultctl");
    SetNotchIniPathForTest(dir + L"\\notch.ini");
    SetDisplaySource([] {
      return std::vector<DisplayInfo>{Display(L"A", 1, RECT{0, 0, 1920, 1080}, true),
                                      Display(L"B", 2, RECT{1920, 0, 3840, 1080}, false)};
    });
    ctl.vault.folderOverride = dir + L"\\vault";
    ctl.vault.thumbSource = [](const std::wstring&, std::vector<uint32_t>&, int&, int&) { return false; };
    ctl.windowFactory = [this](NotchController&, const std::wstring& device, const RECT& rect) {
      return std::unique_ptr<INotchWindow>(new RecordingWindow(&log, device, rect));
    };
    // The hook reads graphicsOk when it runs, so a test can switch graphics off after SetUp.
    ctl.graphicsHook = [this] { return graphicsOk; };
  }
  void TearDown() override {
    // Goes first, so that the windows are destroyed while OLE is still initialised and the
    // temporary folder still exists.
    ctl.windows.clear();
    SetDisplaySource(nullptr);
    SetNotchIniPathForTest(L"");
    qvtest::RemoveTree(dir);
    g_config = saved;
    OleUninitialize();
  }

  Config saved;
  std::wstring dir;
  std::vector<std::string> log;
  bool graphicsOk = true;
  // Declared last and so destroyed first: its callbacks capture the fixture, and its windows point
  // into log.
  NotchController ctl;
};

TEST_F(VaultController, OpensTheVaultOnThatDisplay) {
  ctl.OpenVaultOn(L"B");
  EXPECT_TRUE(ctl.vault.loaded);
  // The order matters here: a missing window is created, presented without cards, and only then
  // switched to its vault.
  EXPECT_EQ(log, (std::vector<std::string>{"create B", "present resting B", "vault on B"}));
  ASSERT_EQ(ctl.windows.size(), 1u);
  log.clear();
  ctl.OpenVaultOn(L"B");  // the window exists: only its vault page
  EXPECT_EQ(log, (std::vector<std::string>{"vault on B"}));
  EXPECT_EQ(ctl.windows.size(), 1u);
  log.clear();
  ctl.OpenVaultOn(L"Z");  // no such display
  EXPECT_TRUE(log.empty());
}

TEST_F(VaultController, NothingOpensWithTheVaultOrTheNotchOffOrNoGraphics) {
  g_config.NotchVault = 0;
  ctl.OpenVaultOn(L"A");
  g_config.NotchVault = 1;
  g_config.NotchEnabled = 0;
  ctl.OpenVaultOn(L"A");
  // Stands before the graphics case, so it vouches only for the two settings: neither refused call
  // loaded the vault.
  EXPECT_FALSE(ctl.vault.loaded);
  g_config.NotchEnabled = 1;
  graphicsOk = false;
  ctl.OpenVaultOn(L"A");
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(ctl.windows.empty());
}

TEST_F(VaultController, AddToVaultLoadsItFirstAndTellsWhetherAnythingCame) {
  auto* text = new DataObj();
  // Ten bytes are the four UTF-16 letters of nota and their terminator.
  text->Add(CF_UNICODETEXT, MakeClipboardGlobal(L"nota", 10));
  EXPECT_TRUE(ctl.AddToVault(text));
  text->Release();
  EXPECT_TRUE(ctl.vault.loaded);
  ASSERT_EQ(ctl.vault.items.size(), 1u);
  ASSERT_TRUE(ctl.vault.onChanged);
  auto* url = new DataObj();
  url->Add(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"UniformResourceLocatorW")),
           MakeClipboardGlobal(L"https://x", 20));
  // A link format alone adds nothing: the call returns false and the count stays at 1.
  EXPECT_FALSE(ctl.AddToVault(url));
  url->Release();
  EXPECT_EQ(ctl.vault.items.size(), 1u);
}

}  // namespace
