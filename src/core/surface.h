// Base of every window Quorvane draws itself.
#pragma once
#include <windows.h>
#include <vector>

struct ID2D1DeviceContext;

class SurfaceWindow {
 public:
  SurfaceWindow();
  virtual ~SurfaceWindow();
  virtual bool Animate(double now, float dt);
  virtual void Paint(ID2D1DeviceContext* dc);
  virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
  virtual void ReleaseDeviceResources();
  virtual void OnDestroy();

  // Paints when dirty and visible.
  void Render();

  static std::vector<SurfaceWindow*>& All();

  HWND hwnd = nullptr;
  int width = 1;
  int height = 1;
  float s = 1.f;
  bool dirty = true;
};
