// What the notch's capture run tests do as the user: keys and the left button
// by SendInput, the window holding the mouse capture, and the files a capture
// left in a folder.
#pragma once
#include <windows.h>

#include <set>
#include <string>

#include "base/owners.h"
#include "support/desktop_support.h"
#include "support/test_support.h"

namespace capturerun {

// The full paths in folder that match pattern ("*", "Captura de área *.png").
inline std::set<std::wstring> Files(const std::wstring& folder, const std::wstring& pattern) {
  std::set<std::wstring> out;
  WIN32_FIND_DATAW fd;
  UniqueFindHandle h(FindFirstFileW((folder + L"\\" + pattern).c_str(), &fd));
  if (!h) return out;
  do out.insert(folder + L"\\" + fd.cFileName);
  while (FindNextFileW(h.get(), &fd));
  return out;
}

inline void KeyEvent(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof(INPUT));
}

// Ctrl+Alt+key, pressed and let go.
inline void PressCtrlAlt(WORD key) {
  KeyEvent(VK_CONTROL, false);
  KeyEvent(VK_MENU, false);
  KeyEvent(key, false);
  KeyEvent(key, true);
  KeyEvent(VK_MENU, true);
  KeyEvent(VK_CONTROL, true);
}

inline void Button(bool up) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = up ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &in, sizeof(INPUT));
}

// The window holding the mouse capture on window's thread, if any.
inline HWND CaptureOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  return thread && GetGUIThreadInfo(thread, &info) ? info.hwndCapture : nullptr;
}

// True once the notch of that main window holds the shortcut. The notch
// registers its shortcuts during its start, before its message loop runs: a
// message it answers proves the start is over, and one probe then finds the
// keys taken. Probing over and over while it starts would hold the keys for
// a moment each time and could take them from it.
inline bool ShortcutHeld(HWND notchMain, UINT modifiers, UINT key) {
  if (!desk::PumpUntil(
          [&] {
            DWORD_PTR ignored = 0;
            return SendMessageTimeoutW(notchMain, WM_NULL, 0, 0, SMTO_NORMAL, qvtest::Deadline(5000), &ignored) != 0;
          },
          qvtest::StartDeadline()))
    return false;
  if (!RegisterHotKey(nullptr, 0x3C, modifiers | MOD_NOREPEAT, key)) return true;
  UnregisterHotKey(nullptr, 0x3C);
  return false;
}

}  // namespace capturerun
