/*
 * Turns mouse and key messages into a picked rectangle and draws the picker from the same state.
 * The layout functions at the top are plain arithmetic on their arguments; the window code feeds
 * them its fields. WndProc writes pointer, anchor, corner, held and selectionShown in window
 * pixels and sets dirty, and Paint only reads them. Screen coordinates appear again only when the
 * button is released and PickedRect adds the monitor's origin. Device bitmaps are built inside
 * Paint when they are missing, so they can be dropped at any time. A frozen image has to be set
 * before Show, which otherwise takes its own grab.
 */
#include "capture/region_picker.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/util.h"
#include "gfx/gfx.h"

namespace PickerLayout {

D2D1_POINT_2F LoupeCentre(const LoupeInput& in) {
  const float r = static_cast<float>(kLoupeRadius);
  const float s = in.s;
  const float W = in.width, H = in.height;
  const float px = static_cast<float>(in.pointer.x), py = static_cast<float>(in.pointer.y);
  float dx = 1, dy = 1;
  if (in.held) {
    dx = in.corner.x < in.anchor.x ? -1.f : 1.f;
    dy = in.corner.y < in.anchor.y ? -1.f : 1.f;
  }
  // The offset reaches from the pointer to the circle's centre, so the circle's box starts 26 x s
  // from the pointer on both axes. With s = 1 it is 119: a pointer at x = 1900 in a 1920 wide
  // window gives cx = 2019, which overruns the right edge, so cx flips to 1781.
  const float o = 26 * s + r;
  float cx = px + dx * o;
  if (cx + r > W - 4 * s || cx - r < 4 * s) cx = px - dx * o;
  float cy = py + dy * o;
  if (cy + r + 26 * s > H - 4 * s || cy - r < 4 * s) cy = py - dy * o;
  // The flip alone can still leave the circle outside when neither side has room, hence this last
  // bound. std::clamp would be undefined for a window narrower than 2 x r + 8 x s, where the lower
  // bound passes the upper one; this form still gives a defined value.
  cx = cx < r + 4 * s ? r + 4 * s : std::min(cx, W - r - 4 * s);
  cy = cy < r + 4 * s ? r + 4 * s : std::min(cy, H - r - 26 * s - 4 * s);
  return D2D1::Point2F(cx, cy);
}

// The label's box is textHeight + 6 x s high, so placed above it ends 4 x s short of the
// selection. With s = 1 and text 16 high, a top of 100 gives 74, while a top of 20 fails the test
// against 30 and gives 26, inside the selection.
float SizeLabelTop(float selectionTop, float textHeight, float s) {
  return selectionTop > textHeight + 14 * s ? selectionTop - textHeight - 10 * s
                                            : selectionTop + 6 * s;
}

// The drag may run in any direction, so the corners are sorted first. Anchor (300, 200) and corner
// (100, 260) give a 200 x 60 rectangle; on a monitor whose origin is (-1920, 0) it becomes x -1820
// to -1620. A side of exactly kMinPick is accepted.
std::optional<RECT> PickedRect(POINT anchor, POINT corner, POINT monitorOrigin) {
  RECT r{std::min(anchor.x, corner.x), std::min(anchor.y, corner.y),
         std::max(anchor.x, corner.x), std::max(anchor.y, corner.y)};
  if (r.right - r.left < kMinPick || r.bottom - r.top < kMinPick) return std::nullopt;
  OffsetRect(&r, monitorOrigin.x, monitorOrigin.y);
  return r;
}

std::wstring SizeLabel(int width, int height) {
  return FormatW(L"%d \u00D7 %d", width, height);
}

// The pixel is read as an integer with red in bits 16 to 23 and blue lowest: 0xFF0A84FF prints as
// #0A84FF, its top byte left out.
std::wstring PixelLabel(int x, int y, uint32_t pixel) {
  return FormatW(L"%d, %d   #%02X%02X%02X", x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF,
                 pixel & 0xFF);
}

}  // namespace PickerLayout

namespace {

using Microsoft::WRL::ComPtr;
using namespace PickerLayout;

const wchar_t kClass[] = L"Notch.RegionPicker";
// The loupe's cells outside the image.
constexpr uint32_t kDarkCell = 0xFF141416;

// Guards every later index into pixels. The cast to size_t makes the product 64 bits wide on a
// 64-bit build instead of overflowing int.
bool HasPixels(const Capture::Image* image) {
  return image && image->width > 0 && image->height > 0 &&
         image->pixels.size() >= static_cast<size_t>(image->width) * image->height;
}

D2D1_COLOR_F Rgba(float r, float g, float b, float a) { return D2D1_COLOR_F{r, g, b, a}; }

D2D1_COLOR_F PixelColour(uint32_t pixel) {
  return Rgba(((pixel >> 16) & 0xFF) / 255.f, ((pixel >> 8) & 0xFF) / 255.f, (pixel & 0xFF) / 255.f,
              1.f);
}

void FillArea(ID2D1DeviceContext* dc, float l, float t, float r, float b, const D2D1_COLOR_F& c) {
  if (ID2D1SolidColorBrush* brush = Gfx::Get().Brush(c)) dc->FillRectangle(D2D1::RectF(l, t, r, b), brush);
}

void Line(ID2D1DeviceContext* dc, float x0, float y0, float x1, float y1, const D2D1_COLOR_F& c,
          float width) {
  if (ID2D1SolidColorBrush* brush = Gfx::Get().Brush(c))
    dc->DrawLine(D2D1::Point2F(x0, y0), D2D1::Point2F(x1, y1), brush, width);
}

void Frame(ID2D1DeviceContext* dc, const D2D1_RECT_F& r, const D2D1_COLOR_F& c, float width) {
  if (ID2D1SolidColorBrush* brush = Gfx::Get().Brush(c)) dc->DrawRectangle(r, brush, width);
}

// The coordinates are read as signed values because a captured mouse reports positions left of or
// above the window as negative. The inner max keeps the upper bound from falling below 0, which
// std::clamp does not allow.
POINT Clamped(LPARAM lParam, int maxX, int maxY) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  p.x = std::clamp<LONG>(p.x, 0, std::max(0, maxX));
  p.y = std::clamp<LONG>(p.y, 0, std::max(0, maxY));
  return p;
}

}  // namespace

RegionPicker::RegionPicker() = default;

RegionPicker::~RegionPicker() {
  // The bitmaps, both images, the hints and the callbacks go first; the base
  // then releases the surface and destroys the window.
  cells.Reset();
  bitmap.Reset();
  bitmapContext.Reset();
  frozen.reset();
  ownImage.reset();
  title.clear();
  subtitle.clear();
  onPick = nullptr;
  onCancel = nullptr;
}

bool RegionPicker::Show(const RECT& monitorRect) {
  monitor = monitorRect;
  const int w = monitor.right - monitor.left, h = monitor.bottom - monitor.top;
  // The grab comes before Create, so the picker's own window cannot be in it. When it fails there
  // is still a usable picker, only without the loupe.
  if (!HasPixels(frozen.get())) {
    auto own = std::make_shared<Capture::Image>();
    if (Capture::Grab(monitor, false, *own)) ownImage = std::move(own);
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  // Without this the first frame would draw the loupe at a stale position until the mouse moves. A
  // cursor on another monitor is brought to the nearest edge of this one.
  pointer = POINT{std::clamp<LONG>(cursor.x - monitor.left, 0, std::max(0, w - 1)),
                  std::clamp<LONG>(cursor.y - monitor.top, 0, std::max(0, h - 1))};
  if (!Create(kClass, L"", WS_POPUP, WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
              monitor.left, monitor.top, w, h))
    return false;
  width = std::max(1, w);
  height = std::max(1, h);
  ShowWindow(hwnd, SW_SHOW);
  // Esc arrives as WM_KEYDOWN, which goes only to the window with the keyboard focus.
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
  dirty = true;
  return true;
}

// The pointer is borrowed from one of the two shared images, so it is good only while that member
// is not replaced.
const Capture::Image* RegionPicker::CurrentImage() const {
  if (HasPixels(frozen.get())) return frozen.get();
  if (HasPixels(ownImage.get())) return ownImage.get();
  return nullptr;
}

void RegionPicker::PostPick(const RECT& r) {
  // The posted lambda holds copies of the callback and the rectangle and never this, so it can
  // still run after the picker is gone.
  auto fn = onPick;
  PostToUi([fn, r] {
    if (fn) fn(r);
  });
}

void RegionPicker::PostCancel() {
  auto fn = onCancel;
  PostToUi([fn] {
    if (fn) fn();
  });
}

LRESULT RegionPicker::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_CROSS));
      // TRUE ends the handling of the message, so the default processing cannot put the class
      // cursor back.
      return TRUE;
    case WM_MOUSEACTIVATE:
      // The click that activates the window is also delivered, so the same press can begin the
      // drag.
      return MA_ACTIVATE;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) PostCancel();
      return 0;
    case WM_RBUTTONUP:
      PostCancel();
      return 0;
    case WM_LBUTTONDOWN: {
      // With the mouse captured, moves and the release still arrive when the pointer leaves the
      // window; without it a drag ending outside would leave held set.
      SetCapture(hwnd);
      held = true;
      selectionShown = true;
      anchor = corner = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      dirty = true;
      return 0;
    }
    case WM_MOUSEMOVE:
      // The two limits differ on purpose of meaning: pointer names a pixel, corner names an edge.
      // In a 1920 wide window pointer stops at 1919, but corner may reach 1920, so a selection can
      // include the last column.
      pointer = Clamped(lParam, width - 1, height - 1);
      if (held) corner = Clamped(lParam, width, height);
      dirty = true;
      return 0;
    case WM_LBUTTONUP: {
      // A release without a press seen here, such as one begun before the window appeared, must
      // not pick anything.
      if (!held) return 0;
      held = false;
      ReleaseCapture();
      // The corner is the one from the last mouse move; the release's own position is not read. A
      // selection that is too small is hidden and the picker stays open for another try, while a
      // good one stays drawn until the owner acts.
      if (std::optional<RECT> r = PickedRect(anchor, corner, POINT{monitor.left, monitor.top})) {
        PostPick(*r);
      } else {
        selectionShown = false;
      }
      dirty = true;
      return 0;
    }
    default:
      return DefaultProc(msg, wParam, lParam);
  }
}

// Only device objects go; the images in memory stay, and the next Paint uploads them again.
void RegionPicker::ReleaseDeviceResources() {
  cells.Reset();
  bitmap.Reset();
  bitmapContext.Reset();
}

void RegionPicker::Paint(ID2D1DeviceContext* dc) {
  Gfx& g = Gfx::Get();
  const float s = this->s;
  const float W = static_cast<float>(width), H = static_cast<float>(height);

  const Capture::Image* image = CurrentImage();
  // A bitmap can be used only with the device resources it came from, so a new context means a new
  // upload. cells was made on the old context too and goes with it. If the upload fails, bitmap
  // stays null and the next Paint tries again.
  if (image && (!bitmap || bitmapContext.Get() != dc)) {
    bitmap.Reset();
    bitmapContext.Reset();
    cells.Reset();
    D2D1_BITMAP_PROPERTIES props = D2D1::BitmapProperties(
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), 96.f, 96.f);
    if (SUCCEEDED(dc->CreateBitmap(D2D1::SizeU(image->width, image->height), image->pixels.data(),
                                   static_cast<UINT32>(image->width) * 4, props,
                                   bitmap.GetAddressOf())))
      bitmapContext = dc;
    else
      bitmap.Reset();
  }
  // An own grab gets a bitmap as well but is not painted here; for it the bitmap only decides,
  // further down, whether the loupe is drawn.
  if (image && bitmap && image == frozen.get())
    dc->DrawBitmap(bitmap.Get(), D2D1::RectF(0, 0, W, H), 1.f,
                   D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);

  const D2D1_COLOR_F dim = Rgba(0, 0, 0, 0.42f);
  if (!selectionShown) {
    FillArea(dc, 0, 0, W, H, dim);
  } else {
    const float L = static_cast<float>(std::min(anchor.x, corner.x));
    const float T = static_cast<float>(std::min(anchor.y, corner.y));
    const float R = static_cast<float>(std::max(anchor.x, corner.x));
    const float B = static_cast<float>(std::max(anchor.y, corner.y));
    // Four strips that share edges but do not overlap: full width above and below, then left and
    // right between T and B. Any overlap would lay the translucent black down twice and show as a
    // darker patch.
    FillArea(dc, 0, 0, W, T, dim);
    FillArea(dc, 0, B, W, H, dim);
    FillArea(dc, 0, T, L, B, dim);
    FillArea(dc, R, T, W, B, dim);
    Frame(dc, D2D1::RectF(L, T, R, B), Rgba(1, 1, 1, 0.95f), 2 * s);

    const std::wstring text = SizeLabel(static_cast<int>(R - L), static_cast<int>(B - T));
    if (IDWriteTextFormat* format = g.TextFormat(12 * s, 600)) {
      const D2D1_SIZE_F m = g.MeasureText(text, format);
      const float y = SizeLabelTop(T, m.height, s);
      FillRoundRect(dc, D2D1::RectF(L, y, L + m.width + 14 * s, y + m.height + 6 * s), 6 * s,
                    Rgba(0, 0, 0, 0.75f));
      DrawTextColored(dc, text, format, L + 7 * s, y + 3 * s, Rgba(1, 1, 1, 0.95f));
    }
  }

  if (!held) {
    IDWriteTextFormat* big = g.TextFormat(18 * s, 600);
    IDWriteTextFormat* small = g.TextFormat(13 * s, 400);
    if (big && small) {
      const D2D1_SIZE_F m1 = g.MeasureText(title, big);
      const D2D1_SIZE_F m2 = g.MeasureText(subtitle, small);
      // The box is as wide as the wider line plus 24 x s on each side. Its extra height of 30 x s
      // is 12 above the title, 4 between the lines and 14 below, which is where the text offsets
      // 102 and 106 from a top of 90 come from.
      const float b = std::max(m1.width, m2.width) + 48 * s;
      FillRoundRect(dc,
                    D2D1::RectF((W - b) / 2, 90 * s, (W + b) / 2,
                                90 * s + m1.height + m2.height + 30 * s),
                    14 * s, Rgba(0, 0, 0, 0.78f));
      DrawTextColored(dc, title, big, (W - m1.width) / 2, 102 * s, Rgba(1, 1, 1, 0.97f));
      DrawTextColored(dc, subtitle, small, (W - m2.width) / 2, 106 * s + m1.height,
                      Rgba(1, 1, 1, 0.6f));
    }
  }

  // Comes last so that the loupe lies over the dim, the selection and the hint box.
  if (image && bitmap) DrawLoupe(dc, *image);
}

void RegionPicker::DrawLoupe(ID2D1DeviceContext* dc, const Capture::Image& image) {
  Gfx& g = Gfx::Get();
  const float s = this->s;
  const float r = static_cast<float>(kLoupeRadius);
  const float zoom = static_cast<float>(kLoupeZoom);
  const int half = kLoupeCells / 2;

  // The image's size need not match the window's, so the pointer is limited again here; the pixel
  // read for the label relies on these indices being inside the image.
  const int ix = std::clamp<int>(pointer.x, 0, image.width - 1);
  const int iy = std::clamp<int>(pointer.y, 0, image.height - 1);
  LoupeInput in;
  in.pointer = pointer;
  in.held = held;
  in.anchor = anchor;
  in.corner = corner;
  in.width = static_cast<float>(width);
  in.height = static_cast<float>(height);
  in.s = s;
  const D2D1_POINT_2F c = LoupeCentre(in);
  const float cx = c.x, cy = c.y;
  const float left = cx - r, top = cy - r;

  if (ID2D1SolidColorBrush* shadow = g.Brush(Rgba(0, 0, 0, 0.35f)))
    dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F(cx, cy + 3 * s), r + 4 * s, r + 4 * s), shadow);

  // The source square, dark where it leaves the image, filled into the
  // circle through a brush that blows each cell up to zoom x zoom pixels.
  std::vector<uint32_t> square(static_cast<size_t>(kLoupeCells) * kLoupeCells, kDarkCell);
  for (int y = 0; y < kLoupeCells; ++y) {
    // The pointer's pixel lands in the middle cell, number 15 of 0 to 30. With ix = 5 the columns
    // start at sx = -10, so the first ten cells of each row keep the dark fill.
    const int sy = iy - half + y;
    if (sy < 0 || sy >= image.height) continue;
    for (int x = 0; x < kLoupeCells; ++x) {
      const int sx = ix - half + x;
      if (sx < 0 || sx >= image.width) continue;
      square[static_cast<size_t>(y) * kLoupeCells + x] =
          image.pixels[static_cast<size_t>(sy) * image.width + sx] | 0xFF000000u;
    }
  }
  // The bitmap is made once and refilled on every paint, which spares an allocation for each mouse
  // move.
  if (!cells) {
    D2D1_BITMAP_PROPERTIES props = D2D1::BitmapProperties(
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), 96.f, 96.f);
    if (FAILED(dc->CreateBitmap(D2D1::SizeU(kLoupeCells, kLoupeCells), props, cells.GetAddressOf())))
      cells.Reset();
  }
  ComPtr<ID2D1BitmapBrush> brush;
  if (cells && SUCCEEDED(cells->CopyFromMemory(nullptr, square.data(), kLoupeCells * 4)) &&
      SUCCEEDED(dc->CreateBitmapBrush(
          cells.Get(),
          D2D1::BitmapBrushProperties(D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP,
                                      D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR),
          brush.GetAddressOf()))) {
    // Scale must come before the translation, or the offset would be multiplied by zoom too. The
    // 31 cells at 6 pixels make 186, exactly the circle's diameter, and the middle cell spans 90
    // to 96, centred on the radius of 93.
    brush->SetTransform(D2D1::Matrix3x2F::Scale(zoom, zoom) *
                        D2D1::Matrix3x2F::Translation(left, top));
    dc->FillEllipse(D2D1::Ellipse(c, r, r), brush.Get());
  } else if (ID2D1SolidColorBrush* dark = g.Brush(PixelColour(kDarkCell))) {
    dc->FillEllipse(D2D1::Ellipse(c, r, r), dark);
  }

  // Grid lines, each cut to the circle as a chord.
  const D2D1_COLOR_F grid = Rgba(0, 0, 0, 0.16f);
  for (int i = 1; i < kLoupeCells; ++i) {
    const float along = zoom * i;
    const float d = along - r;  // from the centre
    // Half the chord's length by Pythagoras. For i = 1 the line lies 87 from the centre, so it
    // reaches sqrt(8649 - 7569), about 33 pixels, to each side. The max keeps rounding from giving
    // sqrt a negative number.
    const float chord = std::sqrt(std::max(0.f, r * r - d * d));
    Line(dc, left + along, cy - chord, left + along, cy + chord, grid, 1);
    Line(dc, cx - chord, top + along, cx + chord, top + along, grid, 1);
  }

  // Cross hair from the circle's edge to a pixel short of the centre cell.
  struct Pass {
    float width;
    D2D1_COLOR_F colour;
  } passes[] = {{3, Rgba(0, 0, 0, 0.45f)}, {1, Rgba(10 / 255.f, 132 / 255.f, 1, 0.95f)}};
  // The wide dark pass goes first and the thin blue one on top, leaving a dark edge that keeps the
  // lines visible on any background.
  for (const Pass& p : passes) {
    Line(dc, cx, top, cx, cy - 4, p.colour, p.width);
    Line(dc, cx, cy + 4, cx, cy + r, p.colour, p.width);
    Line(dc, left, cy, cx - 4, cy, p.colour, p.width);
    Line(dc, cx + 4, cy, cx + r, cy, p.colour, p.width);
  }
  Frame(dc, D2D1::RectF(cx - 4, cy - 4, cx + 4, cy + 4), Rgba(0, 0, 0, 0.7f), 1);
  Frame(dc, D2D1::RectF(cx - 3, cy - 3, cx + 3, cy + 3), Rgba(1, 1, 1, 1), 1);

  if (ID2D1SolidColorBrush* ring = g.Brush(Rgba(1, 1, 1, 0.95f)))
    dc->DrawEllipse(D2D1::Ellipse(c, r, r), ring, 2 * s);

  const uint32_t pixel = image.pixels[static_cast<size_t>(iy) * image.width + ix];
  const std::wstring text = PixelLabel(ix, iy, pixel);
  IDWriteTextFormat* format = g.TextFormat(11.5f * s, 600);
  // Without a text format only the label is lost; the loupe itself is already drawn.
  if (!format) return;
  const D2D1_SIZE_F m = g.MeasureText(text, format);
  // The 38 x s beside the text are 10 of margin, the 10 wide swatch, a gap of 8 and 10 of margin
  // on the right.
  const float h = (m.width + 38 * s) / 2;
  const D2D1_RECT_F box = D2D1::RectF(cx - h, cy + r + 8 * s, cx + h, cy + r + 16 * s + m.height);
  FillRoundRect(dc, box, 8 * s, Rgba(0, 0, 0, 0.8f));
  const float swatchTop = (box.top + box.bottom) / 2 - 5 * s;
  const D2D1_RECT_F swatch =
      D2D1::RectF(box.left + 10 * s, swatchTop, box.left + 20 * s, swatchTop + 10 * s);
  FillRoundRect(dc, swatch, 2 * s, PixelColour(pixel));
  StrokeRoundRect(dc, swatch, 2 * s, Rgba(1, 1, 1, 0.5f), 1);
  DrawTextColored(dc, text, format, swatch.right + 8 * s, box.top + 4 * s, Rgba(1, 1, 1, 0.95f));
}
