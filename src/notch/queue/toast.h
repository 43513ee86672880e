// One notch card as every source hands it to the card queue, and its buttons.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/strings.h"
#include "gfx/toast_image.h"

struct ToastAction {
  std::wstring label;
  std::wstring arguments;
  std::wstring activationType = L"foreground";
};

struct Toast {
  uint64_t id = 0;
  std::wstring appId;
  std::wstring tag;
  std::wstring group;
  std::wstring launch;
  std::wstring activationType = L"foreground";
  std::vector<std::wstring> lines;  // at most 8; the first is the title
  std::wstring hidden;  // searched by the ignore words, never drawn
  std::wstring imageSrc;
  bool circleImage = false;
  std::vector<ToastAction> actions;  // at most 3 (a Windows toast, a plugin); 4 on a mail card
  bool hasInput = false;
  uint64_t arrival = 0;  // Windows file time; 0 for the notch's own cards
  std::shared_ptr<ToastImage> image;
  bool noBodyClick = false;  // only the buttons act
  bool alert = false;        // drawn as a special card whatever the app
};

// The most UTF-16 units of one text line, of the hidden text and of a button
// label that a card carries: many times what a card shows (a title line and
// four body lines), and far below what a text layout takes (DirectWrite here
// faults on a single run past 65 536 characters). Longer texts are cut by
// whole code points where they enter, so the card, the log, the ignore words
// and plugins all see the same bounded text.
constexpr size_t kMaxToastTextUnits = 4096;

inline void BoundToastText(Toast& toast) {
  for (std::wstring& line : toast.lines)
    if (line.size() > kMaxToastTextUnits) line = CutUnits(line, kMaxToastTextUnits);
  if (toast.hidden.size() > kMaxToastTextUnits) toast.hidden = CutUnits(toast.hidden, kMaxToastTextUnits);
  for (ToastAction& action : toast.actions)
    if (action.label.size() > kMaxToastTextUnits) action.label = CutUnits(action.label, kMaxToastTextUnits);
}
