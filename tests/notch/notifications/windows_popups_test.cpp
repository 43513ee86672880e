// Windows' own toast popups: which windows count as one, and the watch that
// sees them appear and moves them off screen for a while after each card.
// The popup is played by a copy of qvtools named ShellExperienceHost.exe.
#include <gtest/gtest.h>

#include <string>

#include "config/config.h"
#include "notch/notifications/windows_popups.h"
#include "support/desktop_support.h"

namespace {

constexpr UINT kPopupReshow = WM_APP + 40;
constexpr UINT kPopupMoved = WM_APP + 41;

TEST(ToastPopupRule, ClassSizePositionAndProcessDecide) {
  const std::wstring cls = L"Windows.UI.Core.CoreWindow";
  const std::wstring host = L"C:\\Windows\\SystemApps\\ShellExperienceHost_cw5n1h2txyewy\\SHELLEXPERIENCEHOST.EXE";
  struct Case {
    const char* what;
    std::wstring cls;
    RECT rect;
    std::wstring path;
    bool popup;
  };
  const Case cases[] = {
      {"a popup", cls, {1500, 900, 1900, 1020}, host, true},
      {"249 wide", cls, {0, 0, 249, 100}, host, false},
      {"250 wide", cls, {0, 0, 250, 100}, host, true},
      {"560 wide", cls, {0, 0, 560, 100}, host, true},
      {"561 wide", cls, {0, 0, 561, 100}, host, false},
      {"700 high", cls, {0, 0, 400, 700}, host, true},
      {"701 high", cls, {0, 0, 400, 701}, host, false},
      {"already moved away", cls, {-20001, 0, -19601, 120}, host, false},
      {"left at -20000", cls, {-20000, 0, -19600, 120}, host, true},
      {"another class", L"Windows.UI.Core.CoreWindowX", {0, 0, 400, 120}, host, false},
      {"another program", cls, {0, 0, 400, 120}, L"C:\\Windows\\explorer.exe", false},
      {"a name that only ends alike", cls, {0, 0, 400, 120}, L"C:\\x\\myshellexperiencehost.exe.bak", false},
      {"no path", cls, {0, 0, 400, 120}, L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsToastPopupFacts(c.cls, c.rect, c.path), c.popup) << c.what;
}

class ToastPopupWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qvtest::NewTempDir(L"popups");
    saved = g_config.NotchHideNative;
    WatchToastPopups([this] { ++appeared; });
  }
  void TearDown() override {
    StopToastPopupWatch();
    for (desk::Helper* h : {&popup, &other}) h->Close();
    g_config.NotchHideNative = saved;
    qvtest::RemoveTree(dir);
  }
  // qvtools under a name of its own, showing a popup of that size.
  void Show(desk::Helper& h, const wchar_t* exeName, int width) {
    std::wstring copy = qvtest::CopyFromBin(L"qvtools.exe", dir);
    std::wstring named = dir + L"\\" + exeName;
    MoveFileW(copy.c_str(), named.c_str());
    h.proc.emplace(qvtest::Start(named, L"toast-popup " + std::to_wstring(width) + L" 120 120"));
    ASSERT_TRUE(desk::PumpUntil(
        [&] { return (h.window = qvtest::FindWindowOf(L"Windows.UI.Core.CoreWindow", h.pid())) != nullptr; },
        qvtest::StartDeadline()));
  }
  static LONG Left(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r.left;
  }
  bool MovedAway(HWND w) {
    return desk::PumpUntil([&] { return Left(w) == -32000; }, qvtest::Deadline(5000));
  }

  std::wstring dir;
  uint8_t saved = 1;
  int appeared = 0;
  desk::Helper popup, other;
};

TEST_F(ToastPopupWatch, WithHidingOffThePopupWakesButStays) {
  g_config.NotchHideNative = 0;
  Show(popup, L"ShellExperienceHost.exe", 400);
  EXPECT_TRUE(desk::PumpUntil([&] { return appeared > 0; }, qvtest::Deadline(10000)));
  SuppressToastPopups();
  desk::PumpFor(qvtest::Deadline(500));
  EXPECT_EQ(Left(popup.window), 1400);
  EXPECT_FALSE(ToastPopupsSuppressing());
}

TEST_F(ToastPopupWatch, WithHidingOnItIsMovedAwayAndAgainUntilTheDeadline) {
  g_config.NotchHideNative = 1;
  Show(popup, L"ShellExperienceHost.exe", 400);
  ASSERT_TRUE(desk::PumpUntil([&] { return appeared > 0; }, qvtest::Deadline(10000)));
  EXPECT_EQ(Left(popup.window), 1400) << "seeing a popup alone never moves it";
  SuppressToastPopups();
  EXPECT_TRUE(MovedAway(popup.window));
  // Windows shows it again, or slides it back, within the 9 s.
  for (UINT again : {kPopupReshow, kPopupMoved}) {
    // Answered once the popup is back on screen and has raised its event.
    desk::Command(popup.window, again);
    EXPECT_TRUE(MovedAway(popup.window)) << again;
  }
  // After the deadline (9 s from the suppress, plus the machine's time) the
  // next upkeep tick takes the suppress hooks away...
  ASSERT_TRUE(ToastPopupsSuppressing());
  EXPECT_TRUE(desk::PumpUntil([] {
    ToastPopupUpkeep();
    return !ToastPopupsSuppressing();
  }, 9000 + qvtest::Deadline(4000)));
  // ... and a popup shown again stays where it is.
  desk::Command(popup.window, kPopupReshow);
  desk::PumpFor(qvtest::Deadline(1000));
  EXPECT_EQ(Left(popup.window), 1400);
}

TEST_F(ToastPopupWatch, OnlyThePopupOfTheShellHostIsEverMoved) {
  g_config.NotchHideNative = 1;
  Show(popup, L"ShellExperienceHost.exe", 600);
  Show(other, L"OtherHost.exe", 400);
  desk::PumpFor(qvtest::Deadline(500));
  EXPECT_EQ(appeared, 0);
  SuppressToastPopups();
  desk::Command(popup.window, kPopupReshow);
  desk::Command(other.window, kPopupMoved);
  desk::PumpFor(qvtest::Deadline(1000));
  EXPECT_EQ(Left(popup.window), 1400) << "600 wide: not a toast popup";
  EXPECT_EQ(Left(other.window), 1400) << "the class from another program";
  EXPECT_EQ(appeared, 0);
}

}  // namespace
