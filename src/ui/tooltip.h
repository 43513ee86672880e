// The one hover hint of the shell: a drawn window below an anchor point that
// never takes activation or mouse input.
#pragma once
#include <windows.h>
#include <d2d1.h>

#include <functional>
#include <string>
#include <vector>

struct TipLine {
  std::wstring text;
  std::wstring value;                          // right-aligned value text; empty = none
  D2D1_COLOR_F valueColor{0.f, 0.f, 0.f, 0.f};  // alpha 0 = the theme's text colour
  bool bold = false;
  bool dim = false;
};

// Shows the lines below point (screen pixels): point is the horizontal centre,
// and the tip's top edge is 4 px below it.
void ShowTip(const std::vector<TipLine>& lines, POINT point);
void HideTip();
bool IsTipVisible();
// Destroys the window and its object (shell shutdown).
void DestroyTip();
// The tip's window, null when there is none (tests).
HWND TipWindowHandle();

namespace TipLayout {
// Width of a text in the tip font at regular (400) or bold (600) weight.
using MeasureFn = std::function<float(const std::wstring& text, bool bold)>;
SIZE Size(const std::vector<TipLine>& lines, float s, const MeasureFn& measure);
POINT Place(POINT point, int width, const RECT& monitor);
}  // namespace TipLayout
