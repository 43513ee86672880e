// What the dock does with clicks, its menus and item dragging. Until those
// are built the dock answers hover and reveal only (in Dock::WndProc).
#include "dock/dock.h"

void Dock::OnHoverChanged() {}

void Dock::Click(int32_t index) { (void)index; }

void Dock::ShowDockMenu() {}

void Dock::ShowItemMenu(int32_t index) { (void)index; }

void Dock::BeginDrag(int32_t index) { (void)index; }

void Dock::EndDrag(bool commit) {
  (void)commit;
  dragging = false;
  dragIndex = -1;
  dragStartIndex = -1;
  inRemoveZone = false;
  // A rebuild that arrived during the drag runs now, over the final order.
  if (rebuildAfterDrag) {
    rebuildAfterDrag = false;
    Rebuild();
  }
}

void Dock::RefreshBinState() {}
