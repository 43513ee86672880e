/*
 * Runs the overlays as a small state machine on one shared State. Open gathers the windows, sorts
 * and lays them out per display and starts the clock; each overlay's Animate then derives its
 * thumbnail positions from that start time. Closing only sets a flag and restarts the clock, and
 * the first overlay to finish hides them all and activates the chosen window. The keyboard hook's
 * thread stays out of State: it works through an atomic target window, a latch and a start record
 * shared with the thread that launches it.
 */
#include "dock/mission_control.h"

#include <dwmapi.h>
#include <shobjidl.h>
#include <wincodec.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "desktop/shell_state.h"
#include "base/owners.h"
#include "gfx/gfx.h"
#include "base/log.h"
#include "gfx/surface.h"
#include "desktop/window_tracker.h"
#include "dock/preview.h"
#include "dock/thumbnail.h"

// ---- Plain geometry ----

namespace {
float CentreX(const RectF& r) { return (r.left + r.right) / 2; }
float CentreY(const RectF& r) { return (r.top + r.bottom) / 2; }
}  // namespace

// The relation can run in a circle. Centres A (300, 0), B (200, 100) and C (100, 200) put B before
// A and C before B by x, yet A before C by y, since 200 exceeds 120.
bool MissionBefore(const RectF& a, const RectF& b) {
  float ay = CentreY(a), by = CentreY(b);
  if (std::fabs(ay - by) > 120.f) return ay < by;
  // Comparing left + right compares doubled centres, which gives the same order without the
  // division.
  return a.left + a.right < b.left + b.right;
}

std::vector<size_t> MissionOrder(const std::vector<RectF>& rects) {
  std::vector<size_t> order(rects.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Each element moves left only past elements it strictly goes before, and
  // never past the front: the result is the intended order whenever the
  // relation is consistent, and always a permutation.
  for (size_t i = 1; i < order.size(); ++i) {
    size_t v = order[i];
    size_t j = i;
    // Testing j first keeps order[j - 1] in range. For the circle A, B, C described at
    // MissionBefore, B moves past A, then C stops behind A at once, giving 1, 0, 2.
    while (j > 0 && MissionBefore(rects[v], rects[order[j - 1]])) {
      order[j] = order[j - 1];
      --j;
    }
    order[j] = v;
  }
  return order;
}

// Tries every column count, keeps the one whose most reduced window stays largest, then centres
// each window in its cell. Slots come back in the order of sizes, so callers may match them by
// index.
std::vector<RectF> MissionGrid(const std::vector<SIZE>& sizes, float Wd, float Hd, float s) {
  const size_t n = sizes.size();
  std::vector<RectF> slots(n);
  if (n == 0) return slots;
  const float margin = 48 * s, W = Wd - 2 * margin, g = 28 * s, H = Hd - 110 * s - 64 * s;
  const float u = 26 * s, top = 64 * s;
  auto cellHeight = [&](size_t rows) {
    // Each row has a label band of height u below it and rows are a further g apart, so rows *
    // cell + (rows - 1) * (g + u) + u adds up to H.
    return (H - (static_cast<float>(rows) - 1) * (g + u) - u) / static_cast<float>(rows);
  };
  auto scaleOf = [](const SIZE& z, float A, float C) {
    // A zero or negative size counts as 1 here, which keeps the divisions below defined.
    float h = static_cast<float>(std::max<LONG>(z.cy, 1)), w = static_cast<float>(std::max<LONG>(z.cx, 1));
    // The limit of 1 means windows are shrunk to fit but never enlarged.
    return std::min({C / h, A / w, 1.f});
  };
  size_t columns = 1;
  float best = -1;
  for (size_t c = 1; c <= n; ++c) {
    float A = (W - (static_cast<float>(c) - 1) * g) / static_cast<float>(c);
    if (A <= 10) continue;
    // Rounds up, so five windows in two columns need three rows.
    size_t r = (n + c - 1) / c;
    float C = cellHeight(r);
    if (C <= 10) continue;
    float worst = 1e9f;
    for (const SIZE& z : sizes) worst = std::min(worst, scaleOf(z, A, C));
    // A later count must win by more than 0.001, so near ties keep fewer columns. Two 800 x 600
    // windows on 1920 x 1080 at s = 1: one column leaves cells 413 high and a scale of 0.688; two
    // columns leave cells of 898 x 880 and a scale of 1, so two win.
    if (worst > best + 0.001f) {
      best = worst;
      columns = c;
    }
  }
  const size_t c = columns, rows = (n + c - 1) / c;
  const float B = cellHeight(rows), A = (W - (static_cast<float>(c) - 1) * g) / static_cast<float>(c);
  for (size_t j = 0; j < n; ++j) {
    size_t row = j / c, col = j % c;
    // The last row may be short, and k centres it by its real length. With three windows in two
    // columns of 898 on a 1920 display, the third gets k = 1 and its centre falls at 463 + 48 +
    // 449 = 960, the middle.
    size_t k = std::min(c, n - c * row);
    float cx = (W - ((static_cast<float>(k) - 1) * g + static_cast<float>(k) * A)) / 2 + margin +
               static_cast<float>(col) * (g + A) + A / 2;
    float cy = static_cast<float>(row) * (g + B + u) + top + B / 2;
    float d = scaleOf(sizes[j], A, B);
    float w = static_cast<float>(sizes[j].cx) * d, h = static_cast<float>(sizes[j].cy) * d;
    slots[j] = RectF{std::round(cx - w / 2), std::round(cy - h / 2), std::round(cx + w / 2),
                     std::round(cy + h / 2)};
  }
  return slots;
}

// Cubic ease-out, fast at first and slow at the end: a = 0.5 already gives 1 - 0.125 = 0.875.
// Clamping first keeps the result within 0 to 1.
float MissionOpenProgress(float a) {
  a = std::clamp(a, 0.f, 1.f);
  float b = 1 - a;
  return 1 - b * b * b;
}

// Runs from 1 down to 0 along a smoothstep curve, gentle at both ends: a = 0.25 gives 1 - 2.5 *
// 0.0625 = 0.84375.
float MissionCloseProgress(float a) {
  a = std::clamp(a, 0.f, 1.f);
  return 1 - (3 - 2 * a) * a * a;
}

RectF MissionLerp(const RectF& f, const RectF& t, float x) {
  return RectF{f.left + (t.left - f.left) * x, f.top + (t.top - f.top) * x,
               f.right + (t.right - f.right) * x, f.bottom + (t.bottom - f.bottom) * x};
}

int MissionNavigate(int selected, UINT key, const std::vector<RectF>& slots) {
  const int n = static_cast<int>(slots.size());
  // Without slots there is nothing to select, and the modulo by n below would divide by zero.
  if (n == 0) return selected;
  switch (key) {
    case VK_TAB:
    case VK_RIGHT:
      // With no selection, -1 + 1 lands on the first slot; the last slot wraps round to it.
      return (selected + 1) % n;
    case VK_LEFT:
      return (n + selected - 1) % n;
    case VK_UP:
    case VK_DOWN: {
      if (selected < 0 || selected >= n) return 0;
      const RectF& cur = slots[static_cast<size_t>(selected)];
      float cx = CentreX(cur), cy = CentreY(cur);
      int found = selected;
      float bestCost = 0;
      for (int i = 0; i < n; ++i) {
        const RectF& r = slots[static_cast<size_t>(i)];
        float dy = CentreY(r) - cy;
        // The 1 px threshold keeps slots of the same row out even when rounding moved their
        // centres slightly apart. It also excludes the current slot, whose dy is 0.
        bool ok = key == VK_UP ? dy < -1.f : dy > 1.f;
        if (!ok) continue;
        float cost = 2 * std::fabs(dy) + std::fabs(CentreX(r) - cx);
        // Vertical distance counts double, so a nearer row tends to win: 300 down and 0 across
        // costs 600, 200 down and 100 across costs 500. While found still equals selected there is
        // no candidate yet, so the first one is taken whatever its cost; with none at all the
        // selection stays.
        if (found == selected || cost < bestCost) {
          found = i;
          bestCost = cost;
        }
      }
      return found;
    }
    default:
      return selected;
  }
}

int MissionHitTest(const std::vector<RectF>& slots, float x, float y, float s) {
  for (size_t i = 0; i < slots.size(); ++i) {
    const RectF& r = slots[i];
    // Right and bottom edges are exclusive, so touching slots never both claim a point.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom + 26 * s) return static_cast<int>(i);
  }
  return -1;
}

// ---- Overlays ----

namespace {

// One window on one overlay, with rectangles in pixels relative to that overlay's display. The
// thumbnail handle is not released by destroying a record; DropThumbnails has to do it.
struct WindowRecord {
  HWND window = nullptr;
  HTHUMBNAIL thumbnail = nullptr;
  std::wstring title;
  RectF from{}, slot{}, current{};
};

class ScreenOverlay;

struct WallpaperEntry {
  std::wstring path;
  Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
  // The value of Gfx's generation when the bitmap was made; an entry from another generation is
  // not reused.
  int generation = 0;
};

// Belongs to the UI thread; the hook thread never reads it. closing is set only while open is set
// too, so open stays true until the closing animation has ended.
struct State {
  bool open = false;
  bool closing = false;
  HWND chosen = nullptr;
  // Points into overlays without owning, so it must be cleared before or together with them.
  ScreenOverlay* focus = nullptr;
  double start = 0;
  // Entry i serves the i-th display that Open enumerated. It is null when no overlay could be
  // created there, so every loop checks for that.
  std::vector<std::unique_ptr<ScreenOverlay>> overlays;
  std::vector<WallpaperEntry> wallpapers;
  // The keyboard hook.
  UniqueHandle hookThread;
  DWORD hookThreadId = 0;
  std::function<std::vector<HWND>()> source;
  std::function<double()> clock;
  std::function<std::wstring(const RECT&)> wallpaperSource;
};

State& St() {
  static State s;
  return s;
}

// Atomic because the UI thread sets and clears it while the hook thread may be reading it.
std::atomic<HWND> g_hookTarget{nullptr};
bool g_hookLatch = false;  // touched by the hook thread only

double Now() { return St().clock ? St().clock() : NowSeconds(); }

// The tracked windows in the tracker's order; without a running tracker the
// visible top-level application windows of other programs in z-order.
std::vector<HWND> DefaultWindows() {
  std::vector<HWND> out;
  if (const WindowTracker* tracker = ShellTracker(); tracker && tracker->Running()) {
    for (const WindowInfo& w : tracker->windows) out.push_back(w.hwnd);
    return out;
  }
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId()) return TRUE;
        // Owned windows such as dialogs are left out. Returning TRUE on each rejection matters,
        // since FALSE would end the whole enumeration.
        if (!IsWindowVisible(w) || GetWindow(w, GW_OWNER)) return TRUE;
        LONG_PTR ex = GetWindowLongPtrW(w, GWL_EXSTYLE);
        if (ex & WS_EX_TOOLWINDOW) return TRUE;
        if (GetWindowTextLengthW(w) == 0) return TRUE;
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
  return out;
}

// Finds the monitor whose rectangle equals the given one exactly and returns its wallpaper path.
// Any failure gives an empty string, on which Paint falls back to a plain dark fill.
std::wstring WallpaperFor(const RECT& monitor) {
  Microsoft::WRL::ComPtr<IDesktopWallpaper> dw;
  if (FAILED(CoCreateInstance(__uuidof(DesktopWallpaper), nullptr, CLSCTX_ALL,
                              IID_PPV_ARGS(dw.GetAddressOf()))))
    return L"";
  std::wstring found;
  UINT count = 0;
  if (SUCCEEDED(dw->GetMonitorDevicePathCount(&count))) {
    for (UINT i = 0; i < count && found.empty(); ++i) {
      LPWSTR id = nullptr;
      if (FAILED(dw->GetMonitorDevicePathAt(i, &id)) || !id) continue;
      RECT r{};
      if (SUCCEEDED(dw->GetMonitorRECT(id, &r)) && EqualRect(&r, &monitor)) {
        LPWSTR path = nullptr;
        if (SUCCEEDED(dw->GetWallpaper(id, &path)) && path) {
          found = path;
          CoTaskMemFree(path);
        }
      }
      // The shell allocates the id and path strings and the caller frees them, so this runs
      // whether or not the monitor matched.
      CoTaskMemFree(id);
    }
  }
  return found;
}

// The returned pointer is borrowed from the cache and holds only until its entry is evicted or
// Shutdown clears the list. A failed load adds no entry, so a later call tries again.
ID2D1Bitmap* LoadWallpaper(const std::wstring& path, float Wd, float Hd) {
  Gfx& g = Gfx::Get();
  for (WallpaperEntry& e : St().wallpapers)
    if (e.path == path && e.generation == g.generation && e.bitmap) return e.bitmap.Get();
  if (!g.wicFactory || !g.context) return nullptr;
  Microsoft::WRL::ComPtr<IWICBitmapDecoder> dec;
  Microsoft::WRL::ComPtr<IWICBitmapFrameDecode> frame;
  Microsoft::WRL::ComPtr<IWICBitmapScaler> scaler;
  Microsoft::WRL::ComPtr<IWICFormatConverter> conv;
  Microsoft::WRL::ComPtr<ID2D1Bitmap> bmp;
  UINT w = 0, h = 0;
  if (SUCCEEDED(g.wicFactory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                        WICDecodeMetadataCacheOnLoad, &dec)) &&
      SUCCEEDED(dec->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&w, &h)) && w && h) {
    // Picks the smallest scale that still covers the display, never above 1. A 3840 x 2400 picture
    // for 1920 x 1080 gives max(0.45, 0.5) = 0.5, so it is decoded to 1920 x 1200 and Paint crops
    // the excess.
    float k = std::min(std::max(Hd / static_cast<float>(h), Wd / static_cast<float>(w)), 1.f);
    UINT sw = std::max(1u, static_cast<UINT>(static_cast<float>(w) * k));
    UINT sh = std::max(1u, static_cast<UINT>(static_cast<float>(h) * k));
    if (SUCCEEDED(g.wicFactory->CreateBitmapScaler(&scaler)) &&
        SUCCEEDED(scaler->Initialize(frame.Get(), sw, sh, WICBitmapInterpolationModeFant)) &&
        SUCCEEDED(g.wicFactory->CreateFormatConverter(&conv)) &&
        SUCCEEDED(conv->Initialize(scaler.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0, WICBitmapPaletteTypeMedianCut)))
      g.context->CreateBitmapFromWicBitmap(conv.Get(), nullptr, &bmp);
  }
  conv.Reset();
  scaler.Reset();
  frame.Reset();
  dec.Reset();
  if (!bmp) return nullptr;
  auto& cache = St().wallpapers;
  // Evicting before the insertion holds the cache at four entries; the oldest inserted goes first,
  // however recently it was used.
  if (cache.size() > 3) {
    cache.front().bitmap.Reset();
    cache.erase(cache.begin());
  }
  cache.push_back({path, bmp, g.generation});
  return bmp.Get();
}

class ScreenOverlay : public SurfaceWindow {
 public:
  std::vector<WindowRecord> windows;
  RECT monitor{};
  std::wstring wallpaper;
  int selected = -1;
  float progress = 0;

  // Handles must be unregistered before the records go, because clearing the vector alone would
  // lose them. The selection is an index into the same vector and so is reset with it.
  void DropThumbnails() {
    for (WindowRecord& r : windows) UnregisterThumbnail(r.thumbnail);
    windows.clear();
    selected = -1;
  }

  // Moves every thumbnail to its point between window (x = 0) and slot (x = 1). The system
  // composes the thumbnails, while the outline and label are painted from current, hence the
  // repaint.
  void ApplyProgress(float x) {
    progress = x;
    for (WindowRecord& r : windows) {
      r.current = MissionLerp(r.from, r.slot, x);
      RECT d{std::lround(r.current.left), std::lround(r.current.top), std::lround(r.current.right),
             std::lround(r.current.bottom)};
      PlaceThumbnail(r.thumbnail, d, 255, true);
    }
    dirty = true;
  }

  // Keeps the order of windows, so an index from MissionHitTest or MissionNavigate is valid in
  // both. These are the final grid places, even while thumbnails are still in flight.
  std::vector<RectF> Slots() const {
    std::vector<RectF> s;
    for (const WindowRecord& r : windows) s.push_back(r.slot);
    return s;
  }

  // Returns true while the animation has time left. Position depends on elapsed time, not on a
  // count of frames, so a slow display skips steps without finishing later. At 0.14 s of opening,
  // a is 0.5 and progress 0.875.
  bool Animate(double now, float) override {
    State& st = St();
    if (!st.open || !hwnd || !IsWindowVisible(hwnd)) return false;
    double D = st.closing ? 0.22 : 0.28;
    float a = static_cast<float>(std::clamp((now - st.start) / D, 0.0, 1.0));
    ApplyProgress(st.closing ? MissionCloseProgress(a) : MissionOpenProgress(a));
    if (a < 1) return true;
    if (st.closing) {
      // All overlays share one start time, so whichever finishes first ends the closing for all;
      // the others then see open as false and stop.
      for (auto& o : st.overlays) {
        if (!o) continue;
        o->DropThumbnails();
        if (o->hwnd) ShowWindow(o->hwnd, SW_HIDE);
      }
      st.open = st.closing = false;
      HWND chosen = st.chosen;
      st.chosen = nullptr;
      // Activation comes last, after the topmost overlays are hidden and the flags cleared, so the
      // WM_ACTIVATE it causes no longer asks for a close. The chosen window may have been
      // destroyed meanwhile, hence IsWindow.
      if (chosen && IsWindow(chosen)) ActivateWindow(chosen);
    }
    return false;
  }

  void Paint(ID2D1DeviceContext* dc) override {
    Gfx& g = Gfx::Get();
    const float Wd = static_cast<float>(width), Hd = static_cast<float>(height);
    D2D1_RECT_F all = D2D1::RectF(0, 0, Wd, Hd);
    ID2D1Bitmap* bmp = nullptr;
    if (!wallpaper.empty() && g.IsReady()) bmp = LoadWallpaper(wallpaper, Wd, Hd);
    if (bmp) {
      D2D1_SIZE_F z = bmp->GetSize();
      // Scales to cover and crops evenly: a 1920 x 1200 bitmap on 1920 x 1080 gives k = 1, and the
      // source runs from y = 60 to y = 1140.
      float k = std::max(Wd / z.width, Hd / z.height);
      float sw = Wd / k, sh = Hd / k;
      D2D1_RECT_F src = D2D1::RectF((z.width - sw) / 2, (z.height - sh) / 2, (z.width + sw) / 2,
                                    (z.height + sh) / 2);
      dc->DrawBitmap(bmp, all, progress, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, &src);
      if (ID2D1SolidColorBrush* b = g.Brush(D2D1::ColorF(0, 0, 0, 0.28f * progress)))
        dc->FillRectangle(all, b);
    } else if (ID2D1SolidColorBrush* b =
                   g.Brush(D2D1::ColorF(28 / 255.f, 28 / 255.f, 32 / 255.f, 0.92f * progress))) {
      dc->FillRectangle(all, b);
    }
    if (windows.empty() && progress > 0.5f) {
      if (IDWriteTextFormat* f = g.TextFormat(16 * s, 400)) {
        std::wstring text = L"No hay ventanas abiertas en esta pantalla";
        D2D1_SIZE_F m = g.MeasureText(text, f);
        DrawTextColored(dc, text, f, std::round((Wd - m.width) / 2), std::round((Hd - m.height) / 2),
                        D2D1::ColorF(1, 1, 1, 0.85f));
      }
    }
    if (selected >= 0 && selected < static_cast<int>(windows.size())) {
      const WindowRecord& r = windows[static_cast<size_t>(selected)];
      const RectF& c = r.current;
      // The rectangle reaches 4 * s past the thumbnail, which covers its middle, so only a ring
      // shows. It waits until the thumbnails have practically arrived.
      if (progress > 0.98f)
        FillRoundRect(dc, D2D1::RectF(c.left - 4 * s, c.top - 4 * s, c.right + 4 * s, c.bottom + 4 * s),
                      8 * s, D2D1::ColorF(10 / 255.f, 132 / 255.f, 1, 1));
      if (IDWriteTextFormat* f = g.TextFormat(12.5f * s, 600)) {
        float ww = c.right - c.left;
        // The label may be 40 * s wider than the thumbnail and at least 80 * s, less 10 * s of
        // padding on each side. For a thumbnail 30 wide at s = 1 that leaves max(70, 80) - 20 = 60
        // for text.
        float maxW = std::max(40 * s + ww, 80 * s) - 20 * s;
        std::wstring title = ShortenTitle(r.title.empty() ? L"(sin título)" : r.title, maxW,
                                          [&](const std::wstring& t) { return g.MeasureText(t, f).width; });
        float tw = g.MeasureText(title, f).width;
        float pw = tw + 20 * s, cx = (c.left + c.right) / 2;
        D2D1_RECT_F pill = D2D1::RectF(cx - pw / 2, c.bottom + 8 * s, cx + pw / 2, c.bottom + 30 * s);
        FillRoundRect(dc, pill, 11 * s, D2D1::ColorF(30 / 255.f, 30 / 255.f, 32 / 255.f, 0.82f));
        DrawTextInBand(dc, title, f, pill.left + 10 * s, pill.top, pill.bottom, D2D1::ColorF(1, 1, 1, 1));
      }
    }
  }

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    State& st = St();
    switch (msg) {
      case WM_ACTIVATE:
        // For a deactivation, lParam holds the window being activated. Moving between two overlays
        // keeps them open; any other window, or none, closes them. The closing check avoids a
        // second request.
        if (LOWORD(wParam) == WA_INACTIVE && st.open && !st.closing) {
          HWND next = reinterpret_cast<HWND>(lParam);
          bool ours = std::any_of(st.overlays.begin(), st.overlays.end(),
                                  [next](const auto& o) { return o && next && o->hwnd == next; });
          if (!ours) MissionControl::Close();
        }
        return DefaultProc(msg, wParam, lParam);
      case WM_MOUSEACTIVATE:
        // A click does not activate the overlay under it, but the mouse message still arrives and
        // is handled below.
        return MA_NOACTIVATE;
      case WM_MOUSEMOVE: {
        // The casts through short keep the sign of the coordinates, which can be negative; read as
        // unsigned, -1 would become 65535.
        int hit = MissionHitTest(Slots(), static_cast<float>(static_cast<short>(LOWORD(lParam))),
                                 static_cast<float>(static_cast<short>(HIWORD(lParam))), s);
        if (hit != selected) {
          selected = hit;
          dirty = true;
        }
        return 0;
      }
      case WM_LBUTTONUP: {
        int hit = MissionHitTest(Slots(), static_cast<float>(static_cast<short>(LOWORD(lParam))),
                                 static_cast<float>(static_cast<short>(HIWORD(lParam))), s);
        if (hit >= 0)
          MissionControl::Choose(windows[static_cast<size_t>(hit)].window);
        else
          MissionControl::Close();
        return 0;
      }
      case WM_RBUTTONUP:
        MissionControl::Close();
        return 0;
      case WM_KEYDOWN: {
        UINT key = static_cast<UINT>(wParam);
        if (key == VK_ESCAPE) {
          MissionControl::Close();
        } else if (key == VK_RETURN || key == VK_SPACE) {
          if (selected >= 0 && selected < static_cast<int>(windows.size()))
            MissionControl::Choose(windows[static_cast<size_t>(selected)].window);
        } else if (!windows.empty()) {
          // Runs for every other key, as MissionNavigate returns the selection unchanged for keys
          // it does not handle.
          selected = MissionNavigate(selected, key, Slots());
        }
        dirty = true;
        return 0;
      }
      default:
        return DefaultProc(msg, wParam, lParam);
    }
  }
};

// ---- The Win+Alt+M keyboard hook ----

bool KeyDown(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

// Returning 1 swallows the key; everything else goes on to the next hook. Windows waits for this
// procedure on each keystroke, so it only posts a message and leaves the work to the window's own
// thread.
LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    // Injected keys are ignored, so an M synthesised by a program never triggers the shortcut.
    if (k->vkCode == 'M' && !(k->flags & LLKHF_INJECTED)) {
      bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
      if (down && (KeyDown(VK_LWIN) || KeyDown(VK_RWIN)) && KeyDown(VK_MENU) && !KeyDown(VK_CONTROL) &&
          !KeyDown(VK_SHIFT)) {
        // Holding M repeats the key-down; the latch swallows the repeats so that one press toggles
        // once.
        if (g_hookLatch) return 1;
        g_hookLatch = true;
        // An unassigned key between, so that releasing Win does not open Start.
        INPUT in[2]{};
        in[0].type = in[1].type = INPUT_KEYBOARD;
        in[0].ki.wVk = in[1].ki.wVk = 0xE8;
        in[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof(INPUT));
        if (HWND target = g_hookTarget.load()) PostMessageW(target, WM_HOTKEY, MissionControl::kHotKeyId, 0);
        return 1;
      }
      // The press was swallowed, so its release is too, even if Win or Alt has been let go first.
      // Otherwise the focused program would see a key-up without a key-down.
      if (!down && g_hookLatch) {
        g_hookLatch = false;
        return 1;
      }
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Shared by the caller and the hook thread; the last one to let go frees it.
struct HookStart {
  // Kept inside the shared struct so that the event handle is still valid if the thread signals
  // after the caller has left.
  UniqueHandle ready;
  std::atomic<bool> ok{false};
  std::atomic<bool> abandoned{false};  // the caller stopped waiting
};

DWORD WINAPI HookThread(LPVOID param) {
  // The heap-allocated shared_ptr exists only to pass through the void pointer. Once copied it is
  // deleted here; StartHook deletes it only when no thread was created.
  std::shared_ptr<HookStart> start = *static_cast<std::shared_ptr<HookStart>*>(param);
  delete static_cast<std::shared_ptr<HookStart>*>(param);
  MSG m;
  PeekMessageW(&m, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // a queue for WM_QUIT
  // A low-level hook is called in the context of the installing thread, which must therefore keep
  // pumping messages in the loop below.
  UniqueHook hook(SetWindowsHookExW(WH_KEYBOARD_LL, &HookProc, GetModuleHandleW(nullptr), 0));
  if (!hook) {
    Log(L"mission control: keyboard hook failed (%lu)", GetLastError());
    SetEvent(start->ready.get());
    return 1;
  }
  start->ok = true;
  SetEvent(start->ready.get());
  // Covers a caller that timed out before this thread had a queue: its WM_QUIT could not be
  // delivered then, but the flag still ends the thread.
  if (start->abandoned) return 1;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}

void StopHook() {
  State& st = St();
  if (st.hookThread) {
    // Retries a failed post for about half a second, then waits at most one more, so a stuck
    // thread cannot block the UI for good.
    for (int i = 0; i < 50 && !PostThreadMessageW(st.hookThreadId, WM_QUIT, 0, 0); ++i) Sleep(10);
    WaitForSingleObject(st.hookThread.get(), 1000);
  }
  st.hookThread.reset();
  st.hookThreadId = 0;
  g_hookTarget = nullptr;
}

bool StartHook(HWND main) {
  State& st = St();
  // Set before the thread starts, so the first key press after installation already finds its
  // target.
  g_hookTarget = main;
  g_hookLatch = false;
  auto start = std::make_shared<HookStart>();
  start->ready.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!start->ready) return false;
  // The thread shares the start state and otherwise touches only the
  // process-wide hook target and latch, so it may outlive a caller that
  // stopped waiting for it (or a StopHook that gave up).
  auto* param = new std::shared_ptr<HookStart>(start);
  DWORD id = 0;
  UniqueHandle th(CreateThread(nullptr, 0, &HookThread, param, 0, &id));
  if (!th) {
    delete param;
    g_hookTarget = nullptr;
    return false;
  }
  // Report the hook's real result: wait for the thread up to a second.
  DWORD wait = WaitForSingleObject(start->ready.get(), 1000);
  // The result is read only after the event was signalled; on a timeout it counts as failure.
  bool ok = wait == WAIT_OBJECT_0 && start->ok;
  if (!ok) {
    // The flag is set before the quit message is posted. A thread that has its queue gets the
    // message, and one that is still starting finds the flag.
    start->abandoned = true;
    PostThreadMessageW(id, WM_QUIT, 0, 0);
    g_hookTarget = nullptr;
    return false;
  }
  st.hookThread = std::move(th);
  st.hookThreadId = id;
  return true;
}

}  // namespace

namespace MissionControl {

std::wstring ShortcutName(int choice) {
  switch (choice) {
    case 0: return L"Ctrl+\u2191";
    case 1: return L"Ctrl+Alt+\u2191";
    case 2: return L"F3";
    case 4: return L"Win+Alt+M";
    default: return L"";
  }
}

// Drops the previous shortcut of either kind first, so at most one is active and a failure leaves
// none. Hot key and hook both end in WM_HOTKEY with the same id, so the window needs a single
// handler.
bool RegisterShortcut(HWND main, int choice) {
  if (main) UnregisterHotKey(main, MissionControl::kHotKeyId);
  StopHook();
  UINT mods = 0, vk = 0;
  switch (choice) {
    case 0: mods = MOD_NOREPEAT | MOD_CONTROL; vk = VK_UP; break;
    case 1: mods = MOD_NOREPEAT | MOD_CONTROL | MOD_ALT; vk = VK_UP; break;
    case 2: mods = MOD_NOREPEAT; vk = VK_F3; break;
    case 4: return main && StartHook(main);
    // An unlisted choice means no shortcut, which counts as success.
    default: return true;
  }
  if (!main || !RegisterHotKey(main, MissionControl::kHotKeyId, mods, vk)) {
    Log(L"mission control: shortcut %ls is taken (%lu)", ShortcutName(choice).c_str(), GetLastError());
    return false;
  }
  return true;
}

bool HookRunning() { return static_cast<bool>(St().hookThread); }

void Toggle() {
  if (St().open)
    Close();
  else
    Open();
}

void Open() {
  State& st = St();
  std::vector<HMONITOR> monitors;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR m, HDC, LPRECT, LPARAM lp) -> BOOL {
        reinterpret_cast<std::vector<HMONITOR>*>(lp)->push_back(m);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&monitors));
  std::vector<HWND> all = st.source ? st.source() : DefaultWindows();
  std::vector<HWND> windows;
  // Minimised and cloaked windows, such as those on another virtual desktop, are dropped because
  // they are not on screen to fly from.
  for (HWND w : all)
    if (IsWindow(w) && IsWindowVisible(w) && !IsIconic(w) && !IsCloaked(w)) windows.push_back(w);

  POINT pt{};
  GetCursorPos(&pt);
  HMONITOR pointer = MonitorFromPoint(pt, MONITOR_DEFAULTTOPRIMARY);

  // The list only grows; overlays are kept for the next opening, and those beyond the current
  // display count just give up their thumbnails.
  if (st.overlays.size() < monitors.size()) st.overlays.resize(monitors.size());
  for (size_t i = monitors.size(); i < st.overlays.size(); ++i)
    if (st.overlays[i]) st.overlays[i]->DropThumbnails();

  st.focus = nullptr;
  st.start = Now();
  st.open = true;
  st.closing = false;
  st.chosen = nullptr;

  for (size_t i = 0; i < monitors.size(); ++i) {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (!GetMonitorInfoW(monitors[i], &mi)) continue;
    const RECT& mr = mi.rcMonitor;
    auto& slot = st.overlays[i];
    if (!slot) {
      auto o = std::make_unique<ScreenOverlay>();
      if (!o->Create(L"Quorvane.MissionControl", L"Mission Control", WS_POPUP,
                     WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, mr.left, mr.top, 10,
                     10))
        continue;
      slot = std::move(o);
    }
    ScreenOverlay& o = *slot;
    o.selected = -1;
    o.monitor = mr;
    o.SetPos(mr.left, mr.top, mr.right - mr.left, mr.bottom - mr.top, HWND_TOPMOST);
    o.wallpaper = st.wallpaperSource ? st.wallpaperSource(mr) : WallpaperFor(mr);
    o.DropThumbnails();
    std::vector<WindowRecord> recs;
    for (HWND w : windows) {
      // The nearest monitor is a single one even for a window that spans two, so no window appears
      // twice.
      if (MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST) != monitors[i]) continue;
      RECT wr{};
      if (!GetWindowRect(w, &wr)) continue;
      HTHUMBNAIL t = RegisterThumbnail(o.hwnd, w);
      if (!t) continue;
      WindowRecord r;
      r.window = w;
      r.thumbnail = t;
      r.title = WindowTitle(w);
      // Converts screen to overlay coordinates: a window at x = 2000 on a display starting at 1920
      // gets 80.
      r.from = RectF{static_cast<float>(wr.left - mr.left), static_cast<float>(wr.top - mr.top),
                     static_cast<float>(wr.right - mr.left), static_cast<float>(wr.bottom - mr.top)};
      r.current = r.from;
      recs.push_back(std::move(r));
    }
    std::vector<RectF> froms;
    for (const WindowRecord& r : recs) froms.push_back(r.from);
    // MissionOrder returns a permutation, so each record is moved from exactly once.
    for (size_t idx : MissionOrder(froms)) o.windows.push_back(std::move(recs[idx]));
    std::vector<SIZE> sizes;
    for (const WindowRecord& r : o.windows)
      sizes.push_back(SIZE{std::lround(r.from.right - r.from.left), std::lround(r.from.bottom - r.from.top)});
    std::vector<RectF> grid = MissionGrid(sizes, static_cast<float>(mr.right - mr.left),
                                          static_cast<float>(mr.bottom - mr.top), o.s);
    for (size_t j = 0; j < o.windows.size(); ++j) o.windows[j].slot = grid[j];
    // Places the thumbnails over their real windows before the overlay is shown, so the first
    // frame matches the desktop.
    o.ApplyProgress(0);
    ShowWindow(o.hwnd, SW_SHOWNOACTIVATE);
    // The overlay lives on the heap behind a unique_ptr, so this pointer survives a resize of the
    // list.
    if (monitors[i] == pointer) st.focus = &o;
  }
  // Only the overlay under the mouse pointer takes the keyboard; the others were shown without
  // activation.
  if (st.focus) ActivateWindow(st.focus->hwnd);
  Log(L"mission control: %zu windows on %zu screens", windows.size(), monitors.size());
}

// Starts the animation and returns at once; Animate finishes the job. A repeated call is ignored,
// so it cannot restart the clock or lose a chosen window.
void Close() {
  State& st = St();
  if (!st.open || st.closing) return;
  st.closing = true;
  st.chosen = nullptr;
  st.start = Now();
  for (auto& o : st.overlays)
    if (o) o->dirty = true;
}

void Choose(HWND window) {
  State& st = St();
  if (!st.open || st.closing) return;
  Close();
  // Must follow Close, which clears the choice.
  st.chosen = window;
}

bool IsOpen() { return St().open; }
bool IsClosing() { return St().closing; }

void Shutdown() {
  State& st = St();
  // The hook goes first, so that no further shortcut message is posted while the overlays are
  // taken down.
  StopHook();
  for (auto& o : st.overlays)
    if (o) o->DropThumbnails();
  // A second pass, so every thumbnail is unregistered before its destination window is destroyed.
  for (auto& o : st.overlays)
    if (o) o->Destroy();
  st.overlays.clear();
  st.wallpapers.clear();
  st.open = st.closing = false;
  st.chosen = nullptr;
  st.focus = nullptr;
}

void SetWindowSource(std::function<std::vector<HWND>()> source) { St().source = std::move(source); }
void SetClockForTest(std::function<double()> clock) { St().clock = std::move(clock); }
void SetWallpaperSourceForTest(std::function<std::wstring(const RECT&)> source) {
  St().wallpaperSource = std::move(source);
}

std::vector<OverlayState> Overlays() {
  std::vector<OverlayState> out;
  for (auto& o : St().overlays) {
    OverlayState s;
    if (o) {
      s.hwnd = o->hwnd;
      s.monitor = o->monitor;
      for (const WindowRecord& r : o->windows) s.windows.push_back(r.window);
      s.slots = o->Slots();
      s.selected = o->selected;
      s.progress = o->progress;
      s.visible = o->hwnd && IsWindowVisible(o->hwnd);
    }
    // A missing overlay still yields a default entry, which keeps the indices in step with
    // OverlaySurface.
    out.push_back(std::move(s));
  }
  return out;
}

SurfaceWindow* OverlaySurface(size_t index) {
  auto& v = St().overlays;
  return index < v.size() ? v[index].get() : nullptr;
}

}  // namespace MissionControl
