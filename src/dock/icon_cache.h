// Icons of applications and windows, loaded off the UI thread.
#pragma once

namespace IconCache {
inline void Trim(double) {}
inline void Shutdown() {}
}  // namespace IconCache
