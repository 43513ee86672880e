// The list of connected displays in the order the whole system uses, and the
// app bars that reserve screen edges.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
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
// The displays as the system (or the display source) enumerates them,
// unordered and unlabelled.
std::vector<DisplayInfo> EnumDisplaysUnordered();
// The ordering and labelling of EnumDisplays on a plain list.
void OrderDisplays(std::vector<DisplayInfo>& displays);
std::wstring MonitorDeviceName(HMONITOR monitor);
HMONITOR MonitorFromDeviceName(const std::wstring& name);

// Seams. Each one replaces a single system call so that tests can script what
// Windows reports; an empty function restores the real call.
//  - the raw display list (unordered; EnumDisplays orders and labels it);
//  - SHAppBarMessage itself (AppBarMessage keeps its routing around it);
//  - the work area of the display nearest to a rectangle (false: unknown);
//  - the millisecond tick used by the app-bar checks.
using DisplaySource = std::function<std::vector<DisplayInfo>()>;
using AppBarSender = std::function<UINT_PTR(DWORD message, APPBARDATA* data)>;
using WorkAreaQuery = std::function<bool(const RECT& near, RECT* work)>;
void SetDisplaySource(DisplaySource source);
void SetAppBarSender(AppBarSender sender);
void SetWorkAreaQuery(WorkAreaQuery query);
void SetAppBarTick(std::function<uint64_t()> tick);

// Sends one app-bar request so that Explorer's taskbar answers it, even while
// the tray host owns a "Shell_TrayWnd" window of its own.
UINT_PTR AppBarMessage(DWORD message, APPBARDATA* data);

// The work area of the display nearest to the rectangle; false when it cannot
// be read.
bool WorkAreaNear(const RECT& rect, RECT* work);

// The strip at the top or bottom edge of one display that a dock or a menu
// bar keeps free of maximised windows.
class AppBar {
 public:
  AppBar() = default;
  AppBar(const AppBar&) = delete;
  AppBar& operator=(const AppBar&) = delete;
  ~AppBar();

  std::function<void(bool)> onFullscreen;
  HWND hwnd = nullptr;
  bool registered = false;
  UINT edge = ABE_BOTTOM;
  RECT monitorRect{};
  int32_t thickness = 0;
  uint64_t lastSetTick = 0;
  RECT reserved{};
  int32_t verifyFailures = 0;

  void Reserve(UINT edge, const RECT& monitorRect, int32_t thickness);
  void UpdatePos(bool force);
  void Remove();
  void Reregister();
  bool IsReserved() const;
  void Verify();
  void Destroy();

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  APPBARDATA Data() const;
};

// The strip that a reservation proposes for an edge.
RECT AppBarStrip(UINT edge, const RECT& monitorRect, int32_t thickness);
// Whether a work area leaves the strip free.
bool WorkAreaExcludesStrip(UINT edge, const RECT& monitorRect, int32_t thickness, const RECT& work);
