// Sticker test fixtures: PNG files, small zip archives written here entry
// by entry (stored, with any name, attributes and flags a test needs), and
// folder trees.
#pragma once
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/owners.h"
#include "gfx/surface.h"
#include "support/test_support.h"

namespace stickertest {

// A w x h PNG of one opaque colour.
inline bool MakePng(const std::wstring& path, int w, int h, uint32_t argb = 0xFF2080C0) {
  PresentedImage img;
  img.width = w;
  img.height = h;
  img.pixels.assign(static_cast<size_t>(w) * h, argb);
  return WritePng(img, path);
}

inline std::string PngBytes(int w, int h, uint32_t argb = 0xFF2080C0) {
  const std::wstring dir = qvtest::NewTempDir(L"png");
  const std::wstring p = dir + L"\\x.png";
  std::string bytes;
  if (MakePng(p, w, h, argb)) bytes = qvtest::ReadFileBytes(p);
  qvtest::RemoveTree(dir);
  return bytes;
}

inline uint32_t Crc32(const std::string& data) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

struct ZipEntry {
  std::string name;  // as stored (UTF-8 flagged)
  std::string data;
  uint32_t externalAttributes = 0;  // e.g. 0xA1FF0000 for a Unix symlink
  uint16_t flags = 0x0800;          // UTF-8 names
  uint16_t method = 0;              // stored
  uint16_t madeBy = 0x031E;         // Unix, 3.0
};

inline void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A zip archive of stored entries (a name ending in '/' is a folder).
inline std::string MakeZip(const std::vector<ZipEntry>& entries) {
  std::string out, central;
  for (const ZipEntry& e : entries) {
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint32_t crc = Crc32(e.data);
    auto header = [&](std::string& s, bool isCentral) {
      Put32(s, isCentral ? 0x02014b50 : 0x04034b50);
      if (isCentral) Put16(s, e.madeBy);
      Put16(s, 20);  // version needed
      Put16(s, e.flags);
      Put16(s, e.method);
      Put16(s, 0);
      Put16(s, 0x21);  // time, date
      Put32(s, crc);
      Put32(s, static_cast<uint32_t>(e.data.size()));
      Put32(s, static_cast<uint32_t>(e.data.size()));
      Put16(s, static_cast<uint32_t>(e.name.size()));
      Put16(s, 0);  // extra
      if (isCentral) {
        Put16(s, 0);  // comment
        Put16(s, 0);  // disk
        Put16(s, 0);  // internal attributes
        Put32(s, e.externalAttributes);
        Put32(s, offset);
      }
      s += e.name;
    };
    header(out, false);
    out += e.data;
    header(central, true);
  }
  const uint32_t cdOffset = static_cast<uint32_t>(out.size());
  out += central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, cdOffset);
  Put16(out, 0);
  return out;
}

inline void MakeDirs(const std::wstring& path) {
  for (size_t i = 3; i <= path.size(); ++i)
    if (i == path.size() || path[i] == L'\\') CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
}

// The files under a folder as relative paths (folders end in '\'), sorted.
inline void ListTree(const std::wstring& root, const std::wstring& rel, std::vector<std::wstring>& out) {
  WIN32_FIND_DATAW fd{};
  UniqueFindHandle h(FindFirstFileW((root + (rel.empty() ? L"" : L"\\" + rel) + L"\\*").c_str(), &fd));
  if (!h) return;
  std::vector<std::wstring> names;
  do {
    std::wstring n = fd.cFileName;
    if (n == L"." || n == L"..") continue;
    const std::wstring r = rel.empty() ? n : rel + L"\\" + n;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out.push_back(r + L"\\");
      ListTree(root, r, out);
    } else {
      out.push_back(r);
    }
  } while (FindNextFileW(h.get(), &fd));
}
inline std::vector<std::wstring> Tree(const std::wstring& root) {
  std::vector<std::wstring> out;
  ListTree(root, L"", out);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace stickertest
