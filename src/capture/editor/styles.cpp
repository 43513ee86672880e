/*
 * Turns a tool style into one comma-separated record and back, and copies style fields between a
 * ToolStyle and an annotation. Reading splits the record into pieces, converts each with StyleInt
 * or StyleFloat, which do not throw on bad numbers, and limits most values to their ranges. The
 * writer and the reader share a fixed field order, so a change to one needs the same change in the
 * other. The slider functions work on fixed value lists addressed by a common index.
 * SameStyleFields tells the editor's restyling whether anything changed.
 */
#include "capture/editor/styles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f'; }

// The ASCII run of a piece after its leading blanks; stops at the first
// character from_chars could never take.
std::string NumberText(const std::wstring& piece) {
  size_t i = 0;
  while (i < piece.size() && IsBlank(piece[i])) ++i;
  std::string out;
  for (; i < piece.size(); ++i) {
    wchar_t c = piece[i];
    if (c > 0x7F) break;
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace

// Reads a leading integer and ignores what follows: " 12px" gives 12, "abc" gives 0. Values
// outside 32 bits stop at the nearest limit, so "-3000000000" gives -2147483648.
int32_t StyleInt(const std::wstring& piece) {
  std::string s = NumberText(piece);
  bool negative = false;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  size_t end = i;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  if (end == i) return 0;
  // Digits only, so the one failure left is a value beyond 64 bits.
  uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data() + i, s.data() + end, v);
  (void)ptr;
  // The negative range reaches one further than the positive one.
  const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  if (ec != std::errc() || v > limit) return negative ? std::numeric_limits<int32_t>::min()
                                                      : std::numeric_limits<int32_t>::max();
  // Negated in 64 bits, because 2147483648 has no positive 32-bit form.
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
}

// Text without a leading number gives 0, while infinities, NaN and overflow give the fallback.
// ParseToolStyle relies on its lower limits to replace the 0.
float StyleFloat(const std::wstring& piece, float fallback) {
  std::string s = NumberText(piece);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // from_chars takes a minus sign itself, so without this test "+-5" would be read as -5.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) return 0;
  // from_chars takes "inf" and "nan" as numbers; they never make a style.
  if (i < s.size() && (s[i] == 'i' || s[i] == 'I' || s[i] == 'n' || s[i] == 'N')) return fallback;
  double v = 0;
  auto [ptr, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v, std::chars_format::general);
  if (ptr == s.data() + i && ec == std::errc::invalid_argument) return 0;  // no leading number
  if (ec == std::errc::result_out_of_range) {
    // Overflow is the fallback; a value too small for a double is 0.
    if (ptr == s.data() + i) return fallback;
    // from_chars reports overflow and underflow with the same error, so the sign of the exponent
    // tells them apart: "1e-400" gives 0, "1e400" the fallback.
    std::string digits(static_cast<const char*>(s.data() + i), ptr);
    size_t e = digits.find_first_of("eE");
    if (e != std::string::npos && e + 1 < digits.size() && digits[e + 1] == '-') return 0;
    return fallback;
  }
  // A number may fit a double and still be too large for a float, such as 1e39.
  if (ec != std::errc() || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return fallback;
  return static_cast<float>(negative ? -v : v);
}

// The positions must match those read in ParseToolStyle. The font, piece 8, is written as it is,
// so the order holds only for names without a comma.
std::wstring FormatToolStyle(const ToolStyle& st) {
  // %g of six significant digits without trailing zeros, as the record has
  // always been written.
  auto g = [](float f) {
    wchar_t b[40];
    swprintf(b, 40, L"%g", static_cast<double>(f));
    return std::wstring(b);
  };
  auto d = [](int64_t v) { return std::to_wstring(v); };
  std::wstring out;
  // Colours are written as signed numbers so that StyleInt can read them back. 0xFF112233 becomes
  // -15654349, and the reader's mask recovers 0x112233; written unsigned, 4279312947 would be cut
  // to the 32-bit maximum and lose the colour.
  out += d(static_cast<int32_t>(st.color)) + L"," + g(st.width) + L"," + d(st.lineType) + L"," + d(st.endHead) +
         L"," + d(st.startHead) + L"," + g(st.headSize) + L"," + g(st.textSize) + L"," + d(st.bold ? 1 : 0) + L"," +
         st.font;
  out += L"," + d(st.numbering) + L"," + d(static_cast<int32_t>(st.numberColor)) + L"," +
         d(static_cast<int32_t>(st.borderColor)) + L"," + g(st.borderWidth) + L"," + g(st.badgeSize) + L"," +
         d(st.corners) + L"," + d(st.fill) + L"," + d(st.shapeKind) + L"," + d(st.sides) + L"," +
         d(static_cast<int32_t>(st.highlightColor)) + L"," + g(st.highlightWidth) + L"," + g(st.highlightOpacity) +
         L"," + g(st.pixelSize);
  return out;
}

// Works on a copy and moves it into target at the end, so a record of under nine pieces returns
// false and leaves target unchanged.
bool ParseToolStyle(const std::wstring& text, ToolStyle& target) {
  std::vector<std::wstring> p;
  size_t start = 0;
  // Empty pieces are kept, so positions stay fixed: "1,,3" gives three pieces, and a trailing
  // comma adds an empty last one.
  for (;;) {
    size_t comma = text.find(L',', start);
    if (comma == std::wstring::npos) {
      p.push_back(text.substr(start));
      break;
    }
    p.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  if (p.size() < 9) return false;
  const ToolStyle def;
  // Starting from target keeps its values for fields that a shorter record lacks; def serves only
  // as the fallback for numbers out of range.
  ToolStyle st = target;
  auto i = [&](size_t k) { return StyleInt(p[k]); };
  auto f = [&](size_t k, float fallback) { return StyleFloat(p[k], fallback); };
  auto rgb = [&](size_t k) { return static_cast<uint32_t>(i(k)) & 0xFFFFFFu; };
  st.color = rgb(0);
  st.width = f(1, def.width);
  st.lineType = std::clamp(i(2), 0, 5);
  st.endHead = std::clamp(i(3), 0, 6);
  st.startHead = std::clamp(i(4), 0, 6);
  st.headSize = f(5, def.headSize);
  st.textSize = f(6, def.textSize);
  st.bold = i(7) != 0;
  st.font = p[8];
  // Later fields are read in whole blocks, so a record of 9 to 13 pieces gives just the first nine
  // fields, and one of 14 to 21 stops after the badge size.
  if (p.size() >= 14) {
    st.numbering = std::clamp(i(9), 0, 4);
    st.numberColor = rgb(10);
    st.borderColor = rgb(11);
    st.borderWidth = std::clamp(f(12, def.borderWidth), 0.f, 24.f);
    st.badgeSize = std::clamp(f(13, def.badgeSize), 8.f, 160.f);
  }
  if (p.size() >= 22) {
    st.corners = std::clamp(i(14), 0, 2);
    st.fill = std::clamp(i(15), 0, 2);
    st.shapeKind = std::clamp(i(16), 0, 11);
    st.sides = std::clamp(i(17), 3, 12);
    st.highlightColor = rgb(18);
    st.highlightWidth = std::clamp(f(19, def.highlightWidth), 4.f, 80.f);
    st.highlightOpacity = std::clamp(f(20, def.highlightOpacity), 0.1f, 0.9f);
    st.pixelSize = std::clamp(f(21, def.pixelSize), 2.f, 64.f);
  }
  // These catch the 0 that StyleFloat gives for unreadable text. Values too small get a usual size
  // rather than the limit: a width of 0.5 becomes 4, not 1. No upper limit is set for these three.
  if (st.width < 1) st.width = 4;
  if (st.headSize < 4) st.headSize = 18;
  if (st.textSize < 6) st.textSize = 28;
  target = std::move(st);
  return true;
}

// The lists are static, so the returned reference stays valid. Each rises from left to right,
// which makes a larger slider fraction give a larger value.
const std::vector<float>& SliderValues(int index) {
  static const std::vector<float> lists[kSliderCount] = {
      {1, 2, 3, 4, 6, 8, 12, 16, 24},
      {8, 12, 16, 20, 24, 32, 40, 56},
      {0.15f, 0.25f, 0.35f, 0.45f, 0.55f, 0.65f, 0.8f},
      {8, 10, 12, 14, 18, 24, 32, 40, 56, 80},
      {12, 14, 16, 18, 20, 24, 28, 32, 40, 48, 64, 96},
      {12, 14, 16, 18, 20, 24, 28, 32, 40, 48, 64, 96},
      {0, 1, 2, 3, 4, 6, 8, 12},
      {4, 6, 8, 12, 16, 24, 32},
  };
  static const std::vector<float> none;
  // Callers recognise a bad index by the empty list.
  return index >= 0 && index < kSliderCount ? lists[index] : none;
}

float SliderFieldValue(const ToolStyle& st, int index) {
  switch (index) {
    case 0: return st.width;
    case 1: return st.highlightWidth;
    case 2: return st.highlightOpacity;
    case 3: return st.headSize;
    case 4: return st.textSize;
    case 5: return st.badgeSize;
    case 6: return st.borderWidth;
    case 7: return st.pixelSize;
    default: return 0;
  }
}

// The strict comparison keeps the earlier entry on a tie: 5 is as far from 4 as from 6 in the
// widths and gives entry 3. An empty list gives 0, so callers check the size first.
int NearestSliderEntry(const std::vector<float>& values, float value) {
  int best = 0;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (size_t k = 0; k < values.size(); ++k) {
    float d = std::fabs(values[k] - value);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(k);
    }
  }
  return best;
}

// RestyleSelected stores its changed copy only when this returns false. A new style field must be
// added here, or a setter that changes it alone has no effect on the selected annotation. Floats
// are compared exactly, and vertices and positions are left out.
bool SameStyleFields(const Annotation& a, const Annotation& b) {
  return a.color == b.color && a.width == b.width && a.opacity == b.opacity && a.lineType == b.lineType &&
         a.endHead == b.endHead && a.startHead == b.startHead && a.headSize == b.headSize &&
         a.corners == b.corners && a.fill == b.fill && a.shapeKind == b.shapeKind && a.sides == b.sides &&
         a.font == b.font && a.size == b.size && a.bold == b.bold && a.number == b.number &&
         a.numbering == b.numbering && a.numberColor == b.numberColor && a.borderColor == b.borderColor &&
         a.rotation == b.rotation && a.customShape == b.customShape;
}

namespace {

bool IsStrokeKind(int32_t t) {
  return t == kAnnotPen || t == kAnnotArrow || t == kAnnotLine || t == kAnnotRect || t == kAnnotEllipse ||
         t == kAnnotShape;
}

}  // namespace

// The reverse of ApplyStyleTo. The same annotation field lands in different style fields by kind:
// width is the highlight width for a marker, the border width for a number and the line width for
// strokes.
void PickUpStyleFrom(const Annotation& a, ToolStyle& st) {
  switch (a.type) {
    case kAnnotMarker:
      st.highlightColor = a.color;
      st.highlightWidth = a.width;
      st.highlightOpacity = a.opacity;
      return;
    case kAnnotText:
      st.color = a.color;
      st.font = a.font;
      st.textSize = a.size;
      st.bold = a.bold;
      return;
    case kAnnotNumber:
      st.color = a.color;
      st.numbering = a.numbering;
      st.numberColor = a.numberColor;
      st.borderColor = a.borderColor;
      st.borderWidth = a.width;
      st.badgeSize = a.size;
      return;
    case kAnnotPixelate:
      st.pixelSize = a.size;
      return;
    default:
      break;
  }
  // Kinds handled neither above nor as strokes leave the style as it is.
  if (!IsStrokeKind(a.type)) return;
  st.color = a.color;
  st.width = a.width;
  st.lineType = a.lineType;
  // Corners and fill are taken only from kinds that use them, so picking up a pen or a line keeps
  // the current box settings.
  if (a.type == kAnnotRect || a.type == kAnnotEllipse || a.type == kAnnotShape) {
    st.corners = a.corners;
    st.fill = a.fill;
  }
  if (a.type == kAnnotShape) {
    st.shapeKind = a.shapeKind;
    st.sides = a.sides;
  }
  if (a.type == kAnnotArrow) {
    st.endHead = a.endHead;
    st.startHead = a.startHead;
    st.headSize = a.headSize;
  }
}

// Position, rotation and vertices stay as they are; a preset changes only the look.
void ApplyStyleTo(const ToolStyle& st, Annotation& a) {
  switch (a.type) {
    case kAnnotMarker:
      a.color = st.highlightColor;
      a.width = st.highlightWidth;
      a.opacity = st.highlightOpacity;
      return;
    case kAnnotText:
      a.color = st.color;
      a.font = st.font;
      a.size = st.textSize;
      a.bold = st.bold;
      return;
    case kAnnotNumber:
      a.color = st.color;
      a.width = st.borderWidth;
      a.numbering = st.numbering;
      a.numberColor = st.numberColor;
      a.borderColor = st.borderColor;
      a.size = st.badgeSize;
      return;
    case kAnnotPixelate:
      a.size = st.pixelSize;
      return;
    default:
      break;
  }
  if (!IsStrokeKind(a.type)) return;
  a.color = st.color;
  a.width = st.width;
  a.lineType = st.lineType;
  // Written to all stroke kinds, pens and lines included, which is wider than what PickUpStyleFrom
  // reads back.
  a.corners = st.corners;
  a.fill = st.fill;
  // A custom shape keeps its own outline. Kind 11 is the freehand kind, which SetShapeStyle does
  // not apply to existing shapes either; the sides are then left alone as well.
  if (a.type == kAnnotShape && !a.customShape && st.shapeKind != 11) {
    a.shapeKind = st.shapeKind;
    a.sides = st.sides;
  }
  if (a.type == kAnnotArrow) {
    a.endHead = st.endHead;
    a.startHead = st.startHead;
    a.headSize = st.headSize;
  }
}

namespace {

// Slots count from 0 in the code and from 1 in the messages, so slot 0 reads "Preset 1 aplicado".
// The format must take exactly one int.
std::wstring SlotText(const wchar_t* format, int slot) {
  wchar_t b[96];
  swprintf(b, 96, format, slot + 1);
  return b;
}

}  // namespace

std::wstring PresetAppliedText(int slot) { return SlotText(L"Preset %d aplicado", slot); }
std::wstring PresetSavedText(int slot) { return SlotText(L"Preset %d guardado", slot); }
std::wstring PresetReplacedText(int slot) {
  return SlotText(L"Preset %d reemplazado con la configuraci\u00f3n actual", slot);
}
