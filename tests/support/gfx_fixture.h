// The graphics context for the core tests: COM and Gfx made once per test
// program and released before it exits (Wine kills a process that exits with
// Direct2D objects alive), and a surface that paints with a function.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/surface.h"

namespace qvtest {

// COM on this thread and Gfx::Init; true when the context is ready.
bool EnsureGfx();

class TestSurface : public SurfaceWindow {
 public:
  std::function<void(ID2D1DeviceContext*)> paint;
  int paints = 0;
  int releases = 0;
  bool destroying = false;
  std::vector<UINT> lateMessages;  // messages that reached WndProc after OnDestroy

  void Paint(ID2D1DeviceContext* dc) override {
    ++paints;
    if (paint) paint(dc);
  }
  void ReleaseDeviceResources() override { ++releases; }
  void OnDestroy() override { destroying = true; }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (destroying) lateMessages.push_back(msg);
    return DefaultProc(msg, wParam, lParam);
  }

  // A borderless tool popup of that size at (x, y), not yet shown.
  bool CreatePopup(int x, int y, int w, int h);
  void Show() { ShowWindow(hwnd, SW_SHOWNOACTIVATE); }
};

// Renders the surface now and reads back what it presented.
bool RenderAndRead(SurfaceWindow& w, PresentedImage& out);

}  // namespace qvtest
