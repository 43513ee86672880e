// Where recorded frames go: a video file written frame by frame. The real
// sink is Media Foundation's sink writer (H.264 in an MP4 file); where no
// encoder exists (Wine) an uncompressed AVI writer of our own stands in.
// The screen recorder and the video editor's save both write through it.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The frames' size and rate and the encoder's bit rate.
struct VideoFormat {
  int32_t width = 0;   // even, at least 2
  int32_t height = 0;  // even, at least 2
  int32_t fps = 15;
  uint32_t bitrate = 0;  // bits per second
};

// How Begin came out.
enum class SinkBegin {
  Ok,
  NoMediaFoundation,  // MFStartup failed
  CannotCreate,       // no file could be reserved, or no writer made for it
  CannotPrepare,      // the media types or BeginWriting were refused
};

struct SinkBeginResult {
  SinkBegin status = SinkBegin::CannotCreate;
  HRESULT hr = S_OK;   // the call that failed (S_OK on success)
  std::wstring path;   // the file the sink reserved and writes (set when Ok)
};

// How one frame came out.
enum class SinkWrite {
  Ok,       // written
  Skipped,  // no memory for it: nothing written, the next frame may work
  Failed,   // the writer refused it: stop recording
  Full,     // the file reached its size limit: stop, the file stays good
};

struct SinkWriteResult {
  SinkWrite status = SinkWrite::Ok;
  HRESULT hr = S_OK;
};

class VideoSink {
 public:
  virtual ~VideoSink() = default;
  // Reserves a new file folder + "\" + stem + the sink's extension (" (2)"
  // ... before it when taken; never an existing file) and prepares to write
  // frames of the given format into it. On failure nothing is left on disk.
  virtual SinkBeginResult Begin(const std::wstring& folder, const std::wstring& stem,
                                const VideoFormat& format) = 0;
  // One frame: width x height 32-bit pixels (B, G, R, X), rows bottom to top,
  // packed; its time and duration in 100-ns units.
  virtual SinkWriteResult Write(const uint32_t* bottomUp, int64_t time, int64_t duration) = 0;
  // Completes the file. The sink is done afterwards.
  virtual HRESULT Finalize() = 0;
};

// Which sinks may be used, from QUORVANE_VIDEO_SINK's value (null when
// unset) and whether this is Wine: "mf" forbids the stand-in, "avi" allows
// it; unset (or anything else) allows it under Wine only.
bool VideoStandInAllowed(const wchar_t* envValue, bool underWine);

// Media Foundation's sink writer, ".mp4": hardware encoders allowed first,
// then not; H.264 Main at the format's bit rate; RGB32 in.
std::unique_ptr<VideoSink> MakeMediaFoundationSink();
// The uncompressed AVI stand-in, ".avi", whose file stays within maxBytes
// (tests give a smaller limit).
std::unique_ptr<VideoSink> MakeAviSink(uint64_t maxBytes = 1ull << 30);
// The real writer; when it cannot begin and the stand-in is allowed (this
// process's environment and UnderWine), the stand-in instead.
std::unique_ptr<VideoSink> MakeVideoSink();

// ---- The stand-in's rules, as plain functions ----

// The AVI stand-in's file limit: AVI 1.0 readers take a RIFF of up to 1 GiB.
constexpr uint64_t kAviMaxFileBytes = 1ull << 30;

// The constant-rate slot a frame at time t goes to, after the slot last (−1
// before the first), with slots d apart: max(last + 1, round(t / d)).
int64_t AviSlot(int64_t last, int64_t time, int64_t duration);

// The bytes the AVI takes once finalized after frames frames of frameBytes
// each (headers, chunks, index).
uint64_t AviFileBytes(uint64_t frames, uint64_t frameBytes);

// Where the first chunk of the movi list starts in the file.
constexpr uint32_t kAviHeaderBytes = 224;

// The headers of an AVI of the given format holding frames frames (RIFF,
// hdrl with avih and strl's strh and strf, and the opening of the movi
// list): kAviHeaderBytes bytes, written first and again at the end with the
// final count.
std::vector<uint8_t> AviHeaders(const VideoFormat& format, uint32_t frames);
