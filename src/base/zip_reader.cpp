/*
 * Reads a zip archive in two stages: ReadZipDirectory checks the central directory and turns it
 * into entries, then ReadZipEntryData fetches one entry's contents. The directory comes first
 * because the second stage takes offset, sizes and CRC from the entry and holds the local header
 * against them. Deflated data goes through Inflate, which walks the blocks with one BitReader and
 * one Output, takes fixed or freshly built Huffman tables and lets Codes write literals and
 * copies. Work stops at the first problem, and the two archive functions describe it in detail.
 */
#include "base/zip_reader.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "base/util.h"

bool MemoryZipSource::Read(uint64_t offset, void* buffer, size_t count) {
  // Written as a subtraction because offset + count could wrap around; the first test keeps the
  // subtraction from going below zero.
  if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
  if (count) std::memcpy(buffer, bytes_.data() + offset, count);
  return true;
}

// ---------------------------------------------------------------------------
// CRC-32

namespace {

// t[0] is the usual table for one byte. t[s][i] is the effect of byte i followed by s zero bytes,
// which lets Crc32 look up eight bytes separately and XOR the results.
struct CrcTable {
  uint32_t t[8][256];
  CrcTable() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};

const CrcTable& Crc() {
  static const CrcTable table;
  return table;
}

}  // namespace

uint32_t Crc32(const void* data, size_t size, uint32_t crc) {
  const CrcTable& c = Crc();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Inverted on entry and again on return, so a result can be passed back in to continue: starting
  // from 0, the CRC of "ab" equals that of "b" started with the CRC of "a".
  crc = ~crc;
  // Eight bytes a step (slicing by eight), then the tail byte by byte.
  while (size >= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    // The running CRC touches only the first four bytes of the step. The first byte has seven more
    // after it and so uses t[7], the last one t[0]; this relies on little-endian loads.
    lo ^= crc;
    crc = c.t[7][lo & 0xFF] ^ c.t[6][(lo >> 8) & 0xFF] ^ c.t[5][(lo >> 16) & 0xFF] ^
          c.t[4][lo >> 24] ^ c.t[3][hi & 0xFF] ^ c.t[2][(hi >> 8) & 0xFF] ^
          c.t[1][(hi >> 16) & 0xFF] ^ c.t[0][hi >> 24];
    p += 8;
    size -= 8;
  }
  while (size--) crc = c.t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// ---------------------------------------------------------------------------
// Inflate

namespace {

// A canonical Huffman code: the next kFastBits input bits index a table of
// (symbol << 4 | length); longer codes (entry 0) are decoded bit by bit from
// the counts and the symbols sorted by code.
struct Huffman {
  static constexpr int kFastBits = 10;
  uint16_t fast[1 << kFastBits];
  uint16_t count[16];
  uint16_t symbol[288];

  // False when the lengths over-subscribe the code space. An incomplete code
  // is accepted; its unused bit patterns fail when met.
  bool Build(const uint8_t* lengths, int n) {
    std::memset(count, 0, sizeof count);
    for (int i = 0; i < n; ++i) count[lengths[i]]++;
    // Length 0 means the symbol is not used, so it must not count as a code in the steps below.
    count[0] = 0;
    // Codes still free at the current length: doubled for each further bit, less those taken.
    // Three codes of length 1 give 2 - 3 = -1 and are refused.
    int left = 1;
    for (int len = 1; len <= 15; ++len) {
      left <<= 1;
      left -= count[len];
      if (left < 0) return false;
    }
    uint16_t offs[16];
    offs[1] = 0;
    // offs[len] is where the symbols of that length begin in symbol. Filling in rising symbol
    // order gives the canonical order that Decode's slow path counts on.
    for (int len = 1; len < 15; ++len) offs[len + 1] = offs[len] + count[len];
    for (int s = 0; s < n; ++s)
      if (lengths[s]) symbol[offs[lengths[s]]++] = static_cast<uint16_t>(s);
    uint32_t next[16];
    uint32_t code = 0;
    next[0] = 0;
    for (int len = 1; len <= 15; ++len) {
      // First code of each length. One code of length 1 and two of length 2 give 0 for length 1
      // and (0 + 1) << 1 = 2 for length 2, so the codes are 0, 10 and 11.
      code = (code + (len > 1 ? count[len - 1] : 0)) << 1;
      next[len] = code;
    }
    std::memset(fast, 0, sizeof fast);
    for (int s = 0; s < n; ++s) {
      int len = lengths[s];
      if (!len) continue;
      uint32_t c = next[len]++;
      if (len > kFastBits) continue;
      uint32_t rev = 0;
      // Deflate sends a code's highest bit first, while BitReader puts the first bit lowest, so
      // the table index needs the code reversed.
      for (int i = 0; i < len; ++i) rev |= ((c >> i) & 1u) << (len - 1 - i);
      // Each index whose low len bits match gets the entry, whatever bits follow. The 3-bit code
      // 110 reverses to 011 and fills 3, 11, 19 and so on, 128 entries in all.
      for (uint32_t k = rev; k < (1u << kFastBits); k += 1u << len)
        fast[k] = static_cast<uint16_t>(s << 4 | len);
    }
    return true;
  }
};

// Bits least significant first. Past the end of the input it reads zeros and
// counts them, so that running over the end is noticed.
struct BitReader {
  const uint8_t* start;
  const uint8_t* p;
  const uint8_t* end;
  uint64_t buf = 0;
  int cnt = 0;
  size_t padding = 0;  // zero bytes fed in after the end

  BitReader(const uint8_t* in, size_t size) : start(in), p(in), end(in + size) {}

  void Refill() {
    // At 56 bits or fewer another whole byte fits, so a refill leaves at least 57 bits, more than
    // any single read here asks for.
    while (cnt <= 56) {
      uint64_t b = 0;
      if (p < end)
        b = *p++;
      else
        ++padding;
      buf |= b << cnt;
      cnt += 8;
    }
  }
  uint32_t Peek(int n) {
    if (cnt < n) Refill();
    return static_cast<uint32_t>(buf & ((1ull << n) - 1));
  }
  void Drop(int n) {
    buf >>= n;
    cnt -= n;
  }
  uint32_t Get(int n) {
    if (n == 0) return 0;
    uint32_t v = Peek(n);
    Drop(n);
    return v;
  }
  // Bits used so far, real or padding.
  uint64_t Used() const { return (static_cast<uint64_t>(p - start) + padding) * 8 - cnt; }
  // Padding that merely waits in the buffer does not count, since Used takes off cnt. With two
  // input bytes, 16 bits used is still fine and 17 is an overrun.
  bool Overrun() const { return Used() > static_cast<uint64_t>(end - start) * 8; }
  // The 64-bit buffer holds at most eight bytes: beyond that, padding has
  // been consumed.
  bool SurelyOverrun() const { return padding > 8; }
};

// Returns the next symbol and drops its bits, or -1 with nothing dropped when no code matches.
int Decode(BitReader& b, const Huffman& h) {
  uint32_t v = b.Peek(15);
  uint16_t e = h.fast[v & ((1u << Huffman::kFastBits) - 1)];
  if (e) {
    b.Drop(e & 15);
    return e >> 4;
  }
  // first is the first code of the current length, index the place of its symbol. For the codes 0,
  // 10, 11 and the bits 1, 1: length 1 fails (1 - 0 is not below 1), then index = 1, first = 2,
  // code = 3, which gives symbol[1 + 3 - 2], the third one.
  int code = 0, first = 0, index = 0;
  for (int len = 1; len <= 15; ++len) {
    code |= (v >> (len - 1)) & 1;
    int c = h.count[len];
    if (code - first < c) {
      b.Drop(len);
      return h.symbol[index + code - first];
    }
    index += c;
    first += c;
    first <<= 1;
    code <<= 1;
  }
  return -1;
}

// Match lengths for symbols 257 to 285: a base plus the value of the extra bits. Symbol 266 is
// index 9, base 13 with one extra bit, so 13 or 14.
constexpr uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distances work the same way: symbol 4 has base 5 and one extra bit, so 5 or 6. The largest is
// 24577 + 8191 = 32768.
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                    33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct FixedCodes {
  Huffman lit, dist;
  FixedCodes() {
    uint8_t l[288];
    for (int i = 0; i < 144; ++i) l[i] = 8;
    for (int i = 144; i < 256; ++i) l[i] = 9;
    for (int i = 256; i < 280; ++i) l[i] = 7;
    for (int i = 280; i < 288; ++i) l[i] = 8;
    // Symbols 286 and 287 take part because the code needs them to be complete; Codes refuses them
    // when they turn up in the data.
    lit.Build(l, 288);
    uint8_t d[30];
    for (int i = 0; i < 30; ++i) d[i] = 5;
    // Thirty of the 32 five-bit patterns are used; for the other two Decode answers -1.
    dist.Build(d, 30);
  }
};

const FixedCodes& Fixed() {
  static const FixedCodes codes;
  return codes;
}

// The output, grown as needed up to a limit.
struct Output {
  // Sized to cap rather than to the bytes written, so its size means nothing until Finish cuts it
  // to pos.
  std::vector<uint8_t>& v;
  size_t limit;
  size_t pos = 0;
  uint8_t* data = nullptr;
  size_t cap = 0;

  Output(std::vector<uint8_t>& out, size_t maxOut) : v(out), limit(maxOut) {
    // Starts with the capacity the caller reserved, or 64 KiB if that is more, but never above the
    // limit.
    cap = std::min<size_t>(limit, std::max<size_t>(v.capacity(), 1 << 16));
    v.resize(cap);
    data = v.data();
  }
  // Room for n more bytes; false when that passes the limit.
  bool Reserve(size_t n) {
    // pos never passes limit, so this cannot wrap around as pos + n might.
    if (n > limit - pos) return false;
    if (pos + n > cap) {
      size_t want = std::max(pos + n, cap * 2);
      cap = std::min(want, limit);
      v.resize(cap);
      // resize may move the storage, so pointers into the output must be taken after Reserve, as
      // Codes does.
      data = v.data();
    }
    return true;
  }
  void Finish() { v.resize(pos); }
};

InflateStatus ReadDynamic(BitReader& b, Huffman& lit, Huffman& dist) {
  static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                         11, 4,  12, 3, 13, 2, 14, 1, 15};
  int nlen = static_cast<int>(b.Get(5)) + 257;
  int ndist = static_cast<int>(b.Get(5)) + 1;
  int ncode = static_cast<int>(b.Get(4)) + 4;
  // The 5-bit fields could reach 288 and 32, but only 286 literal/length and 30 distance symbols
  // have a meaning.
  if (nlen > 286 || ndist > 30) return InflateStatus::BadData;
  // Used twice: first for the 19 lengths of the code-length code, where those not sent stay 0,
  // then, once lencode is built, overwritten from index 0 with up to 286 + 30 = 316 lengths.
  uint8_t lengths[320] = {};
  for (int i = 0; i < ncode; ++i) lengths[kOrder[i]] = static_cast<uint8_t>(b.Get(3));
  Huffman lencode;
  if (!lencode.Build(lengths, 19)) return InflateStatus::BadData;
  int index = 0;
  while (index < nlen + ndist) {
    int sym = Decode(b, lencode);
    if (sym < 0 || b.SurelyOverrun()) return InflateStatus::BadData;
    if (sym < 16) {
      lengths[index++] = static_cast<uint8_t>(sym);
      continue;
    }
    uint8_t value = 0;
    int repeat;
    if (sym == 16) {
      // Symbol 16 repeats the previous length, so there has to be one.
      if (index == 0) return InflateStatus::BadData;
      value = lengths[index - 1];
      repeat = 3 + static_cast<int>(b.Get(2));
    } else if (sym == 17) {
      repeat = 3 + static_cast<int>(b.Get(3));
    } else {
      repeat = 11 + static_cast<int>(b.Get(7));
    }
    // Literal and distance lengths form one sequence: a run may cross from the first group into
    // the second, but not pass the end of both.
    if (index + repeat > nlen + ndist) return InflateStatus::BadData;
    while (repeat--) lengths[index++] = value;
  }
  if (lengths[256] == 0) return InflateStatus::BadData;  // no end-of-block code
  if (!lit.Build(lengths, nlen)) return InflateStatus::BadData;
  if (!dist.Build(lengths + nlen, ndist)) return InflateStatus::BadData;
  return InflateStatus::Ok;
}

InflateStatus Codes(BitReader& b, Output& o, const Huffman& lit, const Huffman& dist,
                    const std::function<bool()>& expired, size_t& nextCheck) {
  for (;;) {
    // Checked on each round because padding zeros can decode as valid symbols, and the loop would
    // go on writing output after the input has ended.
    if (b.SurelyOverrun()) return InflateStatus::BadData;
    // The clock is asked at most once per MiB of output. nextCheck belongs to the caller, so many
    // small blocks share the same spacing.
    if (o.pos >= nextCheck) {
      if (expired && expired()) return InflateStatus::TimedOut;
      nextCheck = o.pos + (1 << 20);
    }
    int sym = Decode(b, lit);
    if (sym < 0) return InflateStatus::BadData;
    if (sym < 256) {
      if (!o.Reserve(1)) return InflateStatus::TooLong;
      o.data[o.pos++] = static_cast<uint8_t>(sym);
      continue;
    }
    if (sym == 256) return InflateStatus::Ok;
    sym -= 257;
    if (sym >= 29) return InflateStatus::BadData;
    // The order of reads is fixed by the format: extra length bits, distance symbol, extra
    // distance bits.
    size_t len = kLenBase[sym] + b.Get(kLenExtra[sym]);
    int dsym = Decode(b, dist);
    if (dsym < 0 || dsym >= 30) return InflateStatus::BadData;
    size_t d = kDistBase[dsym] + b.Get(kDistExtra[dsym]);
    // A copy may reach back into earlier blocks, but not before the first byte of output.
    if (d > o.pos) return InflateStatus::BadData;
    if (!o.Reserve(len)) return InflateStatus::TooLong;
    uint8_t* to = o.data + o.pos;
    const uint8_t* from = to - d;
    // With d = 1 and len = 5 the last byte is repeated five times, each step reading what the one
    // before wrote; memcpy is not defined for such overlapping ranges.
    if (d >= len) {
      std::memcpy(to, from, len);
    } else {
      for (size_t i = 0; i < len; ++i) to[i] = from[i];  // overlapping: byte by byte
    }
    o.pos += len;
  }
}

}  // namespace

// Whatever was decoded before a failure stays in out, so the status has to be checked before the
// bytes are used. consumed may be null, and expired may be empty for no time limit.
InflateStatus Inflate(const uint8_t* in, size_t inSize, size_t maxOut,
                      const std::function<bool()>& expired, std::vector<uint8_t>& out,
                      size_t* consumed) {
  out.clear();
  BitReader b(in, inSize);
  Output o(out, maxOut);
  size_t nextCheck = 0;
  InflateStatus st = InflateStatus::Ok;
  bool last = false;
  while (!last && st == InflateStatus::Ok) {
    if (expired && expired()) {
      st = InflateStatus::TimedOut;
      break;
    }
    last = b.Get(1) != 0;
    uint32_t type = b.Get(2);
    if (type == 0) {
      // The buffer is filled in whole bytes, so cnt & 7 is what remains of the current one: with
      // 61 bits held, 5 are dropped.
      b.Drop(b.cnt & 7);  // to the byte boundary
      uint32_t len = b.Get(16);
      uint32_t nlen = b.Get(16);
      // The length is followed by its complement: 5 goes with 0xFFFA.
      if (b.Overrun() || (len ^ 0xFFFF) != nlen) {
        st = InflateStatus::BadData;
        break;
      }
      if (!o.Reserve(len)) {
        st = InflateStatus::TooLong;
        break;
      }
      // Whole bytes still in the bit buffer first, then straight from the input.
      while (len && b.cnt >= 8) {
        o.data[o.pos++] = static_cast<uint8_t>(b.Get(8));
        --len;
      }
      // If len is still above 0 here, the bit buffer is empty, so b.p is exactly the next unread
      // byte and the direct copy keeps the reader's position right.
      if (b.Overrun() || len > static_cast<size_t>(b.end - b.p)) {
        st = InflateStatus::BadData;
        break;
      }
      std::memcpy(o.data + o.pos, b.p, len);
      o.pos += len;
      b.p += len;
    } else if (type == 1) {
      st = Codes(b, o, Fixed().lit, Fixed().dist, expired, nextCheck);
    } else if (type == 2) {
      Huffman lit, dist;
      st = ReadDynamic(b, lit, dist);
      if (st == InflateStatus::Ok) st = Codes(b, o, lit, dist, expired, nextCheck);
    } else {
      st = InflateStatus::BadData;
    }
    // SurelyOverrun reacts only after more than eight padding bytes; this exact test catches a
    // block that ran over by less.
    if (st == InflateStatus::Ok && b.Overrun()) st = InflateStatus::BadData;
  }
  o.Finish();
  // A byte begun counts as used, so 17 bits are 3 bytes; bytes only waiting in the bit buffer are
  // not counted.
  if (consumed) *consumed = static_cast<size_t>((b.Used() + 7) / 8);
  return st;
}

// ---------------------------------------------------------------------------
// The archive's structure

namespace {

// Zip fields are little-endian and may lie at any address, so they are put together byte by byte.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kLocalSig = 0x04034b50;
constexpr uint32_t kDescriptorSig = 0x08074b50;
// A central directory larger than this is not one a sticker or plugin
// archive needs (10,000 entries with long names fit many times over).
constexpr uint64_t kMaxDirectoryBytes = 64ull << 20;

// The form names are compared in for repeats: '/' between parts, no
// trailing separator, upper case.
std::wstring NameKey(std::wstring name) {
  for (wchar_t& c : name)
    if (c == L'\\') c = L'/';
  while (!name.empty() && name.back() == L'/') name.pop_back();
  if (!name.empty()) CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
  return name;
}

// Details quote names from the archive and end up in the log: control
// characters (a CR or LF would forge a log line) become '?'.
std::wstring Printable(std::wstring text) {
  for (wchar_t& c : text)
    if (c < 0x20 || c == 0x7F) c = L'?';
  return text;
}

bool Fail(std::wstring& detail, const std::wstring& text) {
  detail = Printable(text);
  return false;
}

}  // namespace

std::wstring DecodeZipName(std::string_view raw, bool utf8) {
  return CodePageToWide(raw, utf8 ? CP_UTF8 : CP_OEMCP);
}

// Only a true result gives the whole list: after false, entries holds those accepted before the
// failing one, and detail says why.
bool ReadZipDirectory(ZipSource& source, const ArchiveLimits& limits,
                      std::vector<ZipEntry>& entries, std::wstring& detail) {
  entries.clear();
  uint64_t size = source.Size();
  if (size < 22) return Fail(detail, L"not a zip archive (too short)");
  // The end record is the last 22 bytes plus a comment of up to 65535.
  size_t tail = static_cast<size_t>(std::min<uint64_t>(size, 22 + 65535));
  std::vector<uint8_t> buf(tail);
  if (!source.Read(size - tail, buf.data(), tail)) return Fail(detail, L"cannot read the archive");
  size_t at = SIZE_MAX;
  // Searches backwards from the last place where the 22-byte record fits; for a 22-byte archive
  // that is index 0 alone.
  for (size_t i = tail - 22 + 1; i-- > 0;) {
    // The record's comment must fit in what follows, which rules out chance signatures whose
    // supposed comment would run past the end.
    if (U32(&buf[i]) == kEndSig && i + 22 + U16(&buf[i + 20]) <= tail) {
      at = i;
      break;
    }
  }
  if (at == SIZE_MAX) return Fail(detail, L"not a zip archive (no end of central directory)");
  const uint8_t* e = &buf[at];
  uint64_t endOffset = size - tail + at;
  uint16_t disk = U16(e + 4), dirDisk = U16(e + 6), onDisk = U16(e + 8), count = U16(e + 10);
  uint32_t dirSize = U32(e + 12), dirOffset = U32(e + 16);
  // The ZIP64 locator is 20 bytes long and lies directly before the end record.
  if (endOffset >= 20) {
    uint8_t loc[4];
    if (source.Read(endOffset - 20, loc, 4) && U32(loc) == kZip64LocatorSig)
      return Fail(detail, L"ZIP64 archives are not supported");
  }
  // In ZIP64 archives, all bits set in a field means that the real value is stored elsewhere.
  if (count == 0xFFFF || onDisk == 0xFFFF || dirSize == 0xFFFFFFFF || dirOffset == 0xFFFFFFFF)
    return Fail(detail, L"ZIP64 archives are not supported");
  if (disk != 0 || dirDisk != 0 || onDisk != count)
    return Fail(detail, L"archives on several disks are not supported");
  if (count > limits.maxEntries) return Fail(detail, L"too many entries");
  // Widened to 64 bits because offset plus size can pass 32 bits. The size is limited here, before
  // the buffer for it is allocated.
  if (static_cast<uint64_t>(dirOffset) + dirSize > endOffset || dirSize > kMaxDirectoryBytes)
    return Fail(detail, L"bad central directory");
  std::vector<uint8_t> dir(dirSize);
  if (dirSize && !source.Read(dirOffset, dir.data(), dirSize))
    return Fail(detail, L"cannot read the central directory");

  std::set<std::wstring> files, folders;
  uint64_t total = 0;
  size_t pos = 0;
  for (uint32_t n = 0; n < count; ++n) {
    // pos never passes dirSize, so the subtraction cannot wrap; 46 is the fixed part of a
    // directory record.
    if (dirSize - pos < 46 || U32(&dir[pos]) != kCentralSig)
      return Fail(detail, L"bad central directory");
    const uint8_t* h = &dir[pos];
    ZipEntry z;
    z.madeBy = U16(h + 4);
    z.flags = U16(h + 8);
    z.method = U16(h + 10);
    z.crc = U32(h + 16);
    uint32_t csize = U32(h + 20), usize = U32(h + 24);
    uint16_t nameLen = U16(h + 28), extraLen = U16(h + 30), commentLen = U16(h + 32);
    uint16_t startDisk = U16(h + 34);
    z.externalAttributes = U32(h + 38);
    uint32_t local = U32(h + 42);
    size_t recordLen = 46u + nameLen + extraLen + commentLen;
    if (dirSize - pos < recordLen) return Fail(detail, L"bad central directory");
    z.rawName.assign(reinterpret_cast<const char*>(h + 46), nameLen);
    const uint8_t* extra = h + 46 + nameLen;
    // Moved on before the checks; h and extra still point at this record, since dir is not
    // resized.
    pos += recordLen;

    std::wstring which = L"entry " + std::to_wstring(n);
    if ((z.flags & 0x0001) || (z.flags & 0x0040) || (z.flags & 0x2000) || z.method == 99)
      return Fail(detail, which + L": encrypted entries are not supported");
    if (csize == 0xFFFFFFFF || usize == 0xFFFFFFFF || local == 0xFFFFFFFF || startDisk == 0xFFFF)
      return Fail(detail, which + L": ZIP64 entries are not supported");
    // Extra data is a row of records, each a 2-byte id, a 2-byte length and the contents. A length
    // that runs past the end just ends the loop, as x is tested before the next read.
    for (size_t x = 0; x + 4 <= extraLen;) {
      uint16_t id = U16(extra + x), len = U16(extra + x + 2);
      if (id == 0x0001) return Fail(detail, which + L": ZIP64 entries are not supported");
      x += 4u + len;
    }
    if (startDisk != 0) return Fail(detail, which + L": archives on several disks are not supported");
    if (z.method != 0 && z.method != 8)
      return Fail(detail, which + L": method " + std::to_wstring(z.method) + L" is not supported");

    z.name = DecodeZipName(z.rawName, (z.flags & 0x0800) != 0);
    if (z.rawName.find('\0') != std::string::npos || !IsSafeArchiveName(z.name))
      return Fail(detail, which + L": refused name \"" + z.name + L"\"");
    z.folder = z.name.back() == L'/' || z.name.back() == L'\\';

    // Kind: Unix hosts keep the file type in the high half, everyone keeps
    // the DOS attributes in the low byte.
    uint8_t host = static_cast<uint8_t>(z.madeBy >> 8);
    if (host == 3 || host == 19) {
      // Only the type bits count: mode 0x81A4 gives 0x8000, a regular file, while a symbolic
      // link's 0xA1FF gives 0xA000 and is refused. 0 means that no type was recorded.
      uint32_t type = (z.externalAttributes >> 16) & 0xF000;
      if (type == 0x4000)
        z.folder = true;
      else if (type != 0x8000 && type != 0)
        return Fail(detail, which + L": \"" + z.name + L"\" is a link or a special file");
    }
    if (z.externalAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
      return Fail(detail, which + L": \"" + z.name + L"\" is a reparse point");
    if (z.externalAttributes & FILE_ATTRIBUTE_DEVICE)
      return Fail(detail, which + L": \"" + z.name + L"\" is a device");
    if (z.externalAttributes & FILE_ATTRIBUTE_DIRECTORY) z.folder = true;

    z.compressedSize = csize;
    z.size = usize;
    z.localHeaderOffset = local;
    // Two bytes are allowed because an empty deflate stream takes that many.
    if (z.folder && (usize != 0 || csize > 2))
      return Fail(detail, which + L": folder \"" + z.name + L"\" has contents");
    if (z.size > limits.maxFileBytes) return Fail(detail, which + L": file over the size limit");
    // A deflated file never needs much more room than its contents.
    if (z.compressedSize > limits.maxFileBytes + (1u << 20))
      return Fail(detail, which + L": compressed data over the size limit");
    if (z.method == 0 && z.compressedSize != z.size)
      return Fail(detail, which + L": stored sizes differ");
    // Sums of 32-bit sizes over at most 65534 entries stay far below the 64-bit range.
    total += z.size;
    if (total > limits.maxTotalBytes) return Fail(detail, L"archive over the total size limit");
    if (static_cast<uint64_t>(local) + 30 > dirOffset)
      return Fail(detail, which + L": local header outside the data");

    // No name twice, and no file where another entry needs a folder.
    std::wstring key = NameKey(z.name);
    // A folder may be listed again, or after a file inside it has implied it: a/b.txt and then a/
    // is fine. Only a file of the same name conflicts.
    if (z.folder) {
      if (files.count(key)) return Fail(detail, which + L": \"" + z.name + L"\" repeated");
      folders.insert(key);
    } else {
      if (files.count(key) || folders.count(key))
        return Fail(detail, which + L": \"" + z.name + L"\" repeated");
      files.insert(key);
    }
    // For A/B/C.TXT this visits A/B and then A. Recording them as folders also lets a later file
    // named A be refused, so the order of entries does not matter.
    for (size_t cut = key.rfind(L'/'); cut != std::wstring::npos && cut > 0;
         cut = key.rfind(L'/', cut - 1)) {
      std::wstring parent = key.substr(0, cut);
      if (files.count(parent))
        return Fail(detail, which + L": \"" + z.name + L"\" lies under a file");
      folders.insert(parent);
    }
    entries.push_back(std::move(z));
  }
  return true;
}

// out holds data only when the result is Ok; the failure paths empty it.
ZipReadStatus ReadZipEntryData(ZipSource& source, const ZipEntry& entry,
                               const std::function<bool()>& expired, std::vector<uint8_t>& out,
                               std::wstring& detail) {
  out.clear();
  auto fail = [&](const std::wstring& text) {
    detail = Printable(L"\"" + entry.name + L"\": " + text);
    out.clear();
    return ZipReadStatus::Failed;
  };
  if (expired && expired()) return ZipReadStatus::TimedOut;
  uint8_t h[30];
  if (!source.Read(entry.localHeaderOffset, h, 30) || U32(h) != kLocalSig)
    return fail(L"bad local header");
  uint16_t flags = U16(h + 6), method = U16(h + 8);
  uint32_t crc = U32(h + 14), csize = U32(h + 18), usize = U32(h + 22);
  uint16_t nameLen = U16(h + 26), extraLen = U16(h + 28);
  if (method != entry.method || (flags & 0x0001) || (flags & 0x0040))
    return fail(L"local header differs from the directory");
  std::string name(nameLen, '\0');
  // Raw bytes are compared, so the code page used for decoding plays no part.
  if (!source.Read(entry.localHeaderOffset + 30, name.data(), nameLen) || name != entry.rawName)
    return fail(L"local header names another file");
  // The extra length comes from the local header because it may differ from the one in the
  // directory.
  uint64_t dataStart = entry.localHeaderOffset + 30 + nameLen + extraLen;
  if (dataStart > source.Size() || entry.compressedSize > source.Size() - dataStart)
    return fail(L"data truncated");
  if (entry.flags & 0x0008) {
    // The sizes and CRC follow the data, with or without a signature.
    uint8_t d[16];
    // Cannot lie past the end of the archive, as the check above made sure that the data fits; the
    // subtraction below therefore does not wrap.
    uint64_t at = dataStart + entry.compressedSize;
    size_t have = static_cast<size_t>(std::min<uint64_t>(16, source.Size() - at));
    if (have < 12 || !source.Read(at, d, have)) return fail(L"data descriptor missing");
    const uint8_t* f = d;
    // With a signature the record takes 16 bytes, without one 12; all 16 must have been read
    // before f moves on by 4.
    if (U32(d) == kDescriptorSig && have == 16) f = d + 4;
    if (U32(f) != entry.crc || U32(f + 4) != entry.compressedSize || U32(f + 8) != entry.size)
      return fail(L"data descriptor differs from the directory");
  } else if (crc != entry.crc || csize != entry.compressedSize || usize != entry.size) {
    return fail(L"local header differs from the directory");
  }

  std::vector<uint8_t> packed(static_cast<size_t>(entry.compressedSize));
  if (!packed.empty() && !source.Read(dataStart, packed.data(), packed.size()))
    return fail(L"data truncated");
  if (entry.method == 0) {
    out = std::move(packed);
  } else {
    // Inflate starts with this capacity, so output of the declared size needs no regrowth.
    out.reserve(static_cast<size_t>(entry.size));
    // The declared size is also the output limit: the first byte beyond it ends the work as
    // TooLong.
    InflateStatus st = Inflate(packed.data(), packed.size(), static_cast<size_t>(entry.size),
                               expired, out);
    if (st == InflateStatus::TimedOut) {
      detail = Printable(L"\"" + entry.name + L"\": time-out while inflating");
      out.clear();
      return ZipReadStatus::TimedOut;
    }
    if (st == InflateStatus::TooLong) return fail(L"more data than declared");
    if (st != InflateStatus::Ok) return fail(L"bad or truncated deflate data");
  }
  // The limit catches only streams that are too long; one that ends early is found here.
  if (out.size() != entry.size) return fail(L"less data than declared");
  // The CRC covers the uncompressed bytes, so it is checked last, for stored and deflated entries
  // alike.
  if (Crc32(out.data(), out.size()) != entry.crc) return fail(L"CRC mismatch");
  return ZipReadStatus::Ok;
}
