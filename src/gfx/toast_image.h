// A card picture: premultiplied BGRA pixels, shared read-only between the
// thread that decoded it and the UI thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct IWICImagingFactory;
struct IWICBitmapFrameDecode;
struct IStream;

struct ToastImage {
  std::vector<uint32_t> pixels;  // rows top to bottom, width * height entries
  int32_t width = 0;
  int32_t height = 0;
};

// Frames with a longer side are refused rather than scaled.
constexpr uint32_t kMaxToastFrameSide = 16384;

// Cover-scales a decoded frame and crops its centre square of size x size.
std::shared_ptr<ToastImage> MakeToastImage(IWICImagingFactory* factory,
                                           IWICBitmapFrameDecode* frame, int size);

// The scaled size that covers a size x size square (each side at least size).
void ToastCoverSize(uint32_t w, uint32_t h, int size, uint32_t& outW, uint32_t& outH);

// Decodes an image stream into a side x side card picture; null on failure.
std::shared_ptr<ToastImage> DecodeImageStream(IStream* stream, int side);

// The largest picture file LoadFile reads.
constexpr long long kMaxToastImageFileBytes = 8ll * 1024 * 1024;

// Reads a regular disk file of at most 8 MiB and decodes its first frame into
// a side x side card picture; null for anything else. COM must be initialised.
std::shared_ptr<ToastImage> LoadFile(const std::wstring& path, int side);
