// The microphone and camera watch. For now it starts no thread and never
// reports.
#pragma once
#include <functional>

class PrivacyWatch {
 public:
  std::function<void(bool microphone, bool camera)> onChange;
  void Start() {}
  void Stop() {}
};
