// Reads back what the AVI stand-in wrote, chunk by chunk, without any
// system reader: the headers' fields and where each frame lies.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qvtest {

struct AviFile {
  bool ok = false;
  std::string error;
  uint32_t riffSize = 0;
  uint32_t avihFrames = 0, avihWidth = 0, avihHeight = 0, microSecPerFrame = 0;
  std::string fccType, fccHandler;
  uint32_t scale = 0, rate = 0, length = 0;
  int32_t biWidth = 0, biHeight = 0;
  uint16_t biBitCount = 0;
  // Starts at a value other than 0 because 0 is BI_RGB; a file without a "strf" chunk must not
  // look uncompressed.
  uint32_t biCompression = 0xFFFFFFFF;
  std::vector<size_t> frames;  // file offsets of each "00db" chunk's data
  // The size of the last frame read; each frame overwrites it.
  uint32_t frameBytes = 0;
  std::vector<uint32_t> indexOffsets;  // idx1, relative to the "movi" tag
  size_t moviTag = 0;
};

inline uint32_t Le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  // A field past the end reads as 0 instead of reaching outside the string.
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}

inline AviFile ParseAvi(const std::string& b) {
  AviFile f;
  // Returns what was read so far, with ok still false.
  auto fail = [&](const char* why) {
    f.error = why;
    return f;
  };
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "AVI ") != 0) return fail("no RIFF AVI");
  f.riffSize = Le32(b, 4);
  // The RIFF size leaves out the 8 bytes of its own tag and size field.
  if (static_cast<size_t>(f.riffSize) + 8 != b.size()) return fail("RIFF size is not the file's");
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::string id = b.substr(at, 4);
    const uint32_t size = Le32(b, at + 4);
    if (at + 8 + size > b.size()) return fail("chunk past the end");
    if (id == "LIST") {
      const std::string kind = b.substr(at + 8, 4);
      if (kind == "movi") {
        f.moviTag = at + 8;
        size_t c = at + 12;
        while (c + 8 <= at + 8 + size) {
          if (b.compare(c, 4, "00db") != 0) return fail("movi holds another chunk");
          const uint32_t n = Le32(b, c + 4);
          f.frameBytes = n;
          f.frames.push_back(c + 8);
          // Chunks start at even offsets: 5 bytes of data take 8 + 5 + 1 = 14.
          c += 8 + n + (n & 1);
        }
        at += 8 + size;
        continue;
      }
      at += 12;  // descend into hdrl and strl
      continue;
    }
    if (id == "avih") {
      f.microSecPerFrame = Le32(b, at + 8);
      f.avihFrames = Le32(b, at + 8 + 16);
      f.avihWidth = Le32(b, at + 8 + 32);
      f.avihHeight = Le32(b, at + 8 + 36);
    } else if (id == "strh") {
      f.fccType = b.substr(at + 8, 4);
      f.fccHandler = b.substr(at + 12, 4);
      f.scale = Le32(b, at + 8 + 20);
      f.rate = Le32(b, at + 8 + 24);
      f.length = Le32(b, at + 8 + 32);
    } else if (id == "strf") {
      // The chunk's data starts at +8 and biWidth lies 4 bytes into it, after biSize.
      f.biWidth = static_cast<int32_t>(Le32(b, at + 12));
      f.biHeight = static_cast<int32_t>(Le32(b, at + 16));
      f.biBitCount = static_cast<uint16_t>(Le32(b, at + 22) & 0xFFFF);
      f.biCompression = Le32(b, at + 24);
    } else if (id == "idx1") {
      // An entry is 16 bytes: tag, flags, offset, size. The offset is the third field, at +8.
      for (size_t e = at + 8; e + 16 <= at + 8 + size; e += 16) {
        if (b.compare(e, 4, "00db") != 0) return fail("idx1 names another chunk");
        f.indexOffsets.push_back(Le32(b, e + 8));
      }
    }
    at += 8 + size + (size & 1);
  }
  // Says that the chunks fit together, not that each header was there: an absent one leaves its
  // fields at their defaults.
  f.ok = true;
  return f;
}

}  // namespace qvtest
