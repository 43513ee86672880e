#include "base/data_dir.h"

#include <windows.h>
#include <shlobj.h>

namespace {
bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
}  // namespace

std::wstring DataDirUnder(const std::wstring& parent) {
  std::wstring base = parent;
  // GetTempPathW ends with a separator; never build "...\\Quorvane".
  while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
  const std::wstring dir = base + L"\\Quorvane";
  if (!Exists(dir)) {
    const std::wstring former = base + L"\\Brisalunde";
    if (Exists(former)) MoveFileW(former.c_str(), dir.c_str());
  }
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

std::wstring DataDir() {
  wchar_t buf[MAX_PATH + 1] = {};
  std::wstring parent;
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf)) &&
      buf[0])
    parent = buf;
  else if (DWORD n = GetTempPathW(MAX_PATH + 1, buf); n > 0 && n <= MAX_PATH)
    parent.assign(buf, n);
  return DataDirUnder(parent);
}
