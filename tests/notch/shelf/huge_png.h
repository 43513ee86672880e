// A PNG of a few hundred kilobytes that declares a huge frame: 1-bit grey,
// every row zeros, the rows deflated as runs of 258-byte copies. A decoder
// that believes it allocates side x side x 4 bytes for BGRA pixels.
#pragma once
#include <cstdint>
#include <string>

namespace vaulttest {

inline uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void PutBe32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}

inline void PutChunk(std::string& png, const char* type, const std::string& data) {
  PutBe32(png, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  PutBe32(png, Crc32(body));
}

// zlib data of n zero bytes (fixed Huffman codes).
inline std::string DeflatedZeros(uint64_t n) {
  std::string out = "\x78\x01";
  uint32_t acc = 0;
  int bits = 0;
  auto put = [&](uint32_t value, int count) {  // LSB first
    acc |= value << bits;
    bits += count;
    while (bits >= 8) {
      out += static_cast<char>(acc & 0xFF);
      acc >>= 8;
      bits -= 8;
    }
  };
  auto code = [&](uint32_t c, int count) {  // Huffman codes go most significant bit first
    uint32_t r = 0;
    for (int i = 0; i < count; ++i) r |= ((c >> i) & 1u) << (count - 1 - i);
    put(r, count);
  };
  put(1, 1);  // the last block
  put(1, 2);  // fixed codes
  uint64_t left = n;
  if (left) {
    code(0x30, 8);  // literal 0
    --left;
  }
  for (; left >= 258; left -= 258) {
    code(0xC5, 8);  // length 258 (code 285)
    code(0, 5);     // distance 1
  }
  for (; left; --left) code(0x30, 8);
  code(0, 7);  // end of block
  if (bits) out += static_cast<char>(acc & 0xFF);
  uint32_t a = 1, b = static_cast<uint32_t>(n % 65521);  // Adler-32 of zeros
  PutBe32(out, (b << 16) | a);
  return out;
}

inline std::string HugePng(uint32_t side) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  PutBe32(ihdr, side);
  PutBe32(ihdr, side);
  ihdr += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, filter 0, no interlace
  PutChunk(png, "IHDR", ihdr);
  const uint64_t row = 1 + (uint64_t(side) + 7) / 8;
  PutChunk(png, "IDAT", DeflatedZeros(row * side));
  PutChunk(png, "IEND", "");
  return png;
}

}  // namespace vaulttest
