// The real shell with the service's stand-in: the menu bar's temperature item
// turns red for a hot core, shows its tip, and goes back to no reading when
// the service stops or its text is stale.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "support/screen_grab.h"
#include "support/test_support.h"
#include "temps_fixture.h"

namespace {

struct RedArea {
  int count = 0;
  RECT box{LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
};

// The hot colour (255, 59, 48) on the screen inside rect.
RedArea FindRed(const RECT& rect) {
  RedArea out;
  const std::vector<uint32_t> px = qvtest::GrabScreen(rect);
  if (px.empty()) return out;
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p = px[y * w + x];
      int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (std::abs(r - 255) <= 3 && std::abs(g - 59) <= 3 && std::abs(b - 48) <= 3) {
        ++out.count;
        out.box.left = std::min<LONG>(out.box.left, rect.left + x);
        out.box.top = std::min<LONG>(out.box.top, rect.top + y);
        out.box.right = std::max<LONG>(out.box.right, rect.left + x + 1);
        out.box.bottom = std::max<LONG>(out.box.bottom, rect.top + y + 1);
      }
    }
  return out;
}

struct TempsBar : temps_test::TempsWine {
  std::wstring settings;
  bool hadSettings = false;
  std::string savedSettings;
  void SetUp() override {
    TempsWine::SetUp();
    qvtest::KillAllQuorvane();
    settings = Config::SettingsPath();
    hadSettings = qvtest::FileExists(settings);
    if (hadSettings) savedSettings = qvtest::ReadFileBytes(settings);
    qvtest::WriteFileBytes(settings, std::string("\xFF\xFE", 2));
    WritePrivateProfileStringW(L"General", L"ShowIntro", L"0", settings.c_str());
  }
  void TearDown() override {
    qvtest::KillAllQuorvane();
    if (hadSettings)
      qvtest::WriteFileBytes(settings, savedSettings);
    else
      DeleteFileW(settings.c_str());
    TempsWine::TearDown();
  }

  // Starts the shell; the rectangle of its first menu bar, or none.
  bool StartShell(std::unique_ptr<qvtest::Process>& shell, RECT& rect) {
    std::wstring exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    shell = std::make_unique<qvtest::Process>(qvtest::Start(exe, L"--no-watchdog"));
    DWORD pid = shell->pid;
    EXPECT_TRUE(qvtest::WaitFor([&] { return qvtest::FindWindowOf(L"Quorvane.Main", pid) != nullptr; }, qvtest::kStartMs));
    HWND bar = nullptr;
    qvtest::WaitFor([&] { return (bar = qvtest::FindWindowOf(L"Quorvane.MenuBar", pid)) != nullptr; }, qvtest::kStartMs);
    if (bar) GetWindowRect(bar, &rect);
    return bar != nullptr;
  }
};

long Sc(const std::wstring& args) { return qvtest::Run(L"C:\\windows\\system32\\sc.exe", args, 30000); }

TEST_F(TempsBar, HotCoreShowsRedUntilTheReadingGoes) {
  auto writer = Writer("C|Core #1|45.0\nC|Core #2|95.0\nG|GPU|51.0\n");
  std::unique_ptr<qvtest::Process> shell;
  RECT rect{};
  if (!StartShell(shell, rect)) FAIL() << "the menu bar shows no window";

  RedArea red;
  // The shell's first reading, painted on a bar that has just started.
  ASSERT_TRUE(qvtest::WaitFor([&] { return (red = FindRed(rect)).count >= 5; }, qvtest::kStartMs))
      << "no red temperature on the bar";
  // Hovered, the item shows its tip.
  SetCursorPos((red.box.left + red.box.right) / 2, (red.box.top + red.box.bottom) / 2);
  EXPECT_TRUE(qvtest::WaitFor([&] {
    HWND tip = qvtest::FindWindowOf(L"Quorvane.Tip", shell->pid);
    return tip && IsWindowVisible(tip);
  }, 5000));
  SetCursorPos(rect.right - 5, rect.bottom + 200);

  // The writer ended: the mapping goes with it, and so does the reading.
  writer.reset();
  EXPECT_TRUE(qvtest::WaitFor([&] { return FindRed(rect).count == 0; }, 10000));

  // A text 20 s old is no reading either.
  writer = Writer("C|Core #1|45.0\nC|Core #2|95.0\n", L"--age 20");
  // Never red through two rounds of the shell's 3 s period.
  EXPECT_FALSE(qvtest::WaitFor([&] { return FindRed(rect).count != 0; }, 7000));
  EXPECT_EQ(FindRed(rect).count, 0);
}

TEST_F(TempsBar, ReadingsOfTheRegisteredService) {
  std::wstring lines = LinesFile("C|Core #1|45.0\nC|Core #2|95.0\n");
  Sc(L"delete QuorvaneSensors");
  std::wstring bin = L"\"\\\"" + Tools() + L"\\\" temps-service \\\"" + lines + L"\\\"\"";
  ASSERT_EQ(Sc(L"create QuorvaneSensors binPath= " + bin + L" start= demand"), 0);
  ASSERT_EQ(Sc(L"start QuorvaneSensors"), 0);
  std::unique_ptr<qvtest::Process> shell;
  RECT rect{};
  bool haveBar = StartShell(shell, rect);
  if (haveBar) {
    EXPECT_TRUE(qvtest::WaitFor([&] { return FindRed(rect).count >= 5; }, qvtest::kStartMs));
  }
  Sc(L"stop QuorvaneSensors");
  Sc(L"delete QuorvaneSensors");
  if (!haveBar) FAIL() << "the menu bar shows no window";
  // Gone within a round of the shell's 3 s period.
  EXPECT_TRUE(qvtest::WaitFor([&] { return FindRed(rect).count == 0; }, 6000));
}

}  // namespace
