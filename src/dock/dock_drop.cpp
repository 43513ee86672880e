/*
 * Turns an OLE drag over the dock into two lists, file paths and applications that can be pinned,
 * and decides from them which effect to show and what the drop does. ParseDrop fills the lists
 * through AddDroppedItem; DropGap and DropPinPosition place the drop among the dock's slots, and
 * DropEffect and DecideDrop choose between recycling, pinning and opening with an app.
 * DockDropTarget is the COM side, passing drag calls to its sink and to the shell's drag-image
 * helper.
 */
#include "dock/dock_drop.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cwctype>

#include "base/strings.h"
#include "desktop/app_identity.h"

namespace DockDrop {

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring LowerCase(const std::wstring& s) {
  std::wstring out = s;
  if (!out.empty()) CharLowerBuffW(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

namespace {
bool EndsWithNoCase(const std::wstring& s, const wchar_t* suffix) {
  std::wstring suf(suffix);
  return s.size() >= suf.size() && EqualNoCase(s.substr(s.size() - suf.size()), suf);
}

bool PathExists(const std::wstring& path, bool& isDirectory) {
  DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return false;
  isDirectory = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

// Copies the name the shell allocated and frees the original. On failure ok is false and the
// result empty; a virtual item has no SIGDN_FILESYSPATH name, so failing is normal there.
std::wstring TakeName(IShellItem* item, SIGDN kind, bool& ok) {
  PWSTR name = nullptr;
  ok = SUCCEEDED(item->GetDisplayName(kind, &name)) && name;
  std::wstring out = ok ? std::wstring(name) : std::wstring();
  if (name) CoTaskMemFree(name);
  return out;
}
}  // namespace

bool IsPinnableName(const std::wstring& path, bool isDirectory) {
  return isDirectory || EndsWithNoCase(path, L".exe") || EndsWithNoCase(path, L".lnk") ||
         EndsWithNoCase(path, L".url") || EndsWithNoCase(path, L".appref-ms");
}

bool AppsFolderRest(const std::wstring& parsingName, std::wstring& rest) {
  // LowerCase works in place and keeps the length, so an offset found in the lowered copy also
  // fits parsingName, whose own case is kept in rest. kAppsFolderGuid must stay lower case for the
  // search to match.
  std::wstring lower = LowerCase(parsingName);
  size_t at = lower.find(kAppsFolderGuid);
  if (at == std::wstring::npos) return false;
  rest = parsingName.substr(at + wcslen(kAppsFolderGuid));
  return true;
}

std::wstring AppsFolderEntryPath(const std::wstring& rest, const KnownFolderFn& knownFolder) {
  // A braced GUID takes characters 0 to 37, so the backslash sits at 38 and a length of 40
  // guarantees a character after it. substr(38) keeps that backslash: folder C:\Tools with
  // {guid}\app.exe gives C:\Tools\app.exe.
  if (rest.size() >= 40 && rest[0] == L'{' && rest[37] == L'}' && rest[38] == L'\\') {
    std::wstring folder = knownFolder ? knownFolder(rest.substr(0, 38)) : std::wstring();
    if (!folder.empty()) return folder + rest.substr(38);
    return {};
  }
  if (rest.size() >= 4 && rest[1] == L':') return rest;
  return {};
}

std::wstring KnownFolderFromGuid(const std::wstring& guidText) {
  GUID id;
  if (FAILED(CLSIDFromString(guidText.c_str(), &id))) return {};
  PWSTR path = nullptr;
  std::wstring out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path) out = path;
  if (path) CoTaskMemFree(path);
  return out;
}

// A file-system item goes into files even when it cannot be pinned, so a dropped .txt can still be
// opened with an app or recycled. An AppsFolder entry adds to apps alone.
void AddDroppedItem(const DroppedItem& item, std::vector<std::wstring>& files,
                    std::vector<DroppedApp>& apps, const PinFromPathFn& pinFromPath,
                    const KnownFolderFn& knownFolder) {
  if (item.hasFileSystemPath) {
    if (item.path.empty()) return;
    files.push_back(item.path);
    bool dir = false;
    DroppedApp app;
    if (PathExists(item.path, dir) && IsPinnableName(item.path, dir) && pinFromPath &&
        pinFromPath(item.path, app))
      apps.push_back(std::move(app));
    return;
  }
  std::wstring rest;
  if (!AppsFolderRest(item.parsingName, rest) || rest.empty()) return;
  std::wstring path = AppsFolderEntryPath(rest, knownFolder);
  bool dir = false;
  DroppedApp app;
  // An entry that resolves to an existing path is pinned like a desktop program, without the
  // IsPinnableName test, and takes the shell's display name over the one pinFromPath gave.
  if (!path.empty() && PathExists(path, dir) && pinFromPath && pinFromPath(path, app)) {
    if (!item.displayName.empty()) app.name = item.displayName;
    apps.push_back(std::move(app));
    return;
  }
  // Reached when there is no path, nothing exists at it or no pin could be made from it. A rest of
  // Foo_1a!App then gives the target shell:AppsFolder\Foo_1a!App and the aumid foo_1a!app.
  DroppedApp packaged;
  packaged.target = L"shell:AppsFolder\\" + rest;
  packaged.aumid = LowerCase(rest);
  packaged.name = item.displayName.empty() ? rest : item.displayName;
  apps.push_back(std::move(packaged));
}

namespace {
void ParseHdrop(IDataObject* data, std::vector<std::wstring>& files, std::vector<DroppedApp>& apps,
                const PinFromPathFn& pinFromPath) {
  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  if (FAILED(data->GetData(&format, &medium))) return;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
    HDROP drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
    if (drop) {
      UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      if (count > kMaxItems) count = kMaxItems;
      for (UINT i = 0; i < count; ++i) {
        UINT len = DragQueryFileW(drop, i, nullptr, 0);
        if (len == 0) continue;
        // len leaves out the terminator, which DragQueryFileW still writes, hence one extra
        // character that resize(got) cuts off again.
        std::wstring path(len + 1, L'\0');
        UINT got = DragQueryFileW(drop, i, path.data(), len + 1);
        path.resize(got);
        DroppedItem item;
        item.hasFileSystemPath = true;
        item.path = path;
        AddDroppedItem(item, files, apps, pinFromPath, KnownFolderFromGuid);
      }
      GlobalUnlock(medium.hGlobal);
    }
  }
  // After a successful GetData the medium belongs to this function, so it is released even when
  // its type was not the one wanted or the lock failed.
  ReleaseStgMedium(&medium);
}
}  // namespace

void ParseDrop(IDataObject* data, std::vector<std::wstring>& files, std::vector<DroppedApp>& apps,
               const PinFromPathFn& pinFromPathIn) {
  PinFromPathFn pinFromPath = pinFromPathIn ? pinFromPathIn : PinFromPathFn(PinnedAppFromPath);
  files.clear();
  apps.clear();
  if (!data) return;
  Microsoft::WRL::ComPtr<IShellItemArray> array;
  if (FAILED(SHCreateShellItemArrayFromDataObject(data, IID_PPV_ARGS(array.GetAddressOf()))) ||
      !array) {
    ParseHdrop(data, files, apps, pinFromPath);
    return;
  }
  DWORD count = 0;
  array->GetCount(&count);
  if (count > kMaxItems) count = kMaxItems;
  for (DWORD i = 0; i < count; ++i) {
    Microsoft::WRL::ComPtr<IShellItem> shellItem;
    if (FAILED(array->GetItemAt(i, &shellItem)) || !shellItem) continue;
    DroppedItem item;
    bool ok = false;
    item.path = TakeName(shellItem.Get(), SIGDN_FILESYSPATH, ok);
    item.hasFileSystemPath = ok && !item.path.empty();
    if (!item.hasFileSystemPath) {
      item.parsingName = TakeName(shellItem.Get(), SIGDN_DESKTOPABSOLUTEPARSING, ok);
      item.displayName = TakeName(shellItem.Get(), SIGDN_NORMALDISPLAY, ok);
    }
    shellItem.Reset();
    AddDroppedItem(item, files, apps, pinFromPath, KnownFolderFromGuid);
  }
}

std::wstring QuoteArgument(const std::wstring& path) { return QuoteCommandArg(path); }

std::wstring QuoteDropParameters(const std::vector<std::wstring>& paths) {
  std::wstring out;
  for (const std::wstring& p : paths) {
    out += QuoteArgument(p);
    out += L' ';
  }
  // Trims the blank left after the last argument; an empty list gives an empty string.
  size_t b = 0, e = out.size();
  while (b < e && iswspace(out[b])) ++b;
  while (e > b && iswspace(out[e - 1])) --e;
  return out.substr(b, e - b);
}

// With live apps centred at 100, 160 and 220, x = 170 gives gap 2. Skipping the placeholder keeps
// the open gap from counting itself.
int32_t DropGap(const std::vector<DockInput::Slot>& slots, float x, bool overTrash, bool haveApps) {
  if (overTrash || !haveApps) return -1;
  int32_t gap = 0;
  for (const DockInput::Slot& s : slots)
    if (s.kind == DockInput::ItemKind::App && s.targetOpacity > 0 && !s.placeholder && s.centre < x)
      ++gap;
  return gap;
}

// Unpinned apps are passed over, so this can be smaller than the gap: pinned, unpinned,
// placeholder gives 1 while two apps stand before it.
int32_t DropPinPosition(const std::vector<DockInput::Slot>& slots) {
  int32_t pos = 0;
  for (const DockInput::Slot& s : slots) {
    if (s.placeholder) return pos;
    if (s.kind == DockInput::ItemKind::App && s.targetOpacity > 0 && s.pinned) ++pos;
  }
  return -1;
}

DWORD DropEffect(DWORD allowed, const DropHover& hover, int32_t gap, bool haveFiles) {
  const DWORD all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  // Copy is the preferred fallback, or else whatever of the three effects the source allows. If it
  // allows none, e is 0, which is DROPEFFECT_NONE.
  DWORD e = (allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : (allowed & all);
  if (hover.onItem && hover.kind == DockInput::ItemKind::Trash && haveFiles)
    return (allowed & DROPEFFECT_MOVE) ? DROPEFFECT_MOVE : e;
  // The gap is tested before the hovered app, so pinning wins over opening with it, as in
  // DecideDrop.
  if (gap >= 0) return (allowed & DROPEFFECT_LINK) ? DROPEFFECT_LINK : e;
  if (hover.onItem && hover.kind == DockInput::ItemKind::App && hover.hasTarget && haveFiles)
    return e;
  return DROPEFFECT_NONE;
}

DropOutcome DecideDrop(const DropHover& hover, const std::wstring& hoverTarget,
                       const std::vector<std::wstring>& files, size_t appCount,
                       int32_t pinPosition) {
  DropOutcome out;
  if (hover.onItem && hover.kind == DockInput::ItemKind::Trash) {
    out.kind = DropOutcome::Recycle;
    return out;
  }
  // Opening with an app is considered when there is no placeholder to pin at or nothing to pin.
  // Without a target or files the outcome stays None.
  if (pinPosition < 0 || appCount == 0) {
    if (hover.onItem && hover.kind == DockInput::ItemKind::App && !hoverTarget.empty() &&
        !files.empty()) {
      out.kind = DropOutcome::OpenWith;
      out.target = hoverTarget;
      out.parameters = QuoteDropParameters(files);
    }
    return out;
  }
  out.kind = DropOutcome::Pin;
  out.pinPosition = pinPosition;
  return out;
}

}  // namespace DockDrop

DockDropTarget::DockDropTarget(DockDropSink* sink) : sink_(sink) {
  // Drags still work without the helper, just without the shell's drag image.
  if (FAILED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(helper_.GetAddressOf()))))
    helper_ = nullptr;
}

DockDropTarget::~DockDropTarget() = default;

HRESULT DockDropTarget::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
    *out = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG DockDropTarget::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG DockDropTarget::Release() {
  // The count is kept in a local because refs_ must not be read after delete this. refs_ starts at
  // 1, which is the creator's own reference.
  LONG n = InterlockedDecrement(&refs_);
  if (n == 0) delete this;
  return static_cast<ULONG>(n);
}

HRESULT DockDropTarget::DragEnter(IDataObject* data, DWORD, POINTL pt, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  if (!sink_) {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  POINT p{pt.x, pt.y};
  sink_->OnDragEnter(data, p, effect);
  // The sink runs first because the helper is given the effect it has chosen.
  if (helper_) helper_->DragEnter(sink_->DropWindow(), data, &p, *effect);
  return S_OK;
}

HRESULT DockDropTarget::DragOver(DWORD, POINTL pt, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  if (!sink_) {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  POINT p{pt.x, pt.y};
  sink_->OnDragOver(p, effect);
  if (helper_) helper_->DragOver(&p, *effect);
  return S_OK;
}

HRESULT DockDropTarget::DragLeave() {
  if (sink_) sink_->OnDragLeave();
  if (helper_) helper_->DragLeave();
  return S_OK;
}

HRESULT DockDropTarget::Drop(IDataObject* data, DWORD, POINTL pt, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  if (!sink_) {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  POINT p{pt.x, pt.y};
  // The helper takes the drag image off the screen before OnDrop starts its work.
  if (helper_) helper_->Drop(data, &p, *effect);
  sink_->OnDrop(data, p, effect);
  return S_OK;
}
