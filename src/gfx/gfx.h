// The process's graphics context: the Direct3D device and the DXGI, Direct2D,
// DirectWrite, WIC and (where Windows has it) DirectComposition objects that
// every surface shares; the theme; a text-format cache; one shared brush; and
// the drawing routines all painters use. UI thread only.
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <d3d11.h>
#include <dcomp.h>
#include <dwrite.h>
#include <dxgi1_2.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Gfx {
 public:
  struct FormatEntry {
    float size = 0;
    uint32_t weight = 0;
    std::wstring family;  // as requested (an empty request is stored as uiFont)
    Microsoft::WRL::ComPtr<IDWriteTextFormat> format;
  };

  // The one context of the process. It is never destroyed: its objects go in
  // ReleaseAll, never in a destructor at exit, when COM may be gone already.
  static Gfx& Get();

  // Factories, theme, devices. Can be called again after ReleaseAll or
  // ReleaseDevice; returns true at once when already ready.
  bool Init();
  // Direct3D (hardware, else WARP), DXGI, Direct2D and the presenter's
  // device; generation + 1 on success.
  bool CreateDevices();
  // Devices made and a presenter chosen.
  bool IsReady() const;
  // Dark flag, accent, text colours and fonts from the options and Windows'
  // settings; empties the text-format cache.
  void ApplyTheme();
  bool FontExists(const std::wstring& family) const;
  // Cached text format; an empty family means uiFont. Borrowed; null on failure.
  IDWriteTextFormat* TextFormat(float size, uint32_t weight = 400, const std::wstring& family = L"");
  // The shared brush set to the colour; null without a device context. Borrowed.
  ID2D1SolidColorBrush* Brush(const D2D1_COLOR_F& colour);
  // A new layout (caller releases) with the emoji font applied; null on failure.
  IDWriteTextLayout* MakeTextLayout(const std::wstring& text, IDWriteTextFormat* format,
                                    float maxWidth, float maxHeight);
  // Width (trailing blanks included) and height in a 10000 x 1000 box; 0 x 0
  // when no layout can be made.
  D2D1_SIZE_F MeasureText(const std::wstring& text, IDWriteTextFormat* format);
  // Gives emoji presentation sequences (U+FE0F, U+20E3) the emoji font, when
  // that font is installed.
  void FixEmojiFont(IDWriteTextLayout* layout, const std::wstring& text);
  // A lost device: drop every surface's device objects, recreate the devices
  // (up to 20 tries 250 ms apart) and mark every surface dirty.
  void HandleDeviceLost();
  void ReleaseDevices();
  // Same as ReleaseDevices (idle trimming): the next Init makes them again.
  void ReleaseDevice() { ReleaseDevices(); }
  // Every surface's device objects, the format cache, the devices and the
  // factories. Init is needed again.
  void ReleaseAll();
  // Gives idle driver memory back.
  void Trim();
  // Direct2D blends gradient stops premultiplied; Wine blends them
  // unmultiplied, so a transparent white stop paints white. Probed once per
  // device by drawing on the shared context: call it outside any drawing.
  void ProbeGradients();
  // Premultiplies the stops' colours where the device needs it (after
  // ProbeGradients), so gradients look the same everywhere.
  void FixGradientStops(D2D1_GRADIENT_STOP* stops, uint32_t count) const;
  bool straightGradients = false;

  Microsoft::WRL::ComPtr<ID3D11Device> d3dDevice;
  Microsoft::WRL::ComPtr<IDXGIDevice1> dxgiDevice;
  Microsoft::WRL::ComPtr<IDXGIFactory2> dxgiFactory;
  Microsoft::WRL::ComPtr<ID2D1Factory1> d2dFactory;
  Microsoft::WRL::ComPtr<ID2D1Device> d2dDevice;
  Microsoft::WRL::ComPtr<ID2D1DeviceContext> context;
  Microsoft::WRL::ComPtr<IDWriteFactory> dwriteFactory;
  Microsoft::WRL::ComPtr<IWICImagingFactory> wicFactory;
  Microsoft::WRL::ComPtr<IDCompositionDevice> compDevice;  // null with the layered presenter
  int generation = 0;

  bool dark = false;
  D2D1_COLOR_F accent{0, 122.f / 255, 1, 1};
  D2D1_COLOR_F text{0, 0, 0, 0.88f};
  D2D1_COLOR_F textDim{0, 0, 0, 0.35f};
  std::wstring uiFont = L"Segoe UI";
  std::wstring iconFont = L"Segoe MDL2 Assets";
  std::vector<FormatEntry> formats;
  Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> brush;

  // Tests: replaces the font lookup (FontExists, the UI font chain, the emoji
  // font). Empty restores the system collection.
  std::function<bool(const std::wstring&)> fontExistsForTest;

  // Tests: a watch on the bitmaps IconToBitmap makes (the tray icons'), so
  // that a leaked reference shows. While it is on, each new one is held by
  // one more reference of the watch, let go as soon as no one else holds
  // the bitmap (checked whenever the watch makes or counts). Off it costs
  // nothing; starting it again starts afresh; releasing the devices lets go
  // of what it holds.
  struct IconBitmapCounts {
    int made = 0;  // since the watch started
    int live = 0;  // of those, still held by someone besides the watch
  };
  void WatchIconBitmaps(bool on);
  IconBitmapCounts CountIconBitmaps();
  // IconToBitmap tells the watch of every bitmap it made.
  void NoteIconBitmap(ID2D1Bitmap* bitmap);

 private:
  void LetGoOfIconBitmaps(bool all);
  bool watchingIconBitmaps = false;
  int iconBitmapsMade = 0;
  std::vector<Microsoft::WRL::ComPtr<ID2D1Bitmap>> watchedIconBitmaps;

  void ClearFormats();
  int gradientProbeGeneration = -1;
  int emojiFontState = -1;  // -1 unknown, 0 missing, 1 installed
};

// The theme that the options and Windows' values give (plain values, so it is
// tested without the registry). appsUseLightTheme and accentColor are null
// when the value cannot be read.
struct ThemeValues {
  bool dark = false;
  D2D1_COLOR_F accent{};
  D2D1_COLOR_F text{};
  D2D1_COLOR_F textDim{};
};
ThemeValues ComputeTheme(int themeOption, int accentOption, const DWORD* appsUseLightTheme,
                         const DWORD* accentColor);

// The UI font: the setting when installed, else the first installed of "SF
// Pro Text", "SF Pro", "Segoe UI Variable Text", "Segoe UI", else
// firstSystemFamily when not empty, else "Segoe UI". Without a DirectWrite
// factory always "Segoe UI".
std::wstring ChooseUiFont(const std::wstring& setting, bool haveFactory,
                          const std::function<bool(const std::wstring&)>& exists,
                          const std::wstring& firstSystemFamily);

// The ranges [start, end) of text that FixEmojiFont gives the emoji font.
std::vector<std::pair<uint32_t, uint32_t>> EmojiRanges(const std::wstring& text);

// Drawing routines; all draw on the given context with the shared brush and
// do nothing when a format or brush is missing.
void DrawTextColored(ID2D1DeviceContext* dc, const std::wstring& text, IDWriteTextFormat* format,
                     float x, float y, const D2D1_COLOR_F& colour);
// Vertically centred between top and bottom, x and y rounded to pixels;
// returns the advance width (trailing blanks included; 0 for an empty text).
float DrawTextInBand(ID2D1DeviceContext* dc, const std::wstring& text, IDWriteTextFormat* format,
                     float x, float top, float bottom, const D2D1_COLOR_F& colour);
void FillRoundRect(ID2D1DeviceContext* dc, const D2D1_RECT_F& r, float radius,
                   const D2D1_COLOR_F& colour);
void StrokeRoundRect(ID2D1DeviceContext* dc, const D2D1_RECT_F& r, float radius,
                     const D2D1_COLOR_F& colour, float strokeWidth);
// A device bitmap of the icon (caller releases); null when the context is not ready.
ID2D1Bitmap* IconToBitmap(HICON icon);
// Blur behind a window: mode 1 acrylic, 2 blur, else none. Returns whether
// Windows applied it.
bool ApplyBackdrop(HWND hwnd, int mode, bool dark);
// The Blur option as a backdrop mode (1 acrylic, 2 blur, else 0).
int BackdropMode();
void SetCornerPreference(HWND hwnd, bool round);
RECT PrimaryMonitorRect();
