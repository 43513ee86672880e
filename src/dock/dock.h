// One dock per display.
#pragma once
#include <string>

class Dock {
 public:
  explicit Dock(std::wstring displayName) : display(std::move(displayName)) {}
  void Rebuild() {}
  void ApplyConfig() {}
  std::wstring display;
};
