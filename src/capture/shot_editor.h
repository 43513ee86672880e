// The screenshot editor as the notch opens it: see capture/editor/shot_editor.h.
#pragma once
#include "capture/editor/shot_editor.h"
