// The screenshot editor's chrome laid out on plain values: the tool row, the
// options row, the preset slots, the open drop-down, the zoom pill and the
// tooltip. One pass makes both the clickable rectangles (in drawing order)
// and the list of what to draw, from text widths the measurer gives; the
// painter only replays the list, so the layout is tested without Direct2D.
#pragma once
#include <d2d1_1.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "capture/editor/document.h"
#include "capture/editor/styles.h"
#include "capture/editor/window/hit_item.h"

// Hit kinds the chrome makes.
enum ChromeHitKind : uint32_t {
  kHitTool = 0,
  kHitSwatch = 1,
  kHitOtherColor = 2,
  kHitFont = 3,
  kHitBold = 4,
  kHitUndo = 5,
  kHitRedo = 6,
  kHitCopy = 7,
  kHitSave = 8,
  kHitRotateLeft = 9,
  kHitRotateRight = 10,
  kHitLineType = 11,
  kHitEndHead = 12,
  kHitStartHead = 13,
  kHitPopupRow = 14,
  kHitPreset = 15,
  kHitZoomOut = 16,
  kHitZoomIn = 17,
  kHitFit = 18,
  kHitZoomActual = 19,
  kHitSlider = 20,
  kHitNumbering = 21,
  kHitNumberMinus = 22,
  kHitNumberPlus = 23,
  kHitNumberColor = 24,
  kHitBorderColor = 25,
  kHitCorners = 26,
  kHitFill = 27,
  kHitShape = 28,
  kHitSidesMinus = 29,
  kHitSidesPlus = 30,
  kHitHighlightSwatch = 31,
  kHitHighlightOther = 32,
  kHitRotation = 33,
  kHitEditVertices = 34,
  kHitStickerCategory = 35,
  kHitStickerGroup = 36,
  kHitStickerCell = 37,
  kHitImport = 38,
};

// A font of the chrome; an empty family is the UI font.
struct ChromeFont {
  float size = 0;
  uint32_t weight = 400;
  std::wstring family;
};

// One thing to draw.
struct ChromeStep {
  enum class Op {
    Fill,          // rect, radius (0: square corners)
    Stroke,        // rect, radius, width
    Disc,          // centre (rect.left, rect.top), radius
    Ring,          // centre, radius, width
    Icon,          // icon in the square rect
    Text,          // text in font; align below
    Sample,        // sample annotation (client pixels)
    ShapePreview,  // shapeKind in rect
  };
  enum class Align { Left, Centre, TopLeft };  // Left: at rect.left, centred vertically in rect
  Op op = Op::Fill;
  ShotRect rect;
  float radius = 0;
  float width = 0;
  D2D1_COLOR_F colour{};
  int icon = -1;
  std::wstring text;
  ChromeFont font;
  Align align = Align::Left;
  Annotation sample;
  int32_t shapeKind = 0;
};

struct ChromeLayout {
  std::vector<HitItem> hits;
  std::vector<ChromeStep> steps;
};

// What the chrome shows of the editor.
struct ChromeState {
  float width = 0, height = 0, s = 1;  // client size, DPI scale
  int tool = 3;
  ToolStyle style;
  int32_t selectedType = 0;  // the selected annotation's kind, 0 none
  float selectedRotation = 0;
  bool selectedVertexEdited = false;  // the selected shape's vertices are being edited
  bool canUndo = false, canRedo = false;
  int hovered = -1;        // index into the editor's whole hit list
  int draggedSlider = -1;  // the slider of a drag in progress
  bool dragging = false;   // any gesture in progress
  int32_t nextNumber = 1;
  ToolStyle presets[kPresetCount];
  bool presetSaved[kPresetCount] = {};
  int openPopup = 0;  // 0 none, 1 fonts, 2 line types, 3 end head, 4 start head, 5 shape kinds
  HitItem popupAnchor;
  std::vector<std::wstring> fonts;
  float zoom = 1;  // effective
  // The display name of a sticker cell's value (the sticker panel's).
  std::function<std::wstring(int32_t)> stickerName;
};

// The row the options row shows: the tool, or with the select tool the
// selected annotation's kind (0 with none).
int OptionsRowKind(int tool, int32_t selectedType);

// Widths through the measurer: bold stands for weight 600 and above.
ChromeLayout LayoutToolbar(const ChromeState& st, AnnotationTextMeasurer& m);
// The pill's four buttons; their indices start at firstIndex.
ChromeLayout LayoutZoomPill(const ChromeState& st, int firstIndex, AnnotationTextMeasurer& m);

// The tooltip of a hit item: the label, then a tab and the shortcut when it
// has one; empty for kinds without one.
std::wstring TooltipText(const HitItem& item, const ChromeState& st);
// Whether the hovered item shows its tooltip: no gesture, and no drop-down
// open unless it is a cell of the shape menu.
bool TooltipShown(const HitItem& item, const ChromeState& st);

struct TooltipBox {
  std::wstring label, shortcut;
  ShotRect body;
  ShotRect keycap;  // empty without a shortcut
  ChromeLayout layout;
};
// Placed above an item whose top lies below the toolbar, else below it,
// kept 6 s inside the window. Empty steps for an empty text.
TooltipBox LayoutTooltip(const std::wstring& text, const HitItem& item, const ChromeState& st,
                         AnnotationTextMeasurer& m);

// The measurer the painters use: chosen when set, else one through Gfx's
// cached formats (a family that is not installed measured in the UI font).
AnnotationTextMeasurer& ChromeTextMeasurerOf(AnnotationTextMeasurer* chosen);

// Text the chrome shows.
const wchar_t* ShapeKindName(int32_t kind);
const wchar_t* LineTypeName(int32_t lineType);
const wchar_t* HeadName(int32_t head);
// The main and highlighter palettes.
extern const uint32_t kMainSwatches[8];
extern const uint32_t kHighlightSwatches[5];
