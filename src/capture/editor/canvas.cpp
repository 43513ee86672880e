/*
 * Fits the image into the space left by toolbar, panel and margins, limits the pan, and derives
 * the origin on which both mappings of CanvasGeometry rest.
 */
#include "capture/editor/canvas.h"

#include <algorithm>

CanvasGeometry ComputeCanvas(int clientWidth, int clientHeight, float s, bool stickerPanel, int imageWidth,
                             int imageHeight, float zoom, float panX, float panY) {
  CanvasGeometry g;
  g.toolbarHeight = 106 * s;
  g.panelWidth = stickerPanel ? 264 * s : 0;
  g.canvas = {16 * s, g.toolbarHeight + 8 * s, clientWidth - 16 * s - g.panelWidth, clientHeight - 16 * s};
  float iw = static_cast<float>(std::max(1, imageWidth));
  float ih = static_cast<float>(std::max(1, imageHeight));
  float cw = g.canvas.Width(), ch = g.canvas.Height();
  // Never enlarges; the floor of 10 keeps the zoom positive in tiny windows.
  g.fitZoom = std::min({1.f, std::max(10.f, cw) / iw, std::max(10.f, ch) / ih});
  g.zoom = zoom > 0 ? zoom : g.fitZoom;
  float ex = cw / (2 * g.zoom), ey = ch / (2 * g.zoom);
  // Centring when the image fits also keeps clamp's bounds ordered. Canvas 800, zoom 2, image
  // 1000: panX stays within 200 to 800.
  g.centre.x = 2 * ex >= iw ? iw / 2 : std::clamp(panX, ex, iw - ex);
  g.centre.y = 2 * ey >= ih ? ih / 2 : std::clamp(panY, ey, ih - ey);
  float ccx = (g.canvas.left + g.canvas.right) / 2, ccy = (g.canvas.top + g.canvas.bottom) / 2;
  g.origin = {ccx - g.centre.x * g.zoom, ccy - g.centre.y * g.zoom};
  return g;
}
