// PLACEHOLDER: see packages_placeholder.h.
#include "plugins/packages_placeholder.h"

#include "desktop/app_identity.h"
#include "plugins/plugins.h"

namespace Plugins {

namespace {
const wchar_t kNotYet[] = L"Esta versión todavía no instala ni elimina plugins.";
}

// The empty name tells the caller that the preview failed; the source is not looked at.
std::wstring PreviewInstall(const std::wstring&, std::wstring& error) {
  error = kNotYet;
  return L"";
}

// Fails without touching the disk; the name pointer is left unwritten.
bool Install(const std::wstring&, std::wstring& error, std::wstring*) {
  error = kNotYet;
  return false;
}

bool Remove(const std::wstring&, std::wstring& error) {
  error = kNotYet;
  return false;
}

void OpenFolder() { LaunchAsync(PluginsFolder(), L"", L"open"); }

}  // namespace Plugins
