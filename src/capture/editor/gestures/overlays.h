// What the editing overlays draw, as plain geometry: the selection box and
// its handles, the size label of a crop or strip drag and the toast's pill.
// The painters (ShotEditor::PaintSelection and friends) draw these.
#pragma once
#include <string>
#include <vector>

#include "capture/editor/document.h"

// The selection overlay of one annotation, client pixels.
struct SelectionOverlay {
  bool box = false;         // any box at all (arrows and lines have none)
  bool rotatedBox = false;  // the box is the four rotated corners, else a rectangle
  ShotPoint boxCorners[4];  // top-left, top-right, bottom-right, bottom-left
  bool rotationHandle = false;
  ShotPoint topCentre;       // where the rotation handle's stem starts
  ShotPoint rotationPoint;   // the rotation handle's centre
  std::vector<ShotPoint> handles;  // resize handles
};

// Measures of the overlays at DPI scale s.
constexpr float kSelectionLineWidth = 1.2f;  // x s
constexpr float kSelectionGrow = 4.f;        // x s
constexpr float kRotationHandleRadius = 6.f;
constexpr float kResizeHandleHalf = 5.f;
constexpr float kVertexAnchorHalf = 4.5f;
constexpr float kVertexControlRadius = 4.5f;
constexpr double kToastSeconds = 2.8;

// The text of a crop's size label ("%d × %d") and of a strip's ("%d px").
std::wstring CropLabelText(float x0, float y0, float x1, float y1);
std::wstring StripLabelText(float from, float to);

// The label pills, client pixels, from the anchor (the client point the label
// hangs on) and the text's size.
ShotRect CropLabelPill(ShotPoint anchor, float textWidth, float textHeight, float s);
ShotRect VerticalStripLabelPill(ShotPoint anchor, float textWidth, float textHeight, float s);
ShotRect HorizontalStripLabelPill(ShotPoint anchor, float textWidth, float textHeight, float s);

// The toast: whether it shows `elapsed` seconds after it was set, and its pill.
bool ToastShows(const std::wstring& text, double elapsed);
ShotRect ToastPill(float clientWidth, float clientHeight, float textWidth, float textHeight, float s);
