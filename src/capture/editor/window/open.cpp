// Opening the editor: the image decoded with WIC, the fonts, the restored
// style and tool, and the window placed as it was last time when that place
// still exists.
#include <windows.h>
#include <dwmapi.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>

#include "base/ini_file.h"
#include "capture/editor/editor_ini.h"
#include "capture/editor/pixel_ops.h"
#include "capture/editor/shot_editor.h"
#include "capture/editor/window/editor_logic.h"
#include "gfx/gfx.h"
#include "platform/dwm_attributes.h"

using Microsoft::WRL::ComPtr;

namespace {

// Order matters: the first family installed becomes fonts.front(), the replacement for a style
// whose font is not in the list.
const wchar_t* const kFontCandidates[] = {
    L"Segoe UI", L"Arial",         L"Calibri",       L"Verdana",   L"Tahoma",
    L"Consolas", L"Courier New",   L"Times New Roman", L"Georgia", L"Comic Sans MS",
    L"Impact",   L"Segoe Script"};

// The file's first frame as premultiplied BGRA; null on any failure.
std::shared_ptr<ToastImage> DecodeShot(const std::wstring& path) {
  // The shared factory is used when there is one. Creating another needs COM already initialised
  // on this thread.
  ComPtr<IWICImagingFactory> factory = Gfx::Get().wicFactory;
  if (!factory && FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_PPV_ARGS(&factory))))
    return nullptr;
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnLoad, &decoder)))
    return nullptr;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, &frame))) return nullptr;
  // Any source pixel format becomes four bytes per pixel here, which the stride and the copy below
  // rely on.
  ComPtr<IWICFormatConverter> conv;
  if (FAILED(factory->CreateFormatConverter(&conv)) ||
      FAILED(conv->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                              0.0, WICBitmapPaletteTypeCustom)))
    return nullptr;
  ComPtr<IWICBitmap> bmp;
  if (FAILED(factory->CreateBitmapFromSource(conv.Get(), WICBitmapCacheOnLoad, &bmp))) return nullptr;
  UINT w = 0, h = 0;
  if (FAILED(bmp->GetSize(&w, &h)) || w == 0 || h == 0) return nullptr;
  std::shared_ptr<ToastImage> img = AllocateImage(w, h);
  if (!img) return nullptr;
  // CopyPixels takes 32-bit sizes, so the product is made in 64 bits and checked before it is
  // narrowed. 1920 by 1080 gives a stride of 7680 and 8294400 bytes; 40000 by 30000 would need
  // 4800000000 and is refused.
  const uint64_t stride = static_cast<uint64_t>(w) * 4;
  const uint64_t bytes = stride * h;
  if (bytes > 0xFFFFFFFFull) return nullptr;
  if (FAILED(bmp->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(bytes),
                             reinterpret_cast<BYTE*>(img->pixels.data()))))
    return nullptr;
  return img;
}

// Accepts both separators. A path without one comes back whole, and one that ends in a separator
// gives an empty name.
std::wstring FileNameOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

}  // namespace

// Returns false when the image cannot be decoded or the window cannot be created. After a failed
// decode the image, fonts, style and tool are as before, but imagePath and saveFolder already hold
// the new values.
bool ShotEditor::Open(const std::wstring& path, const std::wstring& folder) {
  imagePath = path;
  saveFolder = folder;
  std::shared_ptr<ToastImage> img = DecodeShot(path);
  if (!img) return false;
  SetImage(std::move(img));

  fonts.clear();
  Gfx& gfx = Gfx::Get();
  for (const wchar_t* f : kFontCandidates)
    if (gfx.FontExists(f)) fonts.emplace_back(f);
  // Keeps the list from being empty, which fonts.front() below depends on.
  if (fonts.empty()) fonts.emplace_back(L"Segoe UI");

  LoadPresets();
  // Has to follow LoadPresets: the style may name a font this machine lacks.
  if (std::find(fonts.begin(), fonts.end(), style.font) == fonts.end()) style.font = fonts.front();

  const std::wstring ini = EditorIniPath();
  tool = RestoredTool(ReadIniString(ini, L"Last", L"ToolName", L""), ReadIniInt(ini, L"Last", L"Tool", 1));

  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  // The primary monitor's origin is (0, 0), so this gives its work area, without the taskbar.
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
  // Scale relative to 96 DPI: 144 DPI gives 1.5.
  const float sys = static_cast<float>(GetDpiForSystem()) / 96.f;
  const RECT r = EditorWindowRect(imageWidth, imageHeight, mi.rcWork, sys);

  const std::wstring title = L"Editar captura \u2014 " + FileNameOf(path);
  if (!Create(L"Quorvane.ShotEditor", title.c_str(), WS_OVERLAPPEDWINDOW,
              WS_EX_NOREDIRECTIONBITMAP | WS_EX_APPWINDOW, r.left, r.top, r.right - r.left,
              r.bottom - r.top, nullptr, CS_DBLCLKS))
    return false;

  BOOL dark = TRUE;
  DwmSetWindowAttribute(hwnd, platform::kDwmwaUseImmersiveDarkMode, &dark, sizeof(dark));
  RECT client{};
  GetClientRect(hwnd, &client);
  // At least 1, as in the WM_SIZE handler, so that the size is never zero.
  width = std::max(1, static_cast<int>(client.right - client.left));
  height = std::max(1, static_cast<int>(client.bottom - client.top));

  // Missing keys read as 0, which makes an empty rectangle and leaves onMonitor false.
  RECT saved{ReadIniInt(ini, L"Window", L"Left", 0), ReadIniInt(ini, L"Window", L"Top", 0),
             ReadIniInt(ini, L"Window", L"Right", 0), ReadIniInt(ini, L"Window", L"Bottom", 0)};
  const bool maximized = ReadIniInt(ini, L"Window", L"Maximized", 0) != 0;
  // MONITOR_DEFAULTTONULL gives null when the rectangle touches no monitor, for example after its
  // display was unplugged.
  const bool onMonitor = saved.right > saved.left && saved.bottom > saved.top &&
                         MonitorFromRect(&saved, MONITOR_DEFAULTTONULL) != nullptr;
  if (PlacementUsable(saved, onMonitor)) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    // Fills in the fields that are not replaced below, such as the minimized and maximized
    // positions.
    GetWindowPlacement(hwnd, &wp);
    // The normal rectangle is set even for a maximized window: it is where the window goes when
    // restored.
    wp.rcNormalPosition = saved;
    wp.showCmd = maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    SetWindowPlacement(hwnd, &wp);
    ShowWindow(hwnd, maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  } else {
    ShowWindow(hwnd, SW_SHOWNORMAL);
  }
  SetForegroundWindow(hwnd);
  // Timer 1 is the caret's blink: WndProc flips caretVisible at each tick while a text is being
  // edited.
  SetTimer(hwnd, 1, 530, nullptr);
  dirty = true;
  return true;
}
