// The Windows Runtime radios (Windows.Devices.Radios): IRadioStatics, IRadio
// and the slots of the async operations and the vector view they return.
// MinGW has no windows.devices.radios.h. Source: Microsoft Learn,
// "Radio Class (Windows.Devices.Radios)", "IAsyncOperation<TResult>",
// "IVectorView<T>"; the interface ids are those of windows.devices.radios.idl.
// Every call goes through these vtable records (objects held as IInspectable
// in ComPtr), so the slots used are the slots asserted here.
#pragma once
#include <windows.h>
#include <inspectable.h>
#include <hstring.h>

#include <cstddef>

namespace WinRtRadios {

constexpr IID kIidRadioStatics = {0x5FB6A12E, 0x67CB, 0x46AE, {0xAA, 0xE9, 0x65, 0x91, 0x9F, 0x86, 0xEF, 0xF4}};
constexpr IID kIidRadio = {0x252118DF, 0xB33E, 0x416A, {0x87, 0x5F, 0x1C, 0xF3, 0x8A, 0xE2, 0xD8, 0x3E}};
constexpr wchar_t kRadioClass[] = L"Windows.Devices.Radios.Radio";

// RadioState, RadioKind, RadioAccessStatus.
enum : int { kRadioStateUnknown = 0, kRadioStateOn = 1, kRadioStateOff = 2, kRadioStateDisabled = 3 };
enum : int { kRadioKindWiFi = 1, kRadioKindBluetooth = 3 };
enum : int { kRadioAccessAllowed = 1 };

using Self = void*;

#define QV_INSPECTABLE_SLOTS                                         \
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self, REFIID, void**); \
  ULONG(STDMETHODCALLTYPE* AddRef)(Self);                           \
  ULONG(STDMETHODCALLTYPE* Release)(Self);                          \
  HRESULT(STDMETHODCALLTYPE* GetIids)(Self, ULONG*, IID**);         \
  HRESULT(STDMETHODCALLTYPE* GetRuntimeClassName)(Self, HSTRING*);  \
  HRESULT(STDMETHODCALLTYPE* GetTrustLevel)(Self, TrustLevel*);

// IRadioStatics
struct RadioStaticsVtbl {
  QV_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* GetRadiosAsync)(Self, void** operation);  // IAsyncOperation<IVectorView<Radio>>
  HRESULT(STDMETHODCALLTYPE* GetDeviceSelector)(Self, HSTRING*);
  HRESULT(STDMETHODCALLTYPE* FromIdAsync)(Self, HSTRING, void** operation);
  HRESULT(STDMETHODCALLTYPE* RequestAccessAsync)(Self, void** operation);  // IAsyncOperation<RadioAccessStatus>
};
static_assert(offsetof(RadioStaticsVtbl, GetRadiosAsync) == 6 * sizeof(void*));
static_assert(offsetof(RadioStaticsVtbl, RequestAccessAsync) == 9 * sizeof(void*));

// IRadio
struct RadioVtbl {
  QV_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* SetStateAsync)(Self, int state, void** operation);  // IAsyncOperation<RadioAccessStatus>
  HRESULT(STDMETHODCALLTYPE* add_StateChanged)(Self, void* handler, INT64* token);
  HRESULT(STDMETHODCALLTYPE* remove_StateChanged)(Self, INT64 token);
  HRESULT(STDMETHODCALLTYPE* get_State)(Self, int* state);
  HRESULT(STDMETHODCALLTYPE* get_Name)(Self, HSTRING*);
  HRESULT(STDMETHODCALLTYPE* get_Kind)(Self, int* kind);
};
static_assert(offsetof(RadioVtbl, SetStateAsync) == 6 * sizeof(void*));
static_assert(offsetof(RadioVtbl, get_State) == 9 * sizeof(void*));
static_assert(offsetof(RadioVtbl, get_Kind) == 11 * sizeof(void*));

// IAsyncOperation<T>: put_Completed, get_Completed, GetResults. The result
// is an interface pointer (the vector view) or a 32-bit enumeration.
struct AsyncOperationVtbl {
  QV_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* put_Completed)(Self, void* handler);
  HRESULT(STDMETHODCALLTYPE* get_Completed)(Self, void** handler);
  HRESULT(STDMETHODCALLTYPE* GetResults)(Self, void* result);
};
static_assert(offsetof(AsyncOperationVtbl, GetResults) == 8 * sizeof(void*));

// IAsyncInfo ({00000036-0000-0000-C000-000000000046}), reached by
// QueryInterface from every async operation.
constexpr IID kIidAsyncInfo = {0x00000036, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
enum : int { kAsyncStarted = 0, kAsyncCompleted = 1, kAsyncCanceled = 2, kAsyncError = 3 };
struct AsyncInfoVtbl {
  QV_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* get_Id)(Self, UINT32*);
  HRESULT(STDMETHODCALLTYPE* get_Status)(Self, int* status);
  HRESULT(STDMETHODCALLTYPE* get_ErrorCode)(Self, HRESULT*);
  HRESULT(STDMETHODCALLTYPE* Cancel)(Self);
  HRESULT(STDMETHODCALLTYPE* Close)(Self);
};
static_assert(offsetof(AsyncInfoVtbl, get_Status) == 7 * sizeof(void*));
static_assert(offsetof(AsyncInfoVtbl, Cancel) == 9 * sizeof(void*));

// IVectorView<Radio>
struct RadioVectorViewVtbl {
  QV_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* GetAt)(Self, UINT32 index, void** radio);
  HRESULT(STDMETHODCALLTYPE* get_Size)(Self, UINT32* size);
  HRESULT(STDMETHODCALLTYPE* IndexOf)(Self, void* radio, UINT32* index, BOOLEAN* found);
  HRESULT(STDMETHODCALLTYPE* GetMany)(Self, UINT32 start, UINT32 capacity, void** items, UINT32* actual);
};
static_assert(offsetof(RadioVectorViewVtbl, GetAt) == 6 * sizeof(void*));
static_assert(offsetof(RadioVectorViewVtbl, get_Size) == 7 * sizeof(void*));

#undef QV_INSPECTABLE_SLOTS

template <class Vtbl>
inline const Vtbl* VtableOf(void* object) {
  return *static_cast<const Vtbl* const*>(object);
}

}  // namespace WinRtRadios
