// Live window previews above the dock.
#pragma once
#include <windows.h>

#include <vector>

// Shows the preview of windows above an icon (screen rectangle).
inline void ShowPreview(const std::vector<HWND>& windows, const RECT& iconRect) {
  (void)windows, (void)iconRect;
}
inline void HidePreview() {}
inline bool IsPreviewVisible() { return false; }
inline void DestroyPreview() {}
