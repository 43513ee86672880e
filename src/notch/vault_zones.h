// The vault's invisible drop zones. For now none are made.
#pragma once
#include <windows.h>

namespace VaultZones {
inline void Sync() {}
inline void Stop() {}
// The low-level mouse hook's report: the left button went down or up.
inline void OnMouseButton(bool down) { (void)down; }
// Timers 5 (show the zones) and 6 (hide them) of the main window.
inline void OnTimer(UINT_PTR id) { (void)id; }
}  // namespace VaultZones
