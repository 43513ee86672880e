// The pages that keep things: the vault, the clipboard history and plugin
// pages, with the vault's and the clipboard's page actions.
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/owners.h"
#include "base/system_library.h"
#include "base/util.h"
#include "gfx/gfx.h"
#include "notch/window/notch_window.h"
#include "notch/pages/page_draw.h"

using Microsoft::WRL::ComPtr;

// ---- the save dialog ----

namespace {

// comdlg32 is loaded the first time the dialog is needed, not at start: an
// import of it makes every Quorvane process load the print spooler's client
// with it (under Wine also the printing system's and TLS libraries, some
// megabytes that a process without a save dialog never uses).
using SaveFileNameFn = BOOL(WINAPI*)(OPENFILENAMEW*);
// The static is set on the first call and kept, a null result included, so a lookup that failed is
// not tried again.
SaveFileNameFn SaveFileNameEntry() {
  static const SaveFileNameFn fn = SystemFunction<SaveFileNameFn>(L"comdlg32.dll", "GetSaveFileNameW");
  return fn;
}

// Returns false when the entry point is missing, the user cancels or the dialog fails; *path is
// written only on success.
bool SystemSaveDialog(const VaultSaveRequest& r, std::wstring* path) {
  wchar_t buffer[MAX_PATH] = {};
  // The buffer works both ways: it brings the proposed name in and takes the chosen path out.
  // lstrcpynW cuts a longer name to MAX_PATH - 1 characters and terminates it.
  lstrcpynW(buffer, r.proposedName.c_str(), MAX_PATH);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  // The structure only points into r's strings, so r must stay alive and unchanged until the
  // dialog returns.
  ofn.lpstrFilter = r.filter.c_str();
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = r.title.c_str();
  // A null extension tells the dialog to append nothing to a name typed without one.
  ofn.lpstrDefExt = r.defaultExtension.empty() ? nullptr : r.defaultExtension.c_str();
  // The overwrite question is asked inside the dialog, so a returned path already has the user's
  // consent. OFN_NOCHANGEDIR keeps the process's current directory from following the folder the
  // user browses to.
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
  SaveFileNameFn save = SaveFileNameEntry();
  if (!save || !save(&ofn)) return false;
  *path = buffer;
  return true;
}

// Holds the dialog in use as a local static, made on first use with the system dialog in it; the
// two functions below read and replace it through the reference.
VaultSaveDialogFn& SaveDialog() {
  static VaultSaveDialogFn fn = SystemSaveDialog;
  return fn;
}

}  // namespace

// Hands back the dialog used until now so that a caller can put it back later. An empty fn
// restores the system dialog, so the stored function is never empty when AskVaultSavePath calls
// it.
VaultSaveDialogFn SetVaultSaveDialog(VaultSaveDialogFn fn) {
  VaultSaveDialogFn old = SaveDialog();
  SaveDialog() = fn ? std::move(fn) : VaultSaveDialogFn(SystemSaveDialog);
  return old;
}

bool AskVaultSavePath(const VaultSaveRequest& request, std::wstring* path) {
  return SaveDialog()(request, path);
}

// kind 2 is an image, 1 a text and anything else a plain file, which gets neither a proposed name
// nor a default extension here. The time is used only for image names.
VaultSaveRequest VaultSaveRequestFor(int kind, const SYSTEMTIME& t) {
  using namespace std::string_literals;
  VaultSaveRequest r;
  r.title = L"Guardar como";
  // A filter is a list of strings with a null after each and one more at the end. The s suffix
  // keeps the nulls inside the text, where a plain wide literal would be cut at the first; the
  // last null is the one c_str() adds.
  const std::wstring all = L"Todos los archivos\0*.*\0"s;
  if (kind == 2) {
    r.filter = L"PNG (*.png)\0*.png\0"s + all;
    wchar_t name[64];
    // The time is written without colons, 14:07:09 as 140709, because Windows does not allow them
    // in file names.
    swprintf(name, 64, L"Imagen %04d-%02d-%02d %02d%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour,
             t.wMinute, t.wSecond);
    r.proposedName = name;
    r.defaultExtension = L"png";
  } else if (kind == 1) {
    r.filter = L"Texto (*.txt)\0*.txt\0"s + all;
    r.proposedName = L"Texto";
    r.defaultExtension = L"txt";
  } else {
    r.filter = all;
  }
  return r;
}

// ---- the page actions ----

void NotchWindow::OpenVaultItem(uint64_t id) {
  // An unknown item ends without a message; the other results each show one.
  switch (host.VaultOpen(id)) {
    case VaultOpenResult::Missing: return;
    case VaultOpenResult::Copied: Flash(L"Copiado al portapapeles"); break;
    case VaultOpenResult::NotCopied: Flash(L"No se encontró el contenido"); break;
    case VaultOpenResult::Opening: Flash(L"Abriendo…"); break;
    case VaultOpenResult::NoFile: Flash(L"No se encontró el archivo"); break;
  }
}

void NotchWindow::DragVaultItem(uint64_t id) {
  // The press is forgotten and the mouse capture given up before the host takes over the drag, so
  // this window does not go on holding the mouse meanwhile.
  pressed = false;
  dragCandidate = 0;
  if (hwnd && GetCapture() == hwnd) ReleaseCapture();
  // Here true is the failure result, the one that needs the message.
  if (host.VaultDragOut(id)) Flash(L"No se encontró el archivo");
  // Hover indices from before the drag may no longer fit what lies under the pointer, so they are
  // cleared and a repaint is asked for. dragCandidate is cleared a second time in case it was set
  // while the call ran.
  hoverHit = -1;
  hoverVaultRow = -1;
  dragCandidate = 0;
  dirty = true;
}

void NotchWindow::SaveVaultItemAs(uint64_t id) {
  int kind = 0;
  // An id that is no longer in the list ends here, before any dialog is shown. Without a list the
  // kind stays 0, a plain file. IsImage is asked first, so it wins over the stored kind.
  if (std::vector<VaultItem>* items = host.VaultItems()) {
    auto it = std::find_if(items->begin(), items->end(), [&](const VaultItem& i) { return i.id == id; });
    if (it == items->end()) return;
    kind = it->IsImage() ? 2 : it->kind == 1 ? 1 : 0;
  }
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::wstring path;
  // Cancelling is not an error and shows no message. Only the id goes on to VaultSaveAs, so no
  // iterator into the list is held while the path is being asked for.
  if (!host.AskSavePath(VaultSaveRequestFor(kind, now), &path) || path.empty()) return;
  if (host.VaultSaveAs(id, path))
    Flash(L"Guardado en " + path);
  else
    Flash(L"No se pudo guardar el archivo");
}

void NotchWindow::ImportClipboard() {
  ComPtr<IDataObject> data = host.VaultImportClipboard();
  // Checked here so that a clipboard without usable contents gets its own message instead of the
  // one AddToVault would make from an empty result.
  if (!data || !Vault::CanAccept(data.Get())) {
    Flash(L"No hay nada que importar en el portapapeles");
    return;
  }
  AddToVault(data.Get());
}

// The vault is loaded before anything is added to it. Null data is allowed: the result keeps its
// defaults and the message is made from those. Returns whether at least one item was added.
bool NotchWindow::AddToVault(IDataObject* data) {
  host.LoadVault();
  VaultAddResult result;
  if (data) result = host.VaultDropResult(data);
  const bool added = result.added > 0;
  // Starts the outline that PaintVaultPage draws around the tiles, at full strength.
  if (added) dropGlow = 1;
  Flash(VaultAddMessage(result));
  dirty = true;
  return added;
}

void NotchWindow::SetVolumeFromBar(float value) { host.SetVolume(std::clamp(value, 0.f, 1.f)); }

// ---- drawing ----

ID2D1Bitmap* ClipEntryBitmap(ClipEntry& entry) {
  Gfx& g = Gfx::Get();
  const auto& img = entry.thumb;
  if (!img || !g.IsReady() || !g.context) return nullptr;
  // A device bitmap belongs to the device that made it, so a cached one is used only while the
  // graphics generation is the one it was made in.
  const uint32_t gen = static_cast<uint32_t>(g.generation);
  if (entry.bitmap && entry.bitmapGeneration == gen) return entry.bitmap.Get();
  // Dropped before the checks below, so a failure leaves no bitmap of an older generation in the
  // entry.
  entry.bitmap.Reset();
  // CreateBitmap reads height rows of width * 4 bytes from the pointer without knowing where the
  // pixels end, so a short buffer has to be refused here. The product is formed in size_t, since
  // two large int sizes could overflow.
  if (img->width <= 0 || img->height <= 0 ||
      img->pixels.size() < static_cast<size_t>(img->width) * static_cast<size_t>(img->height))
    return nullptr;
  // At 96 dpi one unit of the bitmap is one pixel, so DrawPicture gets the pixel size from
  // GetSize.
  D2D1_BITMAP_PROPERTIES props = D2D1::BitmapProperties(
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
  if (FAILED(g.context->CreateBitmap(D2D1::SizeU(img->width, img->height), img->pixels.data(),
                                     static_cast<UINT32>(img->width) * 4, props,
                                     entry.bitmap.GetAddressOf()))) {
    entry.bitmap.Reset();
    return nullptr;
  }
  // Noted only after success; after a failure the next paint tries again.
  entry.bitmapGeneration = gen;
  return entry.bitmap.Get();
}

namespace {

using PageColours::White;

// Draws a pixel picture into the box, keeping its aspect and filling the box.
void DrawPicture(ID2D1DeviceContext* dc, ID2D1Bitmap* bmp, const D2D1_RECT_F& box, float opacity) {
  if (!bmp) return;
  D2D1_SIZE_F size = bmp->GetSize();
  if (size.width <= 0 || size.height <= 0) return;
  const float bw = box.right - box.left, bh = box.bottom - box.top;
  // The larger of the two ratios fills the box in both directions, and what sticks out is cut
  // equally on both sides. A 200 by 100 picture in a 100 by 100 box gives k 1 and takes the part
  // from x 50 to 150 at full height.
  const float k = std::max(bw / size.width, bh / size.height);
  const float sw = bw / k, sh = bh / k;
  D2D1_RECT_F src = D2D1::RectF((size.width - sw) / 2, (size.height - sh) / 2, (size.width + sw) / 2,
                                (size.height + sh) / 2);
  dc->DrawBitmap(bmp, box, opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, src);
}

// One line of text cut with an ellipsis at maxWidth, at (floor x, floor y).
void TextLine(ID2D1DeviceContext* dc, const std::wstring& text, IDWriteTextFormat* format, float x,
              float y, float maxWidth, float height, const D2D1_COLOR_F& colour) {
  // Callers may pass a width that has shrunk to nothing or below, as a clipboard row does when its
  // buttons use up the line; then no text is drawn.
  if (text.empty() || !format || maxWidth <= 1) return;
  Gfx& g = Gfx::Get();
  ComPtr<IDWriteTextLayout> layout = AdoptCom(g.MakeTextLayout(text, format, maxWidth, height));
  if (!layout) return;
  if (ID2D1SolidColorBrush* brush = g.Brush(colour))
    dc->DrawTextLayout(D2D1::Point2F(std::floor(x), std::floor(y)), layout.Get(), brush,
                       D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT);
}

// Without a format the width is 0, so layout sums stay usable without a check at each caller.
float TextWidth(const std::wstring& text, IDWriteTextFormat* format) {
  return format ? Gfx::Get().MeasureText(text, format).width : 0.f;
}

// The accent gradient (violet to cyan) across, or down, a rounded rectangle;
// the solid violet where no gradient can be made.
void FillGradient(ID2D1DeviceContext* dc, const D2D1_RECT_F& r, float radius, bool vertical, float o) {
  // The gradient covers exactly the rectangle passed in. Bars pass their filled part, so cyan is
  // reached at the end of the fill however short that is, unlike the volume bar, whose gradient
  // spans its whole length.
  D2D1_POINT_2F a = D2D1::Point2F(r.left, r.top);
  D2D1_POINT_2F b = vertical ? D2D1::Point2F(r.left, r.bottom) : D2D1::Point2F(r.right, r.top);
  if (ComPtr<ID2D1LinearGradientBrush> brush =
          AdoptCom(MakeGradientBrush(dc, a, b, PageColours::Violet(o), PageColours::Cyan(o)))) {
    dc->FillRoundedRectangle(D2D1::RoundedRect(r, radius, radius), brush.Get());
  } else {
    FillRoundRect(dc, r, radius, PageColours::Violet(o));
  }
}

// Everything a store page paints with in one paint.
struct PageCanvas {
  // The canvas refers to the window and the context without owning them, and is built anew in each
  // paint.
  NotchWindow& w;
  ID2D1DeviceContext* dc;
  float s, o;
  D2D1_RECT_F box;  // the page box; every hit is kept inside it

  // Trims the rectangle to the page: with the box ending at 120, one from 90 to 130 is kept as 90
  // to 120. If nothing is left no hit is recorded and no index is used up, so hit indices do not
  // match item indices; the item travels in arg.
  void Hit(D2D1_RECT_F r, int kind, uint64_t id, int32_t arg) const {
    r.left = std::max(r.left, box.left);
    r.top = std::max(r.top, box.top);
    r.right = std::min(r.right, box.right);
    r.bottom = std::min(r.bottom, box.bottom);
    if (r.right <= r.left || r.bottom <= r.top) return;
    w.hits.push_back({RectF{r.left, r.top, r.right, r.bottom}, kind, id, arg});
  }
  // True when the next hit to be pushed is the one under the pointer. Ask before that item's own
  // Hit and with no other Hit in between, or the answer belongs to a different item.
  bool HoveredNext() const { return w.hoverHit == static_cast<int32_t>(w.hits.size()); }

  // A pill with its label, laid from its right edge leftwards; returns its left.
  float PillLeftOf(float right, float top, const std::wstring& label, int kind, uint64_t id, int32_t arg,
                   IDWriteTextFormat* format, bool selected = false) const {
    // The width is the text rounded up plus 7s at each side. With right 400, s 1 and a text 35.2
    // wide it is 50, so 350 comes back, and the caller takes off a gap to place the next pill.
    const float h = 20 * s, pad = 7 * s;
    const float width = std::ceil(TextWidth(label, format)) + 2 * pad;
    D2D1_RECT_F r = D2D1::RectF(right - width, top, right, top + h);
    Pill(r, label, kind, id, arg, format, selected);
    return r.left;
  }
  void Pill(const D2D1_RECT_F& r, const std::wstring& label, int kind, uint64_t id, int32_t arg,
            IDWriteTextFormat* format, bool selected) const {
    // Read first, because the Hit at the end moves the index on. A selected pill keeps its
    // gradient under the pointer, so there hovering changes nothing.
    const bool hover = HoveredNext();
    const float radius = (r.bottom - r.top) / 2;
    if (selected)
      FillGradient(dc, r, radius, false, o);
    else
      FillRoundRect(dc, r, radius, White((hover ? 0.2f : 0.1f) * o));
    DrawTextInBand(dc, label, format,
                   r.left + ((r.right - r.left) - TextWidth(label, format)) / 2, r.top, r.bottom,
                   White((selected || hover ? 0.98f : 0.8f) * o));
    Hit(r, kind, id, arg);
  }
};

// An empty page's two centred lines, the first from top.
void EmptyNote(ID2D1DeviceContext* dc, const std::wstring& line, const std::wstring& hint, float x0, float width,
               float top, float s, float o) {
  Gfx& g = Gfx::Get();
  IDWriteTextFormat* big = g.TextFormat(13.f * s, 600);
  IDWriteTextFormat* small = g.TextFormat(11.f * s, 400);
  DrawTextInBand(dc, line, big, x0 + (width - TextWidth(line, big)) / 2, top, top + 22 * s, White(0.8f * o));
  DrawTextInBand(dc, hint, small, x0 + (width - TextWidth(hint, small)) / 2, top + 24 * s, top + 42 * s,
                 White(0.45f * o));
}

// The cast is needed because %d reads an int from the variable arguments, while size_t may be
// wider. An empty list shows the word alone.
std::wstring CountTitle(const wchar_t* word, size_t n) {
  return n ? FormatW(L"%ls · %d", word, static_cast<int>(n)) : std::wstring(word);
}

// Units are cut, not rounded: 3599 seconds read "hace 59 min" and 7300 read "hace 2 h". There is
// no step above hours, so 90000 read "hace 25 h".
std::wstring ClipAge(double seconds) {
  if (seconds < 60) return L"ahora";
  if (seconds < 3600) return FormatW(L"hace %d min", static_cast<int>(seconds / 60));
  return FormatW(L"hace %d h", static_cast<int>(seconds / 3600));
}

// Returns the extension in capitals, or nothing when there is no dot, nothing after it or more
// than five characters: "foto.jpeg" gives "JPEG" and "a." gives an empty text. The limit keeps a
// long tail from overflowing the tile, where it is drawn large.
std::wstring LowerExtOf(const std::wstring& name) {
  size_t dot = name.find_last_of(L'.');
  if (dot == std::wstring::npos || dot + 1 >= name.size() || name.size() - dot > 6) return {};
  std::wstring ext = name.substr(dot + 1);
  for (wchar_t& c : ext) c = static_cast<wchar_t>(towupper(c));
  return ext;
}

// A vault tile's picture, made again after the graphics were made again.
ID2D1Bitmap* VaultItemBitmap(ID2D1DeviceContext* dc, VaultItem& item) {
  // The picture data is checked before the cache here, so an item without usable pixels gives null
  // even if it holds a bitmap. The generation is stored only after success, as for clipboard
  // entries.
  const auto& img = item.thumb;
  if (!img || img->width <= 0 || img->height <= 0 ||
      img->pixels.size() < static_cast<size_t>(img->width) * static_cast<size_t>(img->height))
    return nullptr;
  const uint32_t gen = static_cast<uint32_t>(Gfx::Get().generation);
  if (item.bitmap && item.bitmapGeneration == gen) return item.bitmap.Get();
  item.bitmap.Reset();
  D2D1_BITMAP_PROPERTIES props = D2D1::BitmapProperties(
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
  if (FAILED(dc->CreateBitmap(D2D1::SizeU(img->width, img->height), img->pixels.data(),
                              static_cast<UINT32>(img->width) * 4, props, item.bitmap.GetAddressOf())))
    return nullptr;
  item.bitmapGeneration = gen;
  return item.bitmap.Get();
}

// A plugin tile's picture: made again when the plugin changed the image or
// the graphics were made again.
ID2D1Bitmap* PluginTileBitmap(ID2D1DeviceContext* dc, PageTile& tile) {
  const auto& img = tile.image;
  const int32_t gen = Gfx::Get().generation;
  // Three things make the cached bitmap usable: it exists, the plugin has not changed the image
  // since, and the graphics are of the same generation.
  if (tile.bitmap && !tile.imageChanged && tile.bitmapGeneration == gen) return tile.bitmap.get();
  tile.bitmap.reset();
  // Cleared before the checks that can fail. The retry does not depend on this flag: the empty
  // bitmap alone sends the next paint through here again.
  tile.imageChanged = false;
  if (!img || img->width <= 0 || img->height <= 0 ||
      img->pixels.size() < static_cast<size_t>(img->width) * static_cast<size_t>(img->height))
    return nullptr;
  D2D1_BITMAP_PROPERTIES props = D2D1::BitmapProperties(
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
  ComPtr<ID2D1Bitmap> bmp;
  if (FAILED(dc->CreateBitmap(D2D1::SizeU(img->width, img->height), img->pixels.data(),
                              static_cast<UINT32>(img->width) * 4, props, bmp.GetAddressOf())) ||
      !bmp)
    return nullptr;
  // Read before bmp is moved into the deleter, which leaves bmp empty. The deleter ignores its
  // argument and releases the one reference it holds.
  ID2D1Bitmap* raw = bmp.Get();
  // The tile's shared pointer holds the bitmap through this ComPtr: the last
  // copy of the tile to go lets the reference go.
  tile.bitmap = std::shared_ptr<ID2D1Bitmap>(raw, [ref = std::move(bmp)](ID2D1Bitmap*) mutable { ref.Reset(); });
  tile.bitmapGeneration = gen;
  return raw;
}

}  // namespace

void NotchWindow::PaintVaultPage(ID2D1DeviceContext* dc, float x0, float y0) {
  Gfx& g = Gfx::Get();
  const float o = panelAmount;
  const float width = PanelWidthFor(PageKind::Vault, s) - 44 * s;
  const float height = PageHeightFor(PageKind::Vault, 0, s);
  PageCanvas c{*this, dc, s, o, D2D1::RectF(x0, y0, x0 + width, y0 + height)};
  IDWriteTextFormat* title = g.TextFormat(11.5f * s, 700);
  // The header holds seven buttons beside the title: a size smaller.
  IDWriteTextFormat* small = g.TextFormat(9.f * s, 600);
  std::vector<VaultItem>* items = host.VaultItems();
  const size_t n = items ? items->size() : 0;

  // Header: the title, then the buttons from the right edge.
  if (dragOver)
    DrawTextInBand(dc, L"SUELTA PARA GUARDAR", title, x0, y0, y0 + 20 * s, PageColours::Cyan(o));
  else
    DrawTextInBand(dc, CountTitle(L"BÓVEDA", n), title, x0, y0, y0 + 20 * s, White(0.55f * o));
  // right moves leftwards from pill to pill, so the calls run in the reverse of the order on
  // screen: "Vaciar" ends up rightmost and "Pegar" leftmost.
  float right = x0 + width;
  const float gap = 4 * s;
  right = c.PillLeftOf(right, y0, L"Vaciar", 18, 0, 0, small) - gap;
  const bool move = host.VaultMoveMode();
  // "Mover" and "Copiar" are two halves of one switch: the same kind with arg 1 or 0, exactly one
  // drawn as selected, and a narrower gap to show that they belong together.
  right = c.PillLeftOf(right, y0, L"Mover", 17, 0, 1, small, move) - 2 * s;
  right = c.PillLeftOf(right, y0, L"Copiar", 17, 0, 0, small, !move) - gap;
  right = c.PillLeftOf(right, y0, host.VideoRecording() ? L"Detener video" : L"Video", 39, 0, 0, small) - gap;
  right = c.PillLeftOf(right, y0, L"Captura larga", 36, 0, 0, small) - gap;
  right = c.PillLeftOf(right, y0, L"Captura", 38, 0, 0, small) - gap;
  c.PillLeftOf(right, y0, L"Pegar", 19, 0, 0, small);

  const float tileTop = y0 + 32 * s, tile = 96 * s, step = 105 * s;
  // Drawn before the page's clip is pushed, because it reaches 4s beyond the page at each side. It
  // also comes before the empty page's return, so it can appear there too.
  if (dropGlow > 0.005f)
    StrokeRoundRect(dc, D2D1::RectF(x0 - 4 * s, tileTop - 4 * s, x0 + width + 4 * s, tileTop + tile + 4 * s),
                    14 * s, PageColours::Cyan(dropGlow * o), 2 * s);
  // Leaves before the clip is pushed, so there is nothing to pop on this way out.
  if (n == 0) {
    EmptyNote(dc, L"Arrastra aquí archivos, texto o imágenes",
              L"O usa «Pegar» para importar lo que tengas en el portapapeles", x0, width, tileTop + 22 * s, s, o);
    return;
  }

  IDWriteTextFormat* name = g.TextFormat(9.5f * s, 500);
  IDWriteTextFormat* big = g.TextFormat(15.f * s, 700);
  IDWriteTextFormat* button = g.TextFormat(7.5f * s, 500);
  IDWriteTextFormat* preview = g.TextFormat(9.f * s, 400);
  dc->PushAxisAlignedClip(c.box, D2D1_ANTIALIAS_MODE_ALIASED);
  for (size_t i = 0; i < n; ++i) {
    VaultItem& item = (*items)[i];
    // Tiles are 96s wide with 9s between them: at s 1 and a scroll of 50, the third tile starts
    // 160 right of x0.
    const float left = x0 + static_cast<float>(i) * step - vaultScroll;
    // Tiles wholly outside the page are skipped before any bitmap is made for them; one that is
    // partly visible is drawn and cut by the clip.
    if (left + tile < x0 || left > x0 + width) continue;
    const D2D1_RECT_F r = D2D1::RectF(left, tileTop, left + tile, tileTop + tile);
    // hoverVaultRow holds the tile's index and not a hit's. The pointer over one of the tile's
    // buttons is on a different hit, yet the buttons must stay on show.
    const bool hovered = hoverVaultRow == static_cast<int32_t>(i);
    FillRoundRect(dc, r, 12 * s, White((hovered ? 0.14f : 0.08f) * o));
    if (ID2D1Bitmap* pic = VaultItemBitmap(dc, item)) {
      ComPtr<ID2D1RoundedRectangleGeometry> clip;
      dc->PushAxisAlignedClip(r, D2D1_ANTIALIAS_MODE_ALIASED);
      DrawPicture(dc, pic, r, o);
      dc->PopAxisAlignedClip();
    } else if (item.kind == 1) {
      TextLine(dc, item.preview, preview, left + 8 * s, tileTop + 8 * s, tile - 16 * s, tile - 30 * s,
               White(0.75f * o));
    } else {
      std::wstring ext = LowerExtOf(item.name);
      if (ext.empty()) ext = item.kind == 2 ? L"IMG" : L"•";
      DrawTextInBand(dc, ext, big, left + (tile - TextWidth(ext, big)) / 2, tileTop + 18 * s,
                     tileTop + 52 * s, White(0.6f * o));
    }
    FillRoundRect(dc, D2D1::RectF(left, tileTop + tile - 22 * s, left + tile, tileTop + tile), 0,
                  D2D1::ColorF(0, 0, 0, 0.45f * o));
    TextLine(dc, item.name, name, left + 6 * s, tileTop + tile - 19 * s, tile - 12 * s, 16 * s,
             White(0.9f * o));
    if (hovered) {
      FillRoundRect(dc, r, 12 * s, D2D1::ColorF(0, 0, 0, 0.55f * o));
      struct Button {
        const wchar_t* label;
        int kind;
      } buttons[] = {{L"Carpeta", 47}, {L"Guardar como…", 37}, {L"Editar", 31}, {L"Quitar de la bóveda", 16}};
      float y = tileTop + 5 * s;
      for (const Button& b : buttons) {
        // Skipped before y moves on, so the buttons below close up. With all four, the last ends
        // 90s below the tile's top, inside its 96s.
        if (b.kind == 31 && !item.IsImage()) continue;
        D2D1_RECT_F br = D2D1::RectF(left + 3 * s, y, left + tile - 3 * s, y + 19 * s);
        const bool hot = c.HoveredNext();
        FillRoundRect(dc, br, 6 * s, White((hot ? 0.26f : 0.12f) * o));
        // A label wider than its button would get a negative offset from the centring; it starts
        // 2s inside the left edge instead.
        DrawTextInBand(dc, b.label, button,
                       br.left + std::max(2 * s, ((br.right - br.left) - TextWidth(b.label, button)) / 2), br.top,
                       br.bottom, White(0.95f * o));
        c.Hit(br, b.kind, item.id, static_cast<int32_t>(i));
        y += 22 * s;
      }
    }
    // Pushed after the tile's buttons, which lie inside this rectangle, so a search from the front
    // of the list meets a button before the tile beneath it. Keep this order, as the hover test
    // counts on the indices too.
    c.Hit(r, 15, item.id, static_cast<int32_t>(i));
  }
  dc->PopAxisAlignedClip();
}

void NotchWindow::PaintClipboardPage(ID2D1DeviceContext* dc, float x0, float y0) {
  Gfx& g = Gfx::Get();
  const float o = panelAmount;
  const float width = PanelWidthFor(PageKind::Clipboard, s) - 44 * s;
  const float height = PageHeightFor(PageKind::Clipboard, 0, s);
  PageCanvas c{*this, dc, s, o, D2D1::RectF(x0, y0, x0 + width, y0 + height)};
  IDWriteTextFormat* title = g.TextFormat(11.5f * s, 700);
  IDWriteTextFormat* small = g.TextFormat(10.f * s, 600);
  std::vector<ClipEntry>* entries = host.ClipEntries();
  const size_t n = entries ? entries->size() : 0;
  DrawTextInBand(dc, CountTitle(L"PORTAPAPELES", n), title, x0, y0, y0 + 20 * s, White(0.55f * o));
  if (n) c.PillLeftOf(x0 + width, y0, L"Vaciar", 28, 0, 0, small);
  const float listTop = y0 + 24 * s;
  if (n == 0) {
    EmptyNote(dc, L"El historial está vacío", L"Lo que copies aparecerá aquí; un clic lo vuelve a copiar", x0, width,
              listTop + 28 * s, s, o);
    return;
  }
  IDWriteTextFormat* text = g.TextFormat(11.5f * s, 400);
  IDWriteTextFormat* age = g.TextFormat(10.f * s, 400);
  IDWriteTextFormat* button = g.TextFormat(9.5f * s, 600);
  const float rowH = 28 * s, now = static_cast<float>(NowSeconds());
  const D2D1_RECT_F list = D2D1::RectF(x0, listTop, x0 + width, y0 + height);
  // The clip starts below the header, so rows that are scrolled up disappear under it instead of
  // running through the title.
  dc->PushAxisAlignedClip(list, D2D1_ANTIALIAS_MODE_ALIASED);
  for (size_t i = 0; i < n; ++i) {
    ClipEntry& e = (*entries)[i];
    const float top = listTop + static_cast<float>(i) * rowH - clipScroll;
    // Rows out of view are skipped before their thumbnails are made. A row takes up 28s, of which
    // 25s are painted and 3s are the gap to the next.
    if (top + rowH < listTop || top > list.bottom) continue;
    const D2D1_RECT_F row = D2D1::RectF(x0, top, x0 + width, top + rowH - 3 * s);
    const bool hovered = hoverClipRow == static_cast<int32_t>(i);
    FillRoundRect(dc, row, 8 * s, White((hovered ? 0.12f : 0.05f) * o));
    const D2D1_RECT_F thumb = D2D1::RectF(x0 + 4 * s, top + 2.5f * s, x0 + 24 * s, top + 22.5f * s);
    ID2D1Bitmap* pic = e.kind == 1 ? ClipEntryBitmap(e) : nullptr;
    if (pic) {
      DrawPicture(dc, pic, thumb, o);
    } else {
      FillRoundRect(dc, thumb, 5 * s, White(0.12f * o));
    }
    const std::wstring label = e.kind == 1 ? FormatW(L"Imagen %d × %d", e.width, e.height) : e.text;
    std::wstring line = label;
    // Each line break or tab becomes a blank in a copy, so a text of several lines stays on one;
    // the entry itself is not changed.
    for (wchar_t& ch : line)
      if (ch == L'\r' || ch == L'\n' || ch == L'\t') ch = L' ';
    float textRight = row.right - 8 * s;
    if (hovered) {
      float right = row.right - 3 * s;
      const float bt = top + 2.5f * s;
      // The buttons take the place of the age while the row is hovered. Each call returns the new
      // right edge, and the row's text ends 4s before the last gap. They carry the row's index in
      // arg and 0 as id.
      if (e.kind == 1) right = c.PillLeftOf(right, bt, L"Editar la imagen", 32, 0, static_cast<int32_t>(i), button) - 4 * s;
      right = c.PillLeftOf(right, bt, L"Guardar en la bóveda", 29, 0, static_cast<int32_t>(i), button) - 4 * s;
      right = c.PillLeftOf(right, bt, L"Quitar del historial", 27, 0, static_cast<int32_t>(i), button) - 4 * s;
      textRight = right - 4 * s;
    } else {
      // Held at 0 so that an entry stamped slightly later than now does not get a negative age.
      const std::wstring a = ClipAge(std::max(0.f, now - static_cast<float>(e.time)));
      const float aw = TextWidth(a, age);
      DrawTextInBand(dc, a, age, row.right - 8 * s - aw, row.top, row.bottom, White(0.4f * o));
      // The 16s are the age's 8s margin at the right and 8s between it and the text.
      textRight = row.right - 16 * s - aw;
    }
    TextLine(dc, line, text, x0 + 32 * s, top + 5 * s, textRight - (x0 + 32 * s), 18 * s, White(0.88f * o));
    // The whole row is recorded after its buttons, as with the vault's tiles.
    c.Hit(row, 26, 0, static_cast<int32_t>(i));
  }
  dc->PopAxisAlignedClip();
}

void NotchWindow::PaintPluginPage(ID2D1DeviceContext* dc, float x0, float y0) {
  Gfx& g = Gfx::Get();
  const float o = panelAmount;
  const int32_t index = CurrentPluginIndex();
  PluginPage* page = host.PluginPageAt(index);
  if (!page) return;
  const float width = PanelWidthFor(PageKind::PluginPanel, s) - 44 * s;
  const float height = PageHeightFor(PageKind::PluginPanel, page->height, s);
  PageCanvas c{*this, dc, s, o, D2D1::RectF(x0, y0, x0 + width, y0 + height)};
  // The plugin's index goes into the id of the page's hits; their arg tells which item it was.
  const uint64_t pid = static_cast<uint64_t>(index);
  IDWriteTextFormat* title = g.TextFormat(11.5f * s, 700);
  IDWriteTextFormat* small = g.TextFormat(10.f * s, 600);
  const std::wstring heading = page->title.empty() ? page->name : page->title;
  DrawTextInBand(dc, heading, title, x0, y0, y0 + 20 * s, White(0.55f * o));
  float right = x0 + width;
  // Runs from the last action to the first, so that laying them from the right leaves them in the
  // plugin's order on screen. Testing before the decrement ends the loop at 0 without the unsigned
  // index wrapping, and an empty list is not entered.
  for (size_t a = page->actions.size(); a-- > 0;) {
    const PageButton& b = page->actions[a];
    // Actions use the row-and-item packing of the rows below with 255 in the row's place: the
    // second action is 0xFF01.
    right = c.PillLeftOf(right, y0, b.label, 44, pid, 0xFF00 + static_cast<int32_t>(a), small, b.selected) - 5 * s;
  }

  const float bottom = y0 + height;
  // Only the rows move with the scroll: their layout starts at y0 - pluginScroll, while the
  // heading and actions above were drawn at y0. The clip below cuts them off 22s under the top,
  // where the header ends.
  const std::vector<PageRowBox> boxes = LayoutPageRows(*page, s, y0 - pluginScroll, height);
  IDWriteTextFormat* label = g.TextFormat(11.f * s, 400);
  IDWriteTextFormat* value = g.TextFormat(11.f * s, 600);
  IDWriteTextFormat* tileText = g.TextFormat(9.5f * s, 500);
  IDWriteTextFormat* band = g.TextFormat(9.f * s, 500);
  dc->PushAxisAlignedClip(D2D1::RectF(x0, y0 + 22 * s, x0 + width, bottom), D2D1_ANTIALIAS_MODE_ALIASED);
  for (size_t ri = 0; ri < page->rows.size() && ri < boxes.size(); ++ri) {
    PageRow& row = page->rows[ri];
    const PageRowBox& box = boxes[ri];
    // Rows run downwards, so once one starts less than 8s above the bottom the rest can be left
    // out as well. A row above the visible part is only skipped, since later ones may still show.
    // Both leave the loop's clip to the pop at the end.
    if (box.top >= bottom - 8 * s) break;
    if (box.top + box.height < y0 + 22 * s) continue;
    const float top = box.top;
    const D2D1_COLOR_F ink = row.hasColour ? D2D1::ColorF(row.colour.r, row.colour.g, row.colour.b, row.colour.a * o)
                                           : White(0.9f * o);
    // Packs the row above the low 8 bits and the item within them: row 2, item 5 gives 517. The
    // mask keeps a large item index out of the row's bits, so 256 items in a row can be told
    // apart.
    auto item = [&](size_t i) { return static_cast<int32_t>(ri << 8 | (i & 0xFF)); };
    switch (row.kind) {
      case kRowText: {
        // Size 0 is the small text and 2 the large bold one; any other value gets the middle size.
        const float points = row.size == 0 ? 11.5f : row.size == 2 ? 24.f : 13.5f;
        IDWriteTextFormat* f = g.TextFormat(points * s, row.size == 2 ? 700 : 400);
        TextLine(dc, row.text, f, x0, top + 2 * s, width, box.height, ink);
        break;
      }
      case kRowValue: {
        DrawTextInBand(dc, row.text, label, x0, top, top + box.height, White(0.6f * o));
        DrawTextInBand(dc, row.value, value, x0 + width - TextWidth(row.value, value), top, top + box.height, ink);
        break;
      }
      case kRowProgress: {
        DrawTextInBand(dc, row.text, label, x0, top, top + 16 * s, White(0.6f * o));
        if (!row.value.empty())
          DrawTextInBand(dc, row.value, value, x0 + width - TextWidth(row.value, value), top, top + 16 * s, ink);
        const D2D1_RECT_F track = D2D1::RectF(x0, top + 20 * s, x0 + width, top + 26 * s);
        FillRoundRect(dc, track, 3 * s, White(0.12f * o));
        // A fraction outside 0 to 1 is held within the track, and at 0 the fill is left out
        // altogether.
        const float f = std::clamp(row.fraction, 0.f, 1.f);
        if (f > 0) FillGradient(dc, D2D1::RectF(x0, track.top, x0 + width * f, track.bottom), 3 * s, false, o);
        break;
      }
      case kRowButtons:
      case kRowChips: {
        const bool chips = row.kind == kRowChips;
        float left = x0;
        const float h = chips ? 24 * s : 26 * s;
        IDWriteTextFormat* f = g.TextFormat(10.5f * s, 600);
        for (size_t i = 0; i < row.buttons.size(); ++i) {
          const PageButton& b = row.buttons[i];
          const float w = std::ceil(TextWidth(b.label, f)) + (chips ? 20 : 24) * s;
          // The first button that does not fit ends the row: the ones after it are neither drawn
          // nor recorded, even if a shorter one would have fitted.
          if (left + w > x0 + width) break;
          const D2D1_RECT_F r = D2D1::RectF(left, top + 5 * s, left + w, top + 5 * s + h);
          // selected has an effect on chips only; a plain button is drawn the same either way.
          c.Pill(r, b.label, 45, pid, item(i), f, chips && b.selected);
          left += w + 6 * s;
        }
        break;
      }
      case kRowTiles: {
        float left = x0;
        for (size_t i = 0; i < row.tiles.size(); ++i) {
          PageTile& t = row.tiles[i];
          // A tile that starts inside the page is still drawn when it runs over the right edge;
          // the clip cuts the picture and Hit trims the clickable part.
          if (left >= x0 + width) break;
          const D2D1_RECT_F r = D2D1::RectF(left, top + 4 * s, left + box.tileWidth, top + 4 * s + box.tileHeight);
          FillRoundRect(dc, r, 8 * s, White((c.HoveredNext() ? 0.16f : 0.08f) * o));
          if (ID2D1Bitmap* pic = PluginTileBitmap(dc, t)) {
            dc->PushAxisAlignedClip(r, D2D1_ANTIALIAS_MODE_ALIASED);
            DrawPicture(dc, pic, r, o);
            dc->PopAxisAlignedClip();
          }
          TextLine(dc, t.label, tileText, left, r.bottom + 2 * s, box.tileWidth, 14 * s, White(0.85f * o));
          c.Hit(r, 45, pid, item(i));
          left += box.tileWidth + 8 * s;
        }
        break;
      }
      case kRowSliders: {
        const size_t count = row.sliders.size();
        // Stops before the divisions by count below, and before count - 1 could wrap around for an
        // empty row.
        if (!count) break;
        const float gap = 14 * s;
        // The gaps are taken off first: three sliders in a width of 400 at s 1 get (400 - 28) / 3
        // = 124 each.
        const float each = (width - gap * static_cast<float>(count - 1)) / static_cast<float>(count);
        for (size_t i = 0; i < count; ++i) {
          const PageSlider& sl = row.sliders[i];
          const float left = x0 + static_cast<float>(i) * (each + gap);
          // During a drag the slider shows the value held by the window instead of the one stored
          // in the page. Both the plugin and the slider's id must match, so the others keep their
          // own values.
          const float v = sliderDrag && slider.plugin == page->plugin && slider.item == sl.id ? sliderValue : sl.value;
          const std::wstring text = FormatSliderValue(v, sl.min, sl.unit);
          DrawTextInBand(dc, sl.label, label, left, top, top + 16 * s, White(0.6f * o));
          DrawTextInBand(dc, text, value, left + each - TextWidth(text, value), top, top + 16 * s, ink);
          const D2D1_RECT_F track = D2D1::RectF(left, top + 24 * s, left + each, top + 30 * s);
          FillRoundRect(dc, track, 3 * s, White(0.12f * o));
          const float span = sl.max - sl.min;
          // A range of -12 to 12 puts the value 3 at 15 / 24 = 0.625. An empty or reversed range
          // gives 0 instead of dividing by a span that is not positive.
          const float f = span > 0 ? std::clamp((v - sl.min) / span, 0.f, 1.f) : 0.f;
          if (f > 0) FillGradient(dc, D2D1::RectF(left, track.top, left + each * f, track.bottom), 3 * s, false, o);
          dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F(left + each * f, (track.top + track.bottom) / 2), 6 * s, 6 * s),
                          g.Brush(White(0.95f * o)));
          // Reaches 6s past both ends of the track, the knob's radius, so the knob can be grabbed
          // at either extreme; it is also much taller than the 6s track.
          c.Hit(D2D1::RectF(left - 6 * s, top + 16 * s, left + each + 6 * s, top + 38 * s), 46, pid, item(i));
        }
        break;
      }
      case kRowEq: {
        const size_t count = row.sliders.size();
        if (!count) break;
        // Columns are at most 40s wide and start from the left, so a few bands stay close together
        // and many shrink to share the width.
        const float each = std::min(40 * s, width / static_cast<float>(count));
        for (size_t i = 0; i < count; ++i) {
          const PageSlider& sl = row.sliders[i];
          const float cx = x0 + each * (static_cast<float>(i) + 0.5f);
          const float v = sliderDrag && slider.plugin == page->plugin && slider.item == sl.id ? sliderValue : sl.value;
          const D2D1_RECT_F track = D2D1::RectF(cx - 3 * s, top + 16 * s, cx + 3 * s, top + 96 * s);
          FillRoundRect(dc, track, 3 * s, White(0.12f * o));
          const float span = sl.max - sl.min;
          const float f = span > 0 ? std::clamp((v - sl.min) / span, 0.f, 1.f) : 0.f;
          // y grows downwards, so the fill is measured up from the track's bottom: 0.25 of its 80s
          // height fills the lowest 20s.
          const float fillTop = track.bottom - (track.bottom - track.top) * f;
          if (f > 0) FillGradient(dc, D2D1::RectF(track.left, fillTop, track.right, track.bottom), 3 * s, true, o);
          const std::wstring text = FormatSliderValue(v, sl.min, sl.unit);
          DrawTextInBand(dc, text, band, cx - TextWidth(text, band) / 2, top, top + 14 * s, ink);
          DrawTextInBand(dc, sl.label, band, cx - TextWidth(sl.label, band) / 2, top + 100 * s, top + 114 * s,
                         White(0.6f * o));
          // As wide as the column and not just the 6s track, so neighbouring bands meet without a
          // dead strip between them.
          c.Hit(D2D1::RectF(cx - each / 2, top + 12 * s, cx + each / 2, top + 100 * s), 46, pid, item(i));
        }
        break;
      }
      default: break;
    }
  }
  dc->PopAxisAlignedClip();
}
