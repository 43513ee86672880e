// editor.ini through the real profile functions on the prefix's data folder
// (the file is set aside and put back).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/ini_file.h"
#include "capture/editor/editor_ini.h"
#include "capture/editor/styles.h"
#include "capture/shot_editor.h"
#include "support/desktop_support.h"
#include "support/test_support.h"

namespace {

// Moves tool styles, presets and window placement between ShotEditor objects and editor.ini. What
// one editor saves is read back raw through the ini helpers or loaded by a second editor, so
// writing and reading are checked apart. The fixture's aside member holds the file away for the
// length of a test, and Path() names the same file the editors use. Preset slots count from 0 in
// memory and from 1 in the file: presets[1] is key P2.
struct EditorIni : ::testing::Test {
  desk::FileSetAside aside{EditorIniPath()};
  const std::wstring& Path() const { return aside.Path(); }
};

TEST_F(EditorIni, PathInTheDataFolder) {
  EXPECT_EQ(EditorIniPath(), Config::DataDir() + L"\\editor.ini");
}

TEST_F(EditorIni, SavePresetsWritesSavedSlotsAndDeletesBrokenOnes) {
  // Slot 4 holds a record that does not parse: an unsaved slot drops it.
  WriteIniString(Path(), L"Presets", L"P4", L"1,2,3");
  ShotEditor ed;
  ed.presets[1].color = 0x34C759;
  ed.presetSaved[1] = true;
  ed.style.width = 8;
  ed.SavePresets();
  EXPECT_EQ(ReadIniString(Path(), L"Presets", L"P2", L""), FormatToolStyle(ed.presets[1]));
  EXPECT_EQ(ReadIniString(Path(), L"Last", L"Style", L""), FormatToolStyle(ed.style));
  // The fallback text comes back only when the key is absent, so this tells a deleted record from
  // one left in place.
  EXPECT_EQ(ReadIniString(Path(), L"Presets", L"P4", L"gone"), L"gone");
  EXPECT_EQ(ReadIniString(Path(), L"Presets", L"P1", L"gone"), L"gone");

  // A second editor starts from defaults, so what it holds after LoadPresets can only have come
  // from the file.
  ShotEditor other;
  other.LoadPresets();
  EXPECT_TRUE(other.presetSaved[1]);
  EXPECT_FALSE(other.presetSaved[0]);
  EXPECT_FALSE(other.presetSaved[3]);
  EXPECT_EQ(other.presets[1].color, 0x34C759u);
  EXPECT_EQ(other.style.width, 8);
}

TEST_F(EditorIni, FileIsUtf16AndAFontOutsideTheCodePageReadsBack) {
  ShotEditor ed;
  ed.style.font = L"\u00d1and\u00fa";
  ed.presets[0].font = L"\u00d1and\u00fa";
  ed.presetSaved[0] = true;
  ed.SavePresets();
  const std::string bytes = qvtest::ReadFileBytes(Path());
  ASSERT_GE(bytes.size(), 2u);
  // FF FE is the UTF-16 little-endian byte order mark. The profile functions store Unicode only in
  // a file that already begins with it; without it they convert text to the ANSI code page and
  // lose what that page lacks.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
  ShotEditor back;
  back.LoadPresets();
  EXPECT_EQ(back.style.font, L"\u00d1and\u00fa");
  EXPECT_EQ(back.presets[0].font, L"\u00d1and\u00fa");
}

TEST_F(EditorIni, MissingOrBrokenValuesKeepDefaults) {
  ShotEditor ed;
  ed.LoadPresets();
  EXPECT_EQ(FormatToolStyle(ed.style), FormatToolStyle(ToolStyle{}));
  for (bool saved : ed.presetSaved) EXPECT_FALSE(saved);
  WriteIniString(Path(), L"Last", L"Style", L"1,2");
  WriteIniString(Path(), L"Presets", L"P3", L"");
  // This record has its nine fields, font last, so the slot counts as saved. The two-field style
  // and the empty P3 above do not parse and leave the defaults in place.
  WriteIniString(Path(), L"Presets", L"P5", L"255,0.5,9,-3,7,2,3,1,Arial");
  ed.LoadPresets();
  EXPECT_EQ(FormatToolStyle(ed.style), FormatToolStyle(ToolStyle{}));
  EXPECT_FALSE(ed.presetSaved[2]);
  EXPECT_TRUE(ed.presetSaved[4]);
  EXPECT_EQ(ed.presets[4].font, L"Arial");
}

TEST_F(EditorIni, TwoEditorsAPresetSavedMeanwhileSurvivesTheOtherClosing) {
  ShotEditor a, b;
  a.LoadPresets();
  b.LoadPresets();
  b.style.color = 0xAF52DE;
  b.PresetClick(1);  // an empty slot: saved at once
  EXPECT_EQ(b.toastText, L"Preset 2 guardado");
  EXPECT_TRUE(b.presetSaved[1]);
  // Editor a loaded before P2 existed, so its slot 1 is still unsaved. Saving an unsaved slot may
  // drop only a record that does not parse; dropping P2 here would lose what b has just stored.
  a.SavePresets();  // A closes
  ToolStyle p2;
  ASSERT_TRUE(ParseToolStyle(ReadIniString(Path(), L"Presets", L"P2", L""), p2));
  EXPECT_EQ(p2.color, 0xAF52DEu);
  // B's next click applies it; a right click replaces it.
  b.style.color = 0;
  // The slot is now saved, so the same click copies the preset into the style instead of storing
  // the style.
  b.PresetClick(1);
  EXPECT_EQ(b.toastText, L"Preset 2 aplicado");
  EXPECT_EQ(b.style.color, 0xAF52DEu);
  b.style.color = 0x0A84FF;
  b.PresetReplace(1);
  EXPECT_EQ(b.toastText, L"Preset 2 reemplazado con la configuraci\u00f3n actual");
  ASSERT_TRUE(ParseToolStyle(ReadIniString(Path(), L"Presets", L"P2", L""), p2));
  EXPECT_EQ(p2.color, 0x0A84FFu);
}

TEST_F(EditorIni, PlacementKeptForAMinimizedWindowAndToolNameOnlyForDrawingTools) {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  wp.showCmd = SW_SHOWMAXIMIZED;
  wp.rcNormalPosition = {100, 120, 1200, 900};
  SavePlacementTo(Path(), &wp, ShotTool::Pen);
  EXPECT_EQ(ReadIniInt(Path(), L"Window", L"Left", -1), 100);
  EXPECT_EQ(ReadIniInt(Path(), L"Window", L"Top", -1), 120);
  EXPECT_EQ(ReadIniInt(Path(), L"Window", L"Right", -1), 1200);
  EXPECT_EQ(ReadIniInt(Path(), L"Window", L"Bottom", -1), 900);
  EXPECT_EQ(ReadIniString(Path(), L"Window", L"Maximized", L""), L"1");
  EXPECT_EQ(ReadIniString(Path(), L"Last", L"ToolName", L""), L"pen");

  // Neither value may change: a minimized window does not store its rectangle, and Crop is not
  // stored as the last tool, so 100 and pen remain.
  wp.showCmd = SW_SHOWMINIMIZED;
  wp.rcNormalPosition = {5, 5, 50, 50};
  SavePlacementTo(Path(), &wp, ShotTool::Crop);
  EXPECT_EQ(ReadIniInt(Path(), L"Window", L"Left", -1), 100);
  EXPECT_EQ(ReadIniString(Path(), L"Last", L"ToolName", L""), L"pen");

  wp.showCmd = SW_SHOWNORMAL;
  SavePlacementTo(Path(), &wp, ShotTool::Pixelate);
  EXPECT_EQ(ReadIniInt(Path(), L"Window", L"Right", -1), 50);
  EXPECT_EQ(ReadIniString(Path(), L"Window", L"Maximized", L""), L"0");
  EXPECT_EQ(ReadIniString(Path(), L"Last", L"ToolName", L""), L"pixelate");
}

TEST_F(EditorIni, AMinimizedRealWindowKeepsThePreviousPlace) {
  // The window is created at x 50, so a Left of 77 afterwards shows that its rectangle was not
  // written.
  WriteIniInt(Path(), L"Window", L"Left", 77);
  HWND w = CreateWindowExW(0, L"STATIC", L"editor", WS_OVERLAPPEDWINDOW, 50, 60, 400, 300, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(w);
  ShowWindow(w, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(w));
  ShotEditor ed;
  ed.hwnd = w;
  ed.tool = ShotTool::Text;
  ed.SavePlacement();
  // The test made this window and destroys it, so the editor gives up the handle first.
  ed.hwnd = nullptr;
  DestroyWindow(w);
  EXPECT_EQ(ReadIniInt(Path(), L"Window", L"Left", -1), 77);
  EXPECT_EQ(ReadIniString(Path(), L"Last", L"ToolName", L""), L"text");
}

}  // namespace
