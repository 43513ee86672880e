// Base of every window Quorvane draws itself with Direct2D. A surface owns its
// window and the presenter's buffers bound to it, keeps a dirty flag and takes
// part in the frame loop: every frame the loop calls Animate on each live
// surface, then Render, which paints the dirty, visible ones. Surfaces never
// paint in WM_PAINT. UI thread only.
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SurfaceBacking;

class SurfaceWindow {
 public:
  SurfaceWindow();
  SurfaceWindow(const SurfaceWindow&) = delete;
  SurfaceWindow& operator=(const SurfaceWindow&) = delete;
  virtual ~SurfaceWindow();

  // Returns whether another frame is needed.
  virtual bool Animate(double now, float dt);
  // Draws the whole surface in physical pixels (the target is already clear).
  virtual void Paint(ID2D1DeviceContext* dc);
  virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // Drops brushes, bitmaps and layouts bound to the old device.
  virtual void ReleaseDeviceResources();
  // Called while the window still exists, just before it is destroyed.
  virtual void OnDestroy();

  // Registers the class when missing and creates the window (sizes below 1
  // become 1). The layered presenter adds WS_EX_LAYERED by itself.
  bool Create(const wchar_t* className, const wchar_t* title, DWORD style, DWORD exStyle, int x,
              int y, int w, int h, HWND parent = nullptr, UINT classStyle = 0);
  // Re-reads the window's DPI; returns it.
  UINT UpdateScale();
  // Moves and sizes the window; a new size marks the surface dirty.
  bool SetPos(int x, int y, int w, int h, HWND insertAfter = nullptr, UINT extraFlags = 0);
  // Paints when dirty and visible.
  void Render();
  // Makes the presenter's buffers and the target bitmap current.
  bool EnsureSwapChain();
  // Drops every device object of this surface, then ReleaseDeviceResources.
  void ReleaseSurface();
  // OnDestroy, ReleaseSurface, detach and DestroyWindow; harmless without a window.
  void Destroy();
  // For the process's end only: the presenter's buffers are left to it
  // rather than released. Wine's device thread can fault destroying a window
  // swap chain while the shell takes everything down at once, turning a clean
  // exit into a crash; nothing presents through them again.
  void LeaveSurfaceToExit();
  // The base handling of messages (what WndProc does unless overridden).
  LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam);

  static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Every constructed, not yet destructed surface, in construction order.
  static std::vector<SurfaceWindow*>& All();

  HWND hwnd = nullptr;
  int width = 1;   // client size in physical pixels, at least 1
  int height = 1;
  float s = 1.f;   // DPI / 96
  bool dirty = true;

  // Device objects (owned): the presenter's per-window buffers and the
  // Direct2D bitmap on them.
  std::unique_ptr<SurfaceBacking> backing;
  Microsoft::WRL::ComPtr<ID2D1Bitmap1> target;
  int chainWidth = 0;
  int chainHeight = 0;
  int generation = 0;  // graphics generation the buffers were built for
};

// Drawn over every surface right after its Paint, in the same frame: the
// software stand-in for window thumbnails draws its pictures through it.
// Null for none.
using SurfaceAfterPaint = void (*)(SurfaceWindow& surface, ID2D1DeviceContext* dc);
void SetSurfaceAfterPaint(SurfaceAfterPaint fn);

// The pixels a surface last presented: premultiplied BGRA, top-down, one
// uint32_t per pixel (0xAARRGGBB).
struct PresentedImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// What the surface showed on its last successful Render. Always available
// with the layered presenter; with composition only after
// KeepPresentedCopies(true). False when nothing was presented yet.
bool ReadPresentedPixels(const SurfaceWindow& w, PresentedImage& out);
// Asks the composition presenter to keep a readable copy of every frame
// (tests only; the layered presenter always has one).
void KeepPresentedCopies(bool on);
// Writes the image as a PNG through WIC (straight alpha).
bool WritePng(const PresentedImage& img, const std::wstring& path);
// Premultiplied BGRA pixels made straight, as PNG keeps them: each colour
// divided by its alpha, rounded, and a transparent pixel all zero.
void MakeAlphaStraight(uint32_t* pixels, size_t count);
