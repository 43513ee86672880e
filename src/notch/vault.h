// The vault: a shelf of files, images and texts. For now it holds nothing.
#pragma once
#include <functional>

class Vault {
 public:
  std::function<void()> onChanged;
  bool loaded = false;
  // Releases the thumbnails' device bitmaps.
  void DropBitmaps() {}
};
