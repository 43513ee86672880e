// The vault: a shelf of files, images and texts. For now it holds nothing.
#pragma once
#include <objidl.h>

#include <functional>

class Vault {
 public:
  std::function<void()> onChanged;
  bool loaded = false;
  // Releases the thumbnails' device bitmaps.
  void DropBitmaps() {}
  // Whether a dragged or pasted data object offers something the vault takes.
  static bool CanAccept(IDataObject* data);
};
