/*
 * Opens a video file with Media Foundation's source reader and hands out its pictures one at a
 * time as packed top-down 32-bit pixels. Open chooses the pixel format and fills in size, rate,
 * stride and duration; Read depends on those values to interpret each buffer, so a successful Open
 * has to come first. Seek only moves the reader's position, and the next Read continues from
 * there. The pixel work sits in plain functions that need no reader and check the buffer length
 * before they touch a row.
 */
#include "capture/video_reader.h"

#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <wrl/client.h>
#include <mferror.h>
#include <mfidl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "base/log.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr DWORD kVideo = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);

// Shared by all readers in the process and not reset: the first 6 ends of stream and the first 3
// buffer pitches are logged, so repeated seeking and playing doesn't flood the log.
std::atomic<int> g_noMoreLogs{0};
std::atomic<int> g_pitchLogs{0};

inline uint8_t Clamp8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Sets only the major type and subtype. The reader fills in size, rate and stride itself, which is
// why Open reads the full type back afterwards.
bool AskFor(IMFSourceReader* reader, const GUID& subtype) {
  ComPtr<IMFMediaType> type;
  if (FAILED(MFCreateMediaType(&type))) return false;
  type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  type->SetGUID(MF_MT_SUBTYPE, subtype);
  return SUCCEEDED(reader->SetCurrentMediaType(kVideo, nullptr, type.Get()));
}

// The default stride of a type, and whether it had one.
bool TypeStride(IMFMediaType* type, int32_t& stride) {
  UINT32 s = 0;
  if (SUCCEEDED(type->GetUINT32(MF_MT_DEFAULT_STRIDE, &s))) {
    // The attribute is stored unsigned but means a signed number: 0xFFFFFB00 becomes -1280, a
    // bottom-up picture 320 pixels wide.
    stride = static_cast<int32_t>(s);
    return true;
  }
  return false;
}

}  // namespace

bool CopyRowsTopDown(const uint8_t* data, size_t length, int32_t width, int32_t height, int32_t rowBytes,
                     bool bottomUp, std::vector<uint32_t>& out) {
  if (!data || width <= 0 || height <= 0 || rowBytes < width * 4) return false;
  // The last row must be present at its full pitch too. A refusal leaves out as it was.
  if (length < static_cast<size_t>(rowBytes) * static_cast<size_t>(height)) return false;
  out.resize(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    // With height 3 and bottomUp, the output rows 0, 1, 2 come from the buffer rows 2, 1, 0.
    const int32_t src = bottomUp ? height - 1 - y : y;
    std::memcpy(out.data() + static_cast<size_t>(y) * width, data + static_cast<size_t>(src) * rowBytes,
                static_cast<size_t>(width) * 4);
  }
  return true;
}

int32_t Nv12Pitch(size_t length, int32_t width, int32_t height) {
  if (height <= 0) return width;
  // NV12 takes one and a half bytes per pixel, so doubling keeps the sum whole. For 1366x768 and
  // 1585152 bytes: 3170304 / 2304 = 1376, a row with 10 bytes of padding.
  const uint64_t twice = static_cast<uint64_t>(length) * 2;
  const uint64_t div = 3ull * static_cast<uint64_t>(height);
  if (twice % div == 0) {
    const uint64_t pitch = twice / div;
    if (pitch >= static_cast<uint64_t>(width) && pitch <= 0x7FFFFFFF) return static_cast<int32_t>(pitch);
  }
  return width;
}

bool Nv12ToBgrx(const uint8_t* data, size_t length, int32_t width, int32_t height, int32_t pitch, bool bt709,
                std::vector<uint32_t>& out) {
  if (!data || width <= 0 || height <= 0 || pitch < width) return false;
  // Rounded up, because an odd last row still has its own chroma row: height 5 gives 3.
  const size_t chromaRows = static_cast<size_t>(height + 1) / 2;
  // Width 5, height 5, pitch 8 give need = 64, but 62 bytes are enough: the last chroma row is
  // read for 3 pairs, 6 bytes, and its padding may be absent.
  const size_t need = static_cast<size_t>(pitch) * (static_cast<size_t>(height) + chromaRows);
  // The last chroma row only needs the pairs the width uses.
  if (length < need - static_cast<size_t>(pitch) + static_cast<size_t>((width + 1) / 2) * 2) return false;
  out.resize(static_cast<size_t>(width) * height);
  // Fixed point, 8 fractional bits: limited-range Y' (16..235), U, V (16..240).
  const int ky = 298;  // 1.164
  // Each factor is the decimal beside it times 256: 1.596 * 256 is about 409.
  const int rv = bt709 ? 459 : 409;  // 1.793 : 1.596
  const int gu = bt709 ? 55 : 100;   // 0.213 : 0.392
  const int gv = bt709 ? 136 : 208;  // 0.533 : 0.813
  const int bu = bt709 ? 541 : 516;  // 2.112 : 2.017
  const uint8_t* uvPlane = data + static_cast<size_t>(pitch) * height;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* yr = data + static_cast<size_t>(y) * pitch;
    const uint8_t* uvr = uvPlane + static_cast<size_t>(y / 2) * pitch;
    uint32_t* o = out.data() + static_cast<size_t>(y) * width;
    // The chroma terms once per pair of pixels that shares them.
    for (int32_t x = 0; x < width; x += 2) {
      const int u = static_cast<int>(uvr[x]) - 128;
      const int v = static_cast<int>(uvr[x + 1]) - 128;
      const int dr = rv * v, dg = -gu * u - gv * v, db = bu * u;
      // With an odd width the last pair covers a single pixel; without the limit the loop would
      // write into the next row, or past the end on the last one.
      const int32_t end = std::min(x + 2, width);
      for (int32_t i = x; i < end; ++i) {
        // The added 128 is one half in this fixed point, so the shift by 8 rounds. Y 16 gives 128
        // >> 8 = 0, and Y 235 gives 65390 >> 8 = 255. Chroma can push the sum outside 0..255,
        // hence the clamps.
        const int c = ky * (static_cast<int>(yr[i]) - 16) + 128;
        o[i] = static_cast<uint32_t>(Clamp8((c + db) >> 8)) | (static_cast<uint32_t>(Clamp8((c + dg) >> 8)) << 8) |
               (static_cast<uint32_t>(Clamp8((c + dr) >> 8)) << 16);
      }
    }
  }
  return true;
}

struct VideoReader::Source {
  ComPtr<IMFSourceReader> reader;
};

VideoReader::VideoReader() : source_(std::make_unique<Source>()) {}
VideoReader::~VideoReader() = default;
void VideoReader::Close() { source_->reader.Reset(); }

bool VideoReader::Open(const std::wstring& path) {
  ComPtr<IMFSourceReader>& reader_ = source_->reader;
  // The old reader and all values go first, so a failed Open doesn't leave the previous video
  // readable.
  reader_.Reset();
  width = height = 0;
  fps = 15;
  duration = 0;
  stride = 0;
  nv12 = bt709 = false;
  ComPtr<IMFAttributes> attrs;
  if (FAILED(MFCreateAttributes(&attrs, 1))) return false;
  // Lets the reader convert the decoder's YUV output to RGB32; the first request below relies on
  // it.
  attrs->SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, 1);
  ComPtr<IMFSourceReader> reader;
  if (FAILED(MFCreateSourceReaderFromURL(path.c_str(), attrs.Get(), &reader))) return false;
  // Streams are deselected first so that audio isn't read or decoded along with the pictures.
  if (FAILED(reader->SetStreamSelection(static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS), FALSE)) ||
      FAILED(reader->SetStreamSelection(kVideo, TRUE)))
    return false;
  if (!AskFor(reader.Get(), MFVideoFormat_RGB32)) {
    // Wine's reader decodes H.264 only to YUV: convert NV12 here instead.
    if (!AskFor(reader.Get(), MFVideoFormat_NV12)) return false;
    nv12 = true;
  }
  ComPtr<IMFMediaType> type;
  if (FAILED(reader->GetCurrentMediaType(kVideo, &type))) return false;
  UINT32 w = 0, h = 0;
  MFGetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, &w, &h);
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  UINT32 num = 0, den = 0;
  // Rounded to a whole rate of at least 1: 30000/1001 gives 30. Without a usable ratio the 15 set
  // above stays.
  if (SUCCEEDED(MFGetAttributeRatio(type.Get(), MF_MT_FRAME_RATE, &num, &den)) && num != 0 && den != 0)
    fps = std::max(static_cast<int32_t>(std::lround(static_cast<double>(num) / den)), 1);
  const bool attr = TypeStride(type.Get(), stride);
  // Without the attribute, RGB32 is taken as bottom-up and unpadded: width 320 gives -1280. For
  // NV12 Read works out the pitch from the buffer length instead.
  if (!attr) stride = nv12 ? width : -4 * width;
  if (nv12) {
    UINT32 matrix = 0;
    // A missing matrix attribute means BT.601.
    bt709 = SUCCEEDED(type->GetUINT32(MF_MT_YUV_MATRIX, &matrix)) && matrix == MFVideoTransferMatrix_BT709;
  }
  Log(L"videoedit: %dx%d fps=%d stride=%d (attr=%d)%ls", width, height, fps, stride, attr ? 1 : 0,
      nv12 ? L" nv12" : L"");
  PROPVARIANT var;
  PropVariantInit(&var);
  if (SUCCEEDED(reader->GetPresentationAttribute(static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE),
                                                 MF_PD_DURATION, &var))) {
    // In 100-ns units. If it can't be read, duration stays 0 and Open returns false.
    if (var.vt == VT_UI8) duration = static_cast<int64_t>(var.uhVal.QuadPart);
    PropVariantClear(&var);
  }
  if (width <= 0 || height <= 0) return false;
  reader_ = std::move(reader);
  return duration > 0;
}

bool VideoReader::Seek(int64_t time) {
  const ComPtr<IMFSourceReader>& reader_ = source_->reader;
  if (!reader_) return false;
  PROPVARIANT var;
  PropVariantInit(&var);
  var.vt = VT_I8;
  var.hVal.QuadPart = time;
  // GUID_NULL means the time is in 100-ns units. The reader may land on an earlier key frame, so
  // the next Read can return a picture from before time.
  return SUCCEEDED(reader_->SetCurrentPosition(GUID_NULL, var));
}

bool VideoReader::Read(VideoFrame& frame) {
  const ComPtr<IMFSourceReader>& reader_ = source_->reader;
  if (!reader_ || width <= 0 || height <= 0) return false;
  // Bounds the calls that return no sample, so a file with nothing but gaps can't hold the caller
  // forever.
  for (int attempt = 0; attempt < 50; ++attempt) {
    DWORD flags = 0;
    LONGLONG ts = 0;
    ComPtr<IMFSample> sample;
    const HRESULT hr = reader_->ReadSample(kVideo, 0, nullptr, &flags, &ts, &sample);
    // The end of the stream arrives as a flag with a successful result, so both must be checked.
    // The caller sees an end and an error alike, as false.
    if (FAILED(hr) || (flags & (MF_SOURCE_READERF_ERROR | MF_SOURCE_READERF_ENDOFSTREAM))) {
      if (g_noMoreLogs.fetch_add(1) < 6)
        Log(L"videoedit: no more pictures (hr=0x%08lx flags=0x%lx ts=%.3f)", static_cast<unsigned long>(hr),
            static_cast<unsigned long>(flags), ts / 1e7);
      return false;
    }
    if (flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) {
      ComPtr<IMFMediaType> type;
      if (SUCCEEDED(reader_->GetCurrentMediaType(kVideo, &type))) {
        UINT32 w = 0, h = 0;
        MFGetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, &w, &h);
        int32_t s = 0;
        const bool attr = TypeStride(type.Get(), s);
        Log(L"videoedit: media type changed to %ux%u stride=%d (attr=%d), was %dx%d", w, h, s, attr ? 1 : 0,
            width, height);
        // Taken over before this same call's sample is copied below.
        if (attr) stride = s;
      }
    }
    if (!sample) continue;  // a stream gap
    ComPtr<IMFMediaBuffer> buffer;
    bool copied = false;
    if (SUCCEEDED(sample->ConvertToContiguousBuffer(&buffer))) {
      if (nv12) {
        BYTE* p = nullptr;
        DWORD len = 0;
        if (SUCCEEDED(buffer->Lock(&p, nullptr, &len))) {
          const int32_t pitch = Nv12Pitch(len, width, height);
          copied = Nv12ToBgrx(p, len, width, height, pitch, bt709, frame.pixels);
          buffer->Unlock();
        }
      } else {
        ComPtr<IMF2DBuffer> twoD;
        BYTE* scan = nullptr;
        LONG pitch = 0;
        // Lock2D points at the picture's top row and gives a signed pitch, so the loop needs no
        // flip: at pitch -1280 row 2 lies 2560 bytes before scan.
        if (SUCCEEDED(buffer.As(&twoD)) && SUCCEEDED(twoD->Lock2D(&scan, &pitch))) {
          const int64_t mag = pitch < 0 ? -static_cast<int64_t>(pitch) : pitch;
          if (mag >= static_cast<int64_t>(width) * 4) {
            if (g_pitchLogs.fetch_add(1) < 3) Log(L"videoedit: 2D buffer pitch=%ld for %dx%d", pitch, width, height);
            frame.pixels.resize(static_cast<size_t>(width) * height);
            for (int32_t y = 0; y < height; ++y)
              std::memcpy(frame.pixels.data() + static_cast<size_t>(y) * width, scan + static_cast<int64_t>(y) * pitch,
                          static_cast<size_t>(width) * 4);
            copied = true;
          }
          twoD->Unlock2D();
        }
        // Reached when there is no 2D access or its pitch is too small for a row.
        if (!copied) {
          BYTE* p = nullptr;
          DWORD len = 0;
          if (SUCCEEDED(buffer->Lock(&p, nullptr, &len))) {
            int32_t row = stride < 0 ? -stride : stride;
            const uint64_t whole = static_cast<uint64_t>(width) * height * 4;
            // The buffer's real length beats the stated stride: 4480 bytes for 100x10 give rows of
            // 448, not 400. The direction still comes from the sign of stride.
            if (len >= whole && len % static_cast<DWORD>(height) == 0) row = static_cast<int32_t>(len / height);
            copied = CopyRowsTopDown(p, len, width, height, row, stride < 0, frame.pixels);
            buffer->Unlock();
          }
        }
      }
    }
    if (!copied) {
      Log(L"videoedit: a picture could not be read (ts=%.3f)", ts / 1e7);
      frame.pixels.clear();
      return false;
    }
    frame.width = width;
    frame.height = height;
    frame.time = ts;
    LONGLONG d = 0;
    // Falls back to one frame at the file's rate: 333333 units at 30 fps.
    if (FAILED(sample->GetSampleDuration(&d)) || d < 1) d = 10000000 / (fps > 0 ? fps : 15);
    frame.duration = d;
    return true;
  }
  return false;
}
