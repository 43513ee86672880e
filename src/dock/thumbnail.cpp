#include "dock/thumbnail.h"

#include <d2d1_1.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "base/log.h"
#include "base/owners.h"
#include "gfx/surface.h"
#include "base/util.h"

namespace {

ThumbnailApi* g_testApi = nullptr;

SurfaceWindow* SurfaceOf(HWND hwnd) {
  if (!hwnd) return nullptr;
  for (SurfaceWindow* w : SurfaceWindow::All())
    if (w->hwnd == hwnd) return w;
  return nullptr;
}

std::wstring TitleOf(HWND hwnd) {
  wchar_t buf[256] = {};
  GetWindowTextW(hwnd, buf, 256);
  return buf;
}

void AfterPaint(SurfaceWindow& surface, ID2D1DeviceContext* dc) {
  SoftThumbnailInstance().DrawInto(surface, dc);
}

void CALLBACK RefreshTimer(HWND, UINT, UINT_PTR, DWORD) { SoftThumbnailInstance().RefreshVisible(); }

}  // namespace

ThumbnailApi& Thumbnails() {
  if (g_testApi) return *g_testApi;
  static DwmThumbnails dwm;
  static ChoosingThumbnails api(dwm, SoftThumbnailInstance());
  return api;
}

// ---- The choice ----

ChoosingThumbnails::ChoosingThumbnails(ThumbnailApi& dwm, ThumbnailApi& soft) : dwm_(dwm), soft_(soft) {}

HRESULT ChoosingThumbnails::Register(HWND destination, HWND source, HTHUMBNAIL* out) {
  *out = nullptr;
  HTHUMBNAIL real = nullptr;
  HRESULT hr = E_NOTIMPL;
  if (choice_ != Choice::Soft) {
    hr = dwm_.Register(destination, source, &real);
    if (choice_ == Choice::Undecided) {
      // DWM's first answer decides: only "not implemented" means it is
      // missing; a window it refuses for any other reason says it is there.
      choice_ = hr == E_NOTIMPL ? Choice::Soft : Choice::Dwm;
      if (choice_ == Choice::Soft && LogEnabled())
        Log(L"thumbnails: dwm thumbnails unavailable, drawing them in software");
    }
  }
  const bool soft = choice_ == Choice::Soft;
  if (soft) {
    real = nullptr;
    hr = soft_.Register(destination, source, &real);
  }
  if (FAILED(hr) || !real) return FAILED(hr) ? hr : E_FAIL;
  uintptr_t id = next_++;
  handles_[id] = {soft, real};
  *out = reinterpret_cast<HTHUMBNAIL>(id);
  return S_OK;
}

HRESULT ChoosingThumbnails::QuerySourceSize(HTHUMBNAIL thumb, SIZE* size) {
  auto it = handles_.find(reinterpret_cast<uintptr_t>(thumb));
  if (it == handles_.end() || !size) return E_INVALIDARG;
  return Backend(it->second.soft).QuerySourceSize(it->second.real, size);
}

HRESULT ChoosingThumbnails::UpdateProperties(HTHUMBNAIL thumb, const DWM_THUMBNAIL_PROPERTIES& props) {
  auto it = handles_.find(reinterpret_cast<uintptr_t>(thumb));
  if (it == handles_.end()) return E_INVALIDARG;
  return Backend(it->second.soft).UpdateProperties(it->second.real, props);
}

HRESULT ChoosingThumbnails::Unregister(HTHUMBNAIL thumb) {
  auto it = handles_.find(reinterpret_cast<uintptr_t>(thumb));
  if (it == handles_.end()) return E_INVALIDARG;
  Handle h = it->second;
  handles_.erase(it);
  return Backend(h.soft).Unregister(h.real);
}

void SetThumbnailsForTest(ThumbnailApi* api) { g_testApi = api; }

HTHUMBNAIL RegisterThumbnail(HWND destination, HWND source) {
  HTHUMBNAIL t = nullptr;
  if (!destination || !source) return nullptr;
  if (FAILED(Thumbnails().Register(destination, source, &t))) return nullptr;
  return t;
}

void UnregisterThumbnail(HTHUMBNAIL& thumb) {
  if (thumb) Thumbnails().Unregister(thumb);
  thumb = nullptr;
}

bool ThumbnailSourceSize(HTHUMBNAIL thumb, SIZE& size) {
  if (!thumb) return false;
  SIZE s{};
  if (FAILED(Thumbnails().QuerySourceSize(thumb, &s))) return false;
  size = s;
  return true;
}

HRESULT PlaceThumbnail(HTHUMBNAIL thumb, const RECT& destination, BYTE opacity, bool visible) {
  if (!thumb) return E_INVALIDARG;
  DWM_THUMBNAIL_PROPERTIES p{};
  p.dwFlags = DWM_TNP_RECTDESTINATION | DWM_TNP_OPACITY | DWM_TNP_VISIBLE |
              DWM_TNP_SOURCECLIENTAREAONLY;
  p.rcDestination = destination;
  p.opacity = opacity;
  p.fVisible = visible ? TRUE : FALSE;
  p.fSourceClientAreaOnly = FALSE;
  return Thumbnails().UpdateProperties(thumb, p);
}

bool CopyDcPixels(HDC source, const RECT& from, int w, int h, DWORD rop, std::vector<uint32_t>& pixels) {
  if (!source || w <= 0 || h <= 0) return false;
  const int fw = from.right - from.left, fh = from.bottom - from.top;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueMemoryDc memDc(CreateCompatibleDC(source));
  HDC mem = memDc.get();
  UniqueBitmap dib(mem ? CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr);
  bool ok = false;
  if (dib && bits) {
    HGDIOBJ old = SelectObject(mem, dib.get());
    if (w != fw || h != fh) {
      SetStretchBltMode(mem, HALFTONE);
      SetBrushOrgEx(mem, 0, 0, nullptr);
      ok = StretchBlt(mem, 0, 0, w, h, source, from.left, from.top, fw, fh, rop) != FALSE;
    } else {
      ok = BitBlt(mem, 0, 0, w, h, source, from.left, from.top, rop) != FALSE;
    }
    GdiFlush();
    if (ok) {
      const uint32_t* px = static_cast<const uint32_t*>(bits);
      pixels.assign(px, px + static_cast<size_t>(w) * h);
      for (uint32_t& p : pixels) p |= 0xFF000000u;
    }
    SelectObject(mem, old);
  }
  dib.reset();
  memDc.reset();
  return ok;
}

// ---- DWM ----

DwmThumbnails::DwmThumbnails() {
  HMODULE dll = LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!dll) return;
  auto get = [dll](const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(dll, name));
  };
  register_ = reinterpret_cast<RegisterFn>(get("DwmRegisterThumbnail"));
  query_ = reinterpret_cast<QueryFn>(get("DwmQueryThumbnailSourceSize"));
  update_ = reinterpret_cast<UpdateFn>(get("DwmUpdateThumbnailProperties"));
  unregister_ = reinterpret_cast<UnregisterFn>(get("DwmUnregisterThumbnail"));
}

HRESULT DwmThumbnails::Register(HWND destination, HWND source, HTHUMBNAIL* out) {
  *out = nullptr;
  if (!register_ || !update_ || !unregister_) return E_NOTIMPL;
  HRESULT hr = register_(destination, source, out);
  if (FAILED(hr)) *out = nullptr;
  return hr;
}

HRESULT DwmThumbnails::QuerySourceSize(HTHUMBNAIL thumb, SIZE* size) {
  // Only reached through a handle this object registered (see Thumbnails()).
  if (!query_ || !thumb) return E_INVALIDARG;
  return query_(thumb, size);
}

HRESULT DwmThumbnails::UpdateProperties(HTHUMBNAIL thumb, const DWM_THUMBNAIL_PROPERTIES& props) {
  if (!update_ || !thumb) return E_INVALIDARG;
  return update_(thumb, &props);
}

HRESULT DwmThumbnails::Unregister(HTHUMBNAIL thumb) {
  if (!unregister_ || !thumb) return E_INVALIDARG;
  return unregister_(thumb);
}

// ---- The software stand-in ----

struct SoftThumbnails::State {
  struct Entry {
    HWND destination = nullptr;
    HWND source = nullptr;
    bool hasDestination = false;
    RECT destinationRect{};
    bool hasSource = false;
    RECT sourceRect{};
    BYTE opacity = 255;
    bool visible = true;
    bool clientOnly = false;
  };
  struct Capture {
    std::vector<uint32_t> pixels;  // top-down BGRA, opaque
    int width = 0;
    int height = 0;
    double at = -1;  // when copied; -1 never
    SIZE seen{};     // the window's size when last seen not minimized
    // Made from the pixels for one DrawInto and released at its end, so that
    // no device object outlives a frame.
    Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
  };
  std::map<uintptr_t, Entry> entries;
  std::map<HWND, Capture> captures;
  uintptr_t next = 1;
  UINT_PTR timer = 0;
  double (*clock)() = nullptr;
  int captureCount = 0;

  double Now() const { return clock ? clock() : NowSeconds(); }

  Entry* Find(HTHUMBNAIL t) {
    auto it = entries.find(reinterpret_cast<uintptr_t>(t));
    return it == entries.end() ? nullptr : &it->second;
  }

  void DropUnusedCaptures() {
    for (auto it = captures.begin(); it != captures.end();) {
      bool used = std::any_of(entries.begin(), entries.end(),
                              [&](const auto& e) { return e.second.source == it->first; });
      if (used)
        ++it;
      else
        it = captures.erase(it);
    }
  }

  void UpdateTimer() {
    if (!entries.empty() && !timer) timer = SetTimer(nullptr, 0, 250, &RefreshTimer);
    if (entries.empty() && timer) {
      KillTimer(nullptr, timer);
      timer = 0;
    }
  }

  // Copies the source window's pixels from its window DC.
  bool Grab(HWND source, Capture& c) {
    RECT r{};
    if (!GetWindowRect(source, &r)) return false;
    int w = std::min<int>(r.right - r.left, 8192), h = std::min<int>(r.bottom - r.top, 8192);
    if (w <= 0 || h <= 0) return false;
    WindowDc wdc(source, WindowDc::WholeWindow{});
    if (!wdc) return false;
    bool ok = CopyDcPixels(wdc.get(), RECT{0, 0, w, h}, w, h, SRCCOPY, c.pixels);
    if (ok) {
      c.width = w;
      c.height = h;
      c.seen = SIZE{w, h};
      c.bitmap.Reset();
    }
    if (ok) ++captureCount;
    return ok;
  }

  static bool Live(HWND w) { return IsWindow(w) && IsWindowVisible(w) && !IsIconic(w); }

  // A copy is taken while the source is on screen, at most every 250 ms, and
  // not again while the destination covers part of it (the copy comes from
  // the screen, so it would show our own window).
  bool MayCopy(const Entry& e, const Capture& c, double now) const {
    if (!Live(e.source)) return false;
    if (c.at >= 0 && now >= c.at && now - c.at < 0.25) return false;
    if (c.at >= 0 && IsWindowVisible(e.destination)) {
      RECT a{}, b{}, both{};
      if (GetWindowRect(e.destination, &a) && GetWindowRect(e.source, &b) && IntersectRect(&both, &a, &b))
        return false;
    }
    return true;
  }

  ID2D1Bitmap* BitmapOf(Capture& c, ID2D1DeviceContext* dc) {
    if (!c.bitmap && !c.pixels.empty()) {
      D2D1_BITMAP_PROPERTIES props = D2D1::BitmapProperties(
          D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
      if (FAILED(dc->CreateBitmap(D2D1::SizeU(c.width, c.height), c.pixels.data(),
                                  static_cast<UINT32>(c.width) * 4, &props, &c.bitmap)))
        c.bitmap = nullptr;
    }
    return c.bitmap.Get();
  }
};

SoftThumbnails::SoftThumbnails() : st_(std::make_unique<State>()) {}

SoftThumbnails::~SoftThumbnails() {
  if (st_->timer) KillTimer(nullptr, st_->timer);
}

HRESULT SoftThumbnails::Register(HWND destination, HWND source, HTHUMBNAIL* out) {
  *out = nullptr;
  if (!source || !IsWindow(source) || !destination || !IsWindow(destination)) return E_INVALIDARG;
  if (!SurfaceOf(destination)) return E_NOTIMPL;
  State::Entry e;
  e.destination = destination;
  e.source = source;
  uintptr_t id = st_->next++;
  st_->entries[id] = e;
  // The first copy now, before the destination shows over the source.
  State::Capture& c = st_->captures[source];
  if (c.at < 0 && State::Live(source) && st_->Grab(source, c)) c.at = st_->Now();
  st_->UpdateTimer();
  *out = reinterpret_cast<HTHUMBNAIL>(id);
  return S_OK;
}

HRESULT SoftThumbnails::QuerySourceSize(HTHUMBNAIL thumb, SIZE* size) {
  State::Entry* e = st_->Find(thumb);
  if (!e || !size) return E_INVALIDARG;
  RECT r{};
  if (!GetWindowRect(e->source, &r)) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
  if (IsIconic(e->source)) {
    // A minimized window's rectangle is its icon's; DWM answers the size it
    // has when restored: the size we last saw, else its normal position
    // (which Wine sometimes leaves at the icon's place: then none).
    const State::Capture& c = st_->captures[e->source];
    if (c.seen.cx > 0 && c.seen.cy > 0) {
      *size = c.seen;
      return S_OK;
    }
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    if (!GetWindowPlacement(e->source, &wp) || EqualRect(&wp.rcNormalPosition, &r)) return E_FAIL;
    r = wp.rcNormalPosition;
  }
  if (r.right <= r.left || r.bottom <= r.top) return E_FAIL;
  size->cx = r.right - r.left;
  size->cy = r.bottom - r.top;
  return S_OK;
}

HRESULT SoftThumbnails::UpdateProperties(HTHUMBNAIL thumb, const DWM_THUMBNAIL_PROPERTIES& p) {
  State::Entry* e = st_->Find(thumb);
  if (!e) return E_INVALIDARG;
  if (p.dwFlags & DWM_TNP_RECTDESTINATION) {
    e->hasDestination = true;
    e->destinationRect = p.rcDestination;
  }
  if (p.dwFlags & DWM_TNP_RECTSOURCE) {
    e->hasSource = true;
    e->sourceRect = p.rcSource;
  }
  if (p.dwFlags & DWM_TNP_OPACITY) e->opacity = p.opacity;
  if (p.dwFlags & DWM_TNP_VISIBLE) e->visible = p.fVisible != FALSE;
  if (p.dwFlags & DWM_TNP_SOURCECLIENTAREAONLY) e->clientOnly = p.fSourceClientAreaOnly != FALSE;
  if (SurfaceWindow* w = SurfaceOf(e->destination)) w->dirty = true;
  SetSurfaceAfterPaint(&AfterPaint);
  return S_OK;
}

HRESULT SoftThumbnails::Unregister(HTHUMBNAIL thumb) {
  auto it = st_->entries.find(reinterpret_cast<uintptr_t>(thumb));
  if (it == st_->entries.end()) return E_INVALIDARG;
  if (SurfaceWindow* w = SurfaceOf(it->second.destination)) w->dirty = true;
  st_->entries.erase(it);
  st_->DropUnusedCaptures();
  st_->UpdateTimer();
  return S_OK;
}

void SoftThumbnails::DrawInto(SurfaceWindow& surface, ID2D1DeviceContext* dc) {
  if (!dc || !surface.hwnd || st_->entries.empty()) return;
  double now = st_->Now();
  for (auto& [id, e] : st_->entries) {
    if (e.destination != surface.hwnd || !e.hasDestination || !e.visible || e.opacity == 0) continue;
    const RECT& d = e.destinationRect;
    if (d.right <= d.left || d.bottom <= d.top) continue;
    State::Capture& c = st_->captures[e.source];
    if (st_->MayCopy(e, c, now) && st_->Grab(e.source, c)) c.at = now;
    float alpha = e.opacity / 255.f;
    D2D1_RECT_F dest = D2D1::RectF(static_cast<float>(d.left), static_cast<float>(d.top),
                                   static_cast<float>(d.right), static_cast<float>(d.bottom));
    ID2D1Bitmap* bmp = st_->BitmapOf(c, dc);
    if (bmp) {
      D2D1_RECT_F src = D2D1::RectF(0, 0, static_cast<float>(c.width), static_cast<float>(c.height));
      if (e.clientOnly && !e.hasSource) {
        RECT wr{}, cr{};
        POINT o{0, 0};
        if (GetWindowRect(e.source, &wr) && GetClientRect(e.source, &cr) && ClientToScreen(e.source, &o))
          src = D2D1::RectF(static_cast<float>(o.x - wr.left), static_cast<float>(o.y - wr.top),
                            static_cast<float>(o.x - wr.left + cr.right),
                            static_cast<float>(o.y - wr.top + cr.bottom));
      }
      if (e.hasSource)
        src = D2D1::RectF(static_cast<float>(e.sourceRect.left), static_cast<float>(e.sourceRect.top),
                          static_cast<float>(e.sourceRect.right),
                          static_cast<float>(e.sourceRect.bottom));
      src.left = std::clamp(src.left, 0.f, static_cast<float>(c.width));
      src.right = std::clamp(src.right, src.left, static_cast<float>(c.width));
      src.top = std::clamp(src.top, 0.f, static_cast<float>(c.height));
      src.bottom = std::clamp(src.bottom, src.top, static_cast<float>(c.height));
      if (src.right > src.left && src.bottom > src.top)
        dc->DrawBitmap(bmp, dest, alpha, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, &src);
      continue;
    }
    // Never seen on screen: a neutral tile with the window's title.
    Gfx& g = Gfx::Get();
    float s = surface.s;
    float radius = std::min(6.f * s, std::min(dest.right - dest.left, dest.bottom - dest.top) / 2);
    FillRoundRect(dc, dest, radius, D2D1::ColorF(0.47f, 0.47f, 0.5f, 0.55f * alpha));
    StrokeRoundRect(dc, dest, radius, D2D1::ColorF(1, 1, 1, 0.25f * alpha), 1.f);
    std::wstring title = TitleOf(e.source);
    if (!title.empty() && dest.bottom - dest.top > 14 * s && dest.right - dest.left > 24 * s) {
      IDWriteTextFormat* fmt = g.TextFormat(12.f * s, 400);
      if (fmt) {
        dc->PushAxisAlignedClip(dest, D2D1_ANTIALIAS_MODE_ALIASED);
        float cy = (dest.top + dest.bottom) / 2;
        DrawTextInBand(dc, title, fmt, dest.left + 8 * s, cy - 10 * s, cy + 10 * s,
                       D2D1::ColorF(1, 1, 1, 0.9f * alpha));
        dc->PopAxisAlignedClip();
      }
    }
  }
  for (auto& c : st_->captures) c.second.bitmap.Reset();
}

void SoftThumbnails::RefreshVisible() {
  for (auto& [id, e] : st_->entries) {
    if (!e.visible || !e.hasDestination) continue;
    if (!IsWindow(e.source) || !IsWindowVisible(e.source) || IsIconic(e.source)) continue;
    if (SurfaceWindow* w = SurfaceOf(e.destination)) w->dirty = true;
  }
}

int SoftThumbnails::CaptureCount() const { return st_->captureCount; }

void SoftThumbnails::SetClockForTest(double (*clock)()) { st_->clock = clock; }

SoftThumbnails& SoftThumbnailInstance() {
  static SoftThumbnails* soft = [] {
    SetSurfaceAfterPaint(&AfterPaint);
    return new SoftThumbnails();  // lives as long as the process; holds no device object at exit
  }();
  return *soft;
}
