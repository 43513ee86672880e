// The system media session: one worker thread reads what the system's
// current media session plays (through the Windows Runtime session manager,
// loaded at run time) and hands every new state to the UI thread; the
// notch's buttons play, pause and skip it. The source costs nothing when
// the system has no session manager: the worker logs and ends.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/unique_handle.h"
#include "gfx/toast_image.h"
#include "sources/media_state.h"

// 0 play or pause, 1 next, 2 previous.
enum MediaCommand : int { kMediaTogglePlayPause = 0, kMediaNext = 1, kMediaPrevious = 2 };

namespace MediaRules {

// Playback status of a session (GlobalSystemMediaTransportControlsSession-
// PlaybackStatus): 4 playing, 5 paused. Active = playing or paused.
constexpr int kStatusPlaying = 4;
constexpr int kStatusPaused = 5;
inline bool StatusActive(int status) { return status == kStatusPlaying || status == kStatusPaused; }
inline bool StatusPlaying(int status) { return status == kStatusPlaying; }

struct Timeline {
  int64_t positionMs = 0;
  int64_t durationMs = 0;
};
// All inputs in 100-ns units (now and lastUpdated as FILETIME values): the
// duration is end - start (0 unless end > start); while playing, a positive
// last-updated time before now advances the position by the time since; the
// position is clamped to a known duration.
Timeline ComputeTimeline(int64_t start, int64_t end, int64_t position, int64_t lastUpdated, int64_t now,
                         bool playing);

// A refresh sends next unless a state was sent (last) and next shows the same
// thing: activity, playing, title, artist, artwork generation and duration
// unchanged, and the position within 1500 ms of the last one advanced by the
// seconds elapsed since (advanced only while playing).
constexpr int64_t kSeekToleranceMs = 1500;
bool ShouldSend(const MediaState* last, const MediaState& next, double elapsedSeconds);

// The track key: app|title|artist|album. The artwork generation rises every
// time the key changes, whether or not a thumbnail is found.
std::wstring TrackKey(const std::wstring& app, const std::wstring& title, const std::wstring& artist,
                      const std::wstring& album);
struct TrackTracker {
  std::wstring lastKey;
  uint64_t generation = 0;
  bool started = false;
  // True when key differs from the last one (the first key always does):
  // the generation has then risen and the artwork must be read again.
  bool Update(const std::wstring& key);
};

// The command the UI thread asks for: a later one replaces one not taken
// yet, so two "next" before the worker wakes skip once.
class PendingCommand {
 public:
  void Put(int command) { value_.exchange(command); }
  int Take() { return value_.exchange(-1); }

 private:
  std::atomic<int> value_{-1};
};

}  // namespace MediaRules

class MediaSource {
 public:
  MediaSource() = default;
  MediaSource(const MediaSource&) = delete;
  MediaSource& operator=(const MediaSource&) = delete;
  ~MediaSource() { Stop(); }

  // Called on the UI thread with each new state.
  std::function<void(const MediaState&)> onState;

  // Starts the worker; true when it runs (also when it already did).
  bool Start();
  // Stops the worker, waiting up to 3000 ms; a worker still inside a slow
  // system call then ends on its own and touches nothing of ours.
  void Stop();
  // 0 play or pause, 1 next, 2 previous.
  void Command(int command);

  // What the worker and the handlers it registers with the system share:
  // they hold it as long as they run, so a late one finds its events open.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  UniqueHandle thread_;
};
