// The watch on the screenshots folder. For now it never reports a file.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "gfx/toast_image.h"

class ShotWatch {
 public:
  std::function<void(const std::wstring& path, std::shared_ptr<ToastImage> thumb)> callback;
  void Start() { running = true; }
  void Stop() { running = false; }
  bool running = false;
};
