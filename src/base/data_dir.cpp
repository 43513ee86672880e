#include "base/data_dir.h"

#include <windows.h>
#include <shlobj.h>

#include "base/util.h"

namespace {
bool Exists(const std::wstring& path) {
  return GetFileAttributesW(LongPathForm(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}
}  // namespace

std::wstring DataDirUnder(const std::wstring& parent) {
  std::wstring base = parent;
  // GetTempPathW ends with a separator; never build "...\\Quorvane".
  while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
  const std::wstring dir = base + L"\\Quorvane";
  if (!Exists(dir)) {
    const std::wstring former = base + L"\\Brisalunde";
    if (Exists(former)) MoveFileW(LongPathForm(former).c_str(), LongPathForm(dir).c_str());
  }
  CreateDirectoryW(LongPathForm(dir).c_str(), nullptr);
  return dir;
}

std::wstring DataDir() {
  std::wstring parent;
  // The known-folder call answers a roaming folder of any length (a long
  // profile path), where the older CSIDL call stops at MAX_PATH.
  PWSTR known = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known)) && known &&
      known[0])
    parent = known;
  CoTaskMemFree(known);
  if (parent.empty()) {
    wchar_t buf[MAX_PATH + 1] = {};
    if (DWORD n = GetTempPathW(MAX_PATH + 1, buf); n > 0 && n <= MAX_PATH) parent.assign(buf, n);
  }
  return DataDirUnder(parent);
}
