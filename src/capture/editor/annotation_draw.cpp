// Drawing one annotation of each kind, shape outlines and the stroke styles
// of the line types.
#include "capture/editor/annotation_draw.h"

#include <dwrite.h>

#include <algorithm>
#include <cmath>

#include "capture/editor/text_layout.h"
#include "gfx/toast_image.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kKappa = 0.55228475f;  // quarter circle as a cubic

D2D1_POINT_2F P(float x, float y) { return D2D1::Point2F(x, y); }

// A quarter arc from a to b around the corner c (a cubic).
void QuarterTo(FigurePath& p, D2D1_POINT_2F a, D2D1_POINT_2F c, D2D1_POINT_2F b) {
  // Each control point sits kKappa of the way from its end towards the corner: a = (0, 0), c =
  // (10, 0), b = (10, 10) gives controls (5.52, 0) and (10, 4.48). The path must already stand at
  // a, which only serves to place the first control.
  p.CubicTo(P(a.x + (c.x - a.x) * kKappa, a.y + (c.y - a.y) * kKappa),
            P(b.x + (c.x - b.x) * kKappa, b.y + (c.y - b.y) * kKappa), b);
}

// One point gives a figure without any segment, which is why DrawFreehand handles that case before
// calling this.
FigurePath OpenPolyline(const std::vector<ShotPoint>& pts) {
  FigurePath p;
  if (pts.empty()) return p;
  p.Begin(P(pts[0].x, pts[0].y));
  for (size_t i = 1; i < pts.size(); ++i) p.LineTo(P(pts[i].x, pts[i].y));
  return p;
}

void DrawFreehand(ID2D1RenderTarget* rt, ID2D1SolidColorBrush* brush, const std::vector<ShotPoint>& pts,
                  float width, bool flatCaps) {
  if (pts.empty()) return;
  // A single click has no segment to stroke, so it becomes a disc as wide as the line, even with
  // flat caps.
  if (pts.size() == 1) {
    rt->FillEllipse(D2D1::Ellipse(P(pts[0].x, pts[0].y), width / 2, width / 2), brush);
    return;
  }
  // The points go in as one figure so that the round joins close the bends between segments.
  StrokePathOn(rt, brush, OpenPolyline(pts), LineTypeStroke(0, 1, flatCaps, width));
}

}  // namespace

FigurePath ClosedPolygon(std::initializer_list<D2D1_POINT_2F> pts) {
  FigurePath p;
  bool first = true;
  for (const auto& q : pts) {
    if (first)
      p.Begin(q);
    else
      p.LineTo(q);
    first = false;
  }
  p.Close();
  return p;
}

D2D1_COLOR_F ColorFromRgb(uint32_t rgb, float alpha) {
  // 0xFF8000 becomes red 1, green 0.502, blue 0.
  return D2D1::ColorF(((rgb >> 16) & 0xFF) / 255.f, ((rgb >> 8) & 0xFF) / 255.f, (rgb & 0xFF) / 255.f, alpha);
}

std::vector<float> LineTypeDashes(int32_t lineType) {
  switch (lineType) {
    // Entries alternate dash and gap. Round dash caps add half a width at both ends, so {2, 3}
    // shows dashes 3 widths long with gaps of 2.
    case 1: return {2, 3};
    case 2: return {7, 4};
    // The 0.01 dash is almost nothing but its two round caps and shows as a dot. At width 4 the
    // dots are about 4 across, with some 5.6 clear between them.
    case 3: return {0.01f, 2.4f};
    case 4: return {5, 3.2f, 0.01f, 3.2f};
    case 5: return {5, 3.2f, 0.01f, 3.2f, 0.01f, 3.2f};
    default: return {};
  }
}

StrokeOptions LineTypeStroke(int32_t lineType, int32_t join, bool flatCaps, float width) {
  StrokeOptions s;
  s.width = width;
  s.dashes = LineTypeDashes(lineType);
  s.join = join == 0 ? D2D1_LINE_JOIN_MITER_OR_BEVEL : join == 2 ? D2D1_LINE_JOIN_BEVEL : D2D1_LINE_JOIN_ROUND;
  s.roundCaps = !flatCaps;
  // Round whatever flatCaps says: the dots of types 3 to 5 exist only through these caps.
  s.roundDashCaps = true;
  // Past this limit MITER_OR_BEVEL bevels the corner, so sharp corners of join 0 do not grow long
  // spikes.
  s.miterLimit = 4;
  return s;
}

ComPtr<ID2D1StrokeStyle> MakeStrokeStyle(int32_t lineType, int32_t join, bool flatCaps) {
  // A stroke style holds dashes as multiples of the line width, so any width gives the same style.
  return MakeD2DStrokeStyle(LineTypeStroke(lineType, join, flatCaps, 1));
}

FigurePath VertexPath(const std::vector<ShapeVertex>& v, const ShotRect& r) {
  FigurePath p;
  if (v.size() < 2) return p;
  // Vertices are fractions of the rectangle: x = 0.5 between left 10 and right 110 lands on 60.
  auto at = [&](float u, float w) { return P(r.left + u * r.Width(), r.top + w * r.Height()); };
  p.Begin(at(v[0].x, v[0].y));
  // One pass per edge, including the one from the last vertex back to the first, which the modulo
  // supplies.
  for (size_t i = 0; i < v.size(); ++i) {
    const ShapeVertex& a = v[i];
    const ShapeVertex& b = v[(i + 1) % v.size()];
    // An edge is straight only when the handle leaving a and the handle entering b both lie on
    // their own vertices.
    bool straight = SamePoint({a.outX, a.outY}, {a.x, a.y}) && SamePoint({b.inX, b.inY}, {b.x, b.y});
    if (straight) {
      // A straight last edge is left to Close. A curved one has to be added, since Close can only
      // join with a line.
      if (i + 1 < v.size()) p.LineTo(at(b.x, b.y));
    } else {
      p.CubicTo(at(a.outX, a.outY), at(b.inX, b.inY), at(b.x, b.y));
    }
  }
  p.Close();
  return p;
}

ComPtr<ID2D1PathGeometry> BuildVertexPath(const std::vector<ShapeVertex>& v, const ShotRect& r) {
  FigurePath p = VertexPath(v, r);
  return p.Empty() ? nullptr : MakePathGeometry(p);
}

// Ignores a.rotation; DrawAnnotationOn turns the result through the target's transform. Other
// types give an empty path, which the callers take as nothing to draw.
FigurePath ShapePath(const Annotation& a, AnnotationTextMeasurer& m) {
  ShotRect b = AnnotationBounds(a, m);
  const float l = b.left, t = b.top, r = b.right, bt = b.bottom;
  if (a.type == kAnnotEllipse) {
    float cx = (l + r) / 2, cy = (t + bt) / 2;
    FigurePath p;
    // Clockwise from the top centre; each quarter must start where the one before it ended.
    p.Begin(P(cx, t));
    QuarterTo(p, P(cx, t), P(r, t), P(r, cy));
    QuarterTo(p, P(r, cy), P(r, bt), P(cx, bt));
    QuarterTo(p, P(cx, bt), P(l, bt), P(l, cy));
    QuarterTo(p, P(l, cy), P(l, t), P(cx, t));
    p.Close();
    return p;
  }
  if (a.type == kAnnotRect) {
    // Corner size grows with the line but stays within 22% of the shorter side, so neighbouring
    // corners cannot meet. Width 4 gives 22 in a 200 x 100 box and 32 in a 400 x 300 one.
    float g = std::min(28 + a.width, 0.22f * std::min(b.Width(), b.Height()));
    // A box with a zero side has g = 0 and falls through to the plain rectangle.
    if (a.corners == 1 && g > 0) {
      FigurePath p;
      p.Begin(P(l + g, t));
      p.LineTo(P(r - g, t));
      QuarterTo(p, P(r - g, t), P(r, t), P(r, t + g));
      p.LineTo(P(r, bt - g));
      QuarterTo(p, P(r, bt - g), P(r, bt), P(r - g, bt));
      p.LineTo(P(l + g, bt));
      QuarterTo(p, P(l + g, bt), P(l, bt), P(l, bt - g));
      p.LineTo(P(l, t + g));
      QuarterTo(p, P(l, t + g), P(l, t), P(l + g, t));
      p.Close();
      return p;
    }
    if (a.corners == 2)
      return ClosedPolygon({P(l + g, t), P(r - g, t), P(r, t + g), P(r, bt - g), P(r - g, bt), P(l + g, bt),
                            P(l, bt - g), P(l, t + g)});
    return ClosedPolygon({P(l, t), P(r, t), P(r, bt), P(l, bt)});
  }
  if (a.type == kAnnotShape) return VertexPath(OutlineVertices(a), b);
  return {};
}

ComPtr<ID2D1PathGeometry> BuildShapeGeometry(const Annotation& a, AnnotationTextMeasurer& m) {
  FigurePath p = ShapePath(a, m);
  return p.Empty() ? nullptr : MakePathGeometry(p);
}

void DrawShapePreview(ID2D1RenderTarget* rt, ID2D1SolidColorBrush* brush, int32_t kind, const ShotRect& r,
                      uint32_t rgb) {
  if (!rt || !brush) return;
  FigurePath p = VertexPath(ShapeVertices(kind, kind == 5 ? 6 : 5), r);
  if (p.Empty()) return;
  brush->SetColor(ColorFromRgb(rgb, 1));
  // The line scales with the sample: 2 pixels at a width of 28, and at least 1.
  StrokePathOn(rt, brush, p, LineTypeStroke(0, 1, false, std::max(1.f, r.Width() / 14)));
}

void DrawAnnotationOn(ID2D1RenderTarget* rt, ID2D1SolidColorBrush* brush, const Annotation& a,
                      AnnotationTextMeasurer& m, const ToastImage* image, StickerCache* stickers) {
  if (!rt || !brush) return;
  // Pens, markers, arrows, lines, numbers and pixelations ignore a.rotation.
  const bool rotated = (a.type == kAnnotRect || a.type == kAnnotEllipse || a.type == kAnnotShape ||
                        a.type == kAnnotText || a.type == kAnnotSticker) &&
                       a.rotation != 0;
  D2D1_MATRIX_3X2_F saved{};
  if (rotated) {
    rt->GetTransform(&saved);
    ShotRect b = AnnotationBounds(a, m);
    // Radians become degrees, and the rotation is multiplied in before the saved transform, so the
    // annotation turns about its own centre first and the target's transform applies afterwards.
    rt->SetTransform(
        D2D1::Matrix3x2F::Rotation(a.rotation * 180 / kPi, P((b.left + b.right) / 2, (b.top + b.bottom) / 2)) *
        saved);
  }
  brush->SetColor(ColorFromRgb(a.color, 1));
  switch (a.type) {
    case kAnnotPen:
      DrawFreehand(rt, brush, a.points, a.width, false);
      break;
    case kAnnotMarker:
      brush->SetColor(ColorFromRgb(a.color, a.opacity));
      DrawFreehand(rt, brush, a.points, a.width, true);
      break;
    case kAnnotArrow:
    case kAnnotLine: {
      ArrowLayout l = LayoutArrow(a);
      if (!l.draw) break;
      // The line goes first so that the heads lie over its ends.
      if (l.drawLine) {
        FigurePath p;
        p.Begin(l.lineStart);
        p.LineTo(l.lineEnd);
        StrokePathOn(rt, brush, p, LineTypeStroke(a.lineType, a.corners, false, a.width));
      }
      if (a.type == kAnnotArrow) {
        DrawArrowHead(rt, brush, a.endHead, P(a.x2, a.y2), l.dir, l.head, a.width);
        // The start head points backwards, hence the negated direction.
        DrawArrowHead(rt, brush, a.startHead, P(a.x1, a.y1), P(-l.dir.x, -l.dir.y), l.head, a.width);
      }
      break;
    }
    case kAnnotRect:
    case kAnnotEllipse:
    case kAnnotShape: {
      // This kind strokes its raw points like a pen: fill and line type do not apply, though
      // rotation does.
      if (a.type == kAnnotShape && a.shapeKind == 11 && !a.customShape) {
        DrawFreehand(rt, brush, a.points, a.width, false);
        break;
      }
      FigurePath p = ShapePath(a, m);
      if (p.Empty()) break;
      // The fill goes under the outline, at 28% for 1 and solid for 2. The brush must be opaque
      // again before the outline is stroked.
      if (a.fill == 1 || a.fill == 2) {
        if (ComPtr<ID2D1PathGeometry> g = MakePathGeometry(p)) {
          brush->SetColor(ColorFromRgb(a.color, a.fill == 1 ? 0.28f : 1.f));
          rt->FillGeometry(g.Get(), brush);
          brush->SetColor(ColorFromRgb(a.color, 1));
        }
      }
      // a.corners also picks the line join, so rounded rectangles get round joins and cut ones
      // bevels.
      StrokePathOn(rt, brush, p, LineTypeStroke(a.lineType, a.corners, false, a.width));
      break;
    }
    case kAnnotText: {
      if (a.text.empty()) break;
      ComPtr<IDWriteTextLayout> layout = MakeAnnotationLayout(a.text, a.font, a.size, a.bold);
      if (layout)
        rt->DrawTextLayout(P(a.x1, a.y1), layout.Get(), brush, D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT);
      break;
    }
    case kAnnotNumber: {
      float r = BadgeRadius(a, m);
      rt->FillEllipse(D2D1::Ellipse(P(a.x1, a.y1), r, r), brush);
      if (a.width > 0) {
        // Pulls the border inside the badge: radius 20 with width 4 strokes at 18 and covers 16 to
        // 20. The floor keeps a very thick border from giving a negative radius.
        float rr = std::max(0.5f, r - a.width / 2);
        brush->SetColor(ColorFromRgb(a.borderColor, 1));
        rt->DrawEllipse(D2D1::Ellipse(P(a.x1, a.y1), rr, rr), brush, a.width);
      }
      ComPtr<IDWriteTextLayout> layout =
          MakeAnnotationLayout(NumberText(a.number, a.numbering), L"Segoe UI", a.size, true, 2 * r, 2 * r);
      if (layout) {
        layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
        layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
        // Keeps a number wider than the 2r box on one line.
        layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
        brush->SetColor(ColorFromRgb(a.numberColor, 1));
        rt->DrawTextLayout(P(a.x1 - r, a.y1 - r), layout.Get(), brush, D2D1_DRAW_TEXT_OPTIONS_NONE);
      }
      break;
    }
    case kAnnotSticker: {
      if (!a.sticker) break;
      ComPtr<ID2D1Bitmap> bmp;
      if (stickers) {
        // Entries are keyed by address, so keep must hold the picture alive; otherwise a new one
        // at the same address would find the old bitmap. A bitmap that could not be made is tried
        // again at the next drawing.
        auto& e = stickers->entries[a.sticker.get()];
        if (!e.bitmap) {
          e.keep = a.sticker;
          e.bitmap = BitmapFromImage(rt, *a.sticker);
        }
        bmp = e.bitmap;
      } else {
        bmp = BitmapFromImage(rt, *a.sticker);
      }
      if (!bmp) break;
      ShotRect b = AnnotationBounds(a, m);
      D2D1_RECT_F dest = D2D1::RectF(b.left, b.top, b.right, b.bottom);
      ComPtr<ID2D1DeviceContext> dc;
      // Cubic scaling needs a device context; other targets get linear.
      if (SUCCEEDED(rt->QueryInterface(IID_PPV_ARGS(&dc))))
        dc->DrawBitmap(bmp.Get(), dest, 1.f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr, nullptr);
      else
        rt->DrawBitmap(bmp.Get(), dest, 1.f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
      break;
    }
    case kAnnotPixelate:
      if (image) DrawPixelation(rt, *image, AnnotationBounds(a, m), a.size);
      break;
    default:
      break;
  }
  // The cases leave by break, never return, so that this restore is reached; a new case must do
  // the same.
  if (rotated) rt->SetTransform(saved);
}
