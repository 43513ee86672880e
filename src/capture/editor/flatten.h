// The flattened copy of the editor's image: the pixels with every
// annotation drawn on them, made in bands so that a long screenshot stays
// within Direct2D's bitmap size limit.
#pragma once
#include <memory>

#include "gfx/toast_image.h"

// The largest side of one band's target; below Direct2D's limit everywhere.
constexpr int kFlattenBand = 4096;

