// The real calls behind Controls::Platform: WLAN (loaded at run time), the
// Windows Runtime radios through combase, Bluetooth through bthprops.cpl,
// Core Audio with its notification client, WMI and DDC/CI brightness, the
// theme values and the preferred output in settings.ini.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <bluetoothapis.h>
#include <highlevelmonitorconfigurationapi.h>
#include <mmdeviceapi.h>
#include <physicalmonitorenumerationapi.h>
#include <propvarutil.h>
#include <wbemcli.h>
#include <winstring.h>
#include <wlanapi.h>
#include <wrl/client.h>

#include <atomic>

#include "base/ini_file.h"
#include "base/log.h"
#include "base/owners.h"
#include "config/config.h"
#include "menubar/controls/controls.h"
#include "platform/policy_config.h"
#include "platform/winrt_radios.h"
#include "platform/wlan_flags.h"

using Microsoft::WRL::ComPtr;

namespace Controls {
namespace {

// PKEY_Device_FriendlyName (functiondiscoverykeys_devpkey.h).
constexpr PROPERTYKEY kFriendlyName = {{0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};

// Both values used under this key are named for the light theme, so the code inverts them: 0 means
// dark, 1 means light.
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// ---------------------------------------------------------------------------
// WLAN

// The WLAN client handle, closed through the library's own close function
// (bound at run time); the library must outlive it.
class WlanClient {
 public:
  using CloseFn = decltype(&::WlanCloseHandle);
  WlanClient() = default;
  ~WlanClient() { reset(); }
  // Copying is off because two owners would close the same handle twice.
  WlanClient(const WlanClient&) = delete;
  WlanClient& operator=(const WlanClient&) = delete;

  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  // Closes the held handle before taking the new one; passing the handle already held leaves it
  // open. The close function has to be bound before a handle is stored, which WlanLoad does before
  // WlanReady opens the client.
  void reset(HANDLE h = nullptr) {
    if (h_ && h_ != h && close) close(h_, nullptr);
    h_ = h;
  }
  CloseFn close = nullptr;

 private:
  HANDLE h_ = nullptr;
};

// The function pointers are usable only after WlanReady has returned true and only while lib stays
// loaded, so each WLAN method of Platform asks WlanReady first.
struct WlanApi {
  UniqueLibrary lib;
  ControlsRules::WlanSetup setup;
  decltype(&::WlanOpenHandle) Open = nullptr;
  decltype(&::WlanEnumInterfaces) EnumInterfaces = nullptr;
  decltype(&::WlanGetAvailableNetworkList) GetAvailableNetworkList = nullptr;
  decltype(&::WlanQueryInterface) QueryInterface = nullptr;
  decltype(&::WlanConnect) Connect = nullptr;
  decltype(&::WlanDisconnect) Disconnect = nullptr;
  decltype(&::WlanScan) Scan = nullptr;
  decltype(&::WlanFreeMemory) FreeMemory = nullptr;
  WlanClient client;  // after lib, so it is closed first
};

// Looks up one export and stores it in f, taking the pointer type from f itself. A missing export
// leaves f null and returns false, so calls can be chained with && or ||.
template <class F>
bool Bind(HMODULE lib, const char* name, F& f) {
  f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
  return f != nullptr;
}

// ---------------------------------------------------------------------------
// The audio notification client: only stamps the shared timing values and
// wakes the worker. Its reference count is a no-op: it lives as long as the
// run that unregisters it.
class OutputWatcher : public IMMNotificationClient {
 public:
  // Points into the worker's Run, which outlives the registration. The notification methods run on
  // system threads while the worker reads the same timing object.
  ControlsRules::OutputTiming* timing = nullptr;
  std::function<void()> wake;

  // Hands out the pointer without counting a reference, which fits the constant results of AddRef
  // and Release.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IMMNotificationClient)) {
      *out = static_cast<IMMNotificationClient*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // A constant above zero: nothing may delete this object through its count, since it is a plain
  // member of Platform::Impl.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // Any state other than active (disabled, unplugged, not present) is passed on as a device that
  // went away.
  HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR id, DWORD state) override {
    Device(id, state == DEVICE_STATE_ACTIVE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR id) override {
    Device(id, true);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR id) override {
    Device(id, false);
    return S_OK;
  }
  // DefaultChanged decides from flow and role whether the event matters. The worker is only woken
  // here and lists the outputs itself, so the audio system's thread is not held up by device
  // calls.
  HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override {
    if (timing && timing->DefaultChanged(flow, role, GetTickCount64()) && wake) wake();
    return S_OK;
  }
  // Property changes do not wake the worker; a new device name is picked up the next time Outputs
  // runs.
  HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

 private:
  void Device(LPCWSTR id, bool addedOrActive) {
    if (id && timing && timing->DeviceEvent(id, addedOrActive, GetTickCount64()) && wake) wake();
  }
};

// Waits for a Windows Runtime async operation through its IAsyncInfo.
bool WaitOperation(IInspectable* op, DWORD limitMs) {
  // Status and cancel live on IAsyncInfo, a separate interface of the operation, so it is queried
  // first. A null operation or a failed query returns false, which callers treat as not completed.
  ComPtr<IInspectable> info;
  if (!op || FAILED(op->QueryInterface(WinRtRadios::kIidAsyncInfo, reinterpret_cast<void**>(info.GetAddressOf()))))
    return false;
  auto* v = WinRtRadios::VtableOf<WinRtRadios::AsyncInfoVtbl>(info.Get());
  ControlsRules::AsyncOps ops;
  // A status that cannot be read is reported as the error state, so it is not mistaken for an
  // operation still running.
  ops.status = [&] {
    int s = WinRtRadios::kAsyncError;
    if (FAILED(v->get_Status(info.Get(), &s))) return static_cast<int>(WinRtRadios::kAsyncError);
    return s;
  };
  ops.cancel = [&] { v->Cancel(info.Get()); };
  ops.sleep = [](DWORD ms) { Sleep(ms); };
  ops.now = [] { return GetTickCount64(); };
  return ControlsRules::WaitAsync(ops, limitMs);
}

}  // namespace

// Everything one run has opened. It is made on first use by Real and filled step by step; the
// flags make each load a single attempt, so a failure lasts until the next run brings a new
// platform.
struct Platform::Impl {
  WlanApi wlan;
  // The first WLAN interface, filled in by WlanReady; the WLAN calls pass its address and so need
  // that check first.
  GUID iface{};
  // Radios
  bool radiosLoaded = false;
  // Owns the radio objects for the run; GetRadio returns plain pointers into this list.
  std::vector<ComPtr<IInspectable>> radios;
  // Bluetooth
  bool btTried = false;
  UniqueLibrary bthprops;
  // Also serves as the sign that Bluetooth can be used: null means that the library or one of its
  // three functions is missing.
  decltype(&::BluetoothFindFirstDevice) FindFirst = nullptr;
  decltype(&::BluetoothFindNextDevice) FindNext = nullptr;
  decltype(&::BluetoothFindDeviceClose) FindDeviceClose = nullptr;
  // Audio
  ComPtr<IMMDeviceEnumerator> watchEnumerator;
  // Held by value, so its address stays fixed while Windows keeps a pointer to it. Close must
  // unregister it before the Impl goes.
  OutputWatcher watcher;
  bool registered = false;
  // WMI
  ComPtr<IWbemServices> wmi;
  bool wmiTried = false;

  ~Impl() {
    // The WLAN client before its library, then Bluetooth's.
    wlan.client.reset();
    wlan.lib.reset();
    bthprops.reset();
  }

  // Loads the library once, opens the client once and takes the first
  // interface; false acts as "no Wi-Fi". A failed load or open stays failed
  // for the run.
  bool WlanReady() {
    return wlan.setup.Ready([this] { return WlanLoad(); },
                            [this] {
                              DWORD negotiated = 0;
                              HANDLE opened = nullptr;
                              // The 2 asks for the client version of Windows Vista and later.
                              if (wlan.Open(2, nullptr, &negotiated, &opened) != ERROR_SUCCESS) return false;
                              wlan.client.reset(opened);
                              return true;
                            },
                            [this] {
                              PWLAN_INTERFACE_INFO_LIST list = nullptr;
                              if (wlan.EnumInterfaces(wlan.client.get(), nullptr, &list) != ERROR_SUCCESS || !list)
                                return false;
                              bool any = list->dwNumberOfItems > 0;
                              // The GUID is copied out because the list is freed on the next line;
                              // an empty list has to be freed too.
                              if (any) iface = list->InterfaceInfo[0].InterfaceGuid;
                              wlan.FreeMemory(list);
                              return any;
                            });
  }

  bool WlanLoad() {
    wlan.lib.reset(LoadLibraryW(L"wlanapi.dll"));
    HMODULE lib = wlan.lib.get();
    auto lookup = [lib](const char* name) { return reinterpret_cast<void*>(GetProcAddress(lib, name)); };
    // All exports are checked before any is bound, so a library that lacks one counts as no Wi-Fi
    // instead of leaving some pointers null. After this reset the local lib is stale, which is why
    // the next test looks at wlan.lib.
    if (lib && !ControlsRules::WlanComplete(lookup)) wlan.lib.reset();
    if (!wlan.lib) return false;
    Bind(lib, "WlanOpenHandle", wlan.Open);
    Bind(lib, "WlanCloseHandle", wlan.client.close);
    Bind(lib, "WlanEnumInterfaces", wlan.EnumInterfaces);
    Bind(lib, "WlanGetAvailableNetworkList", wlan.GetAvailableNetworkList);
    Bind(lib, "WlanQueryInterface", wlan.QueryInterface);
    Bind(lib, "WlanConnect", wlan.Connect);
    Bind(lib, "WlanDisconnect", wlan.Disconnect);
    Bind(lib, "WlanScan", wlan.Scan);
    Bind(lib, "WlanFreeMemory", wlan.FreeMemory);
    return true;
  }

  // Fills radios in one pass: the combase entry points, the factory of the radio class, the access
  // request, then the list. Any failure on the way leaves the list empty, and RadioState then
  // answers 0 for every kind.
  void LoadRadios() {
    if (radiosLoaded) return;
    // Set before the work, so a failed attempt is not repeated, with its waits, on every refresh.
    radiosLoaded = true;
    Log(L"controls: loading radios");
    // combase is never released here, so the entry points and the radio objects that depend on it
    // stay valid.
    HMODULE combase = GetModuleHandleW(L"combase.dll");
    if (!combase) combase = LoadLibraryW(L"combase.dll");
    using GetFactory = HRESULT(WINAPI*)(HSTRING, REFIID, void**);
    using CreateString = HRESULT(WINAPI*)(PCNZWCH, UINT32, HSTRING*);
    using DeleteString = HRESULT(WINAPI*)(HSTRING);
    GetFactory getFactory = nullptr;
    CreateString createString = nullptr;
    DeleteString deleteString = nullptr;
    if (!combase || !Bind(combase, "RoGetActivationFactory", getFactory) ||
        !Bind(combase, "WindowsCreateString", createString) || !Bind(combase, "WindowsDeleteString", deleteString)) {
      Log(L"controls: combase WinRT entry points unavailable");
      return;
    }
    HSTRING cls = nullptr;
    HRESULT hr = createString(WinRtRadios::kRadioClass,
                              static_cast<UINT32>(wcslen(WinRtRadios::kRadioClass)), &cls);
    ComPtr<IInspectable> statics;
    if (SUCCEEDED(hr))
      hr = getFactory(cls, WinRtRadios::kIidRadioStatics, reinterpret_cast<void**>(statics.GetAddressOf()));
    // The class name is needed only during the factory call and is deleted whether that call
    // succeeded or not.
    if (cls) deleteString(cls);
    if (FAILED(hr) || !statics) {
      Log(L"controls: radios unavailable (0x%08lX)", static_cast<unsigned long>(hr));
      return;
    }
    auto* sv = WinRtRadios::VtableOf<WinRtRadios::RadioStaticsVtbl>(statics.Get());
    Log(L"controls: requesting radio access");
    ComPtr<IInspectable> access;
    // The answer to the access request is only logged; the listing goes ahead either way. This
    // wait and the one below may together last longer than the 2000 ms that Stop grants, in which
    // case the worker finishes later on its own Run.
    if (SUCCEEDED(sv->RequestAccessAsync(statics.Get(), reinterpret_cast<void**>(access.GetAddressOf()))) &&
        WaitOperation(access.Get(), 3000)) {
      int status = 0;
      WinRtRadios::VtableOf<WinRtRadios::AsyncOperationVtbl>(access.Get())->GetResults(access.Get(), &status);
      if (status != WinRtRadios::kRadioAccessAllowed) Log(L"controls: radio access status %d", status);
    }
    Log(L"controls: listing radios");
    ComPtr<IInspectable> listOp;
    ComPtr<IInspectable> view;
    // The order of the conditions matters: results may be fetched only from an operation that has
    // completed, and the view is used only if it was really delivered.
    if (FAILED(sv->GetRadiosAsync(statics.Get(), reinterpret_cast<void**>(listOp.GetAddressOf()))) ||
        !WaitOperation(listOp.Get(), 4000) ||
        FAILED(WinRtRadios::VtableOf<WinRtRadios::AsyncOperationVtbl>(listOp.Get())
                   ->GetResults(listOp.Get(), reinterpret_cast<void*>(view.GetAddressOf()))) ||
        !view) {
      Log(L"controls: radio list unavailable");
      return;
    }
    auto* vv = WinRtRadios::VtableOf<WinRtRadios::RadioVectorViewVtbl>(view.Get());
    UINT32 count = 0;
    vv->get_Size(view.Get(), &count);
    for (UINT32 i = 0; i < count; ++i) {
      ComPtr<IInspectable> radio;
      // A radio that cannot be fetched is left out and the others are kept.
      if (SUCCEEDED(vv->GetAt(view.Get(), i, reinterpret_cast<void**>(radio.GetAddressOf()))) && radio)
        radios.push_back(radio);
    }
    Log(L"controls: %u radios", static_cast<unsigned>(radios.size()));
  }

  // Returns the first radio of the kind, or null. The pointer is borrowed from radios: callers
  // must not release it, and it is valid until Close.
  IInspectable* GetRadio(int kind) {
    LoadRadios();
    for (auto& r : radios) {
      // Starts at -1 so that a radio whose kind was not filled in matches neither Wi-Fi (1) nor
      // Bluetooth (3).
      int k = -1;
      if (SUCCEEDED(WinRtRadios::VtableOf<WinRtRadios::RadioVtbl>(r.Get())->get_Kind(r.Get(), &k)) && k == kind)
        return r.Get();
    }
    return nullptr;
  }

  // Connects to WMI at most once per run and returns a borrowed pointer. After a failed attempt
  // each later call returns null at once, and the brightness of an internal display stays unknown.
  IWbemServices* Wmi() {
    if (wmi || wmiTried) return wmi.Get();
    wmiTried = true;
    ComPtr<IWbemLocator> locator;
    if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&locator))))
      return nullptr;
    // COM expects a BSTR here, which carries its length in front of the text; a plain wide literal
    // would not do.
    BSTR ns = SysAllocString(L"ROOT\\WMI");
    HRESULT hr = locator->ConnectServer(ns, nullptr, nullptr, nullptr, 0, nullptr, nullptr, wmi.GetAddressOf());
    SysFreeString(ns);
    if (FAILED(hr)) {
      wmi.Reset();
      return nullptr;
    }
    // Sets the proxy to impersonation, so that WMI can carry out the later calls under the user's
    // identity.
    CoSetProxyBlanket(wmi.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                      RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    return wmi.Get();
  }

  // The first object of a WQL query, waiting at most 2000 ms.
  ComPtr<IWbemClassObject> First(const wchar_t* query) {
    ComPtr<IWbemClassObject> obj;
    IWbemServices* svc = Wmi();
    if (!svc) return obj;
    BSTR lang = SysAllocString(L"WQL");
    BSTR q = SysAllocString(query);
    ComPtr<IEnumWbemClassObject> e;
    // With these flags ExecQuery returns without waiting for results, so the wait, and many query
    // errors, surface in Next, where the time limit applies.
    HRESULT hr = svc->ExecQuery(lang, q, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, e.GetAddressOf());
    SysFreeString(lang);
    SysFreeString(q);
    if (FAILED(hr) || !e) return obj;
    ULONG got = 0;
    // A timeout is also a success code in WMI, so the result is compared with WBEM_S_NO_ERROR;
    // SUCCEEDED would let an empty answer through.
    if (e->Next(2000, 1, obj.GetAddressOf(), &got) != WBEM_S_NO_ERROR || got == 0) obj.Reset();
    return obj;
  }
};

// Created on first use, so a platform that overrides the calls never loads the real libraries. The
// reference is valid until Close.
Platform::Impl& Platform::Real() {
  if (!impl) impl = std::make_shared<Impl>();
  return *impl;
}

// ---------------------------------------------------------------------------
// Radios

int Platform::RadioState(int kind) {
  // The 0 covers a missing radio, a failed load and a failed query alike. Other values are the
  // Windows Runtime's own radio states, which are the numbers ControlState documents: 1 on, 2 off,
  // 3 disabled.
  IInspectable* radio = Real().GetRadio(kind);
  if (!radio) return 0;
  int state = 0;
  if (FAILED(WinRtRadios::VtableOf<WinRtRadios::RadioVtbl>(radio)->get_State(radio, &state))) return 0;
  return state;
}

// Waits for the switch to finish because Controls::SetRadio reads the state back right afterwards.
// After a timeout that read shows whatever state the radio is in by then.
void Platform::SetRadio(int kind, bool on) {
  IInspectable* radio = Real().GetRadio(kind);
  if (!radio) return;
  ComPtr<IInspectable> op;
  int done = 0, access = 0;
  if (SUCCEEDED(WinRtRadios::VtableOf<WinRtRadios::RadioVtbl>(radio)->SetStateAsync(
          radio, on ? WinRtRadios::kRadioStateOn : WinRtRadios::kRadioStateOff,
          reinterpret_cast<void**>(op.GetAddressOf())))) {
    done = WaitOperation(op.Get(), 5000) ? 1 : 0;
    if (done) WinRtRadios::VtableOf<WinRtRadios::AsyncOperationVtbl>(op.Get())->GetResults(op.Get(), &access);
  }
  Log(L"controls: %ls radio -> %ls (done=%d access=%d)", kind == kRadioWifi ? L"Wi-Fi" : L"Bluetooth",
      on ? L"on" : L"off", done, access);
}

// ---------------------------------------------------------------------------
// WLAN

std::wstring Platform::Ssid() {
  // Asks for the current connection each time rather than remembering the name. Without Wi-Fi, on
  // a failed query or while not connected, the result is empty.
  Impl& r = Real();
  if (!r.WlanReady()) return {};
  DWORD size = 0;
  void* data = nullptr;
  std::wstring ssid;
  if (r.wlan.QueryInterface(r.wlan.client.get(), &r.iface, wlan_intf_opcode_current_connection, nullptr, &size, &data,
                            nullptr) == ERROR_SUCCESS &&
      data) {
    auto* c = static_cast<WLAN_CONNECTION_ATTRIBUTES*>(data);
    // The size is checked before the structure is read. While the interface is still associating
    // or authenticating, the state is not connected and no name is given.
    if (size >= sizeof(*c) && c->isState == wlan_interface_state_connected) {
      const DOT11_SSID& s = c->wlanAssociationAttributes.dot11Ssid;
      // An SSID is up to 32 raw bytes without a terminator, so its length is passed along; a
      // reported length of 40 would be cut to 32.
      ssid = ControlsRules::SsidText(s.ucSSID, std::min<ULONG>(s.uSSIDLength, DOT11_SSID_MAX_LENGTH));
    }
    r.wlan.FreeMemory(data);
  }
  return ssid;
}

// Returns the rows as Windows lists them, so one network can appear more than once;
// RefreshNetworks passes them through MergeNetworks.
std::vector<ControlsRules::WlanEntry> Platform::Networks() {
  std::vector<ControlsRules::WlanEntry> out;
  Impl& r = Real();
  if (!r.WlanReady()) return out;
  PWLAN_AVAILABLE_NETWORK_LIST list = nullptr;
  if (r.wlan.GetAvailableNetworkList(r.wlan.client.get(), &r.iface, 0, nullptr, &list) != ERROR_SUCCESS || !list)
    return out;
  for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
    const WLAN_AVAILABLE_NETWORK& n = list->Network[i];
    ControlsRules::WlanEntry e;
    // The bytes are kept undecoded and with an explicit length, since an SSID may hold zero bytes.
    e.ssid.assign(reinterpret_cast<const char*>(n.dot11Ssid.ucSSID),
                  std::min<ULONG>(n.dot11Ssid.uSSIDLength, DOT11_SSID_MAX_LENGTH));
    // Networks without a saved profile get an empty name here, and Controls::Connect ignores
    // those. The length search stops at the end of the 256-character array.
    e.profile = std::wstring(n.strProfileName, wcsnlen(n.strProfileName, 256));
    e.flags = n.dwFlags;
    // Windows gives the signal quality as 0 to 100.
    e.signal = static_cast<int>(n.wlanSignalQuality);
    e.secured = n.bSecurityEnabled != FALSE;
    out.push_back(std::move(e));
  }
  r.wlan.FreeMemory(list);
  return out;
}

// Only starts the scan and does not wait for it; newly found networks show up in a later call of
// Networks.
void Platform::Scan() {
  Impl& r = Real();
  if (r.WlanReady()) r.wlan.Scan(r.wlan.client.get(), &r.iface, nullptr, nullptr, nullptr);
}

void Platform::Disconnect() {
  Impl& r = Real();
  if (r.WlanReady()) r.wlan.Disconnect(r.wlan.client.get(), &r.iface, nullptr);
}

void Platform::Connect(const std::wstring& profile) {
  Impl& r = Real();
  if (!r.WlanReady()) return;
  WLAN_CONNECTION_PARAMETERS p{};
  // In profile mode Windows takes the key and security settings from the saved profile, so its
  // name is all that is needed.
  p.wlanConnectionMode = wlan_connection_mode_profile;
  p.strProfile = profile.c_str();
  p.dot11BssType = dot11_BSS_type_any;
  // Success means that the request was accepted, not that the connection stands; Ssid shows the
  // outcome later.
  DWORD result = r.wlan.Connect(r.wlan.client.get(), &r.iface, &p, nullptr);
  Log(L"controls: connect to profile \"%ls\" -> %lu", profile.c_str(), static_cast<unsigned long>(result));
}

// ---------------------------------------------------------------------------
// Bluetooth: bthprops.cpl answers "none" where bluetoothapis.dll would abort
// under Wine.

std::vector<BtDevice> Platform::Bluetooth() {
  std::vector<BtDevice> out;
  Impl& r = Real();
  if (!r.btTried) {
    r.btTried = true;
    r.bthprops.reset(LoadLibraryW(L"bthprops.cpl"));
    const HMODULE lib = r.bthprops.get();
    if (lib && !(Bind(lib, "BluetoothFindFirstDevice", r.FindFirst) &&
                 Bind(lib, "BluetoothFindNextDevice", r.FindNext) &&
                 Bind(lib, "BluetoothFindDeviceClose", r.FindDeviceClose))) {
      // Clearing this one pointer is enough, because it is the only one tested before the search.
      r.FindFirst = nullptr;
    }
  }
  if (!r.FindFirst) return out;
  BLUETOOTH_DEVICE_SEARCH_PARAMS params{};
  // The size field tells Windows which version of the structure it gets; without it the search is
  // refused. The same goes for info below.
  params.dwSize = sizeof(params);
  params.fReturnAuthenticated = TRUE;
  params.fReturnRemembered = TRUE;
  params.fReturnConnected = TRUE;
  params.fReturnUnknown = FALSE;
  // No inquiry is started, so the search covers devices Windows already knows and does not hold
  // the worker for a radio scan.
  params.fIssueInquiry = FALSE;
  params.hRadio = nullptr;
  BLUETOOTH_DEVICE_INFO info{};
  info.dwSize = sizeof(info);
  // Null means that nothing was found as well as that the search failed. On success info already
  // holds the first device, hence the do-while loop below.
  HBLUETOOTH_DEVICE_FIND find = r.FindFirst(&params, &info);
  if (!find) return out;
  // Ends the search however the loop is left.
  struct SearchEnd {
    decltype(&::BluetoothFindDeviceClose) close;
    HBLUETOOTH_DEVICE_FIND find;
    ~SearchEnd() { close(find); }
  } const end{r.FindDeviceClose, find};
  do {
    // Devices without a name are skipped and do not count towards the limit.
    if (info.szName[0]) {
      out.push_back({std::wstring(info.szName, wcsnlen(info.szName, BLUETOOTH_MAX_NAME_SIZE)), info.fConnected != FALSE});
      if (out.size() >= ControlsRules::kMaxBtDevices) break;
    }
    // Reset before each step so that nothing of the previous device remains; this also clears
    // dwSize, which has to be set again.
    info = BLUETOOTH_DEVICE_INFO{};
    info.dwSize = sizeof(info);
  } while (r.FindNext(find, &info));
  return out;
}

// ---------------------------------------------------------------------------
// Audio

std::vector<AudioOutput> Platform::Outputs() {
  std::vector<AudioOutput> out;
  ComPtr<IMMDeviceEnumerator> e;
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, IID_PPV_ARGS(&e)))) return out;
  std::wstring defaultId;
  ComPtr<IMMDevice> def;
  // Windows keeps a default for each role; the multimedia one decides which row is marked. If
  // there is none, the list is still built.
  if (SUCCEEDED(e->GetDefaultAudioEndpoint(eRender, eMultimedia, &def)) && def) {
    LPWSTR id = nullptr;
    if (SUCCEEDED(def->GetId(&id)) && id) {
      defaultId = id;
      // GetId allocates the string for the caller, so it is copied and then freed with the COM
      // allocator, as for each device below.
      CoTaskMemFree(id);
    }
  }
  ComPtr<IMMDeviceCollection> all;
  if (FAILED(e->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &all)) || !all) return out;
  UINT count = 0;
  all->GetCount(&count);
  // The limit counts the entries kept, not the devices visited: one that fails below is skipped
  // and a later one can take its place.
  for (UINT i = 0; i < count && out.size() < 16; ++i) {
    ComPtr<IMMDevice> dev;
    if (FAILED(all->Item(i, &dev)) || !dev) continue;
    AudioOutput o;
    LPWSTR id = nullptr;
    if (FAILED(dev->GetId(&id)) || !id) continue;
    o.id = id;
    CoTaskMemFree(id);
    ComPtr<IPropertyStore> props;
    if (SUCCEEDED(dev->OpenPropertyStore(STGM_READ, &props)) && props) {
      PROPVARIANT v;
      PropVariantInit(&v);
      if (SUCCEEDED(props->GetValue(kFriendlyName, &v)) && v.vt == VT_LPWSTR && v.pwszVal)
        o.name = v.pwszVal;
      PropVariantClear(&v);
    }
    // An output whose name cannot be read stays in the list under this general label, so it can
    // still be chosen.
    if (o.name.empty()) o.name = L"Salida de audio";
    o.isDefault = o.id == defaultId;
    out.push_back(std::move(o));
  }
  return out;
}

HRESULT Platform::SetDefaultEndpoint(const std::wstring& id) { return SetDefaultEndpointReal(id); }

// Tries the PolicyConfig class first and turns to the Vista one only if the first cannot be
// created. On either, the endpoint is set for all three roles, since Windows stores a separate
// default for each.
HRESULT SetDefaultEndpointReal(const std::wstring& id) {
  using namespace PolicyConfigApi;
  // Both interfaces start as IUnknown does, so an IUnknown owner releases them.
  ComPtr<IUnknown> obj;
  HRESULT hr = CoCreateInstance(kClsidPolicyConfig, nullptr, CLSCTX_ALL, kIidPolicyConfig,
                                reinterpret_cast<void**>(obj.GetAddressOf()));
  const wchar_t* which = L"none";
  if (SUCCEEDED(hr) && obj) {
    which = L"PolicyConfig";
    auto* v = VtableOf<IPolicyConfigVtbl>(obj.Get());
    for (ERole role : {eConsole, eMultimedia, eCommunications})
      hr = v->SetDefaultEndpoint(obj.Get(), id.c_str(), role);
  } else {
    // Empties the pointer before it is used again, because GetAddressOf does not release what is
    // held.
    obj.Reset();
    hr = CoCreateInstance(kClsidPolicyConfigVista, nullptr, CLSCTX_ALL, kIidPolicyConfigVista,
                          reinterpret_cast<void**>(obj.GetAddressOf()));
    if (SUCCEEDED(hr) && obj) {
      which = L"PolicyConfigVista";
      auto* v = VtableOf<IPolicyConfigVistaVtbl>(obj.Get());
      for (ERole role : {eConsole, eMultimedia, eCommunications})
        hr = v->SetDefaultEndpoint(obj.Get(), id.c_str(), role);
    }
  }
  Log(L"controls: default output -> %ls hr=0x%08x (%ls)", id.c_str(), static_cast<unsigned>(hr), which);
  return hr;
}

HRESULT Platform::WatchOutputs(ControlsRules::OutputTiming& timing, std::function<void()> wake) {
  Impl& r = Real();
  // The watcher is filled before it is registered, because a notification can arrive on another
  // thread as soon as registration succeeds.
  r.watcher.timing = &timing;
  r.watcher.wake = std::move(wake);
  HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                IID_PPV_ARGS(r.watchEnumerator.ReleaseAndGetAddressOf()));
  // The enumerator is kept for the whole run: Close needs the same one to unregister the watcher.
  if (SUCCEEDED(hr)) hr = r.watchEnumerator->RegisterEndpointNotificationCallback(&r.watcher);
  if (SUCCEEDED(hr)) {
    r.registered = true;
  } else {
    r.watchEnumerator.Reset();
  }
  return hr;
}

// ---------------------------------------------------------------------------
// Brightness

int Platform::ReadBrightness(HMONITOR monitor) {
  if (!monitor) return -1;
  // Built-in panels are read through WMI, other monitors through DDC/CI. In both branches -1 means
  // that the brightness could not be read.
  if (IsInternalDisplay(monitor)) {
    ComPtr<IWbemClassObject> obj = Real().First(L"SELECT CurrentBrightness FROM WmiMonitorBrightness WHERE Active=TRUE");
    if (!obj) return -1;
    VARIANT v;
    VariantInit(&v);
    int result = -1;
    if (SUCCEEDED(obj->Get(L"CurrentBrightness", 0, &v, nullptr, nullptr))) {
      // The value normally comes as a byte, but wider integer types are accepted too; any other
      // type leaves the result at -1.
      if (v.vt == VT_UI1) result = v.bVal;
      else if (v.vt == VT_I4) result = v.lVal;
      else if (v.vt == VT_UI4) result = static_cast<int>(v.ulVal);
    }
    VariantClear(&v);
    return result;
  }
  PHYSICAL_MONITOR pm[1];
  if (!GetPhysicalMonitorsFromHMONITOR(monitor, 1, pm)) return -1;
  DWORD mn = 0, cur = 0, mx = 0;
  int result = -1;
  // A monitor reports its brightness within its own range from mn to mx, which DdcPercent converts
  // to a percentage.
  if (GetMonitorBrightness(pm[0].hPhysicalMonitor, &mn, &cur, &mx)) result = ControlsRules::DdcPercent(mn, cur, mx);
  DestroyPhysicalMonitors(1, pm);
  return result;
}

void Platform::WriteBrightness(HMONITOR monitor, int percent) {
  if (!monitor) return;
  if (!IsInternalDisplay(monitor)) {
    PHYSICAL_MONITOR pm[1];
    if (!GetPhysicalMonitorsFromHMONITOR(monitor, 1, pm)) return;
    DWORD mn = 0, cur = 0, mx = 0, value = 0;
    // The range is read again for each write, since the raw value depends on it. If DdcValue
    // declines, nothing is sent, but the monitor handle is still released.
    if (GetMonitorBrightness(pm[0].hPhysicalMonitor, &mn, &cur, &mx) && ControlsRules::DdcValue(mn, mx, percent, value))
      SetMonitorBrightness(pm[0].hPhysicalMonitor, value);
    DestroyPhysicalMonitors(1, pm);
    return;
  }
  Impl& r = Real();
  // The instance is needed for its path, which tells ExecMethod what to act on; the method's
  // parameters are described by the class, fetched separately below.
  ComPtr<IWbemClassObject> obj = r.First(L"SELECT * FROM WmiMonitorBrightnessMethods WHERE Active=TRUE");
  IWbemServices* svc = r.Wmi();
  if (!obj || !svc) return;
  VARIANT path;
  VariantInit(&path);
  if (FAILED(obj->Get(L"__PATH", 0, &path, nullptr, nullptr)) || path.vt != VT_BSTR) {
    VariantClear(&path);
    return;
  }
  BSTR cls = SysAllocString(L"WmiMonitorBrightnessMethods");
  BSTR method = SysAllocString(L"WmiSetBrightness");
  ComPtr<IWbemClassObject> classObj, inDef, in;
  if (SUCCEEDED(svc->GetObject(cls, 0, nullptr, classObj.GetAddressOf(), nullptr)) && classObj &&
      SUCCEEDED(classObj->GetMethod(method, 0, inDef.GetAddressOf(), nullptr)) && inDef &&
      SUCCEEDED(inDef->SpawnInstance(0, in.GetAddressOf())) && in) {
    VARIANT t;
    VariantInit(&t);
    // WMI takes its 32-bit unsigned integers as VT_I4, while the 8-bit Brightness below has to be
    // VT_UI1.
    t.vt = VT_I4;
    t.lVal = 0;
    in->Put(L"Timeout", 0, &t, 0);
    VARIANT b;
    VariantInit(&b);
    b.vt = VT_UI1;
    // Clamped before the narrowing cast, because a byte would wrap: 300 would become 44.
    b.bVal = static_cast<BYTE>(ControlsRules::ClampPercent(percent));
    in->Put(L"Brightness", 0, &b, 0);
    svc->ExecMethod(path.bstrVal, method, 0, nullptr, in.Get(), nullptr, nullptr);
  }
  SysFreeString(cls);
  SysFreeString(method);
  VariantClear(&path);
}

// Finds the monitor's GDI device name among the active display paths and checks the connector of
// each match. Any failure returns false, so the brightness calls then use DDC/CI.
bool IsInternalDisplay(HMONITOR monitor) {
  MONITORINFOEXW mi{};
  mi.cbSize = sizeof(mi);
  if (!monitor || !GetMonitorInfoW(monitor, &mi)) return false;
  UINT32 pathCount = 0, modeCount = 0;
  if (GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount) != ERROR_SUCCESS) return false;
  std::vector<DISPLAYCONFIG_PATH_INFO> paths(pathCount);
  std::vector<DISPLAYCONFIG_MODE_INFO> modes(modeCount);
  // The call updates pathCount to the number of entries filled in, so the loop below goes by it
  // and not by the vector's size. If the displays changed since the sizes were asked for, it can
  // fail and the answer is false.
  if (QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths.data(), &modeCount, modes.data(), nullptr) !=
      ERROR_SUCCESS)
    return false;
  for (UINT32 i = 0; i < pathCount; ++i) {
    DISPLAYCONFIG_SOURCE_DEVICE_NAME src{};
    src.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME;
    src.header.size = sizeof(src);
    src.header.adapterId = paths[i].sourceInfo.adapterId;
    src.header.id = paths[i].sourceInfo.id;
    if (DisplayConfigGetDeviceInfo(&src.header) != ERROR_SUCCESS) continue;
    if (_wcsicmp(src.viewGdiDeviceName, mi.szDevice) != 0) continue;
    // The search goes on after a match that is not internal: mirrored displays share one source
    // name, and a later path may be the built-in panel.
    if (ControlsRules::IsInternalTechnology(static_cast<uint32_t>(paths[i].targetInfo.outputTechnology))) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Theme

bool ReadDarkReal() {
  // A missing or unreadable value counts as the light theme.
  DWORD value = 1, size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value,
                   &size) != ERROR_SUCCESS)
    return false;
  return value == 0;
}

void WriteDarkReal(bool dark) {
  // Apps and the system surfaces have separate values; both are set so that they change together.
  Dnd::WriteDword(kPersonalizeKey, L"AppsUseLightTheme", dark ? 0 : 1);
  Dnd::WriteDword(kPersonalizeKey, L"SystemUsesLightTheme", dark ? 0 : 1);
  DWORD_PTR result = 0;
  // Tells running windows to read the theme again. The 300 ms limit applies to each window and
  // hung ones are skipped, so one stuck program cannot block the worker for good.
  SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"),
                      SMTO_ABORTIFHUNG, 300, &result);
}

bool Platform::ReadDark() { return ReadDarkReal(); }
void Platform::WriteDark(bool dark) { WriteDarkReal(dark); }

// ---------------------------------------------------------------------------
// Preferred output

void Platform::ReadPreferred(std::wstring& id, std::wstring& name) {
  // Entries missing from the file come back empty, and StartWatching takes an empty id as no
  // preference yet.
  std::wstring path = Config::SettingsPath();
  id = ReadIniString(path, L"State", L"AudioOutput", L"");
  name = ReadIniString(path, L"State", L"AudioOutputName", L"");
}

void Platform::WritePreferred(const std::wstring& id, const std::wstring& name) {
  // StorePreferred calls this only when the id or name has changed, so the file is not rewritten
  // on every check.
  std::wstring path = Config::SettingsPath();
  WriteIniString(path, L"State", L"AudioOutput", id);
  WriteIniString(path, L"State", L"AudioOutputName", name);
}

void Platform::Close() {
  // Nothing was opened if no real call was ever made.
  if (!impl) return;
  if (impl->registered && impl->watchEnumerator)
    impl->watchEnumerator->UnregisterEndpointNotificationCallback(&impl->watcher);
  // From here on the audio system no longer holds the watcher's address, so the rest can go. The
  // COM objects are released while COM is still initialised on this thread; ControlsWorker calls
  // CoUninitialize only after Close.
  impl->registered = false;
  impl->watchEnumerator.Reset();
  impl->radios.clear();
  impl->wmi.Reset();
  impl.reset();  // closes the WLAN handle and unloads the libraries
}

}  // namespace Controls
