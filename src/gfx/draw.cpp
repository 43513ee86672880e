// The drawing routines every painter shares, and the window effects.
#include <dwmapi.h>

#include <cmath>

#include "base/owners.h"
#include "config/config.h"
#include "gfx/gfx.h"
#include "platform/accent_policy.h"
#include "platform/dwm_attributes.h"

void DrawTextColored(ID2D1DeviceContext* dc, const std::wstring& text, IDWriteTextFormat* format,
                     float x, float y, const D2D1_COLOR_F& colour) {
  if (!dc || text.empty() || !format) return;
  Gfx& g = Gfx::Get();
  Microsoft::WRL::ComPtr<IDWriteTextLayout> layout =
      AdoptCom(g.MakeTextLayout(text, format, 10000.f, 1000.f));
  if (!layout) return;
  if (ID2D1SolidColorBrush* b = g.Brush(colour))
    dc->DrawTextLayout(D2D1::Point2F(x, y), layout.Get(), b,
                       D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT);
}

float DrawTextInBand(ID2D1DeviceContext* dc, const std::wstring& text, IDWriteTextFormat* format,
                     float x, float top, float bottom, const D2D1_COLOR_F& colour) {
  if (!dc || text.empty() || !format) return 0;
  Gfx& g = Gfx::Get();
  Microsoft::WRL::ComPtr<IDWriteTextLayout> layout =
      AdoptCom(g.MakeTextLayout(text, format, 10000.f, 1000.f));
  if (!layout) return 0;
  DWRITE_TEXT_METRICS m{};
  float advance = 0;
  if (SUCCEEDED(layout->GetMetrics(&m))) {
    advance = m.widthIncludingTrailingWhitespace;
    float px = std::floor(x + 0.5f);
    float py = std::floor((bottom - top - m.height) * 0.5f + top + 0.5f);
    if (ID2D1SolidColorBrush* b = g.Brush(colour))
      dc->DrawTextLayout(D2D1::Point2F(px, py), layout.Get(), b,
                         D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT);
  }
  return advance;
}

void FillRoundRect(ID2D1DeviceContext* dc, const D2D1_RECT_F& r, float radius,
                   const D2D1_COLOR_F& colour) {
  if (!dc) return;
  if (ID2D1SolidColorBrush* b = Gfx::Get().Brush(colour))
    dc->FillRoundedRectangle(D2D1::RoundedRect(r, radius, radius), b);
}

void StrokeRoundRect(ID2D1DeviceContext* dc, const D2D1_RECT_F& r, float radius,
                     const D2D1_COLOR_F& colour, float strokeWidth) {
  if (!dc) return;
  if (ID2D1SolidColorBrush* b = Gfx::Get().Brush(colour))
    dc->DrawRoundedRectangle(D2D1::RoundedRect(r, radius, radius), b, strokeWidth, nullptr);
}

ID2D1Bitmap* IconToBitmap(HICON icon) {
  Gfx& g = Gfx::Get();
  if (!icon || !g.context || !g.wicFactory) return nullptr;
  Microsoft::WRL::ComPtr<IWICBitmap> wic;
  Microsoft::WRL::ComPtr<IWICFormatConverter> conv;
  ID2D1Bitmap* bmp = nullptr;
  if (SUCCEEDED(g.wicFactory->CreateBitmapFromHICON(icon, &wic)) &&
      SUCCEEDED(g.wicFactory->CreateFormatConverter(&conv)) &&
      SUCCEEDED(conv->Initialize(wic.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                 nullptr, 0.0, WICBitmapPaletteTypeCustom))) {
    ID2D1RenderTarget* rt = g.context.Get();
    if (FAILED(rt->CreateBitmapFromWicBitmap(conv.Get(), nullptr, &bmp))) bmp = nullptr;
  }
  g.NoteIconBitmap(bmp);
  return bmp;
}

bool ApplyBackdrop(HWND hwnd, int mode, bool dark) {
  static platform::SetWindowCompositionAttributeFn fn =
      reinterpret_cast<platform::SetWindowCompositionAttributeFn>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetWindowCompositionAttribute")));
  if (!fn || !hwnd) return false;
  platform::AccentPolicy policy{};
  policy.AccentState = mode == 1   ? platform::kAccentEnableAcrylicBlurBehind
                       : mode == 2 ? platform::kAccentEnableBlurBehind
                                   : platform::kAccentDisabled;
  policy.AccentFlags = 0;
  policy.GradientColor = dark ? 0x10202020 : 0x10F0F0F0;
  platform::WindowCompositionAttribData data{platform::kWcaAccentPolicy, &policy, sizeof(policy)};
  return fn(hwnd, &data) != FALSE;
}

int BackdropMode() {
  if (g_config.Blur == 1) return 1;
  if (g_config.Blur == 2) return 2;
  return 0;
}

void SetCornerPreference(HWND hwnd, bool round) {
  int pref = round ? platform::kDwmwcpRound : platform::kDwmwcpDoNotRound;
  DwmSetWindowAttribute(hwnd, platform::kDwmwaWindowCornerPreference, &pref, sizeof(pref));
}

RECT PrimaryMonitorRect() {
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  HMONITOR mon = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (mon && GetMonitorInfoW(mon, &mi)) return mi.rcMonitor;
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}
