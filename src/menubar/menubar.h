// One menu bar per display.
#pragma once
#include <string>

class MenuBar {
 public:
  explicit MenuBar(std::wstring displayName) : display(std::move(displayName)) {}
  // Milliseconds until the clock text changes.
  unsigned ClockTimeout() const { return 60000; }
  void ApplyConfig() {}
  void Invalidate() {}
  std::wstring display;
};
