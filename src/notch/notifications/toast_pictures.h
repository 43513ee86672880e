// Loading a card picture from where a toast says it is, and the worker thread
// that loads one per toast. Every loader here blocks and runs off the UI thread.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gfx/toast_image.h"

// A square size x size picture from a web address, a file URL or a drive
// path; null on any failure.
std::shared_ptr<ToastImage> LoadToastImage(const std::wstring& source, int size);

// Where a picture source points: a web address to download, a local file, or
// nothing we may open.
struct ToastImageTarget {
  enum Kind { None, Web, File } kind = None;
  std::wstring value;  // the address, or the local file path
};
ToastImageTarget ResolveToastImageSource(const std::wstring& source);

// A picture for one toast: its database order and arrival go with the
// picture, since a later toast may take the same order while this loads.
struct ImageRequest {
  uint64_t toastId = 0;
  uint64_t arrival = 0;
  std::wstring source;
  std::function<void(uint64_t id, uint64_t arrival, std::shared_ptr<ToastImage>)> callback;
};

// Thread body; owns and frees the request (an ImageRequest*). Posts the
// callback to the UI thread only when a picture resulted.
unsigned long __stdcall ImageThread(void* request);
