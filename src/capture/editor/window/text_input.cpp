// Typing into a text annotation: starting and ending the edit, typed
// characters, insertion and the clipboard's text.
#include "base/owners.h"
#include "capture/editor/shot_editor.h"
#include "capture/editor/window/editor_logic.h"

void ShotEditor::BeginTextEdit(int index) {
  if (index < 0 || index >= static_cast<int>(annotations.size())) return;
  if (annotations[static_cast<size_t>(index)].type != kAnnotText) return;
  // The flag belongs to the annotation just made. Starting again on the same one keeps it; moving
  // to another clears it.
  if (index != textEditIndex) textEditNew = false;
  textEditIndex = selected = index;
  caret = static_cast<int>(annotations[static_cast<size_t>(index)].text.size());
  caretVisible = true;
  dirty = true;
}

// A text left with only whitespace is removed. The state is reset even when no edit was open or
// the index no longer fits the list.
void ShotEditor::EndTextEdit() {
  if (textEditIndex >= 0 && textEditIndex < static_cast<int>(annotations.size())) {
    const Annotation& a = annotations[static_cast<size_t>(textEditIndex)];
    if (a.type == kAnnotText && a.text.find_first_not_of(L" \t\r\n") == std::wstring::npos) {
      annotations.erase(annotations.begin() + textEditIndex);
      // Erasing shifts later annotations down by one, so an old index could now name a neighbour.
      selected = -1;
      // A text the text tool just made goes with its snapshot: undo never
      // shows a step without it.
      if (textEditNew) DropUndo();
    }
  }
  textEditIndex = -1;
  textEditNew = false;
  dirty = true;
}

void ShotEditor::OnChar(wchar_t ch) {
  if (textEditIndex < 0 || textEditIndex >= static_cast<int>(annotations.size())) return;
  // The caret goes along with the text because both change together.
  TypeCharacter(annotations[static_cast<size_t>(textEditIndex)].text, caret, ch);
  caretVisible = true;
  dirty = true;
}

void ShotEditor::InsertText(const std::wstring& text) {
  if (textEditIndex < 0 || textEditIndex >= static_cast<int>(annotations.size())) return;
  InsertAtCaret(annotations[static_cast<size_t>(textEditIndex)].text, caret, text);
  dirty = true;
}

void ShotEditor::PasteText() {
  if (!OpenClipboard(hwnd)) return;
  std::wstring text;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    // The size is in bytes and bounds the scan, so data without a terminating null is not read
    // past its block.
    const size_t cap = GlobalSize(h) / sizeof(wchar_t);
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      size_t n = 0;
      while (n < cap && p[n]) ++n;
      // Copied while locked: the handle belongs to the clipboard and must not be used after
      // CloseClipboard.
      text.assign(p, n);
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  if (!text.empty()) InsertText(text);
}
