// Unpacking archives that come from anywhere (sticker packs, plugin packages)
// into a fresh work folder, with every entry checked before anything leaves
// the archive: no name may reach outside the folder, no link or device is
// made, and the sizes stay within limits.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct ArchiveLimits {
  uint32_t maxEntries = 10000;
  uint64_t maxFileBytes = 64ull << 20;    // one file
  uint64_t maxTotalBytes = 512ull << 20;  // all files
};

enum class ExtractStatus {
  Ok,
  CannotStart,  // no extractor could run
  Failed,       // not an archive, a refused entry, limits, I/O
  TimedOut
};

struct ExtractResult {
  ExtractStatus status = ExtractStatus::Failed;
  std::wstring detail;  // English, for the log only
};

// Unpacks archive into folder (which must exist and be empty: the caller's
// new work folder), checking every entry's name, kind and size before
// anything is written; the deadline in ms bounds the whole run. On Windows
// System32's tar.exe (full path as the application name), then the tree is
// checked; where that file is missing (Wine) our own zip reader.
ExtractResult ExtractArchive(const std::wstring& archive, const std::wstring& folder,
                             const ArchiveLimits& limits, uint32_t deadlineMs);

// Test seam: replaces the extractor (scripted results, a time-out); returns
// the previous one; {} restores the real one.
using ArchiveExtractor = std::function<ExtractResult(const std::wstring&, const std::wstring&,
                                                     const ArchiveLimits&, uint32_t)>;
ArchiveExtractor SetArchiveExtractorForTest(ArchiveExtractor extractor);

// A new folder parent\prefix-<random 64-bit hex> made with CreateDirectoryW
// (retried on a collision, never reused); empty on failure.
std::wstring NewWorkFolder(const std::wstring& parent, const std::wstring& prefix);

// Tests: where NewWorkFolder's random numbers come from; {} restores the
// system's. Returns the previous source.
std::function<uint64_t()> SetWorkFolderRandomForTest(std::function<uint64_t()> random);

// The check that follows tar.exe, on its own for tests: only plain folders
// and files with safe names (IsSafeNameComponent) under folder, no reparse
// point, device, hard link or named data stream, within the limits.
ExtractResult CheckExtractedTree(const std::wstring& folder, const ArchiveLimits& limits,
                                 uint32_t deadlineMs);

// Deletes a folder tree without ever descending into a reparse point (a link
// or junction is removed itself, never what it points at).
bool DeleteTree(const std::wstring& folder);

// The name rules for a path that comes from outside (an archive entry),
// relative to the folder it is unpacked into, '/' or '\' between parts; one
// trailing '/' or '\' (a folder entry) is allowed. Refused: an empty name, an
// absolute one ('/', '\', UNC, "\\?\"), a ':' anywhere (drive letters, data
// streams), and any part that IsSafeNameComponent refuses.
bool IsSafeArchiveName(std::wstring_view name);
// One part of a path: refused when empty, "." or "..", longer than 255
// units, ending in '.' or ' ', holding a control character, '/', '\', ':'
// or any of <>"|?*, or a device name with or without an extension (CON, PRN,
// AUX, NUL, COM1-COM9, LPT1-LPT9, any case).
bool IsSafeNameComponent(std::wstring_view part);
