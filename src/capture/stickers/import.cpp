// Importing a sticker pack archive: unpacked into a new work folder, checked
// there, then put in place of any pack of the same name, which is kept aside
// until the new one stands and put back when it cannot.
#include <windows.h>
#include <shellapi.h>

#include "base/archive.h"
#include "base/log.h"
#include "base/util.h"
#include "capture/stickers/library.h"

namespace {

StickerImportOps& Ops() {
  static StickerImportOps ops;
  return ops;
}

bool RealMove(const std::wstring& from, const std::wstring& to) {
  return MoveFileW(LongPathForm(from).c_str(), LongPathForm(to).c_str()) != FALSE;
}

// Everything inside from copied into the existing folder to by the shell.
// The destination exists first: copying "x\*" holding a single folder into
// a missing folder would copy that folder's contents, losing a level.
bool RealCopyContents(const std::wstring& from, const std::wstring& to) {
  std::wstring src = from + L"\\*";
  src.push_back(L'\0');  // the list ends with two NULs
  std::wstring dst = to;
  dst.push_back(L'\0');
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_COPY;
  op.pFrom = src.c_str();
  op.pTo = dst.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI | FOF_SILENT;
  return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

bool MoveFolder(const std::wstring& from, const std::wstring& to) {
  return Ops().move ? Ops().move(from, to) : RealMove(from, to);
}
bool CopyContents(const std::wstring& from, const std::wstring& to) {
  return Ops().copyContents ? Ops().copyContents(from, to) : RealCopyContents(from, to);
}

std::wstring TempFolder() {
  wchar_t buf[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH) return {};
  std::wstring t(buf, n);
  while (!t.empty() && (t.back() == L'\\' || t.back() == L'/')) t.pop_back();
  return t;
}

constexpr uint32_t kExtractDeadlineMs = 60000;

// Steps after the work folder exists; the caller removes it afterwards.
bool ImportInto(const std::wstring& archivePath, const std::wstring& name, const std::wstring& work,
                const std::wstring& root, std::wstring& message, bool& placing) {
  const std::wstring x = work + L"\\x";
  if (!CreateDirectoryW(LongPathForm(x).c_str(), nullptr)) {
    message = L"No se pudo abrir el paquete";
    return false;
  }
  const std::wstring copy = work + L"\\pack.zip";
  if (!CopyFileW(LongPathForm(archivePath).c_str(), LongPathForm(copy).c_str(), TRUE)) {
    message = L"No se pudo abrir el paquete";
    return false;
  }
  const ExtractResult r = ExtractArchive(copy, x, ArchiveLimits{}, kExtractDeadlineMs);
  if (r.status != ExtractStatus::Ok) {
    Log(L"stickers: extracting %ls failed: %ls", name.c_str(), r.detail.c_str());
    message = L"No se pudo abrir el paquete";
    return false;
  }
  if (ListFolder(x, true).empty()) {
    message = L"El paquete no trae stickers";
    return false;
  }
  placing = true;
  // The data folder and the sticker folder.
  const size_t cut = root.find_last_of(L"\\/");
  if (cut != std::wstring::npos) CreateDirectoryW(LongPathForm(root.substr(0, cut)).c_str(), nullptr);
  CreateDirectoryW(LongPathForm(root).c_str(), nullptr);
  const std::wstring dest = root + L"\\" + name;
  // An existing pack moves aside, next to it (the same volume), into a new
  // folder of an unpredictable name.
  std::wstring aside;
  if (GetFileAttributesW(LongPathForm(dest).c_str()) != INVALID_FILE_ATTRIBUTES) {
    const std::wstring holder = NewWorkFolder(root, L".quorstk-old");
    if (holder.empty() || !MoveFolder(dest, holder + L"\\p")) {
      if (!holder.empty()) DeleteTree(holder);
      message = L"No se pudo copiar el paquete";
      return false;
    }
    aside = holder;
  }
  bool placed = MoveFolder(x, dest);
  if (!placed) {
    // Only into a folder made here, so a failure removes nothing else.
    if (CreateDirectoryW(LongPathForm(dest).c_str(), nullptr)) {
      placed = CopyContents(x, dest);
      if (!placed) DeleteTree(dest);  // a partial copy
    }
  }
  if (!placed) {
    if (!aside.empty() && !MoveFolder(aside + L"\\p", dest))
      Log(L"stickers: the former pack %ls stays in %ls", name.c_str(), aside.c_str());
    else if (!aside.empty())
      DeleteTree(aside);
    message = L"No se pudo copiar el paquete";
    return false;
  }
  if (!aside.empty()) DeleteTree(aside);
  message = L"Paquete \u00ab" + name + L"\u00bb importado";
  return true;
}

}  // namespace

void SetStickerImportOpsForTest(StickerImportOps ops) { Ops() = std::move(ops); }

bool ImportStickerPack(const std::wstring& archivePath, std::wstring& message) {
  return ImportStickerPack(archivePath, message, StickerRoot());
}

bool ImportStickerPack(const std::wstring& archivePath, std::wstring& message, const std::wstring& root) {
  const std::wstring name = PackNameFromArchive(archivePath);
  if (!IsValidPackName(name)) {
    message = L"Nombre de paquete no v\u00e1lido";
    return false;
  }
  const std::wstring temp = TempFolder();
  const std::wstring work = temp.empty() ? std::wstring() : NewWorkFolder(temp, L"quorstk");
  if (work.empty()) {
    message = L"No se pudo abrir el paquete";
    return false;
  }
  bool placing = false;  // reached the step that puts the pack in place
  const bool ok = ImportInto(archivePath, name, work, root, message, placing);
  if (placing && LogEnabled()) Log(L"stickers: import %ls -> %ls", name.c_str(), ok ? L"ok" : L"failed");
  DeleteTree(work);
  return ok;
}
