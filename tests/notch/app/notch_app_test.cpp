// The notch App inside the test program: its start-up makes the main window
// and the graphics hook, and its shutdown runs once and leaves the static
// controller holding nothing drawn.
#include <gtest/gtest.h>

#include "base/util.h"
#include "config/config.h"
#include "gfx/gfx.h"
#include "notch/app/notch_app.h"
#include "notch/queue/controller.h"
#include "support/desktop_support.h"
#include "support/gfx_fixture.h"
#include "support/github_ini_given.h"

namespace {

TEST(NotchApp, ShutdownRunsOnceAndReleasesEverythingDrawn) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  desk::SettingsGuard settings;
  desk::GitHubIniGiven githubIni;
  g_config = Config{};
  notch::App app;
  notch::g_app = &app;
  ASSERT_TRUE(app.Init());
  HWND main = NotchMainWindow();
  ASSERT_TRUE(main && IsWindow(main));
  wchar_t cls[32] = {};
  GetClassNameW(main, cls, 32);
  EXPECT_STREQ(cls, L"Notch.Main");
  EXPECT_TRUE(g_notch.clipboard.listening) << "NotchClipboard is on by default";

  // The controller asks for graphics before it draws.
  ASSERT_TRUE(g_notch.graphicsHook);
  ASSERT_TRUE(g_notch.graphicsHook());
  EXPECT_TRUE(app.graphicsReady);
  NotchCard card;
  card.toast.id = 7;
  ASSERT_TRUE(SUCCEEDED(Gfx::Get().context->CreateBitmap(
      D2D1::SizeU(4, 4), nullptr, 0,
      D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_NONE,
                              D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED)),
      &card.bitmap)));
  g_notch.cards.push_back(std::move(card));

  app.Shutdown();
  EXPECT_FALSE(IsWindow(main));
  EXPECT_EQ(NotchMainWindow(), nullptr);
  EXPECT_TRUE(g_notch.cards.empty()) << "no device bitmap outlives the device";
  EXPECT_TRUE(g_notch.windows.empty());
  EXPECT_FALSE(g_notch.clipboard.listening);
  EXPECT_FALSE(app.graphicsReady);
  EXPECT_FALSE(g_notch.graphicsHook) << "no hook points into the App once it is gone";
  EXPECT_FALSE(g_notch.mediaCommand);

  // Quit and session end both shut down; the second does nothing.
  g_notch.cards.push_back(NotchCard{});
  app.Shutdown();
  EXPECT_EQ(g_notch.cards.size(), 1u);
  g_notch.cards.clear();
  notch::g_app = nullptr;
}

}  // namespace
