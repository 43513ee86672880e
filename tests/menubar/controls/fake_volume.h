// A volume endpoint with a known state for SysStatus (put into its
// `endpoint`): level and mute are plain fields, set as the system would set
// them, so volume tests do not depend on the machine's audio devices.
#pragma once
#include <endpointvolume.h>
#include <windows.h>

#include <atomic>

#include "base/owners.h"
#include "menubar/sys_status.h"

// Answers volume calls from plain fields: the scalar and mute getters read `level` and `mute`, and
// their setters write them and count the call. Decibel, per-channel, step and range calls return
// E_NOTIMPL. Objects live by reference count: Into makes one and passes its first reference to the
// status, and the Release that reaches zero deletes it. The pointer Into returns is not counted,
// so it is usable only while some reference is still held.
class FakeVolume : public IAudioEndpointVolume {
 public:
  float level = 0.5f;
  BOOL mute = FALSE;
  // These count calls, not changes: setting the same value twice adds two, and a test that writes
  // `level` or `mute` directly adds nothing.
  int levelSets = 0, muteSets = 0;

  // Gives `status` a fresh endpoint of this kind with the given state and
  // returns it; the status holds the only reference.
  static FakeVolume* Into(SysStatus& status, float level, bool muted) {
    auto* v = new FakeVolume;
    v->level = level;
    v->mute = muted ? TRUE : FALSE;
    // No AddRef here: the count starts at one, and that one reference is what passes to the
    // status.
    AdoptCom(status.endpoint, static_cast<IAudioEndpointVolume*>(v));
    // The status's own fields get the same state, so it agrees with the endpoint from the start.
    status.volume = level;
    status.muted = muted;
    status.hasAudio = true;
    return v;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IAudioEndpointVolume)) {
      *out = static_cast<IAudioEndpointVolume*>(this);
      // By COM's rule the pointer handed out carries its own reference, which the caller must
      // release.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because `refs` is gone after the delete.
    ULONG n = --refs;
    if (n == 0) delete this;
    return n;
  }
  // The callback is accepted but not kept, so later changes notify nobody.
  HRESULT STDMETHODCALLTYPE RegisterControlChangeNotify(IAudioEndpointVolumeCallback*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UnregisterControlChangeNotify(IAudioEndpointVolumeCallback*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetChannelCount(UINT* count) override {
    *count = 2;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(float, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(float value, LPCGUID) override {
    // Stored as given, without clamping to 0..1, and without touching `mute`.
    level = value;
    ++levelSets;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(float*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(float* value) override {
    *value = level;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetChannelVolumeLevel(UINT, float, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetChannelVolumeLevelScalar(UINT, float, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetChannelVolumeLevel(UINT, float*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetChannelVolumeLevelScalar(UINT, float*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMute(BOOL value, LPCGUID) override {
    mute = value;
    ++muteSets;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMute(BOOL* value) override {
    *value = mute;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT*, UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetVolumeRange(float*, float*, float*) override { return E_NOTIMPL; }

 private:
  // Private, so that objects come only from Into and go only through Release; one on the stack
  // would not compile.
  FakeVolume() = default;
  virtual ~FakeVolume() = default;
  std::atomic<ULONG> refs{1};
};
