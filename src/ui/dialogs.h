// The system's common dialogs behind one seam: the colour picker, the
// open-file dialog, the folder browser and message boxes. Tests replace them
// with scripted answers. UI thread only.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace Dialogs {

// The colour dialog (ChooseColorW, full open, starting at rgb): true with the
// chosen colour in *out, both 0xRRGGBB; false on cancel. The custom colours
// are kept for the whole process.
bool PickColour(HWND owner, int rgb, int* out);
// The open-file dialog with one filter (e.g. "Plugin comprimido (*.zip)" and
// "*.zip"); empty on cancel.
std::wstring PickFile(HWND owner, const std::wstring& filterName, const std::wstring& pattern);
// The open-file dialog with a title, one filter and a starting folder (empty:
// the dialog's own choice) that lets the user pick several files
// (OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR |
// OFN_HIDEREADONLY, 32768 characters): the selection as the dialog writes
// it (the folder, then each name, NUL-separated; one file: its full path),
// empty on cancel.
std::wstring PickFiles(HWND owner, const std::wstring& title, const std::wstring& filterName,
                       const std::wstring& pattern, const std::wstring& initialFolder);
// The folder browser (file-system folders only); empty on cancel.
std::wstring PickFolder(HWND owner, const std::wstring& title);
// MessageBoxW.
int Message(HWND owner, const std::wstring& text, const std::wstring& title, UINT flags);

// Replacements for tests; an empty function restores the system's dialog.
// Returns the replacements in place before, for the caller to put back.
struct Overrides {
  std::function<bool(HWND owner, int rgb, int* out)> colour;
  std::function<std::wstring(HWND owner, const std::wstring& filterName,
                             const std::wstring& pattern)> file;
  std::function<std::wstring(HWND owner, const std::wstring& title)> folder;
  std::function<std::wstring(HWND owner, const std::wstring& title, const std::wstring& filterName,
                             const std::wstring& pattern, const std::wstring& initialFolder)>
      files;
  std::function<int(HWND owner, const std::wstring& text, const std::wstring& title, UINT flags)>
      message;
};
Overrides SetOverridesForTest(Overrides overrides);

// The colour dialog's 0x00BBGGRR from 0xRRGGBB, and back.
COLORREF RgbToColorRef(int rgb);
int ColorRefToRgb(COLORREF c);

// ---- The open-file dialog with several filters (sounds: theirs, then every
// file) ----
struct FileFilter {
  std::wstring name;     // "Sonidos (*.wav;*.mp3)"
  std::wstring pattern;  // "*.wav;*.mp3"
};
// The same dialog and flags as PickFile; empty on cancel.
std::wstring PickFileOf(HWND owner, const std::vector<FileFilter>& filters);
// Tests: its scripted answer; an empty function restores the dialog.
void SetPickFileOfForTest(std::function<std::wstring(HWND owner, const std::vector<FileFilter>& filters)> fn);

}  // namespace Dialogs
