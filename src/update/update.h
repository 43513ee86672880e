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
