// The Windows Runtime radios (Windows.Devices.Radios): IRadioStatics, IRadio
// and the vector view GetRadiosAsync returns; the async operation records
// are the shared ones of winrt_records.h.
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

#include "platform/winrt_records.h"

namespace WinRtRadios {

constexpr IID kIidRadioStatics = {0x5FB6A12E, 0x67CB, 0x46AE, {0xAA, 0xE9, 0x65, 0x91, 0x9F, 0x86, 0xEF, 0xF4}};
constexpr IID kIidRadio = {0x252118DF, 0xB33E, 0x416A, {0x87, 0x5F, 0x1C, 0xF3, 0x8A, 0xE2, 0xD8, 0x3E}};
constexpr wchar_t kRadioClass[] = L"Windows.Devices.Radios.Radio";

// RadioState, RadioKind, RadioAccessStatus.
enum : int { kRadioStateUnknown = 0, kRadioStateOn = 1, kRadioStateOff = 2, kRadioStateDisabled = 3 };
enum : int { kRadioKindWiFi = 1, kRadioKindBluetooth = 3 };
enum : int { kRadioAccessAllowed = 1 };

using WinRt::AsyncInfoVtbl;
using WinRt::AsyncOperationVtbl;
using WinRt::kAsyncCanceled;
using WinRt::kAsyncCompleted;
using WinRt::kAsyncError;
using WinRt::kAsyncStarted;
using WinRt::kIidAsyncInfo;
using WinRt::Self;
using WinRt::VtableOf;

// IRadioStatics
struct RadioStaticsVtbl {
  QV_WINRT_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* GetRadiosAsync)(Self, void** operation);  // IAsyncOperation<IVectorView<Radio>>
  HRESULT(STDMETHODCALLTYPE* GetDeviceSelector)(Self, HSTRING*);
  HRESULT(STDMETHODCALLTYPE* FromIdAsync)(Self, HSTRING, void** operation);
  HRESULT(STDMETHODCALLTYPE* RequestAccessAsync)(Self, void** operation);  // IAsyncOperation<RadioAccessStatus>
};
static_assert(offsetof(RadioStaticsVtbl, GetRadiosAsync) == 6 * sizeof(void*));
static_assert(offsetof(RadioStaticsVtbl, RequestAccessAsync) == 9 * sizeof(void*));

// IRadio
struct RadioVtbl {
  QV_WINRT_INSPECTABLE_SLOTS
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

// IVectorView<Radio>
struct RadioVectorViewVtbl {
  QV_WINRT_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* GetAt)(Self, UINT32 index, void** radio);
  HRESULT(STDMETHODCALLTYPE* get_Size)(Self, UINT32* size);
  HRESULT(STDMETHODCALLTYPE* IndexOf)(Self, void* radio, UINT32* index, BOOLEAN* found);
  HRESULT(STDMETHODCALLTYPE* GetMany)(Self, UINT32 start, UINT32 capacity, void** items, UINT32* actual);
};
static_assert(offsetof(RadioVectorViewVtbl, GetAt) == 6 * sizeof(void*));
static_assert(offsetof(RadioVectorViewVtbl, get_Size) == 7 * sizeof(void*));

}  // namespace WinRtRadios
