// The toolbar's painter: it fills the hit list from the layout and replays
// the layout's steps with the shared brush of Gfx and its cached formats.
#include <algorithm>

#include "capture/editor/annotation_draw.h"
#include "capture/editor/chrome/icons.h"
#include "capture/editor/chrome/toolbar_layout.h"
#include "capture/editor/text_layout.h"
#include "capture/shot_editor.h"
#include "gfx/gfx.h"

using Microsoft::WRL::ComPtr;

namespace {

// The chrome's text measured with the formats it is drawn with; a family
// that is not installed is measured in the UI font, as it is drawn.
class GfxChromeMeasurer : public AnnotationTextMeasurer {
 public:
  // Bold maps to weight 600 and plain to 400, so a step drawn at either weight is measured with
  // the weight it is drawn at. An empty family is passed on as an empty name rather than through
  // LayoutFontFamily, the same choice the Text step makes when drawing; change one and the other
  // must follow, or text no longer fits the boxes laid out for it.
  void Measure(const std::wstring& text, const std::wstring& family, float size, bool bold, float& width,
               float& height) override {
    // Zeroed first so that a missing format gives the layout an empty size instead of unset
    // values.
    width = height = 0;
    Gfx& g = Gfx::Get();
    IDWriteTextFormat* f = g.TextFormat(size, bold ? 600 : 400, family.empty() ? L"" : LayoutFontFamily(family));
    if (!f) return;
    D2D1_SIZE_F m = g.MeasureText(text, f);
    width = m.width;
    height = m.height;
  }
};

}  // namespace

// Gathers plain values for one layout pass; presets, fonts and style are copied, so the layout
// works on a snapshot. hoveredHit still indexes the hit list of the previous pass at this point.
ChromeState ShotEditor::ChromeNow() const {
  ChromeState st;
  st.width = static_cast<float>(width);
  st.height = static_cast<float>(height);
  st.s = s;
  st.tool = static_cast<int>(tool);
  st.style = style;
  // With no valid selection the defaults stay: type 0, rotation 0, no vertex editing. The
  // vertexEditIndex test sits inside this check, so two equal but invalid indices cannot count as
  // editing.
  if (selected >= 0 && selected < static_cast<int>(annotations.size())) {
    const Annotation& a = annotations[static_cast<size_t>(selected)];
    st.selectedType = a.type;
    st.selectedRotation = a.rotation;
    st.selectedVertexEdited = vertexEditIndex == selected;
  }
  st.canUndo = !undoStack.empty();
  st.canRedo = !redoStack.empty();
  st.hovered = hoveredHit;
  // sliderIndex counts only while a slider is dragged; in other modes -1 is passed, whatever it
  // holds.
  st.draggedSlider = dragMode == DragMode::Slider ? sliderIndex : -1;
  st.dragging = dragMode != DragMode::None;
  st.nextNumber = nextNumber;
  for (int i = 0; i < kPresetCount; ++i) {
    st.presets[i] = presets[i];
    st.presetSaved[i] = presetSaved[i];
  }
  st.openPopup = openPopup;
  st.popupAnchor = popupAnchor;
  st.fonts = fonts;
  st.zoom = EffectiveZoom();
  // Captures this, so the state must not outlive the editor. An index without a sticker gives an
  // empty name, which TooltipText passes on and PaintTooltip takes as no tooltip.
  st.stickerName = [this](int32_t index) {
    const Sticker* sticker = SelectedGroupSticker(index);
    return sticker ? sticker->name : std::wstring();
  };
  return st;
}

// Steps are drawn in list order, so later ones cover earlier ones: backgrounds have to be added
// before the text on them.
void ShotEditor::PaintChromeSteps(ID2D1DeviceContext* dc, const ChromeLayout& layout) {
  if (!dc) return;
  Gfx& g = Gfx::Get();
  // Created at the first sample or shape preview and then reused for the rest of this call; a
  // layout without either never creates it.
  ComPtr<ID2D1SolidColorBrush> sampleBrush;
  IconStyles iconStyles;  // the frame's icons share their stroke styles
  for (const ChromeStep& st : layout.steps) {
    const D2D1_RECT_F r = D2D1::RectF(st.rect.left, st.rect.top, st.rect.right, st.rect.bottom);
    switch (st.op) {
      case ChromeStep::Op::Fill:
        if (st.radius > 0)
          FillRoundRect(dc, r, st.radius, st.colour);
        else if (ID2D1SolidColorBrush* b = g.Brush(st.colour))
          dc->FillRectangle(r, b);
        break;
      case ChromeStep::Op::Stroke:
        StrokeRoundRect(dc, r, st.radius, st.colour, st.width);
        break;
      case ChromeStep::Op::Disc:
        if (ID2D1SolidColorBrush* b = g.Brush(st.colour))
          dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F(r.left, r.top), st.radius, st.radius), b);
        break;
      case ChromeStep::Op::Ring:
        if (ID2D1SolidColorBrush* b = g.Brush(st.colour))
          dc->DrawEllipse(D2D1::Ellipse(D2D1::Point2F(r.left, r.top), st.radius, st.radius), b, st.width);
        break;
      case ChromeStep::Op::Icon:
        DrawIcon(dc, st.icon, r, st.colour, &iconStyles);
        break;
      case ChromeStep::Op::Text: {
        IDWriteTextFormat* f =
            g.TextFormat(st.font.size, st.font.weight, st.font.family.empty() ? L"" : LayoutFontFamily(st.font.family));
        if (!f) break;
        if (st.align == ChromeStep::Align::TopLeft) {
          DrawTextColored(dc, st.text, f, r.left, r.top, st.colour);
        } else if (st.align == ChromeStep::Align::Centre) {
          // The band text starts at a left edge, so centring subtracts half the measured width: a
          // rect from 100 to 140 with text 24 wide starts at 120 - 12 = 108.
          const float w = g.MeasureText(st.text, f).width;
          DrawTextInBand(dc, st.text, f, (r.left + r.right) / 2 - w / 2, r.top, r.bottom, st.colour);
        } else {
          DrawTextInBand(dc, st.text, f, r.left, r.top, r.bottom, st.colour);
        }
        break;
      }
      case ChromeStep::Op::Sample:
      case ChromeStep::Op::ShapePreview:
        // On failure the break leaves the switch, not the loop, so the other steps are still drawn
        // and the next sample tries again.
        if (!sampleBrush && FAILED(dc->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), &sampleBrush))) break;
        if (st.op == ChromeStep::Op::Sample) {
          DrawAnnotation(dc, sampleBrush.Get(), st.sample);
        } else {
          // The preview's colour is fixed white and its strength comes from the step's alpha.
          // Opacity goes back to 1 because later samples share this brush.
          sampleBrush->SetOpacity(st.colour.a);
          DrawShapePreview(dc, sampleBrush.Get(), st.shapeKind, st.rect, 0xFFFFFF);
          sampleBrush->SetOpacity(1);
        }
        break;
    }
  }
}

// The fallback is a function static, so the returned reference stays valid after the call; a
// chosen measurer is not owned here.
AnnotationTextMeasurer& ChromeTextMeasurerOf(AnnotationTextMeasurer* chosen) {
  static GfxChromeMeasurer gfx;
  return chosen ? *chosen : gfx;
}

// Replaces the whole hit list, so anything that appends hits must run afterwards. The list is
// filled before painting and does not depend on dc: with a null dc nothing is drawn but the hits
// are still current.
void ShotEditor::PaintToolbar(ID2D1DeviceContext* dc) {
  hitItems.clear();
  ChromeLayout layout = LayoutToolbar(ChromeNow(), ChromeTextMeasurerOf(chromeMeasurer));
  hitItems = layout.hits;
  PaintChromeSteps(dc, layout);
}
