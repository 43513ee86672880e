/*
 * Answers OLE's drag and drop calls for a window and hands accepted data to the owner's callbacks.
 * DragEnter settles once per drag whether the data is taken and keeps the answer in accepted;
 * DragOver, DragLeave and Drop act on that flag, and leaving or dropping clears it. A running drag
 * out of the vault is refused before the accept callback is asked. The object is reference counted
 * and deletes itself when the last reference goes.
 */
#include "notch/shelf/vault_drop_target.h"

#include <shlobj.h>

#include "notch/shelf/vault.h"

namespace {
bool Offers(IDataObject* data, CLIPFORMAT format, DWORD media) {
  FORMATETC fe{format, nullptr, DVASPECT_CONTENT, -1, media};
  // QueryGetData asks whether the format could be delivered without transferring it, so this is
  // cheap enough for the moment a drag enters.
  return data->QueryGetData(&fe) == S_OK;
}
}  // namespace

bool Vault::CanAccept(IDataObject* data) {
  if (!data) return false;
  // Registered formats get their number at run time; the static keeps it after the first call.
  static const CLIPFORMAT group =
      static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"FileGroupDescriptorW"));
  static const CLIPFORMAT png = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"PNG"));
  return Offers(data, CF_HDROP, TYMED_HGLOBAL) ||
         Offers(data, group, TYMED_HGLOBAL | TYMED_ISTREAM) ||
         Offers(data, png, TYMED_HGLOBAL) || Offers(data, CF_DIB, TYMED_HGLOBAL) ||
         Offers(data, CF_UNICODETEXT, TYMED_HGLOBAL) || Offers(data, CF_TEXT, TYMED_HGLOBAL);
}

VaultDropTarget* VaultDropTarget::Make(Callbacks callbacks) {
  return new VaultDropTarget(std::move(callbacks));
}

HRESULT VaultDropTarget::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDropTarget) {
    *out = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG VaultDropTarget::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs)); }

ULONG VaultDropTarget::Release() {
  // The new count stays in a local because refs is gone once delete has run.
  LONG left = InterlockedDecrement(&refs);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT VaultDropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  if (VaultDragOutRunning())
    accepted = false;
  else if (callbacks.accept)
    accepted = callbacks.accept(data);
  else
    accepted = Vault::CanAccept(data);
  if (effect) *effect = accepted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT VaultDropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
  if (accepted && callbacks.hover) callbacks.hover();
  if (effect) *effect = accepted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT VaultDropTarget::DragLeave() {
  if (accepted && callbacks.leave) callbacks.leave();
  accepted = false;
  return S_OK;
}

HRESULT VaultDropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  bool added = false;
  if (accepted && callbacks.drop) added = callbacks.drop(data);
  // A drop ends the drag without a DragLeave, so the flag is cleared here too.
  accepted = false;
  // Copy only when something was really taken in: the source must not
  // delete what the vault refused.
  if (effect) *effect = added ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return S_OK;
}
