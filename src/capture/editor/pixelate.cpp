// Pixelation and the screenshot's bitmaps. A pixelation reads its own
// rectangle of the screenshot through a WIC source over the image's rows
// (no copy of the whole image), clipped and scaled down with Fant's filter,
// then drawn back with nearest-neighbour blocks.
#include <wincodec.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "capture/editor/annotation_draw.h"
#include "base/owners.h"
#include "gfx/toast_image.h"

using Microsoft::WRL::ComPtr;

namespace {

// A WIC bitmap source over a ToastImage's rows, read in place.
class ImageRowsSource : public IWICBitmapSource {
 public:
  explicit ImageRowsSource(const ToastImage& img) : img_(img) {}
  virtual ~ImageRowsSource() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IWICBitmapSource)) {
      *out = static_cast<IWICBitmapSource*>(this);
      // The caller receives a reference of its own and must release it.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because refs_ no longer exists after delete this.
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  HRESULT STDMETHODCALLTYPE GetSize(UINT* w, UINT* h) override {
    if (!w || !h) return E_INVALIDARG;
    *w = static_cast<UINT>(img_.width);
    *h = static_cast<UINT>(img_.height);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* f) override {
    // Has to agree with the premultiplied BGRA layout of the pixels, since CopyPixels hands the
    // bytes over unconverted.
    if (!f) return E_INVALIDARG;
    *f = GUID_WICPixelFormat32bppPBGRA;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetResolution(double* x, double* y) override {
    if (!x || !y) return E_INVALIDARG;
    *x = *y = 96.0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override { return WINCODEC_ERR_PALETTEUNAVAILABLE; }
  // Copies the requested rectangle row by row into the caller's buffer; a null rectangle means the
  // whole image. A rectangle reaching outside the image is refused rather than clipped.
  HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rc, UINT stride, UINT size, BYTE* buf) override {
    WICRect full{0, 0, img_.width, img_.height};
    const WICRect r = rc ? *rc : full;
    if (!buf || r.X < 0 || r.Y < 0 || r.Width < 0 || r.Height < 0 || r.X + r.Width > img_.width ||
        r.Y + r.Height > img_.height)
      return E_INVALIDARG;
    const UINT rowBytes = static_cast<UINT>(r.Width) * 4;
    // The last row needs only its pixels, not a full stride: 10 x 3 pixels with a stride of 64
    // need 64 * 2 + 40 = 168 bytes. The product is made in 64 bits so it cannot wrap.
    if (stride < rowBytes || (r.Height > 0 && static_cast<uint64_t>(stride) * (r.Height - 1) + rowBytes > size))
      return E_INVALIDARG;
    for (int y = 0; y < r.Height; ++y)
      std::memcpy(buf + static_cast<size_t>(y) * stride,
                  img_.pixels.data() + static_cast<size_t>(r.Y + y) * img_.width + r.X, rowBytes);
    return S_OK;
  }

 private:
  // Held by reference, not copied, so the image must outlive this source and everything in WIC
  // that still reads through it.
  const ToastImage& img_;
  // Starts at 1 for whoever creates the object; DrawPixelation passes that reference to AdoptCom
  // without adding another.
  std::atomic<ULONG> refs_{1};
};

// The process's WIC factory for pixelations: made on first use, never
// released (it would outlive COM at exit); null when it cannot be made.
IWICImagingFactory* PixelateFactory() {
  // The initialiser runs once even if several threads arrive together. COM must be initialised on
  // the thread that gets here first, and a null result is kept as well, without another attempt.
  static IWICImagingFactory* factory = [] {
    IWICImagingFactory* f = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&f))))
      return static_cast<IWICImagingFactory*>(nullptr);
    return f;
  }();
  return factory;
}

}  // namespace

// Splits an image into tiles no larger than maxSide, left to right and then down. A 5000 x 3000
// image with a limit of 4096 gives one tile 4096 wide and one 904 wide, both 3000 high. An image
// without area gives no tiles.
std::vector<TileRect> ScreenshotTiles(int width, int height, int maxSide) {
  std::vector<TileRect> tiles;
  if (width <= 0 || height <= 0) return tiles;
  // A step of zero would keep the loops below from ever ending.
  maxSide = std::max(1, maxSide);
  for (int y = 0; y < height; y += maxSide)
    for (int x = 0; x < width; x += maxSide)
      tiles.push_back({x, y, std::min(maxSide, width - x), std::min(maxSide, height - y)});
  return tiles;
}

ComPtr<ID2D1Bitmap> BitmapFromImage(ID2D1RenderTarget* rt, const ToastImage& img, int x, int y, int w, int h) {
  // A negative width or height means the rest of the image from x or y.
  if (w < 0) w = img.width - x;
  if (h < 0) h = img.height - y;
  if (!rt || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > img.width || y + h > img.height ||
      img.pixels.size() < static_cast<size_t>(img.width) * img.height)
    return nullptr;
  D2D1_BITMAP_PROPERTIES props =
      D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  ComPtr<ID2D1Bitmap> bmp;
  // The pitch is that of the full image row, not of the tile, so each tile row starts right below
  // the previous one. Direct2D copies the pixels, so img may go away afterwards.
  if (FAILED(rt->CreateBitmap(D2D1::SizeU(static_cast<UINT32>(w), static_cast<UINT32>(h)),
                              img.pixels.data() + static_cast<size_t>(y) * img.width + x,
                              static_cast<UINT32>(img.width) * 4, props, &bmp)))
    return nullptr;
  return bmp;
}

// Rounds the rectangle outwards to whole pixels, clips it to the image and divides it into blocks.
// Corners may come in any order. It returns false, leaving out untouched, when fewer than 2 pixels
// remain on a side.
bool PixelateLayout(const ShotRect& b, int iw, int ih, float size, PixelateGrid& out) {
  int left = std::max(0, static_cast<int>(std::floor(std::min(b.left, b.right))));
  int top = std::max(0, static_cast<int>(std::floor(std::min(b.top, b.bottom))));
  int right = std::min(iw, static_cast<int>(std::ceil(std::max(b.left, b.right))));
  int bottom = std::min(ih, static_cast<int>(std::ceil(std::max(b.top, b.bottom))));
  if (right - left < 2 || bottom - top < 2) return false;
  float block = std::max(2.f, size);
  // The block count is rounded and the blocks then stretch to fill the rectangle: 100 pixels at
  // size 12 give 8 columns of 12.5 pixels. A side much shorter than a block still gets one.
  out = {left, top, right, bottom,
         std::max(1, static_cast<int>(std::lround((right - left) / block))),
         std::max(1, static_cast<int>(std::lround((bottom - top) / block)))};
  return true;
}

// Draws in image coordinates and relies on the transform the caller has set, as Paint does. When
// any step fails it returns without drawing.
void DrawPixelation(ID2D1RenderTarget* rt, const ToastImage& image, const ShotRect& bounds, float size) {
  PixelateGrid g;
  if (!rt || !PixelateLayout(bounds, image.width, image.height, size, g)) return;
  // ImageRowsSource checks rectangles against width and height only, so the length of the buffer
  // has to be checked here.
  if (image.pixels.size() < static_cast<size_t>(image.width) * image.height) return;
  IWICImagingFactory* factory = PixelateFactory();
  if (!factory) return;
  ComPtr<IWICBitmapSource> source = AdoptCom<IWICBitmapSource>(new ImageRowsSource(image));
  ComPtr<IWICBitmapClipper> clipper;
  // The clipper limits reading to the pixels under the rectangle, so colours from outside it do
  // not mix into the edge blocks.
  WICRect rc{g.left, g.top, g.right - g.left, g.bottom - g.top};
  if (FAILED(factory->CreateBitmapClipper(&clipper)) || FAILED(clipper->Initialize(source.Get(), &rc))) return;
  ComPtr<IWICBitmapScaler> scaler;
  if (FAILED(factory->CreateBitmapScaler(&scaler)) ||
      FAILED(scaler->Initialize(clipper.Get(), static_cast<UINT>(g.columns), static_cast<UINT>(g.rows),
                                WICBitmapInterpolationModeFant)))
    return;
  std::vector<uint32_t> blocks(static_cast<size_t>(g.columns) * g.rows);
  // Runs the whole chain: the scaler asks the clipper, which asks ImageRowsSource, and one
  // averaged pixel per block arrives in blocks.
  if (FAILED(scaler->CopyPixels(nullptr, static_cast<UINT>(g.columns) * 4, static_cast<UINT>(blocks.size() * 4),
                                reinterpret_cast<BYTE*>(blocks.data()))))
    return;
  // Wrapped as an image of columns x rows so that BitmapFromImage can upload it like a piece of
  // the screenshot.
  ToastImage small;
  small.width = g.columns;
  small.height = g.rows;
  small.pixels = std::move(blocks);
  ComPtr<ID2D1Bitmap> bmp = BitmapFromImage(rt, small);
  if (!bmp) return;
  rt->DrawBitmap(bmp.Get(),
                 D2D1::RectF(static_cast<float>(g.left), static_cast<float>(g.top), static_cast<float>(g.right),
                             static_cast<float>(g.bottom)),
                 1.f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
}
