#include "core/intro.h"

double ShowIntro() { return 0.0; }
void DestroyIntro() {}
void DestroyFarewell() {}
