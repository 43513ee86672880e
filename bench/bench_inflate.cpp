// Times our own zip reader on a 64 MiB archive (four 16 MiB text files at
// deflate level 6, made by tests/tools/make_zips.py --bench): the whole
// extraction into a new folder, and the inflate with its CRC-32 alone.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/archive.h"
#include "base/util.h"
#include "base/zip_reader.h"
#include "bench_clock.h"

namespace {

// A file that cannot be opened and an empty one both give an empty string, which main reports as
// missing. A read error ends the loop and returns the bytes read so far.
std::string ReadAll(const std::wstring& path) {
  std::string data;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return data;
  char buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  fclose(f);
  return data;
}

}  // namespace

int main() {
  std::wstring zip = ModuleFolder() + L"\\bench-inflate-64mib.zip";
  std::string bytes = ReadAll(zip);
  if (bytes.empty()) {
    std::printf("missing %ls\n", zip.c_str());
    return 1;
  }
  MemoryZipSource source(bytes);
  std::vector<ZipEntry> entries;
  std::wstring detail;
  if (!ReadZipDirectory(source, ArchiveLimits{}, entries, detail)) {
    std::printf("directory refused: %ls\n", detail.c_str());
    return 1;
  }
  // The sum of the entries' unpacked sizes is the basis of both MiB/s figures, so speed is counted
  // in output rather than in compressed input.
  uint64_t total = 0;
  for (const ZipEntry& e : entries) total += e.size;
  // Declared outside both loops so that one buffer is passed to every call instead of a new vector
  // for each entry.
  std::vector<uint8_t> out;
  // Rounds are printed one by one, not averaged, so a slower first round stays visible.
  for (int round = 0; round < 3; ++round) {
    double start = Seconds();
    for (const ZipEntry& e : entries)
      if (ReadZipEntryData(source, e, {}, out, detail) != ZipReadStatus::Ok) {
        std::printf("entry refused: %ls\n", detail.c_str());
        return 1;
      }
    double s = Seconds() - start;
    std::printf("inflate + CRC-32 in memory  %6.1f MiB from %6.1f MiB  %8.1f ms  %7.1f MiB/s\n",
                total / 1048576.0, bytes.size() / 1048576.0, s * 1000.0, total / 1048576.0 / s);
  }
  // GetTempPathW can need one character more than MAX_PATH.
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  for (int round = 0; round < 2; ++round) {
    // Each round gets its own folder, made before the clock starts.
    std::wstring folder = NewWorkFolder(temp, L"qvbench");
    double start = Seconds();
    // This call takes the archive's path, not the bytes in memory, so its time covers file access
    // as well as the unpacking.
    ExtractResult r = ExtractArchive(zip, folder, ArchiveLimits{}, 600000);
    double s = Seconds() - start;
    // Deleting comes after the time is taken, so it is not measured, and before the status check,
    // so a failed extraction is cleaned up too.
    DeleteTree(folder);
    if (r.status != ExtractStatus::Ok) {
      std::printf("extraction failed: %ls\n", r.detail.c_str());
      return 1;
    }
    std::printf("ExtractArchive to files     %6.1f MiB  %8.1f ms  %7.1f MiB/s\n", total / 1048576.0,
                s * 1000.0, total / 1048576.0 / s);
  }
  return 0;
}
