// The system's current media session as the media source hands it over.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "gfx/toast_image.h"

struct MediaState {
  std::wstring title;
  std::wstring artist;
  std::wstring album;
  std::wstring app;  // AppUserModelID of the owning application
  std::shared_ptr<ToastImage> artwork;
  uint64_t artworkGeneration = 0;  // raised whenever the track changes
  bool hasSession = false;  // playing or paused
  bool playing = false;
  int64_t positionMs = 0;
  int64_t durationMs = 0;
  double sampledAt = 0;  // NowSeconds at reading
};
