// Starting, watching and stopping the notch process.
#pragma once

bool IsNotchRunning();
void EnsureNotch();
void QuitNotch();
