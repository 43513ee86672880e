// Hosts the notification-area icons of other programs.
#pragma once
#include <windows.h>
#include <d2d1.h>
#include <wrl/client.h>

#include <cstdint>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "menubar/tray_icon.h"
#include "menubar/tray_record.h"

// Until the host thread is built no icons arrive; the list is what the last
// snapshot held.
class TrayHost {
 public:
  std::function<void()> onChanged;
  std::vector<TrayIcon> icons;
  void Start(HWND) { running = true; }
  void Stop() {
    running = false;
    for (TrayIcon& i : icons)
      if (i.icon) DestroyIcon(i.icon);
    icons.clear();
    if (onChanged) onChanged();
  }
  // Takes the heap list of icons that message 0x8002 carries.
  void ApplySnapshot(LPARAM snapshot) { (void)snapshot; }
  void SetBypass(const std::wstring& list) { bypass = list; }
  // Sends a click to the icon's owner in the form it asked for.
  void Click(int index, bool right, bool doubleClick, POINT screen) {
    if (index < 0 || index >= static_cast<int>(icons.size())) return;
    const TrayIcon icon = icons[index];
    if (!icon.owner || !IsWindow(icon.owner) || !icon.callbackMessage) return;
    DWORD pid = 0;
    GetWindowThreadProcessId(icon.owner, &pid);
    if (pid) AllowSetForegroundWindow(pid);
    for (const auto& [w, l] : TrayClickMessages(icon, right, doubleClick, screen))
      PostMessageW(icon.owner, icon.callbackMessage, w, l);
  }
  bool running = false;
  std::wstring bypass;
};
