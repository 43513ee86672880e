#include "ui/tooltip.h"

#include <d2d1_1.h>
#include <d2d1helper.h>
#include <dwrite.h>

#include <memory>

#include "base/owners.h"
#include "gfx/gfx.h"
#include "gfx/surface.h"
#include "base/util.h"

#include <algorithm>
#include <cmath>

namespace TipLayout {

SIZE Size(const std::vector<TipLine>& lines, float s, const MeasureFn& measure) {
  float widest = 0.f;
  for (const TipLine& line : lines) {
    float w = measure ? measure(line.text, line.bold) : 0.f;
    if (!line.value.empty()) w += 24.f * s + (measure ? measure(line.value, true) : 0.f);
    widest = std::max(widest, w);
  }
  float width = std::min(std::max(160.f * s, 24.f * s + widest), 520.f * s);
  float height = 8.f * s + 19.f * s * static_cast<float>(lines.size()) + 8.f * s;
  return SIZE{static_cast<LONG>(std::ceil(width)), static_cast<LONG>(std::ceil(height))};
}

POINT Place(POINT point, int width, const RECT& monitor) {
  int x = point.x - width / 2;
  x = std::min(x, static_cast<int>(monitor.right) - width - 4);
  x = std::max(x, static_cast<int>(monitor.left) + 4);  // the left edge wins
  return POINT{x, point.y + 4};
}

}  // namespace TipLayout

namespace {

class TipWindow : public SurfaceWindow {
 public:
  ~TipWindow() override { Destroy(); }
  void Paint(ID2D1DeviceContext* dc) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    if (msg == WM_NCHITTEST) return HTTRANSPARENT;
    return DefaultProc(msg, wParam, lParam);
  }
  std::vector<TipLine> lines;
};

std::unique_ptr<TipWindow>& Tip() {
  // The surface list first, so it outlives the tip at exit.
  static const bool listFirst = (SurfaceWindow::All(), true);
  (void)listFirst;
  static std::unique_ptr<TipWindow> tip;
  return tip;
}

using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// The DPI scale of the monitor the tip is about to appear on, so that its
// text is measured for that monitor and not the one it last appeared on.
float MonitorScale(HMONITOR monitor, float fallback) {
  static GetDpiForMonitorFn fn = [] {
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    return shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                  : nullptr;
  }();
  UINT x = 0, y = 0;
  if (fn && monitor && SUCCEEDED(fn(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && x > 0)
    return static_cast<float>(x) / 96.f;
  return fallback;
}

float MeasureTip(const std::wstring& text, bool bold, float s) {
  if (text.empty()) return 0.f;
  Gfx& g = Gfx::Get();
  IDWriteTextFormat* format = g.TextFormat(12.f * s, bold ? 600 : 400, L"");
  if (!format) return 0.f;
  return g.MeasureText(text, format).width;
}

// A line that does not fit ends in an ellipsis where it is cut.
void DrawTrimmed(ID2D1DeviceContext* dc, const std::wstring& text, IDWriteTextFormat* format, float x,
                 float top, float bottom, float maxWidth, const D2D1_COLOR_F& colour) {
  Gfx& g = Gfx::Get();
  if (text.empty() || !format || maxWidth <= 0.f) return;
  Microsoft::WRL::ComPtr<IDWriteTextLayout> layout =
      AdoptCom(g.MakeTextLayout(text, format, maxWidth, bottom - top));
  if (!layout) return;
  layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
  Microsoft::WRL::ComPtr<IDWriteInlineObject> sign;
  if (g.dwriteFactory) g.dwriteFactory->CreateEllipsisTrimmingSign(format, &sign);
  DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
  layout->SetTrimming(&trimming, sign.Get());
  DWRITE_TEXT_METRICS m{};
  layout->GetMetrics(&m);
  float y = std::floor((bottom - top - m.height) * 0.5f + top + 0.5f);
  if (ID2D1SolidColorBrush* brush = g.Brush(colour))
    dc->DrawTextLayout(D2D1::Point2F(std::floor(x + 0.5f), y), layout.Get(), brush,
                       D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT);
}

void TipWindow::Paint(ID2D1DeviceContext* dc) {
  Gfx& g = Gfx::Get();
  const float s = this->s;
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  const bool dark = g.dark;
  const float radius = (IsWindows11() ? 8.f : 7.f) * s;
  const bool material = BackdropMode() != 0;
  float alpha = material ? (dark ? 0.78f : 0.82f) : (dark ? 0.97f : 0.98f);
  D2D1_COLOR_F bg = dark ? D2D1_COLOR_F{36 / 255.f, 36 / 255.f, 38 / 255.f, alpha}
                         : D2D1_COLOR_F{246 / 255.f, 246 / 255.f, 246 / 255.f, alpha};
  FillRoundRect(dc, D2D1::RectF(0, 0, W, H), radius, bg);
  StrokeRoundRect(dc, D2D1::RectF(0.5f, 0.5f, W - 0.5f, H - 0.5f), radius,
                  dark ? D2D1_COLOR_F{1, 1, 1, 0.16f} : D2D1_COLOR_F{0, 0, 0, 0.14f}, 1.f);
  IDWriteTextFormat* regular = g.TextFormat(12.f * s, 400, L"");
  IDWriteTextFormat* bold = g.TextFormat(12.f * s, 600, L"");
  float y = 8.f * s;
  for (const TipLine& line : lines) {
    const float top = y, bottom = y + 19.f * s;
    y = bottom;
    IDWriteTextFormat* format = line.bold ? bold : regular;
    float valueWidth = 0.f;
    if (!line.value.empty() && bold) valueWidth = g.MeasureText(line.value, bold).width;
    float right = line.value.empty() ? W - 12.f * s : W - 12.f * s - valueWidth - 24.f * s;
    DrawTrimmed(dc, line.text, format, 12.f * s, top, bottom, right - 12.f * s,
                line.dim ? g.textDim : g.text);
    if (!line.value.empty())
      DrawTextInBand(dc, line.value, bold, W - 12.f * s - valueWidth, top, bottom,
                     line.valueColor.a > 0.f ? line.valueColor : g.text);
  }
}

}  // namespace

void ShowTip(const std::vector<TipLine>& lines, POINT point) {
  auto& tip = Tip();
  if (!tip) {
    auto made = std::make_unique<TipWindow>();
    if (!made->Create(L"Quorvane.Tip", L"", WS_POPUP,
                      WS_EX_NOACTIVATE | WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOOLWINDOW |
                          WS_EX_TRANSPARENT | WS_EX_TOPMOST,
                      point.x, point.y, 10, 10, nullptr, CS_DROPSHADOW))
      return;
    if (IsWindows11()) SetCornerPreference(made->hwnd, true);
    tip = std::move(made);
  }
  TipWindow& w = *tip;
  w.lines = lines;
  HMONITOR mon = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
  const float s = MonitorScale(mon, w.s);
  SIZE size = TipLayout::Size(w.lines, s, [s](const std::wstring& t, bool bold) {
    return MeasureTip(t, bold, s);
  });
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  RECT monitor{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoW(mon, &mi)) monitor = mi.rcMonitor;
  POINT at = TipLayout::Place(point, size.cx, monitor);
  w.SetPos(at.x, at.y, size.cx, size.cy, HWND_TOPMOST, 0);
  w.s = s;
  if (!IsWindows11()) {
    int corner = static_cast<int>(14.f * s);
    UniqueRegion rgn(CreateRoundRectRgn(0, 0, size.cx + 1, size.cy + 1, corner, corner));
    // The window owns a region it took.
    if (rgn && SetWindowRgn(w.hwnd, rgn.get(), FALSE)) rgn.release();
  }
  ApplyBackdrop(w.hwnd, BackdropMode(), Gfx::Get().dark);
  ShowWindow(w.hwnd, SW_SHOWNOACTIVATE);
  w.dirty = true;
}

void HideTip() {
  if (Tip() && Tip()->hwnd) ShowWindow(Tip()->hwnd, SW_HIDE);
}

bool IsTipVisible() { return Tip() && Tip()->hwnd && IsWindowVisible(Tip()->hwnd); }

void DestroyTip() { Tip().reset(); }

HWND TipWindowHandle() { return Tip() ? Tip()->hwnd : nullptr; }
