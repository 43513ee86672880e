/*
 * Moves the editor's presets, last style, last tool and window place between memory and
 * editor.ini. The free functions take the path and plain values, and the ShotEditor methods at the
 * end pass in the editor's own state. Styles travel as single text records through FormatToolStyle
 * and ParseToolStyle.
 */
#include "capture/editor/editor_ini.h"

#include "base/ini_file.h"
#include "capture/editor/shot_editor.h"
#include "capture/editor/styles.h"
#include "config/config.h"

namespace {

// Slots count from 0 in memory and from 1 in the file: P1 to P5.
std::wstring SlotKey(int slot) { return L"P" + std::to_wstring(slot + 1); }

}  // namespace

std::wstring EditorIniPath() { return Config::DataDir() + L"\\editor.ini"; }

void LoadPresetsFrom(const std::wstring& path, ToolStyle presets[5], bool saved[5], ToolStyle& style) {
  for (int i = 0; i < kPresetCount; ++i) {
    // A slot without a readable record keeps its saved flag as it was; nothing here clears it.
    const std::wstring rec = ReadIniString(path, L"Presets", SlotKey(i), L"");
    if (!rec.empty() && ParseToolStyle(rec, presets[i])) saved[i] = true;
  }
  const std::wstring last = ReadIniString(path, L"Last", L"Style", L"");
  // Parsed into a scratch style, so a record that fails halfway cannot leave style partly changed.
  ToolStyle st;
  if (!last.empty() && ParseToolStyle(last, st)) style = std::move(st);
}

void SavePresetsTo(const std::wstring& path, const ToolStyle presets[5], const bool saved[5],
                   const ToolStyle& style) {
  for (int i = 0; i < kPresetCount; ++i) {
    if (saved[i]) {
      WriteIniString(path, L"Presets", SlotKey(i), FormatToolStyle(presets[i]));
      continue;
    }
    ToolStyle probe;
    const std::wstring rec = ReadIniString(path, L"Presets", SlotKey(i), L"");
    if (!ParseToolStyle(rec, probe)) DeleteIniKey(path, L"Presets", SlotKey(i));
  }
  WriteIniString(path, L"Last", L"Style", FormatToolStyle(style));
}

void SavePlacementTo(const std::wstring& path, const WINDOWPLACEMENT* wp, ShotTool tool) {
  if (wp && wp->showCmd != SW_SHOWMINIMIZED && wp->showCmd != SW_MINIMIZE && wp->showCmd != SW_SHOWMINNOACTIVE) {
    // The restored rectangle, even while maximized, so both the normal place and the maximized
    // state are kept.
    const RECT& r = wp->rcNormalPosition;
    WriteIniInt(path, L"Window", L"Left", r.left);
    WriteIniInt(path, L"Window", L"Top", r.top);
    WriteIniInt(path, L"Window", L"Right", r.right);
    WriteIniInt(path, L"Window", L"Bottom", r.bottom);
    WriteIniString(path, L"Window", L"Maximized", wp->showCmd == SW_SHOWMAXIMIZED ? L"1" : L"0");
  }
  const int t = static_cast<int>(tool);
  // Crop and the cuts are not remembered; the earlier ToolName stays.
  if (t >= 0 && t <= 11) WriteIniString(path, L"Last", L"ToolName", ShotToolId(tool));
}

void ShotEditor::LoadPresets() { LoadPresetsFrom(EditorIniPath(), presets, presetSaved, style); }

void ShotEditor::SavePresets() { SavePresetsTo(EditorIniPath(), presets, presetSaved, style); }

// Needs the live window, so it has to run before the window is destroyed; without one only the
// tool is written.
void ShotEditor::SavePlacement() {
  WINDOWPLACEMENT wp{};
  // GetWindowPlacement needs the length filled in beforehand.
  wp.length = sizeof(wp);
  const bool have = hwnd && IsWindow(hwnd) && GetWindowPlacement(hwnd, &wp);
  // A minimized editor leaves the previous [Window] values; IsIconic covers
  // a placement whose show command says otherwise.
  if (have && IsIconic(hwnd)) wp.showCmd = SW_SHOWMINIMIZED;
  SavePlacementTo(EditorIniPath(), have ? &wp : nullptr, tool);
}
