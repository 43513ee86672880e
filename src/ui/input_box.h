// The small dark text prompt: a title, a line of prompt, an edit field, an OK
// button with the caller's label and "Cancelar". At most one box exists; the
// answer reaches the caller on the UI thread after the box is gone.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace InputBox {

using Callback = std::function<void(const std::wstring& text)>;

// Closes an open box (without answering it), then shows a new one centred on
// the display under the cursor.
void Show(const std::wstring& title, const std::wstring& prompt, bool multiLine,
          const std::wstring& okLabel, Callback callback);
// Destroys the open box without calling its callback; nothing when none.
void Close();
// Reads the text, closes the box and, unless the text is blank, posts the
// callback with the text trimmed of blanks, tabs, CR and LF.
void Submit();

// The open box's window and edit field (null when none).
HWND Window();
HWND Edit();

// Control ids.
constexpr int kEditId = 101;
constexpr int kOkId = 102;
constexpr int kCancelId = 103;

}  // namespace InputBox
