/*
 * Chooses how surfaces reach the screen and carries finished frames there. CreatePresenterDevice
 * settles the process-wide presenter kind on its first run, and CreateBacking then picks a backing
 * by that kind and the window's styles. A caller draws through the bitmap from CreateTarget, and
 * PresentBacking shows the result, either by a swap chain or by UpdateLayeredWindow. ReadPresented
 * hands back the pixels last shown, which WritePng can save. The state shared by all backings is
 * the four globals below and the devices in Gfx, so the devices must exist before a backing is
 * made.
 */
#include "gfx/presenter.h"

#include <d3d11.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>

#include "gfx/gfx.h"
#include "base/log.h"
#include "base/owners.h"
#include "gfx/surface.h"

using Microsoft::WRL::ComPtr;

namespace {

// None until CreatePresenterDevice first runs. After that it stays Composition or Layered for the
// life of the process, also when the devices are recreated.
PresenterKind g_kind = PresenterKind::None;
// Read by CreatePresenterDevice only, so it decides the kind only if set before the first device
// is made.
bool g_forceLayered = false;
// Matters to the swap-chain backings alone; LayeredBacking can read its last frame from its DIB or
// texture without an extra copy.
bool g_keepCopies = false;
// A failure code here makes one PresentBacking call fail; a success code means nothing is pending.
HRESULT g_failNext = S_OK;

// Direct2D accepts a swap chain's back buffer only as a target that cannot be drawn from, hence
// both options. At 96 dpi one Direct2D unit is one pixel, so drawing coordinates are pixel
// coordinates.
D2D1_BITMAP_PROPERTIES1 TargetProps() {
  return D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                                 D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM,
                                                   D2D1_ALPHA_MODE_PREMULTIPLIED),
                                 96.f, 96.f);
}

// A width x height B8G8R8A8 texture description with the usage left to the caller.
D3D11_TEXTURE2D_DESC BgraTextureDesc(int width, int height) {
  D3D11_TEXTURE2D_DESC d{};
  d.Width = static_cast<UINT>(width);
  d.Height = static_cast<UINT>(height);
  d.MipLevels = 1;
  d.ArraySize = 1;
  d.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  d.SampleDesc.Count = 1;
  return d;
}

// A w x h top-down 32-bit DIB section for dc's use; null on failure.
UniqueBitmap MakeTopDownDib(HDC dc, int w, int h, uint32_t*& bits) {
  // Rows run from the top and 32-bit rows need no padding, so pixel (x, y) is bits[y * w + x], the
  // order the texture rows have too. The bits belong to the returned bitmap and are gone once it
  // is destroyed.
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* p = nullptr;
  UniqueBitmap dib(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0));
  if (dib && !p) dib.reset();
  bits = dib ? static_cast<uint32_t*>(p) : nullptr;
  return dib;
}

// A CPU-readable copy of a B8G8R8A8 texture, read into rows of uint32_t.
class Readback {
 public:
  // Copies src (width x height) and hands each mapped row to fn(y, row).
  template <class Fn>
  HRESULT Read(ID3D11Texture2D* src, int width, int height, Fn fn) {
    // Copies the texture on the GPU into a staging texture, then maps that one. The row pointers
    // given to fn are valid only during the call, and fn is not called at all when a step fails.
    Gfx& g = Gfx::Get();
    if (!g.d3dDevice || !src) return E_FAIL;
    // CopyResource needs source and destination of identical size and reports no error otherwise,
    // so a staging texture of another size is replaced. One of the same size is reused from read
    // to read.
    if (staging_ && (w_ != width || h_ != height)) staging_.Reset();
    if (!staging_) {
      D3D11_TEXTURE2D_DESC d = BgraTextureDesc(width, height);
      d.Usage = D3D11_USAGE_STAGING;
      d.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
      HRESULT hr = g.d3dDevice->CreateTexture2D(&d, nullptr, &staging_);
      if (FAILED(hr)) return hr;
      // Recorded only after the texture exists; a failed creation leaves staging_ null, and the
      // next Read tries again.
      w_ = width;
      h_ = height;
    }
    ComPtr<ID3D11DeviceContext> ctx;
    g.d3dDevice->GetImmediateContext(&ctx);
    if (!ctx) return E_FAIL;
    ctx->CopyResource(staging_.Get(), src);
    D3D11_MAPPED_SUBRESOURCE m{};
    // Without the do-not-wait flag, Map blocks until the GPU has finished the copy queued just
    // above, so the rows hold the complete frame.
    HRESULT hr = ctx->Map(staging_.Get(), 0, D3D11_MAP_READ, 0, &m);
    if (SUCCEEDED(hr)) {
      // Rows are RowPitch bytes apart, which may be more than width * 4: at width 100 a row has
      // 400 bytes of pixels, but the next may start at byte 512. Stepping by width would shear the
      // image.
      for (int y = 0; y < height; ++y)
        fn(y, reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(m.pData) +
                                                static_cast<size_t>(y) * m.RowPitch));
      ctx->Unmap(staging_.Get(), 0);
    }
    return hr;
  }

 private:
  ComPtr<ID3D11Texture2D> staging_;
  int w_ = 0, h_ = 0;
};

// What both swap-chain backings share: drawing into the chain's back buffer,
// presenting it, and keeping a CPU copy of each presented frame when asked.
class SwapChainBacking : public SurfaceBacking {
 public:
  // Wraps buffer 0, which under Direct3D 11 is the one that may be written, even after a flip. The
  // caller owns the bitmap and must release it before Resize, because ResizeBuffers fails while a
  // reference to a back buffer is alive.
  ID2D1Bitmap1* CreateTarget(ID2D1DeviceContext* dc) override {
    if (!swapChain_ || !dc) return nullptr;
    ComPtr<IDXGISurface> surface;
    if (FAILED(swapChain_->GetBuffer(0, IID_PPV_ARGS(surface.GetAddressOf())))) return nullptr;
    ID2D1Bitmap1* bmp = nullptr;
    D2D1_BITMAP_PROPERTIES1 props = TargetProps();
    HRESULT hr = dc->CreateBitmapFromDxgiSurface(surface.Get(), &props, &bmp);
    return SUCCEEDED(hr) ? bmp : nullptr;
  }

  HRESULT Present(HWND) override {
    if (!swapChain_) return E_FAIL;
    // The copy has to come before Present: with a flip swap chain, buffer 0 afterwards is a
    // different buffer, not the frame just shown.
    if (g_keepCopies) KeepCopy();
    // Sync interval 0 presents without waiting for the vertical blank, so the UI thread is not
    // held up here.
    return swapChain_->Present(0, 0);
  }

  bool ReadPresented(PresentedImage& out) const override {
    // False until a frame was presented while copies were being kept, and again after a successful
    // Resize.
    if (!has_) return false;
    out = copy_;
    return true;
  }

 private:
  void KeepCopy() {
    ComPtr<ID3D11Texture2D> buffer;
    if (FAILED(swapChain_->GetBuffer(0, IID_PPV_ARGS(buffer.GetAddressOf())))) return;
    copy_.width = w_;
    copy_.height = h_;
    // Sized up front because the callback writes straight into the vector, one row of w_ pixels at
    // a time with no padding between rows.
    copy_.pixels.assign(static_cast<size_t>(w_) * h_, 0);
    HRESULT hr = readback_.Read(buffer.Get(), w_, h_, [&](int y, const uint32_t* row) {
      std::memcpy(&copy_.pixels[static_cast<size_t>(y) * w_], row, static_cast<size_t>(w_) * 4);
    });
    // Let go at once, since a back-buffer reference still held would make a later ResizeBuffers
    // fail.
    buffer.Reset();
    has_ = SUCCEEDED(hr);
  }

 protected:
  ComPtr<IDXGISwapChain1> swapChain_;
  int w_ = 0, h_ = 0;
  Readback readback_;
  PresentedImage copy_;
  bool has_ = false;
};

// DirectComposition: a composition swap chain shown by a visual on the window.
class CompositionBacking : public SwapChainBacking {
 public:
  // Takes the swap chain off the visual first, so that the visual no longer holds it when the
  // references are released, content before visual and visual before target.
  ~CompositionBacking() override {
    if (visual_) visual_->SetContent(nullptr);
    swapChain_.Reset();
    visual_.Reset();
    compTarget_.Reset();
  }

  bool Init(int width, int height) {
    Gfx& g = Gfx::Get();
    DXGI_SWAP_CHAIN_DESC1 d{};
    d.Width = static_cast<UINT>(width);
    d.Height = static_cast<UINT>(height);
    d.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    d.Stereo = FALSE;
    d.SampleDesc.Count = 1;
    d.SampleDesc.Quality = 0;
    d.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    // Flip presentation needs at least two buffers. Resize passes the same count and format, so
    // only the size changes there.
    d.BufferCount = 2;
    // CreateSwapChainForComposition accepts only stretch scaling. The premultiplied alpha mode
    // below matches TargetProps and lets the window be see-through.
    d.Scaling = DXGI_SCALING_STRETCH;
    d.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    d.AlphaMode = DXGI_ALPHA_MODE_PREMULTIPLIED;
    d.Flags = 0;
    HRESULT hr = g.dxgiFactory->CreateSwapChainForComposition(g.d3dDevice.Get(), &d, nullptr,
                                                             &swapChain_);
    if (FAILED(hr)) {
      if (LogEnabled()) Log(L"gfx: composition swap chain failed 0x%08lx", static_cast<unsigned long>(hr));
      return false;
    }
    w_ = width;
    h_ = height;
    return true;
  }

  bool Resize(int width, int height) override {
    if (!swapChain_) return false;
    if (FAILED(swapChain_->ResizeBuffers(2, static_cast<UINT>(width), static_cast<UINT>(height),
                                         DXGI_FORMAT_B8G8R8A8_UNORM, 0)))
      return false;
    w_ = width;
    h_ = height;
    // A copy kept earlier has the old size and no longer stands for this swap chain.
    has_ = false;
    return true;
  }

  bool Attach(HWND hwnd) override {
    Gfx& g = Gfx::Get();
    if (!g.compDevice) return false;
    // Target and visual are made once and kept, as a window accepts only one composition target
    // per layer; a later Attach just sets the content again.
    if (!compTarget_ || !visual_) {
      visual_.Reset();
      compTarget_.Reset();
      // TRUE places the visual above the window's child windows.
      if (FAILED(g.compDevice->CreateTargetForHwnd(hwnd, TRUE, &compTarget_)) ||
          FAILED(g.compDevice->CreateVisual(&visual_))) {
        visual_.Reset();
        compTarget_.Reset();
        // With the swap chain gone too, Resize returns false and Present returns E_FAIL from here
        // on, so after a failed Attach a new backing is needed.
        swapChain_.Reset();
        return false;
      }
      compTarget_->SetRoot(visual_.Get());
    }
    visual_->SetContent(swapChain_.Get());
    // DirectComposition batches changes: neither the root nor the content set above takes effect
    // before Commit.
    g.compDevice->Commit();
    return true;
  }

 private:
  ComPtr<IDCompositionTarget> compTarget_;
  ComPtr<IDCompositionVisual> visual_;
};

// Where DirectComposition is missing: Direct2D draws into a GDI-compatible
// texture, whose device context goes straight to UpdateLayeredWindow. No
// CPU-readable copy is made: under Wine the first CPU-readable resource of a
// device makes the driver set aside a 64 MB block for the rest of the
// process's life. Where the texture cannot be GDI-compatible it is read back
// through a staging texture into a DIB.
class LayeredBacking : public SurfaceBacking {
 public:
  ~LayeredBacking() override {
    texture_.Reset();
    FreeDib();
  }

  bool Resize(int width, int height) override {
    // The old texture and DIB go before the new texture is made, so both sizes are never held
    // together. If creation fails, texture_ stays null, CreateTarget returns null and Present
    // returns E_FAIL.
    texture_.Reset();
    FreeDib();
    Gfx& g = Gfx::Get();
    if (!g.d3dDevice) return false;
    D3D11_TEXTURE2D_DESC d = GdiTargetTextureDesc(width, height);
    gdi_ = SUCCEEDED(g.d3dDevice->CreateTexture2D(&d, nullptr, &texture_));
    if (!gdi_) {
      // Second attempt without GDI compatibility. gdi_ stays false, which sends Present through
      // the staging readback instead of GetDC.
      d.MiscFlags = 0;
      if (FAILED(g.d3dDevice->CreateTexture2D(&d, nullptr, &texture_))) return false;
    }
    w_ = width;
    h_ = height;
    has_ = false;
    return true;
  }

  bool Attach(HWND hwnd) override {
    // A window made before the presenter was chosen lacks the style.
    DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    DWORD want = PresenterExStyle(ex);
    // Written only when a bit differs; PresenterExStyle gives the same result when applied to its
    // own output, so repeated Attach calls change nothing.
    if (want != ex) SetWindowLongPtrW(hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(want));
    return true;
  }

  ID2D1Bitmap1* CreateTarget(ID2D1DeviceContext* dc) override {
    if (!texture_ || !dc) return nullptr;
    ComPtr<IDXGISurface> surface;
    if (FAILED(texture_.As(&surface))) return nullptr;
    ID2D1Bitmap1* bmp = nullptr;
    D2D1_BITMAP_PROPERTIES1 props = TargetProps();
    HRESULT hr = dc->CreateBitmapFromDxgiSurface(surface.Get(), &props, &bmp);
    return SUCCEEDED(hr) ? bmp : nullptr;
  }

  HRESULT Present(HWND hwnd) override {
    if (!texture_) return E_FAIL;
    // The layered bitmap covers the whole window: a framed window gets its
    // client image at the client area's offset. The bitmap always has the
    // window's size (a different size would move the window's edges).
    RECT wr{};
    POINT client{0, 0};
    GetWindowRect(hwnd, &wr);
    ClientToScreen(hwnd, &client);
    int dw = wr.right - wr.left, dh = wr.bottom - wr.top;
    int ox = static_cast<int>(client.x - wr.left), oy = static_cast<int>(client.y - wr.top);
    // Also taken when GetWindowRect fails, since wr is then still all zeros. The image's own size
    // stands in for the window's.
    if (dw <= 0 || dh <= 0) {
      dw = w_;
      dh = h_;
      ox = oy = 0;
    }
    // Example: an 800 x 600 window whose client area starts at (8, 31), with a 784 x 561 image.
    // The room left is 792 x 569, so cw = 784 and ch = 561, and whole is false. The clamps keep at
    // least one pixel of room, so cw and ch stay positive for a non-empty image.
    ox = std::clamp(ox, 0, dw - 1);
    oy = std::clamp(oy, 0, dh - 1);
    int cw = std::min(w_, dw - ox), ch = std::min(h_, dh - oy);
    const bool whole = !ox && !oy && cw == dw && ch == dh;
    HRESULT hr = S_OK;
    HDC source = nullptr;
    ComPtr<IDXGISurface1> surface;
    if (gdi_) {
      hr = texture_.As(&surface);
      // FALSE asks for the texture's present contents to be kept; TRUE would allow them to be
      // discarded, and with them the frame just drawn.
      if (SUCCEEDED(hr)) hr = surface->GetDC(FALSE, &source);
      if (FAILED(hr)) return hr;
    }
    if (whole && gdi_) {
      // The texture is the window's image: no copy at all.
      FreeDib();
    } else {
      if (!EnsureDib(dw, dh)) hr = E_OUTOFMEMORY;
      // Zero is transparent black, so the area around the client image shows nothing, and pixels
      // left from an earlier frame at another offset vanish. A whole image overwrites every pixel
      // and needs no clearing.
      if (SUCCEEDED(hr) && !whole) std::memset(bits_, 0, static_cast<size_t>(dw) * dh * 4);
      if (SUCCEEDED(hr) && gdi_) {
        if (!BitBlt(memDC_.get(), ox, oy, cw, ch, source, 0, 0, SRCCOPY))
          hr = HRESULT_FROM_WIN32(GetLastError());
        // GDI may batch the blit; the flush makes sure the pixels are in the DIB before
        // ReadPresented reads them through bits_.
        GdiFlush();
      } else if (SUCCEEDED(hr)) {
        Readback readback;  // made for this copy only: a kept one would hold its memory
        // Read hands over all h_ rows, so those below the visible part are skipped here. With dw =
        // 800 and the offset (8, 31), row 0 lands at index 31 * 800 + 8 = 24808.
        hr = readback.Read(texture_.Get(), w_, h_, [&](int y, const uint32_t* row) {
          if (y < ch)
            std::memcpy(bits_ + static_cast<size_t>(y + oy) * dw + ox, row, static_cast<size_t>(cw) * 4);
        });
      }
      source = memDC_.get();
    }
    if (SUCCEEDED(hr)) {
      // Remembered so that ReadPresented can cut the client image back out of the window-sized
      // DIB.
      ox_ = ox;
      oy_ = oy;
      cw_ = cw;
      ch_ = ch;
      has_ = true;
      SIZE size{dw, dh};
      POINT src{0, 0};
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      // The null position leaves the window where it is, while size gives it the bitmap's size.
      // AC_SRC_ALPHA expects premultiplied colours, which is what Direct2D drew.
      if (!UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, source, &src, 0, &blend, ULW_ALPHA))
        hr = HRESULT_FROM_WIN32(GetLastError());
    }
    // Reached on success and failure alike, as surface is set only when GetDC succeeded. Direct3D
    // may not use the texture again until the device context is given back, and
    // UpdateLayeredWindow above may still read from it.
    if (surface) surface->ReleaseDC(nullptr);
    return hr;
  }

  bool ReadPresented(PresentedImage& out) const override {
    if (!has_) return false;
    // A DIB exists exactly when the last frame went through one, because Present frees it when it
    // shows the texture directly. The source rows are dibW_ apart, the output rows cw_.
    if (bits_) {
      out.width = cw_;
      out.height = ch_;
      out.pixels.resize(static_cast<size_t>(cw_) * ch_);
      for (int y = 0; y < ch_; ++y)
        std::memcpy(&out.pixels[static_cast<size_t>(y) * cw_],
                    bits_ + static_cast<size_t>(y + oy_) * dibW_ + ox_, static_cast<size_t>(cw_) * 4);
      return true;
    }
    // Shown straight from the texture, which still holds that frame.
    return ReadGdiTexture(texture_.Get(), w_, h_, out);
  }

 private:
  bool EnsureDib(int w, int h) {
    // Reused while the window keeps its size, so repeated frames allocate nothing. Any other size
    // rebuilds the DIB and its device context together.
    if (dib_ && dibW_ == w && dibH_ == h) return true;
    FreeDib();
    memDC_.reset(CreateCompatibleDC(nullptr));
    if (!memDC_) return false;
    dib_ = MakeTopDownDib(memDC_.get(), w, h, bits_);
    if (!dib_) {
      FreeDib();
      return false;
    }
    old_ = SelectObject(memDC_.get(), dib_.get());
    dibW_ = w;
    dibH_ = h;
    return true;
  }

  void FreeDib() {
    // GDI does not delete a bitmap that is still selected into a device context, so the original
    // one goes back first. Safe to call when nothing was made or only the device context was.
    if (memDC_ && old_) SelectObject(memDC_.get(), old_);
    dib_.reset();
    memDC_.reset();
    old_ = nullptr;
    bits_ = nullptr;
    dibW_ = dibH_ = 0;
  }

  ComPtr<ID3D11Texture2D> texture_;
  bool gdi_ = false;  // texture_ is GDI-compatible
  UniqueMemoryDc memDC_;
  UniqueBitmap dib_;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;  // null when the texture is shown as it is
  int dibW_ = 0, dibH_ = 0;
  int w_ = 0, h_ = 0;
  int ox_ = 0, oy_ = 0;
  int cw_ = 0, ch_ = 0;  // the part of the image the window shows
  bool has_ = false;
};

// A framed window (one with a caption) where DirectComposition is missing: a
// layered window would hide its frame, so it presents through a flip swap
// chain on the window itself. Its pixels are opaque.
class HwndBacking : public SwapChainBacking {
 public:
  explicit HwndBacking(HWND hwnd) : hwnd_(hwnd) {}
  // Direct3D puts off destroying what was released; a flip swap chain left
  // alive past its window's end would still present into it. Clearing the
  // pipeline and flushing destroys it now, before the window goes.
  ~HwndBacking() override {
    // The release must precede the flush, since the flush destroys only what has already been let
    // go. ClearState acts on the immediate context shared by the whole device, so no pipeline
    // state set earlier survives this destructor.
    swapChain_.Reset();
    Gfx& g = Gfx::Get();
    if (!g.d3dDevice) return;
    Microsoft::WRL::ComPtr<ID3D11DeviceContext> immediate;
    g.d3dDevice->GetImmediateContext(&immediate);
    if (!immediate) return;
    immediate->ClearState();
    immediate->Flush();
  }

  bool Resize(int width, int height) override {
    Gfx& g = Gfx::Get();
    if (!g.dxgiFactory || !g.d3dDevice || !hwnd_) return false;
    // The first call, made by CreateBacking, creates the swap chain; later calls only resize its
    // buffers.
    if (!swapChain_) {
      DXGI_SWAP_CHAIN_DESC1 d{};
      d.Width = static_cast<UINT>(width);
      d.Height = static_cast<UINT>(height);
      d.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
      d.SampleDesc.Count = 1;
      d.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
      d.BufferCount = 2;
      // Buffers larger than the client area show their top-left part, as
      // the other presenters show them, never squeezed into it.
      d.Scaling = DXGI_SCALING_NONE;
      d.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
      // A swap chain made directly on a window cannot blend with what lies behind it, so the alpha
      // Direct2D writes is ignored.
      d.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
      HRESULT hr = g.dxgiFactory->CreateSwapChainForHwnd(g.d3dDevice.Get(), hwnd_, &d, nullptr,
                                                         nullptr, &swapChain_);
      if (FAILED(hr)) {
        // Unscaled presentation is not available on every Windows version, so a refusal leads to
        // one more try with stretching.
        d.Scaling = DXGI_SCALING_STRETCH;
        hr = g.dxgiFactory->CreateSwapChainForHwnd(g.d3dDevice.Get(), hwnd_, &d, nullptr, nullptr,
                                                   &swapChain_);
      }
      if (FAILED(hr)) {
        if (LogEnabled())
          Log(L"gfx: window swap chain failed 0x%08lx", static_cast<unsigned long>(hr));
        return false;
      }
    } else if (FAILED(swapChain_->ResizeBuffers(2, static_cast<UINT>(width),
                                                static_cast<UINT>(height),
                                                DXGI_FORMAT_B8G8R8A8_UNORM, 0))) {
      return false;
    }
    w_ = width;
    h_ = height;
    has_ = false;
    return true;
  }

  // The swap chain was tied to its window when it was created, so there is nothing to connect
  // here.
  bool Attach(HWND) override { return swapChain_ != nullptr; }

  bool PresentsAgainAfterStart() const override { return true; }

  // What the window shows of the last frame: the part of the buffers that
  // fits its client area.
  bool ReadPresented(PresentedImage& out) const override {
    if (!SwapChainBacking::ReadPresented(out)) return false;
    RECT client{};
    if (!GetClientRect(hwnd_, &client)) return true;
    // Example: 800 x 600 buffers in a 780 x 560 client area give the top-left 780 x 560 pixels. An
    // empty client area, as when minimised, or one at least as large as the buffers leaves the
    // image uncropped.
    const int w = std::min(out.width, static_cast<int>(client.right));
    const int h = std::min(out.height, static_cast<int>(client.bottom));
    if (w <= 0 || h <= 0 || (w == out.width && h == out.height)) return true;
    std::vector<uint32_t> shown(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      std::copy_n(&out.pixels[static_cast<size_t>(y) * out.width], w, &shown[static_cast<size_t>(y) * w]);
    out.width = w;
    out.height = h;
    out.pixels = std::move(shown);
    return true;
  }

 private:
  HWND hwnd_ = nullptr;
};

// Framed windows keep their frame: they present through their own swap chain
// when the rest presents through layered windows.
bool IsFramed(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

}  // namespace

PresenterKind CurrentPresenter() { return g_kind; }

HRESULT CreatePresenterDevice(IDXGIDevice* dxgi, IDCompositionDevice** device) {
  *device = nullptr;
  // Once layered windows are chosen, a null device counts as success, so recreating the devices
  // does not look for DirectComposition again.
  if (g_kind == PresenterKind::Layered) return S_OK;
  using CreateFn = HRESULT(WINAPI*)(IDXGIDevice*, REFIID, void**);
  // Looked up at run time, so the program also starts where dcomp.dll does not exist. The lookup
  // runs once and its result, null included, is kept; the library stays loaded because the
  // function pointer is used again.
  static CreateFn create = [] {
    HMODULE dll = LoadLibraryExW(L"dcomp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!dll) return CreateFn{};
    return reinterpret_cast<CreateFn>(
        reinterpret_cast<void*>(GetProcAddress(dll, "DCompositionCreateDevice")));
  }();
  HRESULT hr = E_NOTIMPL;
  if (create && !g_forceLayered)
    hr = create(dxgi, __uuidof(IDCompositionDevice), reinterpret_cast<void**>(device));
  // Later calls report a failure instead of switching to layered windows, so the kind never
  // changes under windows already set up for composition. Only the very first call may fall back.
  if (g_kind == PresenterKind::Composition) return hr;
  if (SUCCEEDED(hr) && *device) {
    g_kind = PresenterKind::Composition;
    if (LogEnabled()) Log(L"gfx: presenting through directcomposition");
  } else {
    AdoptCom(*device);  // a device that came with a failure goes at once
    *device = nullptr;
    g_kind = PresenterKind::Layered;
    if (LogEnabled())
      Log(L"gfx: directcomposition unavailable (0x%08lx), presenting through layered windows",
          static_cast<unsigned long>(hr));
    // Falling back is a valid outcome, so the caller sees success with a null device.
    hr = S_OK;
  }
  return hr;
}

std::unique_ptr<SurfaceBacking> CreateBacking(HWND hwnd, int width, int height) {
  Gfx& g = Gfx::Get();
  if (g_kind == PresenterKind::Composition) {
    if (!g.dxgiFactory || !g.d3dDevice || !g.compDevice) return nullptr;
    auto b = std::make_unique<CompositionBacking>();
    if (!b->Init(width, height)) return nullptr;
    return b;
  }
  // The caption test needs both bits of WS_CAPTION (0xC00000); a plain border (0x800000) does not
  // count. A window that is already layered goes on to LayeredBacking even with a caption, as does
  // a null window.
  if (g_kind == PresenterKind::Layered && hwnd &&
      IsFramed(static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE))) &&
      !(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED)) {
    auto b = std::make_unique<HwndBacking>(hwnd);
    if (!b->Resize(width, height)) return nullptr;
    return b;
  }
  if (g_kind == PresenterKind::Layered) {
    auto b = std::make_unique<LayeredBacking>();
    if (!b->Resize(width, height)) return nullptr;
    return b;
  }
  // No presenter has been chosen yet: CreatePresenterDevice must run first.
  return nullptr;
}

DWORD PresenterExStyle(DWORD exStyle, DWORD style) {
  // UpdateLayeredWindow works only on a window with WS_EX_LAYERED. Example: 0x00200008 becomes
  // 0x00080008, with the no-redirection bit cleared, the layered bit set and the rest kept.
  if (g_kind != PresenterKind::Layered || IsFramed(style)) return exStyle;
  return (exStyle | WS_EX_LAYERED) & ~static_cast<DWORD>(WS_EX_NOREDIRECTIONBITMAP);
}

HRESULT PresentBacking(SurfaceBacking& b, HWND hwnd) {
  // The pending failure is cleared before returning and the backing is not touched, so the next
  // call presents normally.
  if (FAILED(g_failNext)) {
    HRESULT hr = g_failNext;
    g_failNext = S_OK;
    return hr;
  }
  return b.Present(hwnd);
}

void FailNextPresentForTest(HRESULT hr) { g_failNext = hr; }
void ForceLayeredPresenterForTest() { g_forceLayered = true; }
bool KeepingPresentedCopies() { return g_keepCopies; }
void KeepPresentedCopies(bool on) { g_keepCopies = on; }

D3D11_TEXTURE2D_DESC GdiTargetTextureDesc(int width, int height) {
  D3D11_TEXTURE2D_DESC d = BgraTextureDesc(width, height);
  // GDI compatibility requires the B8G8R8A8 format, a single mip level, no multisampling and the
  // render-target binding, so these belong together. LayeredBacking drops only the misc flag when
  // the driver refuses it.
  d.Usage = D3D11_USAGE_DEFAULT;
  d.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
  d.MiscFlags = D3D11_RESOURCE_MISC_GDI_COMPATIBLE;
  return d;
}

bool ReadGdiTexture(ID3D11Texture2D* texture, int width, int height, PresentedImage& out) {
  // Reads through GDI instead of a staging texture, so no CPU-readable Direct3D resource is made.
  // A texture that is not GDI-compatible fails at GetDC; on any failure out is left as it was.
  if (!texture || width <= 0 || height <= 0) return false;
  ComPtr<IDXGISurface1> surface;
  if (FAILED(texture->QueryInterface(IID_PPV_ARGS(surface.GetAddressOf())))) return false;
  HDC source = nullptr;
  bool ok = false;
  if (SUCCEEDED(surface->GetDC(FALSE, &source))) {
    UniqueMemoryDc mem(CreateCompatibleDC(nullptr));
    uint32_t* bits = nullptr;
    UniqueBitmap dib = mem ? MakeTopDownDib(mem.get(), width, height, bits) : UniqueBitmap();
    if (dib) {
      HGDIOBJ old = SelectObject(mem.get(), dib.get());
      ok = BitBlt(mem.get(), 0, 0, width, height, source, 0, 0, SRCCOPY) != FALSE;
      // The vector is filled from the DIB's memory directly, so the batched blit has to be
      // finished first.
      GdiFlush();
      if (ok) {
        out.width = width;
        out.height = height;
        out.pixels.assign(bits, bits + static_cast<size_t>(width) * height);
      }
      // Undone in reverse order: the bitmap must leave the device context before it can be
      // deleted.
      SelectObject(mem.get(), old);
      dib.reset();
    }
    mem.reset();
    surface->ReleaseDC(nullptr);
  }
  return ok;
}

void MakeAlphaStraight(uint32_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t& p = pixels[i];
    const uint32_t a = p >> 24;
    // Alpha 0 would divide by zero below and carries no colour, so it becomes transparent black.
    // Alpha 255 needs no change, as both forms are then equal.
    if (a == 0) {
      p = 0;
    } else if (a < 255) {
      // Divides with rounding: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128. A colour
      // above its alpha is not valid premultiplied data; 200 at alpha 100 would give 510, and the
      // limit of 255 keeps it out of the neighbouring channel.
      auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
      p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
    }
  }
}

bool WritePng(const PresentedImage& img, const std::wstring& path) {
  if (img.width <= 0 || img.height <= 0 ||
      img.pixels.size() < static_cast<size_t>(img.width) * img.height)
    return false;
  // PNG stores straight alpha while presented frames are premultiplied. The conversion works in
  // place, so it runs on a copy and leaves img untouched; pixels beyond width * height are
  // ignored.
  std::vector<uint32_t> straight(img.pixels.begin(),
                                 img.pixels.begin() + static_cast<size_t>(img.width) * img.height);
  MakeAlphaStraight(straight.data(), straight.size());
  // Makes its own factory and so does not depend on Gfx being ready, but COM must be initialised
  // on the calling thread.
  ComPtr<IWICImagingFactory> wic;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(wic.GetAddressOf()))))
    return false;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  bool ok = SUCCEEDED(wic->CreateStream(&stream)) &&
            SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
            SUCCEEDED(wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
            SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) &&
            SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) &&
            SUCCEEDED(frame->Initialize(nullptr)) &&
            SUCCEEDED(frame->SetSize(static_cast<UINT>(img.width), static_cast<UINT>(img.height)));
  if (ok) {
    // SetPixelFormat may replace the requested format with the nearest one the encoder supports.
    // The rows are written as 32-bit BGRA, so any other answer counts as failure.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    ok = SUCCEEDED(frame->SetPixelFormat(&format)) && IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA);
  }
  // The stride is width * 4 because the copied rows are contiguous. The frame has to be committed
  // before the encoder, and the file is complete only after both.
  ok = ok &&
       SUCCEEDED(frame->WritePixels(static_cast<UINT>(img.height), static_cast<UINT>(img.width) * 4,
                                    static_cast<UINT>(straight.size() * 4),
                                    reinterpret_cast<BYTE*>(straight.data()))) &&
       SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
  return ok;
}
