/*
 * Turns the values from card_layout into Direct2D calls and records the clickable areas on the
 * way. PaintCards clips to the drop, gets each visible card's cached layout, passes it to
 * PaintCard, then draws the stack indicator inside the same clip. Both append to one hit list, and
 * hover is found by comparing scene.hoverHit with the list's size just before an area is pushed.
 * The drawing order is therefore also the hit order: adding, moving or skipping a push shifts the
 * index of each later area.
 */
#include "notch/window/card_paint.h"

#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "desktop/app_identity.h"
#include "desktop/icon_cache.h"
#include "gfx/gfx.h"

using Microsoft::WRL::ComPtr;

namespace {

D2D1_COLOR_F White(float a) { return D2D1_COLOR_F{1, 1, 1, a}; }

bool Starts(const std::wstring& s, const wchar_t* prefix) { return s.rfind(prefix, 0) == 0; }

// Text centred on a point in a format; nothing when the format is missing.
void CentredText(ID2D1DeviceContext* dc, const std::wstring& text, IDWriteTextFormat* format,
                 float cx, float cy, const D2D1_COLOR_F& colour) {
  if (!format || text.empty()) return;
  D2D1_SIZE_F sz = Gfx::Get().MeasureText(text, format);
  // The corner is floored to whole coordinates, so the text can sit up to one unit left of or
  // above the true centre: a width of 25 around 100 starts at 87, not 87.5.
  DrawTextColored(dc, text, format, std::floor(cx - sz.width / 2), std::floor(cy - sz.height / 2),
                  colour);
}

ComPtr<ID2D1StrokeStyle> RoundStroke() {
  ComPtr<ID2D1StrokeStyle> style;
  Gfx& g = Gfx::Get();
  if (!g.d2dFactory) return style;
  D2D1_STROKE_STYLE_PROPERTIES p = D2D1::StrokeStyleProperties(
      D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND, 10.f,
      D2D1_DASH_STYLE_SOLID, 0.f);
  g.d2dFactory->CreateStrokeStyle(&p, nullptr, 0, style.GetAddressOf());
  return style;
}

// The card picture's device bitmap, made again on a new graphics generation.
ID2D1Bitmap1* CardBitmap(ID2D1DeviceContext* dc, NotchCard& card) {
  const auto& img = card.toast.image;
  // A picture counts only with positive sides and at least width x height elements, 4096 for 64 x
  // 64; otherwise PaintIcon falls back to the application's icon.
  if (!img || img->width <= 0 || img->height <= 0 ||
      img->pixels.size() < static_cast<size_t>(img->width) * img->height)
    return nullptr;
  uint32_t gen = static_cast<uint32_t>(Gfx::Get().generation);
  // A device bitmap belongs to the device that made it, so one from an earlier generation must be
  // dropped and uploaded again rather than drawn.
  if (card.bitmap && card.bitmapGeneration == gen) return card.bitmap.Get();
  card.bitmap.Reset();
  D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_NONE,
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
  if (FAILED(dc->CreateBitmap(D2D1::SizeU(img->width, img->height), img->pixels.data(),
                              static_cast<UINT32>(img->width) * 4, &props,
                              card.bitmap.GetAddressOf()))) {
    card.bitmap.Reset();
    return nullptr;
  }
  card.bitmapGeneration = gen;
  return card.bitmap.Get();
}

// Tries four looks in order of preference: the toast's picture with the application's icon as a
// badge, the icon alone, a red tile for ids starting with notch:gmail, and a pale tile with the
// name's first letter.
void PaintIcon(ID2D1DeviceContext* dc, NotchCard& card, const std::wstring& appName, float x,
               float top, float o, const CardsScene& scene) {
  Gfx& g = Gfx::Get();
  const float s = scene.scale;
  D2D1_RECT_F box = D2D1::RectF(x + 16 * s, top + 16 * s, x + 56 * s, top + 56 * s);
  ID2D1Bitmap* appIcon = nullptr;
  std::wstring path = AppIconPath(card.toast.appId);
  if (!path.empty()) {
    // Asks for the icon at its size on screen, 40 x s rounded: 50 at scale 1.25. The badge draws
    // this same bitmap at half that size.
    int size = static_cast<int>(std::lround(40 * s));
    appIcon = scene.icon ? scene.icon(path, size) : IconCache::Get(path, size);
  }
  if (ID2D1Bitmap1* pic = CardBitmap(dc, card)) {
    ComPtr<ID2D1BitmapBrush> brush;
    if (SUCCEEDED(dc->CreateBitmapBrush(pic, brush.GetAddressOf()))) {
      D2D1_SIZE_F sz = pic->GetSize();
      // The scale must come before the translation, or the box's offset would be scaled too. Each
      // axis has its own factor, so at scale 1 an 80 x 160 picture gets 0.5 and 0.25 and fills the
      // box.
      brush->SetTransform(D2D1::Matrix3x2F::Scale((box.right - box.left) / sz.width,
                                                  (box.bottom - box.top) / sz.height) *
                          D2D1::Matrix3x2F::Translation(box.left, box.top));
      brush->SetOpacity(o);
      brush->SetInterpolationMode(D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
      if (card.toast.circleImage)
        dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F((box.left + box.right) / 2,
                                                    (box.top + box.bottom) / 2),
                                      20 * s, 20 * s),
                        brush.Get());
      else
        dc->FillRoundedRectangle(D2D1::RoundedRect(box, 10 * s, 10 * s), brush.Get());
    }
    if (appIcon) {
      // A 20 x s square pushed 6 x s past the box's lower right corner: at scale 1 it spans 42 to
      // 62 from the card's left and top edges.
      D2D1_RECT_F badge =
          D2D1::RectF(box.right + 6 * s - 20 * s, box.bottom + 6 * s - 20 * s, box.right + 6 * s,
                      box.bottom + 6 * s);
      if (ID2D1SolidColorBrush* b = g.Brush(D2D1_COLOR_F{0, 0, 0, o}))
        dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F((badge.left + badge.right) / 2,
                                                    (badge.top + badge.bottom) / 2),
                                      12 * s, 12 * s),
                        b);
      dc->DrawBitmap(appIcon, badge, o, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    return;
  }
  if (appIcon) {
    dc->DrawBitmap(appIcon, box, o, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    return;
  }
  float cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  if (Starts(card.toast.appId, L"notch:gmail")) {
    FillRoundRect(dc, box, 10 * s, D2D1_COLOR_F{234 / 255.f, 67 / 255.f, 53 / 255.f, o});
    // A layout in a missing family draws nothing at best and a box at worst: leave it out.
    if (g.FontExists(g.iconFont))
      CentredText(dc, L"\uE715", g.TextFormat(20 * s, 400, g.iconFont), cx, cy, White(1.f * o));
    return;
  }
  FillRoundRect(dc, box, 10 * s, White(0.14f * o));
  std::wstring letter = appName.empty() ? L"?" : std::wstring(1, static_cast<wchar_t>(std::towupper(appName[0])));
  CentredText(dc, letter, g.TextFormat(18 * s, 600), cx, cy, White(0.85f * o));
}

}  // namespace

void PaintGhostCards(ID2D1DeviceContext* dc, int count, const D2D1_RECT_F& shape,
                     float contentAlpha, float s) {
  for (const GhostCard& gc : GhostCards(count, shape, contentAlpha, s)) {
    FillRoundRect(dc, gc.rect, 24 * s, gc.fill);
    StrokeRoundRect(dc, gc.rect, 24 * s, gc.outline, 1);
  }
}

void PaintCards(ID2D1DeviceContext* dc, std::vector<NotchCard>& cards, const CardsScene& scene,
                std::vector<CardLayout>& cache, CardTextMeasurer& measurer,
                std::vector<CardHit>& hits) {
  int n = static_cast<int>(cards.size());
  // These returns come before the clip is pushed, so that each push has its pop. A stack faded
  // below 0.01 also records no hits.
  if (!dc || n == 0 || scene.contentAlpha < 0.01f) return;
  const float s = scene.scale;
  // An axis-aligned clip: geometric layer masks are not honoured everywhere,
  // and the drop's corners are outside the card's content anyway.
  D2D1_RECT_F clip = D2D1::RectF(scene.shape.left + 1, scene.shape.top + 1, scene.shape.right - 1,
                                 scene.shape.bottom - 1);
  if (clip.right <= clip.left || clip.bottom <= clip.top) return;
  dc->PushAxisAlignedClip(clip, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  for (const VisibleCard& v :
       VisibleCards(n, scene.cardPos, scene.windowWidth, scene.cardWidth, 40 * s,
                    scene.contentAlpha)) {
    NotchCard& card = cards[static_cast<size_t>(v.index)];
    std::wstring name =
        scene.appName ? scene.appName(card.toast.appId) : AppDisplayName(card.toast.appId);
    // The reference points into the cache vector, which the next call may change, so the layout is
    // used at once and not kept past this turn of the loop.
    const CardLayout& layout =
        CachedCardLayout(cache, card.toast, name, scene.cardWidth, s, measurer);
    PaintCard(dc, card, layout, v.x, scene.topMargin, v.opacity, v.main, scene, hits);
  }
  StackIndicator si = BuildStackIndicator(n, scene.cardPos, scene.windowWidth, scene.stackY,
                                          scene.contentAlpha, s);
  if (si.counter) {
    CentredText(dc, si.text, Gfx::Get().TextFormat(11 * s, 600), scene.windowWidth / 2, si.cy,
                White(si.alpha));
  } else {
    for (const StackDot& d : si.dots) {
      if (ID2D1SolidColorBrush* b = Gfx::Get().Brush(White(d.alpha)))
        dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F(d.cx, d.cy), d.radius, d.radius), b);
      // Pushed even when no brush was available, which keeps the later indices the same. A dot
      // carries no card id; its card index travels in arg.
      hits.push_back(CardHit{d.hit, 4, 0, d.index});
    }
  }
  dc->PopAxisAlignedClip();
}

// Layout positions are relative to the card, so x and top are added to each. The opacity o fades
// the icon, texts and buttons; the controls and their tip are drawn without it.
void PaintCard(ID2D1DeviceContext* dc, NotchCard& card, const CardLayout& L, float x, float top,
               float o, bool main, const CardsScene& scene, std::vector<CardHit>& hits) {
  Gfx& g = Gfx::Get();
  const float s = scene.scale;
  const float c = L.builtWidth;
  std::wstring name =
      scene.appName ? scene.appName(card.toast.appId) : AppDisplayName(card.toast.appId);
  PaintIcon(dc, card, name, x, top, o, scene);

  DrawCardLayout(dc, L.appNameText.layout.Get(), x + L.textX, top + L.appNameY, White(0.5f * o));
  DrawCardLayout(dc, L.titleText.layout.Get(), x + L.textX, top + L.titleY, White(0.96f * o));
  DrawCardLayout(dc, L.bodyText.layout.Get(), x + L.textX, top + L.bodyY, White(0.72f * o));

  // The list's size is the index the next push will get: with two hits recorded, the button being
  // drawn becomes hit 2 and lights up when hoverHit is 2. Call it before that push. Other cards
  // push nothing, so without the main test they could match another area's index.
  auto hovered = [&]() { return main && scene.hoverHit == static_cast<int>(hits.size()); };
  for (const CardButton& b : L.buttons) {
    D2D1_RECT_F r = D2D1::RectF(x + b.rect.left, top + b.rect.top, x + b.rect.right,
                                top + b.rect.bottom);
    bool hot = hovered();
    float radius = (r.bottom - r.top) / 2;
    if (hot && b.glyph == 4)
      FillRoundRect(dc, r, radius, D2D1_COLOR_F{1, 0.27f, 0.227f, 0.55f * o});
    else
      FillRoundRect(dc, r, radius, White((hot ? 0.24f : 0.12f) * o));
    if (b.glyph == 0) {
      CentredText(dc, b.label, g.TextFormat(12.5f * s, 600), (r.left + r.right) / 2,
                  (r.top + r.bottom) / 2, White(0.95f * o));
    } else {
      PaintActionIcon(dc, b.glyph, r, White(0.95f * o));
      if (hot && !b.label.empty()) {
        IDWriteTextFormat* f = g.TextFormat(11.5f * s, 400);
        D2D1_SIZE_F sz = f ? g.MeasureText(b.label, f) : D2D1::SizeF(0, 0);
        float bw = sz.width + 16 * s;
        // Centred over the button but kept 8 x s inside the card's left edge. At scale 1, a label
        // 15 high over a button at 100 gets a top of 71 and a bottom of 94, a gap of 6.
        float left = std::max(x + 8 * s, (r.left + r.right) / 2 - bw / 2);
        float btop = r.top - 14 * s - sz.height;
        D2D1_RECT_F bubble = D2D1::RectF(left, btop, left + bw, btop + sz.height + 8 * s);
        FillRoundRect(dc, bubble, 7 * s, D2D1_COLOR_F{0.157f, 0.157f, 0.173f, 0.98f * o});
        StrokeRoundRect(dc, bubble, 7 * s, White(0.2f * o), 1 * s);
        DrawTextColored(dc, b.label, f, left + 8 * s, btop + 4 * s, White(0.95f * o));
      }
    }
    if (main) hits.push_back(CardHit{r, 3, card.toast.id, b.action});
  }

  // The controls come after the buttons, so the buttons keep their indices whether the pointer is
  // inside or not.
  if (main && scene.pointerInside) {
    bool favourite = scene.isFavourite && scene.isFavourite(card.toast.appId);
    // Points into controls, so that vector must stay unchanged until the tip is drawn.
    const CardControl* tipFor = nullptr;
    std::vector<CardControl> controls = CardControls(x, top, c, s);
    for (const CardControl& k : controls) {
      bool hot = scene.hoverHit == static_cast<int>(hits.size());
      if (k.kind == 40) {
        if (ID2D1SolidColorBrush* br = g.Brush(White(hot ? 0.95f : 0.55f))) {
          // 0.7071 is the cosine of 45 degrees, which puts the slash's ends on the circle: radius
          // 8.5 gives 6.01 each way.
          float r = 8.5f * s, d = r * 0.70710678f;
          dc->DrawEllipse(D2D1::Ellipse(D2D1::Point2F(k.cx, k.cy), r, r), br, 1.5f * s);
          dc->DrawLine(D2D1::Point2F(k.cx - d, k.cy + d), D2D1::Point2F(k.cx + d, k.cy - d), br,
                       1.5f * s);
        }
      } else if (k.kind == 2) {
        // Without the symbol font the UI font still has both stars.
        std::wstring family = g.FontExists(L"Segoe UI Symbol") ? L"Segoe UI Symbol" : L"";
        D2D1_COLOR_F col = favourite ? D2D1_COLOR_F{1, 0.769f, 0.235f, 1}
                                     : White(hot ? 0.9f : 0.5f);
        CentredText(dc, favourite ? L"\u2605" : L"\u2606", g.TextFormat(15 * s, 400, family), k.cx,
                    k.cy, col);
      } else {
        if (ID2D1SolidColorBrush* br = g.Brush(White(hot ? 0.3f : 0.14f)))
          dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F(k.cx, k.cy), 10 * s, 10 * s), br);
        if (ID2D1SolidColorBrush* br = g.Brush(White(0.9f))) {
          float d = 3.2f * s;
          dc->DrawLine(D2D1::Point2F(k.cx - d, k.cy - d), D2D1::Point2F(k.cx + d, k.cy + d), br,
                       1.4f * s);
          dc->DrawLine(D2D1::Point2F(k.cx - d, k.cy + d), D2D1::Point2F(k.cx + d, k.cy - d), br,
                       1.4f * s);
        }
      }
      if (hot) tipFor = &k;
      hits.push_back(CardHit{k.hit, k.kind, card.toast.id, 0});
    }
    // Drawn after the loop so that no later control covers the tip.
    if (tipFor) CardTip(dc, tipFor->tip, tipFor->cx, tipFor->cy, x, c, 1.f, s);
  }

  // The body spans the whole card and overlaps its buttons and controls. Pushed last, it is
  // reached by an in-order search only when none of them matched.
  if (main)
    hits.push_back(CardHit{D2D1::RectF(x, top, x + c, top + L.cardHeight), 5, card.toast.id, 0});
}

void IconLine(const IconPen& pen, float gx0, float gy0, float gx1, float gy1) {
  if (!pen.dc || !pen.brush) return;
  pen.dc->DrawLine(IconPoint(gx0, gy0, pen.cx, pen.cy, pen.u),
                   IconPoint(gx1, gy1, pen.cx, pen.cy, pen.u), pen.brush, pen.width, pen.style);
}

// Strokes the points as one figure, so corners get the pen's line join and a translucent colour
// does not build up where segments meet, as it would with separate lines.
void IconPolyline(const IconPen& pen, const D2D1_POINT_2F* points, size_t count, bool closed) {
  Gfx& g = Gfx::Get();
  if (!pen.dc || !pen.brush || !g.d2dFactory || count < 2) return;
  ComPtr<ID2D1PathGeometry> path;
  ComPtr<ID2D1GeometrySink> sink;
  if (FAILED(g.d2dFactory->CreatePathGeometry(path.GetAddressOf())) ||
      FAILED(path->Open(sink.GetAddressOf())))
    return;
  sink->BeginFigure(points[0], D2D1_FIGURE_BEGIN_HOLLOW);
  for (size_t i = 1; i < count; ++i) sink->AddLine(points[i]);
  sink->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
  if (FAILED(sink->Close())) return;
  pen.dc->DrawGeometry(path.Get(), pen.brush, pen.width, pen.style);
}

void PaintActionIcon(ID2D1DeviceContext* dc, int kind, const D2D1_RECT_F& rect,
                     const D2D1_COLOR_F& colour) {
  Gfx& g = Gfx::Get();
  if (!dc || kind < 1 || kind > 4) return;
  ID2D1SolidColorBrush* brush = g.Brush(colour);
  if (!brush) return;
  ComPtr<ID2D1StrokeStyle> style = RoundStroke();
  IconPen pen;
  pen.dc = dc;
  pen.brush = brush;
  // Dividing by 30 leaves 3 units free on each side of the 24-unit grid along the shorter
  // dimension. A button 45 high gives u = 1.5 and a pen 2.85 wide.
  pen.u = std::min(rect.right - rect.left, rect.bottom - rect.top) / 30;
  pen.width = 1.9f * pen.u;
  pen.style = style.Get();
  pen.cx = (rect.left + rect.right) / 2;
  pen.cy = (rect.top + rect.bottom) / 2;
  auto P = [&](float gx, float gy) { return IconPoint(gx, gy, pen.cx, pen.cy, pen.u); };
  switch (kind) {
    case 1: {
      IconLine(pen, 10, 6.5f, 4.5f, 11.5f);
      IconLine(pen, 4.5f, 11.5f, 10, 16.5f);
      // The tail: straight, then a quadratic curve down to (19.5, 17.5)
      // through the control point (19.5, 11.5), flattened into short lines
      // (some Direct2D implementations draw quadratic segments wrongly).
      D2D1_POINT_2F tail[2 + 12];
      size_t n = 0;
      tail[n++] = P(4.5f, 11.5f);
      tail[n++] = P(14, 11.5f);
      for (int i = 1; i <= 12; ++i) {
        // The weights of the start, control and end points, which add up to 1. At t = 0.5 they are
        // 0.25, 0.5 and 0.25 and give (18.125, 13). Starting at i = 1 avoids repeating the point
        // (14, 11.5).
        float t = static_cast<float>(i) / 12, a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
        tail[n++] = P(a * 14 + b * 19.5f + c * 19.5f, a * 11.5f + b * 11.5f + c * 17.5f);
      }
      IconPolyline(pen, tail, n, false);
      break;
    }
    case 2: {
      D2D1_POINT_2F tick[] = {P(5, 12.5f), P(10, 17.5f), P(19.5f, 7)};
      IconPolyline(pen, tick, 3, false);
      break;
    }
    case 3: {
      D2D1_POINT_2F lid[] = {P(4, 5.5f), P(20, 5.5f), P(20, 9.5f), P(4, 9.5f)};
      D2D1_POINT_2F box[] = {P(5.5f, 9.5f), P(5.5f, 18.5f), P(18.5f, 18.5f), P(18.5f, 9.5f)};
      // The lid is closed and the box left open, because the lid's lower edge at 9.5 already forms
      // the box's top.
      IconPolyline(pen, lid, 4, true);
      IconPolyline(pen, box, 4, false);
      IconLine(pen, 10, 13.5f, 14, 13.5f);
      break;
    }
    case 4: {
      IconLine(pen, 4.5f, 7, 19.5f, 7);
      D2D1_POINT_2F handle[] = {P(9, 7), P(9, 4.5f), P(15, 4.5f), P(15, 7)};
      // The can narrows from 11 units at the top to 9 at the bottom; its open top and both ends of
      // the handle rest on the line at 7.
      D2D1_POINT_2F can[] = {P(6.5f, 7), P(7.5f, 19.5f), P(16.5f, 19.5f), P(17.5f, 7)};
      IconPolyline(pen, handle, 4, false);
      IconPolyline(pen, can, 4, false);
      IconLine(pen, 10.5f, 10.5f, 10.5f, 16);
      IconLine(pen, 13.5f, 10.5f, 13.5f, 16);
      break;
    }
  }
}

void DrawCardLayout(ID2D1DeviceContext* dc, IDWriteTextLayout* layout, float x, float y,
                    const D2D1_COLOR_F& colour) {
  if (!dc || !layout) return;
  // Colour fonts are enabled so that emoji keep their own colours instead of taking the brush's.
  if (ID2D1SolidColorBrush* b = Gfx::Get().Brush(colour))
    dc->DrawTextLayout(D2D1::Point2F(std::floor(x), std::floor(y)), layout, b,
                       D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT);
}

void CardTip(ID2D1DeviceContext* dc, const std::wstring& text, float anchorX, float anchorY,
             float cardLeft, float cardWidth, float opacity, float s) {
  Gfx& g = Gfx::Get();
  IDWriteTextFormat* f = g.TextFormat(11.5f * s, 400);
  if (!dc || !f || text.empty()) return;
  D2D1_SIZE_F sz = g.MeasureText(text, f);
  D2D1_RECT_F box = CardTipBox(sz.width, sz.height, anchorX, anchorY, cardLeft, cardWidth, s);
  FillRoundRect(dc, box, 7 * s, D2D1_COLOR_F{40 / 255.f, 40 / 255.f, 44 / 255.f, 0.98f * opacity});
  StrokeRoundRect(dc, box, 7 * s, White(0.2f * opacity), 1 * s);
  DrawTextColored(dc, text, f, box.left + 8 * s, box.top + 4 * s, White(0.95f * opacity));
}
