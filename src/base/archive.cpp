/*
 * Unpacks an untrusted archive into an empty folder, using the system's tar.exe when there is one
 * and our own zip reader otherwise. Either way the zip directory is checked against the limits
 * before anything is written; what tar.exe leaves is then walked and checked again. One clock,
 * started in ExtractArchive, covers all the steps. A failure leaves whatever was already written,
 * so the caller makes a folder with NewWorkFolder and clears it with DeleteTree. Paths are kept in
 * ordinary form and pass through LongPathForm only at the system calls. Tests can replace the
 * random source and the whole extractor.
 */
#include "base/archive.h"

#include <windows.h>
#include <bcrypt.h>

#include <cwchar>
#include <set>
#include <utility>
#include <vector>

#include "base/unique_handle.h"
#include "base/owners.h"
#include "base/strings.h"
#include "base/util.h"
#include "base/zip_reader.h"

// ---------------------------------------------------------------------------
// Names

bool IsSafeNameComponent(std::wstring_view part) {
  // 255 characters is the longest name NTFS allows for one component.
  if (part.empty() || part.size() > 255) return false;
  if (part == L"." || part == L"..") return false;
  // Windows drops trailing dots and blanks, so "a.png." would open "a.png" and two different names
  // would meet in one file.
  if (part.back() == L'.' || part.back() == L' ') return false;
  for (wchar_t c : part) {
    if (c < 0x20) return false;
    // Separators are refused too, because this judges a single component; IsSafeArchiveName does
    // the splitting. A colon would name a drive or a data stream.
    if (std::wcschr(L"<>\"|?*:/\\", c)) return false;
  }
  // Device names are devices whatever follows their first dot ("con.png"),
  // and Windows drops blanks before that dot ("con .png").
  std::wstring_view base = part.substr(0, part.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  // Folds only ASCII letters, so the result does not depend on the locale. The words passed to
  // is() must be in capitals.
  auto up = [](wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; };
  auto is = [&](const wchar_t* word) {
    size_t n = std::wcslen(word);
    if (base.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
      if (up(base[i]) != word[i]) return false;
    return true;
  };
  if (is(L"CON") || is(L"PRN") || is(L"AUX") || is(L"NUL")) return false;
  // Catches COM1 to COM9 and LPT1 to LPT9 in any case: "lpt3.txt" has the base "lpt3" and is
  // refused, while "com10" has five characters and passes.
  if (base.size() == 4 && base[3] >= L'1' && base[3] <= L'9') {
    std::wstring three{up(base[0]), up(base[1]), up(base[2])};
    if (three == L"COM" || three == L"LPT") return false;
  }
  return true;
}

// Checks a whole entry name, which must be relative, by passing each part to IsSafeNameComponent.
// "a/../b" splits into "a", ".." and "b" and fails at the second; "a//b" fails on its empty middle
// part.
bool IsSafeArchiveName(std::wstring_view name) {
  if (name.empty()) return false;
  if (name.front() == L'/' || name.front() == L'\\') return false;  // absolute, UNC, \\?\ ...
  if (name.find(L':') != std::wstring_view::npos) return false;     // drives, data streams
  // Folder entries end in a separator, so one is allowed. Only one: "a//" becomes "a/", whose last
  // part is empty and refused.
  if (name.back() == L'/' || name.back() == L'\\') name.remove_suffix(1);
  if (name.empty()) return false;
  size_t start = 0;
  for (;;) {
    size_t cut = name.find_first_of(L"/\\", start);
    std::wstring_view part = name.substr(start, cut == std::wstring_view::npos ? name.size() - start
                                                                               : cut - start);
    if (!IsSafeNameComponent(part)) return false;
    if (cut == std::wstring_view::npos) return true;
    start = cut + 1;
  }
}

// ---------------------------------------------------------------------------
// Work folders and deleting trees

namespace {

// Empty means the system's generator is used. As a static inside a function it is constructed at
// first use, whatever the initialisation order of other globals.
std::function<uint64_t()>& WorkFolderRandom() {
  static std::function<uint64_t()> random;
  return random;
}

bool RandomU64(uint64_t& out) {
  if (WorkFolderRandom()) {
    out = WorkFolderRandom()();
    return true;
  }
  // A null algorithm handle is valid only together with the system-preferred flag.
  return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&out), sizeof out,
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

// Adds a backslash only when the folder lacks a separator: "C:\" and "x" give "C:\x", not "C:\\x".
std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
  return folder + L"\\" + name;
}

}  // namespace

// Hands back the previous source so that a test can restore it; an empty function returns to the
// system's generator.
std::function<uint64_t()> SetWorkFolderRandomForTest(std::function<uint64_t()> random) {
  return std::exchange(WorkFolderRandom(), std::move(random));
}

// Returns the path of a folder created by this very call, or an empty string on failure. The
// caller has to delete the folder.
std::wstring NewWorkFolder(const std::wstring& parent, const std::wstring& prefix) {
  if (parent.empty()) return {};
  // A name that exists already is someone else's (or stale): never reuse it.
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint64_t r = 0;
    if (!RandomU64(r)) return {};
    // The number is padded to 16 hex digits: prefix "pack" and r = 0x2a give
    // "pack-000000000000002a".
    std::wstring path = Join(parent, prefix + FormatW(L"-%016llx", static_cast<unsigned long long>(r)));
    // Creating is also the test for existence, in one step, so no other process can take the name
    // between a check and the creation.
    if (CreateDirectoryW(LongPathForm(path).c_str(), nullptr)) return path;
    // Only a name clash is worth another number; a missing parent or denied access would fail the
    // same way all 16 times.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

namespace {

// Removes one link, junction or file itself, read-only or not.
bool RemoveItself(const std::wstring& path, DWORD attrs) {
  std::wstring p = LongPathForm(path);
  // Windows refuses to delete an item marked read-only, so the mark is cleared first.
  if (attrs & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesW(p.c_str(), attrs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  // On a junction or directory link this removes the link and leaves its target alone.
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) return RemoveDirectoryW(p.c_str()) != FALSE;
  return DeleteFileW(p.c_str()) != FALSE;
}

}  // namespace

// True when nothing is left, including when the folder never existed. A failure does not stop the
// walk: it removes what it can and reports false at the end.
bool DeleteTree(const std::wstring& folder) {
  if (folder.empty()) return false;
  DWORD top = GetFileAttributesW(LongPathForm(folder).c_str());
  if (top == INVALID_FILE_ATTRIBUTES) {
    DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
  }
  // A link or plain file given as the top is removed as itself, without listing anything.
  if ((top & FILE_ATTRIBUTE_REPARSE_POINT) || !(top & FILE_ATTRIBUTE_DIRECTORY))
    return RemoveItself(folder, top);
  // Depth first without recursion: a folder is removed after its contents
  // (the second time it comes off the stack).
  bool ok = true;
  std::vector<std::pair<std::wstring, bool>> stack{{folder, false}};
  while (!stack.empty()) {
    // A copy, not a reference: pop_back destroys the element and emplace_back may move the whole
    // vector while dir is still in use.
    auto [dir, listed] = stack.back();
    if (listed) {
      stack.pop_back();
      DWORD attrs = GetFileAttributesW(LongPathForm(dir).c_str());
      // The added flag makes RemoveItself use RemoveDirectoryW, which fails if something inside
      // could not be deleted.
      if (attrs == INVALID_FILE_ATTRIBUTES || !RemoveItself(dir, attrs | FILE_ATTRIBUTE_DIRECTORY))
        ok = false;
      continue;
    }
    // Marked before listing, while this folder is still on top; the subfolders pushed below would
    // change what back() means. A folder that cannot be listed still gets its removal attempt.
    stack.back().second = true;
    WIN32_FIND_DATAW fd;
    UniqueFindHandle find(FindFirstFileExW(LongPathForm(Join(dir, L"*")).c_str(), FindExInfoBasic,
                                           &fd, FindExSearchNameMatch, nullptr, 0));
    if (!find) {
      if (GetLastError() != ERROR_FILE_NOT_FOUND) ok = false;
      continue;
    }
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = Join(dir, name);
      // Tested before the directory flag because a junction carries both, and descending into it
      // would delete files outside this tree.
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (!RemoveItself(path, fd.dwFileAttributes)) ok = false;  // never what it points at
      } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        stack.emplace_back(path, false);
      } else if (!RemoveItself(path, fd.dwFileAttributes)) {
        ok = false;
      }
    } while (FindNextFileW(find.get(), &fd));
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Extracting

namespace {

ArchiveExtractor& TestExtractor() {
  static ArchiveExtractor extractor;
  return extractor;
}

// Details quote names and end up in the log: no control characters (a CR
// or LF would forge a log line).
ExtractResult Result(ExtractStatus status, std::wstring detail) {
  ExtractResult r;
  r.status = status;
  for (wchar_t& c : detail)
    if (c < 0x20 || c == 0x7F) c = L'?';
  r.detail = std::move(detail);
  return r;
}

// A file read for the zip reader.
class FileZipSource : public ZipSource {
 public:
  // Borrows the handle without closing it, so the owner has to outlive the source.
  FileZipSource(HANDLE file, uint64_t size) : file_(file), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, void* buffer, size_t count) override {
    // Subtracts instead of adding offset and count, whose sum could wrap. With a size of 100,
    // offset 90 and count 20 fail because only 10 bytes remain.
    if (offset > size_ || count > size_ - offset) return false;
    auto* p = static_cast<uint8_t*>(buffer);
    while (count) {
      // ReadFile takes a 32-bit count, so large reads go in pieces of at most 16 MiB: 40 MiB
      // becomes 16, 16 and 8.
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(count, 1u << 24));
      OVERLAPPED ov{};
      // The position travels with each call, so reads do not depend on the file pointer. Offset
      // 0x100000010 splits into a low half of 0x10 and a high half of 1.
      ov.Offset = static_cast<DWORD>(offset);
      ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD got = 0;
      if (!ReadFile(file_, p, chunk, &got, &ov) || got != chunk) return false;
      p += chunk;
      offset += chunk;
      count -= chunk;
    }
    return true;
  }

 private:
  HANDLE file_;
  uint64_t size_;
};

bool OpenArchive(const std::wstring& archive, UniqueHandle& file, uint64_t& size) {
  // Shares reading only, so nobody can write to or delete the archive while this handle is open.
  file.reset(CreateFileW(LongPathForm(archive).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER li{};
  if (!file || !GetFileSizeEx(file.get(), &li)) return false;
  size = static_cast<uint64_t>(li.QuadPart);
  return true;
}

// The folder must be a plain, existing, empty folder.
bool IsEmptyFolder(const std::wstring& folder) {
  DWORD attrs = GetFileAttributesW(LongPathForm(folder).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY) ||
      (attrs & FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  WIN32_FIND_DATAW fd;
  UniqueFindHandle find(FindFirstFileExW(LongPathForm(Join(folder, L"*")).c_str(), FindExInfoBasic,
                                         &fd, FindExSearchNameMatch, nullptr, 0));
  if (!find) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (std::wcscmp(fd.cFileName, L".") != 0 && std::wcscmp(fd.cFileName, L"..") != 0) return false;
  } while (FindNextFileW(find.get(), &fd));
  return true;
}

// A deadline that starts when the object is made. Passing the same Clock through the steps makes
// them share one allowance instead of each getting a full one.
struct Clock {
  ULONGLONG start = GetTickCount64();
  uint32_t ms;
  explicit Clock(uint32_t deadlineMs) : ms(deadlineMs) {}
  bool Expired() const { return GetTickCount64() - start >= ms; }
  DWORD Left() const {
    ULONGLONG used = GetTickCount64() - start;
    // Stops at 0 instead of wrapping: with 1,000 ms allowed and 1,200 used the answer is 0.
    return used >= ms ? 0 : static_cast<DWORD>(ms - used);
  }
};

// An entry's name as a relative Windows path: '\\' between parts, no
// trailing separator.
std::wstring RelativePath(const std::wstring& name) {
  std::wstring rel = name;
  for (wchar_t& c : rel)
    if (c == L'/') c = L'\\';
  while (!rel.empty() && rel.back() == L'\\') rel.pop_back();
  return rel;
}

// Makes folder\rel's folders one by one; each that exists must be a plain
// folder (only ever one made here, inside a new folder).
bool MakeFolders(const std::wstring& folder, const std::wstring& rel, std::set<std::wstring>& made) {
  size_t start = 0;
  while (start < rel.size()) {
    size_t cut = rel.find(L'\\', start);
    if (cut == std::wstring::npos) cut = rel.size();
    std::wstring sub = rel.substr(0, cut);
    // For "a\b\c" the loop asks for "a", "a\b" and "a\b\c" in turn. The set spares a system call
    // for folders made for earlier entries.
    if (!made.count(sub)) {
      std::wstring path = LongPathForm(Join(folder, sub));
      // A failure is accepted when a plain folder is already there. That happens when names differ
      // only in case: "A" and "a" are two strings in the set but normally one folder on disk.
      if (!CreateDirectoryW(path.c_str(), nullptr)) {
        DWORD attrs = GetFileAttributesW(path.c_str());
        if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY) ||
            (attrs & FILE_ATTRIBUTE_REPARSE_POINT))
          return false;
      }
      made.insert(sub);
    }
    start = cut + 1;
  }
  return true;
}

bool WriteNewFile(const std::wstring& path, const std::vector<uint8_t>& data) {
  // CREATE_NEW fails if the file exists, so a second entry that lands on the same path ends the
  // extraction instead of overwriting the first.
  UniqueHandle file(CreateFileW(LongPathForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  size_t done = 0;
  // An entry without data skips the loop and leaves an empty file.
  while (done < data.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 24));
    DWORD wrote = 0;
    if (!WriteFile(file.get(), data.data() + done, chunk, &wrote, nullptr) || wrote != chunk)
      return false;
    done += chunk;
  }
  return true;
}

// Our own reader: the whole directory is checked first, then each entry is
// read, checked (sizes, CRC) and written as a new file.
ExtractResult ExtractWithZipReader(const std::wstring& archive, const std::wstring& folder,
                                   const ArchiveLimits& limits, const Clock& clock) {
  // Declared before the source, which only borrows its handle, and so closed after it.
  UniqueHandle file;
  uint64_t size = 0;
  if (!OpenArchive(archive, file, size))
    return Result(ExtractStatus::Failed, L"cannot open the archive");
  FileZipSource source(file.get(), size);
  std::vector<ZipEntry> entries;
  std::wstring detail;
  if (!ReadZipDirectory(source, limits, entries, detail))
    return Result(ExtractStatus::Failed, detail);
  std::set<std::wstring> made;
  std::vector<uint8_t> data;
  auto expired = [&clock] { return clock.Expired(); };
  for (const ZipEntry& e : entries) {
    // Checked between entries here; the expired callback lets ReadZipEntryData notice the deadline
    // inside a long entry too.
    if (clock.Expired()) return Result(ExtractStatus::TimedOut, L"time-out");
    std::wstring rel = RelativePath(e.name);
    if (e.folder) {
      if (!MakeFolders(folder, rel, made))
        return Result(ExtractStatus::Failed, L"cannot create folder \"" + e.name + L"\"");
      continue;
    }
    // The archive need not list a file's folders before the file, so the parent path is made when
    // needed.
    size_t cut = rel.rfind(L'\\');
    if (cut != std::wstring::npos && !MakeFolders(folder, rel.substr(0, cut), made))
      return Result(ExtractStatus::Failed, L"cannot create the folder of \"" + e.name + L"\"");
    ZipReadStatus st = ReadZipEntryData(source, e, expired, data, detail);
    if (st == ZipReadStatus::TimedOut) return Result(ExtractStatus::TimedOut, detail);
    if (st != ZipReadStatus::Ok) return Result(ExtractStatus::Failed, detail);
    if (!WriteNewFile(Join(folder, rel), data))
      return Result(ExtractStatus::Failed, L"cannot write \"" + e.name + L"\"");
  }
  return Result(ExtractStatus::Ok, FormatW(L"%zu entries", entries.size()));
}

// Builds the full path from the system directory, so no other tar.exe on the search path is picked
// up. Empty means there is none and the zip reader takes over.
std::wstring SystemTar() {
  wchar_t dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  // A result of MAX_PATH or more is the size that would have been needed, and the buffer is then
  // not filled.
  if (n == 0 || n >= MAX_PATH) return {};
  std::wstring path = Join(dir, L"tar.exe");
  DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return {};
  return path;
}

}  // namespace

// What tar.exe left: only plain folders and files with safe names, no
// reparse point, no hard link, no named data stream, within the limits.
ExtractResult CheckExtractedTree(const std::wstring& folder, const ArchiveLimits& limits,
                                 uint32_t deadlineMs) {
  // Walks the tree with its own stack and stops at the first thing it refuses. It only reads and
  // deletes nothing.
  Clock clock(deadlineMs);
  uint64_t entries = 0, total = 0;
  std::vector<std::wstring> stack{folder};
  while (!stack.empty()) {
    if (clock.Expired()) return Result(ExtractStatus::TimedOut, L"time-out while checking");
    std::wstring dir = std::move(stack.back());
    stack.pop_back();
    WIN32_FIND_DATAW fd;
    UniqueFindHandle find(FindFirstFileExW(LongPathForm(Join(dir, L"*")).c_str(), FindExInfoBasic,
                                           &fd, FindExSearchNameMatch, nullptr, 0));
    if (!find) {
      if (GetLastError() == ERROR_FILE_NOT_FOUND) continue;
      return Result(ExtractStatus::Failed, L"cannot list \"" + dir + L"\"");
    }
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = Join(dir, name);
      // Folders count as well as files. The count is raised before the comparison, so exactly
      // maxEntries entries still pass.
      if (++entries > limits.maxEntries) return Result(ExtractStatus::Failed, L"too many entries");
      if (!IsSafeNameComponent(name))
        return Result(ExtractStatus::Failed, L"refused name \"" + path + L"\"");
      if (fd.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return Result(ExtractStatus::Failed, L"\"" + path + L"\" is a link or a device");
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        stack.push_back(path);
        continue;
      }
      // The size comes in two 32-bit halves: high 1 and low 0 mean 4 GiB.
      uint64_t size = (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
      if (size > limits.maxFileBytes)
        return Result(ExtractStatus::Failed, L"\"" + path + L"\" is over the size limit");
      total += size;
      if (total > limits.maxTotalBytes)
        return Result(ExtractStatus::Failed, L"over the total size limit");
      // Asks only for attributes and shares everything, so it rarely conflicts with other
      // programs. The reparse flag opens a link itself, not its target.
      UniqueHandle file(CreateFileW(LongPathForm(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
      BY_HANDLE_FILE_INFORMATION info{};
      if (!file || !GetFileInformationByHandle(file.get(), &info))
        return Result(ExtractStatus::Failed, L"cannot read \"" + path + L"\"");
      // A second link means the same data has another name, perhaps outside this folder, and
      // writing to one would change the other.
      if (info.nNumberOfLinks > 1)
        return Result(ExtractStatus::Failed, L"\"" + path + L"\" is a hard link");
      // "a.png:x" unpacks as a stream of a.png on NTFS: only the unnamed one may exist.
      WIN32_FIND_STREAM_DATA sd;
      UniqueFindHandle streams(
          FindFirstStreamW(LongPathForm(path).c_str(), FindStreamInfoStandard, &sd, 0));
      if (streams) {
        do {
          // Windows lists the unnamed stream as "::$DATA", while a stream x appears as ":x:$DATA".
          if (std::wcscmp(sd.cStreamName, L"::$DATA") != 0)
            return Result(ExtractStatus::Failed, L"\"" + path + L"\" holds a named stream");
        } while (FindNextStreamW(streams.get(), &sd));
      }
    } while (FindNextFileW(find.get(), &fd));
  }
  return Result(ExtractStatus::Ok, FormatW(L"%llu entries", static_cast<unsigned long long>(entries)));
}

namespace {

// System32's tar.exe. Our reader checks the directory first (when the
// archive is a zip, as packs are), so that a refused name or a bomb is
// refused before tar writes anything; what tar made is checked after.
ExtractResult ExtractWithTar(const std::wstring& tar, const std::wstring& archive,
                             const std::wstring& folder, const ArchiveLimits& limits,
                             const Clock& clock) {
  {
    // The braces close our handle and drop the entry list before tar.exe starts.
    UniqueHandle file;
    uint64_t size = 0;
    if (!OpenArchive(archive, file, size))
      return Result(ExtractStatus::Failed, L"cannot open the archive");
    FileZipSource source(file.get(), size);
    std::vector<ZipEntry> entries;
    std::wstring detail;
    if (!ReadZipDirectory(source, limits, entries, detail))
      return Result(ExtractStatus::Failed, detail);
  }
  std::wstring cmd = QuoteCommandArg(tar) + L" -xf " + QuoteCommandArg(archive) + L" -C " + QuoteCommandArg(folder);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, hence the mutable cmd.data(). The program's
  // path is given separately, so it is not searched for, and no handles are inherited.
  if (!CreateProcessW(tar.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      folder.c_str(), &si, &pi))
    return Result(ExtractStatus::CannotStart, FormatW(L"tar.exe did not start (%lu)", GetLastError()));
  UniqueHandle process(pi.hProcess), thread(pi.hThread);
  // Waits only for what the directory check left over: of 30 s with 2 s used, 28 s.
  if (WaitForSingleObject(process.get(), clock.Left()) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 1);
    // TerminateProcess returns before the process is gone. Waiting up to 5 s gives it time to let
    // go of its files, which the caller may want to delete.
    WaitForSingleObject(process.get(), 5000);
    return Result(ExtractStatus::TimedOut, L"tar.exe timed out");
  }
  // Starts as a failure code, so the message has a defined value if the exit code cannot be read.
  DWORD code = 1;
  if (!GetExitCodeProcess(process.get(), &code) || code != 0)
    return Result(ExtractStatus::Failed, FormatW(L"tar.exe exit code %lu", code));
  return CheckExtractedTree(folder, limits, clock.Left());
}

}  // namespace

ArchiveExtractor SetArchiveExtractorForTest(ArchiveExtractor extractor) {
  return std::exchange(TestExtractor(), std::move(extractor));
}

ExtractResult ExtractArchive(const std::wstring& archive, const std::wstring& folder,
                             const ArchiveLimits& limits, uint32_t deadlineMs) {
  // A test's extractor replaces everything below, including the check of the target folder.
  if (TestExtractor()) return TestExtractor()(archive, folder, limits, deadlineMs);
  Clock clock(deadlineMs);
  // Both ways of extracting count on this: files already there would collide with new ones or be
  // judged as part of the archive.
  if (!IsEmptyFolder(folder))
    return Result(ExtractStatus::Failed, L"the target is not an existing empty folder");
  std::wstring tar = SystemTar();
  // The zip reader is used only when tar.exe is absent. If tar.exe cannot start or fails, that
  // result is returned without a second try, as the folder may already hold some of its files.
  if (!tar.empty()) return ExtractWithTar(tar, archive, folder, limits, clock);
  return ExtractWithZipReader(archive, folder, limits, clock);
}
