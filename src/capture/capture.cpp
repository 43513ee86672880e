/*
 * Captures a screen area, turns it into PNG files and clipboard bitmaps, and reports back through
 * a callback. Screenshot hands a ShotRequest to a worker thread; there TakeShot gets an Image by
 * cropping a frozen picture or by a live Grab, saves it under a free name, copies it to the
 * clipboard and returns a ShotOutcome that is handed to PostToUi. Image pixels are 32-bit, top row
 * first, with no padding between rows. PNG encoding goes through WIC, so the calling thread needs
 * COM initialised first.
 */
#include "capture/capture.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <utility>

#include "base/util.h"

using Microsoft::WRL::ComPtr;

namespace Capture {

// Starts with Release, so one Dib can be created again. A false return may leave some of the
// handles set; Release copes with any subset of them.
bool Dib::Create(int32_t w, int32_t h, bool topDown) {
  Release();
  width = w;
  height = h;
  screen = std::make_unique<WindowDc>(nullptr);
  if (!*screen) return false;
  memory.reset(CreateCompatibleDC(screen->get()));
  if (!memory) return false;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height makes row 0 of bits the top of the picture, the order Image uses; a positive
  // one stores the bottom row first.
  bi.bmiHeader.biHeight = topDown ? -h : h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* b = nullptr;
  section.reset(CreateDIBSection(screen->get(), &bi, DIB_RGB_COLORS, &b, nullptr, 0));
  if (!section || !b) return false;
  bits = b;
  // The bitmap that came with the DC is kept because Release must select it back.
  previous = SelectObject(memory.get(), section.get());
  return true;
}

bool Dib::Grab(const RECT& rect, bool withCursor) {
  if (!section || !bits || !memory || !screen) return false;
  if (!BitBlt(memory.get(), 0, 0, width, height, screen->get(), rect.left, rect.top,
              SRCCOPY | CAPTUREBLT))
    return false;
  if (withCursor) {
    CURSORINFO ci{};
    ci.cbSize = sizeof(ci);
    ICONINFO ii{};
    if (GetCursorInfo(&ci) && (ci.flags & CURSOR_SHOWING) && ci.hCursor &&
        GetIconInfo(ci.hCursor, &ii)) {
      // GetIconInfo makes new bitmaps that the caller has to delete, once per call. hbmColor is
      // null for a monochrome cursor.
      UniqueBitmap mask(ii.hbmMask), colour(ii.hbmColor);
      // ptScreenPos is where the hotspot lies, not the image's corner. With the pointer at x 500,
      // a hotspot of 4 and rect.left 100, drawing starts at 396 in the bitmap.
      DrawIconEx(memory.get(), ci.ptScreenPos.x - static_cast<int>(ii.xHotspot) - rect.left,
                 ci.ptScreenPos.y - static_cast<int>(ii.yHotspot) - rect.top, ci.hCursor, 0, 0,
                 0, nullptr, DI_NORMAL);
    }
  }
  // GDI may queue drawing calls; without the flush, code reading bits directly could see the
  // picture before the blit or the cursor is in it.
  GdiFlush();
  return true;
}

void Dib::Release() {
  // A bitmap can't be deleted while selected into a DC, so the old one goes back first, and the
  // section is freed before the DCs.
  if (memory && previous) SelectObject(memory.get(), previous);
  previous = nullptr;
  bits = nullptr;
  section.reset();
  memory.reset();
  screen.reset();
}

bool Grab(const RECT& rect, bool withCursor, Image& image) {
  const int64_t w = static_cast<int64_t>(rect.right) - rect.left;
  const int64_t h = static_cast<int64_t>(rect.bottom) - rect.top;
  // The differences are taken in 64 bits so extreme coordinates can't wrap. The cap of 32767 per
  // side keeps width * height * 4 below 2^32, which fits the 32-bit sizes EncodePng passes to WIC.
  if (w < 1 || h < 1 || w > 0x7FFF || h > 0x7FFF) return false;
  Dib dib;
  bool ok = false;
  if (dib.Create(static_cast<int32_t>(w), static_cast<int32_t>(h), true) && dib.Grab(rect, withCursor)) {
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint32_t> px(count);
    std::memcpy(px.data(), dib.bits, count * 4);
    // GDI gives the fourth byte no meaning, and PNG would read it as alpha. Forcing it makes each
    // pixel opaque: 0x00123456 becomes 0xFF123456.
    for (uint32_t& p : px) p |= 0xFF000000u;
    image.width = static_cast<int32_t>(w);
    image.height = static_cast<int32_t>(h);
    image.pixels = std::move(px);
    ok = true;
  }
  dib.Release();
  return ok;
}

// Builds the PNG in a memory stream and copies it out at the end, so bytes is left as it was on
// failure.
bool EncodePng(const Image& image, std::vector<uint8_t>& bytes) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    return false;
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(factory.GetAddressOf()))))
    return false;
  const UINT stride = static_cast<UINT>(image.width) * 4u;
  const UINT size = static_cast<UINT>(image.pixels.size() * 4);
  ComPtr<IWICBitmap> bitmap;
  if (FAILED(factory->CreateBitmapFromMemory(
          static_cast<UINT>(image.width), static_cast<UINT>(image.height),
          GUID_WICPixelFormat32bppBGRA, stride, size,
          reinterpret_cast<BYTE*>(const_cast<uint32_t*>(image.pixels.data())), &bitmap)))
    return false;
  ComPtr<IStream> memory;
  // TRUE ties the memory block to the stream: it is freed with the last reference, so global below
  // must not be freed by hand.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &memory))) return false;
  ComPtr<IWICBitmapEncoder> encoder;
  if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
      FAILED(encoder->Initialize(memory.Get(), WICBitmapEncoderNoCache)))
    return false;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> props;
  if (FAILED(encoder->CreateNewFrame(&frame, &props)) || FAILED(frame->Initialize(props.Get())))
    return false;
  if (FAILED(frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height))))
    return false;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  if (FAILED(frame->SetPixelFormat(&format))) return false;
  if (FAILED(frame->WriteSource(bitmap.Get(), nullptr))) return false;
  // The frame has to be committed before the encoder; only then is the PNG in the stream complete.
  if (FAILED(frame->Commit()) || FAILED(encoder->Commit())) return false;
  STATSTG stat{};
  HGLOBAL global = nullptr;
  // The length comes from the stream's Stat, since the global block behind it can be larger than
  // what was written.
  if (FAILED(memory->Stat(&stat, STATFLAG_NONAME)) || FAILED(GetHGlobalFromStream(memory.Get(), &global)) ||
      stat.cbSize.QuadPart == 0 || stat.cbSize.QuadPart > 0x7FFFFFFF)
    return false;
  const void* data = GlobalLock(global);
  if (!data) return false;
  const uint8_t* first = static_cast<const uint8_t*>(data);
  bytes.assign(first, first + static_cast<size_t>(stat.cbSize.QuadPart));
  GlobalUnlock(global);
  return true;
}

namespace {

bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile takes a 32-bit count, so data goes in pieces of at most 16 MiB: 40 MiB is written
    // as 16, 16 and 8. Zero bytes written counts as failure, or the loop might never end.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    DWORD wrote = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
    done += wrote;
  }
  return true;
}

// Creates folder\stem+ext (or the first free " (n)" name) with CREATE_NEW and
// keeps it open, shared with no one, so nothing else reads or takes it while
// it is written. Empty when no name can be made.
std::wstring ReserveOpen(const std::wstring& folder, const std::wstring& stem, const std::wstring& ext,
                         DWORD access, UniqueHandle& file) {
  if (folder.empty() || stem.empty()) return {};
  for (int n = 1; n <= 999; ++n) {
    std::wstring path = ReservedCandidate(folder, stem, ext, n);
    // CREATE_NEW tests and creates in one step, so two callers can't both get the same name.
    file.reset(CreateFileW(path.c_str(), access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return path;
    const DWORD err = GetLastError();
    // Only a taken name moves on to the next; anything else (no folder, no
    // right to write) fails the same way for every name.
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

}  // namespace

// Encodes before opening the file, so a picture that can't be encoded leaves an existing file
// alone; otherwise CREATE_ALWAYS replaces it.
bool SavePng(const Image& image, const std::wstring& path) {
  std::vector<uint8_t> bytes;
  if (!EncodePng(image, bytes)) return false;
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
  return file && WriteAll(file.get(), bytes);
}

std::wstring SavePngAsNew(const Image& image, const std::wstring& folder, const std::wstring& stem) {
  std::vector<uint8_t> bytes;
  if (!EncodePng(image, bytes)) return {};
  UniqueHandle file;
  // DELETE access is needed so that the file can be marked for deletion through this same handle
  // if writing fails.
  const std::wstring path = ReserveOpen(folder, stem, L".png", GENERIC_WRITE | DELETE, file);
  if (path.empty()) return {};
  if (WriteAll(file.get(), bytes)) return path;
  // A broken picture would keep the name taken: it goes while still ours.
  FILE_DISPOSITION_INFO gone{};
  gone.DeleteFile = TRUE;
  const bool marked = SetFileInformationByHandle(file.get(), FileDispositionInfo, &gone, sizeof(gone));
  // A marked file disappears when its handle closes. The close also has to come before
  // DeleteFileW, because the handle shares the file with no one.
  file.reset();
  if (!marked) DeleteFileW(path.c_str());
  return {};
}

std::vector<uint8_t> ClipboardDib(const Image& image) {
  // DibBlock gets a bare pointer and can't check its length, so the pixel count is matched to the
  // dimensions here.
  if (image.pixels.empty() || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    return {};
  return DibBlock(image.pixels.data(), image.width, image.height, false);
}

// Returns a packed DIB: the header followed directly by the rows. A 2 x 2 picture takes 40 + 16 =
// 56 bytes. withSize fills biSizeImage, which may stay 0 for BI_RGB.
std::vector<uint8_t> DibBlock(const uint32_t* pixels, int32_t width, int32_t height, bool withSize) {
  if (!pixels || width <= 0 || height <= 0) return {};
  const uint64_t row = static_cast<uint64_t>(width) * 4;
  const uint64_t bytes = row * static_cast<uint64_t>(height);  // at most 2^33 * 2^31: no wrap
  // Keeps header and pixels together within 32 bits.
  if (bytes > 0xFFFFFFFFull - sizeof(BITMAPINFOHEADER)) return {};
  std::vector<uint8_t> out(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(bytes));
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  if (withSize) h.biSizeImage = static_cast<DWORD>(bytes);
  std::memcpy(out.data(), &h, sizeof(h));
  uint8_t* dst = out.data() + sizeof(h);
  // The positive biHeight means bottom-up rows, so the last source row is copied first.
  for (int32_t y = height - 1; y >= 0; --y) {
    std::memcpy(dst, pixels + static_cast<size_t>(y) * static_cast<size_t>(width), static_cast<size_t>(row));
    dst += row;
  }
  return out;
}

bool SetClipboardDib(HWND owner, const std::vector<uint8_t>& dib) {
  if (dib.empty()) return false;
  // The clipboard requires a movable block. It stays ours, and is freed on return, unless
  // SetClipboardData accepts it.
  UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, dib.size()));
  if (!block) return false;
  void* p = GlobalLock(block.get());
  if (!p) return false;
  std::memcpy(p, dib.data(), dib.size());
  GlobalUnlock(block.get());
  for (int attempt = 0; attempt < 10; ++attempt) {
    // Opening fails while another window holds the clipboard, so it is tried ten times with 40 ms
    // after each refusal, about 400 ms in all.
    if (!OpenClipboard(owner)) {
      Sleep(40);
      continue;
    }
    EmptyClipboard();
    HANDLE set = SetClipboardData(CF_DIB, block.get());
    CloseClipboard();
    if (set) {
      block.release();  // the clipboard owns it now
      return true;
    }
  }
  return false;
}

void CopyToClipboard(const Image& image) {
  std::vector<uint8_t> dib = ClipboardDib(image);
  if (dib.empty()) return;
  // With no owner window EmptyClipboard leaves the clipboard ownerless and
  // Windows then refuses SetClipboardData: the notch's main window owns it.
  HWND owner = NotchMainWindow();
  if (owner && !IsWindow(owner)) owner = nullptr;
  SetClipboardDib(owner, dib);
}

// Cuts rect, in screen coordinates, out of a picture of the monitor, clipping what lies outside.
// With monitor.left 1920 and rect from 1900 to 2020, columns 0 to 99 are kept. No overlap returns
// false and leaves out unchanged.
bool CropFrozen(const Image& frozen, const RECT& monitor, const RECT& rect, Image& out) {
  if (frozen.width <= 0 || frozen.height <= 0 ||
      frozen.pixels.size() != static_cast<size_t>(frozen.width) * static_cast<size_t>(frozen.height))
    return false;
  const int64_t l = std::max<int64_t>(0, static_cast<int64_t>(rect.left) - monitor.left);
  const int64_t t = std::max<int64_t>(0, static_cast<int64_t>(rect.top) - monitor.top);
  const int64_t r = std::min<int64_t>(frozen.width, static_cast<int64_t>(rect.right) - monitor.left);
  const int64_t b = std::min<int64_t>(frozen.height, static_cast<int64_t>(rect.bottom) - monitor.top);
  if (r <= l || b <= t) return false;
  Image img;
  img.width = static_cast<int32_t>(r - l);
  img.height = static_cast<int32_t>(b - t);
  img.pixels.resize(static_cast<size_t>(img.width) * img.height);
  for (int32_t y = 0; y < img.height; ++y) {
    const uint32_t* src = frozen.pixels.data() + static_cast<size_t>(t + y) * frozen.width + l;
    std::memcpy(img.pixels.data() + static_cast<size_t>(y) * img.width, src,
                static_cast<size_t>(img.width) * 4);
  }
  out = std::move(img);
  return true;
}

namespace {

// Empty on failure rather than just the tail, so callers can tell that there is no folder.
std::wstring FolderPath(int csidl, const wchar_t* tail) {
  wchar_t buf[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf)) || !buf[0])
    return {};
  return std::wstring(buf) + tail;
}

}  // namespace

std::wstring RecordingsFolder() { return FolderPath(CSIDL_MYVIDEO, L"\\Capturas"); }

// Builds the nth name to try without touching the disk: n = 1 gives the plain stem, n = 2 adds "
// (2)".
std::wstring ReservedCandidate(const std::wstring& folder, const std::wstring& stem,
                               const std::wstring& ext, int n) {
  std::wstring path = folder;
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  path += stem;
  if (n > 1) path += L" (" + std::to_wstring(n) + L")";
  path += ext;
  return path;
}

std::wstring ReserveName(const std::wstring& folder, const std::wstring& stem,
                         const std::wstring& ext) {
  // The handle closes on return, leaving an empty file that holds the name for the caller to fill.
  UniqueHandle file;
  return ReserveOpen(folder, stem, ext, GENERIC_WRITE, file);
}

// The time has no colons, which file names can't contain: 9:07:02 becomes 090702. Two shots in the
// same second share a stem, and ReserveOpen numbers the second.
std::wstring ShotStem(const SYSTEMTIME& t) {
  wchar_t buf[64];
  swprintf(buf, sizeof(buf) / sizeof(buf[0]), L"Captura de \u00e1rea %04d-%02d-%02d %02d%02d%02d",
           t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return buf;
}

namespace {

// Owns all that the worker needs, since the caller's rectangles may be gone by the time it runs;
// the shared pointer keeps the frozen picture alive.
struct ShotRequest {
  RECT rect{};
  ShotCallback callback;
  std::shared_ptr<const Image> frozen;
  RECT monitor{};
};

std::atomic<bool> g_failThreads{false};

}  // namespace

// Blocks while it works, so it belongs off the UI thread. On failure path stays empty and message
// says which step failed.
ShotOutcome TakeShot(const RECT& rect, const Image* frozen, const RECT& monitor, const std::wstring& folder) {
  ShotOutcome res;
  Image image;
  if (frozen && frozen->width > 0) {
    if (!CropFrozen(*frozen, monitor, rect, image)) {
      res.message = L"No se pudo capturar la pantalla";
      return res;
    }
  } else {
    // Gives the picker time to leave the screen before the live grab.
    Sleep(220);
    if (!Grab(rect, false, image)) {
      res.message = L"No se pudo capturar la pantalla";
      return res;
    }
  }
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Without a folder there is nowhere to save: a bare name would land in
  // whatever the current folder is.
  std::wstring path;
  if (!folder.empty()) {
    // An existing folder makes this call fail, which is harmless; if the folder really can't be
    // made, the save below fails and reports it.
    CreateDirectoryW(folder.c_str(), nullptr);
    path = SavePngAsNew(image, folder, ShotStem(now));
  }
  if (path.empty()) {
    res.message = L"No se pudo guardar la captura";
    return res;
  }
  CopyToClipboard(image);
  res.thumbnail = LoadFile(path, 96);
  wchar_t msg[96];
  swprintf(msg, sizeof(msg) / sizeof(msg[0]), L"Captura de %d \u00d7 %d copiada al portapapeles",
           image.width, image.height);
  res.message = msg;
  res.path = std::move(path);
  return res;
}

void FailShotThreadsForTest(bool fail) { g_failThreads = fail; }

namespace {

DWORD WINAPI ShotThread(void* param) {
  // Takes over the request that Screenshot released, so it is freed on every way out.
  std::unique_ptr<ShotRequest> req(static_cast<ShotRequest*>(param));
  const HRESULT co = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ShotOutcome res = TakeShot(req->rect, req->frozen.get(), req->monitor, ScreenshotsFolder());
  req->frozen.reset();
  // Only a successful CoInitializeEx, S_FALSE included, must be balanced. The WIC objects are
  // local to EncodePng and already gone here.
  if (SUCCEEDED(co)) CoUninitialize();
  PostToUi([cb = req->callback, res = std::move(res)]() {
    if (cb) cb(res.path, res.thumbnail, res.message);
  });
  return 0;
}

}  // namespace

void Screenshot(const RECT& rect, ShotCallback callback, std::shared_ptr<const Image> frozen,
                const RECT& monitor) {
  auto req = std::make_unique<ShotRequest>();
  req->rect = rect;
  req->callback = callback;
  req->frozen = std::move(frozen);
  req->monitor = monitor;
  // Ownership moves only after the thread exists, so a failed start still frees the request.
  // Closing the thread handle on return doesn't stop the thread.
  UniqueHandle thread(g_failThreads ? nullptr : CreateThread(nullptr, 0, &ShotThread, req.get(), 0, nullptr));
  if (!thread) {
    // Here the callback runs directly, before Screenshot returns, and not through PostToUi.
    if (callback) callback(std::wstring(), nullptr, L"No se pudo iniciar la captura");
    return;
  }
  // The thread may have freed the request already; release only forgets the pointer and doesn't
  // touch the object.
  req.release();  // the thread owns it now
}

}  // namespace Capture

std::wstring ScreenshotsFolder() { return Capture::FolderPath(CSIDL_MYPICTURES, L"\\Screenshots"); }
