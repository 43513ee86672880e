// The one rule for an application's menu titles: what is read, what is asked
// of UI Automation, what is taken from its answer and what the bar shows.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "menubar/menus/app_titles.h"

namespace {

using Source = AppTitleSource;

// Keeps just the texts, so a title list compares directly with a list of strings. The drop-down,
// position and window-menu flag are lost here; TitlesKeepWhatOpensThem checks those.
std::vector<std::wstring> Texts(const std::vector<AppTitle>& titles) {
  std::vector<std::wstring> out;
  for (const AppTitle& t : titles) out.push_back(t.text);
  return out;
}

// The fallback titles in bar order. Lists are compared whole, so a changed order, count or accent
// fails the cases that expect them.
const std::vector<std::wstring> kStandard = {L"Archivo", L"Edición", L"Visualización", L"Ventana", L"Ayuda"};

TEST(ChooseAppTitles, Cases) {
  // Filled by position: five facts, the Win32 and UI Automation titles held, the expected source
  // and titles, then three flags. takeUia does not follow askUia: without a reader the flags are
  // true, false, true, so nobody is asked yet an answer would still be taken.
  struct Case {
    const char* name;
    bool target, show, standard, excluded, reader;
    std::vector<std::wstring> win32, uia;
    Source source;
    std::vector<std::wstring> titles;
    bool readWin32, askUia, takeUia;
  } cases[] = {
      {"no window: nothing read, asked, taken or shown", false, true, true, false, true, {}, {}, Source::None, {},
       false, false, false},
      {"no window, even with titles held", false, true, true, false, true, {L"File"}, {L"Uno"}, Source::None, {},
       false, false, false},
      {"a window before its menu is read", true, true, true, false, true, {}, {}, Source::Standard, kStandard, true,
       true, true},
      {"Win32 titles are shown and nothing is asked", true, true, true, false, true, {L"File", L"Edit"}, {},
       Source::Win32, {L"File", L"Edit"}, true, false, false},
      {"no Win32 titles: UI Automation is asked", true, true, false, false, true, {}, {}, Source::None, {}, true,
       true, true},
      {"without a reader nobody is asked", true, true, true, false, false, {}, {}, Source::Standard, kStandard, true,
       false, true},
      {"UI Automation's titles replace the standard ones", true, true, true, false, true, {}, {L"Uno", L"Dos"},
       Source::Uia, {L"Uno", L"Dos"}, true, true, true},
      {"Win32 titles win over UI Automation's", true, true, true, false, true, {L"File"}, {L"Uno"}, Source::Win32,
       {L"File"}, true, false, false},
      {"an excluded application is not read nor asked about", true, true, true, true, true, {}, {},
       Source::Standard, kStandard, false, false, true},
      {"an excluded application without standard menus shows none", true, true, false, true, true, {}, {},
       Source::None, {}, false, false, true},
      {"application menus off: nothing read, asked, taken, no standard menus", true, false, true, false, true, {},
       {}, Source::None, {}, false, false, false},
  };
  for (const Case& c : cases) {
    // The cases share the same checks, so the trace adds the case name to a failure.
    SCOPED_TRACE(c.name);
    AppTitleFacts f;
    f.target = c.target;
    f.showAppMenus = c.show;
    f.standardMenus = c.standard;
    f.excluded = c.excluded;
    f.uiaReader = c.reader;
    // The index serves as position and the drop-down is null, because this test compares texts
    // only.
    for (size_t i = 0; i < c.win32.size(); ++i) f.win32.push_back({c.win32[i], nullptr, static_cast<int32_t>(i)});
    f.uia = c.uia;
    const AppTitleChoice choice = ChooseAppTitles(f);
    EXPECT_EQ(choice.source, c.source);
    EXPECT_EQ(Texts(choice.titles), c.titles);
    EXPECT_EQ(choice.readWin32, c.readWin32);
    EXPECT_EQ(choice.askUia, c.askUia);
    EXPECT_EQ(choice.takeUia, c.takeUia);
  }
}

TEST(ChooseAppTitles, TitlesKeepWhatOpensThem) {
  // showAppMenus is not set, so its default must be on: with it off, the table above expects no
  // titles. The same facts serve three rounds. Clearing win32 lets UI Automation's titles through,
  // and clearing uia then leaves the standard ones.
  AppTitleFacts f;
  f.target = true;
  f.standardMenus = true;
  // Win32 titles keep their drop-down and place in the window's menu bar.
  const HMENU menu = reinterpret_cast<HMENU>(0x4321);
  // A lone title at position 2 shows that the position is carried over; renumbering would give 0.
  f.win32 = {{L"Datei", menu, 2}};
  AppTitleChoice choice = ChooseAppTitles(f);
  ASSERT_EQ(choice.titles.size(), 1u);
  EXPECT_EQ(choice.titles[0].menu, menu);
  EXPECT_EQ(choice.titles[0].position, 2);
  EXPECT_FALSE(choice.titles[0].windowMenu);
  // UI Automation's titles are numbered in order, with no drop-down.
  f.win32.clear();
  f.uia = {L"Uno", L"Dos", L"Tres"};
  choice = ChooseAppTitles(f);
  ASSERT_EQ(choice.titles.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(choice.titles[i].position, i);
    EXPECT_EQ(choice.titles[i].menu, nullptr);
    EXPECT_FALSE(choice.titles[i].windowMenu);
  }
  // The standard titles carry their menu numbers; Ventana is the window menu.
  f.uia.clear();
  choice = ChooseAppTitles(f);
  ASSERT_EQ(choice.titles.size(), 5u);
  // Ventana has number 0 just as Archivo does, so the position alone cannot tell them apart;
  // windowMenu does. Ayuda stands fifth in the bar but carries 3.
  const int32_t numbers[] = {0, 1, 2, 0, 3};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(choice.titles[i].position, numbers[i]) << i;
    EXPECT_EQ(choice.titles[i].windowMenu, i == 3) << i;
  }
  EXPECT_EQ(choice.titles[3].text, kWindowMenuTitle);
}

}  // namespace
