// Closing the editor: the settings are written, the window goes, and the
// owner hears of it later on the UI thread so that it can destroy the editor
// outside the editor's own code.
#include "base/util.h"
#include "capture/editor/shot_editor.h"

void ShotEditor::Close() {
  if (!hwnd) return;
  SavePresets();
  SavePlacement();
  KillTimer(hwnd, 1);  // the caret's
  Destroy();
  ReleaseDeviceResources();
  image.reset();
  imageWidth = imageHeight = 0;
  annotations.clear();
  undoStack.clear();
  redoStack.clear();
  lastPush_ = UndoPushRecord{};
  DropStickerCaches();
  selected = textEditIndex = vertexEditIndex = selectedVertex = -1;
  if (onClosed) PostToUi([cb = onClosed] { cb(); });
}
