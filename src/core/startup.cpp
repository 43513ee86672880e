#include "core/startup.h"

// Placeholders: neither the system animation setting nor the Run key is
// changed yet.
void DisableMinimizeAnimation() {}
void RestoreMinimizeAnimation() {}
void UpdateStartupEntry(bool) {}
