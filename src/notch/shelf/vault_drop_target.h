// The drop target that lets files, images and texts be dropped into the
// vault: registered on every notch window (and later on the vault zones).
// OLE calls it on the notch UI thread.
#pragma once
#include <windows.h>
#include <ole2.h>

#include <functional>

class VaultDropTarget final : public IDropTarget {
 public:
  // A drag out of the vault itself (VaultDragOutRunning) is always refused,
  // so the notch never takes back what is being dragged out of it.
  // Each callback is optional. accept decides on entering (absent: whether
  // the vault can take the data); hover, leave and drop run only for a drag
  // that was accepted. drop answers whether anything was added.
  struct Callbacks {
    std::function<bool(IDataObject*)> accept;
    std::function<void()> hover;
    std::function<void()> leave;
    std::function<bool(IDataObject*)> drop;
  };

  // Reference count 1, owned by the caller.
  static VaultDropTarget* Make(Callbacks callbacks);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL pt,
                                      DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override;

  bool Accepted() const { return accepted; }

 private:
  explicit VaultDropTarget(Callbacks callbacks) : callbacks(std::move(callbacks)) {}
  ~VaultDropTarget() = default;

  LONG refs = 1;
  Callbacks callbacks;
  bool accepted = false;
};
