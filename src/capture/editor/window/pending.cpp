// Placeholders while the window's commands are written.
#include "capture/editor/shot_editor.h"

void ShotEditor::OnKey(UINT, EditorModifiers) {}
void ShotEditor::OnChar(wchar_t) {}
void ShotEditor::OnHitItem(const HitItem&) {}
// Changes the member alone; the selection and a text being edited stay as they are.
void ShotEditor::SelectTool(ShotTool t) { tool = t; }
void ShotEditor::StepZoom(bool, bool, float, float) {}
void ShotEditor::SetZoom(float, bool, float, float) {}
void ShotEditor::OnWheel(float, bool, float, float, EditorModifiers) {}
// A predefined system cursor, which LoadCursorW finds with a null instance.
const wchar_t* ShotEditor::CursorAt(float, float) const { return IDC_ARROW; }
void ShotEditor::BeginTextEdit(int) {}
void ShotEditor::InsertText(const std::wstring&) {}
// The false result leaves the caller's colour untouched.
bool ShotEditor::PickColor(uint32_t&) { return false; }
