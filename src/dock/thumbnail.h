// Live pictures of other windows inside ours (dock items, the preview, the
// genie, mission control), all through one seam: register a source window into
// one of our windows, ask its size, place it, unregister it.
//
// Three implementations: DWM's thumbnails; a software stand-in for where DWM
// thumbnails are missing (Wine answers E_NOTIMPL), which copies the source
// window's pixels with GetWindowDC + BitBlt while it is visible and draws them
// into the destination surface after its Paint; and a recording fake for
// tests (thumbnail_fake.h). The process's own choice is made once, from
// DWM's first answer: the stand-in only where DWM answers "not implemented";
// any other refusal is the caller's to handle (an icon, a grey card or a
// window left out).
//
// The size query goes to DWM only for a handle that DWM itself registered and
// that is still registered: Wine's DwmQueryThumbnailSourceSize ends the
// process whatever it is given.
#pragma once
#include <windows.h>
#include <dwmapi.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class SurfaceWindow;
struct ID2D1DeviceContext;

class ThumbnailApi {
 public:
  virtual ~ThumbnailApi() = default;
  // A thumbnail of source shown in destination; *out is null on failure.
  virtual HRESULT Register(HWND destination, HWND source, HTHUMBNAIL* out) = 0;
  // The source's size; E_INVALIDARG for a handle that is not registered.
  virtual HRESULT QuerySourceSize(HTHUMBNAIL thumb, SIZE* size) = 0;
  virtual HRESULT UpdateProperties(HTHUMBNAIL thumb, const DWM_THUMBNAIL_PROPERTIES& props) = 0;
  virtual HRESULT Unregister(HTHUMBNAIL thumb) = 0;
};

// The process's thumbnails (DWM tried first, else the stand-in), or the one a
// test installed. UI thread only.
ThumbnailApi& Thumbnails();
// Tests: every call goes to api until it is called again with null.
void SetThumbnailsForTest(ThumbnailApi* api);

// Helpers over Thumbnails() for the common calls.
// Null on failure.
HTHUMBNAIL RegisterThumbnail(HWND destination, HWND source);
// Harmless for null; sets thumb to null.
void UnregisterThumbnail(HTHUMBNAIL& thumb);
// False (and size untouched) without a registered thumbnail.
bool ThumbnailSourceSize(HTHUMBNAIL thumb, SIZE& size);
// Destination, opacity and visibility, the whole window as source
// (DWM_TNP_RECTDESTINATION | OPACITY | VISIBLE | SOURCECLIENTAREAONLY).
HRESULT PlaceThumbnail(HTHUMBNAIL thumb, const RECT& destination, BYTE opacity, bool visible);

// Copies `from` (in the device context's own coordinates) into w x h opaque
// 32-bit pixels, top row first, stretched with halftone where w x h is not
// the size of `from`; pixels is untouched on failure. rop: SRCCOPY, with
// CAPTUREBLT for the screen where layered windows must show.
bool CopyDcPixels(HDC source, const RECT& from, int w, int h, DWORD rop, std::vector<uint32_t>& pixels);

// The process's choice between DWM and the stand-in, decided by DWM's first
// answer and kept for the life of the process: E_NOTIMPL (thumbnails missing,
// as under Wine) sends every registration to the stand-in; anything else
// means DWM is there, and its later refusals go back to the caller as they
// are. Handles are its own numbers, so that a size query can only reach DWM
// with a thumbnail DWM registered and still holds.
class ChoosingThumbnails : public ThumbnailApi {
 public:
  enum class Choice { Undecided, Dwm, Soft };
  ChoosingThumbnails(ThumbnailApi& dwm, ThumbnailApi& soft);
  HRESULT Register(HWND destination, HWND source, HTHUMBNAIL* out) override;
  HRESULT QuerySourceSize(HTHUMBNAIL thumb, SIZE* size) override;
  HRESULT UpdateProperties(HTHUMBNAIL thumb, const DWM_THUMBNAIL_PROPERTIES& props) override;
  HRESULT Unregister(HTHUMBNAIL thumb) override;
  Choice choice() const { return choice_; }

 private:
  struct Handle {
    bool soft;
    HTHUMBNAIL real;
  };
  ThumbnailApi& Backend(bool soft) { return soft ? soft_ : dwm_; }
  ThumbnailApi& dwm_;
  ThumbnailApi& soft_;
  Choice choice_ = Choice::Undecided;
  std::map<uintptr_t, Handle> handles_;
  uintptr_t next_ = 1;
};

// DWM's thumbnails, entry points loaded at run time.
class DwmThumbnails : public ThumbnailApi {
 public:
  DwmThumbnails();
  HRESULT Register(HWND destination, HWND source, HTHUMBNAIL* out) override;
  HRESULT QuerySourceSize(HTHUMBNAIL thumb, SIZE* size) override;
  HRESULT UpdateProperties(HTHUMBNAIL thumb, const DWM_THUMBNAIL_PROPERTIES& props) override;
  HRESULT Unregister(HTHUMBNAIL thumb) override;

 private:
  using RegisterFn = HRESULT(WINAPI*)(HWND, HWND, PHTHUMBNAIL);
  using QueryFn = HRESULT(WINAPI*)(HTHUMBNAIL, PSIZE);
  using UpdateFn = HRESULT(WINAPI*)(HTHUMBNAIL, const DWM_THUMBNAIL_PROPERTIES*);
  using UnregisterFn = HRESULT(WINAPI*)(HTHUMBNAIL);
  RegisterFn register_ = nullptr;
  QueryFn query_ = nullptr;
  UpdateFn update_ = nullptr;
  UnregisterFn unregister_ = nullptr;
};

// The software stand-in. A destination must be one of our surfaces (the
// picture is drawn by its Render, after Paint); any other window is refused
// with E_NOTIMPL, as DWM's absence would be.
class SoftThumbnails : public ThumbnailApi {
 public:
  SoftThumbnails();
  ~SoftThumbnails() override;
  HRESULT Register(HWND destination, HWND source, HTHUMBNAIL* out) override;
  HRESULT QuerySourceSize(HTHUMBNAIL thumb, SIZE* size) override;
  HRESULT UpdateProperties(HTHUMBNAIL thumb, const DWM_THUMBNAIL_PROPERTIES& props) override;
  HRESULT Unregister(HTHUMBNAIL thumb) override;

  // Draws every visible thumbnail of that surface (called after its Paint).
  void DrawInto(SurfaceWindow& surface, ID2D1DeviceContext* dc);
  // Marks dirty every destination whose source is visible, so that its
  // picture follows the source (the refresh timer calls it every 250 ms).
  void RefreshVisible();
  // Tests: how many times a source's pixels were copied.
  int CaptureCount() const;
  // Tests: the clock used for the 250 ms limit (NowSeconds when empty).
  void SetClockForTest(double (*clock)());

  struct State;

 private:
  std::unique_ptr<State> st_;
};

// The process's software stand-in (it also draws through the surface hook).
SoftThumbnails& SoftThumbnailInstance();
