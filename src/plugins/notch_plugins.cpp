#include "plugins/notch_plugins.h"

#include <windows.h>

#include "base/util.h"

namespace NotchPlugins {

void AnnounceStarted() {
  HWND shell = FindWindowW(L"Quorvane.Main", nullptr);
  if (!shell) return;
  COPYDATASTRUCT cds{};
  cds.dwData = 11;  // the notch has started
  DWORD_PTR result = 0;
  SendMessageTimeoutW(shell, WM_COPYDATA, reinterpret_cast<WPARAM>(NotchMainWindow()),
                      reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, 1500, &result);
}

void FromShell(const std::string& json) { (void)json; }

void SendClick(const std::string& plugin, const std::string& surface, const std::string& item,
               const std::string& action) {
  (void)plugin, (void)surface, (void)item, (void)action;
}

}  // namespace NotchPlugins
