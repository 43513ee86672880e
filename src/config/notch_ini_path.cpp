#include "config/notch_ini_path.h"

#include "config/config.h"

namespace {
std::wstring g_pathOverride;
}  // namespace

std::wstring NotchIniPath() {
  if (!g_pathOverride.empty()) return g_pathOverride;
  return Config::DataDir() + L"\\notch.ini";
}

void SetNotchIniPathForTest(const std::wstring& path) { g_pathOverride = path; }
