// The graphics kernel's adapter queries (d3dkmthk.h of the Windows Driver Kit:
// D3DKMTEnumAdapters2, D3DKMTQueryAdapterInfo with KMTQAITYPE_ADAPTERPERFDATA,
// D3DKMTCloseAdapter), as the public documentation of D3DKMT_ENUMADAPTERS2,
// D3DKMT_ADAPTERINFO, D3DKMT_QUERYADAPTERINFO and D3DKMT_ADAPTER_PERFDATA
// describes them. MinGW has no d3dkmthk.h; the entry points are looked up in
// gdi32 at run time.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

namespace platform {

using D3dkmtHandle = UINT;
using D3dkmtStatus = LONG;  // NTSTATUS, 0 on success

struct D3dkmtAdapterInfo {  // D3DKMT_ADAPTERINFO
  D3dkmtHandle hAdapter;
  LUID AdapterLuid;
  ULONG NumOfSources;
  BOOL bPrecisePresentRegionsPreferred;
};

struct D3dkmtEnumAdapters2 {  // D3DKMT_ENUMADAPTERS2
  ULONG NumAdapters;
  D3dkmtAdapterInfo* pAdapters;
};

// KMTQUERYADAPTERINFOTYPE
constexpr UINT kKmtQaiTypeAdapterPerfData = 62;  // KMTQAITYPE_ADAPTERPERFDATA

struct D3dkmtQueryAdapterInfo {  // D3DKMT_QUERYADAPTERINFO
  D3dkmtHandle hAdapter;
  UINT Type;
  void* pPrivateDriverData;
  UINT PrivateDriverDataSize;
};

struct D3dkmtAdapterPerfData {  // D3DKMT_ADAPTER_PERFDATA
  UINT32 PhysicalAdapterIndex;
  ULONGLONG MemoryFrequency;
  ULONGLONG MaxMemoryFrequency;
  ULONGLONG MaxMemoryFrequencyOC;
  ULONGLONG MemoryBandwidth;
  ULONGLONG PCIEBandwidth;
  ULONG FanRPM;
  ULONG Power;
  ULONG Temperature;  // tenths of a degree Celsius
  UCHAR PowerStateOverride;
};

struct D3dkmtCloseAdapter {  // D3DKMT_CLOSEADAPTER
  D3dkmtHandle hAdapter;
};

using D3dkmtEnumAdapters2Fn = D3dkmtStatus(APIENTRY*)(D3dkmtEnumAdapters2*);
using D3dkmtQueryAdapterInfoFn = D3dkmtStatus(APIENTRY*)(const D3dkmtQueryAdapterInfo*);
using D3dkmtCloseAdapterFn = D3dkmtStatus(APIENTRY*)(const D3dkmtCloseAdapter*);

static_assert(sizeof(D3dkmtAdapterInfo) == 20);
static_assert(offsetof(D3dkmtAdapterInfo, AdapterLuid) == 4);
static_assert(sizeof(D3dkmtEnumAdapters2) == 16);
static_assert(offsetof(D3dkmtEnumAdapters2, pAdapters) == 8);
static_assert(sizeof(D3dkmtQueryAdapterInfo) == 24);
static_assert(offsetof(D3dkmtQueryAdapterInfo, pPrivateDriverData) == 8);
static_assert(offsetof(D3dkmtQueryAdapterInfo, PrivateDriverDataSize) == 16);
static_assert(sizeof(D3dkmtAdapterPerfData) == 64);
static_assert(offsetof(D3dkmtAdapterPerfData, MemoryFrequency) == 8);
static_assert(offsetof(D3dkmtAdapterPerfData, FanRPM) == 48);
static_assert(offsetof(D3dkmtAdapterPerfData, Temperature) == 56);
static_assert(offsetof(D3dkmtAdapterPerfData, PowerStateOverride) == 60);
static_assert(sizeof(D3dkmtCloseAdapter) == 4);

}  // namespace platform
