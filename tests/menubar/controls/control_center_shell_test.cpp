// The control centre in the real Quorvane.exe: the bar's button opens the
// panel under it, "No molestar" switches Windows' toasts off and back on
// through the registry and the settings file, and Esc closes the panel.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "base/util.h"
#include "config/config.h"
#include "gfx/gfx.h"
#include "menubar/controls/controls.h"
#include "menubar/menubar_layout.h"
#include "support/gfx_fixture.h"
#include "support/shell_run.h"
#include "support/test_support.h"

using namespace qvtest;

namespace {

// One registry value under HKEY_CURRENT_USER, remembered and put back.
struct SavedDword {
  const wchar_t* key;
  const wchar_t* name;
  bool had = false;
  DWORD value = 0;
  SavedDword(const wchar_t* k, const wchar_t* n) : key(k), name(n) { had = Read(value); }
  bool Read(DWORD& v) const {
    DWORD size = sizeof(v);
    return RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &v, &size) == ERROR_SUCCESS;
  }
  void Clear() const { RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name); }
  void Restore() const {
    Clear();
    if (had) Dnd::WriteDword(key, name, value);
  }
};

struct ControlCenterE2E : ShellRunTest {
  ControlCenterE2E() : ShellRunTest(L"control-center-shell") {}
  SavedDword toasts{Dnd::kNotificationsKey, Dnd::kToastsValue};
  SavedDword prev{Dnd::kDndKey, Dnd::kPrevValue};

  void SetUp() override {
    ShellRunTest::SetUp();  // the defaults: logging on, do-not-disturb off
    toasts.Clear();
    RegDeleteKeyW(HKEY_CURRENT_USER, Dnd::kDndKey);
  }
  void TearDown() override {
    ShellRunTest::TearDown();
    toasts.Restore();
    RegDeleteKeyW(HKEY_CURRENT_USER, Dnd::kDndKey);
    prev.Restore();
  }
};

// The middle of the control-centre button at scale 1 with the default
// options: 30 px left of the clock, whose slot is its bold text plus 9 px
// each side, ending 8 px from the right edge. The clock's digits are all
// of one width, so a minute passing does not move the button.
POINT ControlCenterButton() {
  const Config defaults;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  ClockOptions o;
  o.weekday = defaults.ClockWeekday != 0;
  o.date = defaults.ClockDate != 0;
  o.seconds = defaults.ClockSeconds != 0;
  o.h24 = defaults.Clock24h != 0;
  const std::wstring text = ClockTextAt(now, o);
  Gfx& g = Gfx::Get();
  const float clock = 18 + g.MeasureText(text, g.TextFormat(static_cast<float>(defaults.MenuBarFontSize), 700)).width;
  return {static_cast<LONG>(1912 - clock - 15), 12};
}

TEST_F(ControlCenterE2E, TheButtonOpensThePanelAndDoNotDisturbReachesTheRegistry) {
  ASSERT_TRUE(EnsureGfx());
  Process shell = Start(exe, L"--no-watchdog");
  HWND bar = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (bar = FindWindowOf(L"Quorvane.MenuBar", shell.pid)) != nullptr; }, kStartMs));
  ASSERT_TRUE(WaitFor([&] { return BarWhole(bar); }, kStartMs));
  const POINT button = ControlCenterButton();
  // A whole region is not yet a bar that takes clicks: wait until Wine finds
  // the bar under the button.
  ASSERT_TRUE(WaitFor([&] { return WindowFromPoint(button) == bar; }, kStartMs));
  ClickAt(button);

  HWND panel = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    panel = FindWindowOf(L"Quorvane.ControlCenter", shell.pid);
    return panel && IsWindowVisible(panel) && LogCount("control center: shown (18 items)") == 1;
  }, kStartMs)) << LogText();
  const std::string log = LogText();
  const size_t at = log.find("control center: open anchor=");
  ASSERT_NE(at, std::string::npos) << log;
  long l = 0, t = 0, r = 0, b = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + at, "control center: open anchor=%ld,%ld,%ld,%ld monitor=", &l, &t, &r, &b),
            4);
  EXPECT_LE(l, button.x);
  EXPECT_GT(r, button.x);
  EXPECT_EQ(r - l, 30);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(b, 24);
  RECT pr{};
  GetWindowRect(panel, &pr);
  EXPECT_EQ(pr.left, r + 40 - 320);
  EXPECT_EQ(pr.top, b + 5);
  EXPECT_EQ(pr.right - pr.left, 320);
  EXPECT_EQ(pr.bottom - pr.top, 416);

  // "No molestar" at (200, 160) of the panel: toasts off, the old value kept.
  const POINT dnd{pr.left + 200, pr.top + 160};
  ASSERT_TRUE(WaitFor([&] { return WindowFromPoint(dnd) == panel; }, kStartMs));
  const size_t offs = LogCount("do not disturb: off");  // the start's first apply
  ClickAt(dnd);
  DWORD v = 99;
  EXPECT_TRUE(WaitFor([&] { return toasts.Read(v) && v == 0; }, 10000)) << v;
  EXPECT_TRUE(prev.Read(v));
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(GetPrivateProfileIntW(L"Notch", L"DoNotDisturb", -1, settings.c_str()), 1);
  EXPECT_TRUE(WaitFor([&] { return LogCount("do not disturb: on") == 1; }, 5000)) << LogText();
  EXPECT_TRUE(IsWindowVisible(panel));

  // Again: Windows' value back, the saved copy gone, the option off.
  ClickAt(dnd);
  EXPECT_TRUE(WaitFor([&] { return toasts.Read(v) && v == 1; }, 10000)) << v;
  EXPECT_FALSE(prev.Read(v));
  EXPECT_EQ(GetPrivateProfileIntW(L"Notch", L"DoNotDisturb", -1, settings.c_str()), 0);
  EXPECT_TRUE(WaitFor([&] { return LogCount("do not disturb: off") == offs + 1; }, 5000)) << LogText();

  EXPECT_TRUE(HoldUntil(VK_ESCAPE, [&] { return !IsWindowVisible(panel); }, 5000));
  EXPECT_TRUE(WaitFor([&] { return LogCount("control center: hide") == 1; }, 5000)) << LogText();
}

}  // namespace
