/*
 * Maps between character positions and points in a laid-out text, for the caret and for mouse
 * presses. The two functions that take a layout ask DirectWrite first. When there is no layout or
 * its hit test fails, they build a list of line spans and a function that measures prefixes, and
 * hand both to the FromLines pair, which does plain arithmetic. Positions count UTF-16 units and
 * are held to the text's length.
 */
#include "capture/editor/window/text_hit.h"

#include <wrl/client.h>

#include <algorithm>

#include "capture/editor/text_layout.h"

// There is at least one line, even for empty text. "ab\nc" gives {0, 2} and {3, 1}; a final break
// adds an empty line after it, so that the caret can stand there.
std::vector<TextLineSpan> SplitTextLines(const std::wstring& text, float height) {
  std::vector<TextLineSpan> lines;
  uint32_t start = 0;
  for (;;) {
    const size_t nl = text.find(L'\n', start);
    const uint32_t end = nl == std::wstring::npos ? static_cast<uint32_t>(text.size()) : static_cast<uint32_t>(nl);
    lines.push_back({start, end - start, height});
    if (nl == std::wstring::npos) break;
    start = end + 1;
  }
  return lines;
}

namespace {

// The line holding pos: the last one starting at or before it.
size_t LineOf(const std::vector<TextLineSpan>& lines, uint32_t pos) {
  size_t k = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].start <= pos) k = i;
  return k;
}

// Adds up the heights above line k, since lines may differ in height; k must not exceed the number
// of lines.
float LineTop(const std::vector<TextLineSpan>& lines, size_t k) {
  float y = 0;
  for (size_t i = 0; i < k; ++i) y += lines[i].height;
  return y;
}

}  // namespace

CaretSpot CaretSpotFromLines(const std::wstring& text, const std::vector<TextLineSpan>& lines,
                             uint32_t pos, const std::function<float(const std::wstring&)>& prefixWidth) {
  CaretSpot spot;
  if (lines.empty()) return spot;
  pos = std::min<uint32_t>(pos, static_cast<uint32_t>(text.size()));
  const size_t k = LineOf(lines, pos);
  const TextLineSpan& line = lines[k];
  const uint32_t n = std::min(pos - line.start, line.length);
  spot.x = n > 0 ? prefixWidth(text.substr(line.start, n)) : 0.f;
  spot.y = LineTop(lines, k);
  spot.height = line.height;
  return spot;
}

uint32_t TextPositionFromLines(const std::wstring& text, const std::vector<TextLineSpan>& lines,
                               float x, float y,
                               const std::function<float(const std::wstring&)>& prefixWidth) {
  if (lines.empty()) return 0;
  size_t k = lines.size() - 1;
  float top = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (y < top + lines[i].height) {
      k = i;
      break;
    }
    top += lines[i].height;
  }
  const TextLineSpan& line = lines[k];
  // Width of the prefix before the character being tested, so (before + w) / 2 is that character's
  // middle. With characters 10 wide, x = 14 passes the first middle at 5 but not the second at 15,
  // and the answer is position 1.
  float before = 0;
  for (uint32_t n = 1; n <= line.length; ++n) {
    // Keep a surrogate pair whole.
    const wchar_t c = text[line.start + n - 1];
    // Leaving before unchanged makes the next middle that of the whole pair. A lone lead unit at
    // the line's end is still measured.
    if (c >= 0xD800 && c <= 0xDBFF && n < line.length) continue;
    const float w = prefixWidth(text.substr(line.start, n));
    if (x < (before + w) / 2) {
      // n may stand on the second half of a pair; n - 1 would then split it, so the position steps
      // back to the pair's start.
      uint32_t back = n - 1;
      if (back > 0 && text[line.start + back - 1] >= 0xD800 && text[line.start + back - 1] <= 0xDBFF) --back;
      return std::min<uint32_t>(line.start + back, static_cast<uint32_t>(text.size()));
    }
    before = w;
  }
  // Right of every middle: the line's end, in front of its break.
  return std::min<uint32_t>(line.start + line.length, static_cast<uint32_t>(text.size()));
}

namespace {

// The layout's own lines, else the text's split at its breaks.
std::vector<TextLineSpan> LayoutLines(IDWriteTextLayout* layout, const std::wstring& text, float fallbackHeight) {
  UINT32 count = 0;
  std::vector<TextLineSpan> lines;
  if (layout) {
    // With no buffer the call reports failure but still sets count, so count is tested and not the
    // result.
    layout->GetLineMetrics(nullptr, 0, &count);
    if (count > 0) {
      std::vector<DWRITE_LINE_METRICS> m(count);
      if (SUCCEEDED(layout->GetLineMetrics(m.data(), count, &count))) {
        uint32_t start = 0;
        for (UINT32 i = 0; i < count; ++i) {
          // DirectWrite counts the break in a line's length, while TextLineSpan leaves it out. The
          // comparison keeps the unsigned subtraction from wrapping.
          const uint32_t len = m[i].length >= m[i].newlineLength ? m[i].length - m[i].newlineLength : 0;
          lines.push_back({start, len, m[i].height});
          // The full length, break included, leads to the next line's start: for "ab\ncd" lengths
          // 3 and 2 give starts 0 and 3.
          start += m[i].length;
        }
        // Lines must cover the text as the fallback reads it.
        if (start == text.size() || (start >= text.size() && !lines.empty())) return lines;
        // The metrics end before the text does, as when the layout holds other text, so they are
        // dropped for the plain split.
        lines.clear();
      }
    }
  }
  return SplitTextLines(text, fallbackHeight);
}

// The format is read at position 0 and used for the whole text. The returned function copies
// family, size and weight and does not keep the layout pointer. Each call builds a new layout for
// its prefix; a failure measures as 0.
std::function<float(const std::wstring&)> PrefixMeasure(IDWriteTextLayout* layout) {
  std::wstring family = L"Segoe UI";
  float size = 16;
  bool bold = false;
  if (layout) {
    wchar_t name[128] = {};
    if (SUCCEEDED(layout->GetFontFamilyName(0, name, 128, nullptr))) family = name;
    FLOAT sz = 0;
    if (SUCCEEDED(layout->GetFontSize(0, &sz, nullptr)) && sz > 0) size = sz;
    DWRITE_FONT_WEIGHT w = DWRITE_FONT_WEIGHT_NORMAL;
    if (SUCCEEDED(layout->GetFontWeight(0, &w, nullptr))) bold = w >= DWRITE_FONT_WEIGHT_BOLD;
  }
  return [family, size, bold](const std::wstring& prefix) -> float {
    auto l = MakeAnnotationLayout(prefix, family, size, bold);
    DWRITE_TEXT_METRICS m{};
    if (!l || FAILED(l->GetMetrics(&m))) return 0.f;
    // Trailing spaces must count, or the caret would stay put after a space typed at the end of a
    // line.
    return m.widthIncludingTrailingWhitespace;
  };
}

// The layout's average line height: 60 over 3 lines gives 20. Without metrics it is estimated from
// the font size, 16 giving about 21.3.
float OneLineHeight(IDWriteTextLayout* layout) {
  DWRITE_TEXT_METRICS m{};
  if (layout && SUCCEEDED(layout->GetMetrics(&m)) && m.lineCount > 0) return m.height / static_cast<float>(m.lineCount);
  FLOAT sz = 16;
  if (layout) layout->GetFontSize(0, &sz, nullptr);
  return sz * 1.33f;
}

}  // namespace

CaretSpot CaretSpotInLayout(IDWriteTextLayout* layout, const std::wstring& text, uint32_t pos) {
  pos = std::min<uint32_t>(pos, static_cast<uint32_t>(text.size()));
  if (layout) {
    FLOAT x = 0, y = 0;
    DWRITE_HIT_TEST_METRICS hm{};
    // FALSE asks for the character's leading edge, the side CaretSpot describes.
    if (SUCCEEDED(layout->HitTestTextPosition(pos, FALSE, &x, &y, &hm))) return {x, y, hm.height};
  }
  return CaretSpotFromLines(text, LayoutLines(layout, text, OneLineHeight(layout)), pos, PrefixMeasure(layout));
}

uint32_t TextPositionInLayout(IDWriteTextLayout* layout, const std::wstring& text, float x, float y) {
  const uint32_t len = static_cast<uint32_t>(text.size());
  if (layout) {
    BOOL trailing = FALSE, inside = FALSE;
    DWRITE_HIT_TEST_METRICS hm{};
    if (SUCCEEDED(layout->HitTestPoint(x, y, &trailing, &inside, &hm)))
      return std::min(len, hm.textPosition + (trailing ? hm.length : 0));
  }
  return TextPositionFromLines(text, LayoutLines(layout, text, OneLineHeight(layout)), x, y, PrefixMeasure(layout));
}
