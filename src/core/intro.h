// The intro and farewell animations.
#pragma once

// Starts the intro on every display; returns the time (NowSeconds) until which
// new docks and menu bars stay hidden, 0 when no intro window was made.
double ShowIntro();
void DestroyIntro();
void DestroyFarewell();
