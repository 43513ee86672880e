#include "base/ini_file.h"

#include <windows.h>

#include "base/unique_handle.h"

namespace {
// Longest value or section list we read before giving up growing (64 Mi
// characters); a settings file is never near that.
constexpr DWORD kMaxIniBuffer = 1u << 26;
}  // namespace

bool EnsureIniFile(const std::wstring& path) {
  if (path.empty()) return false;
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  // CREATE_NEW: when another writer created it meanwhile, theirs stays.
  UniqueHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  static const unsigned char kBom[2] = {0xFF, 0xFE};
  DWORD written = 0;
  BOOL ok = WriteFile(f.get(), kBom, 2, &written, nullptr);
  f.reset();
  if (!ok || written != 2) {
    DeleteFileW(path.c_str());
    return false;
  }
  return true;
}

std::wstring IniSafeValue(const std::wstring& value) {
  std::wstring out = value;
  for (wchar_t& c : out)
    if (c == L'\r' || c == L'\n') c = L' ';
  return out;
}

bool IniKeyAllowed(const std::wstring& key) {
  if (key.empty() || key[0] == L'[' || key[0] == L';') return false;
  return key.find_first_of(L"=\r\n") == std::wstring::npos;
}

bool IniSectionAllowed(const std::wstring& section) {
  return !section.empty() && section.find_first_of(L"]\r\n") == std::wstring::npos;
}

bool WriteIniString(const std::wstring& path, const std::wstring& section,
                    const std::wstring& key, const std::wstring& value) {
  if (!IniSectionAllowed(section) || !IniKeyAllowed(key)) return false;
  if (!EnsureIniFile(path)) return false;
  std::wstring safe = IniSafeValue(value);
  return WritePrivateProfileStringW(section.c_str(), key.c_str(), safe.c_str(), path.c_str()) !=
         FALSE;
}

bool WriteIniInt(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                 int value) {
  return WriteIniString(path, section, key, std::to_wstring(value));
}

bool DeleteIniKey(const std::wstring& path, const std::wstring& section, const std::wstring& key) {
  if (!IniSectionAllowed(section) || !IniKeyAllowed(key)) return false;
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  return WritePrivateProfileStringW(section.c_str(), key.c_str(), nullptr, path.c_str()) != FALSE;
}

bool DeleteIniSection(const std::wstring& path, const std::wstring& section) {
  if (section.empty() || section.find_first_of(L"\r\n") != std::wstring::npos) return false;
  // Nothing to delete in a file that does not exist; never create one in
  // the ANSI code page by deleting.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  return WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, path.c_str()) != FALSE;
}

std::wstring ReadIniString(const std::wstring& path, const std::wstring& section,
                           const std::wstring& key, const std::wstring& def) {
  // The profile function cuts a value that does not fit and returns
  // size - 1; grow until it fits so that a long list is never written back
  // cut short.
  DWORD size = 4096;
  std::wstring buf;
  for (;;) {
    buf.assign(size, L'\0');
    DWORD got = GetPrivateProfileStringW(section.c_str(), key.c_str(), def.c_str(), buf.data(),
                                         size, path.c_str());
    if (got < size - 1 || size >= kMaxIniBuffer) {
      buf.resize(got);
      return buf;
    }
    size *= 2;
  }
}

int ReadIniInt(const std::wstring& path, const std::wstring& section, const std::wstring& key,
               int def) {
  return static_cast<int>(GetPrivateProfileIntW(section.c_str(), key.c_str(), def, path.c_str()));
}

std::vector<std::wstring> IniSectionNames(const std::wstring& path) {
  std::vector<std::wstring> names;
  DWORD size = 32768;
  std::wstring buf;
  DWORD got = 0;
  for (;;) {
    buf.assign(size, L'\0');
    got = GetPrivateProfileSectionNamesW(buf.data(), size, path.c_str());
    // A list that does not fit comes back as size - 2.
    if (got + 2 < size || size >= kMaxIniBuffer) break;
    size *= 2;
  }
  size_t at = 0;
  while (at < got && buf[at] != L'\0') {
    size_t len = wcsnlen(buf.data() + at, got - at);
    names.emplace_back(buf.data() + at, len);
    at += len + 1;
  }
  return names;
}

std::vector<std::wstring> IniKeyNames(const std::wstring& path, const std::wstring& section) {
  std::vector<std::wstring> names;
  if (section.empty()) return names;
  DWORD size = 16384;
  std::wstring buf;
  DWORD got = 0;
  for (;;) {
    buf.assign(size, L'\0');
    got = GetPrivateProfileStringW(section.c_str(), nullptr, L"", buf.data(), size, path.c_str());
    // A key list that does not fit comes back as size - 2.
    if (got + 2 < size || size >= kMaxIniBuffer) break;
    size *= 2;
  }
  size_t at = 0;
  while (at < got && buf[at] != L'\0') {
    size_t len = wcsnlen(buf.data() + at, got - at);
    names.emplace_back(buf.data() + at, len);
    at += len + 1;
  }
  return names;
}
