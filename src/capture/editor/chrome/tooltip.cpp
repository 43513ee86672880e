// The chrome's tooltips: the text of every hit kind, whether it shows, where
// it goes, and its drawing in the editor's frame.
#include <algorithm>
#include <cwchar>

#include "capture/editor/chrome/toolbar_layout.h"
#include "capture/shot_editor.h"

namespace {

struct Label {
  const wchar_t* label;
  const wchar_t* shortcut;
};

// The tab is what LayoutTooltip splits on, so a label must not contain one. A null or empty
// shortcut adds no tab, and the tooltip then gets no keycap.
std::wstring Join(const wchar_t* label, const wchar_t* shortcut) {
  std::wstring t = label;
  if (shortcut && *shortcut) {
    t += L'\t';
    t += shortcut;
  }
  return t;
}

}  // namespace

// An empty result means no tooltip. Kinds that look their value up in a table check its range
// first, so an unexpected value gives empty text instead of a read past the array.
std::wstring TooltipText(const HitItem& item, const ChromeState& st) {
  // Indexed by the hit's value, so the order must follow the tool numbering. If kShotToolCount
  // grows, add a row too: a missing one is zero-filled, and Join cannot build a string from a null
  // label.
  static const Label tools[kShotToolCount] = {
      {L"Seleccionar", L"V"},        {L"Lápiz", L"P"},
      {L"Resaltador", L"H"},         {L"Flecha", L"A"},
      {L"Línea", L"L"},              {L"Rectángulo", L"R"},
      {L"Elipse", L"O"},             {L"Estrella o polígono", L"S"},
      {L"Texto", L"T"},              {L"Números", L"N"},
      {L"Stickers", L"E"},           {L"Pixelar", L"B"},
      {L"Recortar", L"C"},           {L"Quitar franja horizontal", L"X"},
      {L"Quitar franja vertical", L"Mayús+X"},
  };
  static const wchar_t* const sliders[kSliderCount] = {
      L"Grosor", L"Grosor", L"Opacidad", L"Tamaño de la punta", L"Tamaño", L"Tamaño", L"Grosor del borde",
      L"Tamaño de los bloques"};
  static const wchar_t* const numberings[5] = {L"1, 2, 3", L"a, b, c", L"A, B, C", L"i, ii, iii", L"I, II, III"};
  static const wchar_t* const corners[3] = {L"Esquinas rectas", L"Esquinas redondeadas", L"Esquinas cortadas"};
  static const wchar_t* const fills[3] = {L"Sin relleno", L"Relleno suave", L"Relleno sólido"};
  const int32_t v = item.value;
  switch (item.kind) {
    case kHitTool:
      return v >= 0 && v < kShotToolCount ? Join(tools[v].label, tools[v].shortcut) : std::wstring();
    case kHitSwatch:
      // The same swatch hit serves several option rows. In the number row it colours the circle,
      // so it is named apart from the digit colour, which has its own hit kind.
      return OptionsRowKind(st.tool, st.selectedType) == kAnnotNumber ? L"Color del círculo" : L"Color";
    case kHitOtherColor:
    case kHitHighlightOther:
      return L"Otro color";
    case kHitFont: return L"Fuente";
    case kHitBold: return L"Negrita";
    case kHitUndo: return Join(L"Deshacer", L"Ctrl+Z");
    case kHitRedo: return Join(L"Rehacer", L"Ctrl+Y");
    case kHitCopy: return Join(L"Copiar imagen", L"Ctrl+C");
    case kHitSave: return Join(L"Guardar una copia", L"Ctrl+S");
    case kHitRotateLeft: return Join(L"Girar a la izquierda", L"Ctrl+Mayús+R");
    case kHitRotateRight: return Join(L"Girar a la derecha", L"Ctrl+R");
    case kHitLineType: return L"Tipo de línea";
    case kHitEndHead: return L"Punta";
    case kHitStartHead: return L"Inicio";
    // Rows of the shape menu carry a shape kind as their value; rows of the other drop-downs give
    // no text.
    case kHitPopupRow:
      return st.openPopup == 5 ? std::wstring(ShapeKindName(v)) : std::wstring();
    case kHitPreset: {
      if (v < 0 || v >= kPresetCount) return {};
      wchar_t buf[96];
      // Presets are stored from 0 and shown from 1: value 2, not saved, reads "Guardar preset 3".
      // A saved slot instead tells that a right click replaces it.
      std::swprintf(buf, 96, st.presetSaved[v] ? L"Preset %d · clic derecho lo reemplaza" : L"Guardar preset %d",
                    v + 1);
      return buf;
    }
    case kHitZoomOut: return Join(L"Alejar", L"Ctrl+\u2212");
    case kHitZoomIn: return Join(L"Acercar", L"Ctrl++");
    case kHitFit: return Join(L"Ajustar a la ventana", L"Ctrl+0");
    case kHitZoomActual: return Join(L"Tamaño real", L"Ctrl+1");
    case kHitSlider: return v >= 0 && v < kSliderCount ? sliders[v] : L"";
    case kHitNumbering: return v >= 0 && v < 5 ? numberings[v] : L"";
    case kHitNumberMinus:
    case kHitNumberPlus:
      return L"Siguiente número";
    case kHitNumberColor: return L"Color del número";
    case kHitBorderColor: return L"Color del borde";
    case kHitCorners: return v >= 0 && v < 3 ? corners[v] : L"";
    case kHitFill: return v >= 0 && v < 3 ? fills[v] : L"";
    case kHitShape: return L"Forma";
    case kHitSidesMinus:
    case kHitSidesPlus:
      // The same pair of buttons counts points for kind 0, petals for kind 5 and sides for the
      // remaining kinds, judged by the current style.
      return st.style.shapeKind == 0 ? L"Puntas" : st.style.shapeKind == 5 ? L"Pétalos" : L"Lados";
    case kHitHighlightSwatch: return L"Color del resaltador";
    case kHitRotation: return L"Enderezar";
    case kHitEditVertices: return Join(L"Editar vértices", L"Doble clic");
    // Calling an empty std::function throws, so a state built without the name lookup has to be
    // caught here.
    case kHitStickerCell: return st.stickerName ? st.stickerName(v) : std::wstring();
    case kHitImport: return L"Agregar paquetes de stickers";
    default: return {};
  }
}

// The drag test comes first, so a gesture hides the tooltip even over a shape cell. With openPopup
// 5 a popup row passes, while a toolbar button behind the menu does not.
bool TooltipShown(const HitItem& item, const ChromeState& st) {
  if (st.dragging) return false;
  if (st.openPopup == 0) return true;
  return st.openPopup == 5 && item.kind == kHitPopupRow;
}

// Measures both texts, sizes and places the body, then adds the steps from back to front. Nothing
// is painted here; PaintTooltip replays the result.
TooltipBox LayoutTooltip(const std::wstring& text, const HitItem& item, const ChromeState& st,
                         AnnotationTextMeasurer& m) {
  TooltipBox box;
  if (text.empty()) return box;
  const float s = st.s;
  const size_t tab = text.find(L'\t');
  // Without a tab, find gives npos and substr takes the whole text as the label.
  box.label = text.substr(0, tab);
  if (tab != std::wstring::npos) box.shortcut = text.substr(tab + 1);
  const ChromeFont labelFont{12 * s, 400, L""}, keyFont{11 * s, 600, L""};
  float lw = 0, lh = 0, kw = 0, kh = 0;
  m.Measure(box.label, L"", labelFont.size, false, lw, lh);
  // Without a shortcut kw and kh stay 0, so the label alone sets the height.
  if (!box.shortcut.empty()) m.Measure(box.shortcut, L"", keyFont.size, true, kw, kh);
  const float p = 10 * s;
  // At s = 1, a label 60 wide with a shortcut 30 wide gives 60 + 10 + (30 + 8 + 10) + 10 = 128;
  // without the shortcut it is 80.
  const float w = lw + p + (box.shortcut.empty() ? 0 : kw + 8 * s + p) + p;
  const float h = std::max(lh, kh) + p;
  // Centred on the item, then pushed in from the edges. At s = 1 in a window 800 wide, a 128 wide
  // box over an item centred at 780 would start at 716 and is moved to 666, ending 6 short of the
  // edge.
  float left = (item.left + item.right) / 2 - w / 2;
  if (left < 6 * s)
    left = 6 * s;
  else
    left = std::min(left, st.width - w - 6 * s);
  // At s = 1 and h = 26, an item with top 200 gets the box at 200 - 8 - 26 = 166, above it; one
  // from 10 to 40 gets it at 48, below.
  const float top = item.top > 106 * s ? item.top - 8 * s - h : item.bottom + 8 * s;
  box.body = {left, top, left + w, top + h};
  // Inside both helpers st is the new step and hides the state parameter of the same name; scaled
  // values come from s, read earlier.
  auto step = [&](ChromeStep::Op op, const ShotRect& r, float radius, const D2D1_COLOR_F& c, float width = 0) {
    ChromeStep st;
    st.op = op;
    st.rect = r;
    st.radius = radius;
    st.colour = c;
    st.width = width;
    box.layout.steps.push_back(std::move(st));
  };
  auto text_ = [&](const std::wstring& t, const ChromeFont& f, const ShotRect& r, const D2D1_COLOR_F& c) {
    ChromeStep st;
    st.op = ChromeStep::Op::Text;
    st.text = t;
    st.font = f;
    st.rect = r;
    st.align = ChromeStep::Align::Left;
    st.colour = c;
    box.layout.steps.push_back(std::move(st));
  };
  const ShotRect& b = box.body;
  // The shadow goes first and reaches 3 s below the body, so the body covers all but its lower
  // rim.
  step(ChromeStep::Op::Fill, {b.left, b.top + 2 * s, b.right, b.bottom + 3 * s}, 8 * s, D2D1::ColorF(0, 0, 0, 0.3f));
  step(ChromeStep::Op::Fill, b, 8 * s, D2D1::ColorF(20 / 255.f, 20 / 255.f, 22 / 255.f, 0.97f));
  step(ChromeStep::Op::Stroke, b, 8 * s, D2D1::ColorF(1, 1, 1, 0.12f), s);
  text_(box.label, labelFont, {b.left + 10 * s, b.top, b.right, b.bottom}, D2D1::ColorF(1, 1, 1, 0.95f));
  if (!box.shortcut.empty()) {
    // Continuing the 128 wide example from x = 0: the keycap runs from 78 to 120, which leaves 8
    // after the label's end at 70 and 8 before the body's edge. These offsets and the width sum
    // above must change together.
    box.keycap = {b.right - 20 * s - kw, b.top + 4 * s, b.right - 8 * s, b.bottom - 4 * s};
    step(ChromeStep::Op::Fill, box.keycap, 4 * s, D2D1::ColorF(1, 1, 1, 0.12f));
    text_(box.shortcut, keyFont, {box.keycap.left + 5 * s, box.keycap.top, box.keycap.right, box.keycap.bottom},
          D2D1::ColorF(1, 1, 1, 0.75f));
  }
  return box;
}

// Needs the hit list of the current frame, so it runs after PaintToolbar. hoveredHit can outlast a
// list that has become shorter, hence the bounds check before it is used as an index.
void ShotEditor::PaintTooltip(ID2D1DeviceContext* dc) {
  if (hoveredHit < 0 || hoveredHit >= static_cast<int>(hitItems.size())) return;
  const HitItem& item = hitItems[static_cast<size_t>(hoveredHit)];
  const ChromeState st = ChromeNow();
  if (!TooltipShown(item, st)) return;
  const std::wstring text = TooltipText(item, st);
  if (text.empty()) return;
  TooltipBox box = LayoutTooltip(text, item, st, ChromeTextMeasurerOf(chromeMeasurer));
  PaintChromeSteps(dc, box.layout);
}
