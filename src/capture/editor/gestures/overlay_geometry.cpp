/*
 * Words the size labels of crop and strip drags and places their pills and the toast's, from
 * measured text sizes and margins that grow with the scale s.
 */
#include <cmath>
#include <cstdio>

#include "capture/editor/gestures/overlays.h"

std::wstring CropLabelText(float x0, float y0, float x1, float y1) {
  wchar_t buf[64];
  std::swprintf(buf, 64, L"%ld \u00D7 %ld", std::lround(std::fabs(x1 - x0)), std::lround(std::fabs(y1 - y0)));
  return buf;
}

std::wstring StripLabelText(float from, float to) {
  wchar_t buf[48];
  std::swprintf(buf, 48, L"%ld px", std::lround(std::fabs(to - from)));
  return buf;
}

ShotRect CropLabelPill(ShotPoint anchor, float tw, float th, float s) {
  const float top = anchor.y + 8 * s;
  // The right edge stands on the anchor, so the label hangs under the crop's bottom-right corner.
  // The extra 16 * s and 6 * s are the text's insets of 8 * s and 3 * s on both sides.
  return {anchor.x - tw - 16 * s, top, anchor.x, top + th + 6 * s};
}

ShotRect VerticalStripLabelPill(ShotPoint anchor, float tw, float th, float s) {
  const float left = anchor.x + 8 * s;
  return {left, anchor.y - th / 2 - 3 * s, left + tw + 16 * s, anchor.y + th / 2 + 3 * s};
}

ShotRect HorizontalStripLabelPill(ShotPoint anchor, float tw, float th, float s) {
  const float top = anchor.y + 6 * s;
  return {anchor.x - tw / 2 - 8 * s, top, anchor.x + tw / 2 + 8 * s, top + th + 6 * s};
}

bool ToastShows(const std::wstring& text, double elapsed) { return !text.empty() && elapsed < kToastSeconds; }

ShotRect ToastPill(float cw, float ch, float tw, float th, float s) {
  // The top is fixed from the bottom of the window, so taller text grows downwards.
  const float top = ch - 54 * s;
  return {(cw - tw) / 2 - 16 * s, top, (cw + tw) / 2 + 16 * s, top + th + 14 * s};
}
