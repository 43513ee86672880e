// The commands behind the chrome's hit items and the colour dialog.
#include <algorithm>

#include "capture/editor/shot_editor.h"
#include "capture/editor/styles.h"
#include "ui/dialogs.h"

namespace {

// Colours as 0xRRGGBB, indexed by the hit item's value; the order must match the swatches that
// emit those values.
constexpr uint32_t kMainColours[8] = {0xFF3B30, 0xFF9500, 0xFFCC00, 0x34C759,
                                      0x0A84FF, 0xAF52DE, 0xFFFFFF, 0x000000};
constexpr uint32_t kHighlightColours[5] = {0xFFE600, 0x7CFF4F, 0x3FE0FF, 0xFF5CC8, 0xFF9F1C};

}  // namespace

// Returns false with rgb unchanged when the dialog gives no colour; otherwise rgb holds 24 bits
// with the top byte clear.
bool ShotEditor::PickColor(uint32_t& rgb) {
  // Nothing of the editor is touched after the dialog: the owner may have
  // destroyed it while the dialog ran (callers check life).
  int out = 0;
  if (!Dialogs::PickColour(hwnd, static_cast<int>(rgb & 0xFFFFFF), &out)) return false;
  rgb = static_cast<uint32_t>(out) & 0xFFFFFF;
  return true;
}

// Cases that break reach the tail, which closes any popup and sets dirty. Cases that return skip
// it, either because the popup must stay as it is or because the editor may be gone.
void ShotEditor::OnHitItem(const HitItem& item) {
  const int32_t v = item.value;
  const bool haveSelection = selected >= 0 && selected < static_cast<int>(annotations.size());
  // Pressing the opener of the popup already shown closes it; another opener replaces it and
  // becomes the new anchor.
  auto togglePopup = [&](int popup) {
    if (openPopup == popup) {
      openPopup = 0;
    } else {
      openPopup = popup;
      popupAnchor = item;
    }
    dirty = true;
  };
  // A colour from the dialog, set only while the editor still exists.
  auto pick = [&](uint32_t from, auto set) {
    // The weak pointer and the colour are locals, so they outlive the editor if it is destroyed
    // during the dialog. False means exactly that, and the caller must return without touching a
    // member; a cancelled dialog still gives true.
    std::weak_ptr<int> alive = life;
    uint32_t c = from;
    const bool ok = PickColor(c);
    if (alive.expired()) return false;
    if (ok) set(c);
    return true;
  };
  switch (item.kind) {
    case 0:
      if (v >= 0 && v < kShotToolCount) SelectTool(static_cast<ShotTool>(v));
      return;
    case 1: SetColor(kMainColours[std::clamp(v, 0, 7)]); break;
    case 2:
      if (!pick(style.color, [&](uint32_t c) { SetColor(c); })) return;
      break;
    // The popup openers return, since the tail would close what they have just opened.
    case 3: togglePopup(1); return;
    case 11: togglePopup(2); return;
    case 12: togglePopup(3); return;
    case 13: togglePopup(4); return;
    case 28: togglePopup(5); return;
    case 4: ToggleBold(); break;
    case 5: Undo(); break;
    case 6: Redo(); break;
    case 7: CopyToClipboard(); break;
    case 8: SaveAsNew(); break;
    case 9: Rotate(false); break;
    case 10: Rotate(true); break;
    case 14:
      // One kind serves the rows of all five popups: openPopup tells which list was clicked and v
      // which row.
      switch (openPopup) {
        case 1:
          // The empty check also protects the clamp, whose upper bound would be -1, below its
          // lower one.
          if (!fonts.empty()) SetFont(fonts[static_cast<size_t>(std::clamp(v, 0, static_cast<int>(fonts.size()) - 1))]);
          break;
        case 2: SetLineType(v); break;
        case 3: SetHead(true, v); break;
        case 4: SetHead(false, v); break;
        case 5: SetShapeStyle(ShapeStyleField::ShapeKind, std::clamp(v, 0, 11)); break;
        default: break;
      }
      break;
    case 15:
      // An index out of range is ignored here rather than clamped, so it cannot trigger a
      // neighbouring preset.
      if (v >= 0 && v < kPresetCount) PresetClick(v);
      break;
    case 16: StepZoom(false, false, 0, 0); return;
    case 17: StepZoom(true, false, 0, 0); return;
    case 18:
      zoom = 0;
      dirty = true;
      return;
    case 19: SetZoom(1, false, 0, 0); return;
    case 20:  // sliders and sticker cells are pressed by the pointer code
    case 37: break;
    case 21: SetNumberStyle(NumberStyleField::Numbering, static_cast<float>(v)); break;
    case 22:
    case 23:
      // The next number stops at 1: kind 22 at 1 gives max(1, 0) = 1.
      nextNumber = std::max(1, nextNumber + (item.kind == 22 ? -1 : 1));
      break;
    case 24:
      // The setter takes a float, which holds every 24-bit integer exactly, so the colour survives
      // the conversion.
      if (!pick(style.numberColor, [&](uint32_t c) { SetNumberStyle(NumberStyleField::NumberColor, static_cast<float>(c)); }))
        return;
      break;
    case 25:
      if (!pick(style.borderColor, [&](uint32_t c) { SetNumberStyle(NumberStyleField::BorderColor, static_cast<float>(c)); }))
        return;
      break;
    case 26: SetShapeStyle(ShapeStyleField::Corners, v); break;
    case 27: SetShapeStyle(ShapeStyleField::Fill, v); break;
    case 29:
    case 30:
      // Steps from the style's current count and stays within 3..12: kind 30 at 12 leaves 12.
      SetShapeStyle(ShapeStyleField::Sides, std::clamp(style.sides + (item.kind == 29 ? -1 : 1), 3, 12));
      break;
    case 31: SetHighlight(HighlightField::Color, static_cast<float>(kHighlightColours[std::clamp(v, 0, 4)])); break;
    case 32:
      if (!pick(style.highlightColor, [&](uint32_t c) { SetHighlight(HighlightField::Color, static_cast<float>(c)); }))
        return;
      break;
    case 33: Straighten(); break;
    case 34:
      if (haveSelection && annotations[static_cast<size_t>(selected)].type == kAnnotShape) {
        // A second press on the same shape leaves vertex editing.
        if (vertexEditIndex == selected)
          EndVertexEdit();
        else
          BeginVertexEdit(selected);
      }
      break;
    case 35:
    case 36:
    case 38: OnStickerHitItem(item); break;
    default: break;
  }
  openPopup = 0;
  dirty = true;
}
