// Reading a video file frame by frame as 32-bit pictures through Media
// Foundation's source reader. Where the reader refuses RGB32 (Wine's, on an
// H.264 MP4) it asks for NV12 and converts each frame itself.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One decoded picture: rows top to bottom, packed, bytes B, G, R, X; times
// in 100-ns units. Empty pixels: no frame.
struct VideoFrame {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  int64_t time = 0, duration = 0;
};

class VideoReader {
 public:
  int32_t width = 0, height = 0;
  int32_t fps = 15;
  int64_t duration = 0;
  int32_t stride = 0;  // bytes per row; negative: bottom-up
  bool nv12 = false;   // the reader gives NV12, converted here
  bool bt709 = false;  // NV12 in BT.709 (else BT.601)

  // True when the file has a video stream of positive size and a positive
  // duration. Media Foundation must be started.
  bool Open(const std::wstring& path);
  bool Read(VideoFrame& frame);
  bool Seek(int64_t time);
  void Close();

  VideoReader();
  ~VideoReader();
  VideoReader(const VideoReader&) = delete;
  VideoReader& operator=(const VideoReader&) = delete;

 private:
  struct Source;  // the system's source reader
  std::unique_ptr<Source> source_;
};

// ---- The conversions, as plain functions ----

// Copies height rows of width pixels from a locked buffer of length bytes
// whose rows are rowBytes apart (negative stride: the buffer's first row is
// the picture's bottom row) into top-down packed pixels. False when the
// buffer is too short.
bool CopyRowsTopDown(const uint8_t* data, size_t length, int32_t width, int32_t height, int32_t rowBytes,
                     bool bottomUp, std::vector<uint32_t>& out);

// The row pitch of an NV12 buffer without a stride attribute:
// length * 2 / (3 * height) when that divides evenly and is at least the
// width, else the width.
int32_t Nv12Pitch(size_t length, int32_t width, int32_t height);

// NV12 (a Y plane then interleaved U, V at half resolution, rows pitch
// apart) to top-down B, G, R, X, limited range, BT.601 or BT.709. False when
// the buffer is too short.
bool Nv12ToBgrx(const uint8_t* data, size_t length, int32_t width, int32_t height, int32_t pitch, bool bt709,
                std::vector<uint32_t>& out);
