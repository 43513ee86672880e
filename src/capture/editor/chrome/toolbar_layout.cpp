// The toolbar's layout: the tool row, the options row by row kind, the
// preset slots and the open drop-down, as hit items and draw steps.
#include "capture/editor/chrome/toolbar_layout.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

// Turns a ChromeState into a flat list of draw steps, back to front, and a parallel list of hit
// items; nothing is painted here. LayoutToolbar runs a ToolbarBuilder and LayoutZoomPill a
// PillBuilder, both over the shared Builder, which appends to one ChromeLayout that is moved out
// at the end. Hover is matched by position in the hit list, so a control asks NextHovered before
// it adds its own Hit. The options row runs left to right on a cursor that each control advances
// past itself. Design lengths are multiplied by the state's scale s.
const uint32_t kMainSwatches[8] = {0xFF3B30, 0xFF9500, 0xFFCC00, 0x34C759, 0x0A84FF, 0xAF52DE, 0xFFFFFF, 0x000000};
// A swatch's position here is the value its hit item carries, so reordering changes what a given
// value selects.
const uint32_t kHighlightSwatches[5] = {0xFFE600, 0x7CFF4F, 0x3FE0FF, 0xFF5CC8, 0xFF9F1C};

namespace {

constexpr float kPi = 3.14159265358979323846f;

D2D1_COLOR_F White(float a) { return D2D1::ColorF(1, 1, 1, a); }
// Takes 0xRRGGBB and ignores the top byte: 0xFF9500 gives 1, 0.584 and 0, with the alpha passed
// apart.
D2D1_COLOR_F Rgb(uint32_t rgb, float a = 1) {
  return D2D1::ColorF(((rgb >> 16) & 0xFF) / 255.f, ((rgb >> 8) & 0xFF) / 255.f, (rgb & 0xFF) / 255.f, a);
}
const D2D1_COLOR_F kAccent = D2D1::ColorF(10 / 255.f, 132 / 255.f, 255 / 255.f, 1);
const D2D1_COLOR_F kText = D2D1::ColorF(1, 1, 1, 0.95f);
constexpr wchar_t kMinus[] = L"\u2212";
constexpr wchar_t kDropArrow[] = L"\u25BE";

// With %g the slider values lose trailing zeros: 4 prints as "4" and 2.5 as "2.5".
std::wstring Format(const wchar_t* fmt, double v) {
  wchar_t buf[64];
  std::swprintf(buf, 64, fmt, v);
  return buf;
}
std::wstring FormatInt(const wchar_t* fmt, long v) {
  wchar_t buf[64];
  std::swprintf(buf, 64, fmt, v);
  return buf;
}

// Builds one layout: hit items with their indices in the editor's list, and
// the steps.
class Builder {
 public:
  // Keeps references to the state and the measurer, so both must outlive the builder. firstIndex
  // is where this builder's first hit will stand in the editor's list.
  Builder(const ChromeState& st, AnnotationTextMeasurer& m, int firstIndex)
      : st_(st), m_(m), s(st.s), first_(firstIndex) {}
  // The size of out.hits doubles as the index counter for hovering, so a hit added or left out
  // shifts the index of every later one.
  ChromeLayout out;

  // Whether the next hit item is the hovered one.
  bool NextHovered() const { return st_.hovered >= 0 && first_ + static_cast<int>(out.hits.size()) == st_.hovered; }
  // Ends a control: once it is called, NextHovered speaks of the following item. An unusable
  // control still adds an empty rectangle, so the items after it keep their indices.
  void Hit(const ShotRect& r, uint32_t kind, int32_t value = 0) {
    out.hits.push_back({r.left, r.top, r.right, r.bottom, kind, value});
  }
  void Fill(const ShotRect& r, float radius, const D2D1_COLOR_F& c) {
    ChromeStep st;
    st.op = ChromeStep::Op::Fill;
    st.rect = r;
    st.radius = radius;
    st.colour = c;
    out.steps.push_back(std::move(st));
  }
  void Stroke(const ShotRect& r, float radius, const D2D1_COLOR_F& c, float width) {
    ChromeStep st;
    st.op = ChromeStep::Op::Stroke;
    st.rect = r;
    st.radius = radius;
    st.colour = c;
    st.width = width;
    out.steps.push_back(std::move(st));
  }
  // The rectangle has no area; its left and top carry the centre and radius the extent. Ring does
  // the same.
  void Disc(float cx, float cy, float radius, const D2D1_COLOR_F& c) {
    ChromeStep st;
    st.op = ChromeStep::Op::Disc;
    st.rect = {cx, cy, cx, cy};
    st.radius = radius;
    st.colour = c;
    out.steps.push_back(std::move(st));
  }
  void Ring(float cx, float cy, float radius, float width, const D2D1_COLOR_F& c) {
    ChromeStep st;
    st.op = ChromeStep::Op::Ring;
    st.rect = {cx, cy, cx, cy};
    st.radius = radius;
    st.width = width;
    st.colour = c;
    out.steps.push_back(std::move(st));
  }
  void Icon(int id, const ShotRect& r, const D2D1_COLOR_F& c) {
    ChromeStep st;
    st.op = ChromeStep::Op::Icon;
    st.icon = id;
    st.rect = r;
    st.colour = c;
    out.steps.push_back(std::move(st));
  }
  // Empty text adds no step, so callers may pass a name lookup that found nothing.
  void Text(const std::wstring& t, const ChromeFont& f, const ShotRect& r, ChromeStep::Align a,
            const D2D1_COLOR_F& c) {
    if (t.empty()) return;
    ChromeStep st;
    st.op = ChromeStep::Op::Text;
    st.text = t;
    st.font = f;
    st.rect = r;
    st.align = a;
    st.colour = c;
    out.steps.push_back(std::move(st));
  }
  // Carries a whole annotation in the step, so a line type or head is shown by a sample of itself.
  void Sample(const Annotation& a) {
    ChromeStep st;
    st.op = ChromeStep::Op::Sample;
    st.sample = a;
    out.steps.push_back(std::move(st));
  }
  void Preview(int32_t kind, const ShotRect& r, const D2D1_COLOR_F& c) {
    ChromeStep st;
    st.op = ChromeStep::Op::ShapePreview;
    st.shapeKind = kind;
    st.rect = r;
    st.colour = c;
    out.steps.push_back(std::move(st));
  }
  // Empty text is 0 wide without asking the measurer. The measurer takes only a bold flag, so
  // weights 600 and 700 measure alike, and the height it returns is dropped.
  float Width(const std::wstring& t, const ChromeFont& f) {
    float w = 0, h = 0;
    if (!t.empty()) m_.Measure(t, f.family, f.size, f.weight >= 600, w, h);
    return w;
  }

  // Fonts.
  ChromeFont Options() const { return {12.5f * s, 400, L""}; }
  ChromeFont OptionsBold() const { return {12.5f * s, 600, L""}; }

  // Read only: a layout never changes the editor's state.
  const ChromeState& st_;
  AnnotationTextMeasurer& m_;
  const float s;

 private:
  int first_;
};

// Options row geometry.
struct Row {
  // Top, bottom and vertical centre of the controls, already scaled.
  float top, bottom, c;
};

// Builds the small line or arrow used as a picture in drop-downs, popup rows and preset slots. It
// starts from BlankAnnotation, so fields not set here keep that function's values.
Annotation SampleArrow(float x1, float y1, float x2, float y2, uint32_t rgb, float width, int32_t lineType,
                       int32_t endHead, int32_t startHead, float headSize, bool arrow) {
  Annotation a = BlankAnnotation({x1, y1});
  a.type = arrow ? kAnnotArrow : kAnnotLine;
  a.x2 = x2;
  a.y2 = y2;
  a.color = rgb;
  a.width = width;
  a.lineType = lineType;
  a.endHead = endHead;
  a.startHead = startHead;
  a.headSize = headSize;
  a.corners = 1;
  return a;
}

// Lays out the two toolbar rows and the open drop-down. y_, x_, row_ and rowKind_ are working
// state that the row methods set before the controls read them.
class ToolbarBuilder : public Builder {
 public:
  using Builder::Builder;

  // The order fixes both stacking and hit indices: backgrounds lie under the controls, and the
  // popup comes last so that its panel covers the rows and its items follow all the others.
  void Run() {
    const float W = st_.width;
    // Backgrounds and hairlines.
    Fill({0, 0, W, 56 * s}, 0, Rgb(0x262629));
    Fill({0, 56 * s, W, 106 * s}, 0, Rgb(0x1E1E21));
    Fill({0, 55 * s, W, 56 * s}, 0, White(0.05f));
    Fill({0, 105 * s, W, 106 * s}, 0, D2D1::ColorF(0, 0, 0, 0.45f));
    ToolRow();
    OptionsRow();
    Popup();
  }

 private:
  float y_ = 0;  // tool row top
  // Left edge of the next control. Each control ends by moving it past its own width plus a gap,
  // and Presets reads the final value to see what room is left.
  float x_ = 0;  // options row cursor
  Row row_{};
  // Set by OptionsRow and read again by Presets, which must therefore run after it.
  int rowKind_ = 0;

  // Draws one tool or action button. Selection wins over hover for the background, and a disabled
  // button never counts as hovered. The icon box is 20 s square, centred whatever the button's
  // size.
  void Button(const ShotRect& r, int icon, bool selected, bool enabled, uint32_t kind, int32_t value) {
    const bool hovered = enabled && NextHovered();
    if (selected)
      Fill(r, 8 * s, kAccent);
    else if (hovered)
      Fill(r, 8 * s, White(0.1f));
    const float cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2, h = 10 * s;
    const float alpha = selected ? 1.f : !enabled ? 0.28f : hovered ? 0.98f : 0.82f;
    Icon(icon, {cx - h, cy - h, cx + h, cy + h}, White(alpha));
    // A disabled button gives up its area but keeps its place in the list; otherwise undo becoming
    // available would renumber the buttons after it.
    Hit(enabled ? r : ShotRect{}, kind, value);
  }

  // Adds the tools first, then save, then the actions. The fifteen tools take hits 0 to 14, save
  // 15 and the five actions 16 to 20, so the options row starts at 21 in any state.
  void ToolRow() {
    y_ = 10 * s;
    const float b = 36 * s;
    // The numbers serve as tool id, icon id and hit value at once, and each inner list becomes one
    // pill.
    static const std::vector<std::vector<int>> groups = {{0}, {1, 2}, {3, 4, 5, 6, 7}, {8, 9, 10}, {11, 12, 13, 14}};
    float x = 12 * s;
    for (const auto& group : groups) {
      const float n = static_cast<float>(group.size());
      // Three s of padding on each side: the two-tool group is 2 x 36 + 6 = 78 s wide, and the
      // next pill starts 10 s after it.
      ShotRect pill{x, y_ - 3 * s, x + n * b + 6 * s, y_ + b + 3 * s};
      Fill(pill, 11 * s, White(0.045f));
      float bx = x + 3 * s;
      for (int id : group) {
        Button({bx, y_, bx + b, y_ + b}, id, st_.tool == id, true, kHitTool, id);
        bx += b;
      }
      x = pill.right + 10 * s;
    }
    // "Guardar".
    const ChromeFont saveFont{13 * s, 600, L""};
    const std::wstring save = L"Guardar";
    const float right = st_.width - 12 * s;
    // 58 s is 14 before the icon, 18 for it, 8 up to the text and 18 after the text. The button
    // grows leftwards with the measured label, and the actions start from its left edge.
    const float left = right - (58 * s + Width(save, saveFont));
    ShotRect r{left, y_, right, y_ + b};
    const bool hovered = NextHovered();
    Fill(r, 9 * s, hovered ? Rgb(0x2894FF) : kAccent);
    Icon(25, {left + 14 * s, y_ + 9 * s, left + 32 * s, y_ + 27 * s}, White(1));
    Text(save, saveFont, {left + 40 * s, y_, right, y_ + b}, ChromeStep::Align::Left, White(1));
    Hit(r, kHitSave);
    // Action buttons, right to left.
    float ax = left - 8 * s;
    // Places a button ending at ax, then moves ax left by the button and a 2 s gap. Calls
    // therefore run from the rightmost button to the leftmost, and so do their hit indices.
    auto action = [&](int icon, uint32_t kind, bool enabled) {
      Button({ax - b, y_, ax, y_ + b}, icon, false, enabled, kind, 0);
      ax -= b + 2 * s;
    };
    auto separator = [&]() {
      ax -= 6 * s;
      Fill({ax - s, y_ + 9 * s, ax, y_ + 27 * s}, 0, White(0.12f));
      ax -= 8 * s;
    };
    // On screen this reads, from the left: rotate left, rotate right, undo, redo, copy, save.
    action(24, kHitCopy, true);
    separator();
    action(23, kHitRedo, st_.canRedo);
    action(22, kHitUndo, st_.canUndo);
    separator();
    action(21, kHitRotateRight, true);
    action(20, kHitRotateLeft, true);
  }

  // Options row controls.
  void Separator() {
    x_ += 8 * s;
    Fill({x_, row_.c - 11 * s, x_ + s, row_.c + 11 * s}, 0, White(0.1f));
    x_ += 9 * s;
  }

  // Draws the palette and then one more swatch for any other colour. The palette swatches report
  // kind with their index; the extra one reports otherKind. current is compared as a whole number,
  // so it must be plain 0xRRGGBB to match an entry.
  void Swatches(const uint32_t* palette, int count, uint32_t current, uint32_t kind, uint32_t otherKind) {
    const float c = row_.c;
    bool matches = false;
    for (int i = 0; i < count; ++i) {
      const float cx = x_ + 11 * s;
      const bool hovered = NextHovered(), cur = palette[i] == current;
      matches = matches || cur;
      // The current colour has a strong ring and a merely hovered one a faint ring. At a 23 s
      // pitch, 11.5 s rings just meet between neighbours.
      if (cur || hovered) Ring(cx, c, 11.5f * s, 2 * s, White(cur ? 0.95f : 0.35f));
      Disc(cx, c, 8 * s, Rgb(palette[i]));
      // A faint rim keeps the black swatch visible on the dark row; white gets the same one.
      if (palette[i] == 0xFFFFFF || palette[i] == 0x000000) Ring(cx, c, 8 * s, s, White(0.25f));
      Hit({cx - 11 * s, c - 13 * s, cx + 11 * s, c + 13 * s}, kind, i);
      x_ += 23 * s;
    }
    const float cx = x_ + 11 * s;
    const bool hovered = NextHovered();
    // A colour outside the palette is shown in the last swatch, ringed as the current one. With a
    // palette colour in use the swatch shows a colour wheel instead, and a ring only on hover.
    if (!matches) {
      Ring(cx, c, 11.5f * s, 2 * s, White(0.95f));
      Disc(cx, c, 8 * s, Rgb(current));
    } else {
      static const uint32_t wheel[6] = {0xFF3B30, 0xFF9500, 0xFFCC00, 0x34C759, 0x0A84FF, 0xAF52DE};
      for (int j = 0; j < 6; ++j) {
        // Six discs 60 degrees apart; 0.52 radians is about 30 degrees, so the first sits near -60
        // degrees, up and to the right of the centre.
        const float a = (j * 60.f - 90.f) * kPi / 180 + 0.52f;
        Disc(cx + 5 * s * std::cos(a), c + 5 * s * std::sin(a), 3.6f * s, Rgb(wheel[j]));
      }
      if (hovered) Ring(cx, c, 11.5f * s, 2 * s, White(0.35f));
    }
    Hit({cx - 11 * s, c - 13 * s, cx + 11 * s, c + 13 * s}, otherKind);
    x_ += 26 * s;
  }

  // Lays out an icon, an 80 s track with its knob, and the value as text. index picks the field of
  // the style and its list of allowed values, and is also the hit's value.
  void Slider(int index, int icon) {
    const float c = row_.c;
    Icon(icon, {x_, c - 9 * s, x_ + 18 * s, c + 9 * s}, White(0.6f));
    x_ += 26 * s;
    const std::vector<float>& values = SliderValues(index);
    const float value = SliderFieldValue(st_.style, index);
    float f = 0;
    // The knob stands by position in the list, not by size of value, so uneven steps are evenly
    // spaced: entry 2 of 5 gives 2 / 4 = 0.5, or 40 s along. The check on the size keeps a
    // one-entry list from dividing by zero.
    if (values.size() >= 2)
      f = static_cast<float>(NearestSliderEntry(values, value)) / static_cast<float>(values.size() - 1);
    Fill({x_, c - 1.5f * s, x_ + 80 * s, c + 1.5f * s}, 1.5f * s, White(0.16f));
    if (f > 0) Fill({x_, c - 1.5f * s, x_ + f * 80 * s, c + 1.5f * s}, 1.5f * s, kAccent);
    // The knob stays large during a drag even when the pointer has left the track and hovers
    // something else.
    const bool big = NextHovered() || st_.draggedSlider == index;
    const float kx = x_ + f * 80 * s, r = (big ? 8 : 7) * s;
    Disc(kx, c + s, r, D2D1::ColorF(0, 0, 0, 0.35f));
    Disc(kx, c, r, White(1));
    // Reaches 4 s beyond each end of the track, so the knob can still be grabbed at its extremes.
    Hit({x_ - 4 * s, c - 14 * s, x_ + 84 * s, c + 14 * s}, kHitSlider, index);
    x_ += 90 * s;
    std::wstring text;
    // Index 2 holds a fraction shown as a percentage, 0.4 as "40 %". Index 6 shows a dash at zero
    // instead of a number.
    if (index == 2)
      text = FormatInt(L"%d %%", std::lround(value * 100));
    else if (index == 6 && value == 0)
      text = L"\u2013";
    else
      text = Format(L"%g", value);
    // The box is far wider than the text so that it never limits it; the space really taken is
    // measured on the next line.
    Text(text, OptionsBold(), {x_, row_.top, x_ + 1000 * s, row_.bottom}, ChromeStep::Align::Left, kText);
    // At least 30 s is reserved, so short values of different widths don't move the controls to
    // the right while the slider changes.
    x_ += std::max(30 * s, Width(text, OptionsBold())) + 4 * s;
  }

  // Segments with icons (labels empty) or labels.
  void Segmented(int n, const int* icons, const wchar_t* const* labels, int current, uint32_t kind) {
    const float top = row_.top, bottom = row_.bottom;
    // The box is n x 32 + 4 s wide and the cursor moves n x 32 + 10 s: three segments fill 100 s
    // and leave a 6 s gap.
    Fill({x_, top, x_ + n * 32 * s + 4 * s, bottom}, 8 * s, White(0.06f));
    for (int i = 0; i < n; ++i) {
      ShotRect seg{x_ + 2 * s + i * 32 * s, top + 2 * s, x_ + 2 * s + (i + 1) * 32 * s, bottom - 2 * s};
      const bool hovered = NextHovered(), cur = i == current;
      if (cur)
        Fill(seg, 6 * s, White(0.2f));
      else if (hovered)
        Fill(seg, 6 * s, White(0.08f));
      const float alpha = cur ? 1.f : 0.72f;
      if (icons) {
        const float cx = (seg.left + seg.right) / 2, cy = (seg.top + seg.bottom) / 2;
        Icon(icons[i], {cx - 9 * s, cy - 9 * s, cx + 9 * s, cy + 9 * s}, White(alpha));
      } else {
        Text(labels[i], OptionsBold(), seg, ChromeStep::Align::Centre, White(alpha));
      }
      Hit(seg, kind, i);
    }
    x_ += n * 32 * s + 10 * s;
  }

  // A minus button, the value and a plus button in one box; only the two buttons get hits, minus
  // first.
  void Stepper(const std::wstring& text, uint32_t minusKind, uint32_t plusKind) {
    const float top = row_.top, bottom = row_.bottom;
    // The value's space is at least 18 + 12 = 30 s. The 52 s added below are 26 s for each button
    // with its margin, so the narrowest box is 82 s and a longer value widens it.
    const float m = std::max(18 * s, Width(text, OptionsBold())) + 12 * s;
    const float right = x_ + 52 * s + m;
    Fill({x_, top, right, bottom}, 8 * s, White(0.06f));
    auto button = [&](const ShotRect& r, const wchar_t* label, uint32_t kind) {
      if (NextHovered()) Fill(r, 6 * s, White(0.1f));
      Text(label, Options(), r, ChromeStep::Align::Centre, White(0.85f));
      Hit(r, kind);
    };
    button({x_ + 2 * s, top + 2 * s, x_ + 26 * s, bottom - 2 * s}, kMinus, minusKind);
    button({right - 26 * s, top + 2 * s, right - 2 * s, bottom - 2 * s}, L"+", plusKind);
    Text(text, OptionsBold(), {x_ + 26 * s, top, right - 26 * s, bottom}, ChromeStep::Align::Centre, kText);
    x_ = right + 6 * s;
  }

  // The box of a drop-down, shape or font button; returns its rectangle.
  ShotRect DropBox(float width) {
    ShotRect r{x_, row_.top, x_ + width, row_.bottom};
    Fill(r, 8 * s, White(NextHovered() ? 0.12f : 0.06f));
    return r;
  }
  void DropArrow(const ShotRect& r) {
    Text(kDropArrow, Options(), {r.right - 17 * s, row_.c - 8 * s, r.right, row_.c + 8 * s},
         ChromeStep::Align::TopLeft, White(0.55f));
  }

  // A drop-down that shows its present choice as a sample line. The line stops 24 s short of the
  // right edge to leave room for the arrow: an 84 s box has a 50 s sample.
  void DropDown(float width, uint32_t kind) {
    ShotRect r = DropBox(width);
    const float x1 = r.left + 10 * s, x2 = r.right - 24 * s, c = row_.c;
    const ToolStyle& style = st_.style;
    if (kind == kHitLineType)
      Sample(SampleArrow(x1, c, x2, c, 0xFFFFFF, 2.5f, style.lineType, 0, 0, 10, false));
    else if (kind == kHitEndHead)
      Sample(SampleArrow(x1, c, x2, c, 0xFFFFFF, 2.2f, 0, style.endHead, 0, 10, true));
    else
      Sample(SampleArrow(x1, c, x2, c, 0xFFFFFF, 2.2f, 0, 0, style.startHead, 10, true));
    DropArrow(r);
    Hit(r, kind);
    x_ = r.right + 6 * s;
  }

  void ShapeButton() {
    ShotRect r = DropBox(54 * s);
    const float c = row_.c;
    Preview(st_.style.shapeKind, {r.left + 9 * s, c - 9 * s, r.left + 27 * s, c + 9 * s}, White(0.9f));
    DropArrow(r);
    Hit(r, kHitShape);
    x_ = r.right + 6 * s;
  }

  // Writes the font's name in that font, ending 20 s before the right edge to clear the arrow.
  void FontButton() {
    ShotRect r = DropBox(150 * s);
    Text(st_.style.font, {13 * s, 400, st_.style.font}, {r.left + 10 * s, r.top, r.right - 20 * s, r.bottom},
         ChromeStep::Align::Left, kText);
    DropArrow(r);
    Hit(r, kHitFont);
    x_ = r.right + 10 * s;
  }

  // With number set, shows the number colour as a filled disc with a "1" on it; otherwise the
  // border colour as a thick ring. The hit kind follows the same choice.
  void ColourButton(bool number) {
    const float cx = x_ + 12 * s, c = row_.c;
    const bool hovered = NextHovered();
    if (number) {
      const uint32_t rgb = st_.style.numberColor;
      Disc(cx, c, 9 * s, Rgb(rgb));
      const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
      // A weighted brightness out of 2550 decides between dark and white text. 0xFFCC00 gives 765
      // + 1224 + 0 = 1989, so dark; 0x0A84FF gives 30 + 792 + 255 = 1077, so white.
      const bool light = 3 * r + 6 * g + b > 1300;
      Text(L"1", {10 * s, 700, L""}, {cx - 9 * s, c - 9 * s, cx + 9 * s, c + 9 * s}, ChromeStep::Align::Centre,
           light ? Rgb(0x1E1E20) : White(1));
    } else {
      Ring(cx, c, 7.5f * s, 4 * s, Rgb(st_.style.borderColor));
    }
    Ring(cx, c, 11.5f * s, 1.5f * s, White(hovered ? 0.55f : 0.18f));
    Hit({cx - 12 * s, c - 13 * s, cx + 12 * s, c + 13 * s}, number ? kHitNumberColor : kHitBorderColor);
    x_ += 28 * s;
  }

  // Shows the selection's rotation in whole degrees. The test for zero uses the rounded figure, so
  // 0.004 radians, about 0.2 degrees, counts as unrotated.
  void RotationChip() {
    const long deg = std::lround(st_.selectedRotation * 180 / kPi);
    const std::wstring text = FormatInt(L"%ld\u00B0", deg);
    const float tw = Width(text, OptionsBold()), c = row_.c;
    ShotRect r{x_, row_.top, x_ + 34 * s + tw + 12 * s, row_.bottom};
    const bool zero = deg == 0;
    Fill(r, 8 * s, White(!zero && NextHovered() ? 0.14f : 0.06f));
    Icon(21, {x_ + 8 * s, c - 9 * s, x_ + 26 * s, c + 9 * s}, White(zero ? 0.45f : 0.85f));
    Text(text, OptionsBold(), {x_ + 32 * s, r.top, r.right, r.bottom}, ChromeStep::Align::Left,
         White(zero ? 0.5f : 0.95f));
    // At zero the chip is dimmed and can't be hit, yet still takes its index so the presets after
    // it don't shift as the angle changes.
    Hit(zero ? ShotRect{} : r, kHitRotation);
    x_ = r.right + 6 * s;
  }

  void MainColours() { Swatches(kMainSwatches, 8, st_.style.color, kHitSwatch, kHitOtherColor); }
  void LineTypeDrop() { DropDown(84 * s, kHitLineType); }
  void Corners() {
    static const int icons[3] = {30, 31, 32};
    Segmented(3, icons, nullptr, st_.style.corners, kHitCorners);
  }
  void FillChoice() {
    static const int icons[3] = {33, 34, 35};
    Segmented(3, icons, nullptr, st_.style.fill, kHitFill);
  }

  // Picks the controls for the active tool, or for the selected annotation when tool 0 is active.
  // Presets comes last because it needs the final cursor.
  void OptionsRow() {
    // The controls are 30 s high and centred at 81 s, the middle of the strip from 56 s to 106 s.
    row_ = {66 * s, 96 * s, 81 * s};
    x_ = 14 * s;
    rowKind_ = OptionsRowKind(st_.tool, st_.selectedType);
    const ToolStyle& style = st_.style;
    switch (rowKind_) {
      case 1:
        MainColours();
        Separator();
        Slider(0, 40);
        break;
      case 2:
        Swatches(kHighlightSwatches, 5, style.highlightColor, kHitHighlightSwatch, kHitHighlightOther);
        Separator();
        Slider(1, 40);
        Slider(2, 41);
        break;
      case 3:
        MainColours();
        Separator();
        Slider(0, 40);
        Separator();
        LineTypeDrop();
        DropDown(76 * s, kHitEndHead);
        DropDown(76 * s, kHitStartHead);
        Slider(3, 42);
        break;
      case 4:
        MainColours();
        Separator();
        Slider(0, 40);
        Separator();
        LineTypeDrop();
        break;
      case 5:
        MainColours();
        Separator();
        Slider(0, 40);
        Separator();
        LineTypeDrop();
        Separator();
        Corners();
        FillChoice();
        break;
      case 6:
        MainColours();
        Separator();
        Slider(0, 40);
        Separator();
        LineTypeDrop();
        Separator();
        FillChoice();
        break;
      case 7:
        ShapeButton();
        // Only these shape kinds offer a count of sides. The stepper's two hits come and go with
        // the kind, so later indices in this row differ between shapes.
        if (style.shapeKind == 0 || style.shapeKind == 1 || style.shapeKind == 5)
          Stepper(FormatInt(L"%d", style.sides), kHitSidesMinus, kHitSidesPlus);
        // Vertex editing needs a shape already selected, so it is offered with tool 0 and not
        // while the shape tool itself is active.
        if (st_.tool == 0 && st_.selectedType == kAnnotShape) {
          static const int icons[1] = {47};
          Segmented(1, icons, nullptr, st_.selectedVertexEdited ? 0 : -1, kHitEditVertices);
        }
        Separator();
        MainColours();
        Separator();
        Slider(0, 40);
        Separator();
        Corners();
        FillChoice();
        break;
      case 8: {
        MainColours();
        Separator();
        FontButton();
        Slider(4, 43);
        static const int icons[1] = {46};
        Segmented(1, icons, nullptr, style.bold ? 0 : -1, kHitBold);
        break;
      }
      case 9: {
        MainColours();
        Separator();
        static const wchar_t* const labels[5] = {L"1", L"a", L"A", L"i", L"I"};
        Segmented(5, nullptr, labels, style.numbering, kHitNumbering);
        Stepper(NumberText(st_.nextNumber, style.numbering), kHitNumberMinus, kHitNumberPlus);
        Separator();
        Slider(5, 43);
        Separator();
        ColourButton(true);
        ColourButton(false);
        Slider(6, 44);
        break;
      }
      case 11:
        Slider(7, 45);
        break;
      default:
        break;
    }
    // Tool 10 has no controls of its own in the switch above, but still gets the chip when a
    // rotatable annotation is selected.
    if ((st_.tool == 0 || st_.tool == 10) && st_.selectedType != 0 && IsRotatableKind(st_.selectedType)) {
      Separator();
      RotationChip();
    }
    Presets();
  }

  // Pins the preset slots to the right edge, for rows that have controls and only if they fit;
  // otherwise no steps or hits are added.
  void Presets() {
    const bool controls = (rowKind_ >= 1 && rowKind_ <= 9) || rowKind_ == 11;
    const float W = st_.width, c = row_.c;
    // The separator stands 192 s from the right edge. The test asks for the cursor to be more than
    // 196 s from it, so at least 4 s stay clear between the last control and the separator.
    if (!controls || !(W - 10 * s > x_ + 186 * s)) return;
    const float x0 = W - 12 * s - 170 * s;
    Fill({x0 - 10 * s, c - 11 * s, x0 - 9 * s, c + 11 * s}, 0, White(0.1f));
    for (int i = 0; i < kPresetCount; ++i) {
      ShotRect r{x0 + i * 34 * s, row_.top, x0 + i * 34 * s + 30 * s, row_.bottom};
      Fill(r, 8 * s, White(NextHovered() ? 0.14f : 0.06f));
      // A saved slot shows a diagonal arrow in its own colour, line type and heads, with width and
      // head size capped to suit the small box. An unsaved one shows its number, counted from 1.
      if (st_.presetSaved[i]) {
        const ToolStyle& p = st_.presets[i];
        Sample(SampleArrow(r.left + 7 * s, r.bottom - 7 * s, r.right - 7 * s, r.top + 7 * s, p.color,
                           std::min(4.f, p.width), p.lineType, p.endHead, p.startHead, std::min(9.f, p.headSize),
                           true));
      } else {
        Text(FormatInt(L"%d", i + 1), Options(), r, ChromeStep::Align::Centre, White(0.3f));
      }
      Hit(r, kHitPreset, i);
    }
  }

  // Lays out the open drop-down 6 s below its anchor: 1 fonts, 2 line types, 3 end heads, 4 start
  // heads, 5 the shape grid. Any other value means none is open. All kinds report kHitPopupRow
  // with the row number, so the receiver has to know which popup is open.
  void Popup() {
    const int popup = st_.openPopup;
    if (popup < 1 || popup > 5) return;
    const float left = st_.popupAnchor.left, top = st_.popupAnchor.bottom + 6 * s;
    float w = 0, h = 0, rh = 0;
    int rows = 0;
    if (popup == 5) {
      w = 4 * 44 * s + 12 * s;
      h = 3 * 44 * s + 12 * s;
    } else {
      // The fixed counts match the tables in LineTypeName and HeadName and must grow with them. An
      // empty font list gives a panel with only its 8 s of padding.
      rows = popup == 1 ? static_cast<int>(st_.fonts.size()) : popup == 2 ? 6 : 7;
      rh = (popup == 1 ? 28 : 32) * s;
      w = (popup == 1 ? 232 : 200) * s;
      h = rows * rh + 8 * s;
    }
    ShotRect panel{left, top, left + w, top + h};
    // A shadow, pushed down so that it shows below the panel; it must come before the panel's
    // fill.
    Fill({panel.left, panel.top + 2 * s, panel.right, panel.bottom + 3 * s}, 10 * s, D2D1::ColorF(0, 0, 0, 0.35f));
    Fill(panel, 10 * s, Rgb(0x2E2E32));
    Stroke(panel, 10 * s, White(0.12f), s);
    const ToolStyle& style = st_.style;
    if (popup == 5) {
      for (int i = 0; i < 12; ++i) {
        // Four columns by three rows: shape 6 is column 2, row 1, so its cell starts 94 s from the
        // left and 50 s from the top.
        const float cx = left + 6 * s + (i % 4) * 44 * s, cy = top + 6 * s + (i / 4) * 44 * s;
        ShotRect cell{cx + 2 * s, cy + 2 * s, cx + 44 * s - 2 * s, cy + 44 * s - 2 * s};
        const bool hovered = NextHovered();
        if (hovered)
          Fill(cell, 8 * s, D2D1::ColorF(kAccent.r, kAccent.g, kAccent.b, 0.85f));
        else if (i == style.shapeKind)
          Fill(cell, 8 * s, White(0.1f));
        Preview(i, {cell.left + 10 * s, cell.top + 10 * s, cell.right - 10 * s, cell.bottom - 10 * s}, White(0.92f));
        Hit(cell, kHitPopupRow, i);
      }
      return;
    }
    for (int i = 0; i < rows; ++i) {
      ShotRect r{left + 4 * s, top + 4 * s + i * rh, panel.right - 4 * s, top + 4 * s + (i + 1) * rh};
      bool current = false;
      // Fonts are matched by name, the other lists by number. A style font missing from the list
      // marks no row.
      if (popup == 1) current = st_.fonts[static_cast<size_t>(i)] == style.font;
      if (popup == 2) current = i == style.lineType;
      if (popup == 3) current = i == style.endHead;
      if (popup == 4) current = i == style.startHead;
      const bool hovered = NextHovered();
      if (hovered)
        Fill(r, 6 * s, D2D1::ColorF(kAccent.r, kAccent.g, kAccent.b, 0.85f));
      else if (current)
        Fill(r, 6 * s, White(0.08f));
      if (popup == 1) {
        const std::wstring& family = st_.fonts[static_cast<size_t>(i)];
        Text(family, {14 * s, 400, family}, {left + 10 * s, r.top, r.right, r.bottom}, ChromeStep::Align::Left, kText);
      } else {
        const float c = (r.top + r.bottom) / 2, x1 = left + 12 * s, x2 = left + 84 * s;
        // Each row varies just the property being chosen and leaves the others at 0, so the
        // samples differ only in what the popup sets.
        if (popup == 2)
          Sample(SampleArrow(x1, c, x2, c, 0xFFFFFF, 2.5f, i, 0, 0, 11, false));
        else
          Sample(SampleArrow(x1, c, x2, c, 0xFFFFFF, 2.5f, 0, popup == 3 ? i : 0, popup == 4 ? i : 0, 11, true));
        Text(popup == 2 ? LineTypeName(i) : HeadName(i), Options(), {left + 98 * s, r.top, r.right, r.bottom},
             ChromeStep::Align::Left, kText);
      }
      Hit(r, kHitPopupRow, i);
    }
  }
};

// Lays out the zoom controls at the bottom right of the view. Its hits continue the editor's list
// from the first index given to the constructor.
class PillBuilder : public Builder {
 public:
  using Builder::Builder;
  void Run() {
    // With tool 10 active the pill moves 264 s to the left, leaving that strip at the right edge
    // free.
    const float panel = st_.tool == 10 ? 264 * s : 0;
    const float right = st_.width - 18 * s - panel, bottom = st_.height - 18 * s;
    // 202 s is the sum of the four buttons (28 + 58 + 28 + 64), three 4 s gaps and 6 s at each
    // end; changing a button's width means changing this too.
    const float top = bottom - 32 * s, left = right - 202 * s;
    ShotRect pill{left, top, right, bottom};
    Fill(pill, 10 * s, Rgb(0x18181A, 0.9f));
    Stroke(pill, 10 * s, White(0.14f), s);
    const ChromeFont font{12.5f * s, 600, L""};
    float x = left + 6 * s;
    auto button = [&](float w, const std::wstring& label, uint32_t kind, float alpha) {
      ShotRect r{x, top + 3 * s, x + w, bottom - 3 * s};
      if (NextHovered()) Fill(r, 7 * s, White(0.16f));
      Text(label, font, r, ChromeStep::Align::Centre, White(alpha));
      Hit(r, kind);
      x += w + 4 * s;
    };
    button(28 * s, kMinus, kHitZoomOut, 0.8f);
    // The zoom is a factor, so 1.25 reads "125 %". The button's width is fixed, and the pill keeps
    // its size as the number changes.
    button(58 * s, FormatInt(L"%ld %%", std::lround(st_.zoom * 100)), kHitZoomActual, 0.98f);
    button(28 * s, L"+", kHitZoomIn, 0.8f);
    button(64 * s, L"Ajustar", kHitFit, 0.8f);
  }
};

}  // namespace

// With tool 0 the selected annotation's type picks the row, so types and tools share numbers: a
// selected type 3 gets the same options as tool 3. With nothing selected, type 0 leads to an empty
// row.
int OptionsRowKind(int tool, int32_t selectedType) { return tool == 0 ? selectedType : tool; }

// Starts counting at 0, so the toolbar's hits must stand first in the list that the hovered index
// refers to.
ChromeLayout LayoutToolbar(const ChromeState& st, AnnotationTextMeasurer& m) {
  ToolbarBuilder b(st, m, 0);
  b.Run();
  return std::move(b.out);
}

// firstIndex must be the place the pill's first hit takes in the combined list. With 30 hits
// before it, pass 30, and a hovered index of 31 lights the pill's second button.
ChromeLayout LayoutZoomPill(const ChromeState& st, int firstIndex, AnnotationTextMeasurer& m) {
  PillBuilder b(st, m, firstIndex);
  b.Run();
  return std::move(b.out);
}

// The table's order is the numbering of shape kinds used by the popup grid. Kinds outside 0 to 11
// give an empty string, not null.
const wchar_t* ShapeKindName(int32_t kind) {
  static const wchar_t* const names[12] = {L"Estrella", L"Polígono", L"Rombo", L"Flecha", L"Corazón", L"Flor",
                                           L"Luna", L"Nube", L"Globo de diálogo", L"Cruz", L"Rayo", L"Mano alzada"};
  return kind >= 0 && kind < 12 ? names[kind] : L"";
}

// Indexed by the line type stored in a style; numbers outside the table give an empty string,
// which Text skips.
const wchar_t* LineTypeName(int32_t lineType) {
  static const wchar_t* const names[6] = {L"Continua", L"Guiones", L"Rayas largas", L"Puntos", L"Raya y punto",
                                          L"Raya, punto, punto"};
  return lineType >= 0 && lineType < 6 ? names[lineType] : L"";
}

// One table serves both ends of a line, with entry 0 standing for no head.
const wchar_t* HeadName(int32_t head) {
  static const wchar_t* const names[7] = {L"Ninguna", L"Flecha",   L"Flecha abierta", L"Círculo",
                                          L"Cuadrado", L"Rombo", L"Barra"};
  return head >= 0 && head < 7 ? names[head] : L"";
}
