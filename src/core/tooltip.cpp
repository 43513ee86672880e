#include "core/tooltip.h"

void DestroyTip() {}
