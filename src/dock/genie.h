// The genie and scale effects for minimizing windows into the dock and
// restoring them from it.
//
// Two ways of drawing: live thumbnails of the window in the borderless
// "Quorvane.Genie" window (one for the scale effect, one per strip for the
// genie), or a snapshot of the window's pixels taken just before it
// minimized, drawn in strips by a surface ("Quorvane.GenieSurface"). The
// snapshot serves the genie effect only. UI thread only.
#pragma once
#include <windows.h>
#include <dwmapi.h>

#include <functional>
#include <memory>
#include <vector>

#include "gfx/surface.h"

// One horizontal strip of the image on its way (screen pixels), with the part
// of the source it shows (fractions of the image height).
struct GenieStrip {
  float top = 0, bottom = 0, left = 0, right = 0;
  float topFraction = 0, bottomFraction = 0;
};

// The strips at progress p (0 = the window's place, 1 = the icon's) for a
// window at from going into an icon at to.
void GenieStrips(float p, int n, const RECT& from, const RECT& to, std::vector<GenieStrip>& out);
// Strip counts for a window of that height: with thumbnails and with a snapshot.
int GenieThumbnailStrips(int height);
int GenieSnapshotStrips(int height);

// What one strip's thumbnail shows, relative to the genie window's origin.
struct GenieStripFrame {
  RECT destination{};
  RECT source{};
  bool visible = false;
};
// Thumbnail frames for the strips (source size W x H of the window).
void GenieStripFrames(const std::vector<GenieStrip>& strips, float originX, float originY,
                      SIZE source, std::vector<GenieStripFrame>& out);

// One frame of the scale effect.
struct GenieScaleFrame {
  RECT destination{};
  BYTE opacity = 255;
};
GenieScaleFrame ScaleFrameAt(float p, const RECT& from, const RECT& to, POINT origin);

// A window's restored rectangle from its placement: the normal position moved
// from work-area to screen coordinates (not for tool windows), the work area
// when it restores to maximized. False when not larger than 7 x 7.
bool RestoredRectFromPlacement(const WINDOWPLACEMENT& wp, bool toolWindow, const RECT& monitor,
                               const RECT& work, RECT& out);
bool GetRestoredRect(HWND window, RECT* out);

class GenieSurface : public SurfaceWindow {
 public:
  ~GenieSurface() override;
  void Paint(ID2D1DeviceContext* dc) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void ReleaseDeviceResources() override;
  void SetBitmap(ID2D1Bitmap* b);  // holds a reference; null releases

  Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
  std::vector<GenieStrip> strips;
  float originX = 0, originY = 0;
  bool hidden = false;
};

struct GenieSnapshot {
  HWND window = nullptr;
  Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
  int generation = 0;
  RECT rect{};
  double time = 0;
};

class Genie {
 public:
  Genie();
  ~Genie();
  Genie(const Genie&) = delete;
  Genie& operator=(const Genie&) = delete;

  // The genie window and the surface; returns whether the genie window exists.
  bool Create();
  // Stop, every snapshot released, the surface and the window destroyed.
  void Destroy();

  // Starts an effect (0 genie, 1 scale, 2 none): minimizing true plays from
  // the window into the icon, false (a restore) from the icon back out.
  // onDone runs once, posted, when the effect ends; at once when nothing can
  // be played. capture: the window's rectangle on screen for a snapshot of a
  // minimize, or null.
  void Play(HWND target, const RECT& from, const RECT& to, bool minimizing, int effect,
            double seconds, std::function<void()> onDone, const RECT* capture);
  // One frame of the main loop.
  void Tick(double now);
  void Stop();
  // Takes a snapshot of the window's pixels on screen; a live thumbnail keeps
  // showing the window meanwhile.
  bool Capture(HWND target, const RECT& windowRect, const RECT& captureRect);
  GenieSnapshot* FindSnapshot(HWND window);
  void DropSnapshot(HWND window);
  void ApplyFrame(float p);

  bool IsBusy() const { return running_; }
  bool IsBusyWith(HWND window) const { return running_ && window && target_ == window; }

  // State read by tests.
  bool UsingSnapshot() const { return usingSnapshot_; }
  size_t ThumbnailCount() const { return thumbnails_.size(); }
  size_t SnapshotCount() const { return snapshots_.size(); }
  double Duration() const { return duration_; }
  int TailFrames() const { return tailFrames_; }
  HWND Window() const { return window_; }
  GenieSurface* Surface() const { return surface_.get(); }
  const RECT& Area() const { return area_; }
  const RECT& From() const { return from_; }

  // Tests: the clock of Play (NowSeconds when empty) and how the completion
  // is posted (PostToUi when empty).
  std::function<double()> clockForTest;
  std::function<void(std::function<void()>)> postForTest;

 private:
  double Now() const;
  void Post(std::function<void()> fn);
  void DropThumbnails();
  void ReleaseSnapshot(GenieSnapshot& s);

  HWND window_ = nullptr;
  std::unique_ptr<GenieSurface> surface_;
  std::vector<GenieSnapshot> snapshots_;
  bool usingSnapshot_ = false;
  HWND target_ = nullptr;
  std::vector<HTHUMBNAIL> thumbnails_;
  std::vector<RECT> lastDest_;
  std::vector<int> lastVisible_;
  bool sourcesSet_ = false;
  RECT from_{}, to_{}, area_{};
  bool restoring_ = false;
  int effect_ = 0;
  bool running_ = false;
  double start_ = 0;
  double duration_ = 0.5;
  int tailFrames_ = 0;
  int tickCount_ = 0;
  SIZE sourceSize_{};
  std::function<void()> onDone_;
  std::vector<GenieStrip> strips_;
  std::vector<GenieStripFrame> frames_;
};
