// Page painters not drawn yet.
#include "notch/notch_window.h"

void NotchWindow::PaintVaultPage(ID2D1DeviceContext* dc, float x0, float y0) { (void)dc, (void)x0, (void)y0; }
void NotchWindow::PaintClipboardPage(ID2D1DeviceContext* dc, float x0, float y0) {
  (void)dc, (void)x0, (void)y0;
}
void NotchWindow::PaintPluginPage(ID2D1DeviceContext* dc, float x0, float y0) { (void)dc, (void)x0, (void)y0; }
