// Our own reader of .zip archives, for systems without tar.exe: the end of
// central directory record, the central directory, local headers, stored and
// deflated entries (inflate of our own), data descriptors and CRC-32. Only
// what ordinary archivers write is accepted: encryption, ZIP64, archives on
// several disks and methods other than stored and deflate are refused, and
// so are entries whose names, kinds or sizes ExtractArchive would refuse.
// No file is touched here: the bytes come from a ZipSource and the callers
// write what they get.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/archive.h"

// Where an archive's bytes come from (a file; memory in tests).
class ZipSource {
 public:
  virtual ~ZipSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads exactly count bytes at offset; false when they are not all there.
  virtual bool Read(uint64_t offset, void* buffer, size_t count) = 0;
};

class MemoryZipSource : public ZipSource {
 public:
  explicit MemoryZipSource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool Read(uint64_t offset, void* buffer, size_t count) override;

 private:
  std::string_view bytes_;
};

struct ZipEntry {
  std::wstring name;    // decoded, separators as stored; a folder's ends in '/'
  bool folder = false;
  uint16_t madeBy = 0;  // host system in the high byte
  uint16_t flags = 0;
  uint16_t method = 0;  // 0 stored, 8 deflate
  uint32_t crc = 0;
  uint32_t externalAttributes = 0;
  uint64_t compressedSize = 0;
  uint64_t size = 0;
  uint64_t localHeaderOffset = 0;
  std::string rawName;  // the name's bytes, compared with the local header's
};

// An entry name's bytes: UTF-8 when the archive flags it so (bit 11), else
// the OEM code page that DOS-era archivers wrote.
std::wstring DecodeZipName(std::string_view raw, bool utf8);

// Reads and checks the whole central directory: every entry's name
// (IsSafeArchiveName), kind (no link or device by its attributes), method,
// flags and sizes against the limits, names not repeated (ignoring case).
// False with an English detail on the first refusal.
bool ReadZipDirectory(ZipSource& source, const ArchiveLimits& limits,
                      std::vector<ZipEntry>& entries, std::wstring& detail);

enum class ZipReadStatus { Ok, Failed, TimedOut };

// One entry's contents, checked against its local header, its declared size,
// its data descriptor when it has one and its CRC-32. expired is asked from
// time to time while inflating; true stops with TimedOut.
ZipReadStatus ReadZipEntryData(ZipSource& source, const ZipEntry& entry,
                               const std::function<bool()>& expired, std::vector<uint8_t>& out,
                               std::wstring& detail);

enum class InflateStatus { Ok, BadData, TooLong, TimedOut };

// Raw deflate (stored, fixed and dynamic Huffman blocks) into out, at most
// maxOut bytes. consumed (optional) receives the input bytes used up to the
// end of the final block. BadData also covers data that ends too early.
InflateStatus Inflate(const uint8_t* in, size_t inSize, size_t maxOut,
                      const std::function<bool()>& expired, std::vector<uint8_t>& out,
                      size_t* consumed = nullptr);

// CRC-32 (the zip and PNG polynomial); pass the previous result to go on.
uint32_t Crc32(const void* data, size_t size, uint32_t crc = 0);
