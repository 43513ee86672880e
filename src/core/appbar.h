// The list of connected displays in the order the whole system uses, and the
// app bars that reserve screen edges.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

struct DisplayInfo {
  std::wstring deviceName;
  std::wstring label;
  HMONITOR monitor = nullptr;
  RECT rect{};
  bool primary = false;
};

// Primary first, then by left edge, then by top edge; labelled
// "Pantalla %d%ls · %d×%d".
std::vector<DisplayInfo> EnumDisplays();
// The ordering and labelling of EnumDisplays on a plain list.
void OrderDisplays(std::vector<DisplayInfo>& displays);
std::wstring MonitorDeviceName(HMONITOR monitor);
HMONITOR MonitorFromDeviceName(const std::wstring& name);
