/*
 * Animates a window's image between its place on screen and a dock icon. Play picks the source,
 * either a stored snapshot drawn by GenieSurface or live DWM thumbnails, and shows the first
 * frame. Tick then turns the time into a progress p and ApplyFrame lays out that frame through the
 * geometry functions, which depend on nothing but their arguments. When the time is up Tick posts
 * the completion, holds the last frame briefly and calls Stop. Create must come before Play, and
 * Stop brings the object back to idle from any point.
 */
#include "dock/genie.h"

#include <algorithm>
#include <cmath>

#include "gfx/gfx.h"
#include "base/log.h"
#include "base/owners.h"
#include "base/util.h"
#include "dock/thumbnail.h"

namespace {

constexpr DWORD kGenieExStyle =
    WS_EX_NOACTIVATE | WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;

bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Keeps the window out of the way of input: a click does not activate it, and hit tests pass to
// windows of the same thread beneath. Answering the erase message stops the default background
// fill.
LRESULT CALLBACK GenieWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// ---- Pure geometry ----

void GenieStrips(float p, int n, const RECT& from, const RECT& to, std::vector<GenieStrip>& out) {
  // A count of zero or less leaves an empty list.
  out.resize(static_cast<size_t>(std::max(n, 0)));
  if (n <= 0) return;
  const float a = static_cast<float>(from.left), b = static_cast<float>(from.top);
  const float c = static_cast<float>(from.right), d = static_cast<float>(from.bottom);
  const float L = static_cast<float>(to.left), T = static_cast<float>(to.top);
  const float R = static_cast<float>(to.right), B = static_cast<float>(to.bottom);
  // The sideways pull ramps over p from 0 to 0.45, while the vertical move waits until 0.35, so
  // the image bends towards the icon before it travels.
  const float e = SmoothStep(p / 0.45f);
  const float f = std::clamp((p - 0.35f) / 0.65f, 0.f, 1.f);
  const float y0 = b + (T - b) * (0.85f * f * f * f + 0.15f * f);
  const float g = 1.f - f;
  // Both edges use f, but the top starts slowly and the bottom starts fast, which stretches the
  // image on the way. At p = 0.675, f is 0.5: the top has gone 18% of its way and the bottom 88%.
  const float y1 = d + (B - d) * (1.f - g * g * g);
  const bool below = b <= T;
  // The distance over which strips narrow, measured from the window's far edge to the icon. The
  // minimum of 1 prevents a division by zero when the two edges meet.
  const float farSpan = below ? std::max(T - b, 1.f) : std::max(d - B, 1.f);
  for (int i = 0; i < n; ++i) {
    GenieStrip& s = out[static_cast<size_t>(i)];
    s.topFraction = static_cast<float>(i) / static_cast<float>(n);
    s.bottomFraction = static_cast<float>(i + 1) / static_cast<float>(n);
    s.top = y0 + s.topFraction * (y1 - y0);
    s.bottom = y0 + s.bottomFraction * (y1 - y0);
    const float m = (s.top + s.bottom) / 2;
    // The weight depends on where the strip is now, not on its index. With b = 100 and T = 900, a
    // strip centred at 500 gets 0.5, and one at or past the icon's edge gets the full pull.
    const float w = below ? (m - b) / farSpan : (d - m) / farSpan;
    const float k = SmoothStep(std::clamp(w, 0.f, 1.f)) * e;
    s.left = a + (L - a) * k;
    s.right = c + (R - c) * k;
  }
}

// About one strip per six pixels, kept between 32 and 140: a height of 600 gives 100 strips and
// 900 gives 140. At 192 both branches agree on 32.
int GenieThumbnailStrips(int height) { return height < 192 ? 32 : std::min(height / 6, 140); }
// Snapshot strips are finer, at one per three pixels: 144 gives 48, and the cap of 360 is reached
// at 1080.
int GenieSnapshotStrips(int height) { return height < 144 ? 48 : std::min(height / 3, 360); }

void GenieStripFrames(const std::vector<GenieStrip>& strips, float originX, float originY,
                      SIZE source, std::vector<GenieStripFrame>& out) {
  out.resize(strips.size());
  if (strips.empty()) return;
  const double W = source.cx, H = source.cy;
  // Each later strip starts where the one before it ended after rounding, so no gap or overlap of
  // whole pixels appears between strips.
  long top = static_cast<long>(std::floor(strips[0].top - originY));
  for (size_t i = 0; i < strips.size(); ++i) {
    const GenieStrip& s = strips[i];
    GenieStripFrame& f = out[i];
    long unclamped = static_cast<long>(std::floor(s.bottom - originY + 0.5f));
    f.destination.left = std::lround(s.left - originX);
    f.destination.right = std::lround(s.right - originX);
    f.destination.top = top;
    // Keeps the rectangle from turning upside down when rounding puts the bottom above the running
    // top. Such a strip has no height and is marked not visible below.
    f.destination.bottom = std::max(top, unclamped);
    long srcTop = static_cast<long>(std::floor(s.topFraction * H));
    // The source rows are rounded outwards and span at least one row, so neighbours may share one.
    // With height 100 and 32 strips, the second strip spans 3.125 to 6.25 and takes rows 3 to 7.
    f.source = RECT{0, srcTop, static_cast<long>(W),
                    std::max(static_cast<long>(std::ceil(s.bottomFraction * H)), srcTop + 1)};
    f.visible = top < unclamped && f.destination.left < f.destination.right;
    top = f.destination.bottom;
  }
}

GenieScaleFrame ScaleFrameAt(float p, const RECT& from, const RECT& to, POINT origin) {
  float x = SmoothStep(p);
  auto lerp = [x](long a, long b) { return a + (b - a) * x; };
  GenieScaleFrame f;
  // Subtracting the origin turns screen coordinates into coordinates of the window that hosts the
  // thumbnail.
  f.destination.left = static_cast<long>(lerp(from.left, to.left) - origin.x);
  f.destination.top = static_cast<long>(lerp(from.top, to.top) - origin.y);
  f.destination.right = static_cast<long>(lerp(from.right, to.right) - origin.x);
  f.destination.bottom = static_cast<long>(lerp(from.bottom, to.bottom) - origin.y);
  f.opacity = static_cast<BYTE>(static_cast<int>((1.f - 0.4f * x) * 255.f));
  return f;
}

bool RestoredRectFromPlacement(const WINDOWPLACEMENT& wp, bool toolWindow, const RECT& monitor,
                               const RECT& work, RECT& out) {
  RECT r = wp.rcNormalPosition;
  // Normal positions count from the work area. With a 40 px taskbar at the top of the monitor, a
  // stored top of 100 is 140 on screen.
  if (!toolWindow) OffsetRect(&r, work.left - monitor.left, work.top - monitor.top);
  if (wp.flags & WPF_RESTORETOMAXIMIZED) r = work;
  out = r;
  // out is written even when the result is false, so callers must check the return value.
  return r.right - r.left > 7 && r.bottom - r.top > 7;
}

bool GetRestoredRect(HWND window, RECT* out) {
  WINDOWPLACEMENT wp{};
  // GetWindowPlacement needs the length set before the call.
  wp.length = sizeof(wp);
  if (!window || !out || !GetWindowPlacement(window, &wp)) return false;
  // Wine sometimes keeps a minimized window's normal position at its icon's
  // place: that is no restored rectangle.
  RECT now{};
  if (IsIconic(window) && GetWindowRect(window, &now) && EqualRect(&now, &wp.rcNormalPosition))
    return false;
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  HMONITOR mon = MonitorFromRect(&wp.rcNormalPosition, MONITOR_DEFAULTTONEAREST);
  if (!mon || !GetMonitorInfoW(mon, &mi)) return false;
  bool tool = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
  return RestoredRectFromPlacement(wp, tool, mi.rcMonitor, mi.rcWork, *out);
}

// ---- The surface that draws snapshots ----

GenieSurface::~GenieSurface() = default;

void GenieSurface::SetBitmap(ID2D1Bitmap* b) { bitmap = b; }

// The bitmap belongs to the graphics device and must go with it. Paint then draws nothing until
// SetBitmap supplies a new one.
void GenieSurface::ReleaseDeviceResources() { bitmap.Reset(); }

void GenieSurface::Paint(ID2D1DeviceContext* dc) {
  if (hidden || !bitmap) return;
  D2D1_SIZE_F size = bitmap->GetSize();
  for (size_t i = 0; i < strips.size(); ++i) {
    const GenieStrip& s = strips[i];
    // Strips squeezed to almost nothing are skipped.
    if (s.right - s.left < 0.5f || s.bottom - s.top < 0.05f) continue;
    // Every strip but the last reaches half a pixel into the next one, which hides the thin lines
    // that smoothed edges would leave between them.
    float seam = i + 1 < strips.size() ? 0.5f : 0.f;
    D2D1_RECT_F src = D2D1::RectF(0, s.topFraction * size.height, size.width,
                                  s.bottomFraction * size.height);
    D2D1_RECT_F dst = D2D1::RectF(s.left - originX, s.top - originY, s.right - originX,
                                  s.bottom - originY + seam);
    dc->DrawBitmap(bitmap.Get(), dst, 1.f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, &src);
  }
}

LRESULT GenieSurface::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCHITTEST) return HTTRANSPARENT;
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefaultProc(msg, wParam, lParam);
}

// ---- Genie ----

Genie::Genie() = default;

Genie::~Genie() { Destroy(); }

double Genie::Now() const { return clockForTest ? clockForTest() : NowSeconds(); }

void Genie::Post(std::function<void()> fn) {
  // Stop posts onDone_ even when it has already been handed on, so an empty function has to be
  // accepted here.
  if (!fn) return;
  if (postForTest)
    postForTest(std::move(fn));
  else
    PostToUi(std::move(fn));
}

bool Genie::Create() {
  if (window_) return true;
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // The class is registered once per process, so a second Genie finds it already there. The
  // structure is reset before use because the failed query may have touched it.
  if (!GetClassInfoExW(inst, L"Quorvane.Genie", &wc)) {
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &GenieWndProc;
    wc.hInstance = inst;
    wc.lpszClassName = L"Quorvane.Genie";
    RegisterClassExW(&wc);
  }
  window_ = CreateWindowExW(kGenieExStyle, L"Quorvane.Genie", L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                            nullptr, inst, nullptr);
  if (!window_) {
    Log(L"genie: window creation failed (%lu)", GetLastError());
    return false;
  }
  surface_ = std::make_unique<GenieSurface>();
  if (!surface_->Create(L"Quorvane.GenieSurface", L"", WS_POPUP, kGenieExStyle | WS_EX_TRANSPARENT,
                        0, 0, 1, 1)) {
    // Losing the surface is not fatal: Play then skips snapshots and works with thumbnails in the
    // genie window.
    surface_.reset();
  }
  return true;
}

void Genie::Destroy() {
  // Must come first, because it unregisters the thumbnails and hides both windows while they still
  // exist. It also posts a completion that is still pending.
  Stop();
  for (GenieSnapshot& s : snapshots_) ReleaseSnapshot(s);
  snapshots_.clear();
  if (surface_) {
    surface_->Destroy();
    surface_.reset();
  }
  if (window_) {
    DestroyWindow(window_);
    window_ = nullptr;
  }
}

void Genie::ReleaseSnapshot(GenieSnapshot& s) { s.bitmap.Reset(); }

void Genie::DropThumbnails() {
  for (HTHUMBNAIL& t : thumbnails_) UnregisterThumbnail(t);
  // The three lists run in parallel by index, so they are emptied together.
  thumbnails_.clear();
  lastDest_.clear();
  lastVisible_.clear();
}

void Genie::Play(HWND target, const RECT& from, const RECT& to, bool minimizing, int effect,
                 double seconds, std::function<void()> onDone, const RECT* capture) {
  const bool restoring = !minimizing;
  // Ends the previous effect before its fields are overwritten, since Stop reads the old target_,
  // restoring_ and usingSnapshot_. The earlier caller's completion is posted here.
  Stop();
  if (!window_ || effect == 2 || !target || !IsWindow(target) || EmptyRect(from) || EmptyRect(to)) {
    if (onDone) onDone();
    return;
  }
  target_ = target;
  effect_ = effect;
  from_ = from;
  to_ = to;
  restoring_ = restoring;
  // The lower limit also keeps Tick from dividing by zero.
  duration_ = std::max(seconds, 0.1);
  // Stored before the steps that can fail, so that the early exits below, which go through Stop,
  // still post it.
  onDone_ = std::move(onDone);

  GenieSnapshot* snap = nullptr;
  if (effect == 0 && surface_) {
    // A restore reuses the snapshot from the earlier minimize, while a minimize takes a new one.
    // If none is found, the code falls through to live thumbnails.
    if (restoring) {
      snap = FindSnapshot(target);
    } else if (capture && !EmptyRect(*capture)) {
      // A failed Capture may leave its covering thumbnail registered, which is why the other
      // branch drops the list.
      if (Capture(target, from, *capture))
        snap = FindSnapshot(target);
      else
        DropThumbnails();
    }
  }
  if (snap) {
    usingSnapshot_ = true;
    // The effect must start or end exactly where the pixels were taken, and that can differ from
    // the rectangle passed in.
    from_ = snap->rect;
  }

  RECT united{}, screen{}, area{};
  UnionRect(&united, &from_, &to_);
  screen.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  screen.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  screen.right = screen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  screen.bottom = screen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  // The host window covers just the part of the path that lies on the virtual screen. If nothing
  // does, Stop posts the completion without an animation.
  if (!IntersectRect(&area, &united, &screen)) {
    Stop();
    return;
  }
  area_ = area;
  tailFrames_ = 0;
  start_ = Now();
  const int aw = area_.right - area_.left, ah = area_.bottom - area_.top;

  if (snap) {
    surface_->SetBitmap(snap->bitmap.Get());
    surface_->hidden = false;
    surface_->originX = static_cast<float>(area_.left);
    surface_->originY = static_cast<float>(area_.top);
    surface_->SetPos(area_.left, area_.top, aw, ah, HWND_TOPMOST);
    running_ = true;
    tickCount_ = 0;
    // The first frame is prepared before the window is shown, so no outdated strips appear. A
    // restore begins at the icon, p = 1.
    ApplyFrame(restoring_ ? 1.f : 0.f);
    ShowWindow(surface_->hwnd, SW_SHOWNOACTIVATE);
    surface_->dirty = true;
    return;
  }

  int strips = effect == 1 ? 1 : GenieThumbnailStrips(from_.bottom - from_.top);
  DropThumbnails();
  // Where the genie window cannot take thumbnails (no DWM thumbnails, as
  // under Wine) the surface hosts them: the software stand-in draws into
  // surfaces only.
  HWND host = window_;
  for (HWND candidate : {window_, surface_ ? surface_->hwnd : nullptr}) {
    // The surface is tried only if the genie window accepted no thumbnail at all.
    if (!candidate || !thumbnails_.empty()) break;
    host = candidate;
    for (int i = 0; i < strips; ++i) {
      HTHUMBNAIL t = RegisterThumbnail(candidate, target);
      // The thumbnails registered so far are kept. ApplyFrame divides the image by their actual
      // number, so a shorter list still shows the whole window.
      if (!t) break;
      thumbnails_.push_back(t);
    }
  }
  SIZE size{};
  if (thumbnails_.empty() || !ThumbnailSourceSize(thumbnails_.front(), size) || size.cx < 1 ||
      size.cy < 1) {
    Stop();
    return;
  }
  sourceSize_ = size;
  lastDest_.assign(thumbnails_.size(), RECT{-1, -1, -1, -1});
  lastVisible_.assign(thumbnails_.size(), -1);
  // Makes the first ApplyFrame send every property, whatever the remembered values are.
  sourcesSet_ = false;
  running_ = true;
  if (host == window_) {
    SetWindowPos(window_, HWND_TOPMOST, area_.left, area_.top, aw, ah, SWP_NOACTIVATE);
    ApplyFrame(restoring_ ? 1.f : 0.f);
    ShowWindow(window_, SW_SHOWNOACTIVATE);
  } else {
    surface_->hidden = true;  // its own strips stay empty; the thumbnails draw
    surface_->SetPos(area_.left, area_.top, aw, ah, HWND_TOPMOST);
    ApplyFrame(restoring_ ? 1.f : 0.f);
    ShowWindow(surface_->hwnd, SW_SHOWNOACTIVATE);
    surface_->dirty = true;
  }
}

void Genie::Tick(double now) {
  if (!running_) return;
  if (usingSnapshot_) {
    // The counter is compared before it is raised, so this runs on the third tick.
    if (tickCount_++ == 2) {
      // The live thumbnail that covered the window during the capture goes
      // once the snapshot has been on screen for two frames.
      DropThumbnails();
      if (window_) ShowWindow(window_, SW_HIDE);
    }
  }
  // The last frame stays up for a few ticks after the completion was posted, to cover the switch
  // to the real window or icon. With 3, the third tick from here calls Stop.
  if (tailFrames_ >= 1) {
    if (--tailFrames_ == 0) Stop();
    return;
  }
  double t = (now - start_) / duration_;
  if (t < 1) {
    // With a duration of 0.5 and 0.2 seconds gone, t is 0.4: a minimize draws p = 0.4 and a
    // restore p = 0.6.
    ApplyFrame(static_cast<float>(restoring_ ? 1 - t : t));
    return;
  }
  ApplyFrame(restoring_ ? 0.f : 1.f);
  Post(std::move(onDone_));
  // A moved-from std::function has no guaranteed state, so it is cleared to keep Stop from posting
  // the completion twice.
  onDone_ = nullptr;
  tailFrames_ = restoring_ ? 3 : 1;
}

void Genie::Stop() {
  DropThumbnails();
  if (window_) ShowWindow(window_, SW_HIDE);
  if (surface_) {
    if (surface_->hwnd && IsWindowVisible(surface_->hwnd)) {
      surface_->hidden = true;
      surface_->dirty = true;
      // Renders an empty frame before hiding, so the old image does not flash up the next time the
      // surface is shown.
      surface_->Render();
      ShowWindow(surface_->hwnd, SW_HIDE);
    }
    surface_->SetBitmap(nullptr);
    surface_->strips.clear();
  }
  // A restored window no longer needs its snapshot, while one made by a minimize stays for the
  // later restore. This has to run before the fields it tests are reset below.
  if (restoring_ && usingSnapshot_ && target_) DropSnapshot(target_);
  tailFrames_ = 0;
  usingSnapshot_ = false;
  running_ = false;
  target_ = nullptr;
  // The completion leaves last, when the state is idle again, so a callback that calls Play starts
  // from a clean state.
  std::function<void()> done = std::move(onDone_);
  onDone_ = nullptr;
  Post(std::move(done));
}

bool Genie::Capture(HWND target, const RECT& windowRect, const RECT& captureRect) {
  Gfx& g = Gfx::Get();
  if (!window_ || !g.IsReady() || !g.context) return false;
  const int ww = windowRect.right - windowRect.left, wh = windowRect.bottom - windowRect.top;
  const int cw = captureRect.right - captureRect.left, ch = captureRect.bottom - captureRect.top;
  if (ww < 16 || wh < 16 || cw < 16 || ch < 16) return false;

  // Only a registered thumbnail may show the genie window: where the window
  // is not composited it would be black, and the capture would grab that.
  HTHUMBNAIL t = RegisterThumbnail(window_, target);
  if (t) {
    thumbnails_.push_back(t);
    lastDest_.push_back(RECT{-1, -1, -1, -1});
    lastVisible_.push_back(-1);
    PlaceThumbnail(t, RECT{0, 0, ww, wh}, 255, true);
    SetWindowPos(window_, HWND_TOPMOST, windowRect.left, windowRect.top, ww, wh,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // Waits for composition twice so that the thumbnail is on screen before the pixels are read.
    DwmFlush();
    DwmFlush();
  }

  // Limits the snapshot to 2560 pixels in width and keeps the proportions: 5120 by 1440 is stored
  // as 2560 by 720.
  double c = std::min(2560.0 / cw, 1.0);
  int w = std::max(1, static_cast<int>(cw * c)), h = std::max(1, static_cast<int>(ch * c));
  std::vector<uint32_t> pixels;
  const bool ok =
      CopyDcPixels(WindowDc(nullptr).get(), captureRect, w, h, SRCCOPY | CAPTUREBLT, pixels);
  Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
  if (ok) {
    D2D1_BITMAP_PROPERTIES props = D2D1::BitmapProperties(
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.f, 96.f);
    if (FAILED(g.context->CreateBitmap(D2D1::SizeU(w, h), pixels.data(), static_cast<UINT32>(w) * 4,
                                       &props, &bitmap)))
      bitmap = nullptr;
  }
  if (!bitmap) return false;

  // The older snapshot of this window goes only now that the new bitmap exists, so a failed
  // capture leaves it in place.
  DropSnapshot(target);
  // Trims the list to three before the push below, which limits it to four snapshots.
  while (snapshots_.size() > 3) {
    auto oldest = std::min_element(snapshots_.begin(), snapshots_.end(),
                                   [](const GenieSnapshot& a, const GenieSnapshot& b) {
                                     return a.time < b.time;
                                   });
    ReleaseSnapshot(*oldest);
    snapshots_.erase(oldest);
  }
  snapshots_.push_back({target, std::move(bitmap), g.generation, captureRect, Now()});
  return true;
}

GenieSnapshot* Genie::FindSnapshot(HWND window) {
  int gen = Gfx::Get().generation;
  for (auto it = snapshots_.begin(); it != snapshots_.end();) {
    // Clears out entries for every window, not just the one asked for: closed windows, and bitmaps
    // from another device generation, which can no longer be drawn.
    if (!IsWindow(it->window) || it->generation != gen || !it->bitmap) {
      ReleaseSnapshot(*it);
      it = snapshots_.erase(it);
    } else {
      ++it;
    }
  }
  // The pointer refers into the vector, so it is valid only until a snapshot is added or removed.
  for (GenieSnapshot& s : snapshots_)
    if (s.window == window) return &s;
  return nullptr;
}

void Genie::DropSnapshot(HWND window) {
  for (auto it = snapshots_.begin(); it != snapshots_.end();) {
    if (it->window == window) {
      ReleaseSnapshot(*it);
      it = snapshots_.erase(it);
    } else {
      ++it;
    }
  }
}

void Genie::ApplyFrame(float p) {
  if (usingSnapshot_ && surface_) {
    int n = GenieSnapshotStrips(from_.bottom - from_.top);
    GenieStrips(p, n, from_, to_, surface_->strips);
    // The surface path just stores the strips and marks the surface for redrawing, while
    // thumbnails are updated directly below.
    surface_->dirty = true;
    return;
  }
  if (thumbnails_.empty()) return;
  if (effect_ == 1) {
    GenieScaleFrame f = ScaleFrameAt(p, from_, to_, POINT{area_.left, area_.top});
    DWM_THUMBNAIL_PROPERTIES props{};
    props.dwFlags = DWM_TNP_RECTDESTINATION | DWM_TNP_OPACITY | DWM_TNP_VISIBLE |
                    DWM_TNP_SOURCECLIENTAREAONLY;
    props.rcDestination = f.destination;
    props.opacity = f.opacity;
    props.fVisible = TRUE;
    props.fSourceClientAreaOnly = FALSE;
    Thumbnails().UpdateProperties(thumbnails_.front(), props);
    return;
  }
  GenieStrips(p, static_cast<int>(thumbnails_.size()), from_, to_, strips_);
  GenieStripFrames(strips_, static_cast<float>(area_.left), static_cast<float>(area_.top),
                   sourceSize_, frames_);
  for (size_t i = 0; i < thumbnails_.size(); ++i) {
    const GenieStripFrame& f = frames_[i];
    int vis = f.visible ? 1 : 0;
    DWM_THUMBNAIL_PROPERTIES props{};
    // The source part and opacity of a strip do not change during an effect, so they are sent once
    // with the first frame.
    if (!sourcesSet_) {
      props.dwFlags = DWM_TNP_RECTDESTINATION | DWM_TNP_RECTSOURCE | DWM_TNP_OPACITY |
                      DWM_TNP_VISIBLE | DWM_TNP_SOURCECLIENTAREAONLY;
      props.rcSource = f.source;
      props.opacity = 255;
      props.fSourceClientAreaOnly = FALSE;
    } else {
      // Skips the call for strips that have not moved since the last frame.
      if (EqualRect(&lastDest_[i], &f.destination) && lastVisible_[i] == vis) continue;
      props.dwFlags = DWM_TNP_RECTDESTINATION | DWM_TNP_VISIBLE;
    }
    props.rcDestination = f.destination;
    props.fVisible = f.visible ? TRUE : FALSE;
    Thumbnails().UpdateProperties(thumbnails_[i], props);
    lastDest_[i] = f.destination;
    lastVisible_[i] = vis;
  }
  // Set after the loop, so that every thumbnail has received its source rectangle first.
  sourcesSet_ = true;
}
