// Sticker pictures decoded through WIC, fitted into a box.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include "capture/editor/stickers/sticker_panel.h"
#include "gfx/gfx.h"
#include "gfx/toast_image.h"

using Microsoft::WRL::ComPtr;

// Decodes the first frame of a picture file into 32-bit premultiplied BGRA pixels at the size
// FitImageSize works out for the given box. The file passes through a chain of WIC sources,
// decoder, optional scaler and converter, and the final CopyPixels pulls the pixels through it.
// Any step that fails gives null, never a partly filled image.
std::shared_ptr<const ToastImage> LoadImageFit(const std::wstring& path, uint32_t maxW, uint32_t maxH) {
  // The graphics context's factory when it has one (every thumbnail of a
  // frame comes through here), else one of our own.
  ComPtr<IWICImagingFactory> factory = Gfx::Get().wicFactory;
  // Creating a factory here needs COM initialised on the calling thread.
  if (!factory &&
      FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
    return nullptr;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)))
    return nullptr;
  UINT w = 0, h = 0;
  uint32_t outW = 0, outH = 0;
  if (FAILED(frame->GetSize(&w, &h)) || !FitImageSize(w, h, maxW, maxH, outW, outH)) return nullptr;
  ComPtr<IWICBitmapSource> source = frame;
  // A picture already at its target size skips the scaler and goes to the converter unresampled.
  if (outW != w || outH != h) {
    ComPtr<IWICBitmapScaler> scaler;
    if (FAILED(factory->CreateBitmapScaler(&scaler)) ||
        FAILED(scaler->Initialize(frame.Get(), outW, outH, WICBitmapInterpolationModeFant)))
      return nullptr;
    source = scaler;
  }
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(source.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                   0.0, WICBitmapPaletteTypeCustom)))
    return nullptr;
  auto img = std::make_shared<ToastImage>();
  img->width = static_cast<int32_t>(outW);
  img->height = static_cast<int32_t>(outH);
  img->pixels.resize(static_cast<size_t>(outW) * outH);
  // Rows are packed without padding, four bytes a pixel: 100 by 50 means 5000 elements, a stride
  // of 400 and a buffer of 20000 bytes.
  if (FAILED(converter->CopyPixels(nullptr, 4u * outW, static_cast<UINT>(img->pixels.size() * 4),
                                   reinterpret_cast<BYTE*>(img->pixels.data()))))
    return nullptr;
  return img;
}
