// A data object that only offers formats (no data), with a real reference
// count: enough for code that asks what a drag or the clipboard offers.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <wrl/client.h>

#include <utility>
#include <vector>

namespace qvtest {

class OfferingDataObject final : public IDataObject {
 public:
  explicit OfferingDataObject(std::vector<std::pair<CLIPFORMAT, DWORD>> offers) : offers(std::move(offers)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IDataObject) {
      *out = static_cast<IDataObject*>(this);
      // The caller gets a reference of its own and must pair it with a Release.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // Kept in a local, because refs is gone once the object has deleted itself.
    LONG left = InterlockedDecrement(&refs);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  // Refuses even a format that QueryGetData accepts, since an offer has no data behind it.
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* fe) override {
    // The media are bit masks, so one shared bit is enough: an offer of TYMED_HGLOBAL |
    // TYMED_ISTREAM (1 | 4 = 5) takes a request for TYMED_ISTREAM, as 5 & 4 is not zero.
    for (auto& [cf, media] : offers)
      if (fe->cfFormat == cf && (fe->tymed & media) && fe->dwAspect == DVASPECT_CONTENT) return S_OK;
    return DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  // Private, so that the object lives on the heap and ends through Release.
  ~OfferingDataObject() = default;
  // Starts at one, the creator's own reference.
  LONG refs = 1;
  std::vector<std::pair<CLIPFORMAT, DWORD>> offers;
};

inline Microsoft::WRL::ComPtr<IDataObject> MakeOfferingData(std::vector<std::pair<CLIPFORMAT, DWORD>> offers) {
  Microsoft::WRL::ComPtr<IDataObject> p;
  // Attach takes over the reference the object was born with; assigning the pointer would add a
  // second one, and the object would never be deleted.
  p.Attach(new OfferingDataObject(std::move(offers)));
  return p;
}

}  // namespace qvtest
