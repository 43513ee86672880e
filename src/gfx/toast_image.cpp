/*
 * Turns an encoded picture into a square of premultiplied pixels with WIC. LoadFile vets a file
 * and reads it whole into memory, DecodeImageStream opens the bytes and takes the first frame, and
 * MakeToastImage scales and crops it. A failure at any stage comes back as null, so a caller gets
 * a complete picture or none.
 */
#include "gfx/toast_image.h"

#include <windows.h>
#include <wincodec.h>
#include <algorithm>
#include <cmath>
#include <objidl.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <string>

#include "base/owners.h"

using Microsoft::WRL::ComPtr;

// The larger ratio wins, so the shorter side reaches size and the longer one overshoots: 400 x 200
// at size 100 gives f = 0.5 and 200 x 100. Both w and h are divisors and must not be zero.
void ToastCoverSize(uint32_t w, uint32_t h, int size, uint32_t& outW, uint32_t& outH) {
  float f = std::max(static_cast<float>(size) / static_cast<float>(h),
                     static_cast<float>(size) / static_cast<float>(w));
  long W = std::lround(static_cast<float>(w) * f);
  long H = std::lround(static_cast<float>(h) * f);
  // Rounding must not leave a side below size, because the unsigned W - size in MakeToastImage
  // would then wrap.
  outW = static_cast<uint32_t>(std::max<long>(W, size));
  outH = static_cast<uint32_t>(std::max<long>(H, size));
}

std::shared_ptr<ToastImage> MakeToastImage(IWICImagingFactory* factory,
                                           IWICBitmapFrameDecode* frame, int size) {
  if (!factory || !frame || size <= 0) return nullptr;
  UINT w = 0, h = 0;
  if (FAILED(frame->GetSize(&w, &h)) || w == 0 || h == 0) return nullptr;
  // A small file may declare a huge frame; its scaled size would overflow.
  if (w > kMaxToastFrameSide || h > kMaxToastFrameSide) return nullptr;
  uint32_t W, H;
  ToastCoverSize(w, h, size, W, H);

  std::shared_ptr<ToastImage> result;
  ComPtr<IWICBitmapScaler> scaler;
  ComPtr<IWICFormatConverter> converter;
  if (SUCCEEDED(factory->CreateBitmapScaler(&scaler)) &&
      SUCCEEDED(scaler->Initialize(frame, W, H, WICBitmapInterpolationModeFant)) &&
      SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(scaler.Get(), GUID_WICPixelFormat32bppPBGRA,
                                      WICBitmapDitherTypeNone, nullptr, 0.0,
                                      WICBitmapPaletteTypeCustom))) {
    auto img = std::make_shared<ToastImage>();
    img->width = size;
    img->height = size;
    img->pixels.resize(static_cast<size_t>(size) * size);
    // Centres the crop: 200 x 100 at size 100 starts at x = 50, y = 0.
    WICRect rc{static_cast<INT>((W - size) / 2), static_cast<INT>((H - size) / 2), size, size};
    // The picture becomes the result only once its pixels are copied, so a failed decode never
    // yields a blank one.
    if (SUCCEEDED(converter->CopyPixels(&rc, 4u * size, static_cast<UINT>(img->pixels.size() * 4),
                                        reinterpret_cast<BYTE*>(img->pixels.data()))))
      result = img;
  }
  return result;
}

std::shared_ptr<ToastImage> DecodeImageStream(IStream* stream, int side) {
  if (!stream || side <= 0) return nullptr;
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(factory.GetAddressOf()))))
    return nullptr;
  std::shared_ptr<ToastImage> result;
  ComPtr<IWICBitmapDecoder> decoder;
  if (SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand,
                                                 &decoder))) {
    ComPtr<IWICBitmapFrameDecode> frame;
    if (SUCCEEDED(decoder->GetFrame(0, &frame)))
      result = MakeToastImage(factory.Get(), frame.Get(), side);
  }
  return result;
}

std::shared_ptr<ToastImage> LoadFile(const std::wstring& path, int size) {
  // Others may read, rename or delete the file meanwhile, but a file open for writing elsewhere
  // fails to open here.
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    return nullptr;
  LARGE_INTEGER bytes{};
  // Checked before allocating; the limit also keeps the narrowing casts below lossless.
  if (!GetFileSizeEx(file.get(), &bytes) || bytes.QuadPart <= 0 || bytes.QuadPart > kMaxToastImageFileBytes)
    return nullptr;
  std::string data(static_cast<size_t>(bytes.QuadPart), '\0');
  DWORD read = 0;
  // A short read is a failure, or the decoder would be given the zeros left at the end.
  if (!ReadFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &read, nullptr) ||
      read != data.size())
    return nullptr;
  ComPtr<IStream> stream =
      AdoptCom(SHCreateMemStream(reinterpret_cast<const BYTE*>(data.data()), static_cast<UINT>(data.size())));
  if (!stream) return nullptr;
  return DecodeImageStream(stream.Get(), size);
}

