// Hiding Windows' own toast popups. For now nothing is hooked or moved.
#pragma once
#include <functional>

inline void WatchToastPopups(std::function<void()> onPopup) { (void)onPopup; }
inline void SuppressToastPopups() {}
inline void ToastPopupUpkeep() {}
inline void StopToastPopupWatch() {}
