// The recycle bin as the dock uses it: moving dropped files into it, asking
// whether it holds anything and emptying it. Emptying asks the user, so it
// sits behind a seam that tests replace.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace Recycle {

// At most this many files are handed over from one drop.
constexpr size_t kMaxFiles = 32;

// The double-NUL-terminated list SHFileOperationW takes: the first kMaxFiles
// non-empty paths, each NUL-terminated, then one more NUL. Empty paths are
// left out (one would end the list early).
std::wstring DoubleNulList(const std::vector<std::wstring>& paths);

// Moves the files to the recycle bin (undo allowed, no confirmation, a
// warning when a file cannot be recycled). False when nothing was given, the
// operation failed or was aborted.
bool RecycleFiles(const std::vector<std::wstring>& paths);

// Whether the bin holds anything, over all drives; false when the query fails.
bool QueryBinFull(bool& full);

// Empties the bin over all drives; the system asks the user to confirm, shows
// progress and plays its sound. Tests replace it.
using EmptyBinFn = std::function<void()>;
EmptyBinFn SetEmptyBin(EmptyBinFn fn);  // returns the previous one; null restores the system's
void EmptyBin();

}  // namespace Recycle
