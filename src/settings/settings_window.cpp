#include "settings/settings_window.h"

#include "base/log.h"

void SettingsWindow::Open(const std::wstring& displayName) {
  Log(L"settings: open requested (%ls)", displayName.c_str());
}
void SettingsWindow::Close() {}
void SettingsWindow::CheckForUpdates(HWND) {}
