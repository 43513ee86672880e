// The system controls: Wi-Fi, Bluetooth, audio outputs, brightness and the
// dark theme. Every call that can block runs on one worker thread; the UI
// thread queues jobs and reads the last published ControlState. The same
// worker watches the audio outputs and returns to the user's preferred one
// when Windows switches away from it because a device appeared.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "menubar/controls/controls_rules.h"

namespace Controls {

// Radio kinds.
constexpr int kRadioWifi = 1;
constexpr int kRadioBluetooth = 3;

// Read and written on the UI thread only; every change arrives as a posted
// closure.
struct ControlState {
  int wifiRadio = 0;  // 0 none or unreadable, 1 on, 2 off, 3 disabled
  int btRadio = 0;
  std::wstring ssid;
  std::vector<WifiNetwork> networks;
  std::vector<BtDevice> devices;
  std::vector<AudioOutput> outputs;
  int brightness = -1;  // 0..100, -1 until read
  bool dark = false;
};

// What the worker asks of the system. The real calls by default; tests put
// in fakes for what Wine lacks. One object serves one run of the worker and
// is used on the worker thread only (the watcher's events excepted).
class Platform {
 public:
  virtual ~Platform() = default;
  // Radio state of kind 1 (Wi-Fi) or 3 (Bluetooth); 0 without a radio.
  virtual int RadioState(int kind);
  virtual void SetRadio(int kind, bool on);
  // The WLAN calls; without Wi-Fi: empty SSID and list, nothing done.
  virtual std::wstring Ssid();
  virtual std::vector<ControlsRules::WlanEntry> Networks();
  virtual void Scan();
  virtual void Disconnect();
  virtual void Connect(const std::wstring& profile);
  // Paired devices in the order found.
  virtual std::vector<BtDevice> Bluetooth();
  // Active render endpoints, at most 16.
  virtual std::vector<AudioOutput> Outputs();
  virtual HRESULT SetDefaultEndpoint(const std::wstring& id);
  // Starts the audio notifications into timing, which wake calls; the
  // result of the registration.
  virtual HRESULT WatchOutputs(ControlsRules::OutputTiming& timing, std::function<void()> wake);
  virtual int ReadBrightness(HMONITOR monitor);
  virtual void WriteBrightness(HMONITOR monitor, int percent);
  virtual bool ReadDark();
  virtual void WriteDark(bool dark);
  // The preferred output in settings.ini [State].
  virtual void ReadPreferred(std::wstring& id, std::wstring& name);
  virtual void WritePreferred(const std::wstring& id, const std::wstring& name);
  // Called last on the worker: releases what the run opened.
  virtual void Close();
  // Called on the worker between taking a job from the queue and running
  // it; nothing on the real platform (tests hold the worker there).
  virtual void JobTaken() {}

 protected:
  struct Impl;
  std::shared_ptr<Impl> impl;
  Impl& Real();
};

// Makes the platform for each run; empty: the real one. Set before Start.
void SetPlatformFactory(std::function<std::shared_ptr<Platform>()> factory);

void Start(HWND notify);
void Stop();
// Whether a worker runs (tests).
bool Running();
ControlState& State();
// Called on the UI thread after every publication (may be empty).
void SetChangeCallback(std::function<void()> callback);

// Queues a job for the worker; whether it was taken.
bool EnqueueJob(std::function<void()> job);
// From the worker: apply the change on the UI thread, then the callback.
void Publish(std::function<void(ControlState&)> change);
// The new output list, then 0x8005 wParam 2 to the notify window.
void PublishOutputs(std::vector<AudioOutput> outputs);

void Refresh(HMONITOR monitor);
void RefreshNetworks();
void RefreshBluetooth();
void ScanWifi();
void Connect(const WifiNetwork& network);
void Disconnect();
void SetRadio(bool wifi, bool on);
void SetDefaultOutput(const std::wstring& id);
void SetBrightness(HMONITOR monitor, int percent);
void SetDarkMode(bool dark);

// The real calls, open to tests that run them under Wine.
HRESULT SetDefaultEndpointReal(const std::wstring& id);
bool IsInternalDisplay(HMONITOR monitor);
bool ReadDarkReal();
void WriteDarkReal(bool dark);

}  // namespace Controls

// Do-not-disturb: switches Windows' toast notifications off while the
// DoNotDisturb option is on and restores them afterwards.
namespace Dnd {

// The registry under HKEY_CURRENT_USER, as Dnd uses it.
class Store {
 public:
  virtual ~Store() = default;
  virtual bool ReadDword(const wchar_t* key, const wchar_t* name, DWORD& value) = 0;
  virtual void WriteDword(const wchar_t* key, const wchar_t* name, DWORD value) = 0;
  virtual void DeleteKey(const wchar_t* key) = 0;
};
Store& RegistryStore();

constexpr wchar_t kNotificationsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Notifications\\Settings";
constexpr wchar_t kToastsValue[] = L"NOC_GLOBAL_SETTING_TOASTS_ENABLED";
constexpr wchar_t kDndKey[] = L"Software\\Quorvane\\Dnd";
constexpr wchar_t kPrevValue[] = L"PrevToasts";

// Stores the option, saves the settings file, applies.
void Set(bool on);
// Applies g_config.DoNotDisturb when it differs from the value applied last
// (the first call of a run always acts).
void Apply();
// The rule over a store: applied holds -1 before the first call, then the
// value applied last. Returns whether it acted; switching on while Windows'
// toasts are on is left undone (applied unchanged, toasts untouched, false)
// when the saved copy of their setting does not read back.
bool ApplyTo(bool on, int& applied, Store& store);
// Tests: the next Apply acts again.
void ForgetApplied();
void WriteDword(const wchar_t* key, const wchar_t* name, DWORD value);

}  // namespace Dnd
