// Where the image sits in the editor's client area: the canvas below the
// toolbar, the effective zoom and the mapping between image and client
// pixels. One plain function shared by drawing and input.
#pragma once
#include "capture/editor/document.h"

struct CanvasGeometry {
  float toolbarHeight = 0;
  float panelWidth = 0;
  ShotRect canvas;      // client pixels
  float fitZoom = 1;
  float zoom = 1;       // effective
  ShotPoint centre;     // image point at the canvas centre after clamping
  ShotPoint origin;     // client position of image pixel (0, 0)

  ShotPoint ImageToClient(ShotPoint p) const { return {origin.x + p.x * zoom, origin.y + p.y * zoom}; }
  ShotPoint ClientToImage(ShotPoint q) const { return {(q.x - origin.x) / zoom, (q.y - origin.y) / zoom}; }
  // The image rectangle in client pixels.
  ShotRect ImageRect(int imageWidth, int imageHeight) const {
    return {origin.x, origin.y, origin.x + imageWidth * zoom, origin.y + imageHeight * zoom};
  }
};

// s = DPI scale; the sticker panel narrows the canvas while that tool is on.
CanvasGeometry ComputeCanvas(int clientWidth, int clientHeight, float s, bool stickerPanel,
                             int imageWidth, int imageHeight, float zoom, float panX, float panY);
