// Battery, network and volume: the small status source behind the menu bar's
// status items, the control centre's slider and the notch's system page. It
// tells its notify window about volume and network changes with 0x8005
// instead of being polled. The fields are used on the UI thread only; the
// volume callback and the IP-change callback run on system threads and only
// post. An instance that was never given a notify window (the notch's) reads
// and sets values but registers no callback and posts nothing.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>
#include <endpointvolume.h>
#include <wrl/client.h>

#include <atomic>
#include <vector>

// Posts 0x8005 (wParam 0, volume or mute changed) to the window it was made
// with; that window is never null.
class VolumeCallback : public IAudioEndpointVolumeCallback {
 public:
  explicit VolumeCallback(HWND notify);
  VolumeCallback(const VolumeCallback&) = delete;
  VolumeCallback& operator=(const VolumeCallback&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA data) override;

  // Objects made and not yet deleted in this process (tests).
  static int LiveCount();

 private:
  virtual ~VolumeCallback();
  std::atomic<long> refs{1};
  HWND notify;
};

// NotifyIpInterfaceChange's callback: posts 0x8005 with wParam 1 to the window
// given as its context (nothing without one).
void NETIOAPI_API_ OnIpInterfaceChange(PVOID context, PMIB_IPINTERFACE_ROW row,
                                       MIB_NOTIFICATION_TYPE type);

class SysStatus {
 public:
  SysStatus() = default;
  SysStatus(const SysStatus&) = delete;
  SysStatus& operator=(const SysStatus&) = delete;
  ~SysStatus() { Shutdown(); }

  // Stores the window, reads everything (the endpoint reopened) and asks for
  // IP interface changes.
  void Init(HWND notifyWindow);
  // GetSystemPowerStatus; a failing call leaves the battery fields as they were.
  void RefreshBattery();
  // Connectivity from the network list manager, Wi-Fi from the adapter table;
  // failing calls leave the flags false.
  void RefreshNetwork();
  // Volume and mute of the default output. reopen drops the endpoint first,
  // so a new default device is followed even without a device notification.
  void RefreshVolume(bool reopen);
  void ToggleMute();
  void SetVolume(float level);
  // Cancels the IP-change notification, unregisters the callback and releases
  // the endpoint and the callback. Harmless when called again.
  void Shutdown();

  bool hasBattery = false;
  bool onAc = true;
  int batteryPercent = 100;
  bool charging = false;
  bool connected = false;
  bool internet = false;
  bool wifi = false;
  bool hasAudio = false;
  float volume = 0.f;
  bool muted = false;
  HWND notifyWindow = nullptr;
  HANDLE ipChange = nullptr;
  Microsoft::WRL::ComPtr<IAudioEndpointVolume> endpoint;
  Microsoft::WRL::ComPtr<VolumeCallback> callback;

 private:
  // Opens the default render endpoint when closed; whether it is open.
  bool OpenEndpoint();
  void CloseEndpoint();
};

// The rules behind the fields, on plain values.
namespace SysStatusRules {

struct Battery {
  bool hasBattery = false;
  bool onAc = false;
  int batteryPercent = 100;
  bool charging = false;
};
Battery FromPowerStatus(BYTE acLineStatus, BYTE batteryFlag, BYTE batteryLifePercent);

struct Connectivity {
  bool connected = false;
  bool internet = false;
};
// NLM_CONNECTIVITY bits: any bit is connected; IPv4 or IPv6 Internet (0x440) is internet.
Connectivity FromConnectivity(unsigned bits);

struct Adapter {
  unsigned long ifType = 0;
  int operStatus = 0;  // IF_OPER_STATUS
};
// Some adapter of type IEEE 802.11 (71) is up.
bool WifiUp(const std::vector<Adapter>& adapters);

struct VolumeChange {
  float volume = 0.f;    // level clamped to 0..1
  bool unmute = false;   // SetMute(false) is due
  bool muted = false;    // the mute state afterwards
};
VolumeChange ApplyVolume(float level, bool muted);

}  // namespace SysStatusRules
