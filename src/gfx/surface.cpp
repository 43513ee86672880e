/*
 * Runs windows that draw with Direct2D on demand. Messages, moves and timers only set a dirty
 * flag; Render later does the drawing, after EnsureSwapChain has made the buffers match the
 * window's size and the graphics generation. The window procedure finds its object through
 * GWLP_USERDATA, set during creation and cleared in Destroy. The device context is shared by all
 * the windows, so Render binds a window's target for its own frame and unbinds it before
 * presenting.
 */
#include "gfx/surface.h"

#include <algorithm>

#include "base/owners.h"
#include "gfx/gfx.h"
#include "gfx/presenter.h"

namespace {

// One hook for all windows in the process; null means none.
SurfaceAfterPaint g_afterPaint = nullptr;

UINT WindowDpi(HWND hwnd) {
  // GetDpiForWindow is missing before Windows 10 1607.
  using Fn = UINT(WINAPI*)(HWND);
  // Looked up once and kept; without the function, a window counts as 96 DPI.
  static Fn fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (!hwnd || !fn) return 96;
  UINT dpi = fn(hwnd);
  return dpi ? dpi : 96;
}

// A framed window where composition is missing presents through a flip swap
// chain of its own. Under Wine the first frame such a new swap chain shows
// can be lost a moment later (the window's drawable is still being set up),
// with no WM_PAINT to say so: the client then stays black until the window
// next draws. A backing that says so therefore presents again twice, at
// kPresentAgainMs[0] and [1] after it was made.
constexpr UINT_PTR kPresentAgainTimer = 0x51F7;
constexpr UINT kPresentAgainMs[] = {500, 1500};

void CALLBACK PresentAgain(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  // Window timers repeat until killed, so each one is stopped on its first tick.
  KillTimer(hwnd, id);
  auto* self = reinterpret_cast<SurfaceWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self || self->hwnd != hwnd) return;
  self->dirty = true;
  // Only the first timer starts another, under the next id, after 1500 - 500 = 1000 ms. The second
  // tick ends the series.
  if (id == kPresentAgainTimer)
    SetTimer(hwnd, kPresentAgainTimer + 1, kPresentAgainMs[1] - kPresentAgainMs[0], &PresentAgain);
}

}  // namespace

std::vector<SurfaceWindow*>& SurfaceWindow::All() {
  static std::vector<SurfaceWindow*> all;
  return all;
}

// Every object is listed from construction to destruction, whether or not it has a window at the
// time.
SurfaceWindow::SurfaceWindow() { All().push_back(this); }

SurfaceWindow::~SurfaceWindow() {
  // The derived part is already gone here, so virtual calls made from Destroy reach this class's
  // own versions.
  Destroy();
  auto& all = All();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  target.Reset();
  backing.reset();
}

bool SurfaceWindow::Animate(double, float) { return false; }
void SurfaceWindow::Paint(ID2D1DeviceContext*) {}
LRESULT SurfaceWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefaultProc(msg, wParam, lParam);
}
void SurfaceWindow::ReleaseDeviceResources() {}
void SurfaceWindow::OnDestroy() {}

bool SurfaceWindow::Create(const wchar_t* className, const wchar_t* title, DWORD style,
                           DWORD exStyle, int x, int y, int w, int h, HWND parent,
                           UINT classStyle) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // The class is registered on first use of its name; later calls with that name keep the first
  // classStyle.
  if (!GetClassInfoExW(inst, className, &wc)) {
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof(wc);
    wc.style = classStyle;
    wc.lpfnWndProc = &SurfaceWindow::StaticWndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(inst, MAKEINTRESOURCEW(1));
    wc.lpszClassName = className;
    RegisterClassExW(&wc);
  }
  // Set before the window exists because messages already arrive during CreateWindowExW. Zero or
  // negative sizes become 1, so buffers are not requested with an empty size.
  width = std::max(1, w);
  height = std::max(1, h);
  HWND created = CreateWindowExW(PresenterExStyle(exStyle, style), className, title, style, x, y, width,
                                 height, parent, nullptr, inst, this);
  if (!created) {
    // WM_NCCREATE may already have stored a handle before creation failed.
    hwnd = nullptr;
    return false;
  }
  hwnd = created;
  UpdateScale();
  return true;
}

UINT SurfaceWindow::UpdateScale() {
  UINT dpi = WindowDpi(hwnd);
  // 96 DPI is scale 1, so 144 DPI gives 1.5.
  s = static_cast<float>(dpi) / 96.f;
  return dpi;
}

bool SurfaceWindow::SetPos(int x, int y, int w, int h, HWND insertAfter, UINT extraFlags) {
  if (!hwnd) return false;
  w = std::max(1, w);
  h = std::max(1, h);
  UINT flags = SWP_NOACTIVATE | extraFlags;
  // A null insertAfter means the Z order stays. HWND_TOP is also null, so it cannot be asked for
  // this way.
  if (!insertAfter) flags |= SWP_NOZORDER;
  BOOL ok = SetWindowPos(hwnd, insertAfter, x, y, w, h, flags);
  // Buffers are not touched here; the next Render resizes them. A move without a size change needs
  // no new frame.
  if (w != width || h != height) {
    width = w;
    height = h;
    dirty = true;
  }
  return ok != FALSE;
}

LRESULT CALLBACK SurfaceWindow::StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* self = static_cast<SurfaceWindow*>(cs->lpCreateParams);
    if (self) {
      self->hwnd = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  auto* self = reinterpret_cast<SurfaceWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages sent before WM_NCCREATE, or after Destroy has cleared the pointer, get default
  // handling.
  if (!self || self->hwnd != hwnd) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return self->WndProc(msg, wParam, lParam);
}

LRESULT SurfaceWindow::DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Validates the update region; without this pair Windows would keep sending WM_PAINT. The
      // drawing itself waits for Render.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      dirty = true;
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased, so nothing is painted under the frame.
      return 1;
    case WM_SHOWWINDOW:
      if (wParam) dirty = true;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_DPICHANGED:
      UpdateScale();
      dirty = true;
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void SurfaceWindow::ReleaseSurface() {
  // The target refers to a buffer of the backing, so it goes first.
  target.Reset();
  backing.reset();  // swap chain, then visual and composition target
  chainWidth = 0;
  chainHeight = 0;
  ReleaseDeviceResources();
}

// Gives up the backing without running its destructor, so its resources stay until the process
// ends. Unsuitable for a window that will be drawn again.
void SurfaceWindow::LeaveSurfaceToExit() {
  target.Reset();
  (void)backing.release();
}

// OnDestroy runs while the handle is still valid, and the buffers go before the window they are
// bound to. The handle and user data are cleared before DestroyWindow, so the messages it sends no
// longer reach this object. A repeated call still runs ReleaseDeviceResources, which must tolerate
// that.
void SurfaceWindow::Destroy() {
  if (hwnd) OnDestroy();
  ReleaseSurface();
  if (!hwnd) return;
  HWND h = hwnd;
  hwnd = nullptr;
  SetWindowLongPtrW(h, GWLP_USERDATA, 0);
  DestroyWindow(h);
}

bool SurfaceWindow::EnsureSwapChain() {
  Gfx& g = Gfx::Get();
  if (!g.IsReady() || !hwnd) return false;
  // Buffers made on an earlier device cannot be used with the new one, so they are dropped rather
  // than resized.
  if (g.generation != generation) {
    target.Reset();
    backing.reset();
    chainWidth = chainHeight = 0;
    generation = g.generation;
  }
  bool current = false;
  if (backing && chainWidth == width && chainHeight == height) {
    current = true;
  } else if (backing) {
    // A swap chain cannot resize while its buffers are referenced, so both the target and the
    // context's hold on it are let go first.
    target.Reset();
    g.context->SetTarget(nullptr);
    if (backing->Resize(width, height)) {
      chainWidth = width;
      chainHeight = height;
      current = true;
    } else {
      backing.reset();
      chainWidth = chainHeight = 0;
    }
  }
  // Reached with no backing at all: on first use, after a generation change, or when the resize
  // failed.
  if (!current) {
    backing = CreateBacking(hwnd, width, height);
    if (!backing) return false;
    if (backing->PresentsAgainAfterStart()) SetTimer(hwnd, kPresentAgainTimer, kPresentAgainMs[0], &PresentAgain);
    chainWidth = width;
    chainHeight = height;
    if (!backing->Attach(hwnd)) {
      backing.reset();
      chainWidth = chainHeight = 0;
      return false;
    }
  }
  // The target is kept between frames and remade only after the buffers changed.
  if (!target) {
    target = AdoptCom(backing->CreateTarget(g.context.Get()));
    if (!target) return false;
  }
  return true;
}

void SurfaceWindow::Render() {
  if (!dirty || !hwnd) return;
  // Cleared before Paint, so a Paint that sets it again gets another frame.
  dirty = false;
  if (!IsWindowVisible(hwnd)) {
    // A hidden window keeps its request and draws once it is visible.
    dirty = true;
    return;
  }
  if (!EnsureSwapChain()) return;
  Gfx& g = Gfx::Get();
  ID2D1DeviceContext* dc = g.context.Get();
  dc->SetTarget(target.Get());
  dc->BeginDraw();
  dc->SetTransform(D2D1::Matrix3x2F::Identity());
  dc->Clear(D2D1::ColorF(0, 0, 0, 0));
  Paint(dc);
  if (g_afterPaint) {
    // Paint may leave any transform behind; the hook starts from the identity.
    dc->SetTransform(D2D1::Matrix3x2F::Identity());
    g_afterPaint(*this, dc);
  }
  HRESULT hr = dc->EndDraw();
  dc->SetTarget(nullptr);
  // Device loss can show in EndDraw or in Present. After the first there is nothing worth
  // presenting, so Present is skipped.
  bool lost = hr == static_cast<HRESULT>(D2DERR_RECREATE_TARGET);
  if (!lost) {
    hr = PresentBacking(*backing, hwnd);
    lost = hr == static_cast<HRESULT>(DXGI_ERROR_DEVICE_REMOVED) ||
           hr == static_cast<HRESULT>(DXGI_ERROR_DEVICE_RESET);
  }
  if (lost) g.HandleDeviceLost();
}

void SetSurfaceAfterPaint(SurfaceAfterPaint fn) { g_afterPaint = fn; }

bool ReadPresentedPixels(const SurfaceWindow& w, PresentedImage& out) {
  // Reset first, so a window without a backing does not leave an earlier image in out.
  out = PresentedImage{};
  return w.backing && w.backing->ReadPresented(out);
}
