#include "desktop/icon_cache.h"

#include <commctrl.h>
#include <commoncontrols.h>
#include <d2d1.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wincodec.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/gfx.h"
#include "base/log.h"
#include "base/owners.h"
#include "gfx/surface.h"
#include "base/util.h"

using Microsoft::WRL::ComPtr;

namespace {

inline uint32_t Alpha(uint32_t px) { return px >> 24; }

bool IsPngSource(const std::wstring& s) {
  return s.size() >= 5 && _wcsicmp(s.c_str() + s.size() - 4, L".png") == 0;
}

// 32-bit top-down pixels of a bitmap; false unless every row was read.
bool BitmapPixels(HBITMAP bmp, std::vector<uint32_t>& pixels, uint32_t& w, uint32_t& h) {
  BITMAP info{};
  if (!GetObjectW(bmp, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight == 0) return false;
  w = static_cast<uint32_t>(info.bmWidth);
  h = static_cast<uint32_t>(std::abs(info.bmHeight));
  pixels.assign(static_cast<size_t>(w) * h, 0);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = static_cast<LONG>(w);
  bi.bmiHeader.biHeight = -static_cast<LONG>(h);
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  int rows = GetDIBits(WindowDc(nullptr).get(), bmp, 0, h, pixels.data(), &bi, DIB_RGB_COLORS);
  if (rows != static_cast<int>(h)) {
    pixels.clear();
    return false;
  }
  return true;
}

// The image list that best fits a size.
int ImageListFor(int size) {
  if (size <= 16) return SHIL_SMALL;
  if (size <= 32) return SHIL_LARGE;
  if (size <= 48) return SHIL_EXTRALARGE;
  return SHIL_JUMBO;
}

// The system image list's icon of a path or parsing name.
HICON SystemListIcon(const std::wstring& source, int size) {
  SHFILEINFOW sfi{};
  DWORD_PTR ok = 0;
  PIDLIST_ABSOLUTE pidl = nullptr;
  if (SUCCEEDED(SHParseDisplayName(source.c_str(), nullptr, &pidl, 0, nullptr)) && pidl) {
    ok = SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &sfi, sizeof(sfi), SHGFI_PIDL | SHGFI_SYSICONINDEX);
    CoTaskMemFree(pidl);
  }
  if (!ok) ok = SHGetFileInfoW(source.c_str(), 0, &sfi, sizeof(sfi), SHGFI_SYSICONINDEX);
  if (!ok) return nullptr;
  ComPtr<IImageList> list;
  if (FAILED(SHGetImageList(ImageListFor(size), IID_PPV_ARGS(list.GetAddressOf()))) || !list)
    return nullptr;
  HICON icon = nullptr;
  if (FAILED(list->GetIcon(sfi.iIcon, ILD_TRANSPARENT, &icon))) icon = nullptr;
  return icon;
}

}  // namespace

IconResult::~IconResult() { if (icon) DestroyIcon(icon); }

// ---------------------------------------------------------------------------
// Pixel work

IconFit FitInSquare(uint32_t w, uint32_t h, int size) {
  IconFit fit{};
  fit.side = std::max(size, 16);
  if (!w || !h) return fit;
  double scale = std::min(static_cast<double>(fit.side) / w, static_cast<double>(fit.side) / h);
  fit.width = std::clamp(static_cast<int>(std::lround(w * scale)), 1, fit.side);
  fit.height = std::clamp(static_cast<int>(std::lround(h * scale)), 1, fit.side);
  fit.x = (fit.side - fit.width) / 2;
  fit.y = (fit.side - fit.height) / 2;
  return fit;
}

void FixIconAlpha(std::vector<uint32_t>& pixels) {
  bool hasAlpha = false;
  bool straight = false;
  for (uint32_t px : pixels) {
    uint32_t a = Alpha(px);
    if (a) hasAlpha = true;
    if ((px & 0xFF) > a || ((px >> 8) & 0xFF) > a || ((px >> 16) & 0xFF) > a) straight = true;
  }
  bool multiply = !hasAlpha || straight;
  for (uint32_t& px : pixels) {
    uint32_t a = hasAlpha ? Alpha(px) : 255;
    uint32_t b = px & 0xFF, g = (px >> 8) & 0xFF, r = (px >> 16) & 0xFF;
    if (multiply) {
      b = (b * a + 127) / 255;
      g = (g * a + 127) / 255;
      r = (r * a + 127) / 255;
    }
    px = (a << 24) | (r << 16) | (g << 8) | b;
  }
}

bool IsBlankIcon(const std::vector<uint32_t>& pixels, uint32_t w, uint32_t h) {
  if (w <= 1 && h <= 1) return true;
  if (pixels.empty()) return true;
  // Nothing drawn at all. (Colours under zero alpha are an image without an
  // alpha channel, which the alpha fix makes opaque.)
  return std::all_of(pixels.begin(), pixels.end(), [](uint32_t px) { return px == 0; });
}

bool IconPixels(HICON icon, IconResult& out) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return false;
  // GetIconInfo hands out copies of the icon's bitmaps.
  UniqueBitmap color(info.hbmColor), maskBitmap(info.hbmMask);
  bool ok = false;
  std::vector<uint32_t> pixels;
  uint32_t w = 0, h = 0;
  if (info.hbmColor && BitmapPixels(info.hbmColor, pixels, w, h)) {
    bool hasAlpha = std::any_of(pixels.begin(), pixels.end(), [](uint32_t px) { return Alpha(px) != 0; });
    std::vector<uint32_t> mask;
    uint32_t mw = 0, mh = 0;
    if (!hasAlpha && info.hbmMask && BitmapPixels(info.hbmMask, mask, mw, mh) && mw == w && mh >= h) {
      // An icon without alpha: the AND mask says which pixels are see-through.
      for (size_t i = 0; i < pixels.size(); ++i) {
        bool transparent = (mask[i] & 0xFFFFFF) != 0;
        pixels[i] = transparent ? 0 : (pixels[i] | 0xFF000000u);
      }
    }
    FixIconAlpha(pixels);
    out.pixels = std::move(pixels);
    out.width = w;
    out.height = h;
    ok = true;
  }
  return ok;
}

bool LoadPngIcon(const std::wstring& path, int size, IconResult& out) {
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICBitmapScaler> scaler;
  ComPtr<IWICFormatConverter> converter;
  bool ok = false;
  UINT w = 0, h = 0;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_PPV_ARGS(factory.GetAddressOf()))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&w, &h)) && w && h) {
    IconFit fit = FitInSquare(w, h, size);
    std::vector<uint32_t> scaled(static_cast<size_t>(fit.width) * fit.height);
    if (SUCCEEDED(factory->CreateBitmapScaler(&scaler)) &&
        SUCCEEDED(scaler->Initialize(frame.Get(), fit.width, fit.height, WICBitmapInterpolationModeFant)) &&
        SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
        SUCCEEDED(converter->Initialize(scaler.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                        nullptr, 0.0, WICBitmapPaletteTypeCustom)) &&
        SUCCEEDED(converter->CopyPixels(nullptr, fit.width * 4, static_cast<UINT>(scaled.size() * 4),
                                        reinterpret_cast<BYTE*>(scaled.data())))) {
      out.pixels.assign(static_cast<size_t>(fit.side) * fit.side, 0);
      for (int row = 0; row < fit.height; ++row)
        memcpy(&out.pixels[static_cast<size_t>(row + fit.y) * fit.side + fit.x], &scaled[static_cast<size_t>(row) * fit.width],
               static_cast<size_t>(fit.width) * 4);
      out.width = out.height = static_cast<uint32_t>(fit.side);
      ok = true;
    }
  }
  return ok;
}

bool LoadShellIcon(const std::wstring& source, int size, IconResult& out) {
  ComPtr<IShellItemImageFactory> factory;
  if (SUCCEEDED(SHCreateItemFromParsingName(source.c_str(), nullptr, IID_PPV_ARGS(factory.GetAddressOf()))) &&
      factory) {
    UniqueBitmap bmp;
    if (SUCCEEDED(factory->GetImage(SIZE{size, size}, SIIGBF_BIGGERSIZEOK | SIIGBF_ICONONLY, bmp.put())) && bmp) {
      std::vector<uint32_t> pixels;
      uint32_t w = 0, h = 0;
      if (BitmapPixels(bmp.get(), pixels, w, h) && !IsBlankIcon(pixels, w, h)) {
        FixIconAlpha(pixels);
        out.pixels = std::move(pixels);
        out.width = w;
        out.height = h;
      }
    }
    factory.Reset();
    if (!out.pixels.empty()) return true;
  }
  // Some shells answer with an empty image: ask the system image list.
  UniqueIcon icon(SystemListIcon(source, size));
  if (!icon) return false;
  IconResult fromList;
  bool ok = IconPixels(icon.get(), fromList) && !IsBlankIcon(fromList.pixels, fromList.width, fromList.height);
  icon.reset();
  if (!ok) return false;
  out.pixels = std::move(fromList.pixels);
  out.width = fromList.width;
  out.height = fromList.height;
  return true;
}

std::shared_ptr<IconResult> LoadIconRequest(const IconRequest& req, bool& windowTried) {
  auto result = std::make_shared<IconResult>();
  windowTried = false;
  if (IsPngSource(req.source))
    LoadPngIcon(req.source, req.size, *result);
  else if (!req.source.empty())
    LoadShellIcon(req.source, req.size, *result);
  if (result->pixels.empty() && req.window && IsWindow(req.window)) {
    windowTried = true;
    // A hung window costs at most two short waits.
    DWORD_PTR answer = 0;
    HICON icon = nullptr;
    if (SendMessageTimeoutW(req.window, WM_GETICON, ICON_BIG, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 100, &answer) &&
        answer)
      icon = reinterpret_cast<HICON>(answer);
    answer = 0;
    if (!icon && SendMessageTimeoutW(req.window, WM_GETICON, ICON_SMALL2, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 100,
                                     &answer) &&
        answer)
      icon = reinterpret_cast<HICON>(answer);
    if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(req.window, GCLP_HICON));
    if (icon) result->icon = CopyIcon(icon);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Device bitmaps (UI thread)

ID2D1Bitmap* IconBitmapFromResult(ID2D1RenderTarget* target, const IconResult& r) {
  if (!target) return nullptr;
  ID2D1Bitmap* bitmap = nullptr;
  if (!r.pixels.empty() && r.width && r.height && r.pixels.size() >= static_cast<size_t>(r.width) * r.height) {
    D2D1_BITMAP_PROPERTIES props =
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.f, 96.f);
    if (FAILED(target->CreateBitmap(D2D1::SizeU(r.width, r.height), r.pixels.data(), r.width * 4, props, &bitmap)))
      bitmap = nullptr;
    return bitmap;
  }
  if (!r.icon) return nullptr;
  // The graphics context's imaging factory when there is one.
  ComPtr<IWICImagingFactory> factory = Gfx::Get().wicFactory;
  if (!factory &&
      FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(factory.GetAddressOf()))))
    factory = nullptr;
  ComPtr<IWICBitmap> wic;
  ComPtr<IWICFormatConverter> converter;
  if (factory && SUCCEEDED(factory->CreateBitmapFromHICON(r.icon, &wic)) &&
      SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(wic.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                      0.0, WICBitmapPaletteTypeCustom))) {
    if (FAILED(target->CreateBitmapFromWicBitmap(converter.Get(), nullptr, &bitmap))) bitmap = nullptr;
  }
  return bitmap;
}

ID2D1RenderTarget* IconRenderTarget() { return Gfx::Get().context.Get(); }

// ---------------------------------------------------------------------------
// The loader thread

struct IconStore::Loader {
  CRITICAL_SECTION lock;
  UniqueHandle wake;
  UniqueHandle thread;
  std::vector<IconRequest> queue;
  bool stop = false;
  IconStore* store = nullptr;
  std::function<void(std::function<void()>)> post;
};

namespace {

DWORD WINAPI IconLoaderProc(void* param) {
  auto* loader = static_cast<IconStore::Loader*>(param);
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  Log(L"icons: loader thread started");
  HANDLE wake = loader->wake.get();
  for (;;) {
    DWORD woke = MsgWaitForMultipleObjectsEx(1, &wake, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0 + 1) {
      // Shell image factories may need this thread's messages.
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      continue;
    }
    if (woke != WAIT_OBJECT_0) {
      Sleep(10);  // a failed wait must not spin
      continue;
    }
    for (;;) {
      IconRequest req;
      EnterCriticalSection(&loader->lock);
      if (loader->stop) {
        LeaveCriticalSection(&loader->lock);
        if (SUCCEEDED(com)) CoUninitialize();
        return 0;
      }
      if (loader->queue.empty()) {
        LeaveCriticalSection(&loader->lock);
        break;
      }
      req = std::move(loader->queue.front());
      loader->queue.erase(loader->queue.begin());
      LeaveCriticalSection(&loader->lock);

      bool windowTried = false;
      std::shared_ptr<IconResult> result = LoadIconRequest(req, windowTried);
      IconStore* store = loader->store;
      uint64_t id = req.id;
      loader->post([store, id, result, windowTried] { store->Deliver(id, result, windowTried); });
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The cache

IconStore::IconStore(IconHooks hooks) : hooks_(std::move(hooks)) {
  if (!hooks_.now) hooks_.now = [] { return NowSeconds(); };
  if (!hooks_.graphicsReady) hooks_.graphicsReady = [] { return Gfx::Get().IsReady(); };
  if (!hooks_.generation) hooks_.generation = [] { return static_cast<unsigned>(Gfx::Get().generation); };
  if (!hooks_.makeBitmap)
    hooks_.makeBitmap = [](const IconResult& r) { return IconBitmapFromResult(IconRenderTarget(), r); };
  if (!hooks_.markDirty)
    hooks_.markDirty = [] {
      for (SurfaceWindow* s : SurfaceWindow::All()) s->dirty = true;
    };
  if (!hooks_.post) hooks_.post = [](std::function<void()> fn) { PostToUi(std::move(fn)); };
}

IconStore::~IconStore() { Shutdown(); }

IconStore& IconStore::Instance() {
  static IconStore store;
  return store;
}

void IconStore::Release(Entry& e) { e.bitmap.Reset(); }

ID2D1Bitmap* IconStore::Get(const std::wstring& source, int size, HWND window, bool* loading) {
  if (loading) *loading = false;
  if (!hooks_.graphicsReady() || source.empty()) return nullptr;
  int bucket = IconCache::Bucket(size);
  double now = hooks_.now();
  unsigned generation = hooks_.generation();
  for (Entry& e : entries_) {
    if (e.bucket != bucket || e.source != source) continue;
    e.lastUse = now;
    if (e.loading) {
      if (loading) *loading = true;
      return BestLoaded(source);
    }
    if (e.generation == generation) {
      if (e.bitmap) return e.bitmap.Get();
      if (!window || e.windowTried) return nullptr;
    }
    // Stale, or empty with a window not yet asked.
    Release(e);
    Request(e, window);
    if (loading) *loading = true;
    return nullptr;
  }
  Entry e;
  e.source = source;
  e.bucket = bucket;
  e.generation = generation;
  e.lastUse = now;
  entries_.push_back(std::move(e));
  Request(entries_.back(), window);
  if (loading) *loading = true;
  return nullptr;
}

ID2D1Bitmap* IconStore::BestLoaded(const std::wstring& source) {
  unsigned generation = hooks_.generation();
  const Entry* best = nullptr;
  for (const Entry& e : entries_)
    if (e.source == source && e.bitmap && e.generation == generation && (!best || e.bucket > best->bucket))
      best = &e;
  return best ? best->bitmap.Get() : nullptr;
}

void IconStore::Invalidate(const std::wstring& source) {
  std::vector<Entry> kept;
  kept.reserve(entries_.size());
  for (Entry& e : entries_) {
    if (e.source == source)
      Release(e);
    else
      kept.push_back(std::move(e));
  }
  entries_ = std::move(kept);
}

void IconStore::Trim(double maxIdleSeconds) {
  double now = hooks_.now();
  std::vector<Entry> kept;
  kept.reserve(entries_.size());
  for (Entry& e : entries_) {
    // A load that never came back is given up after 30 s; the next Get asks again.
    bool drop = e.loading ? now - e.requestTime > 30.0 : now - e.lastUse > maxIdleSeconds;
    if (drop)
      Release(e);
    else
      kept.push_back(std::move(e));
  }
  entries_ = std::move(kept);
}

void IconStore::Request(Entry& e, HWND window) {
  e.requestId = ++nextRequestId_;
  e.loading = true;
  e.requestTime = hooks_.now();
  IconRequest req{e.requestId, e.source, e.bucket, window};
  if (hooks_.queue) {
    hooks_.queue(std::move(req));
    return;
  }
  if (!loader_) {
    loader_ = new Loader;
    InitializeCriticalSection(&loader_->lock);
    loader_->wake.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    loader_->store = this;
    loader_->post = hooks_.post;
    // Without its event the thread could never be woken (nor stopped).
    if (loader_->wake) loader_->thread.reset(CreateThread(nullptr, 0, IconLoaderProc, loader_, 0, nullptr));
    if (loader_->thread) SetThreadPriority(loader_->thread.get(), THREAD_PRIORITY_BELOW_NORMAL);
  }
  EnterCriticalSection(&loader_->lock);
  loader_->queue.push_back(std::move(req));
  LeaveCriticalSection(&loader_->lock);
  if (loader_->wake) SetEvent(loader_->wake.get());
}

void IconStore::Deliver(uint64_t requestId, const std::shared_ptr<IconResult>& result, bool windowTried) {
  if (!requestId) return;
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.requestId == requestId; });
  if (it == entries_.end()) return;  // trimmed, invalidated or asked again since
  Entry& e = *it;
  e.windowTried = e.windowTried || windowTried;
  e.loading = false;
  if (hooks_.graphicsReady()) {
    if (result) {
      if (ID2D1Bitmap* bitmap = hooks_.makeBitmap(*result)) {
        Release(e);
        AdoptCom(e.bitmap, bitmap);
      }
    }
    e.generation = hooks_.generation();
  }
  hooks_.markDirty();
}

void IconStore::Shutdown() {
  for (Entry& e : entries_) Release(e);
  entries_.clear();
  // nextRequestId_ stays: a late delivery from the old loader never matches.
  if (!loader_) return;
  EnterCriticalSection(&loader_->lock);
  loader_->stop = true;
  loader_->queue.clear();
  LeaveCriticalSection(&loader_->lock);
  if (loader_->wake) SetEvent(loader_->wake.get());
  bool ended = !loader_->thread || WaitForSingleObject(loader_->thread.get(), 1000) == WAIT_OBJECT_0;
  loader_->thread.reset();
  if (ended) {
    DeleteCriticalSection(&loader_->lock);
    delete loader_;  // its wake event with it
  } else {
    // Its thread is stuck in a load and still uses it: leave it allocated.
    // The thread then owns all it touches: the loader with its event and
    // lock; its one late delivery matches no request (the ids only grow).
  }
  loader_ = nullptr;
}

// ---------------------------------------------------------------------------
// The process's cache

IconStore& IconCache::Instance() { return IconStore::Instance(); }
ID2D1Bitmap* IconCache::Get(const std::wstring& source, int size, HWND window, bool* loading) {
  return IconStore::Instance().Get(source, size, window, loading);
}
ID2D1Bitmap* IconCache::BestLoaded(const std::wstring& source) { return IconStore::Instance().BestLoaded(source); }
void IconCache::Invalidate(const std::wstring& source) { IconStore::Instance().Invalidate(source); }
void IconCache::Trim(double maxIdleSeconds) { IconStore::Instance().Trim(maxIdleSeconds); }
void IconCache::Shutdown() { IconStore::Instance().Shutdown(); }
int IconCache::Bucket(int size) { return size <= 32 ? 32 : size <= 64 ? 64 : size <= 128 ? 128 : 256; }
