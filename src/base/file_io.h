// Small files read whole and written whole. A writer never leaves a reader a
// half-written file: the new bytes go into a temporary file beside the target,
// which then replaces it in one rename; until that rename succeeds the old
// file stays as it was.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// The first maxBytes bytes of the file (all of it when it is shorter). The
// file is opened sharing read, write and delete, so a writer may replace it
// meanwhile. Nothing when it cannot be opened or read.
std::optional<std::string> ReadSmallFile(const std::wstring& path, size_t maxBytes);

// Writes bytes into path + ".tmp" (no sharing while it is written), flushes
// it and moves it over path (replacing it, write-through). A rename that is
// refused (a reader holding path without delete sharing) is tried again for
// a short while; when it still fails, or any write fails, the temporary file
// is removed, path keeps its old contents and the result is false.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);

// Called before each new try of a refused rename with the number of tries so
// far (tests free the file there); empty: nothing is called.
void SetRenameRetryHookForTest(std::function<void(int tries)> hook);

// Deletes path; true when it is gone afterwards (also when it never existed).
bool DeleteFileIfPresent(const std::wstring& path);
