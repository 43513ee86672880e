// Stand-in for the pointer gestures until they are built: the window already
// routes every mouse message here.
#include "capture/editor/shot_editor.h"

void ShotEditor::OnMouse(UINT, WPARAM, int, int, EditorModifiers) {}
