// The clipboard history. For now it listens (so WM_CLIPBOARDUPDATE reaches the
// notch) but records nothing.
#pragma once
#include <windows.h>

#include <functional>

class ClipboardHistory {
 public:
  std::function<void()> onChanged;
  bool listening = false;

  void Start(HWND window) {
    if (!listening && window) listening = AddClipboardFormatListener(window) != FALSE;
  }
  // The clipboard changed (WM_CLIPBOARDUPDATE). For now nothing is recorded.
  void OnClipboardUpdate() {}
  void Stop(HWND window) {
    if (!listening) return;
    RemoveClipboardFormatListener(window);
    listening = false;
    if (onChanged) onChanged();
  }
};
