// One drawn level of a popup menu: the root or an open submenu.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "ui/menu_item.h"
#include "gfx/surface.h"
#include "base/util.h"

class MenuLevel : public SurfaceWindow {
 public:
  ~MenuLevel() override;
  void Paint(ID2D1DeviceContext* dc) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Creates, places and shows a level and appends it to the open levels;
  // false when its window cannot be created (nothing is shown).
  static bool Open(std::vector<MenuItem> items, POINT point, int flags, uint64_t depth,
                   int parentLeft);

  void SetHover(int index);
  void OpenSubmenu(int index);
  void StepHover(int direction);
  void Activate(int index);
  void SetSliderFromX(float x);
  // Stops the timers and lets go of the mouse: the level is closing.
  void Retire();
  void HandleKey(WPARAM key);
  void HoverTimer();

  std::vector<MenuItem> items;
  std::vector<RectF> rows;
  int hover = -1;
  int openChild = -1;
  int pendingHover = -1;
  uint64_t depth = 0;
  bool dragging = false;
  bool leaveTracked = false;
  uint64_t serial = 0;  // tells a level from a later one at the same address
};
