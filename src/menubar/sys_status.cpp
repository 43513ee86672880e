#include "menubar/sys_status.h"

#include <mmdeviceapi.h>
#include <netlistmgr.h>

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "base/owners.h"
#include "base/util.h"

using Microsoft::WRL::ComPtr;

namespace {
std::atomic<int> g_liveCallbacks{0};
}

// ---------------------------------------------------------------------------
// VolumeCallback

VolumeCallback::VolumeCallback(HWND notifyWindow) : notify(notifyWindow) { ++g_liveCallbacks; }

VolumeCallback::~VolumeCallback() { --g_liveCallbacks; }

int VolumeCallback::LiveCount() { return g_liveCallbacks.load(); }

HRESULT STDMETHODCALLTYPE VolumeCallback::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == __uuidof(IUnknown) || riid == __uuidof(IAudioEndpointVolumeCallback)) {
    *out = static_cast<IAudioEndpointVolumeCallback*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE VolumeCallback::AddRef() { return static_cast<ULONG>(++refs); }

ULONG STDMETHODCALLTYPE VolumeCallback::Release() {
  long left = --refs;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE VolumeCallback::OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA) {
  // Runs on an audio thread: only hand the news to the UI thread.
  if (notify) PostMessageW(notify, kMsgStatusChanged, 0, 0);
  return S_OK;
}

void NETIOAPI_API_ OnIpInterfaceChange(PVOID context, PMIB_IPINTERFACE_ROW, MIB_NOTIFICATION_TYPE) {
  if (HWND window = static_cast<HWND>(context)) PostMessageW(window, kMsgStatusChanged, 1, 0);
}

// ---------------------------------------------------------------------------
// Rules

namespace SysStatusRules {

Battery FromPowerStatus(BYTE acLineStatus, BYTE batteryFlag, BYTE batteryLifePercent) {
  Battery b;
  b.hasBattery = (batteryFlag & 128) == 0;
  b.onAc = acLineStatus == 1;
  b.batteryPercent = std::min<int>(batteryLifePercent, 100);
  b.charging = (batteryFlag & 8) != 0;
  return b;
}

Connectivity FromConnectivity(unsigned bits) {
  Connectivity c;
  c.connected = bits != 0;
  c.internet = (bits & 0x440u) != 0;
  return c;
}

bool WifiUp(const std::vector<Adapter>& adapters) {
  return std::any_of(adapters.begin(), adapters.end(), [](const Adapter& a) {
    return a.ifType == IF_TYPE_IEEE80211 && a.operStatus == IfOperStatusUp;
  });
}

VolumeChange ApplyVolume(float level, bool muted) {
  VolumeChange v;
  // NaN would pass through a plain clamp; read it as silence.
  v.volume = std::isnan(level) ? 0.f : std::clamp(level, 0.f, 1.f);
  v.unmute = muted && v.volume > 0.f;
  v.muted = muted && v.volume <= 0.f;
  return v;
}

}  // namespace SysStatusRules

// ---------------------------------------------------------------------------
// SysStatus

void SysStatus::Init(HWND window) {
  notifyWindow = window;
  RefreshBattery();
  RefreshNetwork();
  RefreshVolume(true);
  if (notifyWindow && !ipChange) {
    HANDLE handle = nullptr;
    DWORD err = NotifyIpInterfaceChange(AF_UNSPEC, OnIpInterfaceChange, notifyWindow, FALSE, &handle);
    if (err == NO_ERROR)
      ipChange = handle;
    else
      Log(L"status: no notification of network changes (error %lu)", err);
  }
}

void SysStatus::RefreshBattery() {
  SYSTEM_POWER_STATUS ps{};
  if (!GetSystemPowerStatus(&ps)) return;
  SysStatusRules::Battery b =
      SysStatusRules::FromPowerStatus(ps.ACLineStatus, ps.BatteryFlag, ps.BatteryLifePercent);
  hasBattery = b.hasBattery;
  onAc = b.onAc;
  batteryPercent = b.batteryPercent;
  charging = b.charging;
}

void SysStatus::RefreshNetwork() {
  connected = internet = false;
  ComPtr<INetworkListManager> nlm;
  if (SUCCEEDED(CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL,
                                 IID_PPV_ARGS(&nlm)))) {
    NLM_CONNECTIVITY bits{};
    if (SUCCEEDED(nlm->GetConnectivity(&bits))) {
      SysStatusRules::Connectivity c = SysStatusRules::FromConnectivity(static_cast<unsigned>(bits));
      connected = c.connected;
      internet = c.internet;
    }
  }

  wifi = false;
  const ULONG flags = GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_ANYCAST;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer(size);
  ULONG err = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                   reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  if (err == ERROR_BUFFER_OVERFLOW) {
    buffer.assign(size, 0);
    err = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                               reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (err != NO_ERROR) return;
  std::vector<SysStatusRules::Adapter> adapters;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next)
    adapters.push_back({a->IfType, static_cast<int>(a->OperStatus)});
  wifi = SysStatusRules::WifiUp(adapters);
}

bool SysStatus::OpenEndpoint() {
  if (endpoint) return true;
  ComPtr<IMMDeviceEnumerator> enumerator;
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                              IID_PPV_ARGS(&enumerator))))
    return false;
  ComPtr<IMMDevice> device;
  if (FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, &device))) return false;
  ComPtr<IAudioEndpointVolume> volumeControl;
  if (FAILED(device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
                              reinterpret_cast<void**>(volumeControl.GetAddressOf()))) ||
      !volumeControl)
    return false;
  endpoint = volumeControl;
  // Only a status with somewhere to post listens: a callback without a
  // window would post into the queue of whichever audio thread calls it.
  if (notifyWindow) {
    if (!callback) {
      // A new object carries its one reference: adopted, not attached.
      AdoptCom(callback, new VolumeCallback(notifyWindow));
    }
    if (FAILED(endpoint->RegisterControlChangeNotify(callback.Get())))
      Log(L"status: no notification of volume changes");
  }
  return true;
}

void SysStatus::CloseEndpoint() {
  if (!endpoint) return;
  if (callback) endpoint->UnregisterControlChangeNotify(callback.Get());
  endpoint.Reset();
}

void SysStatus::RefreshVolume(bool reopen) {
  if (reopen) CloseEndpoint();  // the callback object stays for the next endpoint
  hasAudio = OpenEndpoint();
  if (!hasAudio) return;
  float level = 0.f;
  if (SUCCEEDED(endpoint->GetMasterVolumeLevelScalar(&level))) volume = level;
  BOOL mute = FALSE;
  if (SUCCEEDED(endpoint->GetMute(&mute))) muted = mute != FALSE;
}

void SysStatus::ToggleMute() {
  if (!OpenEndpoint()) return;
  hasAudio = true;
  muted = !muted;
  endpoint->SetMute(muted ? TRUE : FALSE, nullptr);
}

void SysStatus::SetVolume(float level) {
  if (!OpenEndpoint()) return;
  hasAudio = true;
  SysStatusRules::VolumeChange v = SysStatusRules::ApplyVolume(level, muted);
  endpoint->SetMasterVolumeLevelScalar(v.volume, nullptr);
  if (v.unmute) endpoint->SetMute(FALSE, nullptr);
  volume = v.volume;
  muted = v.muted;
}

void SysStatus::Shutdown() {
  if (ipChange) {
    CancelMibChangeNotify2(ipChange);
    ipChange = nullptr;
  }
  CloseEndpoint();
  callback.Reset();
}
