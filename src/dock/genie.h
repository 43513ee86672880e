// The genie and scale effects for minimizing and restoring windows.
#pragma once
#include <windows.h>

#include <functional>

class Genie {
 public:
  void Create() {}
  void Destroy() {}
  bool IsBusy() const { return false; }
  bool IsBusyWith(HWND) const { return false; }
  void Tick(double) {}
  // Plays the effect from one rectangle to another; capture may be null.
  void Play(HWND hwnd, const RECT& from, const RECT& to, bool minimizing, int effect,
            double seconds, std::function<void()> done, const RECT* capture) {
    (void)hwnd, (void)from, (void)to, (void)minimizing, (void)effect, (void)seconds, (void)done,
        (void)capture;
  }
  void DropSnapshot(HWND hwnd) { (void)hwnd; }
};

// The rectangle of a window's restored position.
inline bool GetRestoredRect(HWND hwnd, RECT* rect) {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  if (!GetWindowPlacement(hwnd, &wp)) return false;
  *rect = wp.rcNormalPosition;
  return rect->right > rect->left && rect->bottom > rect->top;
}
