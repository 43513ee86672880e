/*
 * Keeps a list of saved files, texts and images in memory and in an ini index, and moves items in
 * from the clipboard or a drop and out by copy, save-as and drag. Incoming data first becomes
 * items, with texts, images and virtual files written to the folder; Insert then applies the item
 * limit, saves the index and undoes the change if that fails. The index has to be read before
 * anything is added, which Writable sees to; an unreadable one sets blocked, and Save then refuses
 * to write. A listed file is deleted after the index without it is saved, so a stop in between
 * leaves an orphan for a later Load to sweep. Thumbnails come from a worker thread and are handed
 * back on the UI thread by item id.
 */
#include "notch/shelf/vault.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>
#include <wincodec.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "base/ini_file.h"
#include "base/log.h"
#include "base/strings.h"
#include "base/owners.h"
#include "base/util.h"
#include "config/config.h"
#include "notch/queue/notch_ini.h"
#include "notch/shelf/data_exchange.h"

using Microsoft::WRL::ComPtr;

namespace {

// True while DoDragDrop runs. That call pumps messages, so other code can run in the middle of a
// drag and ask through VaultDragOutRunning.
std::atomic<bool> g_dragOut{false};

constexpr size_t kIniValueChars = 2048;
// Over one of these limits (8, 64 and 2 MiB) ReadCapped reports success with no bytes, so a caller
// that needs content has to test for an empty result as well.
constexpr uint64_t kTextReadCap = 8ull << 20;
constexpr uint64_t kPngReadCap = 64ull << 20;
constexpr uint64_t kPreviewReadCap = 2ull << 20;

bool IsBlankChar(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// The whole string comes back when it has no slash, and an empty one when it ends in a slash:
// "C:\a\" gives "".
std::wstring AfterLastSlash(const std::wstring& s) {
  size_t at = s.find_last_of(L"\\/");
  return at == std::wstring::npos ? s : s.substr(at + 1);
}

// Ordinal comparison without regard to case, the way Windows matches file names, and independent
// of the user's language. It compares spellings only, so a short 8.3 name and its long form count
// as different.
bool SameText(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                                      static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// On success the API returns the length without the NUL, and on a short buffer the size it needs.
// The longest result is therefore 1039 characters, the same limit as kDropPathMaxChars; a longer
// path or a failure gives an empty string, which callers must test for.
std::wstring FullPath(const std::wstring& path) {
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 4, buf, nullptr);
  if (n == 0 || n >= MAX_PATH * 4) return L"";
  return std::wstring(buf, n);
}

// Also true for a folder, so a folder can be kept as a file reference; FileSizeOf then gives it
// size 0.
bool FileExistsW(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The whole file when it holds at most cap bytes; else (or unreadable) empty.
bool ReadCapped(const std::wstring& path, uint64_t cap, std::string& out) {
  out.clear();
  UniqueHandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(f.get(), &size) || size.QuadPart < 0) return false;
  // A file over the cap is a success with no bytes, unlike an open or read failure, which returns
  // false. ReadIndex depends on testing for both.
  if (static_cast<uint64_t>(size.QuadPart) > cap) return true;  // read as empty
  out.resize(static_cast<size_t>(size.QuadPart));
  size_t at = 0;
  // Reads in pieces of at most 1 MiB, since one ReadFile may return less than was asked. A file
  // that shrinks after its size was taken ends in got == 0 and fails, so half a file is not handed
  // on.
  while (at < out.size()) {
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(out.size() - at, 1 << 20));
    if (!ReadFile(f.get(), out.data() + at, want, &got, nullptr) || got == 0) {
      out.clear();
      return false;
    }
    at += got;
  }
  return true;
}

// Goes on after a partial write until every byte is out. Size 0 succeeds without a write, which
// lets an empty virtual file be stored. On failure part of the data may be in the file, and the
// caller has to delete it.
bool WriteAll(HANDLE f, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size) {
    DWORD put = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1 << 20));
    if (!WriteFile(f, p, want, &put, nullptr) || put == 0) return false;
    p += put;
    size -= put;
  }
  return true;
}

// Returns 0 for a folder and for a path whose attributes cannot be read, so 0 does not prove that
// the file is empty.
uint64_t FileSizeOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA a{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a)) return 0;
  if (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
  return (uint64_t(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

// Looks for the dot in the last path part alone, so "C:\a.b\file" has no extension, while
// "Photo.JPG" gives ".jpg" with its dot.
std::wstring LowerExt(const std::wstring& path) {
  std::wstring name = AfterLastSlash(path);
  size_t dot = name.find_last_of(L'.');
  if (dot == std::wstring::npos) return L"";
  return ToLower(name.substr(dot));
}

// ---- WIC ----

ComPtr<IWICImagingFactory> Wic() {
  // The result of the call is not looked at: when COM is not ready on this thread the factory
  // stays null, and the decode and encode helpers below turn a null factory into a plain failure.
  ComPtr<IWICImagingFactory> f;
  CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&f));
  return f;
}

// Decodes the first frame, so an animated picture is reduced to one image. SHCreateMemStream takes
// a 32-bit length and copies the bytes, which is why larger input is turned away and why data need
// not outlive the call. A null frame stands for any failure.
ComPtr<IWICBitmapFrameDecode> DecodeBytes(IWICImagingFactory* wic, const uint8_t* data, size_t size) {
  ComPtr<IWICBitmapFrameDecode> frame;
  if (!wic || !data || size == 0 || size > 0xFFFFFFFFu) return frame;
  ComPtr<IStream> stream = AdoptCom(SHCreateMemStream(data, static_cast<UINT>(size)));
  if (!stream) return frame;
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(wic->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)))
    return frame;
  decoder->GetFrame(0, &frame);
  return frame;
}

// The decoder reads from the file on demand, so the file can stay open for as long as the returned
// frame lives. Let go of the frame before the file has to be moved or replaced.
ComPtr<IWICBitmapFrameDecode> DecodeFile(IWICImagingFactory* wic, const std::wstring& path) {
  ComPtr<IWICBitmapFrameDecode> frame;
  if (!wic) return frame;
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(wic->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                            &decoder)))
    return frame;
  decoder->GetFrame(0, &frame);
  return frame;
}

bool ToBgra(IWICImagingFactory* wic, IWICBitmapSource* src, std::vector<uint32_t>& pixels, int& w, int& h) {
  if (!wic || !src) return false;
  ComPtr<IWICFormatConverter> conv;
  if (FAILED(wic->CreateFormatConverter(&conv)) ||
      FAILED(conv->Initialize(src, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                              WICBitmapPaletteTypeCustom)))
    return false;
  UINT cw = 0, ch = 0;
  // The size is checked before the buffer is allocated, because a small file can declare a huge
  // frame. It also keeps both sides within int for the casts below.
  if (FAILED(conv->GetSize(&cw, &ch)) || !VaultFrameFits(cw, ch)) return false;
  pixels.assign(size_t(cw) * ch, 0);
  if (FAILED(conv->CopyPixels(nullptr, cw * 4, static_cast<UINT>(pixels.size() * 4),
                              reinterpret_cast<BYTE*>(pixels.data()))))
    return false;
  w = static_cast<int>(cw);
  h = static_cast<int>(ch);
  return true;
}

// Encodes src in pixelFormat into a container in memory.
bool Encode(IWICImagingFactory* wic, IWICBitmapSource* src, REFGUID container, WICPixelFormatGUID pixelFormat,
            float jpegQuality, std::string& out) {
  if (!wic || !src) return false;
  ComPtr<IWICFormatConverter> conv;
  if (FAILED(wic->CreateFormatConverter(&conv)) ||
      FAILED(conv->Initialize(src, pixelFormat, WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom)))
    return false;
  UINT w = 0, h = 0;
  if (FAILED(conv->GetSize(&w, &h)) || !VaultFrameFits(w, h)) return false;
  ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return false;
  ComPtr<IWICBitmapEncoder> enc;
  if (FAILED(wic->CreateEncoder(container, nullptr, &enc)) ||
      FAILED(enc->Initialize(stream.Get(), WICBitmapEncoderNoCache)))
    return false;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> props;
  if (FAILED(enc->CreateNewFrame(&frame, &props))) return false;
  // The quality has to be in the property bag before frame->Initialize reads it. Callers pass 0
  // for PNG and BMP, which leaves the encoder's defaults in place.
  if (jpegQuality > 0 && props) {
    PROPBAG2 opt{};
    opt.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R4;
    v.fltVal = jpegQuality;
    props->Write(1, &opt, &v);
  }
  // SetPixelFormat takes its argument in both directions and may replace it with the nearest
  // format the encoder supports, so it is given a copy.
  WICPixelFormatGUID fmt = pixelFormat;
  if (FAILED(frame->Initialize(props.Get())) || FAILED(frame->SetSize(w, h)) ||
      FAILED(frame->SetPixelFormat(&fmt)) || FAILED(frame->WriteSource(conv.Get(), nullptr)) ||
      FAILED(frame->Commit()) || FAILED(enc->Commit()))
    return false;
  HGLOBAL mem = nullptr;
  if (FAILED(GetHGlobalFromStream(stream.Get(), &mem))) return false;
  STATSTG st{};
  // The global block behind the stream may be larger than what was written, so the length comes
  // from the stream's own size and not from GlobalSize. The stream owns the block, and the bytes
  // must be copied out before the stream is released.
  if (FAILED(stream->Stat(&st, STATFLAG_NONAME))) return false;
  void* p = GlobalLock(mem);
  if (!p) return false;
  out.assign(static_cast<const char*>(p), static_cast<size_t>(st.cbSize.QuadPart));
  GlobalUnlock(mem);
  return !out.empty();
}

// Turns a clipboard bitmap into PNG by way of a BMP file in memory, which WIC can decode.
// DibToBmpFile checks that the whole image lies inside the block, and the decoded frame must pass
// VaultFrameFits before it is encoded.
bool DibToPngBytes(const uint8_t* dib, size_t size, std::string& png) {
  std::vector<uint8_t> bmp = DibToBmpFile(dib, size);
  if (bmp.empty()) return false;
  ComPtr<IWICImagingFactory> wic = Wic();
  ComPtr<IWICBitmapFrameDecode> frame = DecodeBytes(wic.Get(), bmp.data(), bmp.size());
  UINT w = 0, h = 0;
  if (!frame || FAILED(frame->GetSize(&w, &h)) || !VaultFrameFits(w, h)) return false;
  return Encode(wic.Get(), frame.Get(), GUID_ContainerFormatPng, GUID_WICPixelFormat32bppBGRA, 0, png);
}

// The shell's thumbnail of a file as top-down BGRA pixels.
bool ShellThumb(const std::wstring& path, std::vector<uint32_t>& pixels, int& w, int& h) {
  ComPtr<IShellItemImageFactory> factory;
  if (FAILED(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&factory))) || !factory) return false;
  UniqueBitmap bmp;
  if (FAILED(factory->GetImage(SIZE{160, 160}, SIIGBF_BIGGERSIZEOK, bmp.put())) || !bmp) return false;
  BITMAP info{};
  bool ok = false;
  // BIGGERSIZEOK allows an answer larger than the 160 asked for. With 4096 as the limit for each
  // side, the buffer below stays at or under 4096 x 4096 x 4 bytes, which is 64 MiB.
  if (GetObjectW(bmp.get(), sizeof(info), &info) && info.bmWidth > 0 && info.bmHeight != 0 && info.bmWidth <= 4096 &&
      std::abs(info.bmHeight) <= 4096) {
    w = info.bmWidth;
    h = std::abs(info.bmHeight);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    // A negative height asks GetDIBits for top-down rows, whatever the order in the source bitmap.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    pixels.assign(size_t(w) * h, 0);
    WindowDc dc(nullptr);
    ok = GetDIBits(dc.get(), bmp.get(), 0, static_cast<UINT>(h), pixels.data(), &bi, DIB_RGB_COLORS) == h;
  }
  return ok;
}

// The usual two calls, first for the length and then for the text. Flags of 0 mean that malformed
// UTF-8 becomes replacement characters and does not fail the whole text.
std::wstring DecodeUtf8(const std::string& bytes) {
  if (bytes.empty()) return L"";
  int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), w.data(), n);
  return w;
}

bool ReadTextFile(const std::wstring& path, std::wstring& text) {
  std::string bytes;
  if (!ReadCapped(path, kTextReadCap, bytes)) return false;
  text = DecodeUtf8(bytes);
  return true;
}

// The bytes of a global block (within its size).
bool GlobalBytes(HGLOBAL block, std::string& out) {
  out.clear();
  if (!block) return false;
  SIZE_T n = GlobalSize(block);
  const void* p = GlobalLock(block);
  if (!p) return false;
  out.assign(static_cast<const char*>(p), n);
  GlobalUnlock(block);
  return true;
}

// Asks for one format as global memory and copies it, so that the medium can be released before
// returning. The tymed is checked again because a source may answer with another medium than the
// one requested, and the union would then be misread.
bool GetGlobalData(IDataObject* data, CLIPFORMAT cf, std::string& out) {
  FORMATETC f{cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  if (FAILED(data->GetData(&f, &m))) return false;
  bool ok = m.tymed == TYMED_HGLOBAL && GlobalBytes(m.hGlobal, out);
  ReleaseStgMedium(&m);
  return ok;
}

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace

// ---- rules ----

bool VaultItem::IsImage() const {
  // Kind 2 is a stored image, kind 1 a text and kind 0 a file. A file counts as an image by its
  // extension alone; its content is not opened.
  if (kind == 2) return true;
  if (kind != 0) return false;
  static const wchar_t* const kExts[] = {L".png", L".jpg",  L".jpeg", L".gif",  L".bmp",
                                         L".webp", L".tif", L".tiff", L".heic", L".avif"};
  std::wstring ext = LowerExt(path);
  for (const wchar_t* e : kExts)
    if (ext == e) return true;
  return false;
}

// Makes a name from another program usable as one path part of at most maxChars characters.
// Folders in front of the name are cut off, forbidden and control characters become "_", and an
// empty result becomes a default name: "dir\a:b.txt." gives "a_b.txt".
std::wstring VaultFileName(const std::wstring& descriptorName, size_t maxChars) {
  std::wstring name = AfterLastSlash(descriptorName);
  for (wchar_t& c : name) {
    if (c <= 31 || wcschr(L"\\/:*?\"<>|", c)) c = L'_';
  }
  // Windows drops trailing dots and blanks from a file name.
  while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
  if (name.empty()) name = L"archivo";
  if (maxChars < 1) maxChars = 1;
  if (name.size() > maxChars) {
    size_t dot = name.find_last_of(L'.');
    // Keeps the extension when it is at most 16 characters with its dot, and shortens the stem:
    // "report.pdf" with maxChars 8 keeps ".pdf" and 4 characters of the stem, giving "repo.pdf". A
    // longer extension, or one that would leave no room for a stem, is cut like ordinary text.
    std::wstring ext = (dot != std::wstring::npos && dot > 0 && name.size() - dot <= 16) ? name.substr(dot) : L"";
    if (ext.size() >= maxChars) ext.clear();
    name = name.substr(0, maxChars - ext.size());
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
    if (name.empty()) name = L"archivo";
    name += ext;
    if (name.size() > maxChars) name.resize(maxChars);
    // A cut may end the name in the extension's dot or on a blank.
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
    if (name.empty()) name = std::wstring(L"archivo").substr(0, maxChars);
  }
  return name;
}

// Reduces a stored path to a bare file name, or to an empty string when the name must not be used
// in the folder. The colon is refused because it would name a drive or an alternate stream, and
// index.ini because deleting or overwriting it would lose the list.
std::wstring VaultComponent(const std::wstring& storedPath) {
  std::wstring c = AfterLastSlash(storedPath);
  if (c.empty() || c == L"." || c == L".." || c.find(L':') != std::wstring::npos) return L"";
  if (SameText(c, L"index.ini")) return L"";
  return c;
}

bool VaultTextIsBlank(const std::wstring& text) {
  for (wchar_t c : text)
    if (!IsBlankChar(c)) return false;
  return true;
}

std::wstring VaultPreview(const std::wstring& text) {
  size_t at = 0;
  while (at < text.size() && IsBlankChar(text[at])) ++at;
  return text.substr(at, 240);
}

bool ParseVaultSection(const VaultIndexSection& in, VaultItem& out) {
  const std::wstring& s = in.section;
  // The section name is "i" and at most 20 digits, the length of the largest 64-bit number.
  if (s.size() < 2 || s[0] != L'i' || s.size() > 21) return false;
  uint64_t id = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] < L'0' || s[i] > L'9') return false;
    uint64_t d = s[i] - L'0';
    // Tests for overflow before multiplying. With 1844674407370955161 read so far, a last digit 5
    // still fits and gives UINT64_MAX, while 6 lowers the limit to 1844674407370955160 and is
    // refused.
    if (id > (UINT64_MAX - d) / 10) return false;
    id = id * 10 + d;
  }
  if (id == 0 || in.path.empty()) return false;
  out = VaultItem{};
  out.id = id;
  // Text that is not a number reads as 0, so such an entry is taken for a file; numbers outside 0
  // to 2 reject the section.
  out.kind = _wtoi(in.kind.c_str());
  if (out.kind < 0 || out.kind > 2) return false;
  out.name = in.name;
  out.path = in.path;
  out.owned = in.owned == L"1";
  out.size = _wcstoui64(in.size.c_str(), nullptr, 10);
  return true;
}

// Puts the new items in front and returns what falls off the far end, so the caller can delete
// those files once the index is saved. A file reference already listed under the same path is
// taken out first and is not among the returned items, since nothing of it needs deleting.
std::vector<VaultItem> VaultInsert(std::vector<VaultItem>& items, std::vector<VaultItem> added) {
  for (const VaultItem& a : added) {
    if (a.kind != 0 || a.owned) continue;
    for (auto it = items.begin(); it != items.end(); ++it) {
      if (it->kind == 0 && !it->owned && SameText(it->path, a.path)) {
        items.erase(it);
        break;
      }
    }
  }
  items.insert(items.begin(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  std::vector<VaultItem> dropped;
  while (items.size() > kVaultMaxItems) {
    dropped.push_back(std::move(items.back()));
    items.pop_back();
  }
  return dropped;
}

// Says how many of the added items, counted from the front, may go in without pushing others out.
// A single item is accepted even when the vault is full, and VaultInsert then drops the oldest.
// For a batch, two free places and five new paths give 2. A reference that replaces a listed one
// takes no place, and replaced makes each listed item count once, matching the erase in
// VaultInsert.
size_t VaultTake(const std::vector<VaultItem>& items, const std::vector<VaultItem>& added) {
  if (added.size() <= 1) return added.size();
  std::vector<bool> replaced(items.size(), false);
  size_t count = items.size(), taken = 0;
  for (const VaultItem& a : added) {
    bool replaces = false;
    if (a.kind == 0 && !a.owned) {
      for (size_t i = 0; i < items.size(); ++i) {
        const VaultItem& it = items[i];
        if (!replaced[i] && it.kind == 0 && !it.owned && SameText(it.path, a.path)) {
          replaced[i] = replaces = true;
          break;
        }
      }
    }
    // Stops at the first item without room, even if a later one would have replaced a listed path:
    // the result is a prefix length, which Insert uses to cut the list.
    if (!replaces && count >= kVaultMaxItems) break;
    if (!replaces) ++count;
    ++taken;
  }
  return taken;
}

bool VaultIndexIsWhole(const std::string& bytes, size_t sectionsRead) {
  // The index must be UTF-16 little-endian with its byte order mark, and an odd length means that
  // a character was cut in half.
  if (bytes.size() < 2 || uint8_t(bytes[0]) != 0xFF || uint8_t(bytes[1]) != 0xFE || bytes.size() % 2) return false;
  std::wstring text((bytes.size() - 2) / 2, L'\0');
  if (!text.empty()) memcpy(text.data(), bytes.data() + 2, text.size() * sizeof(wchar_t));
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == L' ' || text[end - 1] == L'\t' || text[end - 1] == L'\0')) --end;
  bool blank = true;
  for (size_t i = 0; i < end && blank; ++i)
    if (!IsBlankChar(text[i]) && text[i] != L'\0') blank = false;
  // Nothing but blanks or NULs after the mark is a valid vault without items, so it must not be
  // reported as damaged.
  if (blank) return true;
  // The profile writer ends every line, the last included.
  if (text[end - 1] != L'\n') return false;
  // Text that ends properly but gave no usable section is not an index of the vault. Treating it
  // as an empty one would let Load sweep every stored file.
  return sectionsRead > 0;
}

bool PngFrameSize(const uint8_t* png, size_t size, uint32_t& width, uint32_t& height) {
  // Signature, then the first chunk: length, "IHDR", width and height big-endian.
  if (!png || size < 24 || memcmp(png, kPngSignature, 8) != 0 || memcmp(png + 12, "IHDR", 4) != 0) return false;
  // The shifts give the same result whatever the processor's byte order: 00 00 01 40 is 320.
  auto be32 = [](const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  };
  width = be32(png + 16);
  height = be32(png + 20);
  return true;
}

// The limit put on images before a pixel buffer is allocated for them; a zero side is refused
// along with an oversized one.
bool VaultFrameFits(uint32_t width, uint32_t height) {
  return width > 0 && height > 0 && width <= kMaxToastFrameSide && height <= kMaxToastFrameSide;
}

// The order of the tests matters. A refusal comes before any count, and a partly accepted batch
// before the plain full message: 2 taken out of 5 gives "Guardados 2 de 5", while 0 taken says
// that the vault is full.
std::wstring VaultAddMessage(const VaultAddResult& r) {
  if (r.refusal == VaultRefusal::IndexUnreadable) return L"La bóveda no se puede cambiar ahora; inténtalo más tarde";
  if (r.refusal == VaultRefusal::SaveFailed) return L"No se pudo guardar";
  if (r.added > 0 && r.full) return FormatW(L"Guardados %d de %d: la bóveda está llena", r.added, r.offered);
  if (r.full) return L"La bóveda está llena";
  if (r.added > 0 && r.evictedOwned) return L"Guardado en la bóveda; se quitó el elemento más antiguo";
  if (r.added > 0) return L"Guardado en la bóveda";
  return L"No se pudo guardar";
}

// A file offers one effect, so the target cannot choose the other. Texts and images in move mode
// offer copy as well, because a target that inserts their content may accept nothing but a copy.
DWORD DragOutAllowed(int kind, bool moveMode) {
  if (kind == 0) return moveMode ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  return DROPEFFECT_COPY | (moveMode ? DROPEFFECT_MOVE : 0);
}

// Decides what happens to the item after the drag; a cancelled drag changes nothing. A file leaves
// the list only when the target reports a move, and its file is deleted only if the vault owns it.
// A text or image in move mode leaves after any accepted drop, so one dropped as a copy is removed
// from the list while its file stays for now.
DragOutcome DragOutResult(int kind, bool owned, bool moveMode, HRESULT dragResult, DWORD effect) {
  DragOutcome r;
  if (dragResult != DRAGDROP_S_DROP) return r;
  if (kind == 0) {
    if (effect & DROPEFFECT_MOVE) {
      r.remove = true;
      r.deleteFile = owned;
    }
    return r;
  }
  if (!moveMode || effect == DROPEFFECT_NONE) return r;
  r.remove = true;
  // After a copy the target may still read the file: the next load's sweep
  // removes it.
  r.deleteFile = (effect & DROPEFFECT_MOVE) != 0;
  return r;
}

std::shared_ptr<ToastImage> VaultThumbFromPixels(std::vector<uint32_t> pixels, int width, int height) {
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return nullptr;
  if (width <= 1 && height <= 1) return nullptr;  // the shell's blank answer
  // A bitmap without an alpha channel arrives with alpha 0 in all its pixels and would be drawn as
  // nothing. If no pixel has alpha, the loop below makes the image opaque.
  bool anyAlpha = false;
  for (uint32_t p : pixels)
    if (p >> 24) {
      anyAlpha = true;
      break;
    }
  for (uint32_t& p : pixels) {
    if (!anyAlpha) {
      p |= 0xFF000000u;
      continue;
    }
    // Multiplies the colours by alpha, the form that alpha blending in Windows expects: 0x80FF0000
    // has alpha 128, so red becomes 255 * 128 / 255 = 128 and the pixel 0x80800000.
    uint32_t a = p >> 24;
    uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
    p = (a << 24) | (r << 16) | (g << 8) | b;
  }
  auto img = std::make_shared<ToastImage>();
  img->pixels = std::move(pixels);
  img->width = width;
  img->height = height;
  return img;
}

bool VaultDragOutRunning() { return g_dragOut.load(); }
void SetVaultDragOutRunning(bool running) { g_dragOut = running; }

// ---- the store ----

std::wstring Vault::Folder() const {
  // Trailing slashes go because the callers add their own, but three characters are kept so that a
  // drive root such as "C:\" stays whole. The folder is created on each call; CreateDirectoryW
  // makes one level, so the parent has to exist already.
  std::wstring f = folderOverride.empty() ? Config::DataDir() + L"\\vault" : folderOverride;
  while (f.size() > 3 && (f.back() == L'\\' || f.back() == L'/')) f.pop_back();
  CreateDirectoryW(f.c_str(), nullptr);
  return f;
}

std::wstring Vault::IndexPath() const { return Folder() + L"\\index.ini"; }

// Deletes a file only if it lies directly in the vault's folder. Both paths are made absolute
// first, so a ".." is resolved before the parents are compared, and a file in a subfolder, such as
// the index copy, is refused. Returns false as well when the file is in use or already gone.
bool Vault::DeleteVaultFile(const std::wstring& path) const {
  std::wstring full = FullPath(path);
  std::wstring folder = FullPath(Folder());
  if (full.empty() || folder.empty()) return false;
  size_t slash = full.find_last_of(L'\\');
  if (slash == std::wstring::npos) return false;
  if (!SameText(full.substr(0, slash), folder)) return false;
  if (VaultComponent(full).empty()) return false;
  return DeleteFileW(full.c_str()) != FALSE;
}

uint64_t Vault::NewId() {
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  uint64_t now = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // The id is the current time in 100 ns units, or one more than the last id when the clock has
  // not moved on or was set back. Ids therefore keep growing, and Load can sort by them to put the
  // newest first.
  lastId = std::max(now, lastId + 1);
  return lastId;
}

VaultItem* Vault::Find(uint64_t id) {
  for (VaultItem& i : items)
    if (i.id == id) return &i;
  return nullptr;
}

// Creates a file under a name built from a fresh id and hands back the open handle, the id and the
// path. CREATE_NEW refuses a name already in use, and each of up to 32 tries takes a new id; any
// other error ends the loop. On failure the handle is empty and so is path.
UniqueHandle Vault::CreateNewFile(const std::function<std::wstring(uint64_t)>& make, uint64_t& id,
                                  std::wstring& path) {
  std::wstring folder = Folder();
  for (int tries = 0; tries < 32; ++tries) {
    id = NewId();
    path = folder + L"\\" + make(id);
    // Share mode 0 keeps others out while the file is being filled. It also blocks deletion, so a
    // caller must close the handle before it calls DeleteVaultFile after a failed write.
    UniqueHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (f) {
      // The index keeps the name the file system gave the file, which may
      // differ from the one asked for (Windows drops trailing dots and
      // blanks); a name the sweep could not match would lose the file.
      wchar_t real[MAX_PATH * 4];
      DWORD n = GetFinalPathNameByHandleW(f.get(), real, MAX_PATH * 4, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (n > 0 && n < MAX_PATH * 4) {
        std::wstring c = VaultComponent(std::wstring(real, n));
        if (!c.empty()) path = folder + L"\\" + c;
      }
      return f;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  path.clear();
  return {};
}

std::wstring Vault::BackupPath() const { return Folder() + L"\\backup\\index.ini"; }

// Writes the full list to a temporary file and then moves it over index.ini, so a failure part way
// leaves the old index in place. Callers that changed items have to restore them when this returns
// false.
bool Vault::Save() {
  if (blocked) return false;  // an index that could not be read is never written over
  std::wstring index = IndexPath();
  std::wstring tmp = index + L".tmp";
  // A leftover from an interrupted save could hold sections of items that no longer exist, and the
  // ini calls below would add to them.
  DeleteFileW(tmp.c_str());
  bool ok = EnsureIniFile(tmp);
  for (const VaultItem& i : items) {
    std::wstring sec = FormatW(L"i%llu", static_cast<unsigned long long>(i.id));
    ok = ok && WriteIniString(tmp, sec, L"Kind", std::to_wstring(i.kind));
    ok = ok && WriteIniString(tmp, sec, L"Name", i.name);
    ok = ok && WriteIniString(tmp, sec, L"Path", i.path);
    ok = ok && WriteIniString(tmp, sec, L"Owned", i.owned ? L"1" : L"0");
    ok = ok && WriteIniString(tmp, sec, L"Size", std::to_wstring(i.size));
  }
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, tmp.c_str());  // flush the profile cache
  if (!ok || !MoveFileExW(tmp.c_str(), index.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Log(L"notch: the vault index could not be written");
    DeleteFileW(tmp.c_str());
    return false;
  }
  // The copy beside it is what the next load falls back on when index.ini
  // goes missing, and what the sweep keeps when the two differ.
  std::wstring backup = BackupPath();
  // The copy lives in a subfolder, which the sweep in Load passes over. Failing to write it is
  // logged but does not undo the save, since index.ini is already in place.
  CreateDirectoryW(backup.substr(0, backup.find_last_of(L'\\')).c_str(), nullptr);
  if (!CopyFileW(index.c_str(), backup.c_str(), FALSE)) Log(L"notch: the vault index copy could not be written");
  return true;
}

namespace {

// A stored text's preview: the start of its file.
void LoadTextPreview(VaultItem& item) {
  std::string bytes;
  if (!ReadCapped(item.path, kPreviewReadCap, bytes)) return;
  // 600 bytes are enough for the 240 characters of a preview in plain ASCII even after 360 leading
  // blanks. Text with longer UTF-8 sequences may give a shorter preview than the one made when the
  // item was added.
  if (bytes.size() > 600) bytes.resize(600);
  item.preview = VaultPreview(DecodeUtf8(bytes));
}

// The difference decides what Load may do: a missing index can be replaced by its copy, while an
// unreadable one blocks the vault.
enum class IndexState { Missing, Unreadable, Whole };

struct IndexRead {
  IndexState state = IndexState::Missing;
  std::vector<VaultItem> items;  // as parsed; owned paths not yet rebased
};

// One index file: its bytes are checked first, so that a file held open by
// another program or cut short is never taken for an empty vault.
IndexRead ReadIndex(const std::wstring& path) {
  IndexRead r;
  std::string bytes;
  {
    UniqueHandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) {
      DWORD e = GetLastError();
      // Only "not found" counts as missing. A sharing violation or denied access means that the
      // index may well exist, so it must not be treated as an empty vault.
      r.state = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? IndexState::Missing : IndexState::Unreadable;
      return r;
    }
  }
  r.state = IndexState::Unreadable;
  // The empty test covers both a file of zero bytes and one over 8 MiB, which ReadCapped returns
  // as empty with success.
  if (!ReadCapped(path, 8ull << 20, bytes) || bytes.empty()) return r;
  size_t sections = 0;
  for (const std::wstring& sec : IniSectionNames(path)) {
    if (sec.empty() || sec[0] != L'i') continue;
    auto read = [&](const wchar_t* key, const wchar_t* def) {
      std::wstring v = ReadIniString(path, sec, key, def);
      if (v.size() > kIniValueChars) v.resize(kIniValueChars);
      return v;
    };
    VaultIndexSection raw{sec, read(L"Kind", L"0"), read(L"Name", L""), read(L"Path", L""),
                          read(L"Owned", L"0"), read(L"Size", L"0")};
    VaultItem item;
    if (!ParseVaultSection(raw, item)) continue;
    ++sections;
    r.items.push_back(std::move(item));
  }
  if (!VaultIndexIsWhole(bytes, sections)) {
    // The parsed items are thrown away too: a cut index may list only part of the vault, and the
    // sweep would delete the files of the rest.
    r.items.clear();
    return r;
  }
  r.state = IndexState::Whole;
  return r;
}

}  // namespace

// Rebuilds the list from disk. It reads index.ini and its copy, drops entries whose own file is
// gone, brings back files that only the copy lists, sorts, and sweeps files that neither index
// names. Any difference from index.ini is saved at the end. With no index at all the vault starts
// empty and nothing is deleted.
void Vault::Load() {
  moveMode = ReadIniInt(NotchIniPath(), L"Vault", L"Mode", 0) != 0;
  items.clear();
  loaded = false;
  blocked = false;
  std::wstring folder = Folder();
  IndexRead current = ReadIndex(IndexPath());
  IndexRead backup = ReadIndex(BackupPath());
  // The copy steps in only when index.ini is missing. If the copy exists but cannot be read it is
  // still chosen, and the test below then blocks the vault instead of starting an empty one.
  const bool fromBackup = current.state == IndexState::Missing && backup.state != IndexState::Missing;
  const IndexRead& index = fromBackup ? backup : current;
  if (index.state == IndexState::Unreadable) {
    // Saving over it, or sweeping by it, would lose every file it lists:
    // nothing changes until a later load reads it.
    blocked = true;
    Log(L"notch: the vault index cannot be read now; the vault stays as it is");
    return;
  }
  // Loading from the copy counts as a change, so that index.ini is written again.
  bool dirty = fromBackup;
  // The vault's own files are found in its folder whatever the index says,
  // so a moved data folder keeps them and no entry can point outside it.
  auto rebase = [&](VaultItem& item) {
    if (!item.OwnsFile()) return true;
    std::wstring c = VaultComponent(item.path);
    if (c.empty()) return false;
    item.path = folder + L"\\" + c;
    return true;
  };
  for (VaultItem item : index.items) {
    // Raised even for an entry that is dropped below, so that a new id cannot repeat one this
    // index has used.
    lastId = std::max(lastId, item.id);
    if (!rebase(item)) {
      dirty = true;
      continue;
    }
    if (item.OwnsFile()) {
      if (!FileExistsW(item.path)) {
        dirty = true;
        continue;
      }
      if (item.kind == 1) LoadTextPreview(item);
    }
    items.push_back(std::move(item));
  }
  // What the sweep keeps: the files of both indexes. A file of the vault's
  // own that only the kept copy lists and that is still there comes back
  // as an item (index.ini was cut short or replaced behind the vault's back).
  std::vector<std::wstring> kept;
  if (backup.state == IndexState::Whole && !fromBackup) {
    for (VaultItem item : backup.items) {
      if (!item.OwnsFile() || !rebase(item)) continue;
      // Recorded before the tests below, so a file the copy lists escapes this sweep even when it
      // does not come back as an item.
      kept.push_back(item.path);
      if (Find(item.id) || !FileExistsW(item.path)) continue;
      bool listed = false;
      for (const VaultItem& i : items)
        if (i.OwnsFile() && SameText(i.path, item.path)) listed = true;
      if (listed) continue;
      lastId = std::max(lastId, item.id);
      if (item.kind == 1) LoadTextPreview(item);
      items.push_back(std::move(item));
      dirty = true;
    }
  }
  // Items brought back from the copy were appended at the end; sorting by id puts them in their
  // place by age, newest first.
  std::stable_sort(items.begin(), items.end(), [](const VaultItem& a, const VaultItem& b) { return a.id > b.id; });
  for (const VaultItem& i : items)
    if (i.OwnsFile()) kept.push_back(i.path);
  // Orphans go only when an index was read: with none, nothing tells the
  // vault's files from anything else in the folder.
  if (index.state == IndexState::Whole) {
    WIN32_FIND_DATAW fd;
    UniqueFindHandle h(FindFirstFileW((folder + L"\\*").c_str(), &fd));
    if (h) {
      // The names are collected first and deleted after the search handle is closed, so the folder
      // does not change while it is being listed.
      std::vector<std::wstring> orphans;
      do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        std::wstring name = fd.cFileName;
        if (SameText(name, L"index.ini")) continue;
        std::wstring full = folder + L"\\" + name;
        bool keep = false;
        for (const std::wstring& k : kept)
          if (SameText(k, full)) keep = true;
        if (!keep) orphans.push_back(full);
      } while (FindNextFileW(h.get(), &fd));
      h.reset();
      for (const std::wstring& o : orphans) DeleteVaultFile(o);
    }
  }
  loaded = true;
  if (dirty) Save();
}

// Tries the load again on each call until one succeeds, so a vault blocked by a file in use
// recovers at a later add without a restart.
bool Vault::Writable() {
  if (!loaded) Load();
  return loaded;
}

void Vault::Changed(bool thumbs) {
  if (thumbs) RequestThumbs();
  if (onChanged) onChanged();
}

// The common end of the add methods; Writable must have returned true before. The items may
// already have files on disk, so each way out must either list them or delete them: the surplus
// goes at once, and all the new ones go if the save fails. After success the evicted files are
// deleted, thumbnails are requested and onChanged is called.
VaultAddResult Vault::Insert(std::vector<VaultItem> added) {
  VaultAddResult r;
  r.offered = static_cast<int>(added.size());
  auto dropFiles = [this](const std::vector<VaultItem>& list) {
    for (const VaultItem& i : list)
      if (i.OwnsFile() && !i.path.empty()) DeleteVaultFile(i.path);
  };
  size_t take = VaultTake(items, added);
  if (take < added.size()) {
    r.full = true;
    dropFiles(std::vector<VaultItem>(added.begin() + static_cast<std::ptrdiff_t>(take), added.end()));
    added.resize(take);
  }
  if (added.empty()) return r;
  for (VaultItem& a : added)
    if (a.id == 0) a.id = NewId();
  std::vector<VaultItem> before = items;
  std::vector<VaultItem> fresh = added;
  std::vector<VaultItem> gone = VaultInsert(items, std::move(added));
  if (!Save()) {
    // The full list is put back because VaultInsert may have both replaced references and dropped
    // old items. Their files are still on disk, since gone is deleted only after a successful
    // save.
    items = std::move(before);
    dropFiles(fresh);
    r.refusal = VaultRefusal::SaveFailed;
    return r;
  }
  for (const VaultItem& g : gone)
    if (g.OwnsFile()) r.evictedOwned = true;
  dropFiles(gone);
  r.added = static_cast<int>(fresh.size());
  Changed(true);
  return r;
}

// Adds a reference to a file that stays where it is; nothing is copied. The id remains 0 until
// Insert sets it.
bool Vault::AddFileRef(const std::wstring& path, bool checkExists, std::vector<VaultItem>& out) {
  if (path.empty()) return false;
  if (checkExists && !FileExistsW(path)) return false;
  VaultItem item;
  item.kind = 0;
  item.owned = false;
  item.path = path;
  item.name = AfterLastSlash(path);
  item.size = FileSizeOf(path);
  out.push_back(std::move(item));
  return true;
}

namespace {

VaultAddResult Refused() {
  VaultAddResult r;
  r.refusal = VaultRefusal::IndexUnreadable;
  return r;
}

}  // namespace

bool Vault::AddFile(const std::wstring& path) {
  std::vector<VaultItem> added;
  if (!AddFileRef(path, true, added) || !Writable()) return false;
  return Insert(std::move(added)).added > 0;
}

VaultAddResult Vault::AddFiles(const std::vector<std::wstring>& paths) {
  std::vector<VaultItem> added;
  // Paths that do not exist are passed over, so the offered count in the result covers the
  // existing ones and not the length of paths.
  for (const std::wstring& p : paths) AddFileRef(p, true, added);
  if (added.empty()) return {};
  if (!Writable()) return Refused();
  return Insert(std::move(added));
}

bool Vault::WriteTextItem(const std::wstring& text, std::vector<VaultItem>& out) {
  if (VaultTextIsBlank(text)) return false;
  uint64_t id = 0;
  std::wstring path;
  UniqueHandle f(CreateNewFile([](uint64_t i) { return FormatW(L"text_%llu.txt", (unsigned long long)i); }, id, path));
  if (!f) return false;
  std::string utf8 = WideToUtf8(text);
  bool ok = WriteAll(f.get(), utf8.data(), utf8.size());
  // Closed before the result is looked at, because DeleteVaultFile cannot remove a file that this
  // handle still holds without sharing.
  f.reset();
  if (!ok) {
    DeleteVaultFile(path);
    return false;
  }
  VaultItem item;
  item.id = id;
  item.kind = 1;
  item.name = L"Texto";
  item.path = path;
  item.preview = VaultPreview(text);
  // Counts UTF-16 units, not the bytes of the UTF-8 file: "año" has size 3 and takes 4 bytes on
  // disk.
  item.size = text.size();
  out.push_back(std::move(item));
  return true;
}

bool Vault::AddText(const std::wstring& text) { return AddTextResult(text).added > 0; }

VaultAddResult Vault::AddTextResult(const std::wstring& text) {
  if (VaultTextIsBlank(text)) return {};
  // Asked before the file is written, so that a vault whose index cannot be read does not collect
  // files that no index would list.
  if (!Writable()) return Refused();
  std::vector<VaultItem> added;
  if (!WriteTextItem(text, added)) return {};
  return Insert(std::move(added));
}

bool Vault::WritePngItem(const uint8_t* png, size_t size, std::vector<VaultItem>& out) {
  if (size < 8 || memcmp(png, kPngSignature, 8) != 0 || size > kVaultMaxFileBytes) return false;
  // A few bytes can declare a frame whose pixels would not fit in memory
  // when the image is copied or dragged out.
  uint32_t w = 0, h = 0;
  if (PngFrameSize(png, size, w, h) && !VaultFrameFits(w, h)) return false;
  uint64_t id = 0;
  std::wstring path;
  UniqueHandle f(CreateNewFile([](uint64_t i) { return FormatW(L"img_%llu.png", (unsigned long long)i); }, id, path));
  if (!f) return false;
  bool ok = WriteAll(f.get(), png, size);
  f.reset();
  if (!ok) {
    DeleteVaultFile(path);
    return false;
  }
  VaultItem item;
  item.id = id;
  item.kind = 2;
  item.name = L"Imagen";
  item.path = path;
  item.size = size;
  out.push_back(std::move(item));
  return true;
}

// Converts first and then stores through WritePngItem, so an image that arrives as a bitmap is
// kept as PNG like the others.
bool Vault::WriteDibItem(const uint8_t* dib, size_t size, std::vector<VaultItem>& out) {
  std::string png;
  if (!DibToPngBytes(dib, size, png)) return false;
  return WritePngItem(reinterpret_cast<const uint8_t*>(png.data()), png.size(), out);
}

bool Vault::AddDib(const std::vector<uint8_t>& dib) { return AddDibResult(dib).added > 0; }

VaultAddResult Vault::AddDibResult(const std::vector<uint8_t>& dib) {
  if (!Writable()) return Refused();
  std::vector<VaultItem> added;
  if (!WriteDibItem(dib.data(), dib.size(), added)) return {};
  return Insert(std::move(added));
}

// Writes outside the vault and adds no item. The image is encoded before the target is opened, so
// a bitmap that cannot be converted leaves an existing target untouched; a failed write removes
// the incomplete file.
bool Vault::SaveDibAsPng(const std::vector<uint8_t>& dib, const std::wstring& path) {
  std::string png;
  if (!DibToPngBytes(dib.data(), dib.size(), png)) return false;
  UniqueHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return false;
  bool ok = WriteAll(f.get(), png.data(), png.size());
  f.reset();
  if (!ok) DeleteFileW(path.c_str());
  return ok;
}

int Vault::AddFrom(IDataObject* data) { return AddFromData(data).added; }

// Tries the formats from the most to the least specific: real files, virtual files, images, text.
// A later group is tried only while the earlier ones gave no item, so a source that offers the
// same content in several forms is stored once.
VaultAddResult Vault::AddFromData(IDataObject* data) {
  if (!data) return {};
  if (!Writable()) return Refused();
  std::vector<VaultItem> added;
  // 1. Files.
  {
    FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (SUCCEEDED(data->GetData(&f, &m))) {
      if (m.tymed == TYMED_HGLOBAL && m.hGlobal) {
        // Read within the block's size: any program can offer one.
        std::vector<std::wstring> paths;
        // No limit on the number of paths here: VaultTake decides later how many fit, and Insert
        // can then report how many were offered.
        ReadDropFiles(m.hGlobal, SIZE_MAX, kDropPathMaxChars, paths);
        for (const std::wstring& path : paths) AddFileRef(path, false, added);
      }
      ReleaseStgMedium(&m);
    }
  }
  // 2. Virtual files.
  std::string groupBytes;
  if (added.empty() && GetGlobalData(data, ClipFormatFileGroupW(), groupBytes) && groupBytes.size() >= sizeof(UINT)) {
    UINT count = 0;
    memcpy(&count, groupBytes.data(), sizeof(UINT));
    // The count comes from the other program, so it is held to the descriptors that the block can
    // contain. With 592 bytes each, a block of 1188 bytes has room for (1188 - 4) / 592 = 2, even
    // if it claims 1000.
    uint64_t room = (groupBytes.size() - sizeof(UINT)) / sizeof(FILEDESCRIPTORW);
    if (count > room) count = static_cast<UINT>(room);
    const FILEDESCRIPTORW* fds = reinterpret_cast<const FILEDESCRIPTORW*>(groupBytes.data() + sizeof(UINT));
    std::wstring folder = Folder();
    for (UINT i = 0; i < count && i < kVaultMaxVirtualFiles; ++i) {
      FILEDESCRIPTORW fd;
      memcpy(&fd, &fds[i], sizeof(fd));
      if ((fd.dwFlags & FD_ATTRIBUTES) && (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      // The index of the descriptor selects which file's contents to fetch. Skipped folders must
      // therefore not shift it, which is why i is used and not a count of stored files.
      FORMATETC f{ClipFormatFileContents(), nullptr, DVASPECT_CONTENT, static_cast<LONG>(i),
                  TYMED_HGLOBAL | TYMED_ISTREAM};
      STGMEDIUM m{};
      if (FAILED(data->GetData(&f, &m))) continue;
      // The fixed array may come without a closing NUL, so the search for one stops at its end.
      std::wstring descName(fd.cFileName, wcsnlen(fd.cFileName, MAX_PATH));
      std::wstring name;
      uint64_t id = 0;
      std::wstring path;
      // The id is only known once the file exists; the name must keep the
      // whole path under MAX_PATH with the longest id.
      size_t room2 = MAX_PATH - 1 > folder.size() + 22 ? MAX_PATH - 1 - folder.size() - 22 : 1;
      name = VaultFileName(descName, room2);
      UniqueHandle out(CreateNewFile([&](uint64_t n) { return FormatW(L"%llu_", (unsigned long long)n) + name; },
                                     id, path));
      bool ok = false;
      uint64_t total = 0;
      if (out) {
        if (m.tymed == TYMED_HGLOBAL && m.hGlobal) {
          std::string bytes;
          if (GlobalBytes(m.hGlobal, bytes)) {
            // A block may be larger than the file it carries.
            if (fd.dwFlags & FD_FILESIZE) {
              uint64_t declared = (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
              if (declared < bytes.size()) bytes.resize(static_cast<size_t>(declared));
            }
            ok = bytes.size() <= kVaultMaxFileBytes && WriteAll(out.get(), bytes.data(), bytes.size());
            total = bytes.size();
          }
        } else if (m.tymed == TYMED_ISTREAM && m.pstm) {
          // A stream is copied in pieces of 64 KiB because its length is not known ahead. The
          // limit is checked before each write, so an endless stream stops there; a read of 0
          // bytes is the end of the file.
          std::vector<char> chunk(65536);
          ok = true;
          for (;;) {
            ULONG got = 0;
            HRESULT hr = m.pstm->Read(chunk.data(), static_cast<ULONG>(chunk.size()), &got);
            if (FAILED(hr)) {
              ok = false;
              break;
            }
            if (got == 0) break;
            total += got;
            if (total > kVaultMaxFileBytes || !WriteAll(out.get(), chunk.data(), got)) {
              ok = false;
              break;
            }
          }
        }
        out.reset();
        if (!ok) DeleteVaultFile(path);
      }
      ReleaseStgMedium(&m);
      // One file that cannot be stored does not stop the others; its partial copy has been deleted
      // above.
      if (!ok) continue;
      VaultItem item;
      item.id = id;
      item.kind = 0;
      item.owned = true;
      // The name the file system gave the file (CreateNewFile), after "<id>_".
      std::wstring stored = AfterLastSlash(path), prefix = FormatW(L"%llu_", (unsigned long long)id);
      item.name = stored.compare(0, prefix.size(), prefix) == 0 && stored.size() > prefix.size()
                      ? stored.substr(prefix.size())
                      : name;
      item.path = path;
      item.size = total;
      added.push_back(std::move(item));
    }
  }
  // 3. Images.
  if (added.empty()) {
    std::string bytes;
    // PNG is tried before CF_DIB because it can be stored as it came, without being decoded and
    // encoded again.
    if (GetGlobalData(data, ClipFormatPng(), bytes))
      WritePngItem(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), added);
    if (added.empty() && GetGlobalData(data, CF_DIB, bytes))
      WriteDibItem(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), added);
  }
  // 4. Text.
  if (added.empty()) {
    std::string bytes;
    std::wstring text;
    if (GetGlobalData(data, CF_UNICODETEXT, bytes)) {
      // The length is rounded down to whole characters, and the search for the NUL stays inside
      // the block, so text without a terminator is read up to the end of the block.
      size_t n = bytes.size() / sizeof(wchar_t);
      const wchar_t* p = reinterpret_cast<const wchar_t*>(bytes.data());
      text.assign(p, wcsnlen(p, n));
    } else if (GetGlobalData(data, CF_TEXT, bytes)) {
      size_t len = strnlen(bytes.data(), bytes.size());
      if (len) {
        int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(len), nullptr, 0);
        text.assign(static_cast<size_t>(std::max(n, 0)), L'\0');
        if (n > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(len), text.data(), n);
      }
    }
    if (text.size() > kVaultMaxTextChars) text.resize(kVaultMaxTextChars);
    if (!text.empty()) WriteTextItem(text, added);
  }
  if (added.empty()) return {};
  return Insert(std::move(added));
}

bool Vault::Remove(uint64_t id, bool deleteFile) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->id != id) continue;
    // The index goes first: a file is deleted only once no index lists it.
    VaultItem gone = std::move(*it);
    // The position is kept so that a failed save can put the item back exactly where it was.
    size_t at = static_cast<size_t>(it - items.begin());
    items.erase(it);
    if (!Save()) {
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(gone));
      return false;
    }
    if (deleteFile && gone.OwnsFile()) DeleteVaultFile(gone.path);
    Changed(false);
    return true;
  }
  return false;
}

// The empty index is saved before any file is deleted. When the save fails, also because the vault
// is blocked, the list comes back and no file has been touched.
bool Vault::Clear() {
  std::vector<VaultItem> gone = std::move(items);
  items.clear();
  if (!Save()) {
    items = std::move(gone);
    return false;
  }
  for (const VaultItem& i : gone)
    if (i.OwnsFile() && !i.path.empty()) DeleteVaultFile(i.path);
  Changed(false);
  return true;
}

// The mode is kept in the settings file and not in the vault index, so it can be changed while the
// index is blocked; Load reads it again from there.
void Vault::SetMode(bool move) {
  moveMode = move;
  WriteIniString(NotchIniPath(), L"Vault", L"Mode", move ? L"1" : L"0");
}

void Vault::DropBitmaps() {
  for (VaultItem& i : items) {
    i.bitmap.Reset();
    i.bitmapGeneration = 0;
  }
}

bool Vault::CopyToClipboard(uint64_t id) {
  VaultItem* item = Find(id);
  if (!item || !FileExistsW(item->path)) return false;
  // Every block is made before the clipboard is touched: an item that
  // cannot be read leaves the clipboard as it was.
  UniqueGlobal main, second;
  CLIPFORMAT mainFormat = 0, secondFormat = 0;
  if (item->kind == 1) {
    std::wstring text;
    if (!ReadTextFile(item->path, text)) return false;
    // The size takes in the closing NUL, which CF_UNICODETEXT needs to mark the end of the text.
    main.reset(MakeClipboardGlobal(text.c_str(), (text.size() + 1) * sizeof(wchar_t)));
    mainFormat = CF_UNICODETEXT;
  } else if (item->kind == 2) {
    ComPtr<IWICImagingFactory> wic = Wic();
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ComPtr<IWICBitmapFrameDecode> frame = DecodeFile(wic.Get(), item->path);
    if (!frame || !ToBgra(wic.Get(), frame.Get(), px, w, h)) return false;
    std::vector<uint8_t> dib = BgraToDib(px.data(), w, h);
    main.reset(MakeClipboardGlobal(dib.data(), dib.size()));
    mainFormat = CF_DIB;
    std::string png;
    // The PNG is an extra beside the bitmap, for programs that read transparency from it. Without
    // it the copy still succeeds, as only the main block is required.
    if (ReadCapped(item->path, kPngReadCap, png) && !png.empty()) {
      second.reset(MakeClipboardGlobal(png.data(), png.size()));
      secondFormat = ClipFormatPng();
    }
  } else {
    main.reset(MakeDropFilesW(item->path));
    mainFormat = CF_HDROP;
    // Asks the program that pastes to copy the file, whatever the vault's own move mode is.
    DWORD copy = DROPEFFECT_COPY;
    second.reset(MakeClipboardGlobal(&copy, sizeof(copy)));
    secondFormat = ClipFormatPreferredEffect();
  }
  if (!main) return false;
  if (!OpenClipboardRetry()) return false;
  EmptyClipboard();
  // The clipboard owns a block once SetClipboardData took it.
  bool ok = SetClipboardData(mainFormat, main.get()) != nullptr;
  // Release gives up ownership only after the clipboard accepted the block; otherwise UniqueGlobal
  // frees it. Freeing an accepted block would break the clipboard's data.
  if (ok) main.release();
  if (second && SetClipboardData(secondFormat, second.get())) second.release();
  CloseClipboard();
  return ok;
}

bool Vault::SaveAs(uint64_t id, const std::wstring& target) {
  VaultItem* item = Find(id);
  if (!item || target.empty() || !FileExistsW(item->path)) return false;
  std::wstring src = FullPath(item->path), dst = FullPath(target);
  // Refuses to write an item over itself, where opening the target for writing would empty the
  // source.
  if (dst.empty() || SameText(src, dst)) return false;
  std::wstring ext = LowerExt(target);
  if (item->IsImage() && (ext == L".jpg" || ext == L".jpeg" || ext == L".bmp")) {
    ComPtr<IWICImagingFactory> wic = Wic();
    ComPtr<IWICBitmapFrameDecode> frame = DecodeFile(wic.Get(), item->path);
    std::string bytes;
    bool jpeg = ext != L".bmp";
    // Everything is encoded in memory before the target is opened, so a failure here leaves an
    // existing file as it was. The 24-bit format has no alpha, so transparency is lost in both
    // JPEG and BMP.
    if (!frame || !Encode(wic.Get(), frame.Get(), jpeg ? GUID_ContainerFormatJpeg : GUID_ContainerFormatBmp,
                          GUID_WICPixelFormat24bppBGR, jpeg ? 0.92f : 0.0f, bytes))
      return false;
    UniqueHandle f(CreateFileW(dst.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return false;
    bool ok = WriteAll(f.get(), bytes.data(), bytes.size());
    f.reset();
    if (!ok) DeleteFileW(dst.c_str());
    return ok;
  }
  return CopyFileW(src.c_str(), dst.c_str(), FALSE) != FALSE;
}

bool Vault::DragOut(uint64_t id, bool& vanished) {
  vanished = false;
  VaultItem* item = Find(id);
  if (!item) return false;
  if (!FileExistsW(item->path)) {
    vanished = true;
    // The file is gone, so only the entry is removed. The vanished flag tells the caller this
    // apart from a drag that was cancelled, since both return false.
    Remove(id, false);
    return false;
  }
  // Copied because DoDragDrop runs a message loop: an add or a removal during the drag can move or
  // destroy the item that the pointer refers to. After the drag only these copies and the id are
  // used.
  const int kind = item->kind;
  const bool owned = item->owned;
  const std::wstring path = item->path;
  ComPtr<DataObj> obj = AdoptCom(new DataObj());
  if (kind == 1) {
    std::wstring text;
    ReadTextFile(path, text);
    obj->Add(CF_UNICODETEXT, MakeClipboardGlobal(text.c_str(), (text.size() + 1) * sizeof(wchar_t)));
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size() + 1), nullptr, 0, nullptr,
                                nullptr);
    if (n > 0) {
      std::string ansi(static_cast<size_t>(n), '\0');
      WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size() + 1), ansi.data(), n, nullptr,
                          nullptr);
      obj->Add(CF_TEXT, MakeClipboardGlobal(ansi.data(), ansi.size()));
    }
  } else if (kind == 2) {
    obj->Add(CF_HDROP, MakeDropFilesW(path));
    ComPtr<IWICImagingFactory> wic = Wic();
    // The frame lives in this block and is gone before the drag begins, so the decoder does not
    // hold the file when a target wants to move it.
    if (wic) {
      std::vector<uint32_t> px;
      int w = 0, h = 0;
      ComPtr<IWICBitmapFrameDecode> frame = DecodeFile(wic.Get(), path);
      if (frame && ToBgra(wic.Get(), frame.Get(), px, w, h)) {
        std::vector<uint8_t> dib = BgraToDib(px.data(), w, h);
        obj->Add(CF_DIB, MakeClipboardGlobal(dib.data(), dib.size()));
      }
    }
    std::string png;
    if (ReadCapped(path, kPngReadCap, png) && !png.empty())
      obj->Add(ClipFormatPng(), MakeClipboardGlobal(png.data(), png.size()));
  } else {
    obj->Add(CF_HDROP, MakeDropFilesW(path));
    DWORD effect = moveMode ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    obj->Add(ClipFormatPreferredEffect(), MakeClipboardGlobal(&effect, sizeof(effect)));
  }
  if (item->thumb && item->thumb->width > 0 && item->thumb->height > 0) {
    ComPtr<IDragSourceHelper> helper;
    if (SUCCEEDED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&helper)))) {
      // The thumbnail is already top-down with premultiplied alpha, which is what the drag image
      // needs, so its pixels are copied as they are. The offset of half the size puts the pointer
      // at the centre.
      const ToastImage& t = *item->thumb;
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
      bi.bmiHeader.biWidth = t.width;
      bi.bmiHeader.biHeight = -t.height;
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      void* bits = nullptr;
      UniqueBitmap bmp(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
      if (bmp && bits) {
        memcpy(bits, t.pixels.data(), t.pixels.size() * 4);
        SHDRAGIMAGE img{};
        img.sizeDragImage = SIZE{t.width, t.height};
        img.ptOffset = POINT{t.width / 2, t.height / 2};
        img.hbmpDragImage = bmp.get();
        img.crColorKey = 0xFFFFFFFF;
        // On success the helper owns the bitmap.
        if (SUCCEEDED(helper->InitializeFromBitmap(&img, obj.Get()))) bmp.release();
      }
    }
  }
  ComPtr<DragSource> source = AdoptCom(new DragSource());
  DWORD effect = DROPEFFECT_NONE;
  g_dragOut = true;
  // Returns when the button is released or the drag is cancelled. It needs OLE initialised on this
  // thread.
  HRESULT hr = DoDragDrop(obj.Get(), source.Get(), DragOutAllowed(kind, moveMode), &effect);
  g_dragOut = false;
  source.Reset();
  obj.Reset();
  DragOutcome outcome = DragOutResult(kind, owned, moveMode, hr, effect);
  if (!outcome.remove) return false;
  Remove(id, outcome.deleteFile);
  return true;
}

// Asks for thumbnails of files and images that have not been requested before; texts have none.
// One batch runs at a time, and items added meanwhile are picked up by the call at the end of the
// batch.
void Vault::RequestThumbs() {
  if (thumbsRunning) return;
  std::vector<std::pair<uint64_t, std::wstring>> list;
  for (VaultItem& i : items) {
    if (i.thumbRequested || i.kind == 1 || i.path.empty()) continue;
    // Set before the result is known, so a file for which the shell has no thumbnail is not asked
    // for again after each batch.
    i.thumbRequested = true;
    list.emplace_back(i.id, i.path);
  }
  if (list.empty()) return;
  thumbsRunning = true;
  auto source = thumbSource ? thumbSource : ShellThumb;
  std::weak_ptr<Vault*> alive = alive_;
  try {
    // Detached: the thread owns copies of everything it touches (the list,
    // the thumbnail source, a weak share of the vault's life) and reaches
    // the vault only from the UI thread, after checking that it still lives.
    std::thread([list = std::move(list), source, alive]() {
      HRESULT co = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
      auto results = std::make_shared<std::vector<std::pair<uint64_t, std::shared_ptr<ToastImage>>>>();
      for (const auto& [id, path] : list) {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        std::shared_ptr<ToastImage> img;
        if (source(path, px, w, h)) img = VaultThumbFromPixels(std::move(px), w, h);
        results->emplace_back(id, std::move(img));
      }
      // CoUninitialize must match a successful CoInitializeEx; after a failed one there is nothing
      // to undo.
      if (SUCCEEDED(co)) CoUninitialize();
      PostToUi([results, alive] {
        // The check runs on the UI thread, and the share is held until the lambda ends. When the
        // vault is gone, the results are simply dropped.
        std::shared_ptr<Vault*> life = alive.lock();
        if (!life) return;
        Vault* v = *life;
        // Cleared before RequestThumbs is called again below, which would otherwise return at
        // once. Items are looked up by id because the list may have changed, and an item removed
        // since then is passed over.
        v->thumbsRunning = false;
        for (auto& [id, img] : *results)
          if (VaultItem* i = v->Find(id)) i->thumb = img;
        if (v->onChanged) v->onChanged();
        v->RequestThumbs();
      });
    }).detach();
  } catch (...) {
    thumbsRunning = false;
  }
}
