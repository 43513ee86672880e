// The system media session. For now the source never starts and never calls
// back.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gfx/toast_image.h"

struct MediaState {
  std::wstring title;
  std::wstring artist;
  std::wstring album;
  std::shared_ptr<ToastImage> artwork;
  bool hasSession = false;
  bool playing = false;
  int64_t positionMs = 0;
  int64_t durationMs = 0;
  double sampledAt = 0;
};

class MediaSource {
 public:
  std::function<void(const MediaState&)> onState;
  void Start() {}
  void Stop() {}
  // 0 play or pause, 1 next, 2 previous.
  void Command(int command) { (void)command; }
};
