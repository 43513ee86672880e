// The editor's pointer gestures: what a drag in progress is doing, and the
// plain geometry each kind of drag computes (no window, no editor state).
#pragma once
#include <cstdint>

#include "capture/editor/document.h"

// The gesture between a press and its release.
enum class DragMode : int32_t {
  None = 0,
  Create = 1,         // drawing a new annotation, or sizing a sticker just placed
  Move = 2,           // moving the selected annotation
  Handle = 3,         // resizing or rotating it by one of its handles
  Strip = 4,          // the band a strip removal cuts out
  Crop = 5,           // the crop rectangle
  Pan = 6,            // middle-button pan
  Slider = 7,         // an options-row slider
  VertexAnchor = 8,   // a vertex of the shape being edited
  VertexControl = 9,  // a control point of its selected vertex
  StickerDrop = 10,   // a sticker dragged from the side panel
};

// Handle numbers: the four box corners, then the rotation handle. Arrows and
// lines use 0 (start) and 1 (end).
constexpr int kHandleRotation = 10;

// Shift on a line end: the same distance from `from`, the direction rounded
// to a multiple of 45 degrees.
ShotPoint SnapLineEnd(ShotPoint from, ShotPoint to);
// Shift on a box being drawn: the larger of |dx| and |dy| on both axes, each
// keeping its own sign.
ShotPoint SquareEnd(ShotPoint from, ShotPoint to);

// The rotation a drag of the rotation handle gives: the pointer's angle about
// the centre, relative to where the drag started, added to the rotation at
// the press; Shift rounds it to 15 degrees. In (-pi, pi]; tiny angles are 0.
float DragRotation(ShotPoint p, ShotPoint centre, float originRotation, float startAngle, bool snap);

// The corner of box `b` a handle (0 top-left, 1 top-right, 2 bottom-right,
// 3 bottom-left) stands on, and the opposite one.
ShotPoint BoxCorner(const ShotRect& b, int handle);
inline int OppositeCorner(int handle) { return (handle + 2) % 4; }

// The point a corner drag puts the dragged corner on when the box keeps its
// aspect: `c` the pointer in the box's unrotated frame, `b` the box at the
// press. A pointer level with the opposite corner on an axis keeps the
// dragged corner's side on that axis.
ShotPoint KeepAspectCorner(const ShotRect& b, int handle, ShotPoint c);

// The box after its corner `handle` moved to `c` (unrotated frame): that
// corner's two edges follow c, the others stay. Not normalised.
ShotRect MoveCorner(const ShotRect& b, int handle, ShotPoint c);

// Where the centre of a box of half sizes (hw, hh) goes, turned by `angle`,
// so that its local point `local` (relative to its unrotated top-left) lands
// on the image point `target`.
ShotPoint CentreKeeping(ShotPoint target, ShotPoint local, float hw, float hh, float angle);

// A text's new size from a corner drag: c (in the bounds' unrotated frame)
// projected on the diagonal from the opposite corner U to the dragged corner
// Q, times the size at the press, clamped to 4..400, one decimal.
float DragTextSize(ShotPoint c, ShotPoint q, ShotPoint u, float originSize);
