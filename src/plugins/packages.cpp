/*
 * Checks a plugin package before it is installed, and supplies the path tests and the shell call
 * that installing and removing rely on. ValidatePackage turns a folder or a .zip into the folder
 * that holds plugin.json, its id and its name; an archive is first unpacked into a work folder
 * that the caller must delete. Nothing is shared between calls: results travel through the output
 * strings.
 */
#include "plugins/packages.h"

#include <vector>

#include "base/archive.h"
#include "base/log.h"
#include "base/owners.h"
#include "plugins/plugin_rules.h"
#include "plugins/plugins.h"

namespace Plugins {

namespace {

bool IsFolder(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring TempFolder() {
  wchar_t buf[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH) return {};
  std::wstring path(buf, n);
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

// The one entry of a folder, "." and ".." aside; empty unless there is
// exactly one.
std::wstring OnlyEntry(const std::wstring& folder, bool& isFolder) {
  WIN32_FIND_DATAW fd{};
  UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &fd));
  if (!find || find.get() == INVALID_HANDLE_VALUE) return {};
  std::wstring only;
  int count = 0;
  do {
    if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0) continue;
    // isFolder still describes the first entry here, so callers must look at the returned name
    // before using it.
    if (++count > 1) return {};
    only = fd.cFileName;
    // A link is no plugin folder: what it points at is not the package's.
    isFolder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  } while (FindNextFileW(find.get(), &fd));
  return only;
}

// Makes two spellings comparable: C:/a/../b/ becomes C:\b. When the full path fails or does not
// fit in 1024 units, the text is kept with only its slashes turned and trailing ones cut.
std::wstring Normalized(const std::wstring& path) {
  std::wstring p = path;
  for (wchar_t& c : p)
    if (c == L'/') c = L'\\';
  wchar_t full[1024] = {};
  const DWORD n = GetFullPathNameW(p.c_str(), 1024, full, nullptr);
  if (n > 0 && n < 1024) p.assign(full, n);
  while (p.size() > 3 && p.back() == L'\\') p.pop_back();
  return p;
}

// Whether inner is outer or lies inside it (both normalized).
bool SameOrInside(const std::wstring& inner, const std::wstring& outer) {
  if (inner.size() < outer.size()) return false;
  if (_wcsnicmp(inner.c_str(), outer.c_str(), outer.size()) != 0) return false;
  return inner.size() == outer.size() || inner[outer.size()] == L'\\' || outer.back() == L'\\';
}

}  // namespace

bool ShellFileOp(UINT operation, const std::wstring& source, const std::wstring& target, FILEOP_FLAGS extra) {
  std::vector<wchar_t> from(source.begin(), source.end());
  from.push_back(L'\0');
  from.push_back(L'\0');
  std::vector<wchar_t> to(target.begin(), target.end());
  to.push_back(L'\0');
  to.push_back(L'\0');
  SHFILEOPSTRUCTW op{};
  op.wFunc = operation;
  op.pFrom = from.data();
  op.pTo = target.empty() ? nullptr : to.data();
  op.fFlags = static_cast<FILEOP_FLAGS>(extra | FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI);
  // The call can return 0 although part of the work was skipped, so the abort flag counts as a
  // failure too.
  return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

bool IsZipPath(const std::wstring& path) {
  return path.size() > 4 && _wcsicmp(path.c_str() + path.size() - 4, L".zip") == 0;
}

bool IsUsableFolderName(const std::wstring& id) {
  return IsValidPluginId(id) && id[0] != L'.' && IsSafeNameComponent(id);
}

bool IsInsideFolder(const std::wstring& path, const std::wstring& folder) {
  // With the separator in the prefix, C:\plugins2 does not pass as lying inside C:\plugins.
  const std::wstring head = folder + L"\\";
  return path.size() > head.size() && _wcsnicmp(path.c_str(), head.c_str(), head.size()) == 0 &&
         path.find(L"..") == std::wstring::npos;
}

bool FoldersOverlap(const std::wstring& a, const std::wstring& b) {
  const std::wstring na = Normalized(a), nb = Normalized(b);
  // An empty path cannot be compared; answering true makes Install refuse it.
  if (na.empty() || nb.empty()) return true;
  return SameOrInside(na, nb) || SameOrInside(nb, na);
}

// On success folder, id and name are all set. A failure after unpacking leaves temp set, so the
// caller deletes it on both outcomes; a failed extraction removes its work folder here and leaves
// temp empty.
bool ValidatePackage(const std::wstring& source, std::wstring& folder, std::wstring& id, std::wstring& name,
                     std::wstring& error, std::wstring& temp) {
  folder.clear();
  id.clear();
  name.clear();
  error.clear();
  temp.clear();
  std::wstring from = source;
  // Decided by the name alone, so a folder called x.zip is treated as an archive too.
  if (IsZipPath(source)) {
    // A fresh folder of a random name: a stale one of a guessable name could
    // be someone else's, already holding files.
    const std::wstring work = NewWorkFolder(TempFolder(), L"quorplug");
    if (work.empty()) {
      error = L"No se pudo descomprimir el .zip.";
      return false;
    }
    const ExtractResult r = ExtractArchive(source, work, ArchiveLimits{}, kExtractDeadlineMs);
    if (r.status != ExtractStatus::Ok) {
      if (LogEnabled()) Log(L"plugins: %ls: %ls", source.c_str(), r.detail.c_str());
      error = r.status == ExtractStatus::CannotStart ? L"No se pudo abrir el .zip (falta tar.exe)."
                                                     : L"No se pudo descomprimir el .zip.";
      DeleteTree(work);
      return false;
    }
    temp = work;
    from = work;
  }
  if (IsFile(from + L"\\plugin.json")) {
    folder = from;
  } else if (IsFolder(from)) {
    bool isFolder = false;
    // Looks one level down only: an archive with demo\plugin.json gives the demo folder, one with
    // a\b\plugin.json is refused.
    const std::wstring only = OnlyEntry(from, isFolder);
    if (!only.empty() && only[0] != L'.' && isFolder && IsFile(from + L"\\" + only + L"\\plugin.json"))
      folder = from + L"\\" + only;
  }
  JsonValue manifest;
  if (folder.empty() || !ReadManifestFile(folder + L"\\plugin.json", manifest)) {
    folder.clear();
    error = L"No contiene un plugin.json válido.";
    return false;
  }
  const PluginManifest m = ReadManifest(manifest);
  // The id becomes the folder name under the plugins folder, so it is tested before a caller can
  // build a path from it.
  if (!IsUsableFolderName(m.id)) {
    error = L"El id del plugin no es válido (solo letras, números, punto, guion y guion bajo).";
    return false;
  }
  if (!m.hasRun) {
    error = L"plugin.json no dice cómo ejecutarlo (\"run\").";
    return false;
  }
  id = m.id;
  name = m.name;
  return true;
}

}  // namespace Plugins
