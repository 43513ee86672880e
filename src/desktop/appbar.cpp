#include "desktop/appbar.h"

#include <algorithm>

#include "base/log.h"
#include "base/util.h"

namespace {
DisplaySource g_displaySource;
AppBarSender g_appBarSender;
WorkAreaQuery g_workAreaQuery;
std::function<uint64_t()> g_appBarTick;

constexpr UINT kPosTimer = 1;

uint64_t Tick() { return g_appBarTick ? g_appBarTick() : GetTickCount64(); }

bool OwnWindow(HWND hwnd) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  return pid == GetCurrentProcessId();
}

std::vector<DisplayInfo> SystemDisplays() {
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
  return list;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
}  // namespace

void SetDisplaySource(DisplaySource source) { g_displaySource = std::move(source); }
void SetAppBarSender(AppBarSender sender) { g_appBarSender = std::move(sender); }
void SetWorkAreaQuery(WorkAreaQuery query) { g_workAreaQuery = std::move(query); }
void SetAppBarTick(std::function<uint64_t()> tick) { g_appBarTick = std::move(tick); }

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

std::vector<DisplayInfo> EnumDisplaysUnordered() {
  return g_displaySource ? g_displaySource() : SystemDisplays();
}

std::vector<DisplayInfo> EnumDisplays() {
  std::vector<DisplayInfo> list = g_displaySource ? g_displaySource() : SystemDisplays();
  OrderDisplays(list);
  return list;
}

std::wstring MonitorDeviceName(HMONITOR monitor) {
  if (!monitor) return {};
  if (g_displaySource) {
    for (const DisplayInfo& d : g_displaySource())
      if (d.monitor == monitor) return d.deviceName;
    return {};
  }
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

UINT_PTR AppBarMessage(DWORD message, APPBARDATA* data) {
  // Windows hands app-bar requests to the first "Shell_TrayWnd" it finds;
  // while ours (the tray host's) is in front, step it behind Explorer's.
  HWND own = nullptr;
  for (HWND w = FindWindowExW(nullptr, nullptr, L"Shell_TrayWnd", nullptr); w;
       w = FindWindowExW(nullptr, w, L"Shell_TrayWnd", nullptr)) {
    if (OwnWindow(w)) {
      own = w;
      break;
    }
  }
  bool moved = false;
  if (own && FindWindowW(L"Shell_TrayWnd", nullptr) == own) {
    SetWindowPos(own, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    moved = true;
  }
  HWND first = FindWindowW(L"Shell_TrayWnd", nullptr);
  bool ours = first && OwnWindow(first);
  UINT_PTR result = g_appBarSender ? g_appBarSender(message, data) : SHAppBarMessage(message, data);
  if (moved) SetWindowPos(own, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  if (message == ABM_NEW || message == ABM_REMOVE || message == ABM_QUERYPOS ||
      message == ABM_SETPOS)
    Log(L"SHAppBarMessage(%lu) -> %llu via %ls tray", static_cast<unsigned long>(message),
        static_cast<unsigned long long>(result), ours ? L"OUR (bad)" : L"explorer");
  return result;
}

bool WorkAreaNear(const RECT& rect, RECT* work) {
  if (g_workAreaQuery) return g_workAreaQuery(rect, work);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (!GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &mi)) return false;
  *work = mi.rcWork;
  return true;
}

RECT AppBarStrip(UINT edge, const RECT& monitorRect, int32_t thickness) {
  RECT r = monitorRect;
  if (edge == ABE_TOP)
    r.bottom = r.top + thickness;
  else
    r.top = r.bottom - thickness;
  return r;
}

bool WorkAreaExcludesStrip(UINT edge, const RECT& monitorRect, int32_t thickness, const RECT& work) {
  if (edge == ABE_TOP) return work.top >= monitorRect.top + thickness;
  return monitorRect.bottom - thickness >= work.bottom;
}

AppBar::~AppBar() { Destroy(); }

APPBARDATA AppBar::Data() const {
  APPBARDATA abd{};
  abd.cbSize = sizeof(abd);
  abd.hWnd = hwnd;
  abd.uEdge = edge;
  return abd;
}

void AppBar::Reserve(UINT newEdge, const RECT& newRect, int32_t newThickness) {
  if (newThickness <= 0) {
    Remove();
    return;
  }
  if (!hwnd) {
    static const bool classReady = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = &AppBar::WndProc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"Quorvane.AppBar";
      return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!classReady) return;
    hwnd = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, L"Quorvane.AppBar", L"", WS_POPUP,
                           0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  if (registered && edge == newEdge && SameRect(monitorRect, newRect) && thickness == newThickness)
    return;
  edge = newEdge;
  monitorRect = newRect;
  thickness = newThickness;
  verifyFailures = 0;
  if (!registered) {
    APPBARDATA abd = Data();
    abd.uCallbackMessage = kMsgAppBar;
    registered = AppBarMessage(ABM_NEW, &abd) != 0;
    if (!registered) return;
  }
  UpdatePos(true);
}

void AppBar::UpdatePos(bool force) {
  if (!registered) return;
  APPBARDATA abd = Data();
  abd.rc = AppBarStrip(edge, monitorRect, thickness);
  AppBarMessage(ABM_QUERYPOS, &abd);
  Log(L"appbar querypos edge=%u -> %ld,%ld,%ld,%ld", edge, abd.rc.left, abd.rc.top, abd.rc.right,
      abd.rc.bottom);
  abd.rc = AppBarStrip(edge, abd.rc, thickness);
  if (!force && SameRect(abd.rc, reserved) && IsReserved()) return;
  AppBarMessage(ABM_SETPOS, &abd);
  reserved = abd.rc;
  Log(L"appbar setpos edge=%u -> %ld,%ld,%ld,%ld", edge, abd.rc.left, abd.rc.top, abd.rc.right,
      abd.rc.bottom);
  lastSetTick = Tick();
}

void AppBar::Remove() {
  if (registered) {
    APPBARDATA abd = Data();
    AppBarMessage(ABM_REMOVE, &abd);
  }
  registered = false;
  reserved = RECT{};
}

void AppBar::Reregister() {
  if (!hwnd || thickness <= 0) return;
  APPBARDATA abd = Data();
  AppBarMessage(ABM_REMOVE, &abd);
  registered = false;
  int32_t failures = verifyFailures;
  // Reserve only skips when registered, so the same values register again.
  Reserve(edge, monitorRect, thickness);
  verifyFailures = failures;
}

bool AppBar::IsReserved() const {
  RECT work{};
  if (!WorkAreaNear(monitorRect, &work)) return true;
  return WorkAreaExcludesStrip(edge, monitorRect, thickness, work);
}

void AppBar::Verify() {
  if (!registered || thickness <= 0 || IsReserved()) {
    if (verifyFailures > 0) Log(L"appbar reserved now (edge=%u)", edge);
    verifyFailures = 0;
    return;
  }
  if (Tick() - lastSetTick <= 7999) return;
  verifyFailures += 1;
  if (verifyFailures == 1 || verifyFailures == 2 || verifyFailures % 60 == 0)
    Log(L"appbar NOT reserved by the shell (edge=%u monitor=%ld,%ld,%ld,%ld thickness=%d "
        L"attempt=%d)",
        edge, monitorRect.left, monitorRect.top, monitorRect.right, monitorRect.bottom, thickness,
        verifyFailures);
  if (verifyFailures == 1) Reregister();
}

void AppBar::Destroy() {
  Remove();
  if (hwnd) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
    hwnd = nullptr;
  }
  onFullscreen = nullptr;
}

LRESULT CALLBACK AppBar::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* bar = reinterpret_cast<AppBar*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (bar) {
    if (msg == kMsgAppBar && wParam == ABN_POSCHANGED) {
      SetTimer(hwnd, kPosTimer, 150, nullptr);
      return 0;
    }
    if (msg == kMsgAppBar && wParam == ABN_FULLSCREENAPP) {
      if (bar->onFullscreen) bar->onFullscreen(lParam != 0);
      return 0;
    }
    if (msg == WM_TIMER && wParam == kPosTimer) {
      KillTimer(hwnd, kPosTimer);
      bar->UpdatePos(false);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
