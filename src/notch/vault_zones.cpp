/*
 * Places nearly transparent windows at the top centre of the notch displays and makes them drop
 * targets that open the vault there and take what is dropped. Sync builds them hidden and installs
 * a low-level mouse hook, or takes everything down through Stop when the settings turn the vault
 * off. The hook posts button changes to the main window; OnMouseButton starts and cancels two
 * timers there, and OnTimer shows or hides the zones. The zone list, g_shown and g_haveZones are
 * shared by all of these, and Clear resets them together.
 */
#include "notch/vault_zones.h"

#include <oleidl.h>

#include "config/config.h"
#include "notch/notch_controller.h"
#include "notch/notch_messages.h"
#include "notch/vault.h"
#include "notch/vault_data.h"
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
HHOOK g_hook = nullptr;

bool Offers(IDataObject* data, CLIPFORMAT cf, DWORD tymed) {
  FORMATETC f{cf, nullptr, DVASPECT_CONTENT, -1, tymed};
  return data->QueryGetData(&f) == S_OK;
}

// Whether the vault can take anything the data offers.
bool ZoneAccepts(IDataObject* data) {
  if (!data) return false;
  return Offers(data, CF_HDROP, TYMED_HGLOBAL) ||
         Offers(data, ClipFormatFileGroupW(), TYMED_HGLOBAL | TYMED_ISTREAM) ||
         Offers(data, ClipFormatPng(), TYMED_HGLOBAL) || Offers(data, CF_DIB, TYMED_HGLOBAL) ||
         Offers(data, CF_UNICODETEXT, TYMED_HGLOBAL) || Offers(data, CF_TEXT, TYMED_HGLOBAL);
}

// The drop target of one zone: a drag the vault can take opens the vault on
// that display, a drop adds the data.
class ZoneTarget final : public IDropTarget {
 public:
  explicit ZoneTarget(std::wstring display) : display_(std::move(display)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDropTarget) {
      *out = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    // A drag that started in the vault is refused before its data is looked at. The result is kept
    // because DragOver is not given the data object.
    accepted_ = !VaultDragOutRunning() && ZoneAccepts(data);
    if (accepted_) g_notch.OpenVaultOn(display_);
    if (effect) *effect = accepted_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    if (effect) *effect = accepted_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    accepted_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    // The flag is copied and cleared first, so the target is ready for the next drag whatever
    // AddToVault does.
    bool take = accepted_;
    accepted_ = false;
    if (take) g_notch.AddToVault(data);
    if (effect) *effect = take ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }

 private:
  ~ZoneTarget() = default;
  // Starts at 1 for whoever created the object; Sync either stores that reference in the zone or
  // releases it.
  LONG refs_ = 1;
  bool accepted_ = false;
  std::wstring display_;
};

void RegisterZoneClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // Sync runs this each time it builds zones; a class that is already registered is left as it is.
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
  // For a display from 0 to 1920 and dropTop 0, left is 960 - 180 = 780, right is 1140 and the
  // height is 30 + 70 = 100; dropTop 50 gives 120.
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
  // Every event is passed on, so clicks still reach the window they were meant for.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

namespace VaultZones {

const std::vector<VaultZone>& Zones() { return ZoneList(); }
bool Shown() { return g_shown; }
bool HookInstalled() { return g_hook != nullptr; }

void Clear() {
  for (VaultZone& z : ZoneList()) {
    if (z.hwnd) {
      // Must come before DestroyWindow, as revoking needs a window that still exists; it also
      // makes OLE let go of its reference.
      RevokeDragDrop(z.hwnd);
      DestroyWindow(z.hwnd);
    }
    // Gives back the reference Sync stored. It is null when registration had failed.
    if (z.target) z.target->Release();
  }
  ZoneList().clear();
  g_haveZones = false;
  g_shown = false;
}

void Stop() {
  // The hook goes first so no new button messages are posted. One already in the queue does no
  // harm: after Clear, g_haveZones is false and OnMouseButton returns.
  if (g_hook) {
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
  }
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
  // An installed hook survives a rebuild of the zones; one that failed is tried again on the next
  // Sync.
  if (!g_hook) g_hook = SetWindowsHookExW(WH_MOUSE_LL, VaultMouseHook, GetModuleHandleW(nullptr), 0);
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
    auto* target = new ZoneTarget(m.device);
    // RegisterDragDrop takes a reference of its own, so on success the creation reference moves to
    // the zone, and on failure releasing it deletes the target.
    if (SUCCEEDED(RegisterDragDrop(hwnd, target)))
      z.target = target;
    else
      target->Release();
    ZoneList().push_back(std::move(z));
  }
  g_haveZones = !ZoneList().empty();
}

void OnMouseButton(bool down) {
  HWND main = NotchMainWindow();
  if (!main || !g_haveZones) return;
  // The zones appear after the button has been held for 250 ms: a click released at 100 ms kills
  // the timer and shows nothing. After a release they stay another 600 ms, and a new press in that
  // time cancels the hiding.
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
  // SetTimer repeats until killed, so this makes each timer fire once.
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
