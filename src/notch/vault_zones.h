// The vault's invisible drop zones. For now none are made.
#pragma once

namespace VaultZones {
inline void Sync() {}
inline void Stop() {}
}  // namespace VaultZones
