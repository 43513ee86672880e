// IPolicyConfig and IPolicyConfigVista: the undocumented interfaces of the
// audio policy configuration object that set the default audio endpoint.
// Windows ships no header for them; the layouts follow the widely published
// declarations (the whole vtable, in that order). The calls go through these
// vtable records, so the slot that is used is the slot asserted here.
#pragma once
#include <windows.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <propidl.h>

#include <cstddef>

namespace PolicyConfigApi {

// CLSID_PolicyConfigClient / IID_IPolicyConfig (Windows 7 and later).
constexpr CLSID kClsidPolicyConfig = {0x870AF99C, 0x171D, 0x4F9E, {0xAF, 0x0D, 0xE6, 0x3D, 0xF4, 0x0C, 0x5B, 0xC9}};
constexpr IID kIidPolicyConfig = {0xF8679F50, 0x850A, 0x41CF, {0x9C, 0x72, 0x43, 0x0F, 0x29, 0x02, 0x90, 0xC8}};
// CLSID_CPolicyConfigVistaClient / IID_IPolicyConfigVista (Windows Vista).
constexpr CLSID kClsidPolicyConfigVista = {0x294935CE, 0xF637, 0x4E7C, {0xA4, 0x1B, 0xAB, 0x25, 0x54, 0x60, 0xB8, 0x62}};
constexpr IID kIidPolicyConfigVista = {0x568B9108, 0x44BF, 0x40B4, {0x90, 0x06, 0x86, 0xAF, 0xE5, 0xB5, 0xA6, 0x20}};

using Self = void*;

struct IPolicyConfigVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(Self);
  ULONG(STDMETHODCALLTYPE* Release)(Self);
  HRESULT(STDMETHODCALLTYPE* GetMixFormat)(Self, PCWSTR, WAVEFORMATEX**);
  HRESULT(STDMETHODCALLTYPE* GetDeviceFormat)(Self, PCWSTR, INT, WAVEFORMATEX**);
  HRESULT(STDMETHODCALLTYPE* ResetDeviceFormat)(Self, PCWSTR);
  HRESULT(STDMETHODCALLTYPE* SetDeviceFormat)(Self, PCWSTR, WAVEFORMATEX*, WAVEFORMATEX*);
  HRESULT(STDMETHODCALLTYPE* GetProcessingPeriod)(Self, PCWSTR, INT, PINT64, PINT64);
  HRESULT(STDMETHODCALLTYPE* SetProcessingPeriod)(Self, PCWSTR, PINT64);
  HRESULT(STDMETHODCALLTYPE* GetShareMode)(Self, PCWSTR, void*);
  HRESULT(STDMETHODCALLTYPE* SetShareMode)(Self, PCWSTR, void*);
  HRESULT(STDMETHODCALLTYPE* GetPropertyValue)(Self, PCWSTR, const PROPERTYKEY&, PROPVARIANT*);
  HRESULT(STDMETHODCALLTYPE* SetPropertyValue)(Self, PCWSTR, const PROPERTYKEY&, PROPVARIANT*);
  HRESULT(STDMETHODCALLTYPE* SetDefaultEndpoint)(Self, PCWSTR, ERole);
  HRESULT(STDMETHODCALLTYPE* SetEndpointVisibility)(Self, PCWSTR, INT);
};
static_assert(offsetof(IPolicyConfigVtbl, SetDefaultEndpoint) == 13 * sizeof(void*));
static_assert(sizeof(IPolicyConfigVtbl) == 15 * sizeof(void*));

// The Vista interface has no ResetDeviceFormat.
struct IPolicyConfigVistaVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(Self);
  ULONG(STDMETHODCALLTYPE* Release)(Self);
  HRESULT(STDMETHODCALLTYPE* GetMixFormat)(Self, PCWSTR, WAVEFORMATEX**);
  HRESULT(STDMETHODCALLTYPE* GetDeviceFormat)(Self, PCWSTR, INT, WAVEFORMATEX**);
  HRESULT(STDMETHODCALLTYPE* SetDeviceFormat)(Self, PCWSTR, WAVEFORMATEX*, WAVEFORMATEX*);
  HRESULT(STDMETHODCALLTYPE* GetProcessingPeriod)(Self, PCWSTR, INT, PINT64, PINT64);
  HRESULT(STDMETHODCALLTYPE* SetProcessingPeriod)(Self, PCWSTR, PINT64);
  HRESULT(STDMETHODCALLTYPE* GetShareMode)(Self, PCWSTR, void*);
  HRESULT(STDMETHODCALLTYPE* SetShareMode)(Self, PCWSTR, void*);
  HRESULT(STDMETHODCALLTYPE* GetPropertyValue)(Self, PCWSTR, const PROPERTYKEY&, PROPVARIANT*);
  HRESULT(STDMETHODCALLTYPE* SetPropertyValue)(Self, PCWSTR, const PROPERTYKEY&, PROPVARIANT*);
  HRESULT(STDMETHODCALLTYPE* SetDefaultEndpoint)(Self, PCWSTR, ERole);
  HRESULT(STDMETHODCALLTYPE* SetEndpointVisibility)(Self, PCWSTR, INT);
};
static_assert(offsetof(IPolicyConfigVistaVtbl, SetDefaultEndpoint) == 12 * sizeof(void*));
static_assert(sizeof(IPolicyConfigVistaVtbl) == 14 * sizeof(void*));

// The vtable of a COM object: its first pointer.
template <class Vtbl>
inline const Vtbl* VtableOf(void* object) {
  return *static_cast<const Vtbl* const*>(object);
}

}  // namespace PolicyConfigApi
