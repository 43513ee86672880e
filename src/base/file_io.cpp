#include "base/file_io.h"

#include <windows.h>

#include <utility>

#include "base/unique_handle.h"
#include "base/util.h"

namespace {

// How long a refused rename is tried again: a reader holds a small file for
// a few milliseconds at most.
constexpr int kRenameTries = 20;
constexpr DWORD kRenamePauseMs = 25;

std::function<void(int)> g_retryHook;

bool WriteAll(HANDLE file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    size_t left = bytes.size() - done;
    DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD wrote = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
    done += wrote;
  }
  return true;
}

}  // namespace

std::optional<std::string> ReadSmallFile(const std::wstring& path, size_t maxBytes) {
  UniqueHandle file(CreateFileW(LongPathForm(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  std::string bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0)
    bytes.reserve(static_cast<size_t>(size.QuadPart) < maxBytes ? static_cast<size_t>(size.QuadPart)
                                                                 : maxBytes);
  char buf[16384];
  while (bytes.size() < maxBytes) {
    size_t want = maxBytes - bytes.size();
    DWORD ask = want < sizeof(buf) ? static_cast<DWORD>(want) : static_cast<DWORD>(sizeof(buf));
    DWORD got = 0;
    if (!ReadFile(file.get(), buf, ask, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    bytes.append(buf, got);
  }
  return bytes;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  const std::wstring target = LongPathForm(path);
  const std::wstring tmp = LongPathForm(path + L".tmp");
  {
    UniqueHandle file(CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    if (!WriteAll(file.get(), bytes) || !FlushFileBuffers(file.get())) {
      file.reset();
      DeleteFileW(tmp.c_str());
      return false;
    }
  }
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    DWORD err = GetLastError();
    bool busy = err == ERROR_SHARING_VIOLATION || err == ERROR_ACCESS_DENIED ||
                err == ERROR_LOCK_VIOLATION;
    if (!busy || attempt + 1 >= kRenameTries) break;
    if (g_retryHook) g_retryHook(attempt + 1);
    Sleep(kRenamePauseMs);
  }
  DeleteFileW(tmp.c_str());
  return false;
}

void SetRenameRetryHookForTest(std::function<void(int tries)> hook) {
  g_retryHook = std::move(hook);
}

bool DeleteFileIfPresent(const std::wstring& path) {
  const std::wstring full = LongPathForm(path);
  if (DeleteFileW(full.c_str())) return true;
  DWORD err = GetLastError();
  return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
}
