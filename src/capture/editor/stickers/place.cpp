// Placing stickers on the screenshot, the panel's presses and drops, and the
// import dialog.
#include <windows.h>
#include <shlobj.h>

#include <cmath>

#include "capture/editor/annotation_draw.h"
#include "capture/editor/shot_editor.h"
#include "capture/editor/stickers/sticker_panel.h"
#include "gfx/toast_image.h"
#include "ui/dialogs.h"

namespace {

// Gives an empty string when the folder can't be found, which ImportStickers tests before it adds
// a subfolder.
std::wstring DocumentsFolder() {
  std::wstring out;
  PWSTR known = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &known)) && known && known[0]) out = known;
  // The shell allocates the path, so it is freed here whatever the call returned; null is allowed,
  // and out already holds its own copy.
  CoTaskMemFree(known);
  return out;
}

}  // namespace

// The pointer leads into stickerLibrary and must not be kept once the library is replaced. Each
// index is checked before use, as the stored selection may not fit the current library.
const Sticker* ShotEditor::SelectedGroupSticker(int index) const {
  if (stickerCategory < 0 || stickerCategory >= static_cast<int>(stickerLibrary.categories.size())) return nullptr;
  const StickerCategory& c = stickerLibrary.categories[static_cast<size_t>(stickerCategory)];
  if (stickerGroup < 0 || stickerGroup >= static_cast<int>(c.groups.size())) return nullptr;
  const StickerGroup& g = c.groups[static_cast<size_t>(stickerGroup)];
  if (index < 0 || index >= static_cast<int>(g.stickers.size())) return nullptr;
  return &g.stickers[static_cast<size_t>(index)];
}

bool ShotEditor::PlaceSticker(const std::wstring& path, ShotPoint p) {
  // The subscript creates a null entry for a new path. A failed load leaves it null, so the next
  // try reads the file again, while a loaded picture is reused.
  std::shared_ptr<const ToastImage>& entry = stickerImages[path];
  if (!entry) entry = LoadImageFit(path, 0, 0);
  if (!entry || entry->width <= 0 || entry->height <= 0) {
    ShowToast(L"No se pudo abrir el sticker");
    return false;
  }
  // Taken only once the picture is known to be usable, so a failed load leaves no undo step.
  PushUndo();
  Annotation a = NewAnnotation(ShotTool::Sticker, p, style, nextNumber, entry);
  const ShotRect box = PlacedStickerBox(entry->width, entry->height, imageWidth, imageHeight, p);
  a.x1 = box.left;
  a.y1 = box.top;
  a.x2 = box.right;
  a.y2 = box.bottom;
  annotations.push_back(std::move(a));
  // StickerToolPress and StickerSizingMove find the new sticker through this index.
  selected = static_cast<int>(annotations.size()) - 1;
  dirty = true;
  return true;
}

bool ShotEditor::PressStickerCell(const HitItem& item, float x, float y) {
  if (item.kind != kHitStickerCell) return false;
  const Sticker* st = SelectedGroupSticker(item.value);
  if (!st) return false;
  // The path is copied, so the drag does not depend on the library's entry. StickerToolPress
  // places the same path on a press on the image.
  dragStickerPath = st->path;
  stickerDragX = x;
  stickerDragY = y;
  selected = -1;
  dirty = true;
  return true;
}

void ShotEditor::DropSticker(float x, float y) {
  dirty = true;
  const CanvasGeometry g = Canvas();
  // A release over the toolbar or the panel places nothing, but the redraw is already asked for
  // above.
  if (y < g.toolbarHeight || x >= static_cast<float>(width) - g.panelWidth) return;
  const ShotPoint p = g.ClientToImage({x, y});
  if (p.x < 0 || p.y < 0 || p.x > imageWidth || p.y > imageHeight || dragStickerPath.empty()) return;
  PlaceSticker(dragStickerPath, p);
}

// The pointer gestures' sticker steps.
void ShotEditor::StickerCellPress(const HitItem& item, int x, int y) {
  // Only a press on an existing sticker starts the drag and takes the mouse capture.
  if (!PressStickerCell(item, static_cast<float>(x), static_cast<float>(y))) return;
  dragMode = DragMode::StickerDrop;
  TakeCapture();
}

void ShotEditor::StickerDropMove(int x, int y) {
  stickerDragX = static_cast<float>(x);
  stickerDragY = static_cast<float>(y);
  dirty = true;
}

// Drops at the last stored position: that of the latest move, or of the press when there was none.
void ShotEditor::StickerDropRelease() { DropSticker(stickerDragX, stickerDragY); }

// Places the sticker at once and turns the rest of the gesture into sizing, which
// StickerSizingMove carries out.
bool ShotEditor::StickerToolPress(ShotPoint p) {
  if (p.x < 0 || p.y < 0 || p.x > imageWidth || p.y > imageHeight || dragStickerPath.empty()) return false;
  if (!PlaceSticker(dragStickerPath, p)) return false;
  // Kept as the fixed base for sizing. Scaling the live box instead would compound the factor with
  // each move.
  dragOrigin = annotations[static_cast<size_t>(selected)];
  dragMode = DragMode::Create;
  dragChanged = false;  // set once the pointer has left the centre
  return true;
}

// The threshold is 8 screen pixels turned into image units, measured as |dx| + |dy|: at zoom 2 it
// is 4. Once passed, dragChanged stays set, so the pointer may come back near the centre and still
// size the sticker.
void ShotEditor::StickerSizingMove(ShotPoint c, float zoom) {
  if (selected < 0 || selected >= static_cast<int>(annotations.size())) return;
  Annotation& a = annotations[static_cast<size_t>(selected)];
  const ShotPoint centre{(dragOrigin.x1 + dragOrigin.x2) / 2, (dragOrigin.y1 + dragOrigin.y2) / 2};
  // A press that hardly moves keeps the placed size.
  if (!dragChanged && std::fabs(c.x - centre.x) + std::fabs(c.y - centre.y) < 8 / zoom) return;
  dragChanged = true;  // placing took the undo snapshot
  const ShotRect box = ScaledStickerBox({dragOrigin.x1, dragOrigin.y1, dragOrigin.x2, dragOrigin.y2}, c);
  a.x1 = box.left;
  a.y1 = box.top;
  a.x2 = box.right;
  a.y2 = box.bottom;
  dirty = true;
}

std::wstring ShotEditor::StickerTooltip(const HitItem& item) const {
  if (item.kind != kHitStickerCell) return {};
  const Sticker* st = SelectedGroupSticker(item.value);
  return st ? st->name : std::wstring();
}

// Clearing the loaded flag along with the library keeps the empty one from passing as loaded. The
// device's caches exist only while there is a device.
void ShotEditor::DropStickerCaches() {
  stickerLibrary = StickerLibrary{};
  stickerLibraryLoaded = false;
  stickerImages.clear();
  if (device_) {
    device_->thumbnails.clear();
    device_->placedStickers.entries.clear();
  }
}

void ShotEditor::OnStickerHitItem(const HitItem& item) {
  switch (item.kind) {
    case kHitStickerCategory:
      stickerCategory = item.value;
      // The old group index and scroll belong to the previous category's list, so both start
      // again.
      stickerGroup = 0;
      stickerScroll = 0;
      break;
    case kHitStickerGroup:
      stickerGroup = item.value;
      stickerScroll = 0;
      break;
    case kHitImport: ImportStickers(); break;
    default: break;
  }
  dirty = true;
}

void ShotEditor::ImportStickers() {
  std::wstring start = DocumentsFolder();
  if (!start.empty()) start += L"\\Quor stickers";
  // The dialog is modal: the owner may close and destroy the editor while it
  // is open, so only a live editor goes on.
  std::weak_ptr<int> alive = life;
  const std::wstring picked = Dialogs::PickFiles(hwnd, L"Importar stickers", L"Paquetes de stickers",
                                                 L"*.quorstickers;*.zip", start);
  // The expired test must come first: it reads only a local, and stops the condition before hwnd
  // is read from a destroyed editor. A cancelled dialog ends here too.
  if (alive.expired() || !hwnd || !IsWindow(hwnd) || picked.empty()) return;
  std::vector<StickerImportResult> results;
  // Each file keeps its own result, so one that fails does not stop the others.
  for (const std::wstring& file : SplitMultiSelection(picked)) {
    StickerImportResult r;
    r.ok = ImportStickerPack(file, r.message);
    results.push_back(std::move(r));
  }
  if (results.empty()) return;
  stickerLibraryLoaded = false;
  stickerImages.clear();
  // The entries of placed stickers stay, unlike in DropStickerCaches.
  if (device_) device_->thumbnails.clear();
  stickerScroll = 0;
  ShowToast(CombineImportMessages(results));
}
