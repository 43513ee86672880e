// CPU and GPU temperatures.
#pragma once
#include <functional>

class Sensors {
 public:
  std::function<void()> onChanged;
  void Start(unsigned periodMs) { (void)periodMs; running = true; }
  void Stop() { running = false; }
  bool running = false;
};
