// The editor's history and the operations that replace the image: rotation,
// crop and strip removal move the annotations with the pixels.
#include "capture/editor/undo.h"

#include <algorithm>

#include "base/util.h"
#include "capture/editor/pixel_ops.h"
#include "capture/editor/shot_editor.h"
#include "gfx/toast_image.h"

UndoSnapshot ShotEditor::TakeSnapshot() const {
  UndoSnapshot s;
  s.annotations = annotations;
  s.image = image;
  s.width = imageWidth;
  s.height = imageHeight;
  s.nextNumber = nextNumber;
  return s;
}

void ShotEditor::RestoreSnapshot(UndoSnapshot&& snap) {
  annotations = std::move(snap.annotations);
  nextNumber = snap.nextNumber;
  // Compares pointers, not pixels: an entry that only changed annotations shares the image and
  // skips SetImage.
  if (snap.image != image) {
    SetImage(std::move(snap.image));
    imageWidth = snap.width;
    imageHeight = snap.height;
  }
}

// Call before the change, since the snapshot is of the present state. With 100 entries already
// stored, the new one makes 101 and the oldest moves into lastPush_.trimmed, where DropUndo can
// still get it back.
void ShotEditor::PushUndo() {
  lastPush_ = UndoPushRecord{};
  lastPush_.valid = true;
  undoStack.push_back(TakeSnapshot());
  if (undoStack.size() > kMaxUndo) {
    lastPush_.trimmed = std::move(undoStack.front());
    undoStack.erase(undoStack.begin());
  }
  lastPush_.redo = std::move(redoStack);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  redoStack.clear();
  if (onUndoSnapshot) onUndoSnapshot();
}

// Reverses the newest PushUndo, including the trimmed entry and the redo stack. The record serves
// once: a second call in a row, or one after Undo or Redo, only pops an entry.
void ShotEditor::DropUndo() {
  if (undoStack.empty()) return;
  undoStack.pop_back();
  if (!lastPush_.valid) return;
  if (lastPush_.trimmed) undoStack.insert(undoStack.begin(), std::move(*lastPush_.trimmed));
  redoStack = std::move(lastPush_.redo);
  lastPush_ = UndoPushRecord{};
}

void ShotEditor::Undo() {
  EndTextEdit();
  EndVertexEdit();
  if (undoStack.empty()) return;
  // The push record no longer matches the stacks; left valid, a later DropUndo would overwrite
  // redoStack with an outdated one.
  lastPush_ = UndoPushRecord{};
  redoStack.push_back(TakeSnapshot());
  UndoSnapshot snap = std::move(undoStack.back());
  undoStack.pop_back();
  RestoreSnapshot(std::move(snap));
  selected = -1;
  dirty = true;
}

void ShotEditor::Redo() {
  EndTextEdit();
  EndVertexEdit();
  if (redoStack.empty()) return;
  lastPush_ = UndoPushRecord{};
  // Needs no kMaxUndo check: it puts back an entry that Undo took off the stack.
  undoStack.push_back(TakeSnapshot());
  UndoSnapshot snap = std::move(redoStack.back());
  redoStack.pop_back();
  RestoreSnapshot(std::move(snap));
  selected = -1;
  dirty = true;
}

void ShotEditor::ShowToast(const std::wstring& text) {
  toastText = text;
  toastTime = NowSeconds();
  // Setting timer 2 again restarts it, so a new toast gets its full 2.8 seconds.
  if (hwnd) SetTimer(hwnd, 2, 2800, nullptr);  // clears it (WM_TIMER 2)
  dirty = true;
}

bool ShotEditor::ReplaceImage(std::shared_ptr<const ToastImage> img) {
  if (!img || !ImageIsWhole(*img)) return false;
  EndTextEdit();
  // Must come before SetImage, so that the entry holds the old image. Callers move the annotations
  // after this function returns, so the same entry holds their old positions too.
  PushUndo();
  SetImage(std::move(img));
  selected = -1;
  zoom = 0;
  dirty = true;
  return true;
}

bool ShotEditor::Rotate(bool right) {
  if (!image) return false;
  std::shared_ptr<ToastImage> turned = RotatePixels(*image, right);
  if (!turned) return false;
  // Text boxes are measured before the image changes: the boxes themselves
  // do not depend on it.
  std::vector<ShotRect> bounds;
  bounds.reserve(annotations.size());
  AnnotationTextMeasurer& m = Measurer();
  for (const Annotation& a : annotations) bounds.push_back(AnnotationBounds(a, m));
  // The size before the turn, which RotateAnnotation needs; read before ReplaceImage swaps the
  // image.
  const int w = imageWidth, h = imageHeight;
  if (!ReplaceImage(std::move(turned))) return false;
  for (size_t i = 0; i < annotations.size(); ++i) RotateAnnotation(annotations[i], right, w, h, bounds[i]);
  return true;
}

bool ShotEditor::Crop(ShotRect r) {
  if (!image) return false;
  int left = 0, top = 0, w = 0, h = 0;
  if (!CropBox(r, imageWidth, imageHeight, left, top, w, h)) return false;
  std::shared_ptr<ToastImage> part = CropPixels(*image, left, top, w, h);
  if (!part || !ReplaceImage(std::move(part))) return false;
  // The crop's corner becomes the origin: with left 30 and top 20, each annotation shifts by (-30,
  // -20).
  for (Annotation& a : annotations) ShiftAnnotation(a, static_cast<float>(-left), static_cast<float>(-top));
  return true;
}

bool ShotEditor::CutStrip(bool horizontal, int from, int to) {
  if (!image) return false;
  const int length = horizontal ? imageHeight : imageWidth;
  from = std::clamp(from, 0, length);
  to = std::clamp(to, 0, length);
  // The ends may come in either order. On a length of 300, from 500 and to 80 clamp to 300 and 80,
  // then swap to 80..300.
  if (from > to) std::swap(from, to);
  std::shared_ptr<ToastImage> cut = CutPixels(*image, horizontal, from, to);
  if (!cut) return false;
  EndTextEdit();
  // Taken once the cut has succeeded and before the annotations move, so a failed cut adds no
  // history and one Undo restores both pixels and annotations.
  PushUndo();
  for (Annotation& a : annotations) CutAnnotation(a, horizontal, from, to);
  SetImage(std::move(cut));
  selected = -1;
  dirty = true;
  return true;
}
