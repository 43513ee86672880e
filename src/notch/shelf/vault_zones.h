// The vault's invisible drop zones at the top centre of every display that
// shows a notch. They appear only while a mouse button is held (a drag may be
// under way) and vanish shortly after it is released.
#pragma once
#include <windows.h>

#include <oleidl.h>
#include <wrl/client.h>

#include <string>
#include <vector>

// A zone's rectangle for a display rectangle and its NotchDropTop: 360 wide,
// centred, height max(dropTop, 30) + 70.
RECT VaultZoneRect(const RECT& display, int dropTop);

// The zones' window procedure: they exist only as drop targets.
LRESULT CALLBACK VaultZoneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The low-level mouse hook, on a thread of its own: posts
// MsgVaultZoneButton (1 down, 0 up) to the notch's main window.
LRESULT CALLBACK VaultMouseHook(int code, WPARAM wParam, LPARAM lParam);
// How long the hook may stay silent while the pointer moves before its
// thread takes it for removed (Windows drops a hook that missed its
// time-out, silently) and installs it again.
constexpr ULONGLONG kVaultHookSilenceMs = 1000;
// The pointer moved since the last look, and the hook has been silent
// kVaultHookSilenceMs or longer.
bool VaultHookSeemsRemoved(bool pointerMoved, ULONGLONG msSinceLastEvent);

struct VaultZone {
  HWND hwnd = nullptr;
  std::wstring display;
  RECT rect{};
  Microsoft::WRL::ComPtr<IDropTarget> target;  // set while registered
};

namespace VaultZones {
void Sync();
void Stop();
// Revokes each zone's drop target, then destroys its window.
void Clear();
void OnMouseButton(bool down);
// Timers 5 (show the zones) and 6 (hide them) of the main window.
void OnTimer(UINT_PTR id);

// What tests look at.
const std::vector<VaultZone>& Zones();
bool Shown();
bool HookInstalled();
// The hook as installed now; null when none.
HHOOK HookHandle();
}  // namespace VaultZones
