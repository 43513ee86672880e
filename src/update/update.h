// The updater's manifest check. For now no update is ever found.
#pragma once
#include <string>

struct UpdateInfo {
  std::wstring version;
  std::wstring url;
  std::wstring sha256;
  std::wstring notes;
};

// Fills info and whether it is newer than this build; false with the reason
// in error when the check failed.
inline bool CheckForUpdate(UpdateInfo& info, bool& newer, std::wstring& error) {
  info = UpdateInfo{};
  newer = false;
  error.clear();
  return true;
}

// Downloads, checks and silently installs the announced version; false with
// the reason in error. For now nothing is downloaded.
inline bool InstallUpdateFrom(const UpdateInfo& info, std::wstring& error) {
  (void)info;
  error = L"No se pudo descargar la actualizaci\u00f3n.";
  return false;
}
