// The full-monitor window in which the user drags out the rectangle of an
// area screenshot, a scrolling screenshot or a screen recording. It dims the
// screen outside the selection, labels the selection's size, shows a box with
// two hint lines and a round magnifier (the loupe) beside the pointer with the
// pixel's position and colour. The caller owns the picker and destroys it;
// the picker never destroys itself, and both callbacks arrive through
// PostToUi, after the window message that caused them, so a callback may
// destroy the picker. UI thread only.
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/capture.h"
#include "gfx/surface.h"

namespace PickerLayout {

// The loupe: a circle of this radius in pixels (not scaled with the DPI)
// showing kLoupeCells x kLoupeCells source pixels, each kLoupeZoom pixels wide.
constexpr int kLoupeRadius = 93;
constexpr int kLoupeZoom = 6;
constexpr int kLoupeCells = 31;
// A selection narrower or lower than this is dropped.
constexpr int kMinPick = 40;

// Where the loupe's centre goes: beside the pointer on the side the drag
// runs to (down and right when no drag is held), flipped to the other side
// near an edge of the W x H window, then kept 4 x s inside it (26 x s more at
// the bottom, where its label hangs).
struct LoupeInput {
  POINT pointer{};
  bool held = false;
  POINT anchor{};
  POINT corner{};
  float width = 0;
  float height = 0;
  float s = 1;
};
D2D1_POINT_2F LoupeCentre(const LoupeInput& in);

// The top of the size label: above the selection's top edge when it fits
// there, else just inside it.
float SizeLabelTop(float selectionTop, float textHeight, float s);

// The selection between anchor and corner (window pixels) in screen
// coordinates (shifted by the monitor's top-left corner); none when it is
// narrower or lower than kMinPick.
std::optional<RECT> PickedRect(POINT anchor, POINT corner, POINT monitorOrigin);

// "W × H".
std::wstring SizeLabel(int width, int height);
// "X, Y   #RRGGBB" for a B, G, R, A pixel.
std::wstring PixelLabel(int x, int y, uint32_t pixel);

}  // namespace PickerLayout

class RegionPicker : public SurfaceWindow {
 public:
  RegionPicker();
  ~RegionPicker() override;

  // Covers the monitor (screen coordinates) with the picker; without a
  // frozen image it first grabs the monitor for the loupe. False when the
  // window cannot be made (the caller then drops the picker).
  bool Show(const RECT& monitorRect);

  void Paint(ID2D1DeviceContext* dc) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void ReleaseDeviceResources() override;

  std::function<void(const RECT&)> onPick;  // the selection, screen coordinates
  std::function<void()> onCancel;           // Esc or a right click
  std::wstring title = L"Arrastra para elegir el área que se desplaza";
  std::wstring subtitle = L"Se desplazará sola con la rueda del mouse · Esc cancela";
  // The monitor as it was when the capture started; drawn under the dim.
  // Set before Show; may stay empty.
  std::shared_ptr<const Capture::Image> frozen;
  RECT monitor{};
  POINT pointer{};  // window pixels, clamped to the window
  // Our own grab of the monitor, made only without a frozen image; it feeds
  // the loupe and is never drawn (the live screen shows through).
  std::shared_ptr<Capture::Image> ownImage;
  bool held = false;
  POINT anchor{};
  POINT corner{};
  bool selectionShown = false;
  // The image as a device bitmap, with the context it was made for.
  Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
  Microsoft::WRL::ComPtr<ID2D1DeviceContext> bitmapContext;

 private:
  // The frozen image when it has pixels, else the own one, else null.
  const Capture::Image* CurrentImage() const;
  void DrawLoupe(ID2D1DeviceContext* dc, const Capture::Image& image);
  void PostPick(const RECT& r);
  void PostCancel();

  // The loupe's source cells, drawn through a bitmap brush: Wine ignores a
  // layer's geometric mask, so the circle is filled rather than clipped.
  Microsoft::WRL::ComPtr<ID2D1Bitmap> cells;
};
