// Icons of applications, files, folders and custom images for every drawn
// window. The UI thread asks with a source and a size and gets at once what is
// there; anything missing is loaded on one background thread and handed back
// through PostToUi. The UI thread never waits for the shell, the file system
// or another process.
#pragma once
#include <windows.h>
#include <d2d1.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>


// What the loader produced for one request: premultiplied BGRA pixels, rows
// top-down (width * 4 bytes each), or else a window's icon handle (owned).
struct IconResult {
  std::vector<uint32_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  HICON icon = nullptr;
  IconResult() = default;
  IconResult(const IconResult&) = delete;
  IconResult& operator=(const IconResult&) = delete;
  ~IconResult();
};

// One queued load.
struct IconRequest {
  uint64_t id = 0;
  std::wstring source;
  int size = 0;          // the entry's bucket
  HWND window = nullptr; // for the window-icon fallback; may be null
};

class IconStore;

// The process's icon cache. Every member is for the UI thread.
class IconCache {
 public:
  // The process's cache state (made on first use).
  static IconStore& Instance();

  // Bitmap of source at about size pixels, or null; `loading` (when given) is
  // set while a load for it is queued. The bitmap is borrowed: it stays valid
  // until the cache next changes.
  static ID2D1Bitmap* Get(const std::wstring& source, int size, HWND window = nullptr,
                          bool* loading = nullptr);
  // The largest current bitmap of any bucket of source, or null.
  static ID2D1Bitmap* BestLoaded(const std::wstring& source);
  // Drops every bucket of source (it reloads on its next use).
  static void Invalidate(const std::wstring& source);
  // Drops entries idle longer than maxIdleSeconds and loads stuck over 30 s.
  static void Trim(double maxIdleSeconds);
  // Releases everything and stops the loader (waits up to one second).
  static void Shutdown();

  // The size buckets: 32, 64, 128, 256.
  static int Bucket(int size);
};

// What the cache needs from the rest of the process. Empty members take the
// process's real ones; tests inject a clock, a graphics stand-in and a loader.
struct IconHooks {
  std::function<double()> now;                // NowSeconds
  std::function<bool()> graphicsReady;        // the graphics context exists
  std::function<unsigned()> generation;       // the graphics generation
  // Makes a device bitmap (new reference) from a result; null on failure.
  std::function<ID2D1Bitmap*(const IconResult&)> makeBitmap;
  std::function<void()> markDirty;            // every surface repaints
  // Hands a request to the loader; default: the store's own loader thread.
  std::function<void(IconRequest)> queue;
  // How the loader thread reaches the UI thread; default: PostToUi.
  std::function<void(std::function<void()>)> post;
};

// The cache's state; IconCache's static members use the process's one.
class IconStore {
 public:
  struct Entry {
    std::wstring source;
    int bucket = 0;
    Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;  // null while nothing is loaded
    unsigned generation = 0;
    double lastUse = 0;
    bool windowTried = false;
    bool loading = false;
    uint64_t requestId = 0;
    double requestTime = 0;
  };

  explicit IconStore(IconHooks hooks = {});
  ~IconStore();
  IconStore(const IconStore&) = delete;
  IconStore& operator=(const IconStore&) = delete;

  static IconStore& Instance();

  ID2D1Bitmap* Get(const std::wstring& source, int size, HWND window, bool* loading);
  ID2D1Bitmap* BestLoaded(const std::wstring& source);
  void Invalidate(const std::wstring& source);
  void Trim(double maxIdleSeconds);
  void Shutdown();
  // A load finished: installs it in the entry that asked for it, if that entry
  // still waits for exactly this request.
  void Deliver(uint64_t requestId, const std::shared_ptr<IconResult>& result, bool windowTried);

  const std::vector<Entry>& Entries() const { return entries_; }
  uint64_t LastRequestId() const { return nextRequestId_; }

  struct Loader;  // the loader thread's shared state

 private:
  void Request(Entry& e, HWND window);
  void Release(Entry& e);

  IconHooks hooks_;
  std::vector<Entry> entries_;
  uint64_t nextRequestId_ = 0;  // never reset, so late deliveries never match
  Loader* loader_ = nullptr;
};

// The loader's work, usable from any thread.

// Placement of a W x H picture scaled into an S x S square (S at least 16).
struct IconFit {
  int side, width, height, x, y;
};
IconFit FitInSquare(uint32_t w, uint32_t h, int size);
// Makes 32-bit pixels premultiplied and sets alpha: images without any alpha
// become opaque; straight alpha is premultiplied; premultiplied stays.
void FixIconAlpha(std::vector<uint32_t>& pixels);
// A result the shell gives when it has nothing: at most 1x1 or all transparent.
bool IsBlankIcon(const std::vector<uint32_t>& pixels, uint32_t w, uint32_t h);
// A PNG file scaled into a size x size square; false when it cannot be read.
bool LoadPngIcon(const std::wstring& path, int size, IconResult& out);
// The shell's icon of a path or parsing name (image factory, else the system
// image list); false when neither gives a real image.
bool LoadShellIcon(const std::wstring& source, int size, IconResult& out);
// Pixels of an icon handle (premultiplied); false when it cannot be read.
bool IconPixels(HICON icon, IconResult& out);
// The full load of one request; windowTried tells whether the window's icon
// was asked for. Runs on the loader thread (COM initialised).
std::shared_ptr<IconResult> LoadIconRequest(const IconRequest& req, bool& windowTried);

// The device bitmap of a result on a render target (the UI thread's graphics
// context in the program); null on failure. New reference.
ID2D1Bitmap* IconBitmapFromResult(ID2D1RenderTarget* target, const IconResult& result);
// The render target the process's cache makes its bitmaps on.
ID2D1RenderTarget* IconRenderTarget();
