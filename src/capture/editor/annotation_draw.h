// Drawing of annotations onto any Direct2D target (the editor's canvas, the
// flattened copy, the toolbar's samples) and the editor's device objects.
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <wrl/client.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

#include "capture/editor/document.h"
#include "gfx/stroke_layer.h"

struct ToastImage;

// 0xRRGGBB and an alpha as a Direct2D colour.
D2D1_COLOR_F ColorFromRgb(uint32_t rgb, float alpha);

// Dash array of a line type in multiples of the width (empty = solid).
std::vector<float> LineTypeDashes(int32_t lineType);
// The stroke of a line type: join 0 miter-or-bevel, 2 bevel, else round;
// round dash caps; start and end caps flat when asked, else round.
StrokeOptions LineTypeStroke(int32_t lineType, int32_t join, bool flatCaps, float width);
// Direct2D's stroke style for it; null on failure.
Microsoft::WRL::ComPtr<ID2D1StrokeStyle> MakeStrokeStyle(int32_t lineType, int32_t join, bool flatCaps);

// An arrow or line laid out: the line after the heads pulled it in and the
// heads' size and direction. draw is false below one pixel of length.
struct ArrowLayout {
  bool draw = false;
  bool drawLine = false;
  D2D1_POINT_2F lineStart{}, lineEnd{};
  D2D1_POINT_2F dir{};  // unit, start to end
  float head = 0;       // size of both heads
};
ArrowLayout LayoutArrow(const Annotation& a);

// Arrow head kinds 0..6 at tip t pointing along the unit direction d.
void DrawArrowHead(ID2D1RenderTarget* rt, ID2D1SolidColorBrush* brush, int32_t kind, D2D1_POINT_2F t,
                   D2D1_POINT_2F d, float size, float lineWidth);

// The closed figure through the points in order.
FigurePath ClosedPolygon(std::initializer_list<D2D1_POINT_2F> pts);

// The closed path through the vertices placed in the rectangle; empty with
// fewer than two vertices.
FigurePath VertexPath(const std::vector<ShapeVertex>& v, const ShotRect& r);
Microsoft::WRL::ComPtr<ID2D1PathGeometry> BuildVertexPath(const std::vector<ShapeVertex>& v, const ShotRect& r);
// The outline of a rectangle, ellipse or shape as a path, and as a fillable geometry.
FigurePath ShapePath(const Annotation& a, AnnotationTextMeasurer& m);
Microsoft::WRL::ComPtr<ID2D1PathGeometry> BuildShapeGeometry(const Annotation& a, AnnotationTextMeasurer& m);
// Outline of a shape kind in a rectangle (the toolbar's picture of it).
void DrawShapePreview(ID2D1RenderTarget* rt, ID2D1SolidColorBrush* brush, int32_t kind, const ShotRect& r,
                      uint32_t rgb);

// The screenshot as Direct2D bitmaps within the device's size limit, edge to
// edge: the tiles' rectangles in image pixels.
struct TileRect {
  int x = 0, y = 0, w = 0, h = 0;
};
std::vector<TileRect> ScreenshotTiles(int width, int height, int maxSide);

// The pixel rectangle a pixelation covers and its block grid; false when it
// draws nothing (under 2 pixels inside the image).
struct PixelateGrid {
  int left = 0, top = 0, right = 0, bottom = 0;
  int columns = 0, rows = 0;
};
bool PixelateLayout(const ShotRect& bounds, int imageWidth, int imageHeight, float size, PixelateGrid& out);
// Draws the pixelation of that part of the image (WIC clipper and Fant
// scaler over the image's rows; only the rectangle is read).
void DrawPixelation(ID2D1RenderTarget* rt, const ToastImage& image, const ShotRect& bounds, float size);

// A Direct2D bitmap of a premultiplied BGRA picture (or a part of it),
// straight from its rows; null on failure.
Microsoft::WRL::ComPtr<ID2D1Bitmap> BitmapFromImage(ID2D1RenderTarget* rt, const ToastImage& img, int x = 0,
                                                    int y = 0, int w = -1, int h = -1);

// Draws one annotation (brush recoloured). image: the screenshot, for
// pixelations; stickers: a cache of their bitmaps on this target, or null to
// make them for this one drawing.
struct StickerCache;
void DrawAnnotationOn(ID2D1RenderTarget* rt, ID2D1SolidColorBrush* brush, const Annotation& a,
                      AnnotationTextMeasurer& m, const ToastImage* image, StickerCache* stickers);

struct StickerCache {
  struct Entry {
    std::shared_ptr<const ToastImage> keep;
    Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
  };
  std::map<const ToastImage*, Entry> entries;
};

// The editor's device objects: the screenshot's tiles and the sticker caches
// for one graphics generation, and the target of the paint in progress.
struct EditorDevice {
  struct Tile {
    TileRect rect;
    Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
  };
  std::vector<Tile> screenshot;
  int screenshotGeneration = -1;
  StickerCache placedStickers;
  std::map<std::wstring, Microsoft::WRL::ComPtr<ID2D1Bitmap>> thumbnails;
  int cacheGeneration = -1;
  ID2D1RenderTarget* onScreen = nullptr;  // borrowed during Paint

  void DropScreenshot() {
    screenshot.clear();
    screenshotGeneration = -1;
  }
  void DropAll() {
    DropScreenshot();
    placedStickers.entries.clear();
    thumbnails.clear();
  }
};
