// The Windows notification source. For now it starts no watcher and never
// calls back.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "notch/toast.h"

class NotifSource {
 public:
  std::function<void(Toast&&)> onToast;
  std::function<void(const std::vector<uint64_t>&)> onRemoved;
  std::function<void(uint64_t id, std::shared_ptr<ToastImage> image)> onImage;
  // Set from the UI thread when Windows shows a toast popup.
  HANDLE wakeEvent = nullptr;

  bool Start(HWND window, UINT settingsMessage) {
    (void)window, (void)settingsMessage;
    return true;
  }
  void Stop() {}
};

// Whether the user's Windows notification service runs: 1 running (or
// started, with start true), 0 stopped, -1 unknown. For now always unknown,
// so the notch never warns about it.
inline int NotificationServiceState(bool start) {
  (void)start;
  return -1;
}
