#include "core/popup_menu.h"

namespace PopupMenu {
void Show(std::vector<MenuItem>, POINT, int, std::function<void()> onClose, std::function<void(int)>) {
  if (onClose) onClose();
}
void Close(bool) {}
bool IsOpen() { return false; }
bool IsMenuWindow(HWND) { return false; }
void HoverAt(POINT) {}
bool ActivateAt(POINT) { return false; }
void CloseFrom(size_t) {}
}  // namespace PopupMenu
