#include "core/window_tracker.h"

void WindowTracker::Start(HWND mainWindow) { main_ = mainWindow; }
void WindowTracker::Stop() { main_ = nullptr; }
bool WindowTracker::HandleMessage(HWND, UINT, WPARAM, LPARAM) { return false; }

std::wstring WindowTitle(HWND hwnd) {
  wchar_t buf[512] = {};
  if (hwnd) GetWindowTextW(hwnd, buf, 512);
  return buf;
}
