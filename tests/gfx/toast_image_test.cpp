/*
 * Checks how a picture is scaled to cover a square and then decoded to exactly that square. The
 * decoding test builds a two-coloured PNG in memory, so the column at which the colour changes
 * tells where the picture was cut, and it then feeds in bytes that are no image.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <wincodec.h>

#include <memory>
#include <thread>

#include "base/util.h"
#include "gfx/toast_image.h"

namespace {

// The shorter side becomes 96 and the longer one grows by the same factor: 200 by 100 is scaled by
// 0.96 to 192 by 96, and 10 by 1000 by 9.6 to 96 by 9600.
TEST(ToastImage, CoverSizeKeepsAspectAndCoversTheSquare) {
  uint32_t W, H;
  ToastCoverSize(200, 100, 96, W, H);
  EXPECT_EQ(W, 192u);
  EXPECT_EQ(H, 96u);
  ToastCoverSize(10, 1000, 96, W, H);
  EXPECT_EQ(W, 96u);
  EXPECT_EQ(H, 9600u);
}

// Encodes a w x h PNG whose left half is red and right half blue into a stream.
IStream* MakePng(UINT w, UINT h) {
  IWICImagingFactory* f = nullptr;
  CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&f));
  IStream* stream = nullptr;
  // TRUE makes the stream free its memory with its last reference.
  CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  IWICBitmapEncoder* enc = nullptr;
  f->CreateEncoder(GUID_ContainerFormatPng, nullptr, &enc);
  enc->Initialize(stream, WICBitmapEncoderNoCache);
  IWICBitmapFrameEncode* frame = nullptr;
  enc->CreateNewFrame(&frame, nullptr);
  frame->Initialize(nullptr);
  frame->SetSize(w, h);
  WICPixelFormatGUID fmt = GUID_WICPixelFormat32bppBGRA;
  frame->SetPixelFormat(&fmt);
  std::vector<uint32_t> px(w * h);
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x) px[y * w + x] = x < w / 2 ? 0xFFFF0000u : 0xFF0000FFu;
  frame->WritePixels(h, w * 4, static_cast<UINT>(px.size() * 4), reinterpret_cast<BYTE*>(px.data()));
  frame->Commit();
  enc->Commit();
  frame->Release();
  enc->Release();
  f->Release();
  // Encoding leaves the position past the data, so the stream is rewound for the reader. The
  // caller owns the returned reference.
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return stream;
}

TEST(DecodeImageStream, CentreCroppedSquare) {
  // COM has to be running before MakePng creates the imaging factory.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  IStream* png = MakePng(200, 100);
  auto img = DecodeImageStream(png, 96);
  png->Release();
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 96);
  EXPECT_EQ(img->height, 96);
  ASSERT_EQ(img->pixels.size(), 96u * 96u);
  // Scaled to 192 x 96 and cut from x = 48: the square's left half is red.
  EXPECT_EQ(img->pixels[10 * 96 + 5], 0xFFFF0000u);
  EXPECT_EQ(img->pixels[10 * 96 + 90], 0xFF0000FFu);

  IStream* junk = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &junk);
  junk->Write("not an image", 12, nullptr);
  LARGE_INTEGER zero{};
  junk->Seek(zero, STREAM_SEEK_SET, nullptr);
  // Data that no decoder knows gives an empty result.
  EXPECT_FALSE(DecodeImageStream(junk, 96));
  junk->Release();
  CoUninitialize();
}

}  // namespace
