// The system media session. For now the source never starts and never calls
// back.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gfx/toast_image.h"
#include "sources/media_state.h"

class MediaSource {
 public:
  std::function<void(const MediaState&)> onState;
  void Start() {}
  void Stop() {}
  // 0 play or pause, 1 next, 2 previous.
  void Command(int command) { (void)command; }
};
