// What the notch hands the plugins of each card it accepts. For now nothing
// is passed on.
#pragma once
#include "notch/queue/toast.h"

namespace NotchPlugins {
inline void ForwardNotification(const Toast& toast) { (void)toast; }
}  // namespace NotchPlugins
