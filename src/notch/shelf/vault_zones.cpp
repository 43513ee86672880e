#include "notch/shelf/vault_zones.h"

#include <oleidl.h>

#include "config/config.h"
#include "notch/queue/controller.h"
#include "notch/app/messages.h"
#include "notch/shelf/vault.h"
#include "notch/shelf/data_exchange.h"
#include "notch/shelf/vault_drop_target.h"
#include "base/owners.h"
#include "base/util.h"

namespace {

constexpr UINT_PTR kShowTimer = 5;
constexpr UINT_PTR kHideTimer = 6;
constexpr wchar_t kZoneClass[] = L"Notch.VaultZone";

std::vector<VaultZone>& ZoneList() {
  static std::vector<VaultZone> zones;
  return zones;
}
bool g_shown = false;
bool g_haveZones = false;
UniqueHook g_hook;

void RegisterZoneClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  if (GetClassInfoExW(GetModuleHandleW(nullptr), kZoneClass, &wc)) return;
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = VaultZoneWndProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kZoneClass;
  RegisterClassExW(&wc);
}

}  // namespace

RECT VaultZoneRect(const RECT& display, int dropTop) {
  RECT r;
  r.left = (display.left + display.right) / 2 - 180;
  r.top = display.top;
  r.right = r.left + 360;
  r.bottom = r.top + (dropTop > 30 ? dropTop : 30) + 70;
  return r;
}

LRESULT CALLBACK VaultZoneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK VaultMouseHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    HWND main = NotchMainWindow();
    if (main) {
      if (wParam == WM_LBUTTONDOWN || wParam == WM_RBUTTONDOWN)
        PostMessageW(main, MsgVaultZoneButton, 1, 0);
      else if (wParam == WM_LBUTTONUP || wParam == WM_RBUTTONUP)
        PostMessageW(main, MsgVaultZoneButton, 0, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

namespace VaultZones {

const std::vector<VaultZone>& Zones() { return ZoneList(); }
bool Shown() { return g_shown; }
bool HookInstalled() { return static_cast<bool>(g_hook); }

void Clear() {
  for (VaultZone& z : ZoneList()) {
    if (z.hwnd) {
      RevokeDragDrop(z.hwnd);
      DestroyWindow(z.hwnd);
    }
  }
  ZoneList().clear();
  g_haveZones = false;
  g_shown = false;
}

void Stop() {
  g_hook.reset();
  if (HWND main = NotchMainWindow()) {
    KillTimer(main, kShowTimer);
    KillTimer(main, kHideTimer);
  }
  Clear();
}

void Sync() {
  if (!g_config.NotchEnabled || !g_config.NotchVault) {
    Stop();
    return;
  }
  if (!g_hook) g_hook.reset(SetWindowsHookExW(WH_MOUSE_LL, VaultMouseHook, GetModuleHandleW(nullptr), 0));
  Clear();
  RegisterZoneClass();
  for (const NotchMonitor& m : ListNotchMonitors()) {
    RECT r = VaultZoneRect(m.rect, Config::ForDisplay(g_config, m.device).NotchDropTop);
    HWND hwnd = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kZoneClass,
                                L"", WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) continue;
    // Alpha 1 keeps the zone practically invisible while it still takes
    // drag and drop.
    SetLayeredWindowAttributes(hwnd, 0, 1, LWA_ALPHA);
    VaultZone z;
    z.hwnd = hwnd;
    z.display = m.device;
    z.rect = r;
    // A drag the vault can take opens the vault on that display; a drop adds
    // the data.
    VaultDropTarget::Callbacks cb;
    const std::wstring device = m.device;
    cb.accept = [device](IDataObject* data) {
      if (!Vault::CanAccept(data)) return false;
      g_notch.OpenVaultOn(device);
      return true;
    };
    cb.drop = [](IDataObject* data) { return g_notch.AddToVault(data); };
    Microsoft::WRL::ComPtr<VaultDropTarget> target = AdoptCom(VaultDropTarget::Make(std::move(cb)));
    if (SUCCEEDED(RegisterDragDrop(hwnd, target.Get()))) z.target = std::move(target);
    ZoneList().push_back(std::move(z));
  }
  g_haveZones = !ZoneList().empty();
}

void OnMouseButton(bool down) {
  HWND main = NotchMainWindow();
  if (!main || !g_haveZones) return;
  if (down) {
    KillTimer(main, kHideTimer);
    if (!g_shown) SetTimer(main, kShowTimer, 250, nullptr);
  } else {
    KillTimer(main, kShowTimer);
    if (g_shown) SetTimer(main, kHideTimer, 600, nullptr);
  }
}

void OnTimer(UINT_PTR id) {
  HWND main = NotchMainWindow();
  if (main) KillTimer(main, id);
  if (id == kShowTimer) {
    for (VaultZone& z : ZoneList())
      SetWindowPos(z.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    g_shown = true;
  } else if (id == kHideTimer) {
    for (VaultZone& z : ZoneList()) ShowWindow(z.hwnd, SW_HIDE);
    g_shown = false;
  }
}

}  // namespace VaultZones
