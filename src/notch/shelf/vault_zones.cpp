#include "notch/shelf/vault_zones.h"

#include <oleidl.h>

#include <atomic>

#include "config/config.h"
#include "notch/queue/controller.h"
#include "notch/app/messages.h"
#include "notch/shelf/vault.h"
#include "notch/shelf/data_exchange.h"
#include "notch/shelf/vault_drop_target.h"
#include "base/log.h"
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

// The low-level mouse hook runs on a thread of its own, with its own message
// loop: the UI thread also decodes images, copies dropped files and opens
// media, and a hook answered only when it is free delays every click on the
// desktop until Windows drops the hook for missing its time-out. The hook
// only notes the time and posts the buttons to the main window.
constexpr UINT kHookWatchMs = 500;
std::atomic<HHOOK> g_hookHandle{nullptr};   // the hook thread's, for HookInstalled
std::atomic<ULONGLONG> g_lastHookEvent{0};  // GetTickCount64 of the hook's last event

HHOOK InstallMouseHook() { return SetWindowsHookExW(WH_MOUSE_LL, VaultMouseHook, GetModuleHandleW(nullptr), 0); }

DWORD WINAPI MouseHookThread(void* ready) {
  MSG msg;
  // The thread's queue exists before Start learns its id and may post to it.
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  UniqueHook hook(InstallMouseHook());
  g_lastHookEvent = GetTickCount64();
  g_hookHandle = hook.get();
  const bool installed = static_cast<bool>(hook);
  SetEvent(static_cast<HANDLE>(ready));  // Start's event: not to be touched after this
  if (!installed) return 1;
  // Windows removes a hook that missed its time-out without a word; the
  // pointer moving while no event arrives is the only sign of it.
  const UINT_PTR watch = SetTimer(nullptr, 0, kHookWatchMs, nullptr);
  POINT last{};
  bool haveLast = GetCursorPos(&last) != FALSE;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd && msg.wParam == watch) {
      POINT now{};
      const bool have = GetCursorPos(&now) != FALSE;
      const bool moved = have && haveLast && (now.x != last.x || now.y != last.y);
      const ULONGLONG lastEvent = g_lastHookEvent.load();
      const ULONGLONG tick = GetTickCount64();
      if (VaultHookSeemsRemoved(moved, tick - lastEvent)) {
        hook.reset();
        hook.reset(InstallMouseHook());
        g_hookHandle = hook.get();
        g_lastHookEvent = tick;
        Log(L"notch: the mouse hook stopped reporting; installed again (%ls)", hook ? L"ok" : L"failed");
      }
      last = now;
      haveLast = have;
      continue;
    }
    DispatchMessageW(&msg);
  }
  if (watch) KillTimer(nullptr, watch);
  g_hookHandle = nullptr;
  return 0;
}

// The hook's thread, owned by the UI thread.
class HookThread {
 public:
  // Starts the thread and waits until its hook is in (or failed).
  bool Start() {
    UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ready) return false;
    DWORD id = 0;
    UniqueHandle thread(CreateThread(nullptr, 0, MouseHookThread, ready.get(), 0, &id));
    if (!thread) {
      Log(L"notch: the mouse hook's thread could not start (%lu)", GetLastError());
      return false;
    }
    // The thread sets the event before its first wait and ends only after
    // it, so both handles stay valid throughout.
    HANDLE both[2] = {ready.get(), thread.get()};
    WaitForMultipleObjects(2, both, FALSE, INFINITE);
    if (WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0) {
      Log(L"notch: the mouse hook could not be installed");
      return false;
    }
    thread_ = std::move(thread);
    id_ = id;
    return true;
  }
  void Stop() {
    if (!thread_) return;
    PostThreadMessageW(id_, WM_QUIT, 0, 0);
    // The thread only unhooks and returns; one that does not end in time
    // ends by itself, touching nothing but the two atomics.
    WaitForSingleObject(thread_.get(), 2000);
    thread_.reset();
    id_ = 0;
    g_hookHandle = nullptr;
  }
  bool Running() const { return thread_ && WaitForSingleObject(thread_.get(), 0) == WAIT_TIMEOUT; }

 private:
  UniqueHandle thread_;
  DWORD id_ = 0;
};
HookThread g_hookThread;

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

bool VaultHookSeemsRemoved(bool pointerMoved, ULONGLONG msSinceLastEvent) {
  return pointerMoved && msSinceLastEvent >= kVaultHookSilenceMs;
}

LRESULT CALLBACK VaultMouseHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    g_lastHookEvent = GetTickCount64();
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
bool HookInstalled() { return g_hookHandle.load() != nullptr; }
HHOOK HookHandle() { return g_hookHandle.load(); }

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
  g_hookThread.Stop();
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
  if (!g_hookThread.Running()) {
    g_hookThread.Stop();  // one whose hook could not be installed again
    g_hookThread.Start();
  }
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
