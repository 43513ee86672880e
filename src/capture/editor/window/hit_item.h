// One clickable rectangle of the editor's chrome. The toolbar, the zoom pill,
// the popups and the side panel rebuild the list every frame while they draw;
// the pointer code hit-tests it and the editor's commands act on kind and
// value.
#pragma once
#include <cstdint>
#include <vector>

struct HitItem {
  float left = 0, top = 0, right = 0, bottom = 0;  // client pixels
  uint32_t kind = 0;                                // 0..38
  int32_t value = 0;                                // an index or 0
};

// The index of the last item (the one drawn on top) whose rectangle, taken as
// half-open (left <= x < right, top <= y < bottom), holds the point; -1 when
// none. An empty (all-zero) rectangle is never hit.
int HitItemAt(const std::vector<HitItem>& items, float x, float y);

// The modifier keys of one message, read once by the window procedure so that
// the keyboard and pointer code takes plain values.
struct EditorModifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};
