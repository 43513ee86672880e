// The pictures of plugin page tiles: a file the plugin names, read once into
// memory and decoded there, scaled to the width a tile shows at most.
#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <string>

#include "base/owners.h"
#include "base/unique_handle.h"
#include "plugins/notch_plugins.h"

using Microsoft::WRL::ComPtr;

namespace NotchPlugins {

bool FrameSize(uint32_t w, uint32_t h, uint32_t& outW, uint32_t& outH) {
  if (w == 0 || h == 0 || w > kMaxToastFrameSide || h > kMaxToastFrameSide) return false;
  if (static_cast<uint64_t>(w) * h > kMaxFramePixels) return false;
  outW = w < kMaxFrameWidth ? w : kMaxFrameWidth;
  const uint64_t scaled = static_cast<uint64_t>(h) * outW / w;
  outH = scaled < 1 ? 1 : static_cast<uint32_t>(scaled);
  return true;
}

namespace {

// The whole file, when it is a disk file of 1 to 4 MiB.
bool ReadFrameFile(const std::wstring& path, std::string& data) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    return false;
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(file.get(), &bytes) || bytes.QuadPart <= 0 || bytes.QuadPart > kMaxFrameFileBytes) return false;
  data.assign(static_cast<size_t>(bytes.QuadPart), '\0');
  DWORD read = 0;
  return ReadFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &read, nullptr) && read == data.size();
}

}  // namespace

std::shared_ptr<ToastImage> LoadFrame(const std::wstring& path) {
  std::string data;
  if (path.empty() || !ReadFrameFile(path, data)) return nullptr;
  ComPtr<IStream> stream =
      AdoptCom(SHCreateMemStream(reinterpret_cast<const BYTE*>(data.data()), static_cast<UINT>(data.size())));
  if (!stream) return nullptr;
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(factory.GetAddressOf()))))
    return nullptr;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)))
    return nullptr;
  UINT w = 0, h = 0;
  uint32_t W = 0, H = 0;
  // Checked before anything is scaled or converted: a small file may declare
  // a huge frame.
  if (FAILED(frame->GetSize(&w, &h)) || !FrameSize(w, h, W, H)) return nullptr;
  ComPtr<IWICBitmapScaler> scaler;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateBitmapScaler(&scaler)) ||
      FAILED(scaler->Initialize(frame.Get(), W, H, WICBitmapInterpolationModeFant)) ||
      FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(scaler.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                   0.0, WICBitmapPaletteTypeCustom)))
    return nullptr;
  auto image = std::make_shared<ToastImage>();
  image->width = static_cast<int32_t>(W);
  image->height = static_cast<int32_t>(H);
  image->pixels.resize(static_cast<size_t>(W) * H);
  if (FAILED(converter->CopyPixels(nullptr, 4u * W, static_cast<UINT>(image->pixels.size() * 4),
                                   reinterpret_cast<BYTE*>(image->pixels.data()))))
    return nullptr;
  return image;
}

}  // namespace NotchPlugins
