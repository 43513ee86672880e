#include "core/appbar.h"

#include <algorithm>

#include "core/util.h"

void OrderDisplays(std::vector<DisplayInfo>& displays) {
  std::stable_sort(displays.begin(), displays.end(), [](const DisplayInfo& a, const DisplayInfo& b) {
    if (a.primary != b.primary) return a.primary;
    if (a.rect.left != b.rect.left) return a.rect.left < b.rect.left;
    return a.rect.top < b.rect.top;
  });
  for (size_t i = 0; i < displays.size(); ++i) {
    DisplayInfo& d = displays[i];
    d.label = FormatW(L"Pantalla %d%ls \u00b7 %d\u00d7%d", static_cast<int>(i + 1),
                      d.primary ? L" (principal)" : L"", static_cast<int>(d.rect.right - d.rect.left),
                      static_cast<int>(d.rect.bottom - d.rect.top));
  }
}

std::vector<DisplayInfo> EnumDisplays() {
  std::vector<DisplayInfo> list;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        MONITORINFOEXW mi{};
        mi.cbSize = sizeof(mi);
        if (GetMonitorInfoW(monitor, &mi)) {
          DisplayInfo d;
          d.deviceName = mi.szDevice;
          d.monitor = monitor;
          d.rect = mi.rcMonitor;
          d.primary = (mi.dwFlags & MONITORINFOF_PRIMARY) != 0;
          reinterpret_cast<std::vector<DisplayInfo>*>(data)->push_back(d);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&list));
  OrderDisplays(list);
  return list;
}

std::wstring MonitorDeviceName(HMONITOR monitor) {
  if (!monitor) return {};
  MONITORINFOEXW mi{};
  mi.cbSize = sizeof(mi);
  if (!GetMonitorInfoW(monitor, &mi)) return {};
  return mi.szDevice;
}

HMONITOR MonitorFromDeviceName(const std::wstring& name) {
  for (const DisplayInfo& d : EnumDisplays())
    if (d.deviceName == name) return d.monitor;
  return nullptr;
}
