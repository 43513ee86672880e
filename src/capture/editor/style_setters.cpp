// The editor's style setters: each sets the current style and, when the
// selected annotation is of a kind that follows, restyles it as one undo
// step (none while a text is edited, one per slider drag).
#include <algorithm>
#include <cmath>

#include "capture/editor/shot_editor.h"
#include "capture/editor/styles.h"

namespace {

// These tests are passed to RestyleSelected and decide whether the selected annotation follows a
// setter. Every is for changes that suit all kinds, Nothing for those that touch only the current
// style.
bool Every(const Annotation&) { return true; }
bool Strokes(const Annotation& a) {
  return a.type == kAnnotPen || a.type == kAnnotArrow || a.type == kAnnotLine || a.type == kAnnotRect ||
         a.type == kAnnotEllipse || a.type == kAnnotShape;
}
bool Boxes(const Annotation& a) { return a.type == kAnnotRect || a.type == kAnnotEllipse || a.type == kAnnotShape; }
bool Arrows(const Annotation& a) { return a.type == kAnnotArrow; }
bool Texts(const Annotation& a) { return a.type == kAnnotText; }
bool Numbers(const Annotation& a) { return a.type == kAnnotNumber; }
bool Shapes(const Annotation& a) { return a.type == kAnnotShape; }
// A custom shape is left out, so a new number of sides does not reach it.
bool PlainShapes(const Annotation& a) { return a.type == kAnnotShape && !a.customShape; }
bool Markers(const Annotation& a) { return a.type == kAnnotMarker; }
bool Pixelations(const Annotation& a) { return a.type == kAnnotPixelate; }
bool Rotatable(const Annotation& a) { return IsRotatableKind(a.type); }
bool Nothing(const Annotation&) { return false; }

}  // namespace

// Changes a copy and compares it with the original, so that the undo snapshot is taken while the
// list still holds the old annotation. The setters store the new style before calling this, so it
// counts even when nothing is selected.
template <class Change>
void ShotEditor::RestyleSelected(bool (*follows)(const Annotation&), Change change) {
  if (selected >= 0 && selected < static_cast<int>(annotations.size())) {
    const Annotation& current = annotations[static_cast<size_t>(selected)];
    if (follows(current)) {
      Annotation copy = current;
      change(copy);
      // A setter that changes nothing, such as picking the current colour again, leaves no undo
      // step. Only fields compared by SameStyleFields count; a change to others alone is dropped
      // with the copy.
      if (!SameStyleFields(copy, current)) {
        if (textEditIndex < 0 && !sliderUndoTaken) {
          PushUndo();
          // The first change of a slider drag takes the snapshot and sets the flag; later ones in
          // that drag skip it, so one undo returns to the value before the drag.
          if (sliderIndex >= 0) sliderUndoTaken = true;
        }
        annotations[static_cast<size_t>(selected)] = std::move(copy);
      }
    }
  }
  dirty = true;
}

// The colour goes to any selected kind, a marker included, though style.highlightColor stays as it
// was.
void ShotEditor::SetColor(uint32_t rgb) {
  style.color = rgb;
  RestyleSelected(Every, [&](Annotation& a) { a.color = rgb; });
}

// Markers and numbers also use the annotation's width, but as highlight and border width. They are
// left out here and have their own setters.
void ShotEditor::SetWidth(float w) {
  style.width = w;
  RestyleSelected(Strokes, [&](Annotation& a) { a.width = w; });
}

void ShotEditor::SetLineType(int32_t t) {
  style.lineType = t;
  RestyleSelected(Strokes, [&](Annotation& a) { a.lineType = t; });
}

// end picks the end head; otherwise the start head is set, in the style and the arrow alike.
void ShotEditor::SetHead(bool end, int32_t head) {
  (end ? style.endHead : style.startHead) = head;
  RestyleSelected(Arrows, [&](Annotation& a) { (end ? a.endHead : a.startHead) = head; });
}

void ShotEditor::SetHeadSize(float size) {
  style.headSize = size;
  RestyleSelected(Arrows, [&](Annotation& a) { a.headSize = size; });
}

void ShotEditor::SetFont(const std::wstring& font) {
  style.font = font;
  RestyleSelected(Texts, [&](Annotation& a) { a.font = font; });
}

// Annotation::size is shared: text size here, badge size for numbers, pixel size for pixelations.
// The kind test keeps the meanings apart.
void ShotEditor::SetTextSize(float size) {
  style.textSize = size;
  RestyleSelected(Texts, [&](Annotation& a) { a.size = size; });
}

void ShotEditor::ToggleBold() {
  // The new state comes from the style, not from the selected text. If the style is plain and the
  // text is already bold, the toggle leaves the text bold.
  style.bold = !style.bold;
  const bool bold = style.bold;
  RestyleSelected(Texts, [&](Annotation& a) { a.bold = bold; });
}

// Whole numbers and colours travel as a float. It holds integers exactly up to 16777216, so any
// 24-bit colour, at most 16777215, comes through unchanged. Values for the colour fields must not
// be negative.
void ShotEditor::SetNumberStyle(NumberStyleField which, float v) {
  switch (which) {
    case NumberStyleField::Numbering: {
      const int32_t n = static_cast<int32_t>(v);
      style.numbering = n;
      RestyleSelected(Numbers, [&](Annotation& a) { a.numbering = n; });
      return;
    }
    case NumberStyleField::NumberColor: {
      const uint32_t c = static_cast<uint32_t>(v);
      style.numberColor = c;
      RestyleSelected(Numbers, [&](Annotation& a) { a.numberColor = c; });
      return;
    }
    case NumberStyleField::BorderColor: {
      const uint32_t c = static_cast<uint32_t>(v);
      style.borderColor = c;
      RestyleSelected(Numbers, [&](Annotation& a) { a.borderColor = c; });
      return;
    }
    case NumberStyleField::BorderWidth:
      style.borderWidth = v;
      // A number keeps its border width in the general width field, which ApplyStyleTo and
      // PickUpStyleFrom also rely on.
      RestyleSelected(Numbers, [&](Annotation& a) { a.width = v; });
      return;
    case NumberStyleField::BadgeSize:
      style.badgeSize = v;
      RestyleSelected(Numbers, [&](Annotation& a) { a.size = v; });
      return;
  }
}

void ShotEditor::SetShapeStyle(ShapeStyleField which, int32_t v) {
  switch (which) {
    case ShapeStyleField::Corners:
      style.corners = v;
      RestyleSelected(Boxes, [&](Annotation& a) { a.corners = v; });
      return;
    case ShapeStyleField::Fill:
      style.fill = v;
      RestyleSelected(Boxes, [&](Annotation& a) { a.fill = v; });
      return;
    case ShapeStyleField::ShapeKind:
      style.shapeKind = v;
      // Vertex editing ends before the restyle, which may clear the vertices being edited.
      EndVertexEdit();
      // The freehand kind only changes what the next shape is drawn as.
      RestyleSelected(v >= 0 && v <= 10 ? Shapes : Nothing, [&](Annotation& a) {
        // A listed kind replaces a custom outline. As customShape is compared, choosing the kind
        // the shape already has still counts as a change and removes the custom vertices.
        a.shapeKind = v;
        a.customShape = false;
        a.vertices.clear();
      });
      return;
    case ShapeStyleField::Sides:
      style.sides = v;
      RestyleSelected(PlainShapes, [&](Annotation& a) { a.sides = v; });
      return;
  }
}

// Sets the highlight fields of the style, which are separate from the pen's colour and width, but
// writes them to the marker's ordinary color, width and opacity.
void ShotEditor::SetHighlight(HighlightField which, float v) {
  switch (which) {
    case HighlightField::Color: {
      const uint32_t c = static_cast<uint32_t>(v);
      style.highlightColor = c;
      RestyleSelected(Markers, [&](Annotation& a) { a.color = c; });
      return;
    }
    case HighlightField::Width:
      style.highlightWidth = v;
      RestyleSelected(Markers, [&](Annotation& a) { a.width = v; });
      return;
    case HighlightField::Opacity:
      style.highlightOpacity = v;
      RestyleSelected(Markers, [&](Annotation& a) { a.opacity = v; });
      return;
  }
}

void ShotEditor::SetPixelSize(float size) {
  style.pixelSize = size;
  RestyleSelected(Pixelations, [&](Annotation& a) { a.size = size; });
}

// Rotation is no part of the current style, so only the selected annotation changes; one at 0
// already takes no undo step.
void ShotEditor::Straighten() {
  RestyleSelected(Rotatable, [](Annotation& a) { a.rotation = 0; });
}

void ShotEditor::PickUpStyle(const Annotation& a) { PickUpStyleFrom(a, style); }

// Replaces the whole current style, then restyles the selection in a single undo step;
// ApplyStyleTo picks the fields that suit its kind.
void ShotEditor::ApplyPreset(int slot) {
  if (slot < 0 || slot >= kPresetCount) return;
  style = presets[slot];
  const ToolStyle st = style;
  RestyleSelected(Every, [&](Annotation& a) { ApplyStyleTo(st, a); });
}

// An empty slot stores the current style; a filled one applies its own and is never overwritten
// here. PresetReplace does that.
void ShotEditor::PresetClick(int slot) {
  if (slot < 0 || slot >= kPresetCount) return;
  if (presetSaved[slot]) {
    ApplyPreset(slot);
    ShowToast(PresetAppliedText(slot));
    return;
  }
  presets[slot] = style;
  presetSaved[slot] = true;
  SavePresets();
  ShowToast(PresetSavedText(slot));
}

void ShotEditor::PresetReplace(int slot) {
  if (slot < 0 || slot >= kPresetCount) return;
  presets[slot] = style;
  presetSaved[slot] = true;
  SavePresets();
  ShowToast(PresetReplacedText(slot));
}

// The position follows the entry's place in the list, not its value, so uneven lists get even
// steps. Width 6 is entry 4 of 0 to 8 and sits at 0.5. Lists under two entries would divide by
// zero and give 0.
float ShotEditor::SliderPosition(int index) const {
  const std::vector<float>& values = SliderValues(index);
  if (values.size() < 2) return 0;
  return static_cast<float>(NearestSliderEntry(values, SliderFieldValue(style, index))) /
         static_cast<float>(values.size() - 1);
}

void ShotEditor::SetSliderValue(int index, float fraction) {
  const std::vector<float>& values = SliderValues(index);
  // Rounding a NaN or an infinity to an integer has no defined result, so neither goes further.
  if (values.size() < 2 || !std::isfinite(fraction)) return;
  const float span = static_cast<float>(values.size() - 1);
  // For the widths a fraction of 0.3 gives 0.3 * 8 = 2.4, entry 2, value 3. Fractions outside 0 to
  // 1 end at the first or last entry.
  const long entry = std::clamp(std::lround(fraction * span), 0l, static_cast<long>(values.size() - 1));
  // Stops when the slider is on this entry already; the tolerance absorbs the rounding of dividing
  // and multiplying by span. A width of 5, not in the list, counts as entry 3, so moving to that
  // entry leaves it at 5.
  if (std::fabs(SliderPosition(index) * span - static_cast<float>(entry)) < 0.01f) return;
  const float v = values[static_cast<size_t>(entry)];
  // The indexes must match the lists in SliderValues and the fields in SliderFieldValue.
  switch (index) {
    case 0: SetWidth(v); break;
    case 1: SetHighlight(HighlightField::Width, v); break;
    case 2: SetHighlight(HighlightField::Opacity, v); break;
    case 3: SetHeadSize(v); break;
    case 4: SetTextSize(v); break;
    case 5: SetNumberStyle(NumberStyleField::BadgeSize, v); break;
    case 6: SetNumberStyle(NumberStyleField::BorderWidth, v); break;
    case 7: SetPixelSize(v); break;
    default: break;
  }
}
