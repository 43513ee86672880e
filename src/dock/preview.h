// Live window previews above the dock.
#pragma once

inline void DestroyPreview() {}
