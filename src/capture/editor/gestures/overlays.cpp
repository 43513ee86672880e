// The editing overlays over the canvas: the caret of the text being typed,
// the band of a strip removal, the crop frame, their size labels, the
// selection box with its handles, the vertices of a shape being edited and
// the toast. Each is left out of a frame when its text format, layout or
// geometry cannot be made.
#include <algorithm>
#include <cmath>

#include "base/util.h"
#include "capture/editor/annotation_draw.h"
#include "capture/editor/gestures/overlays.h"
#include "capture/editor/window/text_hit.h"
#include "capture/editor/shot_editor.h"
#include "capture/editor/text_layout.h"
#include "gfx/gfx.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr float kPi = 3.14159265358979323846f;

D2D1_COLOR_F Accent(float alpha) { return D2D1::ColorF(10 / 255.f, 132 / 255.f, 1.f, alpha); }
D2D1_POINT_2F P(ShotPoint p) { return D2D1::Point2F(p.x, p.y); }
D2D1_RECT_F R(const ShotRect& r) { return D2D1::RectF(r.left, r.top, r.right, r.bottom); }
ShotPoint Centre(const ShotRect& b) { return {(b.left + b.right) / 2, (b.top + b.bottom) / 2}; }

// Gives an empty pointer when the target is null or the brush cannot be created; callers test for
// that and skip their drawing.
ComPtr<ID2D1SolidColorBrush> MakeBrush(ID2D1RenderTarget* rt, const D2D1_COLOR_F& c) {
  ComPtr<ID2D1SolidColorBrush> b;
  if (rt) rt->CreateSolidColorBrush(c, &b);
  return b;
}

// A filled square of half-size h at p, outlined in the accent colour.
void HandleSquare(ID2D1RenderTarget* rt, ID2D1SolidColorBrush* brush, ShotPoint p, float h,
                  const D2D1_COLOR_F& fill, float line) {
  const D2D1_RECT_F r = D2D1::RectF(p.x - h, p.y - h, p.x + h, p.y + h);
  brush->SetColor(fill);
  rt->FillRectangle(r, brush);
  brush->SetColor(Accent(1));
  rt->DrawRectangle(r, brush, line);
}

void HandleCircle(ID2D1RenderTarget* rt, ID2D1SolidColorBrush* brush, ShotPoint p, float radius, float line) {
  const D2D1_ELLIPSE e = D2D1::Ellipse(P(p), radius, radius);
  brush->SetColor(D2D1::ColorF(1, 1, 1, 1));
  rt->FillEllipse(e, brush);
  brush->SetColor(Accent(1));
  rt->DrawEllipse(e, brush, line);
}

// A label: the pill, then the text inset in it.
void DrawLabel(ID2D1DeviceContext* dc, const std::wstring& text, IDWriteTextFormat* format, const ShotRect& pill,
               float radius, const D2D1_COLOR_F& fill, float insetX, float insetY, const D2D1_COLOR_F& ink) {
  FillRoundRect(dc, R(pill), radius, fill);
  DrawTextColored(dc, text, format, pill.left + insetX, pill.top + insetY, ink);
}

}  // namespace

// Finds the caret's two ends in image coordinates by laying the text out afresh and asking for the
// spot at the caret index. Returns false, with top and bottom untouched, for an annotation that is
// not text or when no layout can be made.
bool ShotEditor::CaretSegment(const Annotation& a, ShotPoint& top, ShotPoint& bottom) const {
  if (a.type != kAnnotText) return false;
  ComPtr<IDWriteTextLayout> layout = MakeAnnotationLayout(a.text, a.font, a.size, a.bold);
  // The caret index is held to 0..length, so an index left over from a longer text lands at the
  // end instead of outside the string.
  const uint32_t pos = static_cast<uint32_t>(std::clamp<int>(caret, 0, static_cast<int>(a.text.size())));
  if (!layout) return false;
  const CaretSpot spot = CaretSpotInLayout(layout.Get(), a.text, pos);
  // The layout knows nothing of rotation, so both ends are turned about the centre of the text's
  // bounds, and the caret leans with the text.
  const ShotPoint c = Centre(AnnotationBounds(a, Measurer()));
  top = RotatePoint({a.x1 + spot.x, a.y1 + spot.y}, c, a.rotation);
  bottom = RotatePoint({a.x1 + spot.x, a.y1 + spot.y + spot.height}, c, a.rotation);
  return true;
}

void ShotEditor::PaintCaret(ID2D1DeviceContext* dc, const Annotation& a) {
  if (!dc || !caretVisible) return;
  ShotPoint top, bottom;
  if (!CaretSegment(a, top, bottom)) return;
  ComPtr<ID2D1SolidColorBrush> brush = MakeBrush(dc, ColorFromRgb(a.color, 1));
  if (!brush) return;
  // The segment is in image units, so the width is divided by the zoom to stay 1.5 pixels on
  // screen. The floor of 1 image unit takes over above zoom 1.5: at zoom 3 the caret is 3 pixels
  // wide.
  dc->DrawLine(P(top), P(bottom), brush.Get(), std::max(1.f, 1.5f / EffectiveZoom()));
}

// Draws in image coordinates, unlike the labels and the selection, so the context must already
// carry the image's transform. Line widths are divided by the zoom for that reason.
void ShotEditor::PaintDragPreview(ID2D1DeviceContext* dc) {
  if (!dc || (dragMode != DragMode::Strip && dragMode != DragMode::Crop)) return;
  const float z = EffectiveZoom();
  const float w = static_cast<float>(imageWidth), h = static_cast<float>(imageHeight);
  ComPtr<ID2D1SolidColorBrush> brush = MakeBrush(dc, D2D1::ColorF(0, 0, 0, 0));
  if (!brush) return;
  // A drag can run in any direction, so the ends are sorted before they serve as edges.
  const float left = std::min(dragX0, dragX1), right = std::max(dragX0, dragX1);
  const float top = std::min(dragY0, dragY1), bottom = std::max(dragY0, dragY1);
  if (dragMode == DragMode::Strip) {
    // CutH takes out rows and uses only the y range, over the full width; CutV takes out columns
    // and uses only the x range. With another tool there is no band to show.
    const bool horizontal = tool == ShotTool::CutH;
    if (!horizontal && tool != ShotTool::CutV) return;
    brush->SetColor(D2D1::ColorF(1, 0.3f, 0.25f, 0.3f));
    dc->FillRectangle(horizontal ? D2D1::RectF(0, top, w, bottom) : D2D1::RectF(left, 0, right, h), brush.Get());
    FigurePath edges;
    if (horizontal) {
      edges.Begin({0, top});
      edges.LineTo({w, top});
      edges.Begin({0, bottom});
      edges.LineTo({w, bottom});
    } else {
      edges.Begin({left, 0});
      edges.LineTo({left, h});
      edges.Begin({right, 0});
      edges.LineTo({right, h});
    }
    brush->SetColor(D2D1::ColorF(1, 0.35f, 0.3f, 1));
    StrokePathOn(dc, brush.Get(), edges, LineTypeStroke(1, 0, false, 2 / z));
    return;
  }
  brush->SetColor(D2D1::ColorF(0, 0, 0, 0.55f));
  // The dimming is four rectangles that do not overlap: full-width strips above and below, then
  // the two sides between them. The fill is translucent, so an overlap would show as a darker
  // patch.
  dc->FillRectangle(D2D1::RectF(0, 0, w, top), brush.Get());
  dc->FillRectangle(D2D1::RectF(0, bottom, w, h), brush.Get());
  dc->FillRectangle(D2D1::RectF(0, top, left, bottom), brush.Get());
  dc->FillRectangle(D2D1::RectF(right, top, w, bottom), brush.Get());
  brush->SetColor(D2D1::ColorF(1, 1, 1, 0.95f));
  dc->DrawRectangle(D2D1::RectF(left, top, right, bottom), brush.Get(), 1.5f / z);
  brush->SetColor(D2D1::ColorF(1, 1, 1, 0.35f));
  // Guides at one and two thirds of each side: a crop from 0 to 300 gets them at 100 and 200.
  for (int i = 1; i <= 2; ++i) {
    const float x = left + (right - left) * static_cast<float>(i) / 3;
    const float y = top + (bottom - top) * static_cast<float>(i) / 3;
    dc->DrawLine(D2D1::Point2F(x, top), D2D1::Point2F(x, bottom), brush.Get(), 1 / z);
    dc->DrawLine(D2D1::Point2F(left, y), D2D1::Point2F(right, y), brush.Get(), 1 / z);
  }
}

// Sets the label's text and its pill in client coordinates for the drag in progress. The text does
// not depend on the measured size, so a caller can pass zeros first to learn the text, measure it,
// and call again for the real pill. Returns false when no crop or strip is being dragged, or when
// a strip drag has neither cut tool.
bool ShotEditor::SizeLabelGeometry(const CanvasGeometry& g, float textWidth, float textHeight, std::wstring& text,
                                   ShotRect& pill) const {
  const float maxX = std::max(dragX0, dragX1), maxY = std::max(dragY0, dragY1);
  if (dragMode == DragMode::Crop) {
    text = CropLabelText(dragX0, dragY0, dragX1, dragY1);
    pill = CropLabelPill(g.ImageToClient({maxX, maxY}), textWidth, textHeight, s);
    return true;
  }
  if (dragMode != DragMode::Strip) return false;
  // The label sits to the right of the band's right edge, level with the middle of the image; for
  // CutH below it is centred under the band's lower edge.
  if (tool == ShotTool::CutV) {
    text = StripLabelText(dragX0, dragX1);
    pill = VerticalStripLabelPill(g.ImageToClient({maxX, imageHeight / 2.f}), textWidth, textHeight, s);
    return true;
  }
  if (tool == ShotTool::CutH) {
    text = StripLabelText(dragY0, dragY1);
    pill = HorizontalStripLabelPill(g.ImageToClient({imageWidth / 2.f, maxY}), textWidth, textHeight, s);
    return true;
  }
  return false;
}

void ShotEditor::PaintSizeLabel(ID2D1DeviceContext* dc, const CanvasGeometry& g) {
  if (!dc || (dragMode != DragMode::Crop && dragMode != DragMode::Strip)) return;
  Gfx& gfx = Gfx::Get();
  IDWriteTextFormat* format = gfx.TextFormat(12 * s, 600);
  if (!format) return;
  std::wstring text;
  ShotRect pill;
  // This first call is only for the text; the pill it gives is built on a zero size and is
  // replaced below once the text has been measured.
  if (!SizeLabelGeometry(g, 0, 0, text, pill)) return;
  const D2D1_SIZE_F size = gfx.MeasureText(text, format);
  if (size.width <= 0) return;
  SizeLabelGeometry(g, size.width, size.height, text, pill);
  DrawLabel(dc, text, format, pill, 6 * s, D2D1::ColorF(0, 0, 0, 0.8f), 8 * s, 3 * s, D2D1::ColorF(1, 1, 1, 0.95f));
}

// Works out, in client coordinates, what PaintSelection draws: the frame, the rotation handle with
// its stalk, and the square handles. An index outside the list gives an empty overlay. Nothing is
// drawn or changed here.
SelectionOverlay ShotEditor::SelectionGeometry(const CanvasGeometry& g) const {
  SelectionOverlay o;
  if (selected < 0 || selected >= static_cast<int>(annotations.size())) return o;
  const Annotation& a = annotations[static_cast<size_t>(selected)];
  AnnotationTextMeasurer& m = Measurer();
  const ShotRect b = AnnotationBounds(a, m);
  ShotPoint corners[4];
  RotatedCorners(a, m, corners);
  const bool line = a.type == kAnnotArrow || a.type == kAnnotLine;
  const bool rotatable = IsRotatableKind(a.type);
  // A turned annotation gets a frame through its real corners, without the margin that an upright
  // one gets below.
  if (rotatable && a.rotation != 0) {
    o.box = o.rotatedBox = true;
    for (int i = 0; i < 4; ++i) o.boxCorners[i] = g.ImageToClient(corners[i]);
  } else if (!line && a.type >= kAnnotPen && a.type <= kAnnotPixelate) {
    o.box = true;
    const ShotPoint tl = g.ImageToClient({b.left, b.top}), br = g.ImageToClient({b.right, b.bottom});
    // The margin is added after the conversion to client coordinates, so it stays the same on
    // screen at every zoom.
    const float grow = kSelectionGrow * s;
    const ShotRect r{tl.x - grow, tl.y - grow, br.x + grow, br.y + grow};
    o.boxCorners[0] = {r.left, r.top};
    o.boxCorners[1] = {r.right, r.top};
    o.boxCorners[2] = {r.right, r.bottom};
    o.boxCorners[3] = {r.left, r.bottom};
  }
  // While a text is being typed, the overlay stops at the frame and offers no handles.
  if (textEditIndex >= 0) return o;
  if (rotatable) {
    const ShotPoint c = Centre(b);
    o.rotationHandle = true;
    // The stalk starts at the middle of the top edge, turned about the centre with the annotation,
    // so it stays attached at every angle.
    o.topCentre = g.ImageToClient(RotatePoint({c.x, b.top}, c, a.rotation));
    o.rotationPoint = g.ImageToClient(RotationHandlePoint(a));
  }
  if (line) {
    // The start comes first and the end second, the order of handle numbers 0 and 1 that
    // HandleDrag relies on.
    o.handles = {g.ImageToClient({a.x1, a.y1}), g.ImageToClient({a.x2, a.y2})};
  } else if (a.type == kAnnotText || IsResizableKind(a.type)) {
    for (int i = 0; i < 4; ++i) o.handles.push_back(g.ImageToClient(corners[i]));
  }
  return o;
}

void ShotEditor::PaintSelection(ID2D1DeviceContext* dc, const CanvasGeometry& g) {
  if (!dc || selected < 0 || selected >= static_cast<int>(annotations.size())) return;
  // A shape in vertex editing shows its outline and vertices in place of the frame and handles.
  if (selected == vertexEditIndex) {
    PaintVertexEdit(dc, g);
    return;
  }
  const SelectionOverlay o = SelectionGeometry(g);
  ComPtr<ID2D1SolidColorBrush> brush = MakeBrush(dc, Accent(0.9f));
  if (!brush) return;
  const float line = kSelectionLineWidth * s;
  if (o.box) {
    if (o.rotatedBox) {
      for (int i = 0; i < 4; ++i) dc->DrawLine(P(o.boxCorners[i]), P(o.boxCorners[(i + 1) % 4]), brush.Get(), line);
    } else {
      // Corners 0 and 2 are the top-left and bottom-right, which is enough for an upright frame.
      dc->DrawRectangle(D2D1::RectF(o.boxCorners[0].x, o.boxCorners[0].y, o.boxCorners[2].x, o.boxCorners[2].y),
                        brush.Get(), line);
    }
  }
  if (o.rotationHandle) {
    brush->SetColor(Accent(0.9f));
    dc->DrawLine(P(o.topCentre), P(o.rotationPoint), brush.Get(), line);
    HandleCircle(dc, brush.Get(), o.rotationPoint, kRotationHandleRadius * s, 1.5f * s);
  }
  for (const ShotPoint& h : o.handles)
    HandleSquare(dc, brush.Get(), h, kResizeHandleHalf * s, D2D1::ColorF(1, 1, 1, 1), 1.5f * s);
}

// Draws the shape's outline, then the selected vertex's control points, then the anchors, so the
// anchors end up on top where they overlap. A failed path drops only the outline; the points are
// still drawn.
void ShotEditor::PaintVertexEdit(ID2D1DeviceContext* dc, const CanvasGeometry& g) {
  if (!dc || vertexEditIndex < 0 || vertexEditIndex >= static_cast<int>(annotations.size())) return;
  const Annotation& a = annotations[static_cast<size_t>(vertexEditIndex)];
  AnnotationTextMeasurer& m = Measurer();
  const ShotRect b = AnnotationBounds(a, m);
  const ShotPoint c = Centre(b);
  ComPtr<ID2D1SolidColorBrush> brush = MakeBrush(dc, Accent(1));
  if (!brush) return;
  // 1. The outline at the zoom, turned with the shape.
  if (ComPtr<ID2D1PathGeometry> path = BuildVertexPath(a.vertices, b)) {
    D2D1_MATRIX_3X2_F saved{};
    // The path is in image units, so it is turned about the box's centre, scaled by the zoom and
    // moved to the canvas origin, in that order, before the transform already in force. Direct2D
    // takes degrees, hence 180 / kPi: a rotation of pi / 2 becomes 90. The saved transform must be
    // put back, as the points below are already in client coordinates.
    dc->GetTransform(&saved);
    dc->SetTransform(D2D1::Matrix3x2F::Rotation(a.rotation * 180 / kPi, D2D1::Point2F(c.x, c.y)) *
                     D2D1::Matrix3x2F::Scale(g.zoom, g.zoom) * D2D1::Matrix3x2F::Translation(g.origin.x, g.origin.y) *
                     saved);
    // The scale in the transform widens the stroke too, so dividing by the zoom cancels it: at
    // zoom 2 and s of 1, 0.6 is drawn as 1.2.
    dc->DrawGeometry(path.Get(), brush.Get(), 1.2f * s / g.zoom);
    dc->SetTransform(saved);
  }
  // Takes a vertex position through the image to client coordinates, so squares and circles are
  // sized in screen pixels and do not grow with the zoom.
  auto client = [&](float nx, float ny) { return g.ImageToClient(VertexToImage(a, {nx, ny}, m)); };
  // 2. The selected vertex's control points.
  if (selectedVertex >= 0 && selectedVertex < static_cast<int>(a.vertices.size())) {
    const ShapeVertex& v = a.vertices[static_cast<size_t>(selectedVertex)];
    const ShotPoint anchor = client(v.x, v.y);
    const float controls[2][2] = {{v.inX, v.inY}, {v.outX, v.outY}};
    for (const auto& k : controls) {
      // A control point lying on its anchor has no line to show and would only clutter the anchor,
      // so it is skipped.
      if (std::fabs(k[0] - v.x) < 1e-6f && std::fabs(k[1] - v.y) < 1e-6f) continue;
      const ShotPoint q = client(k[0], k[1]);
      brush->SetColor(Accent(0.8f));
      dc->DrawLine(P(anchor), P(q), brush.Get(), 1 * s);
      HandleCircle(dc, brush.Get(), q, kVertexControlRadius * s, 1.5f * s);
    }
  }
  // 3. Every anchor.
  for (size_t i = 0; i < a.vertices.size(); ++i) {
    // The selected anchor is filled with the accent colour and the others with white.
    const bool chosen = static_cast<int>(i) == selectedVertex;
    HandleSquare(dc, brush.Get(), client(a.vertices[i].x, a.vertices[i].y), kVertexAnchorHalf * s,
                 chosen ? Accent(1) : D2D1::ColorF(1, 1, 1, 1), 1.5f * s);
  }
}

void ShotEditor::PaintToast(ID2D1DeviceContext* dc) {
  // The age is taken afresh on each paint, so an expired toast is simply no longer drawn; its text
  // is not cleared here.
  if (!dc || !ToastShows(toastText, NowSeconds() - toastTime)) return;
  Gfx& gfx = Gfx::Get();
  IDWriteTextFormat* format = gfx.TextFormat(13 * s, 600);
  if (!format) return;
  const D2D1_SIZE_F size = gfx.MeasureText(toastText, format);
  if (size.width <= 0) return;
  const ShotRect pill = ToastPill(static_cast<float>(width), static_cast<float>(height), size.width, size.height, s);
  // The insets are half of what ToastPill adds to the text, 32 * s across and 14 * s down, which
  // centres the text in the pill.
  DrawLabel(dc, toastText, format, pill, 10 * s, D2D1::ColorF(0, 0, 0, 0.82f), 16 * s, 7 * s,
            D2D1::ColorF(1, 1, 1, 0.96f));
}
