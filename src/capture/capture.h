// Still capture: grabbing a rectangle of the virtual screen, writing images as
// PNG files, copying them to the clipboard, the folders captures land in, and
// the area screenshot's worker.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/owners.h"
#include "gfx/toast_image.h"

namespace Capture {

// One grabbed picture. Rows run top to bottom, packed (stride width * 4);
// each pixel holds the bytes B, G, R, A in that order and A is always 255.
// An image whose width is 0 or less counts as no image.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

// The GDI objects of a grab: the screen's DC, a memory DC compatible with it
// and a 32-bit DIB section selected into it. Whoever creates the section
// picks its row order (Grab makes it top-down, the recorder bottom-up).
struct Dib {
  int32_t width = 0;
  int32_t height = 0;
  std::unique_ptr<WindowDc> screen;  // GetDC of the whole screen
  UniqueMemoryDc memory;
  UniqueBitmap section;
  HGDIOBJ previous = nullptr;  // selected in memory before the section
  void* bits = nullptr;

  // Creates the screen and memory DCs and a DIB section of width x height,
  // top-down when topDown, and selects it. False when any step fails (what
  // was made is kept for Release).
  bool Create(int32_t w, int32_t h, bool topDown);
  // Copies the screen rectangle (left, top) into the section, the cursor
  // drawn over it when withCursor. False without a section or on a failed copy.
  bool Grab(const RECT& rect, bool withCursor);
  // Undoes Create; safe to call more than once.
  void Release();

  Dib() = default;
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;
  ~Dib() { Release(); }
};

// Grabs the screen rectangle into image (size and pixels replaced). False when
// the rectangle is empty or any GDI step fails; the image is then unchanged.
bool Grab(const RECT& rect, bool withCursor, Image& image);

// The image as the bytes of a 32-bit BGRA PNG file. False (bytes untouched)
// for an empty image or a failed encoding. The thread must have initialised COM.
bool EncodePng(const Image& image, std::vector<uint8_t>& bytes);

// Writes the image as a 32-bit BGRA PNG file, creating or replacing it. True
// only when every step succeeded. The thread must have initialised COM.
bool SavePng(const Image& image, const std::wstring& path);

// Saves the image under a name no file had: folder + "\" + stem + ".png", else
// the first free " (n)" name (as ReserveName). The file is encoded first and
// written while held open with no sharing, so no other program opens it half
// written, and one that fails to be written is deleted. Its path, empty on
// any failure. The thread must have initialised COM.
std::wstring SavePngAsNew(const Image& image, const std::wstring& folder, const std::wstring& stem);

// Puts the image on the clipboard as CF_DIB. An empty image does nothing.
void CopyToClipboard(const Image& image);

// The CF_DIB block of an image: a 40-byte BITMAPINFOHEADER with a positive
// height (rows bottom-up), 32 bpp, BI_RGB, then the rows from the bottom one
// up. Empty for an empty image.
std::vector<uint8_t> ClipboardDib(const Image& image);

// The same block for any packed 32-bit rows (the screenshot editor's copies
// too), with biSizeImage = width * height * 4 when withSize. Empty when a
// side is below 1 or the block would not fit in 32 bits.
std::vector<uint8_t> DibBlock(const uint32_t* pixels, int32_t width, int32_t height, bool withSize);

// Puts a CF_DIB block on the clipboard, owned by owner. False when the
// clipboard cannot be opened or refuses the data (the memory is then freed).
bool SetClipboardDib(HWND owner, const std::vector<uint8_t>& dib);

// The part of a frozen monitor image that a screen rectangle covers: the
// rectangle moved by minus the monitor's top-left corner and clipped to the
// image. False (out untouched) when nothing is left.
bool CropFrozen(const Image& frozen, const RECT& monitor, const RECT& rect, Image& out);

// The user's Videos folder + "\Capturas"; empty when it cannot be found.
std::wstring RecordingsFolder();

// Creates a file that did not exist: folder + "\" + stem + ext, else with
// " (2)" ... " (999)" before ext, each with CREATE_NEW so that no existing
// file is ever replaced. Returns its path, empty when every name is taken or
// the folder cannot be written. The caller writes over the empty file and
// deletes it (only it) when the write fails.
std::wstring ReserveName(const std::wstring& folder, const std::wstring& stem,
                         const std::wstring& ext);

// The name a reservation tries at attempt n (1 = the plain name).
std::wstring ReservedCandidate(const std::wstring& folder, const std::wstring& stem,
                               const std::wstring& ext, int n);

// "Captura de área YYYY-MM-DD HHMMSS" for the given local time.
std::wstring ShotStem(const SYSTEMTIME& t);

}  // namespace Capture

// The result of the area and scrolling screenshots: the saved file (empty when
// nothing was saved; message is then the reason, possibly empty), a 96 x 96
// thumbnail or null, and the message for the user.
using ShotCallback = std::function<void(const std::wstring& path,
                                        std::shared_ptr<ToastImage> thumbnail,
                                        const std::wstring& message)>;

namespace Capture {

// What a screenshot came to: the saved file (empty when nothing was saved),
// its thumbnail and the message for the user.
struct ShotOutcome {
  std::wstring path;
  std::shared_ptr<ToastImage> thumbnail;
  std::wstring message;
};

// The worker's steps on the calling thread (COM initialised): cut rect out of
// the frozen image of monitor, or grab it live after 220 ms without one; save
// it under a new name in folder; copy it to the clipboard; make its 96 x 96
// thumbnail. An empty folder saves nothing.
ShotOutcome TakeShot(const RECT& rect, const Image* frozen, const RECT& monitor, const std::wstring& folder);

// Tests: makes the worker's thread fail to start while set.
void FailShotThreadsForTest(bool fail);

// Starts a worker that cuts rect (screen coordinates) out of the frozen image
// of monitor (or grabs the screen live when frozen is empty), saves it in the
// screenshots folder, copies it to the clipboard and calls back once on the
// UI thread. Returns at once; when the worker cannot start, calls back at
// once with "No se pudo iniciar la captura".
void Screenshot(const RECT& rect, ShotCallback callback,
                std::shared_ptr<const Image> frozen, const RECT& monitor);

}  // namespace Capture

// The user's Pictures folder + "\Screenshots"; empty when the Pictures folder
// cannot be found or is empty.
std::wstring ScreenshotsFolder();
