// One entry of a drop-down or context menu.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace MenuKind {
constexpr int32_t Item = 0;
constexpr int32_t Separator = 1;
constexpr int32_t Header = 2;  // small caption, never selectable
constexpr int32_t Slider = 3;
}  // namespace MenuKind

namespace MenuMark {
constexpr int32_t None = 0;
constexpr int32_t Check = 1;
constexpr int32_t Diamond = 2;
constexpr int32_t Dot = 3;
}  // namespace MenuMark

struct MenuItem {
  int32_t kind = MenuKind::Item;
  std::wstring text;
  std::wstring shortcut;  // drawn right-aligned; informative only
  bool enabled = true;
  int32_t mark = MenuMark::None;
  bool bold = false;
  std::vector<MenuItem> children;                       // submenu given in advance
  std::function<std::vector<MenuItem>()> buildSubmenu;  // submenu built when it opens
  std::function<void()> action;
  float sliderValue = 0.f;  // 0..1
  std::function<void(float)> onSlider;

  MenuItem() = default;
  MenuItem(std::wstring label, std::vector<MenuItem> submenu)
      : text(std::move(label)), children(std::move(submenu)) {}

  bool HasSubmenu() const { return !children.empty() || static_cast<bool>(buildSubmenu); }
  bool Selectable() const { return enabled && (kind == MenuKind::Item || kind == MenuKind::Slider); }
};
