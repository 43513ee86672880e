// Drawing the notch's cards: the ghost cards behind the drop, the visible
// cards of the stack with their icon, texts, buttons and controls, the stack
// indicator, and the small shared pieces (line icons, a prepared text, the
// tip under a hovered control). Painting also records the clickable areas
// the window's input searches, in order.
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <dwrite.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "notch/window/card_layout.h"
#include "notch/queue/card_queue.h"

// One clickable area recorded by a paint.
struct CardHit {
  D2D1_RECT_F rect{};
  int kind = 0;         // 1 close, 2 favourite, 3 button, 4 stack dot, 5 body, 40 block
  uint64_t value = 0;   // the card id
  int32_t arg = 0;      // the action index, the dot's card index
};

// Everything a paint of the cards reads.
struct CardsScene {
  float windowWidth = 0;
  D2D1_RECT_F shape{};        // the drop rectangle
  float scale = 1;
  float cardWidth = 400;      // NotchWidth x scale
  float topMargin = 8;        // NotchTopMargin x scale
  float stackY = 0;           // the indicator's centre line
  float cardPos = 0;          // the stack position (animated)
  float contentAlpha = 1;
  int hoverHit = -1;          // index into the hit list, -1 none
  bool pointerInside = false;
  std::function<bool(const std::wstring& appId)> isFavourite;
  std::function<std::wstring(const std::wstring& appId)> appName;  // default AppDisplayName
  // The app icon at a size; default IconCache::Get. Borrowed.
  std::function<ID2D1Bitmap*(const std::wstring& path, int size)> icon;
};

void PaintGhostCards(ID2D1DeviceContext* dc, int count, const D2D1_RECT_F& shape,
                     float contentAlpha, float s);
// The visible cards and the stack indicator, clipped to the drop inset by 1.
void PaintCards(ID2D1DeviceContext* dc, std::vector<NotchCard>& cards, const CardsScene& scene,
                std::vector<CardLayout>& layoutCache, CardTextMeasurer& measurer,
                std::vector<CardHit>& hits);
// One card at (x, top) with opacity o; only the main card adds hits.
void PaintCard(ID2D1DeviceContext* dc, NotchCard& card, const CardLayout& layout, float x,
               float top, float o, bool main, const CardsScene& scene, std::vector<CardHit>& hits);

// The pen of a line icon: where the grid sits and how it is stroked.
struct IconPen {
  ID2D1DeviceContext* dc = nullptr;
  ID2D1Brush* brush = nullptr;
  float width = 1;
  ID2D1StrokeStyle* style = nullptr;
  float cx = 0, cy = 0, u = 1;
};
void IconLine(const IconPen& pen, float gx0, float gy0, float gx1, float gy1);
// Points already mapped to window pixels; stroked, never filled.
void IconPolyline(const IconPen& pen, const D2D1_POINT_2F* points, size_t count, bool closed);
// Kinds 1 reply, 2 mark read, 3 archive, 4 delete, centred in the rectangle.
void PaintActionIcon(ID2D1DeviceContext* dc, int kind, const D2D1_RECT_F& rect,
                     const D2D1_COLOR_F& colour);
// A prepared layout at the floored origin; nothing for none.
void DrawCardLayout(ID2D1DeviceContext* dc, IDWriteTextLayout* layout, float x, float y,
                    const D2D1_COLOR_F& colour);
void CardTip(ID2D1DeviceContext* dc, const std::wstring& text, float anchorX, float anchorY,
             float cardLeft, float cardWidth, float opacity, float s);
