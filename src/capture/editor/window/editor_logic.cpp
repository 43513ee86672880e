/*
 * Computes the editor window's geometry, zoom, scrolling and caret moves from plain arguments,
 * without touching the editor itself. The caret functions count in UTF-16 units and clamp the
 * caret to the text first, so a stale position is accepted. Erasing is built on CaretLeft and
 * CaretRight, which keeps surrogate pairs whole, and TypeCharacter passes each character on to
 * erasing or inserting.
 */
#include "capture/editor/window/editor_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

RECT EditorWindowRect(int imageWidth, int imageHeight, const RECT& work, float s) {
  const float W = static_cast<float>(work.right - work.left);
  const float H = static_cast<float>(work.bottom - work.top);
  // The 0.92 cap is applied last, so on a small screen it beats the minimum. An 800 x 600 image
  // with s 1 on a 1920 x 1040 work area gives 1060 x 804 at offset (430, 118).
  const int w = static_cast<int>(std::min(std::max((imageWidth + 120.f) * s, 1060.f * s), 0.92f * W));
  const int h = static_cast<int>(std::min(std::max((imageHeight + 204.f) * s, 680.f * s), 0.92f * H));
  const int x = work.left + (work.right - work.left - w) / 2;
  const int y = work.top + (work.bottom - work.top - h) / 2;
  return RECT{x, y, x + w, y + h};
}

bool PlacementUsable(const RECT& r, bool onSomeMonitor) {
  return r.right - r.left >= 200 && r.bottom - r.top >= 150 && onSomeMonitor;
}

ShotTool RestoredTool(const std::wstring& toolName, int toolNumber) {
  ShotTool t = ShotTool::Arrow;
  if (!toolName.empty()) {
    if (toolName.size() <= 31 && ShotToolFromId(toolName, t, 11)) return t;
    // A name that is present but unknown ends here; the old number counts only when the name is
    // empty.
    return ShotTool::Arrow;
  }
  // Indexed by the saved number, so the order must not change.
  static const ShotTool old[] = {ShotTool::Select, ShotTool::Arrow, ShotTool::Line,
                                 ShotTool::Rect,   ShotTool::Text,  ShotTool::Number};
  if (toolNumber >= 0 && toolNumber <= 5) return old[toolNumber];
  return ShotTool::Arrow;
}

namespace {
constexpr float kZoomSteps[] = {0.1f, 0.25f, 0.33f, 0.5f, 0.67f, 0.75f, 1.f,
                                1.25f, 1.5f, 2.f, 3.f, 4.f, 6.f, 8.f};
}

// The 1% margin skips a step that is practically the current zoom: from 0.995, zooming in gives
// 1.25, not 1.
float ZoomStepFrom(float zoom, bool in) {
  if (in) {
    for (float z : kZoomSteps)
      if (z > 1.01f * zoom) return z;
    return 8.f;
  }
  float best = 0.1f;
  bool found = false;
  // The steps ascend, so the last match is the nearest one below.
  for (float z : kZoomSteps)
    if (z < zoom / 1.01f) {
      best = z;
      found = true;
    }
  return found ? best : 0.1f;
}

int WheelZoomSteps(int delta) {
  const int a = std::abs(delta);
  // The sign is dropped; 360 gives 3 steps, while 239 still gives 1.
  return a < 240 ? 1 : a / 120;
}

float WheelScrollDistance(float delta, float s, float zoom) {
  // Dividing by the zoom turns screen distance into image pixels: delta 120 with s 1 at zoom 2
  // gives 45.
  return delta / 120.f * 90.f * s / (zoom > 0 ? zoom : 1.f);
}

namespace {
bool IsHigh(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
int Clamp(const std::wstring& text, int caret) {
  return std::clamp(caret, 0, static_cast<int>(text.size()));
}
}  // namespace

int CaretLeft(const std::wstring& text, int caret) {
  caret = Clamp(text, caret);
  if (caret == 0) return 0;
  --caret;
  // Having landed between the halves of a pair, steps over the other half as well.
  if (caret > 0 && IsLow(text[static_cast<size_t>(caret)]) && IsHigh(text[static_cast<size_t>(caret) - 1])) --caret;
  return caret;
}

int CaretRight(const std::wstring& text, int caret) {
  caret = Clamp(text, caret);
  const int n = static_cast<int>(text.size());
  if (caret >= n) return n;
  ++caret;
  if (caret < n && IsLow(text[static_cast<size_t>(caret)]) && IsHigh(text[static_cast<size_t>(caret) - 1])) ++caret;
  return caret;
}

int CaretHome(const std::wstring& text, int caret) {
  caret = Clamp(text, caret);
  // Without this return, caret - 1 would wrap round and rfind would search the whole text.
  if (caret == 0) return 0;
  // Starts just before the caret, so in "ab\ncd" a caret at 3 stays at 3.
  const size_t nl = text.rfind(L'\n', static_cast<size_t>(caret) - 1);
  return nl == std::wstring::npos ? 0 : static_cast<int>(nl) + 1;
}

int CaretEnd(const std::wstring& text, int caret) {
  caret = Clamp(text, caret);
  const size_t nl = text.find(L'\n', static_cast<size_t>(caret));
  return nl == std::wstring::npos ? static_cast<int>(text.size()) : static_cast<int>(nl);
}

void EraseBeforeCaret(std::wstring& text, int& caret) {
  caret = Clamp(text, caret);
  const int from = CaretLeft(text, caret);
  text.erase(static_cast<size_t>(from), static_cast<size_t>(caret - from));
  caret = from;
}

void EraseAfterCaret(std::wstring& text, int& caret) {
  caret = Clamp(text, caret);
  const int to = CaretRight(text, caret);
  text.erase(static_cast<size_t>(caret), static_cast<size_t>(to - caret));
}

void TypeCharacter(std::wstring& text, int& caret, wchar_t ch) {
  if (ch == L'\b') {
    EraseBeforeCaret(text, caret);
  } else if (ch == L'\r' || ch == L'\n') {
    InsertAtCaret(text, caret, L"\n");
  } else if (ch >= 32 && ch != 0x7F) {
    InsertAtCaret(text, caret, std::wstring(1, ch));
  }
}

void InsertAtCaret(std::wstring& text, int& caret, const std::wstring& what) {
  caret = Clamp(text, caret);
  text.insert(static_cast<size_t>(caret), what);
  caret += static_cast<int>(what.size());
}
