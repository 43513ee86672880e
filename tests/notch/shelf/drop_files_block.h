// A DROPFILES block as another program might hand one over, well formed or
// forged: the header with the given pFiles and fWide, then the raw bytes.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace shelftest {

inline std::vector<uint8_t> DropFilesBlock(DWORD pFiles, bool wide, const std::vector<uint8_t>& names) {
  DROPFILES h{};
  h.pFiles = pFiles;
  h.fWide = wide;
  std::vector<uint8_t> out(sizeof(h) + names.size());
  memcpy(out.data(), &h, sizeof(h));
  if (!names.empty()) memcpy(out.data() + sizeof(h), names.data(), names.size());
  return out;
}

// The UTF-16 units of the text, NULs inside it included.
inline std::vector<uint8_t> WideBytes(const std::wstring& text) {
  std::vector<uint8_t> out(text.size() * sizeof(wchar_t));
  if (!out.empty()) memcpy(out.data(), text.data(), out.size());
  return out;
}

}  // namespace shelftest
