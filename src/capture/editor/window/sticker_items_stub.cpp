// Stand-in for the sticker panel's commands (category, group, import) until
// the sticker code is built.
#include "capture/editor/shot_editor.h"

void ShotEditor::OnStickerHitItem(const HitItem&) {}
