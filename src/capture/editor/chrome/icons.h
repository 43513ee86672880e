// The screenshot editor's toolbar icons, drawn as strokes from design points
// on a 24-unit grid so they stay sharp at every DPI and take the colour and
// alpha the control asks for. They draw through a small canvas: Direct2D's
// for the screen, a recording one for tests.
#pragma once
#include <windows.h>
#include <d2d1_1.h>

#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <vector>

enum class IconJoin { Round, Miter };

// What an icon is drawn with. Widths and positions are pixels; a filled
// figure ignores the width and join.
class IconCanvas {
 public:
  virtual ~IconCanvas() = default;
  // Through the points; closed joins the last to the first; filled fills the
  // closed figure.
  virtual void Poly(const std::vector<D2D1_POINT_2F>& pts, bool closed, bool filled, const D2D1_COLOR_F& colour,
                    float width, IconJoin join) = 0;
  virtual void Ellipse(D2D1_POINT_2F centre, float rx, float ry, bool filled, const D2D1_COLOR_F& colour,
                       float width) = 0;
  virtual void RoundRect(const D2D1_RECT_F& r, float radius, bool filled, const D2D1_COLOR_F& colour, float width,
                         IconJoin join) = 0;
  // Text in the UI font at size pixels: centred on at, or else its left at
  // at.x and standing on at.y (its top at at.y - 0.86 x its line height).
  virtual void Glyph(const std::wstring& text, float size, uint32_t weight, D2D1_POINT_2F at, bool centred,
                     const D2D1_COLOR_F& colour) = 0;
};

// Draws icon id into the square rect (k = width / 24 pixels a unit). Ids
// without a drawing draw nothing.
void DrawIcon(IconCanvas& canvas, int id, const D2D1_RECT_F& rect, const D2D1_COLOR_F& colour);
// Whether the id has a drawing.
bool IconHasDrawing(int id);

// The icons' two stroke styles (round or miter joins, round or flat caps),
// made on first use and kept by the caller for a frame's icons.
class IconStyles {
 public:
  ID2D1StrokeStyle* Get(IconJoin join, bool roundCaps);

 private:
  Microsoft::WRL::ComPtr<ID2D1StrokeStyle> styles_[2][2];
};

// Direct2D: strokes go through the editor's stroke layer (round caps where
// Wine draws them flat), fills through path geometries, glyphs through
// DrawTextColored; the shared brush of Gfx.
class D2DIconCanvas : public IconCanvas {
 public:
  explicit D2DIconCanvas(ID2D1DeviceContext* dc, IconStyles* styles = nullptr) : dc_(dc), styles_(styles) {}
  void Poly(const std::vector<D2D1_POINT_2F>& pts, bool closed, bool filled, const D2D1_COLOR_F& colour,
            float width, IconJoin join) override;
  void Ellipse(D2D1_POINT_2F centre, float rx, float ry, bool filled, const D2D1_COLOR_F& colour,
               float width) override;
  void RoundRect(const D2D1_RECT_F& r, float radius, bool filled, const D2D1_COLOR_F& colour, float width,
                 IconJoin join) override;
  void Glyph(const std::wstring& text, float size, uint32_t weight, D2D1_POINT_2F at, bool centred,
             const D2D1_COLOR_F& colour) override;

 private:
  ID2D1DeviceContext* dc_;
  IconStyles* styles_;
};
// Under Wine (strokes through our layer) a translucent icon goes opaque into
// a layer of its own and back at its alpha. styles: a cache for several
// icons, or null.
void DrawIcon(ID2D1DeviceContext* dc, int id, const D2D1_RECT_F& rect, const D2D1_COLOR_F& colour,
              IconStyles* styles = nullptr);

// Keeps every call (tests).
class RecordingIconCanvas : public IconCanvas {
 public:
  enum class Op { Poly, Ellipse, RoundRect, Glyph };
  struct Call {
    Op op = Op::Poly;
    std::vector<D2D1_POINT_2F> pts;  // Poly; Ellipse: the centre; RoundRect: two corners; Glyph: at
    bool closed = false;
    bool filled = false;
    D2D1_COLOR_F colour{};
    float width = 0;
    IconJoin join = IconJoin::Round;
    float rx = 0, ry = 0;  // Ellipse radii; RoundRect radius in rx
    std::wstring text;
    float size = 0;
    uint32_t weight = 0;
    bool centred = false;
  };
  std::vector<Call> calls;
  void Poly(const std::vector<D2D1_POINT_2F>& pts, bool closed, bool filled, const D2D1_COLOR_F& colour,
            float width, IconJoin join) override;
  void Ellipse(D2D1_POINT_2F centre, float rx, float ry, bool filled, const D2D1_COLOR_F& colour,
               float width) override;
  void RoundRect(const D2D1_RECT_F& r, float radius, bool filled, const D2D1_COLOR_F& colour, float width,
                 IconJoin join) override;
  void Glyph(const std::wstring& text, float size, uint32_t weight, D2D1_POINT_2F at, bool centred,
             const D2D1_COLOR_F& colour) override;
};
