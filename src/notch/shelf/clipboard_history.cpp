/*
 * Turns clipboard changes into a bounded list, newest first, and puts a chosen entry back on the
 * clipboard. After Start, OnClipboardUpdate reads the clipboard into a ClipSnapshot, closes it and
 * passes the snapshot to Record; there DecideClip picks one kind of content and ClipInsert applies
 * the limits. Restore goes the other way and moves its entry to the front. The two directions
 * share g_ignoreUntil, which keeps a restore from being recorded as a new copy.
 */
#include "notch/shelf/clipboard_history.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cstring>

#include "base/owners.h"
#include "base/util.h"
#include "notch/shelf/data_exchange.h"

namespace {

// Changes before this time are the history's own restore.
double g_ignoreUntil = 0;

UINT ExcludeFormat() {
  static UINT f = RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
  return f;
}
UINT CanIncludeFormat() {
  static UINT f = RegisterClipboardFormatW(L"CanIncludeInClipboardHistory");
  return f;
}

// An empty text counts as blank too.
bool Blank(const std::wstring& t) {
  for (wchar_t c : t)
    if (c != L' ' && c != L'\t' && c != L'\r' && c != L'\n') return false;
  return true;
}

// Images are compared byte by byte, header included, so the same picture under another header is a
// new entry.
bool SameContent(const ClipEntry& a, const ClipEntry& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == 0) return a.text == b.text;
  if (a.kind == 2) return a.files == b.files;
  return a.dib == b.dib;
}

// Copies the block, since a clipboard handle must not be used after the clipboard closes.
// GlobalSize can exceed the size once asked for, so extra bytes may follow the content.
std::vector<uint8_t> BlockBytes(HANDLE h) {
  std::vector<uint8_t> out;
  if (!h) return out;
  SIZE_T n = GlobalSize(h);
  const void* p = GlobalLock(h);
  if (!p) return out;
  out.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  GlobalUnlock(h);
  return out;
}

}  // namespace

// Written member by member: a field added to ClipEntry must be added here and in the move
// assignment, or it is lost whenever the vector shifts its entries.
ClipEntry::ClipEntry(ClipEntry&& o) noexcept
    : kind(o.kind),
      text(std::move(o.text)),
      files(std::move(o.files)),
      dib(std::move(o.dib)),
      width(o.width),
      height(o.height),
      thumb(std::move(o.thumb)),
      bitmap(std::move(o.bitmap)),
      bitmapGeneration(o.bitmapGeneration),
      time(o.time) {}

ClipEntry& ClipEntry::operator=(ClipEntry&& o) noexcept {
  if (this != &o) {
    kind = o.kind;
    text = std::move(o.text);
    files = std::move(o.files);
    dib = std::move(o.dib);
    width = o.width;
    height = o.height;
    thumb = std::move(o.thumb);
    bitmap = std::move(o.bitmap);  // the old one is released
    bitmapGeneration = o.bitmapGeneration;
    time = o.time;
  }
  return *this;
}

ClipEntry::~ClipEntry() { bitmap.Reset(); }

// The count leaves out the named file: three files starting with C:\a\b.txt give "b.txt y 2 más".
std::wstring ClipFilesText(const std::vector<std::wstring>& files) {
  if (files.empty()) return L"";
  const std::wstring& first = files[0];
  size_t at = first.find_last_of(L"\\/");
  std::wstring name = at == std::wstring::npos ? first : first.substr(at + 1);
  if (files.size() == 1) return name;
  return FormatW(L"%ls y %d más", name.c_str(), static_cast<int>(files.size() - 1));
}

// On false, out is left as it was.
bool DecideClip(const ClipSnapshot& snap, ClipEntry& out) {
  if (snap.excluded) return false;
  if (snap.hasCanInclude && snap.canInclude.size() >= 4) {
    // A zero in the first four bytes asks not to be recorded. A block shorter than that is
    // ignored, not taken as a refusal.
    DWORD v = 0;
    memcpy(&v, snap.canInclude.data(), 4);
    if (v == 0) return false;
  }
  if (!snap.files.empty()) {
    out = ClipEntry{};
    out.kind = 2;
    out.files.assign(snap.files.begin(),
                     snap.files.begin() + static_cast<ptrdiff_t>(std::min(snap.files.size(), kClipMaxFiles)));
    out.text = ClipFilesText(out.files);
    return true;
  }
  if (snap.hasText && !snap.text.empty() && snap.text.size() <= kClipMaxTextChars && !Blank(snap.text)) {
    out = ClipEntry{};
    out.kind = 0;
    out.text = snap.text;
    return true;
  }
  // Only a header that holds and an image wholly inside the block: the block
  // is decoded for the thumbnail and handed back whole on a restore.
  if (snap.hasDib && snap.dib.size() >= kClipMinDibBytes && snap.dib.size() <= kClipMaxDibBytes &&
      DibIsWhole(snap.dib.data(), snap.dib.size())) {
    DibFacts f;
    ReadDibFacts(snap.dib.data(), snap.dib.size(), f);
    out = ClipEntry{};
    out.kind = 1;
    out.dib = snap.dib;
    out.width = f.width;
    // A negative height marks rows stored top-down. DibIsWhole has already refused INT_MIN, so the
    // negation cannot overflow.
    out.height = f.height < 0 ? -f.height : f.height;
    return true;
  }
  return false;
}

void ClipInsert(std::vector<ClipEntry>& entries, ClipEntry&& entry) {
  // One match is enough, since every insertion here removes the entry's twin first.
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (SameContent(*it, entry)) {
      entries.erase(it);
      break;
    }
  }
  entries.insert(entries.begin(), std::move(entry));
  size_t images = 0;
  for (auto it = entries.begin(); it != entries.end();) {
    // Only images raise the count, and it runs from the newest, so a sixth image drops the oldest
    // one and leaves texts and files alone. The total limit is applied afterwards.
    if (it->kind == 1 && ++images > kClipMaxImages) {
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
  while (entries.size() > kClipMaxEntries) entries.pop_back();
}

// The decoder reads image files, so the block first gets a BMP file header. A failure at any step
// gives null, and Record still keeps the entry without a thumbnail.
std::shared_ptr<ToastImage> ClipThumb(const std::vector<uint8_t>& dib) {
  std::vector<uint8_t> bmp = DibToBmpFile(dib.data(), dib.size());
  if (bmp.empty()) return nullptr;
  Microsoft::WRL::ComPtr<IStream> stream = AdoptCom(SHCreateMemStream(bmp.data(), static_cast<UINT>(bmp.size())));
  if (!stream) return nullptr;
  return DecodeImageStream(stream.Get(), 96);
}

// A second call while listening does nothing, so the window is registered once.
void ClipboardHistory::Start(HWND window) {
  if (!listening && window) listening = AddClipboardFormatListener(window) != FALSE;
}

// Needs the window that was given to Start. The entries go as well; when not listening, nothing is
// touched.
void ClipboardHistory::Stop(HWND window) {
  if (!listening) return;
  RemoveClipboardFormatListener(window);
  listening = false;
  entries.clear();
  Changed();
}

void ClipboardHistory::Clear() {
  entries.clear();
  Changed();
}

void ClipboardHistory::DropBitmaps() {
  for (ClipEntry& e : entries) {
    e.bitmap.Reset();
    e.bitmapGeneration = 0;
  }
}

void ClipboardHistory::Remove(size_t i) {
  if (i >= entries.size()) return;
  entries.erase(entries.begin() + static_cast<ptrdiff_t>(i));
  Changed();
}

void ClipboardHistory::Record(const ClipSnapshot& snap) {
  ClipEntry e;
  if (!DecideClip(snap, e)) return;
  e.time = NowSeconds();
  if (e.kind == 1) e.thumb = ClipThumb(e.dib);
  ClipInsert(entries, std::move(e));
  Changed();
}

// The tests that need no open clipboard come first. From OpenClipboardRetry on, every way out must
// close it, or other programs stay locked out.
void ClipboardHistory::OnClipboardUpdate() {
  if (!listening || NowSeconds() < g_ignoreUntil) return;
  if (IsClipboardFormatAvailable(ExcludeFormat())) return;
  if (!OpenClipboardRetry()) return;
  ClipSnapshot snap;
  if (IsClipboardFormatAvailable(CanIncludeFormat())) {
    snap.hasCanInclude = true;
    snap.canInclude = BlockBytes(GetClipboardData(CanIncludeFormat()));
    if (snap.canInclude.size() >= 4) {
      DWORD v = 0;
      memcpy(&v, snap.canInclude.data(), 4);
      // The same test as in DecideClip, made early so that the content of a refused copy is never
      // read.
      if (v == 0) {
        CloseClipboard();
        return;
      }
    }
  }
  // Read within the block's size: any program can put one there.
  if (HANDLE h = GetClipboardData(CF_HDROP)) ReadDropFiles(h, kClipMaxFiles, kDropPathMaxChars, snap.files);
  // Follows DecideClip's order, so a large text or image is not copied when an earlier kind
  // already wins.
  if (snap.files.empty()) {
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
      std::vector<uint8_t> b = BlockBytes(h);
      const wchar_t* p = reinterpret_cast<const wchar_t*>(b.data());
      snap.hasText = true;
      // The limit stops the search at the end of the block when the text has no NUL.
      snap.text.assign(p, wcsnlen(p, b.size() / sizeof(wchar_t)));
    }
    bool textOk = snap.hasText && !snap.text.empty() && snap.text.size() <= kClipMaxTextChars && !Blank(snap.text);
    if (!textOk) {
      if (HANDLE h = GetClipboardData(CF_DIB)) {
        SIZE_T n = GlobalSize(h);
        // Checked before copying, so an oversized image costs no memory.
        if (n >= kClipMinDibBytes && n <= kClipMaxDibBytes) {
          snap.hasDib = true;
          snap.dib = BlockBytes(h);
        }
      }
    }
  }
  // Closed before Record, because decoding a thumbnail takes time in which no other program could
  // open the clipboard.
  CloseClipboard();
  Record(snap);
}

// The list changes only after the clipboard has taken the block; on any failure it stays as it
// was.
bool ClipboardHistory::Restore(size_t i) {
  if (i >= entries.size()) return false;
  const ClipEntry& e = entries[i];
  UniqueGlobal block;
  UINT format = 0;
  if (e.kind == 0) {
    // The NUL is part of the block: "abc" takes 4 units, 8 bytes.
    block.reset(MakeClipboardGlobal(e.text.c_str(), (e.text.size() + 1) * sizeof(wchar_t)));
    format = CF_UNICODETEXT;
  } else if (e.kind == 1) {
    block.reset(MakeClipboardGlobal(e.dib.data(), e.dib.size()));
    format = CF_DIB;
  } else {
    std::vector<uint8_t> bytes = DropFilesBytes(e.files);
    block.reset(MakeClipboardGlobal(bytes.data(), bytes.size()));
    format = CF_HDROP;
  }
  if (!block) return false;
  // Set before the clipboard is touched, so that it already holds when the update notice arrives.
  // Updates in the next 0.8 seconds are not recorded.
  g_ignoreUntil = NowSeconds() + 0.8;
  if (!OpenClipboardRetry()) return false;
  EmptyClipboard();
  // The clipboard owns the block once SetClipboardData took it.
  bool ok = SetClipboardData(format, block.get()) != nullptr;
  if (ok) block.release();
  CloseClipboard();
  if (!ok) return false;
  // From here e refers to an emptied entry and must not be read.
  ClipEntry moved = std::move(entries[i]);
  entries.erase(entries.begin() + static_cast<ptrdiff_t>(i));
  moved.time = NowSeconds();
  entries.insert(entries.begin(), std::move(moved));
  Changed();
  return true;
}
