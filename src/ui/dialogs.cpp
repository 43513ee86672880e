/*
 * Fills the structures of the Win32 colour, open-file, folder and message dialogs and turns their
 * answers into plain values. Each public call first looks for a test replacement in function-local
 * statics and reaches the system only when there is none. The comdlg32 functions are looked up at
 * run time, and a failed lookup gives the same answer as a cancel. None of the shared state is
 * locked, so calls must stay on one thread.
 */
#include "ui/dialogs.h"

#include <commdlg.h>
#include <shlobj.h>

#include <vector>

#include "base/system_library.h"

namespace Dialogs {
namespace {

Overrides& Current() {
  static Overrides o;
  return o;
}

// comdlg32 is loaded on the first dialog, not imported: an import makes every
// process load the print spooler's client with it.
using ChooseColorFn = BOOL(WINAPI*)(CHOOSECOLORW*);
using OpenFileNameFn = BOOL(WINAPI*)(OPENFILENAMEW*);

// Remembered between uses of the colour dialog while the process runs.
COLORREF g_customColours[16] = {};

// The filter list the open-file dialog reads: "name\0pattern\0" per filter,
// then one more "\0".
std::wstring FilterList(const std::vector<FileFilter>& filters) {
  // One filter "Sonidos" with "*.wav" becomes "Sonidos\0*.wav\0\0". The string holds embedded
  // NULs, so its length, not a C string scan, tells its extent.
  std::wstring filter;
  for (const FileFilter& f : filters) {
    filter += f.name;
    filter.push_back(L'\0');
    filter += f.pattern;
    filter.push_back(L'\0');
  }
  filter.push_back(L'\0');
  return filter;
}

// The open-file dialog for one existing file; empty on cancel or without
// comdlg32.
std::wstring OpenOneFile(HWND owner, const std::vector<FileFilter>& filters) {
  const std::wstring filter = FilterList(filters);
  wchar_t path[260] = L"";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = path;
  // Counted in characters with the closing NUL. A longer path makes the call fail, which the
  // caller sees as an empty string, just like a cancel.
  ofn.nMaxFile = 260;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  // Looked up once per process. A null result is kept too, so a failed lookup is not tried again.
  static const OpenFileNameFn open = SystemFunction<OpenFileNameFn>(L"comdlg32.dll", "GetOpenFileNameW");
  if (!open || !open(&ofn)) return L"";
  return path;
}

}  // namespace

Overrides SetOverridesForTest(Overrides overrides) {
  // The old set has to be moved out before the assignment below overwrites it; handing it back
  // lets a test restore what it found.
  Overrides before = std::move(Current());
  Current() = std::move(overrides);
  return before;
}

COLORREF RgbToColorRef(int rgb) {
  // COLORREF keeps red in the low byte: 0x0078D4 gives red 0x00, green 0x78, blue 0xD4, and so
  // 0x00D47800. ColorRefToRgb undoes exactly this.
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

int ColorRefToRgb(COLORREF c) {
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

bool PickColour(HWND owner, int rgb, int* out) {
  if (Current().colour) return Current().colour(owner, rgb, out);
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof(cc);
  cc.hwndOwner = owner;
  cc.rgbResult = RgbToColorRef(rgb);
  cc.lpCustColors = g_customColours;
  // CC_RGBINIT makes the dialog start from rgbResult; without it the caller's colour would be
  // ignored.
  cc.Flags = CC_FULLOPEN | CC_RGBINIT;
  static const ChooseColorFn choose =
      SystemFunction<ChooseColorFn>(L"comdlg32.dll", "ChooseColorW");
  if (!choose || !choose(&cc)) return false;
  // Written only after OK, so a cancel leaves the caller's value as it was. A null out is allowed
  // here.
  if (out) *out = ColorRefToRgb(cc.rgbResult);
  return true;
}

std::wstring PickFile(HWND owner, const std::wstring& filterName, const std::wstring& pattern) {
  if (Current().file) return Current().file(owner, filterName, pattern);
  return OpenOneFile(owner, {{filterName, pattern}});
}

std::wstring PickFiles(HWND owner, const std::wstring& title, const std::wstring& filterName,
                       const std::wstring& pattern, const std::wstring& initialFolder) {
  if (Current().files) return Current().files(owner, title, filterName, pattern, initialFolder);
  const std::wstring filter = FilterList({{filterName, pattern}});
  // One buffer takes the folder and all the chosen names, so it is far larger than a single path
  // needs, and it lives on the heap rather than the stack.
  std::vector<wchar_t> buffer(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrTitle = title.c_str();
  ofn.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  static const OpenFileNameFn open =
      SystemFunction<OpenFileNameFn>(L"comdlg32.dll", "GetOpenFileNameW");
  if (!open || !open(&ofn)) return L"";
  // Up to the double NUL that ends the list.
  size_t end = 0;
  while (end + 1 < buffer.size() && !(buffer[end] == L'\0' && buffer[end + 1] == L'\0')) ++end;
  // The length end + 1 keeps one NUL after the last name. For "C:\a\0x.wav\0\0" the scan stops at
  // index 10 and 11 characters are returned, so a reader can treat every name as NUL-terminated.
  return std::wstring(buffer.data(), end + 1);
}

std::wstring PickFolder(HWND owner, const std::wstring& title) {
  if (Current().folder) return Current().folder(owner, title);
  BROWSEINFOW bi{};
  bi.hwndOwner = owner;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  if (!pidl) return L"";
  wchar_t path[MAX_PATH] = L"";
  BOOL ok = SHGetPathFromIDListW(pidl, path);
  // The item list belongs to the caller and is released before the result is looked at, so neither
  // outcome leaks it.
  CoTaskMemFree(pidl);
  return ok ? std::wstring(path) : std::wstring();
}

int Message(HWND owner, const std::wstring& text, const std::wstring& title, UINT flags) {
  if (Current().message) return Current().message(owner, text, title, flags);
  return MessageBoxW(owner, text.c_str(), title.c_str(), flags);
}

// ---- The open-file dialog with several filters ----

namespace {
// Kept apart from Overrides: SetOverridesForTest neither replaces nor restores this function.
std::function<std::wstring(HWND, const std::vector<FileFilter>&)>& PickFileOfOverride() {
  static std::function<std::wstring(HWND, const std::vector<FileFilter>&)> fn;
  return fn;
}
}  // namespace

void SetPickFileOfForTest(std::function<std::wstring(HWND owner, const std::vector<FileFilter>& filters)> fn) {
  PickFileOfOverride() = std::move(fn);
}

std::wstring PickFileOf(HWND owner, const std::vector<FileFilter>& filters) {
  if (PickFileOfOverride()) return PickFileOfOverride()(owner, filters);
  return OpenOneFile(owner, filters);
}

}  // namespace Dialogs
