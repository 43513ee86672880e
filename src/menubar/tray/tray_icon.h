// The record of one hosted notification-area icon and its key.
#pragma once
#include <windows.h>
#include <d2d1.h>
#include <wrl/client.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include "base/unique_handle.h"

// One hosted icon.
struct TrayIcon {
  HWND owner = nullptr;
  uint32_t id = 0;
  GUID guid{};
  bool hasGuid = false;
  UINT callbackMessage = 0;
  UINT version = 0;
  // Owned by the record; the host's list frees it through TrayIconOps
  // (tray_record.h), so that its rules can be tested with counters.
  HICON icon = nullptr;
  std::wstring tip;
  bool hidden = false;   // the owner's own NIS_HIDDEN
  Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;  // made from icon on the UI thread
  int bitmapGeneration = 0;                    // graphics generation of bitmap
  uint64_t serial = 0;
  std::wstring key;
};

// The key the hidden list names an icon by: the owner's lower-case program
// file name, "|", then the GUID in registry form or the decimal id. Empty
// when the program cannot be read; kept once formed.
inline std::wstring TrayIconKey(TrayIcon& icon) {
  if (!icon.key.empty()) return icon.key;
  DWORD pid = 0;
  if (!icon.owner || !GetWindowThreadProcessId(icon.owner, &pid) || !pid) return L"";
  const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return L"";
  wchar_t path[MAX_PATH * 2] = {};
  DWORD size = MAX_PATH * 2;
  if (!QueryFullProcessImageNameW(process.get(), 0, path, &size) || !size) return L"";
  std::wstring name(path, size);
  size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name = name.substr(slash + 1);
  for (wchar_t& c : name) c = static_cast<wchar_t>(towlower(c));
  std::wstring idPart;
  if (icon.hasGuid) {
    wchar_t text[64] = {};
    StringFromGUID2(icon.guid, text, 64);
    idPart = text;
  } else {
    idPart = std::to_wstring(icon.id);
  }
  icon.key = name + L"|" + idPart;
  return icon.key;
}


// How menus name an icon: the first line of its tip, trimmed of blanks, cut
// to 39 characters and "…" when longer than 40.
inline std::wstring TrayIconName(const std::wstring& tip) {
  std::wstring line = tip.substr(0, tip.find(L'\n'));
  const wchar_t* blanks = L" \t\r\n";
  const size_t first = line.find_first_not_of(blanks);
  if (first == std::wstring::npos) return L"";
  line = line.substr(first, line.find_last_not_of(blanks) - first + 1);
  if (line.size() > 40) line = line.substr(0, 39) + L"\u2026";
  return line;
}
