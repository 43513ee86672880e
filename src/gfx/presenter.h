// How a surface's Direct2D drawing reaches the screen. One presenter is chosen
// per process by trying the real call: DirectComposition (a composition swap
// chain per window) where DCompositionCreateDevice works, else a layered
// window (Direct2D draws into a texture, which is copied into a premultiplied
// DIB and shown with UpdateLayeredWindow).
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <d3d11.h>
#include <dcomp.h>
#include <dxgi1_2.h>

#include <cstdint>
#include <memory>
#include <vector>

struct PresentedImage;

enum class PresenterKind { None, Composition, Layered };

// One window's buffers on one device.
class SurfaceBacking {
 public:
  virtual ~SurfaceBacking() = default;
  // New buffers of that size, kept in place; false leaves them unusable.
  virtual bool Resize(int width, int height) = 0;
  // Binds the buffers to the window (composition target and visual); false on failure.
  virtual bool Attach(HWND hwnd) = 0;
  // The Direct2D target bitmap on the buffer to draw next (caller owns it).
  virtual ID2D1Bitmap1* CreateTarget(ID2D1DeviceContext* dc) = 0;
  // Shows what was drawn. DXGI_ERROR_DEVICE_REMOVED / _RESET mean a lost device.
  virtual HRESULT Present(HWND hwnd) = 0;
  // The last presented pixels; false when there are none.
  virtual bool ReadPresented(PresentedImage& out) const = 0;
  // True for a window's own flip swap chain where composition is missing:
  // under Wine the first frame it shows can be lost a moment later with no
  // WM_PAINT, so its window presents again shortly after it is made.
  virtual bool PresentsAgainAfterStart() const { return false; }
};

// The process's presenter, chosen by Gfx::CreateDevices on its first success.
PresenterKind CurrentPresenter();

// Tries DirectComposition on the DXGI device once per process (dcomp.dll is
// loaded at run time). Later calls keep the first choice: Composition makes a
// new composition device (null on failure), Layered gives null and S_OK.
HRESULT CreatePresenterDevice(IDXGIDevice* dxgi, IDCompositionDevice** device);

// New buffers for a window of the given size with the current presenter (a
// framed window that is not layered gets its own swap chain where the rest
// is layered); null on failure.
std::unique_ptr<SurfaceBacking> CreateBacking(HWND hwnd, int width, int height);

// backing.Present, or the fault a test asked for.
HRESULT PresentBacking(SurfaceBacking& backing, HWND hwnd);

// The extended style a window of this presenter gets: the layered presenter
// adds WS_EX_LAYERED and drops WS_EX_NOREDIRECTIONBITMAP (a layered window
// needs its redirection bitmap), except on a framed window (WS_CAPTION in
// style), which keeps its frame and presents through a swap chain of its own
// (FLIP_SEQUENTIAL, B8G8R8A8; a readable copy as with composition).
DWORD PresenterExStyle(DWORD exStyle, DWORD style = 0);

// A B8G8R8A8 render-target texture whose pixels can be read through its
// device context (IDXGISurface1::GetDC) instead of a CPU-readable copy.
D3D11_TEXTURE2D_DESC GdiTargetTextureDesc(int width, int height);
// The pixels of such a texture (not bound as a target), top-down; false when
// they cannot be read.
bool ReadGdiTexture(ID3D11Texture2D* texture, int width, int height, PresentedImage& out);

// Tests: the next Present of any surface returns hr instead of presenting
// (S_OK clears it). Used to drive device loss.
void FailNextPresentForTest(HRESULT hr);
// Tests: forces the layered presenter even where composition exists. Call
// before the first Gfx::Init.
void ForceLayeredPresenterForTest();
// Whether the composition presenter keeps a readable copy of each frame.
bool KeepingPresentedCopies();
