// Icons of applications and windows, loaded off the UI thread.
#pragma once

namespace IconCache {
// Drops icons unused for that many seconds.
inline void Trim(double seconds) { (void)seconds; }
inline void Shutdown() {}
}  // namespace IconCache
