/*
 * Writes a stream of bottom-up 32-bit pictures to a video file, either as H.264 in an MP4 through
 * Media Foundation or as an uncompressed AVI built by hand. Callers use one interface in a fixed
 * order: Begin reserves the name and opens the file, Write adds pictures, Finalize completes the
 * file and closes it. A choosing sink forwards these calls to the Media Foundation writer and,
 * where allowed, switches to the AVI writer when Begin fails. The AVI writer puts down a header
 * for zero frames, appends chunks, then adds the index and rewrites the header with the real
 * count.
 */
#include "capture/video_sink.h"

#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

#include "base/log.h"
#include "base/owners.h"
#include "base/unique_handle.h"
#include "base/util.h"
#include "capture/capture.h"

using Microsoft::WRL::ComPtr;

bool VideoStandInAllowed(const wchar_t* envValue, bool underWine) {
  if (envValue && _wcsicmp(envValue, L"mf") == 0) return false;
  if (envValue && _wcsicmp(envValue, L"avi") == 0) return true;
  return underWine;
}

// Rounds time to the nearest slot, but at least one past the last, so that two pictures don't
// share a slot. With duration 666666, time 1400000 falls in slot 2; if last is already 2, the
// result is 3.
int64_t AviSlot(int64_t last, int64_t time, int64_t duration) {
  if (duration < 1) duration = 1;
  if (time < 0) time = 0;
  const int64_t nearest = (time + duration / 2) / duration;
  return nearest > last + 1 ? nearest : last + 1;
}

// Three frames of 16 bytes add 3 * 24 + 8 + 48 = 128 bytes to the headers. Frame sizes are
// multiples of 4, so chunks need no padding byte.
uint64_t AviFileBytes(uint64_t frames, uint64_t frameBytes) {
  // Headers, one "00db" chunk per frame, then idx1 with 16 bytes per frame.
  return kAviHeaderBytes + frames * (8 + frameBytes) + 8 + frames * 16;
}

namespace {

// Least significant byte first, as RIFF requires: 0x10 is stored as 10 00 00 00.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// Four bytes per pixel keep rows aligned without padding. At AviSink's limit of 0x7FFF a side the
// result is 4294705156, which still fits 32 bits.
uint32_t FrameBytes(const VideoFormat& f) {
  return static_cast<uint32_t>(f.width) * static_cast<uint32_t>(f.height) * 4u;
}

}  // namespace

// Yields 224 bytes whatever the format and count. Finalize depends on that, since it writes the
// second version over the first without moving the chunks behind it. A field added here changes
// the list sizes below and the header size that AviFileBytes uses.
std::vector<uint8_t> AviHeaders(const VideoFormat& format, uint32_t frames) {
  const uint32_t frameBytes = FrameBytes(format);
  const uint32_t fps = format.fps > 0 ? static_cast<uint32_t>(format.fps) : 1u;
  const uint64_t file = AviFileBytes(frames, frameBytes);
  const uint32_t moviBytes = static_cast<uint32_t>(static_cast<uint64_t>(frames) * (8 + frameBytes));
  std::vector<uint8_t> b;
  b.reserve(kAviHeaderBytes);
  PutTag(b, "RIFF");
  // A RIFF size leaves out its own tag and size field, 8 bytes.
  Put32(b, static_cast<uint32_t>(file - 8));
  PutTag(b, "AVI ");
  PutTag(b, "LIST");
  // The "hdrl" tag, the avih chunk, the strl list's 12 bytes of head, strh and strf: 4 + 64 + 12 +
  // 64 + 48 = 192.
  Put32(b, 4 + (8 + 56) + (12 + (8 + 56) + (8 + 40)));
  PutTag(b, "hdrl");
  // MainAVIHeader
  PutTag(b, "avih");
  Put32(b, 56);
  // Truncated, 66666 at 15 fps; the exact rate is the rate and scale pair in the stream header.
  Put32(b, 1000000u / fps);          // microseconds per frame
  Put32(b, static_cast<uint32_t>(std::min<uint64_t>(uint64_t{frameBytes} * fps, 0xFFFFFFFFu)));  // bytes a second
  Put32(b, 0);                       // padding granularity
  Put32(b, 0x10);                    // AVIF_HASINDEX
  Put32(b, frames);                  // total frames
  Put32(b, 0);                       // initial frames
  Put32(b, 1);                       // streams
  Put32(b, frameBytes);              // suggested buffer size
  Put32(b, static_cast<uint32_t>(format.width));
  Put32(b, static_cast<uint32_t>(format.height));
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  PutTag(b, "LIST");
  Put32(b, 4 + (8 + 56) + (8 + 40));
  PutTag(b, "strl");
  // AVIStreamHeader
  PutTag(b, "strh");
  Put32(b, 56);
  PutTag(b, "vids");
  PutTag(b, "DIB ");
  Put32(b, 0);           // flags
  Put16(b, 0);           // priority
  Put16(b, 0);           // language
  Put32(b, 0);           // initial frames
  Put32(b, 1);           // scale
  Put32(b, fps);         // rate: fps / 1
  Put32(b, 0);           // start
  Put32(b, frames);      // length in frames
  Put32(b, frameBytes);  // suggested buffer size
  Put32(b, 0xFFFFFFFFu); // quality: default
  Put32(b, frameBytes);  // sample size
  // The frame rectangle: left, top, right, bottom in 16 bits each, which is why Begin limits the
  // sides to 0x7FFF.
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, static_cast<uint16_t>(format.width));
  Put16(b, static_cast<uint16_t>(format.height));
  // BITMAPINFOHEADER: positive height, rows bottom-up.
  PutTag(b, "strf");
  Put32(b, 40);
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(format.width));
  Put32(b, static_cast<uint32_t>(format.height));
  Put16(b, 1);
  Put16(b, 32);
  Put32(b, BI_RGB);
  Put32(b, frameBytes);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);
  PutTag(b, "LIST");
  // Counts the "movi" tag and the chunks but not the index, which follows the list. The headers
  // end with the tag, so the first chunk comes right after them.
  Put32(b, 4 + moviBytes);
  PutTag(b, "movi");
  return b;
}

namespace {

// ---- The uncompressed AVI stand-in ----

class AviSink final : public VideoSink {
 public:
  explicit AviSink(uint64_t maxBytes) : maxBytes_(maxBytes) {}

  SinkBeginResult Begin(const std::wstring& folder, const std::wstring& stem,
                        const VideoFormat& format) override {
    SinkBeginResult r;
    // Checked before a name is reserved, so a refused format leaves no file behind. It also keeps
    // the division by fps below from dividing by zero.
    if (format.width < 2 || format.height < 2 || format.width > 0x7FFF || format.height > 0x7FFF ||
        format.fps < 1) {
      r.status = SinkBegin::CannotPrepare;
      r.hr = E_INVALIDARG;
      return r;
    }
    fmt_ = format;
    frameBytes_ = FrameBytes(format);
    // The length of one slot in 100-ns units: 666666 at 15 fps.
    duration_ = 10000000 / format.fps;
    path_ = Capture::ReserveName(folder, stem, L".avi");
    if (path_.empty()) {
      r.status = SinkBegin::CannotCreate;
      r.hr = E_ACCESSDENIED;
      return r;
    }
    // The reserved file must already exist for TRUNCATE_EXISTING. Share mode 0 keeps other
    // programs from opening it while it is being written.
    file_.reset(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) {
      r.status = SinkBegin::CannotCreate;
      // The error is fetched before DeleteFileW, which could replace it.
      r.hr = HRESULT_FROM_WIN32(GetLastError());
      DeleteFileW(path_.c_str());
      path_.clear();
      return r;
    }
    // Holds the place of the final headers; until Finalize the file states zero frames.
    const std::vector<uint8_t> headers = AviHeaders(fmt_, 0);
    if (!WriteAll(headers.data(), headers.size())) {
      r.status = SinkBegin::CannotCreate;
      r.hr = HRESULT_FROM_WIN32(GetLastError());
      file_.reset();
      DeleteFileW(path_.c_str());
      path_.clear();
      return r;
    }
    frame_.resize(static_cast<size_t>(fmt_.width) * fmt_.height);
    r.status = SinkBegin::Ok;
    r.path = path_;
    return r;
  }

  // The duration is ignored because an AVI slot has a fixed length; only time decides where the
  // picture goes.
  SinkWriteResult Write(const uint32_t* bottomUp, int64_t time, int64_t) override {
    SinkWriteResult r;
    if (!file_ || !bottomUp) return {SinkWrite::Failed, E_UNEXPECTED};
    const int64_t slot = AviSlot(last_, time, duration_);
    // A gap (the clock ran on past whole slots) repeats the last frame, so
    // that the file's length follows the wall clock; before any frame the
    // gap shows the first one.
    const bool hadFrame = last_ >= 0;
    if (!hadFrame) CopyFrame(bottomUp);
    // Each Chunk moves last_ on by one. With last_ 1 and slot 4, slots 2 and 3 repeat the old
    // picture and the new one goes into 4. If the file fills up during the gap, the new picture is
    // not written.
    while (last_ + 1 < slot) {
      r = Chunk();
      if (r.status != SinkWrite::Ok) return r;
    }
    if (hadFrame) CopyFrame(bottomUp);
    return Chunk();
  }

  // The index must be written first, while the file position is still behind the last chunk; only
  // then does the position return to the start for the headers.
  HRESULT Finalize() override {
    if (!file_) return E_UNEXPECTED;
    std::vector<uint8_t> idx;
    idx.reserve(8 + offsets_.size() * 16);
    PutTag(idx, "idx1");
    Put32(idx, static_cast<uint32_t>(offsets_.size() * 16));
    // One 16-byte entry per chunk: tag, flags, offset and size.
    for (uint32_t off : offsets_) {
      PutTag(idx, "00db");
      Put32(idx, 0x10);  // AVIIF_KEYFRAME
      Put32(idx, off);
      Put32(idx, frameBytes_);
    }
    HRESULT hr = S_OK;
    if (!WriteAll(idx.data(), idx.size())) hr = HRESULT_FROM_WIN32(GetLastError());
    const std::vector<uint8_t> headers = AviHeaders(fmt_, static_cast<uint32_t>(offsets_.size()));
    LARGE_INTEGER zero{};
    if (SUCCEEDED(hr) && (!SetFilePointerEx(file_.get(), zero, nullptr, FILE_BEGIN) ||
                          !WriteAll(headers.data(), headers.size())))
      hr = HRESULT_FROM_WIN32(GetLastError());
    // Closed even after an error, so a later Write or a second Finalize returns E_UNEXPECTED.
    file_.reset();
    return hr;
  }

 private:
  bool WriteAll(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
      // WriteFile takes a 32-bit count, so large data goes out in parts of at most 1 GiB.
      const DWORD part = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
      DWORD done = 0;
      // A write of zero bytes counts as a failure; otherwise the loop would never end.
      if (!WriteFile(file_.get(), p, part, &done, nullptr) || done == 0) return false;
      p += done;
      size -= done;
    }
    return true;
  }

  // The frame as stored: alpha 255, since readers that honour it would
  // otherwise show the screen's zero alpha as transparent.
  void CopyFrame(const uint32_t* src) {
    // The source must hold as many pixels as the format given to Begin; its length can't be
    // checked here.
    const size_t n = frame_.size();
    for (size_t i = 0; i < n; ++i) frame_[i] = src[i] | 0xFF000000u;
  }

  // Writes the held frame into the next slot.
  SinkWriteResult Chunk() {
    // Counts the file as it would be with this frame and its index entry, so Finalize stays within
    // the limit too.
    if (AviFileBytes(offsets_.size() + 1, frameBytes_) > maxBytes_)
      return {SinkWrite::Full, S_OK};
    // idx1 offsets count from the "movi" tag, 4 bytes before the first chunk.
    const uint32_t offset =
        static_cast<uint32_t>(4 + offsets_.size() * (8ull + frameBytes_));
    uint8_t head[8] = {'0', '0', 'd', 'b', 0, 0, 0, 0};
    std::memcpy(head + 4, &frameBytes_, 4);
    if (!WriteAll(head, 8) || !WriteAll(frame_.data(), frameBytes_))
      return {SinkWrite::Failed, HRESULT_FROM_WIN32(GetLastError())};
    // Recorded only once head and pixels are both written, so the index doesn't list a broken
    // chunk. last_ moves in step and stays one less than the number of offsets.
    offsets_.push_back(offset);
    ++last_;
    return {SinkWrite::Ok, S_OK};
  }

  uint64_t maxBytes_;
  VideoFormat fmt_;
  uint32_t frameBytes_ = 0;
  int64_t duration_ = 1;
  // The last slot written; -1 before the first frame.
  int64_t last_ = -1;
  std::wstring path_;
  UniqueHandle file_;
  // The picture Chunk writes, kept between calls so that a gap can repeat it.
  std::vector<uint32_t> frame_;
  // One entry per chunk, and so also the frame count. For 16-byte frames: 4, 28, 52.
  std::vector<uint32_t> offsets_;
};

// ---- Media Foundation's sink writer ----

class MediaFoundationSink final : public VideoSink {
 public:
  ~MediaFoundationSink() override {
    // The writer has to go before MFShutdown; left to the member's own destruction it would be
    // released after it.
    writer_.Reset();
    if (started_) MFShutdown();
  }

  SinkBeginResult Begin(const std::wstring& folder, const std::wstring& stem,
                        const VideoFormat& format) override {
    SinkBeginResult r;
    HRESULT hr = MFStartup(MF_VERSION, MFSTARTUP_LITE);
    if (FAILED(hr)) {
      r.status = SinkBegin::NoMediaFoundation;
      r.hr = hr;
      return r;
    }
    // Set right after the successful start, so the destructor balances it even if a later step
    // fails.
    started_ = true;
    fmt_ = format;
    path_ = Capture::ReserveName(folder, stem, L".mp4");
    if (path_.empty()) {
      r.status = SinkBegin::CannotCreate;
      r.hr = E_ACCESSDENIED;
      return r;
    }
    ComPtr<IMFAttributes> attrs;
    hr = MFCreateAttributes(&attrs, 2);
    if (SUCCEEDED(hr)) {
      attrs->SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, 1);
      attrs->SetUINT32(MF_SINK_WRITER_DISABLE_THROTTLING, 1);
      hr = MFCreateSinkWriterFromURL(path_.c_str(), nullptr, attrs.Get(), &writer_);
      // Tries again with hardware encoders off, since a driver's encoder may be what failed.
      if (FAILED(hr)) {
        attrs->SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, 0);
        hr = MFCreateSinkWriterFromURL(path_.c_str(), nullptr, attrs.Get(), &writer_);
      }
    }
    if (FAILED(hr)) {
      writer_.Reset();
      DeleteFileW(path_.c_str());  // the name reserved above, nothing else
      r.status = SinkBegin::CannotCreate;
      r.hr = hr;
      return r;
    }
    hr = Prepare();
    if (FAILED(hr)) {
      // Released before the delete because the writer holds the file open.
      writer_.Reset();
      DeleteFileW(path_.c_str());
      r.status = SinkBegin::CannotPrepare;
      r.hr = hr;
      return r;
    }
    buffer_ = FrameBytes(fmt_);
    r.status = SinkBegin::Ok;
    r.path = path_;
    return r;
  }

  // Failing to get a buffer or sample costs only this picture, reported as Skipped. An error from
  // WriteSample is reported as Failed, with its code.
  SinkWriteResult Write(const uint32_t* bottomUp, int64_t time, int64_t duration) override {
    if (!writer_ || !bottomUp) return {SinkWrite::Failed, E_UNEXPECTED};
    ComPtr<IMFMediaBuffer> buffer;
    if (FAILED(MFCreateMemoryBuffer(buffer_, &buffer))) return {SinkWrite::Skipped, S_OK};
    BYTE* dst = nullptr;
    if (FAILED(buffer->Lock(&dst, nullptr, nullptr))) return {SinkWrite::Skipped, S_OK};
    // Copied, so the caller may reuse its pixels as soon as Write returns.
    std::memcpy(dst, bottomUp, buffer_);
    buffer->Unlock();
    // A new memory buffer has a current length of 0; without this the sample would count as empty.
    buffer->SetCurrentLength(buffer_);
    ComPtr<IMFSample> sample;
    if (FAILED(MFCreateSample(&sample)) || FAILED(sample->AddBuffer(buffer.Get())))
      return {SinkWrite::Skipped, S_OK};
    sample->SetSampleTime(time);
    sample->SetSampleDuration(duration);
    const HRESULT hr = writer_->WriteSample(stream_, sample.Get());
    if (FAILED(hr)) return {SinkWrite::Failed, hr};
    return {SinkWrite::Ok, S_OK};
  }

  HRESULT Finalize() override {
    if (!writer_) return E_UNEXPECTED;
    const HRESULT hr = writer_->Finalize();
    // Released on failure as well, so Finalize can do its work only once per Begin.
    writer_.Reset();
    return hr;
  }

 private:
  // Each step runs only while the ones before succeeded, so hr ends up as the first error.
  // AddStream must come before SetInputMediaType, which needs the stream_ index it returns, and
  // BeginWriting comes last because samples are accepted only after it.
  HRESULT Prepare() {
    const UINT32 w = static_cast<UINT32>(fmt_.width), h = static_cast<UINT32>(fmt_.height);
    const UINT32 fps = static_cast<UINT32>(fmt_.fps);
    ComPtr<IMFMediaType> out;
    HRESULT hr = MFCreateMediaType(&out);
    if (SUCCEEDED(hr)) hr = out->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    if (SUCCEEDED(hr)) hr = out->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_H264);
    if (SUCCEEDED(hr)) hr = out->SetUINT32(MF_MT_AVG_BITRATE, fmt_.bitrate);
    if (SUCCEEDED(hr)) hr = out->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    if (SUCCEEDED(hr)) hr = MFSetAttributeSize(out.Get(), MF_MT_FRAME_SIZE, w, h);
    if (SUCCEEDED(hr)) hr = MFSetAttributeRatio(out.Get(), MF_MT_FRAME_RATE, fps, 1);
    if (SUCCEEDED(hr)) hr = MFSetAttributeRatio(out.Get(), MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
    if (SUCCEEDED(hr)) hr = out->SetUINT32(MF_MT_MPEG2_PROFILE, 77);  // H.264 Main
    if (SUCCEEDED(hr)) hr = writer_->AddStream(out.Get(), &stream_);
    ComPtr<IMFMediaType> in;
    if (SUCCEEDED(hr)) hr = MFCreateMediaType(&in);
    if (SUCCEEDED(hr)) hr = in->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    if (SUCCEEDED(hr)) hr = in->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
    if (SUCCEEDED(hr)) hr = in->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    // Same size and rate as the output: the writer only converts colours and encodes, without
    // scaling.
    if (SUCCEEDED(hr)) hr = MFSetAttributeSize(in.Get(), MF_MT_FRAME_SIZE, w, h);
    if (SUCCEEDED(hr)) hr = MFSetAttributeRatio(in.Get(), MF_MT_FRAME_RATE, fps, 1);
    if (SUCCEEDED(hr)) hr = MFSetAttributeRatio(in.Get(), MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
    // No stride attribute: the default, rows bottom-up.
    if (SUCCEEDED(hr)) hr = writer_->SetInputMediaType(stream_, in.Get(), nullptr);
    if (SUCCEEDED(hr)) hr = writer_->BeginWriting();
    return hr;
  }

  bool started_ = false;
  VideoFormat fmt_;
  // Bytes in one picture, set by Begin; Write copies exactly this many from the caller.
  DWORD buffer_ = 0;
  DWORD stream_ = 0;
  std::wstring path_;
  ComPtr<IMFSinkWriter> writer_;
};

// The real writer, or the stand-in where the real one cannot begin.
class ChoosingSink final : public VideoSink {
 public:
  explicit ChoosingSink(bool standInAllowed) : standIn_(standInAllowed) {}

  SinkBeginResult Begin(const std::wstring& folder, const std::wstring& stem,
                        const VideoFormat& format) override {
    inner_ = MakeMediaFoundationSink();
    SinkBeginResult r = inner_->Begin(folder, stem, format);
    if (r.status == SinkBegin::Ok || !standIn_) return r;
    Log(L"record: no Media Foundation encoder (hr=0x%08lx): writing an uncompressed AVI",
        static_cast<unsigned long>(r.hr));
    // Replacing inner_ destroys the failed sink, which also shuts down the Media Foundation start
    // it made. If the AVI can't begin either, its result is the one returned.
    inner_ = MakeAviSink();
    return inner_->Begin(folder, stem, format);
  }
  SinkWriteResult Write(const uint32_t* bottomUp, int64_t time, int64_t duration) override {
    if (!inner_) return {SinkWrite::Failed, E_UNEXPECTED};
    return inner_->Write(bottomUp, time, duration);
  }
  HRESULT Finalize() override { return inner_ ? inner_->Finalize() : E_UNEXPECTED; }

 private:
  bool standIn_;
  std::unique_ptr<VideoSink> inner_;
};

}  // namespace

std::unique_ptr<VideoSink> MakeMediaFoundationSink() { return std::make_unique<MediaFoundationSink>(); }
std::unique_ptr<VideoSink> MakeAviSink(uint64_t maxBytes) { return std::make_unique<AviSink>(maxBytes); }

std::unique_ptr<VideoSink> MakeVideoSink() {
  wchar_t value[16] = {};
  const DWORD n = GetEnvironmentVariableW(L"QUORVANE_VIDEO_SINK", value, 16);
  // The call returns 0 for an unset or empty variable, and the needed size, at least 16, for a
  // value that doesn't fit. Both count as not set, so a cut-off value isn't compared.
  const bool set = n > 0 && n < 16;
  return std::make_unique<ChoosingSink>(VideoStandInAllowed(set ? value : nullptr, UnderWine()));
}
