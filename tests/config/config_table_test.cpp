/*
 * Checks the option table and the in-memory behaviour of Config, without reading or writing a
 * settings file. BuildOptionTable yields rows that describe an option and point at its field in
 * one given record, so Get and Set act on that record, and it must outlive the table. The first
 * tests fix the order, ranges, texts and defaults of the rows; the later ones cover the list
 * helpers, the reset and the per-display overrides. Since rows are looked up by key alone, keys
 * have to be unique across all sections.
 */
#include <gtest/gtest.h>

#include <set>

#include "config/config.h"
#include "base/strings.h"

namespace {

// Compares the text of the key, with case, and returns null when no row has it. The pointer leads
// into the vector passed in, so that vector must stay alive and unchanged while the result is
// used.
const OptionDesc* FindOption(const std::vector<OptionDesc>& table, const std::wstring& key) {
  for (const OptionDesc& d : table)
    if (key == d.key) return &d;
  return nullptr;
}

// The entries are separated by bars, so "A|B|C" gives 3. The row must have a choices text.
size_t ChoiceCount(const OptionDesc& d) { return SplitString(d.choices, L'|').size(); }

}  // namespace

TEST(ConfigTable, ShapeAndOrder) {
  Config c;
  std::vector<OptionDesc> table = BuildOptionTable(c);
  // This has to be an ASSERT: table[84] below would be out of bounds in a shorter table.
  ASSERT_EQ(table.size(), 85u);
  EXPECT_STREQ(table[0].key, L"StartWithWindows");
  EXPECT_STREQ(table[84].key, L"NotchTint");

  // Sections contiguous and in order, with their sizes.
  const std::vector<std::pair<std::wstring, size_t>> expected = {
      {L"General", 14}, {L"Dock", 23}, {L"Barra de menús", 23}, {L"Notch", 25}};
  // Each change of section starts a new run. A row placed under the wrong section would split a
  // run and add a pair, so the comparison checks order, sizes and contiguity at once. The four
  // sizes add up to 85.
  std::vector<std::pair<std::wstring, size_t>> runs;
  for (const OptionDesc& d : table) {
    if (runs.empty() || runs.back().first != d.section) runs.emplace_back(d.section, 0);
    ++runs.back().second;
  }
  EXPECT_EQ(runs, expected);

  std::set<std::wstring> keys;
  for (const OptionDesc& d : table) EXPECT_TRUE(keys.insert(d.key).second) << d.key;
}

TEST(ConfigTable, RowsAreConsistentAndDefaultsValid) {
  Config c;
  for (const OptionDesc& d : BuildOptionTable(c)) {
    SCOPED_TRACE(d.key);
    ASSERT_NE(d.field, nullptr);
    ASSERT_NE(d.label, nullptr);
    EXPECT_NE(d.label[0], 0);
    switch (d.type) {
      // A toggle has 0 for both limits although its value may be 1. This is why the range check at
      // the end of the loop leaves toggles out.
      case kOptToggle:
        EXPECT_EQ(d.min, 0);
        EXPECT_EQ(d.max, 0);
        EXPECT_EQ(d.step, 0);
        EXPECT_TRUE(d.Get() == 0 || d.Get() == 1);
        break;
      case kOptSlider:
        EXPECT_LT(d.min, d.max);
        EXPECT_GT(d.step, 0);
        ASSERT_NE(d.suffix, nullptr);
        EXPECT_TRUE(std::wstring(d.suffix) == L" px" || std::wstring(d.suffix) == L" ms" ||
                    std::wstring(d.suffix) == L" %" || std::wstring(d.suffix) == L" pt");
        // Steps count from the minimum, not from zero. For IconSize, (48 - 24) % 2 is 0, so the
        // default is a position the slider can reach.
        EXPECT_EQ((d.Get() - d.min) % d.step, 0) << "default off step";
        break;
      case kOptChoice:
        ASSERT_NE(d.choices, nullptr);
        EXPECT_EQ(d.min, 0);
        EXPECT_EQ(d.step, 1);
        // The value of a choice is an index from 0, so three entries need a maximum of 2. Adding
        // an entry to the text means raising max too.
        EXPECT_EQ(static_cast<size_t>(d.max), ChoiceCount(d) - 1);
        break;
      case kOptColour:
        EXPECT_EQ(d.min, 0);
        EXPECT_EQ(d.max, 16777215);
        EXPECT_EQ(d.step, 1);
        break;
      default:
        ADD_FAILURE() << "unknown type";
    }
    if (d.type != kOptChoice) {
      EXPECT_EQ(d.choices, nullptr);
    }
    if (d.type != kOptSlider) {
      EXPECT_EQ(d.suffix, nullptr);
    }
    if (d.type != kOptToggle) {
      EXPECT_GE(d.Get(), d.min);
      EXPECT_LE(d.Get(), d.max);
    }
  }
}

TEST(ConfigTable, ChoiceCountsAndSliderRanges) {
  Config c;
  std::vector<OptionDesc> table = BuildOptionTable(c);
  // The counts are written out here because the consistency test only compares max with the text,
  // and would still pass if an entry and max were changed together.
  const std::pair<const wchar_t*, size_t> choices[] = {
      {L"IntroColor", 8},   {L"IntroSpeed", 3},      {L"IntroTiles", 2},   {L"MissionControlKey", 5},
      {L"Theme", 3},        {L"Accent", 2},          {L"Blur", 3},         {L"MinimizeEffect", 3},
      {L"MiddleClick", 3},  {L"MenuBarStyle", 3},    {L"LogoStyle", 2},    {L"NotchScreens", 3},
      {L"NotchIdle", 6},    {L"NotchSpeed", 3},      {L"NotchEffects", 2}, {L"NotchAlert", 3},
      {L"NotchShotKey", 5}, {L"NotchShotLetter", 26}, {L"NotchVideoKey", 5},
      {L"NotchVideoLetter", 26}, {L"NotchScrollKey", 5}, {L"NotchScrollLetter", 26},
      {L"NotchTint", 6},
  };
  for (const auto& [key, count] : choices) {
    const OptionDesc* d = FindOption(table, key);
    ASSERT_NE(d, nullptr) << key;
    EXPECT_EQ(d->type, kOptChoice) << key;
    EXPECT_EQ(ChoiceCount(*d), count) << key;
  }
  struct Slider {
    const wchar_t* key;
    int min, max, step;
    const wchar_t* suffix;
  } sliders[] = {
      {L"IconSize", 24, 128, 2, L" px"},        {L"MagnifiedSize", 32, 192, 2, L" px"},
      {L"IconSpacing", 0, 32, 1, L" px"},       {L"AutohideDelay", 0, 1500, 50, L" ms"},
      {L"DockMargin", 0, 40, 1, L" px"},        {L"DockOpacity", 0, 200, 5, L" %"},
      {L"GenieDuration", 150, 2000, 50, L" ms"}, {L"MenuBarHeight", 18, 48, 1, L" px"},
      {L"MenuBarTop", 0, 60, 1, L" px"},        {L"MenuBarFontSize", 9, 20, 1, L" pt"},
      {L"MenuBarOpacity", 0, 200, 5, L" %"},    {L"NotchWidth", 300, 600, 10, L" px"},
      {L"NotchTopMargin", 0, 60, 1, L" px"},    {L"NotchDropWidth", 18, 160, 2, L" px"},
      {L"NotchDropTop", 0, 60, 1, L" px"},
  };
  int sliderRows = 0;
  // The comparison adds 0 or 1 per row. Matching the total against the list makes a new slider
  // fail until its range is added above.
  for (const OptionDesc& d : table) sliderRows += d.type == kOptSlider;
  EXPECT_EQ(sliderRows, static_cast<int>(std::size(sliders)));
  for (const Slider& s : sliders) {
    const OptionDesc* d = FindOption(table, s.key);
    ASSERT_NE(d, nullptr) << s.key;
    EXPECT_EQ(d->type, kOptSlider) << s.key;
    EXPECT_EQ(d->min, s.min) << s.key;
    EXPECT_EQ(d->max, s.max) << s.key;
    EXPECT_EQ(d->step, s.step) << s.key;
    EXPECT_STREQ(d->suffix, s.suffix) << s.key;
  }
  EXPECT_STREQ(FindOption(table, L"NotchShotLetter")->choices,
               L"A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z");
  EXPECT_EQ(FindOption(table, L"IntroTileColor")->type, kOptColour);
}

// The code units themselves, so that a wrong source encoding shows here and
// not as garbled Spanish in the settings window.
TEST(ConfigTable, NonAsciiTextIsRightUtf16) {
  Config c;
  std::vector<OptionDesc> table = BuildOptionTable(c);
  // The first two sections take 14 + 23 rows, so index 37 is the first row of the third. Its name
  // has 14 units with ú at index 12; UTF-8 bytes misread as single characters would turn ú into
  // two and give 15.
  const std::wstring section = table[37].section;
  EXPECT_EQ(section.size(), 14u);
  EXPECT_EQ(section[12], 0x00FA);  // ú of "menús"

  const std::wstring intro = FindOption(table, L"ShowIntro")->label;  // "Animación al iniciar"
  EXPECT_EQ(intro.size(), 20u);
  EXPECT_EQ(intro[7], 0x00F3);

  const std::wstring keys = FindOption(table, L"MissionControlKey")->choices;
  // The expected characters are built from their numbers, so these checks do not depend on how
  // this source file is encoded.
  EXPECT_EQ(keys.substr(0, 6), std::wstring(L"Ctrl+") + wchar_t(0x2191));

  const std::wstring idle = FindOption(table, L"NotchIdle")->choices;
  EXPECT_NE(idle.find(std::wstring(L"cada 4") + wchar_t(0x2013) + L"10 min"), std::wstring::npos);

  const std::wstring alert = FindOption(table, L"NotchAlert")->label;
  EXPECT_NE(alert.find(wchar_t(0x2605)), std::wstring::npos);

  const std::wstring chords = FindOption(table, L"NotchShotKey")->choices;
  EXPECT_EQ(SplitString(chords, L'|')[1], std::wstring(L"Ctrl+May") + wchar_t(0x00FA) + L"s");
}

TEST(ConfigTable, FieldsBindToTheirOwnRecord) {
  Config original;
  Config copy = original;
  std::vector<OptionDesc> table = BuildOptionTable(copy);
  const OptionDesc* size = FindOption(table, L"IconSize");
  const OptionDesc* hide = FindOption(table, L"Autohide");
  size->Set(64);
  // A toggle stores any non-zero value as 1, so 7 must come back as 1. The original is checked as
  // well, to show that the rows write only to the copy.
  hide->Set(7);
  EXPECT_EQ(copy.IconSize, 64);
  EXPECT_EQ(copy.Autohide, 1);
  EXPECT_EQ(original.IconSize, 48);
  EXPECT_EQ(original.Autohide, 0);
  // Every field pointer lies inside the record it was built for.
  const char* lo = reinterpret_cast<const char*>(&copy);
  const char* hi = lo + sizeof(Config);
  for (const OptionDesc& d : table) {
    // Addresses are compared as bytes against the extent of the record. A row that still pointed
    // into another Config would fall outside it.
    const char* f = static_cast<const char*>(d.field);
    EXPECT_TRUE(f >= lo && f < hi) << d.key;
  }
  // Set clamps like loading does.
  size->Set(1000);
  EXPECT_EQ(copy.IconSize, 128);
  size->Set(-5);
  EXPECT_EQ(copy.IconSize, 24);
}

TEST(ConfigTable, Defaults) {
  Config c;
  EXPECT_EQ(c.IconSize, 48);
  EXPECT_EQ(c.MagnifiedSize, 80);
  EXPECT_EQ(c.NotchIdle, 2);
  EXPECT_EQ(c.LogoStyle, 1);
  EXPECT_EQ(c.Blur, 1);
  EXPECT_EQ(c.NotchSpeed, 1);
  EXPECT_EQ(c.IntroTileColor, 0x0078D4);
  EXPECT_EQ(c.NotchVideoLetter, 21);
  EXPECT_EQ(c.NotchScrollLetter, 18);
  EXPECT_EQ(c.MenuExclude, L"gitextensions.exe");
  EXPECT_EQ(c.TrayBypass, L"gitextensions.exe");
  // -1 differs from the values 0 to 3 that the tests store here, and loading without a file gives
  // it too.
  EXPECT_EQ(c.TaskbarState, -1);
  EXPECT_EQ(c.MinAnimate, -1);
  EXPECT_TRUE(c.Pinned.empty());
  EXPECT_TRUE(c.Icons.empty());
  EXPECT_TRUE(c.ScreenSets.empty());
  EXPECT_EQ(c.ScreenSetCount, 0);
  // Toggles take one byte and sizes four. Code that goes through the untyped field pointer must
  // use the width that fits the row, or it would touch neighbouring fields.
  static_assert(sizeof(c.Autohide) == 1 && sizeof(c.IconSize) == 4);
}

TEST(ConfigTable, PerScreenKeys) {
  Config c;
  int perScreen = 0;
  for (const OptionDesc& d : BuildOptionTable(c)) perScreen += Config::IsPerScreenKey(d.key);
  EXPECT_EQ(perScreen, 21);
  EXPECT_TRUE(Config::IsPerScreenKey(L"NotchDropTop"));
  // The match is exact: a different case or a trailing space makes the key unknown. LegacyKey
  // returns an empty text for a key that has no former spelling.
  EXPECT_FALSE(Config::IsPerScreenKey(L"iconsize"));
  EXPECT_FALSE(Config::IsPerScreenKey(L"IconSize "));
  EXPECT_FALSE(Config::IsPerScreenKey(L"Theme"));
  EXPECT_EQ(Config::LegacyKey(L"NotchWidth"), L"NochWidth");
  EXPECT_EQ(Config::LegacyKey(L"IconSize"), L"");
}

TEST(ConfigLists, ResetKeepsPinsAndState) {
  Config c;
  c.IconSize = 100;
  c.FontFamily = L"Segoe";
  c.TrayHidden = L"a|*";
  c.Pinned.push_back({L"t", L"", L"", L"", L"n"});
  c.Icons.emplace_back(L"exe:x", L"y.png");
  c.ScreenSets[L"MON:a"][L"IconSize"] = 30;
  c.ScreenSetCount = 2;
  c.TaskbarState = 3;
  c.MinAnimate = 1;
  // Options, texts, icons and display sets go back to their defaults. Pins, TaskbarState and
  // MinAnimate are kept, so a new field needs a decision on which group it belongs to.
  c.ResetToDefaults();
  EXPECT_EQ(c.IconSize, 48);
  EXPECT_EQ(c.FontFamily, L"");
  EXPECT_EQ(c.TrayHidden, L"");
  EXPECT_EQ(c.Pinned.size(), 1u);
  EXPECT_TRUE(c.Icons.empty());
  EXPECT_TRUE(c.ScreenSets.empty());
  EXPECT_EQ(c.ScreenSetCount, 0);
  EXPECT_EQ(c.TaskbarState, 3);
  EXPECT_EQ(c.MinAnimate, 1);
}

TEST(ConfigLists, IconOverrides) {
  Config c;
  c.SetIconOverride(L"exe:a", L"1.png");
  c.SetIconOverride(L"exe:b", L"2.png");
  // Setting a key again removes the old entry and appends the new one, so exe:b moves to index 0
  // and the list does not grow.
  c.SetIconOverride(L"exe:a", L"3.png");
  ASSERT_EQ(c.Icons.size(), 2u);
  EXPECT_EQ(c.Icons[0].first, L"exe:b");
  EXPECT_EQ(c.IconOverride(L"exe:a"), L"3.png");
  EXPECT_EQ(c.IconOverride(L"EXE:A"), L"");
  // An empty path removes the override. The lookup also returns an empty text for a missing key,
  // so the size is what shows that the entry is gone.
  c.SetIconOverride(L"exe:a", L"");
  EXPECT_EQ(c.IconOverride(L"exe:a"), L"");
  EXPECT_EQ(c.Icons.size(), 1u);
}

TEST(ConfigLists, ProgramLists) {
  Config c;
  c.TrayBypass = L" bar.exe ;;foo.exe";
  // Only the file name counts, in lower case, so the folder does not matter. Changing the list
  // also tidies it: spaces and empty entries go, and foo.exe, already present, is not added twice.
  c.SetTrayBypass(L"C:\\Apps\\FOO.EXE", true);
  EXPECT_EQ(c.TrayBypass, L"bar.exe;foo.exe");
  EXPECT_TRUE(c.IsTrayBypassed(L"D:\\other\\Foo.exe"));
  c.SetTrayBypass(L"C:\\Apps\\FOO.EXE", false);
  EXPECT_EQ(c.TrayBypass, L"bar.exe");
  EXPECT_FALSE(c.IsTrayBypassed(L"C:\\Apps\\FOO.EXE"));
  c.SetTrayBypass(L"C:\\dir\\", true);  // no file name: nothing happens
  EXPECT_EQ(c.TrayBypass, L"bar.exe");

  EXPECT_TRUE(c.IsMenuExcluded(L"C:\\Git\\GitExtensions.exe"));
  EXPECT_FALSE(c.IsMenuExcluded(L""));
  c.SetMenuExclude(L"x\\Word.exe", true);
  EXPECT_EQ(c.MenuExclude, L"gitextensions.exe;word.exe");
  c.MenuExclude.clear();
  // Adding to an empty list must not leave a separator in front of the name.
  c.SetMenuExclude(L"Word.exe", true);
  EXPECT_EQ(c.MenuExclude, L"word.exe");
}

TEST(ConfigLists, TrayHidden) {
  Config c;
  // An icon with a plain number is hidden through the entry "app.exe|*", which covers each
  // numbered icon of that program, so 12 is hidden as well as 7. An icon with a GUID is stored and
  // matched by itself and is not covered by the star.
  c.SetTrayHidden(L"app.exe|7", true);
  EXPECT_EQ(c.TrayHidden, L"app.exe|*");
  EXPECT_TRUE(c.IsTrayHidden(L"app.exe|7"));
  EXPECT_TRUE(c.IsTrayHidden(L"app.exe|12"));
  EXPECT_FALSE(c.IsTrayHidden(L"app.exe|{0A1B}"));
  EXPECT_FALSE(c.IsTrayHidden(L"other.exe|7"));
  EXPECT_FALSE(c.IsTrayHidden(L""));
  c.SetTrayHidden(L"app.exe|{0A1B}", true);
  EXPECT_EQ(c.TrayHidden, L"app.exe|*;app.exe|{0A1B}");
  EXPECT_TRUE(c.IsTrayHidden(L"app.exe|{0A1B}"));
  EXPECT_FALSE(c.IsTrayHidden(L"app.exe|{FFFF}"));
  // Showing one icon of the program shows all its non-GUID icons, keeps the
  // GUID one hidden.
  c.SetTrayHidden(L"app.exe|12", false);
  EXPECT_EQ(c.TrayHidden, L"app.exe|{0A1B}");
  c.TrayHidden = L";x.exe|1;;app.exe|{0A1B};";
  // Removing an entry also drops the empty ones around it. The numbered entry x.exe|1 stays as
  // written and is not turned into a star.
  c.SetTrayHidden(L"app.exe|{0A1B}", false);
  EXPECT_EQ(c.TrayHidden, L"x.exe|1");
}

TEST(ConfigDisplay, ForDisplayAppliesClampedOverrides) {
  Config global;
  global.IconSize = 64;
  global.MagnifiedSize = 96;
  // Overrides may hold out-of-range values, since clamping happens when they are applied. IconSize
  // 500 becomes 128 first, and only then can MagnifiedSize 40 be raised to it; comparing with the
  // global 64 would give the wrong result.
  global.ScreenSets[L"MON:A"] = {{L"IconSize", 500}, {L"Autohide", 7}, {L"MagnifiedSize", 40}};
  global.ScreenSets[L"MON:B"] = {{L"NotchWidth", -4}};
  global.ScreenSetCount = 2;

  Config a = Config::ForDisplay(global, L"MON:A");
  EXPECT_EQ(a.IconSize, 128);
  EXPECT_EQ(a.Autohide, 1);
  EXPECT_EQ(a.MagnifiedSize, 128);  // raised to the effective icon size
  EXPECT_EQ(a.ScreenSetCount, 2);
  EXPECT_EQ(a.ScreenSets.size(), 2u);

  Config b = Config::ForDisplay(global, L"MON:B");
  EXPECT_EQ(b.NotchWidth, 300);
  EXPECT_EQ(b.IconSize, 64);

  // An id without a set yields the global values. The last check shows that ForDisplay works on a
  // copy and leaves the global record as it was.
  Config none = Config::ForDisplay(global, L"MON:C");
  EXPECT_EQ(none.IconSize, 64);
  EXPECT_EQ(none.MagnifiedSize, 96);
  EXPECT_EQ(global.IconSize, 64);
}
