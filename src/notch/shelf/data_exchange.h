// The small pieces of data exchange that the vault and the clipboard history
// share: the data object that carries a vault item out, the drop-file block,
// global-memory copies, opening the clipboard, the drop source of a drag out
// and the checks and file header that turn a CF_DIB block into a BMP.
#pragma once
#include <windows.h>
#include <objidl.h>
#include <oleidl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/owners.h"

// A movable global block holding a copy of the bytes (at least one byte is
// allocated for an empty block); null when the allocation fails.
HGLOBAL MakeClipboardGlobal(const void* bytes, size_t length);

// OpenClipboard with "Notch.Main" (when it exists) as the owner, tried up to
// 8 times 15 ms apart.
bool OpenClipboardRetry();

// A CF_HDROP block: DROPFILES (pFiles 20, fWide 1) then each path with its
// NUL and one more NUL at the end.
std::vector<uint8_t> DropFilesBytes(const std::vector<std::wstring>& paths);
// The one-file block in movable global memory; null when it cannot be made.
HGLOBAL MakeDropFilesW(const std::wstring& path);
// The longest path either takes from a drop-file block.
constexpr size_t kDropPathMaxChars = 1039;
// The paths of a CF_HDROP block from another program, read only within its
// size bytes: DROPFILES, then at pFiles the names, each ended by a NUL and
// the list by one more; UTF-16 when fWide is set, else the ANSI code page.
// False, with no paths, when the header does not fit, pFiles points into the
// header or past the block, or the list's end does not lie inside the block.
// Keeps the first maxPaths names of 1 to maxChars characters and skips longer
// ones; the whole list is still checked.
bool ParseDropFiles(const uint8_t* bytes, size_t size, size_t maxPaths, size_t maxChars,
                    std::vector<std::wstring>& paths);
// ParseDropFiles over a global block, within its GlobalSize.
bool ReadDropFiles(HGLOBAL block, size_t maxPaths, size_t maxChars, std::vector<std::wstring>& paths);

// The facts of a CF_DIB header that the checks below need.
struct DibFacts {
  uint32_t headerSize = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  uint32_t sizeImage = 0;
};
// Reads the header; false when the block is shorter than 40 bytes.
bool ReadDibFacts(const uint8_t* dib, size_t size, DibFacts& out);
// Bytes from the start of a BMP file to its pixels: 14 + header + colour
// table, + 12 for bit-field masks after a 40-byte header. Counted in 64 bits
// so a hostile colour count cannot wrap.
uint64_t DibPixelOffset(const DibFacts& facts);
// Whether the header holds and the whole image lies inside the block: header
// of at least 40 bytes within the block, width above 0, height neither 0 nor
// INT_MIN, and masks, palette and pixel rows within the block.
bool DibIsWhole(const uint8_t* dib, size_t size);
// The DIB as a BMP file (14-byte header in front); empty when DibIsWhole
// fails.
std::vector<uint8_t> DibToBmpFile(const uint8_t* dib, size_t size);
// A bottom-up 32-bit CF_DIB block (40-byte header) of top-down BGRA pixels.
std::vector<uint8_t> BgraToDib(const uint32_t* pixels, int width, int height);

// The IDataObject that carries a vault item out: entries of (format, global
// block) in the order added, owned by the object.
class DataObj final : public IDataObject {
 public:
  DataObj() = default;
  DataObj(const DataObj&) = delete;
  DataObj& operator=(const DataObj&) = delete;

  // Appends an entry (content aspect, index -1, global memory); takes the
  // block. A null block is ignored.
  void Add(CLIPFORMAT format, HGLOBAL block);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IDataObject
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override;
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override;
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override;

 private:
  ~DataObj() = default;
  struct Entry {
    FORMATETC format;
    UniqueGlobal block;
  };
  int Find(const FORMATETC* format) const;
  LONG refs_ = 1;
  std::vector<Entry> entries_;
};

// The drop source of a drag out of the vault: escape cancels, releasing the
// left button drops.
class DragSource final : public IDropSource {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;

 private:
  LONG refs_ = 1;
};

// The registered clipboard formats both use.
CLIPFORMAT ClipFormatPng();
CLIPFORMAT ClipFormatPreferredEffect();
CLIPFORMAT ClipFormatFileGroupW();
CLIPFORMAT ClipFormatFileContents();
