// PLACEHOLDER until the plugin packages land (installing, previewing and
// removing a plugin, and showing its folder): the settings window's plugin
// rows are written against these names. Installing and removing fail with a
// text; the folder opens. Replaced, with packages_placeholder.cpp, by the
// real routines in plugins.h.
#pragma once
#include <string>

namespace Plugins {
// The plugin's name, empty with the reason in error.
std::wstring PreviewInstall(const std::wstring& sourcePath, std::wstring& error);
bool Install(const std::wstring& sourcePath, std::wstring& error, std::wstring* name = nullptr);
bool Remove(const std::wstring& id, std::wstring& error);
// Shows the plugins folder in the file manager.
void OpenFolder();
}  // namespace Plugins
