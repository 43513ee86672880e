// The screenshot editor as the notch opens it: see capture/editor/shot_editor.h.
// For now its Open fails, and the notch says the image could not be opened.
#pragma once
#include "capture/editor/shot_editor.h"
