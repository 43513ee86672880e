// Page painters not drawn yet.
#include "notch/notch_window.h"

void NotchWindow::PaintRestingContents(ID2D1DeviceContext* dc) { (void)dc; }
void NotchWindow::PaintPages(ID2D1DeviceContext* dc) { (void)dc; }
void NotchWindow::PaintMediaPage(ID2D1DeviceContext* dc, float x0, float y0) { (void)dc, (void)x0, (void)y0; }
void NotchWindow::PaintAgendaPage(ID2D1DeviceContext* dc, float x0, float y0) { (void)dc, (void)x0, (void)y0; }
void NotchWindow::PaintTimerPage(ID2D1DeviceContext* dc, float x0, float y0) { (void)dc, (void)x0, (void)y0; }
void NotchWindow::PaintSystemPage(ID2D1DeviceContext* dc, float x0, float y0) { (void)dc, (void)x0, (void)y0; }
