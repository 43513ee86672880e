// A video sink whose every step does what the test scripted: failing at
// Begin, at frame k or at Finalize, or filling up at frame k. It reserves a
// real file (".fake") so that what the recorder keeps or deletes can be seen.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/unique_handle.h"
#include "capture/capture.h"
#include "capture/video_sink.h"

namespace qvtest {

struct FakeSinkScript {
  SinkBegin begin = SinkBegin::Ok;
  HRESULT beginHr = S_OK;
  int64_t endAtFrame = 0;                // 1-based; 0: never
  SinkWrite endWith = SinkWrite::Failed;  // what that frame answers
  HRESULT endHr = E_FAIL;
  HRESULT finalizeHr = S_OK;
};

// What the sinks made from one script did (shared with the test).
struct FakeSinkLog {
  std::mutex lock;
  std::vector<int64_t> times;  // of the frames written
  std::vector<std::wstring> paths;
  VideoFormat format;
  int finalized = 0;
  size_t Frames() {
    std::lock_guard<std::mutex> g(lock);
    return times.size();
  }
};

class FakeVideoSink final : public VideoSink {
 public:
  FakeVideoSink(FakeSinkScript script, std::shared_ptr<FakeSinkLog> log)
      : script_(script), log_(std::move(log)) {}

  SinkBeginResult Begin(const std::wstring& folder, const std::wstring& stem,
                        const VideoFormat& format) override {
    SinkBeginResult r;
    r.status = script_.begin;
    r.hr = script_.beginHr;
    if (r.status != SinkBegin::Ok) return r;
    r.path = Capture::ReserveName(folder, stem, L".fake");
    if (r.path.empty()) {
      r.status = SinkBegin::CannotCreate;
      r.hr = E_ACCESSDENIED;
      return r;
    }
    std::lock_guard<std::mutex> g(log_->lock);
    log_->paths.push_back(r.path);
    log_->format = format;
    return r;
  }

  SinkWriteResult Write(const uint32_t*, int64_t time, int64_t) override {
    ++n_;
    if (script_.endAtFrame > 0 && n_ == script_.endAtFrame)
      return {script_.endWith, script_.endWith == SinkWrite::Failed ? script_.endHr : S_OK};
    std::lock_guard<std::mutex> g(log_->lock);
    log_->times.push_back(time);
    return {SinkWrite::Ok, S_OK};
  }

  HRESULT Finalize() override {
    std::lock_guard<std::mutex> g(log_->lock);
    ++log_->finalized;
    return script_.finalizeHr;
  }

 private:
  FakeSinkScript script_;
  std::shared_ptr<FakeSinkLog> log_;
  int64_t n_ = 0;
};

}  // namespace qvtest
