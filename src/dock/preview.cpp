#include "dock/preview.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/owners.h"
#include "gfx/gfx.h"
#include "gfx/surface.h"
#include "desktop/window_tracker.h"
#include "dock/thumbnail.h"

// ---- Plain geometry ----

PreviewGeometry LayoutPreviewCards(const std::vector<SIZE>& sources, const RECT& anchor,
                                   const RECT& work, const RECT& monitor, float s) {
  PreviewGeometry geo;
  const float e = 10 * s;
  const float n = static_cast<float>(std::max<size_t>(sources.size(), 1));
  const float A = static_cast<float>(work.right - work.left);
  float k = std::min(1.f, (A - 40 * s - e) / ((200 * s + e) * n));
  // The factor leaves the gaps unscaled, so from about 13 windows the preview
  // would be wider than the work area: then the factor is the one that makes
  // it exactly as wide as the work area less the 4 px kept free on each side.
  const float room = A - 8;
  bool fits = std::ceil(n * (200 * s * k + e) + e) <= room;
  if (!fits) {
    k = (room - e - n * e) / (200 * s * n);
    if (k < 0.01f) {  // too many windows even for that: keep a sliver each
      k = 0.01f;
      fits = true;
    }
  }
  geo.k = k;
  const float g = 200 * s * k, t = 126 * s * k, m = g + e;
  geo.width = static_cast<int>(std::ceil(n * m + e));
  if (!fits) geo.width = std::min(geo.width, static_cast<int>(std::max(room, 1.f)));
  geo.height = static_cast<int>(std::ceil(24 * s + e + t + e));
  const float H = static_cast<float>(geo.height);
  for (size_t i = 0; i < sources.size(); ++i) {
    PreviewCardGeometry c;
    float v = static_cast<float>(i) * m + e;
    c.card = RectF{v - e / 2, e / 2, v + g + e / 2, H - e / 2};
    float cx = sources[i].cx > 0 ? static_cast<float>(sources[i].cx) : 1.f;
    float cy = sources[i].cy > 0 ? static_cast<float>(sources[i].cy) : 1.f;
    float f = std::min(t / cy, g / cx);
    float w = cx * f, h = cy * f;
    float bx = v, by = 24 * s + e;
    c.thumb = RectF{bx + (g - w) / 2, by + (t - h) / 2, bx + (g + w) / 2, by + (t + h) / 2};
    c.close = RectF{v + g - 20 * s, 3 * s + e, v + g, 21 * s + e};
    geo.cards.push_back(c);
  }
  int x = (anchor.left + anchor.right) / 2 - geo.width / 2;
  x = std::min(x, static_cast<int>(work.right) - geo.width - 4);
  x = std::max(x, static_cast<int>(work.left) + 4);  // the left bound wins
  int y = anchor.top - static_cast<int>(e) - geo.height;
  if (y < monitor.top) y = anchor.bottom + static_cast<int>(e);
  geo.x = x;
  geo.y = y;
  return geo;
}

int PreviewHitTest(const std::vector<PreviewCardGeometry>& cards, float x, float y, bool& onClose) {
  onClose = false;
  for (size_t i = 0; i < cards.size(); ++i) {
    const RectF& r = cards[i].card;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
      const RectF& c = cards[i].close;
      onClose = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool PreviewPointerInside(POINT pt, const RECT& window, const RECT& anchor) {
  if (PtInRect(&window, pt) || PtInRect(&anchor, pt)) return true;
  LONG top = std::min(anchor.top, window.bottom), bottom = std::max(anchor.bottom, window.top);
  return pt.x >= anchor.left && pt.x < anchor.right && pt.y >= top && pt.y < bottom;
}

std::wstring ShortenTitle(std::wstring t, float maxWidth,
                          const std::function<float(const std::wstring&)>& widthOf) {
  while (t.size() > 3 && widthOf(t) > maxWidth) {
    t.resize(t.size() - 2);
    // Never leave half of a surrogate pair (an emoji) before the ellipsis.
    if (!t.empty() && t.back() >= 0xD800 && t.back() <= 0xDBFF) t.pop_back();
    t += L"\u2026";
  }
  return t;
}

// ---- The window ----

namespace {

class PreviewWindow : public SurfaceWindow {
 public:
  struct Card {
    HWND window = nullptr;
    HTHUMBNAIL thumbnail = nullptr;
    SIZE sourceSize{16, 10};
    std::wstring title;
    RectF cardRect{}, thumbRect{}, closeRect{};
  };
  std::vector<Card> cards;
  RECT anchor{};
  int hoverIndex = -1;
  int pressedIndex = -1;
  bool closeHover = false;
  double leaveTime = 0;
  bool material = false;  // Windows applied the blur behind the window
  // The size the region and the backdrop were last made for (0: not since
  // the last hide), and how often they were made.
  int shapedWidth = 0, shapedHeight = 0;
  int shapings = 0;

  ~PreviewWindow() override { Clear(); }

  void Clear() {
    for (Card& c : cards) UnregisterThumbnail(c.thumbnail);
    cards.clear();
  }

  void Layout() {
    POINT top{(anchor.left + anchor.right) / 2, anchor.top};
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromPoint(top, MONITOR_DEFAULTTONEAREST), &mi);
    std::vector<SIZE> sizes;
    for (const Card& c : cards) sizes.push_back(c.sourceSize);
    PreviewGeometry g = LayoutPreviewCards(sizes, anchor, mi.rcWork, mi.rcMonitor, s);
    for (size_t i = 0; i < cards.size(); ++i) {
      cards[i].cardRect = g.cards[i].card;
      cards[i].thumbRect = g.cards[i].thumb;
      cards[i].closeRect = g.cards[i].close;
    }
    SetPos(g.x, g.y, g.width, g.height, HWND_TOPMOST);
    // The rounded shape and the material depend on the size only: a preview
    // that follows the magnified icon moves without making them again.
    if (g.width != shapedWidth || g.height != shapedHeight) {
      shapedWidth = g.width;
      shapedHeight = g.height;
      ++shapings;
      if (!IsWindows11()) {
        int d = static_cast<int>(20 * s);
        SetOwnedWindowRegion(hwnd, CreateRoundRectRgn(0, 0, g.width + 1, g.height + 1, d, d), TRUE);
      }
      material = ApplyBackdrop(hwnd, BackdropMode(), Gfx::Get().dark);
    }
    for (Card& c : cards) {
      if (!c.thumbnail) continue;
      RECT d{std::lround(c.thumbRect.left), std::lround(c.thumbRect.top), std::lround(c.thumbRect.right),
             std::lround(c.thumbRect.bottom)};
      PlaceThumbnail(c.thumbnail, d, 255, true);
    }
    dirty = true;
  }

  int HitTest(float x, float y, bool& onClose) const {
    std::vector<PreviewCardGeometry> g;
    for (const Card& c : cards) g.push_back({c.cardRect, c.thumbRect, c.closeRect});
    return PreviewHitTest(g, x, y, onClose);
  }

  void CloseEntry(int index) {
    if (index < 0 || index >= static_cast<int>(cards.size())) return;
    Card& c = cards[static_cast<size_t>(index)];
    if (IsWindow(c.window)) PostMessageW(c.window, WM_SYSCOMMAND, SC_CLOSE, 0);
    UnregisterThumbnail(c.thumbnail);
    cards.erase(cards.begin() + index);
    hoverIndex = pressedIndex = -1;
    if (cards.empty())
      HidePreview();
    else
      Layout();
  }

  void Paint(ID2D1DeviceContext* dc) override {
    Gfx& g = Gfx::Get();
    const bool dark = g.dark, win11 = IsWindows11();
    const float R = (win11 ? 8.f : 10.f) * s;
    D2D1_RECT_F all = D2D1::RectF(0, 0, static_cast<float>(width), static_cast<float>(height));
    float a = dark ? (material ? 0.70f : 0.97f) : (material ? 0.74f : 0.98f);
    FillRoundRect(dc, all, R,
                  dark ? D2D1::ColorF(36 / 255.f, 36 / 255.f, 38 / 255.f, a)
                       : D2D1::ColorF(242 / 255.f, 242 / 255.f, 244 / 255.f, a));
    StrokeRoundRect(dc, D2D1::RectF(0.5f, 0.5f, all.right - 0.5f, all.bottom - 0.5f), R,
                    dark ? D2D1::ColorF(1, 1, 1, 0.16f) : D2D1::ColorF(0, 0, 0, 0.12f), 1.f);
    IDWriteTextFormat* font = g.TextFormat(12 * s, 400);
    // Without the icon font (Wine has only DejaVu) a plain multiplication
    // sign in the UI font stands in for the close glyph.
    const bool iconFont = g.FontExists(g.iconFont);
    IDWriteTextFormat* icons = iconFont ? g.TextFormat(9 * s, 400, g.iconFont) : g.TextFormat(11 * s, 400);
    const std::wstring glyph = iconFont ? L"\uE8BB" : L"\u00D7";
    for (size_t i = 0; i < cards.size(); ++i) {
      const Card& c = cards[i];
      const bool hovered = static_cast<int>(i) == hoverIndex;
      auto rf = [](const RectF& r) { return D2D1::RectF(r.left, r.top, r.right, r.bottom); };
      if (hovered)
        FillRoundRect(dc, rf(c.cardRect), 8 * s,
                      dark ? D2D1::ColorF(1, 1, 1, 0.10f) : D2D1::ColorF(0, 0, 0, 0.07f));
      if (font) {
        float maxW = c.cardRect.right - c.cardRect.left - 16 * s - (hovered ? 20 * s : 0);
        std::wstring title = ShortenTitle(c.title.empty() ? L"(sin título)" : c.title, maxW,
                                          [&](const std::wstring& t) { return g.MeasureText(t, font).width; });
        DrawTextInBand(dc, title, font, c.cardRect.left + 8 * s, c.cardRect.top + 2 * s,
                       c.cardRect.top + 24 * s, g.text);
      }
      if (hovered) {
        if (closeHover)
          FillRoundRect(dc, rf(c.closeRect), 4 * s, D2D1::ColorF(232 / 255.f, 17 / 255.f, 35 / 255.f, 1));
        if (icons) {
          float gw = g.MeasureText(glyph, icons).width;
          float x = std::round((c.closeRect.left + c.closeRect.right - gw) / 2);
          DrawTextInBand(dc, glyph, icons, x, c.closeRect.top, c.closeRect.bottom,
                         closeHover ? D2D1::ColorF(1, 1, 1, 1) : g.text);
        }
      }
      if (!c.thumbnail)
        FillRoundRect(dc, rf(c.thumbRect), 4 * s,
                      dark ? D2D1::ColorF(1, 1, 1, 0.06f) : D2D1::ColorF(0, 0, 0, 0.05f));
    }
  }

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    float x = static_cast<float>(static_cast<short>(LOWORD(lParam)));
    float y = static_cast<float>(static_cast<short>(HIWORD(lParam)));
    switch (msg) {
      case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
      case WM_TIMER:
        if (wParam == 1) OnTimer();
        return 0;
      case WM_MOUSEMOVE: {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&tme);
        bool onClose = false;
        int hit = HitTest(x, y, onClose);
        if (hit != hoverIndex || onClose != closeHover) {
          hoverIndex = hit;
          closeHover = onClose;
          dirty = true;
        }
        return 0;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN: {
        bool onClose = false;
        pressedIndex = HitTest(x, y, onClose);
        return 0;
      }
      case WM_LBUTTONUP: {
        bool onClose = false;
        int hit = HitTest(x, y, onClose);
        if (hit >= 0 && hit == pressedIndex) {
          pressedIndex = -1;
          if (onClose) {
            CloseEntry(hit);
          } else {
            HWND w = cards[static_cast<size_t>(hit)].window;
            HidePreview();
            ActivateWindow(w);
          }
        }
        return 0;
      }
      case WM_RBUTTONUP: {
        bool onClose = false;
        int hit = HitTest(x, y, onClose);
        if (hit >= 0 && hit == pressedIndex) CloseEntry(hit);
        pressedIndex = -1;
        return 0;
      }
      case WM_MOUSELEAVE:
        if (hoverIndex >= 0) {
          hoverIndex = -1;
          closeHover = false;
          dirty = true;
        }
        return 0;
      default:
        return DefaultProc(msg, wParam, lParam);
    }
  }

  void OnTimer() {
    bool removed = false;
    for (size_t i = cards.size(); i-- > 0;) {
      if (IsWindow(cards[i].window)) continue;
      UnregisterThumbnail(cards[i].thumbnail);
      cards.erase(cards.begin() + static_cast<std::ptrdiff_t>(i));
      hoverIndex = pressedIndex = -1;
      removed = true;
    }
    if (cards.empty()) {
      HidePreview();
      return;
    }
    if (removed) Layout();
    POINT pt{};
    GetCursorPos(&pt);
    RECT wr{};
    GetWindowRect(hwnd, &wr);
    if (PreviewPointerInside(pt, wr, anchor)) {
      leaveTime = 0;
      return;
    }
    double now = NowSeconds();
    if (leaveTime == 0) leaveTime = now;
    bool button = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) || (GetAsyncKeyState(VK_RBUTTON) & 0x8000);
    if (button || now - leaveTime > 0.35) HidePreview();
  }
};

std::unique_ptr<PreviewWindow>& Instance() {
  static std::unique_ptr<PreviewWindow> p;
  return p;
}

}  // namespace

void ShowPreview(const std::vector<HWND>& windows, const RECT& anchor) {
  if (windows.empty()) {
    HidePreview();
    return;
  }
  auto& p = Instance();
  if (!p) {
    auto w = std::make_unique<PreviewWindow>();
    if (!w->Create(L"Quorvane.Preview", L"", WS_POPUP,
                   WS_EX_NOACTIVATE | WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                   anchor.left, anchor.top, 10, 10, nullptr, CS_DROPSHADOW))
      return;
    if (IsWindows11()) SetCornerPreference(w->hwnd, true);
    p = std::move(w);
  }
  PreviewWindow& w = *p;
  bool same = IsWindowVisible(w.hwnd) && w.cards.size() == windows.size();
  for (size_t i = 0; same && i < windows.size(); ++i) same = w.cards[i].window == windows[i];
  if (same && EqualRect(&w.anchor, &anchor)) return;
  if (!same) {
    w.Clear();
    for (HWND h : windows) {
      if (!IsWindow(h)) continue;
      PreviewWindow::Card c;
      c.window = h;
      c.thumbnail = RegisterThumbnail(w.hwnd, h);
      SIZE size{};
      if (c.thumbnail && ThumbnailSourceSize(c.thumbnail, size) && size.cx > 0 && size.cy > 0)
        c.sourceSize = size;
      c.title = WindowTitle(h);
      w.cards.push_back(std::move(c));
    }
    w.hoverIndex = w.pressedIndex = -1;
    w.closeHover = false;
  }
  w.anchor = anchor;
  w.leaveTime = 0;
  if (w.cards.empty()) {
    HidePreview();
    return;
  }
  w.Layout();
  ShowWindow(w.hwnd, SW_SHOWNOACTIVATE);
  SetTimer(w.hwnd, 1, 80, nullptr);
}

void HidePreview() {
  auto& p = Instance();
  if (!p || !p->hwnd) return;
  KillTimer(p->hwnd, 1);
  ShowWindow(p->hwnd, SW_HIDE);
  p->Clear();
  // The next showing applies the current backdrop choice again.
  p->shapedWidth = p->shapedHeight = 0;
}

bool IsPreviewVisible() {
  auto& p = Instance();
  return p && p->hwnd && IsWindowVisible(p->hwnd);
}

void DestroyPreview() {
  HidePreview();
  Instance().reset();
}

SurfaceWindow* PreviewSurface() { return Instance().get(); }

int PreviewShapings() {
  auto& p = Instance();
  return p ? p->shapings : 0;
}

bool SetOwnedWindowRegion(HWND hwnd, HRGN region, BOOL redraw) {
  UniqueRegion owned(region);
  if (!owned) return false;
  // Only a region the system took is the system's to free.
  if (!SetWindowRgn(hwnd, owned.get(), redraw)) return false;
  owned.release();
  return true;
}
