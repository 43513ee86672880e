#include "core/surface.h"

#include <algorithm>

std::vector<SurfaceWindow*>& SurfaceWindow::All() {
  static std::vector<SurfaceWindow*> all;
  return all;
}

SurfaceWindow::SurfaceWindow() { All().push_back(this); }

SurfaceWindow::~SurfaceWindow() {
  auto& all = All();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  if (hwnd) DestroyWindow(hwnd);
}

bool SurfaceWindow::Animate(double, float) { return false; }
void SurfaceWindow::Paint(ID2D1DeviceContext*) {}
LRESULT SurfaceWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
void SurfaceWindow::ReleaseDeviceResources() {}
void SurfaceWindow::OnDestroy() {}

void SurfaceWindow::Render() {
  if (!dirty || !hwnd || !IsWindowVisible(hwnd)) return;
  dirty = false;
}
