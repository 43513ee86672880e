// The editor's keyboard: rotation and zoom shortcuts first, then the edited
// text takes every key, else the document shortcuts and the tool letters.
#include "capture/editor/shot_editor.h"
#include "capture/editor/window/editor_logic.h"

namespace {

// The tool of a letter key (shift for X), false for other keys.
bool ToolOfLetter(UINT vk, bool shift, ShotTool& t) {
  // Letter key codes equal the capital ASCII letters whether or not shift is down, so shift has to
  // come in separately for X.
  switch (vk) {
    case 'V': t = ShotTool::Select; return true;
    case 'P': t = ShotTool::Pen; return true;
    case 'H': t = ShotTool::Marker; return true;
    case 'A': t = ShotTool::Arrow; return true;
    case 'L': t = ShotTool::Line; return true;
    case 'R': t = ShotTool::Rect; return true;
    case 'O': t = ShotTool::Ellipse; return true;
    case 'G':
    case 'S': t = ShotTool::Shape; return true;
    case 'T': t = ShotTool::Text; return true;
    case 'N': t = ShotTool::Number; return true;
    case 'E': t = ShotTool::Sticker; return true;
    case 'B': t = ShotTool::Pixelate; return true;
    case 'C':
    case 'K': t = ShotTool::Crop; return true;
    case 'X': t = shift ? ShotTool::CutV : ShotTool::CutH; return true;
    default: return false;
  }
}

}  // namespace

void ShotEditor::OnKey(UINT vk, EditorModifiers mods) {
  const bool ctrl = mods.ctrl, shift = mods.shift;
  if (ctrl && vk == 'R') {
    // Without shift the turn is to the right. The toast appears only if the image really turned.
    if (Rotate(!shift)) ShowToast(shift ? L"Girada a la izquierda" : L"Girada a la derecha");
    return;
  }
  if (ctrl) {
    if (vk == '0' || vk == VK_NUMPAD0) {
      zoom = 0;
      dirty = true;
      return;
    }
    if (vk == '1' || vk == VK_NUMPAD1) {
      SetZoom(1, false, 0, 0);
      return;
    }
    if (vk == VK_OEM_PLUS || vk == VK_ADD) {
      StepZoom(true, false, 0, 0);
      return;
    }
    if (vk == VK_OEM_MINUS || vk == VK_SUBTRACT) {
      StepZoom(false, false, 0, 0);
      return;
    }
  }
  if (textEditIndex >= 0 && textEditIndex < static_cast<int>(annotations.size())) {
    // This reference dies if the annotations are replaced, as Undo does, so nothing after the
    // switch may use it.
    std::wstring& text = annotations[static_cast<size_t>(textEditIndex)].text;
    // Backspace and plain characters have no case here because TypeCharacter handles them from
    // WM_CHAR; a VK_BACK case as well would erase twice.
    switch (vk) {
      case VK_ESCAPE: EndTextEdit(); break;
      case VK_HOME: caret = CaretHome(text, caret); break;
      case VK_END: caret = CaretEnd(text, caret); break;
      case VK_LEFT: caret = CaretLeft(text, caret); break;
      case VK_RIGHT: caret = CaretRight(text, caret); break;
      case VK_DELETE: EraseAfterCaret(text, caret); break;
      case 'V':
        if (ctrl) PasteText();
        break;
      case 'Z':
        // Undo ends the text edit itself before it restores the entry.
        if (ctrl) Undo();
        break;
      default: break;
    }
    // Every key shows the caret at once, whatever its blink phase.
    caretVisible = true;
    dirty = true;
    return;
  }
  const int count = static_cast<int>(annotations.size());
  const bool haveSelection = selected >= 0 && selected < count;
  switch (vk) {
    case VK_DELETE:
    case VK_BACK:
      // A selected vertex goes before the annotation that owns it, so Delete while editing points
      // does not remove the whole shape.
      if (vertexEditIndex >= 0 && selectedVertex >= 0) {
        DeleteSelectedVertex();
      } else if (haveSelection) {
        // Vertex editing points at an index that moves with the removal.
        if (vertexEditIndex >= 0) EndVertexEdit();
        // Pushed before the erase, so that Undo brings the annotation back.
        PushUndo();
        annotations.erase(annotations.begin() + selected);
        selected = -1;
      }
      dirty = true;
      return;
    case VK_RETURN:
      // Enter opens a text for editing and toggles vertex editing on a shape; other types ignore
      // it.
      if (haveSelection) {
        const Annotation& a = annotations[static_cast<size_t>(selected)];
        if (a.type == kAnnotText) {
          BeginTextEdit(selected);
        } else if (a.type == kAnnotShape) {
          if (vertexEditIndex == selected)
            EndVertexEdit();
          else
            BeginVertexEdit(selected);
        }
      }
      dirty = true;
      return;
    case VK_ESCAPE:
      // Works in steps: the first Escape leaves vertex editing and keeps the selection, the next
      // one clears it. Either closes an open popup.
      if (vertexEditIndex >= 0)
        EndVertexEdit();
      else
        selected = -1;
      openPopup = 0;
      dirty = true;
      return;
    default: break;
  }
  if (ctrl) {
    switch (vk) {
      case 'C': CopyToClipboard(); break;
      case 'S': SaveAsNew(); break;
      case 'Y': Redo(); break;
      case 'Z':
        if (shift)
          Redo();
        else
          Undo();
        break;
      default: break;
    }
    // Returns even for an unhandled combination, so Ctrl+P does not pick the pen.
    return;
  }
  // Left unset until ToolOfLetter returns true, so it must not be read otherwise.
  ShotTool t;
  if (ToolOfLetter(vk, shift, t)) SelectTool(t);
}

// Both edits end before the tool changes. Only the Select tool keeps the current selection.
void ShotEditor::SelectTool(ShotTool t) {
  EndTextEdit();
  EndVertexEdit();
  tool = t;
  if (t != ShotTool::Select) selected = -1;
  openPopup = 0;
  dirty = true;
}
