// The system minimize animation and the start-with-Windows entry.
#pragma once

void DisableMinimizeAnimation();
void RestoreMinimizeAnimation();
void UpdateStartupEntry(bool enabled);
