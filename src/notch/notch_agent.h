// The assistant window plugins drive. For now it never shows.
#pragma once

namespace NotchAgent {
inline bool IsShown() { return false; }
}  // namespace NotchAgent
