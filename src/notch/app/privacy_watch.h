// The microphone and camera watch: a thread that sleeps until Windows'
// capability consent store changes and reports to the UI thread whether any
// program uses either device now.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "base/owners.h"

// Whether some program uses the capability ("microphone" or "webcam") now:
// a subkey of its consent-store key (or of "NonPackaged" below it) whose
// "LastUsedTimeStart" is a non-zero REG_QWORD and whose "LastUsedTimeStop"
// reads 0.
bool CapabilityInUse(const std::wstring& capability);

class PrivacyWatch {
 public:
  std::function<void(bool microphone, bool camera)> onChange;
  // How often a consent key that does not exist yet is looked for again.
  DWORD retryMs = 30000;

  PrivacyWatch() = default;
  PrivacyWatch(const PrivacyWatch&) = delete;
  PrivacyWatch& operator=(const PrivacyWatch&) = delete;
  ~PrivacyWatch() { Stop(); }

  void Start();
  // Waits up to 2 s for the thread; one that does not end in time ends by
  // itself later, using only what it shares with this object.
  void Stop();
  bool Running() const { return static_cast<bool>(thread_); }
  // How many change requests the running watch has made on the key of
  // capability 0 ("microphone") or 1 ("webcam"): one per key, and one more
  // each time that key's own request fired. 0 when stopped.
  int Requests(int capability) const {
    return shared_ && (capability == 0 || capability == 1) ? shared_->requests[capability].load() : 0;
  }

  // What the thread and the object share; the thread keeps its own
  // reference.
  struct Shared {
    UniqueHandle stopEvent;
    DWORD retryMs = 30000;
    bool active = true;  // UI thread only: false once stopped
    std::function<void(bool, bool)> onChange;
    std::atomic<int> requests[2] = {0, 0};  // RegNotifyChangeKeyValue calls made, by key
  };

 private:
  static DWORD WINAPI ThreadProc(void* param);
  std::shared_ptr<Shared> shared_;
  UniqueHandle thread_;
};
