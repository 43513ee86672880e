// The vtable records every Windows Runtime interface starts with, and the
// asynchronous operation interfaces of Windows.Foundation, for code that
// calls the Runtime through combase loaded at run time instead of the
// generated headers (MinGW lacks most of them). Source: Microsoft Learn,
// "IInspectable interface (inspectable.h)", "IAsyncInfo interface
// (asyncinfo.h)", "IAsyncOperation<TResult> Interface
// (Windows.Foundation)". Objects are held as IInspectable in ComPtr and
// called through these records, so the slots used are the slots asserted.
#pragma once
#include <windows.h>
#include <inspectable.h>
#include <hstring.h>

#include <cstddef>

namespace WinRt {

using Self = void*;

// IUnknown's three slots followed by IInspectable's three, in vtable order.
#define QV_WINRT_INSPECTABLE_SLOTS                                  \
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self, REFIID, void**); \
  ULONG(STDMETHODCALLTYPE* AddRef)(Self);                           \
  ULONG(STDMETHODCALLTYPE* Release)(Self);                          \
  HRESULT(STDMETHODCALLTYPE* GetIids)(Self, ULONG*, IID**);         \
  HRESULT(STDMETHODCALLTYPE* GetRuntimeClassName)(Self, HSTRING*);  \
  HRESULT(STDMETHODCALLTYPE* GetTrustLevel)(Self, TrustLevel*);

// IInspectable ({AF86E2E0-B12D-4C6A-9C5A-D7AA65101E90}); MinGW's uuid
// library lacks IID_IInspectable.
constexpr IID kIidInspectable = {0xAF86E2E0, 0xB12D, 0x4C6A, {0x9C, 0x5A, 0xD7, 0xAA, 0x65, 0x10, 0x1E, 0x90}};

// Slots 0-5 of any Runtime interface.
struct InspectableVtbl {
  QV_WINRT_INSPECTABLE_SLOTS
};
static_assert(offsetof(InspectableVtbl, GetIids) == 3 * sizeof(void*));
static_assert(sizeof(InspectableVtbl) == 6 * sizeof(void*));

// IAsyncOperation<T>: put_Completed, get_Completed, GetResults. The result
// is an interface pointer or a plain value (a 32-bit enumeration, a
// boolean); GetResults writes it through the pointer it is given.
struct AsyncOperationVtbl {
  QV_WINRT_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* put_Completed)(Self, void* handler);
  HRESULT(STDMETHODCALLTYPE* get_Completed)(Self, void** handler);
  HRESULT(STDMETHODCALLTYPE* GetResults)(Self, void* result);
};
static_assert(offsetof(AsyncOperationVtbl, put_Completed) == 6 * sizeof(void*));
static_assert(offsetof(AsyncOperationVtbl, GetResults) == 8 * sizeof(void*));

// IAsyncInfo ({00000036-0000-0000-C000-000000000046}), reached by
// QueryInterface from every async operation.
constexpr IID kIidAsyncInfo = {0x00000036, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// AsyncStatus
constexpr int kAsyncStarted = 0;
constexpr int kAsyncCompleted = 1;
constexpr int kAsyncCanceled = 2;
constexpr int kAsyncError = 3;
struct AsyncInfoVtbl {
  QV_WINRT_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* get_Id)(Self, UINT32*);
  HRESULT(STDMETHODCALLTYPE* get_Status)(Self, int* status);
  HRESULT(STDMETHODCALLTYPE* get_ErrorCode)(Self, HRESULT*);
  HRESULT(STDMETHODCALLTYPE* Cancel)(Self);
  HRESULT(STDMETHODCALLTYPE* Close)(Self);
};
static_assert(offsetof(AsyncInfoVtbl, get_Id) == 6 * sizeof(void*));
static_assert(offsetof(AsyncInfoVtbl, get_Status) == 7 * sizeof(void*));
static_assert(offsetof(AsyncInfoVtbl, Cancel) == 9 * sizeof(void*));
static_assert(offsetof(AsyncInfoVtbl, Close) == 10 * sizeof(void*));

// IActivationFactory ({00000035-0000-0000-C000-000000000046}): ActivateInstance.
constexpr IID kIidActivationFactory = {0x00000035, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// EventRegistrationToken: what add_X hands back and remove_X takes.
using EventToken = INT64;

template <class Vtbl>
inline const Vtbl* VtableOf(void* object) {
  return *static_cast<const Vtbl* const*>(object);
}

}  // namespace WinRt
