// Caret positions in a laid-out text: DirectWrite's hit tests where they
// work, else (they answer E_NOTIMPL under Wine) the same answers from the
// line metrics and the widths of line prefixes.
#pragma once
#include <dwrite.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One laid-out line: its first character, its length (without the break) and
// its height.
struct TextLineSpan {
  uint32_t start = 0;
  uint32_t length = 0;
  float height = 0;
};

// The lines of text split at "\n", each height tall (the fallback's lines).
std::vector<TextLineSpan> SplitTextLines(const std::wstring& text, float height);

struct CaretSpot {
  float x = 0, y = 0;  // the leading edge's top, layout coordinates
  float height = 0;    // the line's height
};

// The leading edge of position pos (clamped to the text) from the lines and a
// prefix width measure (the width of a line's first characters).
CaretSpot CaretSpotFromLines(const std::wstring& text, const std::vector<TextLineSpan>& lines,
                             uint32_t pos, const std::function<float(const std::wstring&)>& prefixWidth);
// The text position nearest a layout point: the line under y (the first or
// last when outside), then the character whose middle lies right of x.
uint32_t TextPositionFromLines(const std::wstring& text, const std::vector<TextLineSpan>& lines,
                               float x, float y,
                               const std::function<float(const std::wstring&)>& prefixWidth);

// The same on a DirectWrite layout of text (the layout's font, size and
// weight make the prefix widths of the fallback).
CaretSpot CaretSpotInLayout(IDWriteTextLayout* layout, const std::wstring& text, uint32_t pos);
// The caret position for a press at a layout point: the hit position, plus
// one when its trailing side was hit, at most the text's length.
uint32_t TextPositionInLayout(IDWriteTextLayout* layout, const std::wstring& text, float x, float y);
