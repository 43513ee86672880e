// HOOK (sticker tool): the sticker gestures are built with the sticker tool
// and its panel, which replace these stand-ins. Until then a press on a panel
// cell, a press with the sticker tool off any sticker and the drop drag do
// nothing.
#include "capture/editor/shot_editor.h"

void ShotEditor::StickerCellPress(const HitItem&, int, int) {}
void ShotEditor::StickerDropMove(int, int) {}
void ShotEditor::StickerDropRelease() {}
bool ShotEditor::StickerToolPress(ShotPoint) { return false; }
void ShotEditor::StickerSizingMove(ShotPoint, float) {}
