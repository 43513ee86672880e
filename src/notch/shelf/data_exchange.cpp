/*
 * Builds and checks the memory blocks that travel through the clipboard and drag and drop.
 * MakeClipboardGlobal makes the movable blocks, DropFilesBytes and BgraToDib fill in the file list
 * and image layouts, and ParseDropFiles and DibIsWhole test incoming bytes against the block's
 * size before names or pixels are taken from them. DataObj owns its blocks and hands out copies,
 * while DragSource decides when a drag ends. Both COM objects delete themselves when their last
 * reference goes.
 */
#include "notch/shelf/data_exchange.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <climits>
#include <cstring>

#include "base/util.h"

// The caller owns the result until the clipboard or a medium takes it; null on failure. A movable
// block of zero bytes cannot be locked, so an empty input gets one zero byte.
HGLOBAL MakeClipboardGlobal(const void* bytes, size_t length) {
  UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, length ? length : 1));
  // The wrapper frees the block on the early returns; release at the end gives it to the caller.
  if (!block) return nullptr;
  void* p = GlobalLock(block.get());
  if (!p) return nullptr;
  if (length) memcpy(p, bytes, length);
  else static_cast<uint8_t*>(p)[0] = 0;
  GlobalUnlock(block.get());
  return block.release();
}

bool OpenClipboardRetry() {
  // Without an owner EmptyClipboard leaves the clipboard ownerless and the
  // SetClipboardData after it fails on Windows.
  HWND owner = NotchMainWindow();
  // A window already destroyed would make opening fail, so it counts as no owner.
  if (owner && !IsWindow(owner)) owner = nullptr;
  return OpenClipboardWithRetry(owner);
}

// The header, then each path with its NUL, then one more NUL to end the list. For the single path
// C:\a that is 20 + (4 + 1 + 1) * 2 = 32 bytes.
std::vector<uint8_t> DropFilesBytes(const std::vector<std::wstring>& paths) {
  size_t chars = 1;
  for (const std::wstring& p : paths) chars += p.size() + 1;
  // Filled with zeros, so the NUL that ends the list is already there after the last path.
  std::vector<uint8_t> out(sizeof(DROPFILES) + chars * sizeof(wchar_t), 0);
  DROPFILES header{};
  header.pFiles = sizeof(DROPFILES);
  header.pt = POINT{0, 0};
  header.fNC = FALSE;
  header.fWide = TRUE;
  memcpy(out.data(), &header, sizeof(header));
  size_t at = sizeof(DROPFILES);
  for (const std::wstring& p : paths) {
    memcpy(out.data() + at, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
    at += (p.size() + 1) * sizeof(wchar_t);
  }
  return out;
}

HGLOBAL MakeDropFilesW(const std::wstring& path) {
  std::vector<uint8_t> bytes = DropFilesBytes({path});
  return MakeClipboardGlobal(bytes.data(), bytes.size());
}

namespace {

// One name of a drop list: from `at` up to its NUL, in units of `unit` bytes.
// False when no NUL follows inside the block.
bool NameEnd(const uint8_t* bytes, size_t size, size_t at, size_t unit, size_t& end) {
  // The bound covers a whole unit, so the second byte of a wide character is never read past the
  // block.
  for (size_t p = at; p + unit <= size; p += unit) {
    // Compared byte by byte because the names may begin at an odd offset.
    bool zero = unit == 1 ? bytes[p] == 0 : (bytes[p] == 0 && bytes[p + 1] == 0);
    if (zero) {
      end = p;
      return true;
    }
  }
  return false;
}

}  // namespace

// All or nothing: paths stays empty unless the list ends with its NUL inside the block. Names
// beyond maxPaths or longer than maxChars are left out, but the walk goes on to the end. An empty
// list still returns true.
bool ParseDropFiles(const uint8_t* bytes, size_t size, size_t maxPaths, size_t maxChars,
                    std::vector<std::wstring>& paths) {
  paths.clear();
  if (!bytes || size < sizeof(DROPFILES)) return false;
  DROPFILES header;
  memcpy(&header, bytes, sizeof(header));
  // The block itself states where the names begin; the offset must lie past the header and inside
  // the block.
  if (header.pFiles < sizeof(DROPFILES) || header.pFiles >= size) return false;
  const size_t unit = header.fWide ? sizeof(wchar_t) : 1;
  std::vector<std::wstring> found;
  size_t at = header.pFiles;
  for (;;) {
    size_t end = 0;
    if (!NameEnd(bytes, size, at, unit, end)) return false;
    if (end == at) break;  // the NUL that ends the list
    size_t units = (end - at) / unit;
    // An ANSI character takes one or two bytes.
    if (found.size() < maxPaths && units <= (header.fWide ? maxChars : maxChars * 2)) {
      std::wstring name;
      if (header.fWide) {
        name.resize(units);
        memcpy(name.data(), bytes + at, units * sizeof(wchar_t));
      } else if (units <= INT_MAX) {
        const char* ansi = reinterpret_cast<const char*>(bytes + at);
        // The first call only measures and the second converts. Both take the length as an int,
        // hence the INT_MAX test.
        int n = MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(units), nullptr, 0);
        if (n > 0) {
          name.resize(static_cast<size_t>(n));
          MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(units), name.data(), n);
        }
      }
      // Tested again after conversion: with maxChars 260 an ANSI name of 400 bytes passes the
      // first limit, yet can become 400 characters.
      if (!name.empty() && name.size() <= maxChars) found.push_back(std::move(name));
    }
    at = end + unit;
  }
  paths = std::move(found);
  return true;
}

bool ReadDropFiles(HGLOBAL block, size_t maxPaths, size_t maxChars, std::vector<std::wstring>& paths) {
  paths.clear();
  if (!block) return false;
  // The size of the block is the only limit the parser can rely on, since the header states no
  // total length.
  SIZE_T size = GlobalSize(block);
  const void* p = GlobalLock(block);
  if (!p) return false;
  bool ok = ParseDropFiles(static_cast<const uint8_t*>(p), size, maxPaths, maxChars, paths);
  GlobalUnlock(block);
  return ok;
}

// ---- CF_DIB ----

namespace {
// Reads single bytes, so p needs no alignment. The top byte is widened before the shift to keep it
// out of the sign bit of an int.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Formats whose size DibIsWhole works out from width and bit count; for the others it goes by
// sizeImage.
bool RowFormat(const DibFacts& f) {
  return f.compression == BI_RGB || f.compression == BI_BITFIELDS || f.compression == 6;
}
}  // namespace

// Only makes sure that the 40 bytes are there. The values come out unchecked, so DibIsWhole must
// pass before sizes or offsets are used. On false, out is not written.
bool ReadDibFacts(const uint8_t* dib, size_t size, DibFacts& out) {
  if (!dib || size < 40) return false;
  out.headerSize = Le32(dib);
  out.width = static_cast<int32_t>(Le32(dib + 4));
  out.height = static_cast<int32_t>(Le32(dib + 8));
  out.bitCount = Le16(dib + 14);
  out.compression = Le32(dib + 16);
  out.sizeImage = Le32(dib + 20);
  out.colorsUsed = Le32(dib + 32);
  return true;
}

// Counted from the start of a BMP file, whose own header takes 14 bytes. An 8-bit image with
// colorsUsed 0 has a full palette of 4 << 8 = 1024 bytes: 14 + 40 + 1024 = 1078. The sums are
// 64-bit, so a huge colorsUsed cannot wrap.
uint64_t DibPixelOffset(const DibFacts& f) {
  uint64_t palette = 0;
  if (f.bitCount <= 8) palette = f.colorsUsed ? uint64_t(f.colorsUsed) * 4 : (uint64_t(4) << f.bitCount);
  // Three 4-byte masks follow a 40-byte header; larger headers hold them inside.
  uint64_t masks = (f.compression == BI_BITFIELDS && f.headerSize == 40) ? 12 : 0;
  return 14 + uint64_t(f.headerSize) + palette + masks;
}

bool DibIsWhole(const uint8_t* dib, size_t size) {
  DibFacts f;
  if (!ReadDibFacts(dib, size, f)) return false;
  if (f.headerSize < 40 || f.headerSize > size) return false;
  // INT_MIN has no positive counterpart in 32 bits, and callers negate a negative height.
  if (f.width <= 0 || f.height == 0 || f.height == INT_MIN) return false;
  uint64_t pixelsAt = DibPixelOffset(f) - 14;  // from the start of the block
  if (pixelsAt > size) return false;
  uint64_t rows = static_cast<uint64_t>(f.height < 0 ? -int64_t(f.height) : int64_t(f.height));
  if (RowFormat(f)) {
    switch (f.bitCount) {
      case 1: case 4: case 8: case 16: case 24: case 32: break;
      default: return false;
    }
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4, so 16
    // bytes instead of 15.
    uint64_t stride = ((uint64_t(f.width) * f.bitCount + 31) / 32) * 4;
    return pixelsAt + stride * rows <= size;
  }
  // Compressed pixels: their declared size must fit.
  return f.sizeImage > 0 && pixelsAt + f.sizeImage <= size;
}

std::vector<uint8_t> DibToBmpFile(const uint8_t* dib, size_t size) {
  // The size limit leaves room for the 14 added bytes in the 32-bit bfSize field. An empty result
  // means the block was refused.
  if (!DibIsWhole(dib, size) || size > 0xFFFFFFF0u) return {};
  DibFacts f;
  ReadDibFacts(dib, size, f);
  std::vector<uint8_t> out(14 + size);
  BITMAPFILEHEADER h{};
  h.bfType = 0x4D42;  // "BM"
  h.bfSize = static_cast<DWORD>(size + 14);
  h.bfOffBits = static_cast<DWORD>(DibPixelOffset(f));
  memcpy(out.data(), &h, 14);
  memcpy(out.data() + 14, dib, size);
  return out;
}

// Expects width * height pixels without gaps, top row first. At 32 bits a row is always a multiple
// of 4 bytes and needs no padding.
std::vector<uint8_t> BgraToDib(const uint32_t* pixels, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  size_t stride = size_t(width) * 4;
  std::vector<uint8_t> out(sizeof(BITMAPINFOHEADER) + stride * size_t(height));
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = width;
  h.biHeight = height;  // bottom-up
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(stride * size_t(height));
  memcpy(out.data(), &h, sizeof(h));
  // A positive height means bottom-up, so the rows are turned over: with height 3, row 0 lands in
  // place 2.
  for (int y = 0; y < height; ++y)
    memcpy(out.data() + sizeof(h) + stride * size_t(height - 1 - y), pixels + size_t(y) * width, stride);
  return out;
}

// ---- DataObj ----

void DataObj::Add(CLIPFORMAT format, HGLOBAL block) {
  // A null block, as from a failed allocation, adds nothing, so the format is not offered without
  // data.
  if (!block) return;
  FORMATETC f{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  // The entry owns the block from here on; the caller must not free it.
  entries_.push_back(Entry{f, UniqueGlobal(block)});
}

// dwAspect and tymed are bit masks, so a request that allows several media matches as long as
// HGLOBAL is among them.
int DataObj::Find(const FORMATETC* format) const {
  if (!format) return -1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].format.cfFormat != format->cfFormat) continue;
    if (!(format->dwAspect & DVASPECT_CONTENT) || !(format->tymed & TYMED_HGLOBAL)) continue;
    return static_cast<int>(i);
  }
  return -1;
}

HRESULT DataObj::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDataObject) {
    *out = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG DataObj::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG DataObj::Release() {
  LONG n = InterlockedDecrement(&refs_);
  if (n == 0) delete this;
  // The count comes from the local because the object may already be deleted.
  return static_cast<ULONG>(n);
}

// Gives out a copy, so the same format can be asked for again. The null pUnkForRelease leaves it
// to the receiver to free the copy through ReleaseStgMedium.
HRESULT DataObj::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!medium) return E_POINTER;
  int i = Find(format);
  if (i < 0) return DV_E_FORMATETC;
  HGLOBAL src = entries_[i].block.get();
  SIZE_T n = GlobalSize(src);
  void* p = GlobalLock(src);
  HGLOBAL copy = p ? MakeClipboardGlobal(p, n) : nullptr;
  if (p) GlobalUnlock(src);
  if (!copy) return E_OUTOFMEMORY;
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = copy;
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT DataObj::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

HRESULT DataObj::QueryGetData(FORMATETC* format) { return Find(format) >= 0 ? S_OK : DV_E_FORMATETC; }

HRESULT DataObj::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  if (out) out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

// Accepts only an HGLOBAL whose ownership passes to this object. On E_NOTIMPL the medium still
// belongs to the caller.
HRESULT DataObj::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) {
  if (!format || !medium || !release || medium->tymed != TYMED_HGLOBAL || !medium->hGlobal)
    return E_NOTIMPL;
  HGLOBAL block = medium->hGlobal;
  if (medium->pUnkForRelease) {
    // The block belongs to someone else: keep a copy and hand it back.
    SIZE_T n = GlobalSize(block);
    void* p = GlobalLock(block);
    HGLOBAL copy = p ? MakeClipboardGlobal(p, n) : nullptr;
    if (p) GlobalUnlock(block);
    // Comes after the copy, because releasing the medium can free the block.
    ReleaseStgMedium(medium);
    if (!copy) return E_OUTOFMEMORY;
    block = copy;
  }
  for (Entry& e : entries_) {
    if (e.format.cfFormat == format->cfFormat) {
      // A format is held once: the new block replaces the old one, which is freed.
      e.block.reset(block);
      return S_OK;
    }
  }
  FORMATETC f{format->cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  entries_.push_back(Entry{f, UniqueGlobal(block)});
  return S_OK;
}

HRESULT DataObj::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Only the formats that can be read are listed; asking for those that can be set is refused.
  if (direction != DATADIR_GET) return E_NOTIMPL;
  std::vector<FORMATETC> formats;
  for (const Entry& e : entries_) formats.push_back(e.format);
  return SHCreateStdEnumFmtEtc(static_cast<UINT>(formats.size()), formats.empty() ? nullptr : formats.data(),
                               out);
}

HRESULT DataObj::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT DataObj::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT DataObj::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

// ---- DragSource ----

HRESULT DragSource::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDropSource) {
    *out = static_cast<IDropSource*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG DragSource::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG DragSource::Release() {
  LONG n = InterlockedDecrement(&refs_);
  if (n == 0) delete this;
  return static_cast<ULONG>(n);
}

// Escape wins over the buttons. The drag goes on while the left button is held and drops when it
// is released, so a drag begun with another button would drop at once.
HRESULT DragSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
  if (escapePressed) return DRAGDROP_S_CANCEL;
  if (keyState & MK_LBUTTON) return S_OK;
  return DRAGDROP_S_DROP;
}

HRESULT DragSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

// ---- formats ----

CLIPFORMAT ClipFormatPng() {
  // Windows gives the same id to every program that registers the same name, which is how the
  // receiver finds the data. Registered ids fit in 16 bits, so the cast loses nothing.
  static CLIPFORMAT f = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"PNG"));
  return f;
}
CLIPFORMAT ClipFormatPreferredEffect() {
  // The data under this format is a DWORD that says whether the source would rather copy or move.
  static CLIPFORMAT f = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Preferred DropEffect"));
  return f;
}
CLIPFORMAT ClipFormatFileGroupW() {
  // Goes together with FileContents: this one describes the files by name, the other carries their
  // bytes.
  static CLIPFORMAT f = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"FileGroupDescriptorW"));
  return f;
}
CLIPFORMAT ClipFormatFileContents() {
  static CLIPFORMAT f = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"FileContents"));
  return f;
}
