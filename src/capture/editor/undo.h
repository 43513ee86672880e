// One entry of the editor's history: the annotations, the image (shared, not
// copied), its size and the next badge number. Style, tool, view and
// selection are not part of it.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "capture/editor/document.h"

struct UndoSnapshot {
  std::vector<Annotation> annotations;
  std::shared_ptr<const ToastImage> image;
  int32_t width = 0;
  int32_t height = 0;
  int32_t nextNumber = 1;
};

// The undo stack holds at most this many entries.
constexpr size_t kMaxUndo = 100;

// What the newest push took away, so that a gesture which ends with nothing
// can drop its snapshot and leave the history as it was.
struct UndoPushRecord {
  bool valid = false;
  std::vector<UndoSnapshot> redo;        // the redo stack the push emptied
  std::optional<UndoSnapshot> trimmed;   // the oldest entry it pushed out
};
