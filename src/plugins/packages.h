// Installing plugins from a folder or a .zip archive: checking a package,
// the names and places it may take, and the shell's file operations.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>

namespace Plugins {

// The whole unpacking of one archive is given this long.
constexpr uint32_t kExtractDeadlineMs = 30000;

// SHFileOperationW with source and target as double-zero-terminated lists
// (no target when it is empty) and the flags given plus FOF_SILENT,
// FOF_NOCONFIRMATION and FOF_NOERRORUI; true when the call returns 0 and no
// operation was aborted.
bool ShellFileOp(UINT operation, const std::wstring& source, const std::wstring& target, FILEOP_FLAGS extra);

// Checks the plugin at source: a folder holding plugin.json, a folder whose
// one entry is such a folder, or a .zip holding either (unpacked into a new
// work folder, returned in temp for the caller to delete; empty when none).
// Gives the plugin's folder, id and name, or false with the Spanish reason.
bool ValidatePackage(const std::wstring& source, std::wstring& folder, std::wstring& id, std::wstring& name,
                     std::wstring& error, std::wstring& temp);

// Whether a path names a .zip archive (longer than 4 units, any case).
bool IsZipPath(const std::wstring& path);
// Whether a valid plugin id also works as the name of its folder: not "."
// or "..", not beginning or ending with a dot (a folder the scan skips, a
// name Windows cuts), not a device name such as "con" or "com1.x".
bool IsUsableFolderName(const std::wstring& id);
// Whether path lies inside folder: longer than folder and a backslash,
// beginning with them (case-insensitive), without "..".
bool IsInsideFolder(const std::wstring& path, const std::wstring& folder);
// Whether a and b are the same folder or one lies inside the other
// (case-insensitive, '/' read as '\', trailing separators ignored).
bool FoldersOverlap(const std::wstring& a, const std::wstring& b);

}  // namespace Plugins
