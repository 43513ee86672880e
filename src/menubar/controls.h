// The system controls worker (Wi-Fi, Bluetooth, audio, brightness).
#pragma once
#include <windows.h>

namespace Controls {
inline void Start(HWND) {}
inline void Stop() {}
}  // namespace Controls

// Do-not-disturb follows the settings.
namespace Dnd {
inline void Apply() {}
}  // namespace Dnd
