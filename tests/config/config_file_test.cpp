// settings.ini through the real profile functions, on files in a temporary
// folder (and, in one fixture, on the real data folder, saved and restored).
#include <gtest/gtest.h>

#include <windows.h>

#include "config/config.h"
#include "base/ini_file.h"
#include "base/strings.h"
#include "support/test_support.h"

namespace {

// UTF-16LE with a byte-order mark, as our own files are written.
std::string Utf16File(const std::wstring& text) {
  // The mark FF FE is written by hand, and each UTF-16 code unit then goes out low byte first: ó
  // (U+00F3) becomes F3 00. The zero bytes survive because push_back adds them to a std::string,
  // which keeps its own length.
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  return bytes;
}

// Each test gets a new folder of its own, and settings.ini is only named here, not created. A test
// that does not call Write therefore starts in the state of a first start.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qvtest::NewTempDir(L"settings");
    path = dir + L"\\settings.ini";
  }
  void TearDown() override { qvtest::RemoveTree(dir); }
  void Write(const std::wstring& text) { qvtest::WriteFileBytes(path, Utf16File(text)); }
  // Returns a new record each time, so a value seen after Loaded() comes from the file or from the
  // defaults and not from an earlier record. The display count selects which [Monitor@N ...]
  // sections are read.
  Config Loaded(int monitors = 1) {
    Config c;
    c.Load(path, monitors);
    return c;
  }
  std::wstring dir, path;
};

}  // namespace

TEST_F(SettingsFile, NoFileGivesDefaultsAndFourPins) {
  Config c = Loaded();
  EXPECT_FALSE(qvtest::FileExists(path));  // loading never creates the file
  Config defaults;
  // The rows point into the records they were built from, so equal indexes compare the same option
  // in both. The bound 85 must follow the table size that ConfigTable.ShapeAndOrder checks.
  for (size_t i = 0; i < 85; ++i)
    EXPECT_EQ(BuildOptionTable(c)[i].Get(), BuildOptionTable(defaults)[i].Get()) << i;
  EXPECT_EQ(c.MenuExclude, L"gitextensions.exe");
  EXPECT_EQ(c.TaskbarState, -1);

  wchar_t win[MAX_PATH] = {};
  GetWindowsDirectoryW(win, MAX_PATH);
  ASSERT_EQ(c.Pinned.size(), 4u);
  EXPECT_EQ(c.Pinned[0].target, std::wstring(win) + L"\\explorer.exe");
  // The exe and aumid fields hold lower-case text, while target keeps the case it was given, as
  // with MSEdge and msedge below.
  EXPECT_EQ(c.Pinned[0].exe, ToLower(std::wstring(win) + L"\\explorer.exe"));
  EXPECT_EQ(c.Pinned[0].name, L"Explorador de archivos");
  EXPECT_EQ(c.Pinned[1].target, L"shell:AppsFolder\\MSEdge");
  EXPECT_EQ(c.Pinned[1].aumid, L"msedge");
  EXPECT_EQ(c.Pinned[2].target, std::wstring(win) + L"\\System32\\notepad.exe");
  EXPECT_EQ(c.Pinned[2].name, L"Bloc de notas");
  EXPECT_EQ(c.Pinned[3].aumid,
            L"windows.immersivecontrolpanel_cw5n1h2txyewy!microsoft.windows.immersivecontrolpanel");
  EXPECT_EQ(c.Pinned[3].target, L"shell:AppsFolder\\" + c.Pinned[3].aumid);
  EXPECT_EQ(c.Pinned[3].name, L"Configuración");
}

// The default pins depend on the file being absent, not on the section being absent. If a missing
// [Pinned] brought the defaults back, this file would load with four pins and not with none.
TEST_F(SettingsFile, ExistingFileWithoutPinnedSectionHasNoPins) {
  Write(L"[Dock]\r\nIconSize=50\r\n");
  Config c = Loaded();
  EXPECT_TRUE(c.Pinned.empty());
  EXPECT_EQ(c.IconSize, 50);
}

TEST_F(SettingsFile, ValuesAreClampedNeverRejected) {
  // An out-of-range number moves to the nearest limit: 300 gives 128. Text that is no number ends
  // at the minimum 24, not at the default 48. MagnifiedSize=40 is within its own range of 32 to
  // 192 but is raised to the IconSize of 64. 33554432 is 0x2000000, so clamping gives 0xFFFFFF
  // where masking to 24 bits would give 0. NochWidth is a former spelling that counts only when
  // NotchWidth is absent, and it is clamped to the same 300 to 600.
  struct Case {
    const wchar_t* text;
    const wchar_t* key;
    int expected;
  } cases[] = {
      {L"[Dock]\r\nIconSize=300\r\n", L"IconSize", 128},
      {L"[Dock]\r\nIconSize=abc\r\n", L"IconSize", 24},
      {L"[Dock]\r\nIconSize=64\r\nMagnifiedSize=40\r\n", L"MagnifiedSize", 64},
      {L"[Dock]\r\nAutohide=5\r\n", L"Autohide", 1},
      {L"[Dock]\r\nAutohide=0\r\n", L"Autohide", 0},
      {L"[Notch]\r\nNotchIdle=-3\r\n", L"NotchIdle", 0},
      {L"[General]\r\nIntroTileColor=-1\r\n", L"IntroTileColor", 0},
      {L"[General]\r\nIntroTileColor=33554432\r\n", L"IntroTileColor", 16777215},
      {L"[Barra de menús]\r\nMenuBarHeight=30\r\n", L"MenuBarHeight", 30},
      {L"[Noch]\r\nNochWidth=500\r\n", L"NotchWidth", 500},
      {L"[Noch]\r\nNochWidth=500\r\n[Notch]\r\nNotchWidth=350\r\n", L"NotchWidth", 350},
      {L"[Noch]\r\nNochWidth=900\r\n", L"NotchWidth", 600},
      // A key in the wrong section is not read.
      {L"[General]\r\nIconSize=100\r\n", L"IconSize", 48},
  };
  for (const Case& k : cases) {
    Write(k.text);
    Config c = Loaded();
    // No case expects -999, so a key that matches no row in the table fails here and does not pass
    // by chance.
    int got = -999;
    for (const OptionDesc& d : BuildOptionTable(c))
      if (std::wstring(d.key) == k.key) got = d.Get();
    EXPECT_EQ(got, k.expected) << k.text;
  }
}

TEST_F(SettingsFile, PinnedItemsAreReadAndRepaired) {
  // The fields of an item are target, args, exe, aumid and name, separated by bars. Count asks for
  // 250 but loading stops at 200, so index 199 is the last one kept.
  std::wstring text = L"[Pinned]\r\nCount=250\r\n";
  for (int i = 0; i < 250; ++i)
    text += L"Item" + std::to_wstring(i) + L"=C:\\p" + std::to_wstring(i) + L".exe||C:\\P" +
            std::to_wstring(i) + L".EXE||App " + std::to_wstring(i) + L"\r\n";
  Write(text);
  Config many = Loaded();
  ASSERT_EQ(many.Pinned.size(), 200u);
  EXPECT_EQ(many.Pinned[199].name, L"App 199");
  EXPECT_EQ(many.Pinned[0].exe, L"c:\\p0.exe");

  // Item0 has more than five pieces and the surplus is dropped. Item1 has only four and Item2 has
  // no target, so both are skipped. Item3 names the frame host, matched without regard to case,
  // and has an aumid, so it is turned into an AppsFolder entry. Item4 names the same host but has
  // no aumid to build from and stays as it is.
  Write(L"[Pinned]\r\nCount=6\r\n"
        L"Item0=a.exe|x|A.EXE|AUMID.X|First|extra|more\r\n"
        L"Item1=four|pieces|only|here\r\n"
        L"Item2=|args|exe|aumid|empty target\r\n"
        L"Item3=C:\\Windows\\System32\\ApplicationFrameHost.EXE||c:\\x.exe|Microsoft.App!Main|Frame\r\n"
        L"Item4=C:\\Windows\\System32\\ApplicationFrameHost.exe||c:\\x.exe||No aumid\r\n"
        L"Item5=shell:AppsFolder\\X|||x|Last\r\n");
  Config c = Loaded();
  // Skipped items leave no gap: Item0, Item3, Item4 and Item5 end up at indexes 0 to 3.
  ASSERT_EQ(c.Pinned.size(), 4u);
  EXPECT_EQ(c.Pinned[0].target, L"a.exe");
  EXPECT_EQ(c.Pinned[0].args, L"x");
  EXPECT_EQ(c.Pinned[0].exe, L"a.exe");
  EXPECT_EQ(c.Pinned[0].aumid, L"aumid.x");
  EXPECT_EQ(c.Pinned[0].name, L"First");
  // The new target is built from the lower-cased aumid, and exe is emptied, so c:\x.exe from the
  // file is gone.
  EXPECT_EQ(c.Pinned[1].target, L"shell:AppsFolder\\microsoft.app!main");
  EXPECT_EQ(c.Pinned[1].exe, L"");
  EXPECT_EQ(c.Pinned[2].target, L"C:\\Windows\\System32\\ApplicationFrameHost.exe");
  EXPECT_EQ(c.Pinned[2].exe, L"c:\\x.exe");
  EXPECT_EQ(c.Pinned[3].name, L"Last");
}

TEST_F(SettingsFile, IconItems) {
  // Only the first bar separates key from path, which is why Item3 keeps "C:\i|d.png" whole. An
  // item with an empty key, an empty path or no bar at all is dropped.
  Write(L"[Icons]\r\nCount=5\r\n"
        L"Item0=exe:a|C:\\i\\a.png\r\n"
        L"Item1=|C:\\i\\b.png\r\n"
        L"Item2=exe:c|\r\n"
        L"Item3=exe:d|C:\\i|d.png\r\n"
        L"Item4=no bar\r\n");
  Config c = Loaded();
  ASSERT_EQ(c.Icons.size(), 2u);
  EXPECT_EQ(c.Icons[0], std::make_pair(std::wstring(L"exe:a"), std::wstring(L"C:\\i\\a.png")));
  EXPECT_EQ(c.Icons[1], std::make_pair(std::wstring(L"exe:d"), std::wstring(L"C:\\i|d.png")));
}

TEST_F(SettingsFile, RoundTripKeepsEveryTextAndValue) {
  Config c;
  c.Load(path, 1);
  // Values in a round trip must already be valid, or loading would change them. 70 is within the
  // range of IconSize and also below the default MagnifiedSize of 80; a size above 80 would make
  // the reloaded MagnifiedSize differ.
  c.IconSize = 70;
  c.Autohide = 1;
  c.NotchTint = 4;
  c.IntroTileColor = 0x123456;
  // The last character lies outside the basic plane and takes two UTF-16 units, so both halves
  // must survive the file.
  c.FontFamily = L"Señal Ñ 日本語 \U0001F600";
  c.MenuExclude = L"word.exe;código.exe";
  // This makes 15090 characters (800 times 16, plus 2290 digits), so a read into a small fixed
  // buffer would cut the value short.
  for (int i = 0; i < 800; ++i) c.TrayHidden += L"prog" + std::to_wstring(i) + L".exe|{guid};";
  c.TrayBypass = L"ümlaut.exe";
  // The second name holds line breaks followed by text that looks like a section. Written as it
  // stands, it would open [Evil] in the file. Each CR and each LF becomes one space, which is why
  // two spaces are expected at each break.
  c.Pinned = {{L"C:\\Programas\\Café\\app.exe", L"--abrir \"ñ\"", L"c:\\programas\\café\\app.exe", L"",
               L"Café ☕"},
              {L"shell:AppsFolder\\X!Y", L"", L"", L"x!y", L"Título\r\n[Evil]\r\nx=1"}};
  c.Icons = {{L"exe:c:\\programas\\café\\app.exe", L"C:\\icons\\ícono.png"}};
  c.TaskbarState = 2;
  c.MinAnimate = 0;
  c.Save(path, 1);

  // The mark matters because the Windows profile functions treat a file without it as ANSI, and
  // the Japanese text could then be lost.
  std::string bytes = qvtest::ReadFileBytes(path);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");

  Config back = Loaded();
  std::vector<OptionDesc> a = BuildOptionTable(c), b = BuildOptionTable(back);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].Get(), b[i].Get()) << a[i].key;
  EXPECT_EQ(back.FontFamily, c.FontFamily);
  EXPECT_EQ(back.MenuExclude, c.MenuExclude);
  EXPECT_EQ(back.TrayHidden, c.TrayHidden);
  EXPECT_EQ(back.TrayBypass, c.TrayBypass);
  ASSERT_EQ(back.Pinned.size(), 2u);
  EXPECT_EQ(back.Pinned[0].target, c.Pinned[0].target);
  EXPECT_EQ(back.Pinned[0].args, c.Pinned[0].args);
  EXPECT_EQ(back.Pinned[0].exe, c.Pinned[0].exe);
  EXPECT_EQ(back.Pinned[0].name, c.Pinned[0].name);
  // A line break in a name (a window title) stays on its line.
  EXPECT_EQ(back.Pinned[1].name, L"Título  [Evil]  x=1");
  EXPECT_EQ(back.Icons, c.Icons);
  EXPECT_EQ(back.TaskbarState, 2);
  EXPECT_EQ(back.MinAnimate, 0);
  for (const std::wstring& s : IniSectionNames(path)) EXPECT_NE(s, L"Evil");
}

TEST_F(SettingsFile, ShorterListsLeaveNoStaleItems) {
  Config c;
  for (int i = 0; i < 6; ++i)
    c.Pinned.push_back({L"C:\\a" + std::to_wstring(i) + L".exe", L"", L"", L"", L"A"});
  c.Icons = {{L"exe:a", L"1.png"}, {L"exe:b", L"2.png"}};
  c.Save(path, 1);
  c.Pinned.resize(2);
  c.Icons.resize(1);
  c.Save(path, 1);
  // The keys are read directly because Loaded() stops at Count and would not notice leftovers.
  // ReadIniString returns the fallback "gone" only if the key itself has been removed.
  EXPECT_EQ(ReadIniString(path, L"Pinned", L"Item5", L"gone"), L"gone");
  EXPECT_EQ(ReadIniString(path, L"Pinned", L"Item2", L"gone"), L"gone");
  EXPECT_EQ(ReadIniString(path, L"Icons", L"Item1", L"gone"), L"gone");
  EXPECT_EQ(ReadIniInt(path, L"Pinned", L"Count", 0), 2);
  EXPECT_EQ(Loaded().Pinned.size(), 2u);
}

TEST_F(SettingsFile, CorruptOrTruncatedFileLoadsWhatItCanAndKeepsTheRest) {
  // An ANSI file as an older version or a hand edit left it, cut short in
  // the middle of a line, with garbage and sections we do not own.
  qvtest::WriteFileBytes(path,
                         "garbage line without section\r\n"
                         "[State]\r\nAudioOutput={0.0.0.00000000}.{abc}\r\nAudioOutputName=Speakers\r\n"
                         "[Dock]\r\nIconSize=64\r\n=no key\r\n[[[broken\r\nShowTrash=0\r\n"
                         "[Pinned]\r\nCount=3\r\nItem0=C:\\a.exe||||A\r\nItem1=C:\\b.exe|||\r\n"
                         "[Notch]\r\nNotchWidth=45");
  Config c = Loaded();
  EXPECT_EQ(c.IconSize, 64);
  EXPECT_EQ(c.NotchWidth, 300);  // "45" was cut from a longer value: clamped, not dropped
  // Count says 3, but Item1 has four pieces and Item2 does not exist. Neither stops the load, and
  // only Item0 remains.
  ASSERT_EQ(c.Pinned.size(), 1u);
  EXPECT_EQ(c.Pinned[0].name, L"A");
  c.Save(path, 1);
  // Saving must leave keys that it does not write itself, such as these in [State], with their
  // text unchanged.
  EXPECT_EQ(ReadIniString(path, L"State", L"AudioOutput", L""), L"{0.0.0.00000000}.{abc}");
  EXPECT_EQ(ReadIniString(path, L"State", L"AudioOutputName", L""), L"Speakers");
  Config again = Loaded();
  EXPECT_EQ(again.IconSize, 64);
  EXPECT_EQ(again.Pinned.size(), 1u);
}

TEST_F(SettingsFile, SaveStateOnMissingFileWritesEverything) {
  Config c = Loaded();  // first start: four pins
  c.TaskbarState = 1;
  // With no file yet, writing [State] alone would create a file without [Pinned], and the next
  // load would then give no pins. The full save keeps the four default ones.
  c.SaveState(path);
  Config back = Loaded();
  EXPECT_EQ(back.TaskbarState, 1);
  EXPECT_EQ(back.Pinned.size(), 4u);
  // Later calls touch only [State].
  back.TaskbarState = 0;
  // This change lives only in memory. SaveState must not carry it to the file, so the third load
  // still finds 48.
  back.IconSize = 100;
  back.SaveState(path);
  Config third = Loaded();
  EXPECT_EQ(third.TaskbarState, 0);
  EXPECT_EQ(third.IconSize, 48);
}

// ---- Per-display sets ------------------------------------------------------

TEST_F(SettingsFile, ScreenSetsFollowTheDisplayCount) {
  Write(L"[Monitor@1 MON:ONE]\r\nIconSize=40\r\n"
        L"[Monitor@2 MON:A]\r\nIconSize=30\r\nTheme=2\r\nNotchEnabled=0\r\n"
        L"[Monitor@2 MON:B]\r\nMenuBarHeight=40\r\n[Monitor@3 MON:C]\r\nIconSize=90\r\n");
  // Two displays select the Monitor@2 sections only. The sets for one and three displays stay in
  // the file.
  Config c = Loaded(2);
  EXPECT_EQ(c.ScreenSetCount, 2);
  ASSERT_EQ(c.ScreenSets.size(), 2u);
  // Only keys that are present and per-display enter the map, so Theme is left out. The size is
  // checked before this line because operator[] on the map would add an empty set for an unknown
  // id.
  EXPECT_EQ(c.ScreenSets[L"MON:A"], (std::map<std::wstring, int32_t>{{L"IconSize", 30}, {L"NotchEnabled", 0}}));
  EXPECT_EQ(c.ScreenSets[L"MON:B"][L"MenuBarHeight"], 40);

  c.ScreenSets[L"MON:A"][L"DockMargin"] = 12;
  // The set in memory belongs to the old count, so it has to be written before the one for the new
  // count replaces it. The result is true here because the count went from 2 to 1, and false below
  // when it stays at 1.
  EXPECT_TRUE(c.SwitchScreenSet(path, 1));  // the count dropped to one display
  EXPECT_EQ(c.ScreenSetCount, 1);
  ASSERT_EQ(c.ScreenSets.size(), 1u);
  EXPECT_EQ(c.ScreenSets[L"MON:ONE"][L"IconSize"], 40);
  EXPECT_FALSE(c.SwitchScreenSet(path, 1));

  // The two-display set was saved on the way, with the new value.
  EXPECT_EQ(ReadIniInt(path, L"Monitor@2 MON:A", L"DockMargin", 0), 12);
  EXPECT_EQ(ReadIniInt(path, L"Monitor@2 MON:A", L"Theme", 0), 0);  // not a per-display key
  EXPECT_EQ(ReadIniInt(path, L"Monitor@3 MON:C", L"IconSize", 0), 90);  // other sets untouched

  Config fresh;
  // A record that has not been loaded has count 0. The call sets the count but returns false, even
  // though the file holds a set for three displays.
  EXPECT_FALSE(fresh.SwitchScreenSet(path, 3));
  EXPECT_EQ(fresh.ScreenSetCount, 3);
}

TEST_F(SettingsFile, LegacyMonitorSectionsMigrate) {
  Write(L"[Monitor MON:OLD]\r\nIconSize=60\r\nNochWidth=450\r\n"
        L"[Monitor MON:OLD2]\r\nNochWidth=450\r\nNotchWidth=320\r\n");
  // Legacy sections carry no display count, so they are taken over for the current one. The former
  // key NochWidth is renamed, and where both spellings exist NotchWidth wins: 320, not 450.
  Config c = Loaded(1);
  EXPECT_EQ(c.ScreenSets[L"MON:OLD"][L"IconSize"], 60);
  EXPECT_EQ(c.ScreenSets[L"MON:OLD"][L"NotchWidth"], 450);
  EXPECT_EQ(c.ScreenSets[L"MON:OLD2"][L"NotchWidth"], 320);
  c.Save(path, 1);
  std::vector<std::wstring> names = IniSectionNames(path);
  // rfind with position 0 tests only the start of the name. The space in the prefix tells legacy
  // "Monitor " sections from the new "Monitor@" ones.
  for (const std::wstring& s : names) EXPECT_NE(s.rfind(L"Monitor ", 0), 0u) << s;
  EXPECT_EQ(ReadIniInt(path, L"Monitor@1 MON:OLD", L"IconSize", 0), 60);
  EXPECT_EQ(ReadIniInt(path, L"Monitor@1 MON:OLD", L"NotchWidth", 0), 450);

  // Once a "Monitor@" section exists, legacy ones are ignored.
  Write(L"[Monitor@2 MON:X]\r\nIconSize=50\r\n[Monitor MON:OLD]\r\nIconSize=60\r\n");
  EXPECT_TRUE(Loaded(1).ScreenSets.empty());
}

TEST_F(SettingsFile, UnsetMarkerAndEmptySets) {
  // The smallest 32-bit number means "not set" and its key is left out. The number one above it is
  // an ordinary value.
  Write(L"[Monitor@1 MON:A]\r\nIconSize=-2147483648\r\nDockMargin=-2147483647\r\n");
  Config c = Loaded(1);
  EXPECT_EQ(c.ScreenSets[L"MON:A"], (std::map<std::wstring, int32_t>{{L"DockMargin", -2147483647}}));
  // Stored as read; ForDisplay clamps.
  EXPECT_EQ(Config::ForDisplay(c, L"MON:A").DockMargin, 0);
}

TEST_F(SettingsFile, DeviceNameSectionsResolveToStableIds) {
  // A name of no connected display keeps its text as id and is written back.
  Write(L"[Monitor@1 \\\\.\\DISPLAY77]\r\nIconSize=40\r\n");
  Config c = Loaded(1);
  // count() is used because operator[] would create the entry that is being checked.
  ASSERT_EQ(c.ScreenSets.count(L"\\\\.\\DISPLAY77"), 1u);
  c.Save(path, 1);
  EXPECT_EQ(ReadIniInt(path, L"Monitor@1 \\\\.\\DISPLAY77", L"IconSize", 0), 40);
}

// ---- Data folder -----------------------------------------------------------

TEST(DataFolder, FormerFolderMovesOnlyWhenNewOneIsMissing) {
  std::wstring parent = qvtest::NewTempDir(L"appdata");
  std::wstring former = parent + L"\\Brisalunde";
  ASSERT_TRUE(CreateDirectoryW(former.c_str(), nullptr));
  qvtest::WriteFileBytes(former + L"\\settings.ini", "[Dock]\r\nIconSize=60\r\n");
  EXPECT_EQ(DataDirUnder(parent), parent + L"\\Quorvane");
  EXPECT_TRUE(qvtest::FileExists(parent + L"\\Quorvane\\settings.ini"));
  EXPECT_FALSE(qvtest::FileExists(former));

  // Both exist: the former one is left alone, the new one untouched.
  ASSERT_TRUE(CreateDirectoryW(former.c_str(), nullptr));
  qvtest::WriteFileBytes(former + L"\\old.txt", "x");
  EXPECT_EQ(DataDirUnder(parent), parent + L"\\Quorvane");
  EXPECT_TRUE(qvtest::FileExists(former + L"\\old.txt"));
  EXPECT_FALSE(qvtest::FileExists(parent + L"\\Quorvane\\old.txt"));
  EXPECT_TRUE(qvtest::FileExists(parent + L"\\Quorvane\\settings.ini"));
  qvtest::RemoveTree(parent);
}

TEST(DataFolder, NoDoubledSeparatorAndCreatedWhenMissing) {
  std::wstring parent = qvtest::NewTempDir(L"tempfallback");
  // GetTempPathW returns a path that ends in a backslash, so a parent of that form must not lead
  // to a doubled one.
  EXPECT_EQ(DataDirUnder(parent + L"\\"), parent + L"\\Quorvane");
  EXPECT_TRUE(qvtest::FileExists(parent + L"\\Quorvane"));
  qvtest::RemoveTree(parent);

  std::wstring dir = Config::DataDir();
  // The search starts at index 2 so that the leading pair of a network path is not taken for a
  // doubled separator.
  EXPECT_EQ(dir.find(L"\\\\", 2), std::wstring::npos) << dir;
  EXPECT_EQ(dir.substr(dir.size() - 9), L"\\Quorvane");
  EXPECT_EQ(Config::SettingsPath(), dir + L"\\settings.ini");
}

// ---- The real settings file -------------------------------------------------

namespace {

// Other test programs use the data folder too: keep settings.ini as it was
// (or absent) around every test that writes it.
class RealSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path = Config::SettingsPath();
    // This must be noted before the deletion below, which makes each test begin as a first start.
    // An absent file and an empty one both leave saved empty, so only this flag tells TearDown
    // whether to write the file back or delete it.
    existed = qvtest::FileExists(path);
    if (existed) saved = qvtest::ReadFileBytes(path);
    DeleteFileW(path.c_str());
  }
  // GoogleTest runs this even after a failed ASSERT has ended the test body, so the file is still
  // put back.
  void TearDown() override {
    if (existed) qvtest::WriteFileBytes(path, saved);
    else DeleteFileW(path.c_str());
  }
  std::wstring path;
  bool existed = false;
  std::string saved;
};

}  // namespace

TEST_F(RealSettingsFile, FirstStartSaveAndReload) {
  Config c;
  c.Load();
  ASSERT_EQ(c.Pinned.size(), 4u);
  c.IconSize = 56;
  c.FontFamily = L"Fuente ñ";
  c.Save();
  std::string bytes = qvtest::ReadFileBytes(path);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  Config back;
  back.Load();
  EXPECT_EQ(back.IconSize, 56);
  EXPECT_EQ(back.FontFamily, L"Fuente ñ");
  // The file exists by now, so these four pins were read from it and are not the defaults for a
  // missing file.
  EXPECT_EQ(back.Pinned.size(), 4u);
  EXPECT_EQ(back.ScreenSetCount, Config::MonitorCount());
}
