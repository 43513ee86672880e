// The control centre panel as a real window under Wine: creation, placement,
// the region, toggling, closing on outside presses and Esc, activation
// through the launch and key seams, the volume drag's click, and renders.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "config/config.h"
#include "desktop/app_identity.h"
#include "gfx/gfx.h"
#include "menubar/controls/control_center.h"
#include "menubar/panels.h"
#include "menubar/sys_status.h"
#include "support/popup_ui_env.h"
#include "fake_volume.h"

namespace {

using namespace ControlCenterLayout;

// A 30 x 24 bar button near the right end of a 1920 px screen, far enough from the edge that the
// panel is not pushed back: 1730 + 40 - 320 = 1450.
const RECT kAnchor{1700, 0, 1730, 24};

// Guards both records below. The hooks write them and the tests read them, possibly on different
// threads, so every access takes this lock.
std::mutex g_lock;
std::vector<std::wstring> g_launched;
// One entry per SendInput call, holding the keys it pressed in order.
std::vector<std::vector<WORD>> g_chords;

// Runs the real panel while two hooks stand in for launching programs and sending keys, so a
// click's effect can be read from the records. The shared control state is reset around every
// test, but the panel's window lives on through the suite.
class ControlCenterWindow : public popuptest::UiSuite {
 protected:
  void SetUp() override {
    // Parks the pointer below and to the left of where the panel opens, so no item starts out
    // hovered.
    SetCursorPos(960, 700);
    Controls::State() = Controls::ControlState{};
    Controls::State().wifiRadio = 1;
    Controls::State().btRadio = 2;
    Controls::State().brightness = 60;
    status.volume = 0.5f;
    {
      std::lock_guard<std::mutex> lock(g_lock);
      g_launched.clear();
      g_chords.clear();
    }
    // Answers TRUE as a successful launch would, without starting anything. A null file name is
    // stored as an empty string, because a wstring cannot be built from null.
    SetShellExecuteForLaunch([](SHELLEXECUTEINFOW* info) {
      std::lock_guard<std::mutex> lock(g_lock);
      g_launched.push_back(info->lpFile ? info->lpFile : L"");
      return TRUE;
    });
    // Key releases are filtered out, so Win + K is recorded as two keys. Returning count tells the
    // caller that the whole batch was sent, as SendInput does.
    SetSendInputForChords([](UINT count, INPUT* inputs) {
      std::vector<WORD> keys;
      for (UINT i = 0; i < count; ++i)
        if (!(inputs[i].ki.dwFlags & KEYEVENTF_KEYUP)) keys.push_back(inputs[i].ki.wVk);
      std::lock_guard<std::mutex> lock(g_lock);
      g_chords.push_back(keys);
      return count;
    });
  }
  void TearDown() override {
    ControlCenter::Hide();
    // Messages still queued are handled while the hooks are in place; removing the hooks first
    // could let a late one start a real program or send real keys.
    popuptest::Pump(20);
    SetShellExecuteForLaunch(nullptr);
    SetSendInputForChords(nullptr);
    Controls::State() = Controls::ControlState{};
  }
  static void TearDownTestSuite() {
    // The window goes before the base suite takes down what it set up.
    ControlCenter::Destroy();
    popuptest::UiSuite::TearDownTestSuite();
  }

  Panel& Open() {
    // Show closes a panel that is already open, so it has to be hidden first for Open to end with
    // it showing.
    if (ControlCenter::IsOpen()) ControlCenter::Hide();
    ControlCenter::Show(&status, nullptr, kAnchor);
    EXPECT_TRUE(ControlCenter::IsOpen());
    Panel& p = *ControlCenter::Get();
    // Shown where the pointer goes: the presses of a test land on it.
    EXPECT_TRUE(popuptest::PumpUntil([&] {
      RECT r{};
      GetWindowRect(p.hwnd, &r);
      return WindowFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}) == p.hwnd;
    }, 5000));
    return p;
  }
  // Finds the position of an item in the current layout, or -1. The index tells rows of one list
  // apart; single items have 0. A result is stale once the panel has been laid out again.
  static int IndexOf(const Panel& p, int32_t kind, int32_t index = 0) {
    for (size_t i = 0; i < p.items.size(); ++i)
      if (p.items[i].kind == kind && p.items[i].index == index) return static_cast<int>(i);
    return -1;
  }
  // A left click in client pixels through the window procedure.
  static void ClickAt(Panel& p, int x, int y) {
    // SendMessageW returns after the window procedure has run, so callers can check the result at
    // once. The real mouse button is not touched, and a test can click without the pointer being
    // there.
    SendMessageW(p.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(p.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  static void ClickItem(Panel& p, int32_t kind, int32_t index = 0) {
    int i = IndexOf(p, kind, index);
    // A failed ASSERT leaves just this helper and not the calling test, which goes on with the
    // failure recorded.
    ASSERT_GE(i, 0) << kind;
    const PanelItem& it = p.items[i];
    // Both coordinates are worked out before the click is sent, because a click can change the
    // page and rebuild the items that `it` refers to. The middle must not be covered by a later
    // item, which would take the hit.
    ClickAt(p, static_cast<int>((it.left + it.right) / 2), static_cast<int>((it.top + it.bottom) / 2));
  }
  static std::vector<std::wstring> Launched() {
    // Returns a copy, so the caller can compare it after the lock is released.
    std::lock_guard<std::mutex> lock(g_lock);
    return g_launched;
  }
  // Compares the colour channels of a 0xAARRGGBB pixel and ignores alpha; a caller that cares
  // about opacity checks the top byte itself.
  static bool Near(uint32_t px, int r, int g, int b, int tol) {
    const int pr = (px >> 16) & 0xff, pg = (px >> 8) & 0xff, pb = px & 0xff;
    return std::abs(pr - r) <= tol && std::abs(pg - g) <= tol && std::abs(pb - b) <= tol;
  }

  SysStatus status;
};

TEST_F(ControlCenterWindow, OpensUnderTheAnchorOnceAndToggles) {
  // Taken before opening, to show below that the panel does not take the foreground.
  HWND before = GetForegroundWindow();
  Panel& p = Open();
  wchar_t cls[64] = {};
  GetClassNameW(p.hwnd, cls, 64);
  EXPECT_STREQ(cls, L"Quorvane.ControlCenter");
  const LONG_PTR ex = GetWindowLongPtrW(p.hwnd, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(GetWindowLongPtrW(p.hwnd, GWL_STYLE) & WS_POPUP);
  EXPECT_EQ(GetForegroundWindow(), before);
  EXPECT_EQ(p.items.size(), 18u);

  RECT r{};
  GetWindowRect(p.hwnd, &r);
  EXPECT_EQ(r.left, 1450);
  EXPECT_EQ(r.top, 29);
  EXPECT_EQ(r.right - r.left, 320);
  EXPECT_EQ(r.bottom - r.top, 416);
  // Before Windows 11 the corners come from a round region one pixel past
  // the window on the right and bottom.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetWindowRgn(p.hwnd, rgn), COMPLEXREGION);
  // The last two arguments are the width and height of the corner ellipse, so 26 rounds the
  // corners by 13 px.
  HRGN want = CreateRoundRectRgn(0, 0, 321, 417, 26, 26);
  RECT box{}, wantBox{};
  // Just the outer boxes are compared, not the curve of the corners.
  GetRgnBox(rgn, &box);
  GetRgnBox(want, &wantBox);
  EXPECT_TRUE(EqualRect(&box, &wantBox)) << box.right << "x" << box.bottom << " want " << wantBox.right << "x"
                                         << wantBox.bottom;
  DeleteObject(want);
  DeleteObject(rgn);

  // A sub-page survives only until the next opening; the window is reused.
  HWND first = p.hwnd;
  ClickItem(p, kOutputPage);
  EXPECT_EQ(p.page, kSoundPage);
  // The second Show finds the panel open and closes it; the third opens the same window again on
  // the main page.
  ControlCenter::Show(&status, nullptr, kAnchor);
  EXPECT_FALSE(ControlCenter::IsOpen());
  ControlCenter::Show(&status, nullptr, kAnchor);
  EXPECT_TRUE(ControlCenter::IsOpen());
  EXPECT_EQ(ControlCenter::Get()->hwnd, first);
  EXPECT_EQ(ControlCenter::Get()->page, kMainPage);
}

TEST_F(ControlCenterWindow, OutsidePressAndEscCloseButTheAnchorDoesNot) {
  Open();
  // Presses without releasing. The button stays down over five polls, so the panel has had several
  // chances to close and still must not.
  popuptest::Click({1715, 12}, true, false);
  EXPECT_GE(popuptest::PumpTicks(ControlCenter::Get()->hwnd, Panel::kPollTimer, 5, 2000), 5) << "several polls";
  EXPECT_TRUE(ControlCenter::IsOpen());
  popuptest::Click({1715, 12}, false, true);
  // Waits until the release is visible in the key state; otherwise the next step could begin with
  // the button still down.
  popuptest::PumpUntilUp(VK_LBUTTON);

  // Outside both the panel and the anchor. The button is held until the panel has closed, so a
  // poll cannot miss a short press.
  popuptest::Click({500, 600}, true, false);
  EXPECT_TRUE(popuptest::PumpUntil([] { return !ControlCenter::IsOpen(); }, 5000));
  popuptest::Click({500, 600}, false, true);
  popuptest::PumpUntilUp(VK_LBUTTON);

  Open();
  // The panel is not activated and so gets no keyboard messages; Esc is injected as real input and
  // held down until the panel reacts.
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = VK_ESCAPE;
  SendInput(1, &in, sizeof(in));
  EXPECT_TRUE(popuptest::PumpUntil([] { return !ControlCenter::IsOpen(); }, 5000));
  in.ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(1, &in, sizeof(in));
  popuptest::PumpUntilUp(in.ki.wVk);
}

TEST_F(ControlCenterWindow, ActivationGoesThroughTheSeams) {
  Panel& p = Open();
  // Press on one item, release on another: nothing.
  SendMessageW(p.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 100));
  SendMessageW(p.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(200, 40));
  // Gives a delayed action time to show up before its absence is checked.
  popuptest::Pump(50);
  EXPECT_TRUE(ControlCenter::IsOpen());
  {
    std::lock_guard<std::mutex> lock(g_lock);
    EXPECT_TRUE(g_chords.empty());
  }

  // Mirroring sends Win + K and hides.
  ClickItem(p, kMirrorTile);
  EXPECT_FALSE(ControlCenter::IsOpen());
  {
    std::lock_guard<std::mutex> lock(g_lock);
    // The size is asserted before indexing, as reading an empty vector would crash the run instead
    // of failing the test.
    ASSERT_EQ(g_chords.size(), 1u);
    EXPECT_EQ(g_chords[0], (std::vector<WORD>{VK_LWIN, 'K'}));
  }

  // The media keys.
  Panel& q = Open();
  ClickItem(q, kPlayPause);
  EXPECT_TRUE(ControlCenter::IsOpen());
  {
    std::lock_guard<std::mutex> lock(g_lock);
    // The record is not cleared within a test, so the media key is the second entry after Win + K.
    ASSERT_EQ(g_chords.size(), 2u);
    EXPECT_EQ(g_chords[1], (std::vector<WORD>{VK_MEDIA_PLAY_PAUSE}));
  }

  // No Wi-Fi radio: its button opens the settings page and hides.
  Controls::State().wifiRadio = 0;
  ClickItem(q, kWifiButton);
  EXPECT_FALSE(ControlCenter::IsOpen());
  // The panel hides at once while the launch may come later, so the record is waited for.
  EXPECT_TRUE(popuptest::PumpUntil([] { return !Launched().empty(); }, 5000));
  EXPECT_EQ(Launched(), std::vector<std::wstring>{L"ms-settings:network-wifi"});
}

TEST_F(ControlCenterWindow, OutputsAndListMessages) {
  Controls::ControlState& st = Controls::State();
  st.outputs = {{L"{a}", L"Altavoces", true}, {L"{b}", L"Auriculares", false}};
  Panel& p = Open();
  ClickItem(p, kOutputPage);
  ASSERT_EQ(p.page, kSoundPage);
  ClickItem(p, kOutputRow, 0);
  // Row 0 is the output already in use, so choosing it changes nothing. Row 1 is a real switch and
  // sets the flag that asks for the volume to be opened anew.
  EXPECT_FALSE(p.reopenVolume);
  ClickItem(p, kOutputRow, 1);
  EXPECT_TRUE(p.reopenVolume);
  // Cleared by hand so that the check after the stale click cannot pass or fail on the earlier
  // one.
  p.reopenVolume = false;

  // The list shrank before the next layout: the stale row is neither drawn
  // nor acted on.
  st.outputs.resize(1);
  ClickItem(p, kOutputRow, 1);
  EXPECT_FALSE(p.reopenVolume);

  ClickItem(p, kBack);
  ASSERT_EQ(p.page, kMainPage);
  ClickItem(p, kWifiRow);
  ASSERT_EQ(p.page, kWifiPage);
  EXPECT_EQ(EmptyMessage(p.page, st), L"Buscando redes\u2026");
  EXPECT_GE(IndexOf(p, kEmptyMessage), 0);
  st.wifiRadio = 2;
  // A network is present while the radio is off, so the missing row below comes from the radio and
  // not from an empty list.
  st.networks = {{L"Casa", L"Casa", 80, true, false}};
  // Rebuilds the items from the changed state; until then the old layout would still be searched.
  p.OnStateChange();
  EXPECT_EQ(IndexOf(p, kNetworkRow), -1);
  EXPECT_EQ(EmptyMessage(p.page, st), L"Wi-Fi est\u00e1 desactivado");
}

TEST_F(ControlCenterWindow, VolumeDragClicksOnlyWhenSounding) {
  Panel& p = Open();
  // A known output, muted. The press on the slider sets a level above 0,
  // which unmutes it; the drag goes on to 0 while the output is muted again
  // (its mute key), which the status reads back before the release: the
  // drag ends without the click.
  FakeVolume* volume = FakeVolume::Into(status, 0.5f, true);
  int before = ControlCenter::ClickCount();
  // (150 - 22) / 276 is about 0.46, a level above 0. Moving to x = 22, the slider's left edge,
  // gives exactly 0.
  SendMessageW(p.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 322));
  EXPECT_FALSE(volume->mute);
  SendMessageW(p.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(22, 322));
  EXPECT_FLOAT_EQ(volume->level, 0.f);
  volume->mute = TRUE;
  // Copies the mute into status, which is what the release goes by.
  status.RefreshVolume(false);
  ASSERT_TRUE(status.muted);
  SendMessageW(p.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(22, 322));
  EXPECT_EQ(ControlCenter::ClickCount(), before);
  EXPECT_EQ(p.drag, 0);

  // Sounding: one click at the end of the drag.
  volume = FakeVolume::Into(status, 0.5f, false);
  before = ControlCenter::ClickCount();
  // The press at 100 sets about 0.28 and the move to 160 sets (160 - 22) / 276 = 0.5, so the final
  // level shows that the move was followed.
  SendMessageW(p.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 322));
  SendMessageW(p.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(160, 322));
  SendMessageW(p.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(160, 322));
  ASSERT_FALSE(status.muted);
  EXPECT_EQ(ControlCenter::ClickCount(), before + 1);
  EXPECT_NEAR(volume->level, (160.f - 22.f) / (298.f - 22.f), 0.01f);
  EXPECT_EQ(p.drag, 0);
}

TEST_F(ControlCenterWindow, PixelsAndRenders) {
  // The theme is global and is put back at the end for the tests that follow.
  const int theme = g_config.Theme;
  Controls::ControlState& st = Controls::State();
  st.ssid = L"Casa";
  st.dark = true;
  st.networks = {{L"Casa", L"Casa", 90, true, true},
                 {L"Una red con un nombre muy largo que no cabe", L"", 40, false, false},
                 {L"Vecinos", L"", 10, true, false}};
  // SetUp leaves Bluetooth off; it has to be on for the device rows to be drawn.
  st.btRadio = 1;
  st.devices = {{L"Auriculares", true}, {L"Teclado", false}};
  st.outputs = {{L"{a}", L"Altavoces", true}, {L"{b}", L"Auriculares", false}};
  // Option 2 is dark and 1 is light. ApplyTheme must follow the change before anything is drawn,
  // since the drawing code uses its result.
  for (int option : {2, 1}) {
    g_config.Theme = option;
    Gfx::Get().ApplyTheme();
    ASSERT_EQ(Gfx::Get().dark, option == 2);
    const std::wstring suffix = option == 2 ? L"_dark" : L"_light";
    // At full volume the fill runs to x = 298, so the pixel read at x = 150 lies inside it.
    status.volume = 1.f;
    status.muted = false;
    Panel& p = Open();
    PresentedImage img;
    ASSERT_TRUE(qvtest::RenderAndRead(p, img));
    EXPECT_TRUE(popuptest::Snapshot(p, L"control_center_main" + suffix));
    // The button is flat, opaque blue and is compared exactly. The same blue is 10, 132, 255 in
    // decimal below, where a small tolerance allows for blended edges.
    EXPECT_EQ(img.At(36, 44), 0xFF0A84FFu) << std::hex << img.At(36, 44);
    const uint32_t moon = img.At(178, 37);
    EXPECT_TRUE(Near(moon, 10, 132, 255, 2) && (moon >> 24) == 0xFF) << std::hex << moon;
    // The drawn half-moon: its right half is filled white, its left half
    // shows the blue through the ring.
    EXPECT_TRUE(Near(img.At(194, 37), 255, 255, 255, 8)) << std::hex << img.At(194, 37);
    EXPECT_TRUE(Near(img.At(186, 37), 10, 132, 255, 8)) << std::hex << img.At(186, 37);
    if (option == 2) {
      EXPECT_TRUE(Near(img.At(150, 322), 235, 235, 235, 8)) << std::hex << img.At(150, 322);
    }
    // Indexed by page number, with the main page's empty name at 0, so the order must match the
    // page constants.
    const wchar_t* names[] = {L"", L"_wifi", L"_bluetooth", L"_sound"};
    for (int page : {kWifiPage, kBtPage, kSoundPage}) {
      // The page is set directly, without a click, so Layout has to be called by hand; otherwise
      // the previous page's items would be drawn.
      p.page = page;
      p.Layout();
      ASSERT_TRUE(qvtest::RenderAndRead(p, img));
      EXPECT_TRUE(popuptest::Snapshot(p, std::wstring(L"control_center") + names[page] + suffix));
    }
  }
  g_config.Theme = theme;
  Gfx::Get().ApplyTheme();
}

}  // namespace
