#include "gfx/gfx.h"

#include <dxgi1_3.h>

#include "config/config.h"
#include "base/log.h"
#include "gfx/presenter.h"
#include "base/owners.h"
#include "gfx/surface.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr wchar_t kEmojiFont[] = L"Segoe UI Emoji";

bool ReadUserDword(const wchar_t* key, const wchar_t* value, DWORD& out) {
  DWORD size = sizeof(out);
  return RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_DWORD, nullptr, &out, &size) ==
         ERROR_SUCCESS;
}

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Units of the code point that starts at i.
size_t CodePointLength(const std::wstring& t, size_t i) {
  return IsHighSurrogate(t[i]) && i + 1 < t.size() ? 2 : 1;
}

}  // namespace

Gfx& Gfx::Get() {
  static Gfx* gfx = new Gfx;
  return *gfx;
}

ThemeValues ComputeTheme(int themeOption, int accentOption, const DWORD* appsUseLightTheme,
                         const DWORD* accentColor) {
  ThemeValues t;
  DWORD light = appsUseLightTheme ? *appsUseLightTheme : 1;
  t.dark = themeOption == 2 || (themeOption == 0 && light == 0);
  t.accent = t.dark ? D2D1::ColorF(10 / 255.f, 132 / 255.f, 1.f, 1.f)
                    : D2D1::ColorF(0.f, 122 / 255.f, 1.f, 1.f);
  if (accentOption == 1 && accentColor) {
    DWORD c = *accentColor;
    t.accent = D2D1::ColorF((c & 0xFF) / 255.f, ((c >> 8) & 0xFF) / 255.f,
                            ((c >> 16) & 0xFF) / 255.f, 1.f);
  }
  t.text = t.dark ? D2D1::ColorF(1, 1, 1, 0.92f) : D2D1::ColorF(0, 0, 0, 0.88f);
  t.textDim = t.dark ? D2D1::ColorF(1, 1, 1, 0.45f) : D2D1::ColorF(0, 0, 0, 0.35f);
  return t;
}

std::wstring ChooseUiFont(const std::wstring& setting, bool haveFactory,
                          const std::function<bool(const std::wstring&)>& exists,
                          const std::wstring& firstSystemFamily) {
  if (!haveFactory) return L"Segoe UI";
  if (!setting.empty() && exists(setting)) return setting;
  for (const wchar_t* f : {L"SF Pro Text", L"SF Pro", L"Segoe UI Variable Text", L"Segoe UI"})
    if (exists(f)) return f;
  // A system without any family of the chain (Wine has only DejaVu): a
  // layout naming a missing family draws nothing at all, so take one that
  // exists.
  if (!firstSystemFamily.empty()) return firstSystemFamily;
  return L"Segoe UI";
}

std::vector<std::pair<uint32_t, uint32_t>> EmojiRanges(const std::wstring& text) {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  if (text.find(L'\xFE0F') == std::wstring::npos && text.find(L'\x20E3') == std::wstring::npos)
    return ranges;
  const size_t n = text.size();
  size_t index = 0;
  while (index < n) {
    size_t i = index + CodePointLength(text, index);
    if (i < n && (text[i] == 0xFE0F || text[i] == 0x20E3)) {
      while (i < n) {
        if (text[i] == 0xFE0F || text[i] == 0x20E3) {
          ++i;
        } else if (text[i] == 0x200D && i + 1 < n) {
          ++i;
          i += CodePointLength(text, i);
        } else {
          break;
        }
      }
      ranges.emplace_back(static_cast<uint32_t>(index), static_cast<uint32_t>(i));
    }
    index = i;
  }
  return ranges;
}

bool Gfx::Init() {
  if (IsReady()) return true;
  if (!d2dFactory) {
    D2D1_FACTORY_OPTIONS opts{};
    opts.debugLevel = D2D1_DEBUG_LEVEL_NONE;
    if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), &opts,
                                 reinterpret_cast<void**>(d2dFactory.ReleaseAndGetAddressOf())))) {
      d2dFactory = nullptr;
      if (LogEnabled()) Log(L"gfx: direct2d factory failed");
      return false;
    }
  }
  if (!dwriteFactory) {
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown**>(dwriteFactory.ReleaseAndGetAddressOf())))) {
      dwriteFactory = nullptr;
      if (LogEnabled()) Log(L"gfx: directwrite factory failed");
      return false;
    }
  }
  if (!wicFactory) {
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(wicFactory.ReleaseAndGetAddressOf())))) {
      wicFactory = nullptr;
      if (LogEnabled()) Log(L"gfx: wic factory failed");
      return false;
    }
  }
  ApplyTheme();
  return CreateDevices();
}

bool Gfx::CreateDevices() {
  // Whatever is left of older devices goes first (nothing after ReleaseDevices).
  ReleaseDevices();
  if (!d2dFactory) return false;
  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0,
                                      D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
                                      D3D_FEATURE_LEVEL_9_3};
  HRESULT hr = E_FAIL;
  for (D3D_DRIVER_TYPE kind : {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP}) {
    hr = D3D11CreateDevice(nullptr, kind, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels,
                           static_cast<UINT>(std::size(levels)), D3D11_SDK_VERSION, &d3dDevice,
                           nullptr, nullptr);
    if (SUCCEEDED(hr)) break;
    d3dDevice = nullptr;
  }
  if (!d3dDevice) {
    if (LogEnabled()) Log(L"gfx: d3d11 device failed 0x%08lx", static_cast<unsigned long>(hr));
    return false;
  }
  ComPtr<IDXGIAdapter> adapter;
  bool ok = SUCCEEDED(d3dDevice.As(&dxgiDevice));
  if (ok) {
    dxgiDevice->SetMaximumFrameLatency(1);
    ok = SUCCEEDED(dxgiDevice->GetAdapter(&adapter)) &&
         SUCCEEDED(adapter->GetParent(IID_PPV_ARGS(dxgiFactory.ReleaseAndGetAddressOf())));
  }
  adapter.Reset();
  ok = ok && SUCCEEDED(d2dFactory->CreateDevice(dxgiDevice.Get(), &d2dDevice)) &&
       SUCCEEDED(d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context));
  if (ok) {
    context->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    hr = CreatePresenterDevice(dxgiDevice.Get(), &compDevice);
    ok = SUCCEEDED(hr);
  }
  if (!ok) {
    if (LogEnabled()) Log(L"gfx: device creation failed");
    ReleaseDevices();
    return false;
  }
  brush.Reset();
  ++generation;
  return true;
}

bool Gfx::IsReady() const {
  if (!context || !dxgiFactory || !d3dDevice) return false;
  return compDevice || CurrentPresenter() == PresenterKind::Layered;
}

bool Gfx::FontExists(const std::wstring& family) const {
  if (fontExistsForTest) return fontExistsForTest(family);
  if (!dwriteFactory || family.empty()) return false;
  ComPtr<IDWriteFontCollection> fonts;
  if (FAILED(dwriteFactory->GetSystemFontCollection(&fonts, FALSE)) || !fonts) return false;
  UINT32 index = 0;
  BOOL exists = FALSE;
  HRESULT hr = fonts->FindFamilyName(family.c_str(), &index, &exists);
  return SUCCEEDED(hr) && exists;
}

namespace {
// The first family of the system collection (its en-us name when it has one).
std::wstring FirstSystemFamily(IDWriteFactory* factory) {
  std::wstring name;
  ComPtr<IDWriteFontCollection> fonts;
  if (!factory || FAILED(factory->GetSystemFontCollection(&fonts, FALSE)) || !fonts) return name;
  ComPtr<IDWriteFontFamily> family;
  ComPtr<IDWriteLocalizedStrings> names;
  if (fonts->GetFontFamilyCount() > 0 && SUCCEEDED(fonts->GetFontFamily(0, &family)) &&
      SUCCEEDED(family->GetFamilyNames(&names))) {
    UINT32 i = 0;
    BOOL found = FALSE;
    if (FAILED(names->FindLocaleName(L"en-us", &i, &found)) || !found) i = 0;
    UINT32 len = 0;
    if (SUCCEEDED(names->GetStringLength(i, &len))) {
      std::wstring buf(len + 1, L'\0');
      if (SUCCEEDED(names->GetString(i, buf.data(), len + 1))) name.assign(buf.c_str());
    }
  }
  return name;
}
}  // namespace

void Gfx::ApplyTheme() {
  DWORD light = 1, accentColor = 0;
  bool haveLight = ReadUserDword(L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                 L"AppsUseLightTheme", light);
  bool haveAccent = ReadUserDword(L"Software\\Microsoft\\Windows\\DWM", L"AccentColor", accentColor);
  ThemeValues t = ComputeTheme(g_config.Theme, g_config.Accent, haveLight ? &light : nullptr,
                               haveAccent ? &accentColor : nullptr);
  dark = t.dark;
  accent = t.accent;
  text = t.text;
  textDim = t.textDim;
  auto exists = [this](const std::wstring& f) { return FontExists(f); };
  bool haveFactory = dwriteFactory != nullptr || static_cast<bool>(fontExistsForTest);
  std::wstring first = fontExistsForTest ? std::wstring() : FirstSystemFamily(dwriteFactory.Get());
  uiFont = ChooseUiFont(g_config.FontFamily, haveFactory, exists, first);
  iconFont = FontExists(L"Segoe Fluent Icons") ? L"Segoe Fluent Icons" : L"Segoe MDL2 Assets";
  emojiFontState = -1;
  ClearFormats();
}

void Gfx::ClearFormats() {
  formats.clear();
}

IDWriteTextFormat* Gfx::TextFormat(float size, uint32_t weight, const std::wstring& family) {
  const std::wstring& name = family.empty() ? uiFont : family;
  for (const FormatEntry& e : formats)
    if (e.size == size && e.weight == weight && e.family == name) return e.format.Get();
  if (!dwriteFactory) return nullptr;
  ComPtr<IDWriteTextFormat> format;
  if (FAILED(dwriteFactory->CreateTextFormat(name.c_str(), nullptr,
                                             static_cast<DWRITE_FONT_WEIGHT>(weight),
                                             DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                             size, L"", &format)) ||
      !format)
    return nullptr;
  format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
  DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
  ComPtr<IDWriteInlineObject> sign;
  if (SUCCEEDED(dwriteFactory->CreateEllipsisTrimmingSign(format.Get(), &sign)) && sign) {
    format->SetTrimming(&trimming, sign.Get());
  } else {
    format->SetTrimming(&trimming, nullptr);
  }
  formats.push_back(FormatEntry{size, weight, name, format});
  return format.Get();
}

ID2D1SolidColorBrush* Gfx::Brush(const D2D1_COLOR_F& colour) {
  if (!context) return nullptr;
  if (!brush) {
    if (FAILED(context->CreateSolidColorBrush(colour, &brush))) brush = nullptr;
    return brush.Get();
  }
  brush->SetColor(colour);
  return brush.Get();
}

IDWriteTextLayout* Gfx::MakeTextLayout(const std::wstring& str, IDWriteTextFormat* format,
                                       float maxWidth, float maxHeight) {
  if (!dwriteFactory || !format) return nullptr;
  IDWriteTextLayout* layout = nullptr;
  if (FAILED(dwriteFactory->CreateTextLayout(str.c_str(), static_cast<UINT32>(str.size()), format,
                                             maxWidth, maxHeight, &layout)))
    return nullptr;
  FixEmojiFont(layout, str);
  return layout;
}

D2D1_SIZE_F Gfx::MeasureText(const std::wstring& str, IDWriteTextFormat* format) {
  ComPtr<IDWriteTextLayout> layout = AdoptCom(MakeTextLayout(str, format, 10000.f, 1000.f));
  if (!layout) return D2D1::SizeF(0, 0);
  DWRITE_TEXT_METRICS m{};
  D2D1_SIZE_F size = D2D1::SizeF(0, 0);
  if (SUCCEEDED(layout->GetMetrics(&m))) size = D2D1::SizeF(m.widthIncludingTrailingWhitespace, m.height);
  return size;
}

void Gfx::FixEmojiFont(IDWriteTextLayout* layout, const std::wstring& str) {
  if (!layout) return;
  auto ranges = EmojiRanges(str);
  if (ranges.empty()) return;
  // Naming a missing family breaks the whole layout on some systems.
  if (emojiFontState < 0) emojiFontState = FontExists(kEmojiFont) ? 1 : 0;
  if (emojiFontState == 0) return;
  for (const auto& r : ranges)
    layout->SetFontFamilyName(kEmojiFont, DWRITE_TEXT_RANGE{r.first, r.second - r.first});
}

void Gfx::HandleDeviceLost() {
  if (LogEnabled()) Log(L"gfx: device lost, recreating");
  for (SurfaceWindow* w : SurfaceWindow::All()) w->ReleaseSurface();
  ReleaseDevices();
  bool back = false;
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (CreateDevices()) {
      back = true;
      break;
    }
    if (attempt < 19) Sleep(250);
  }
  if (!back && LogEnabled()) Log(L"gfx: devices did not come back");
  for (SurfaceWindow* w : SurfaceWindow::All()) w->dirty = true;
}

void Gfx::WatchIconBitmaps(bool on) {
  LetGoOfIconBitmaps(true);
  watchingIconBitmaps = on;
  iconBitmapsMade = 0;
}

Gfx::IconBitmapCounts Gfx::CountIconBitmaps() {
  LetGoOfIconBitmaps(false);
  return IconBitmapCounts{iconBitmapsMade, static_cast<int>(watchedIconBitmaps.size())};
}

void Gfx::NoteIconBitmap(ID2D1Bitmap* bitmap) {
  if (!watchingIconBitmaps || !bitmap) return;
  LetGoOfIconBitmaps(false);
  watchedIconBitmaps.emplace_back(bitmap);
  ++iconBitmapsMade;
}

void Gfx::LetGoOfIconBitmaps(bool all) {
  std::vector<Microsoft::WRL::ComPtr<ID2D1Bitmap>> kept;
  for (Microsoft::WRL::ComPtr<ID2D1Bitmap>& b : watchedIconBitmaps) {
    // A probe's reference, given back at once: what remains is the watch's
    // own and everyone else's, 1 when no one else holds the bitmap.
    Microsoft::WRL::ComPtr<ID2D1Bitmap> probe = b;
    const unsigned long count = probe.Reset();
    if (!all && count > 1) kept.push_back(std::move(b));
  }
  watchedIconBitmaps.swap(kept);
}

void Gfx::ReleaseDevices() {
  LetGoOfIconBitmaps(true);
  brush.Reset();
  compDevice.Reset();
  if (context) context->SetTarget(nullptr);
  context.Reset();
  d2dDevice.Reset();
  dxgiFactory.Reset();
  dxgiDevice.Reset();
  d3dDevice.Reset();
}

void Gfx::ReleaseAll() {
  // Surfaces keep textures of the device alive; drop them so that the
  // devices really go.
  for (SurfaceWindow* w : SurfaceWindow::All()) w->ReleaseSurface();
  ClearFormats();
  ReleaseDevices();
  wicFactory.Reset();
  dwriteFactory.Reset();
  d2dFactory.Reset();
  emojiFontState = -1;
}

void Gfx::Trim() {
  if (!d3dDevice) return;
  ComPtr<ID3D11DeviceContext> ctx;
  d3dDevice->GetImmediateContext(&ctx);
  if (ctx) {
    ctx->ClearState();
    ctx->Flush();
  }
  ComPtr<IDXGIDevice3> dxgi3;
  if (SUCCEEDED(d3dDevice.As(&dxgi3)) && dxgi3) dxgi3->Trim();
}

namespace {
// Direct2D blends gradient colours premultiplied. Some implementations (Wine)
// hand the interpolated stop colours to the blend unmultiplied, so a stop of
// white at alpha 0 paints white. Drawn once per device: a gradient of
// transparent white over black, read back through its device context.
bool ProbeStraightGradients(ID2D1DeviceContext* dc) {
  Gfx& g = Gfx::Get();
  if (!g.d3dDevice) return false;
  // Read through the texture's device context: a CPU-readable copy would
  // make Wine's driver set aside 64 MB for the rest of the process.
  D3D11_TEXTURE2D_DESC desc = GdiTargetTextureDesc(4, 4);
  ComPtr<ID3D11Texture2D> texture;
  if (FAILED(g.d3dDevice->CreateTexture2D(&desc, nullptr, &texture))) return false;
  bool straight = false;
  ComPtr<IDXGISurface> surface;
  ComPtr<ID2D1Bitmap1> bitmap;
  texture.As(&surface);
  D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
  if (surface && SUCCEEDED(dc->CreateBitmapFromDxgiSurface(surface.Get(), &props, &bitmap))) {
    ComPtr<ID2D1Image> previous;
    dc->GetTarget(&previous);
    dc->SetTarget(bitmap.Get());
    dc->BeginDraw();
    dc->Clear(D2D1::ColorF(0, 0, 0, 1));
    D2D1_GRADIENT_STOP stops[2] = {{0.f, {1, 1, 1, 0}}, {1.f, {1, 1, 1, 0}}};
    ComPtr<ID2D1GradientStopCollection> collection;
    ComPtr<ID2D1LinearGradientBrush> brush;
    if (SUCCEEDED(dc->CreateGradientStopCollection(stops, 2, &collection)) &&
        SUCCEEDED(dc->CreateLinearGradientBrush(
            D2D1::LinearGradientBrushProperties(D2D1::Point2F(0, 0), D2D1::Point2F(4, 0)),
            collection.Get(), &brush)))
      dc->FillRectangle(D2D1::RectF(0, 0, 4, 4), brush.Get());
    brush.Reset();
    collection.Reset();
    dc->EndDraw();
    dc->SetTarget(previous.Get());
    previous.Reset();
    PresentedImage pixels;
    if (ReadGdiTexture(texture.Get(), 4, 4, pixels)) {
      uint32_t px = pixels.At(1, 0);
      straight = (px & 0xFF) > 0x80;  // the black stayed black where it works
    }
  }
  return straight;
}
}  // namespace

void Gfx::ProbeGradients() {
  if (!context || gradientProbeGeneration == generation) return;
  gradientProbeGeneration = generation;
  straightGradients = ProbeStraightGradients(context.Get());
}

void Gfx::FixGradientStops(D2D1_GRADIENT_STOP* stops, uint32_t count) const {
  if (!straightGradients) return;
  for (uint32_t i = 0; i < count; ++i) {
    stops[i].color.r *= stops[i].color.a;
    stops[i].color.g *= stops[i].color.a;
    stops[i].color.b *= stops[i].color.a;
  }
}
