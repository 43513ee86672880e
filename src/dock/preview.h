// Live window previews above the dock: one card per window of the hovered
// application, with its title and a live thumbnail; a click activates the
// window, its close box or a right click closes it. One preview serves every
// dock. UI thread only.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/util.h"

// Shows or updates the preview for these windows above the anchor (the dock
// icon, screen pixels); an empty list hides it.
void ShowPreview(const std::vector<HWND>& windows, const RECT& anchor);
void HidePreview();
bool IsPreviewVisible();
// Hides and deletes the preview (shell shutdown).
void DestroyPreview();
// The preview window, null before the first show (tests).
class SurfaceWindow;
SurfaceWindow* PreviewSurface();
// How many times the preview made its rounded region and backdrop (tests).
int PreviewShapings();

// Gives a window its region; when the system refuses it the region is
// deleted here (it stays the caller's then). False for a null region or a
// refusal.
bool SetOwnedWindowRegion(HWND hwnd, HRGN region, BOOL redraw);

// ---- Plain geometry ----

struct PreviewCardGeometry {
  RectF card{}, thumb{}, close{};
};
struct PreviewGeometry {
  int width = 0, height = 0;  // the window's size
  int x = 0, y = 0;           // its place on screen
  float k = 1;                // thumbnail scale factor
  std::vector<PreviewCardGeometry> cards;
};
// Cards for windows of these thumbnail source sizes, above (or below) the
// anchor, kept inside the work area; s is the DPI scale.
PreviewGeometry LayoutPreviewCards(const std::vector<SIZE>& sources, const RECT& anchor,
                                   const RECT& work, const RECT& monitor, float s);
// The first card containing the point (left and top inclusive); -1 none.
int PreviewHitTest(const std::vector<PreviewCardGeometry>& cards, float x, float y, bool& onClose);
// Whether the pointer counts as over the preview: in the window, in the
// anchor or in the band between them.
bool PreviewPointerInside(POINT pt, const RECT& window, const RECT& anchor);

// Shortens a title for a width: while it has more than 3 characters and is
// wider than maxWidth, drops the last two characters and appends "…"; a high
// surrogate left alone at the end is dropped too.
std::wstring ShortenTitle(std::wstring title, float maxWidth,
                          const std::function<float(const std::wstring&)>& widthOf);
