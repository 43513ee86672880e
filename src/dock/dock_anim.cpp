/*
 * Moves the dock's animation values forward one frame and answers its timing questions on plain
 * values. The clamped frame time serves as the step; StepDockItem changes its item in place, while
 * StepMagnify and StepHidden return a new value for the caller to store.
 */
#include "dock/dock_anim.h"

#include <algorithm>
#include <cmath>
#include <numbers>

float ClampFrameStep(float dt) { return std::clamp(dt, 0.f, 0.05f); }

float BounceHeight(double u, float baseSize) {
  // p is the share of the current bounce already done. With baseSize 64, half a period gives p =
  // 0.5 and a height of 0.55 * 64 * 1 * 0.925, about 32.6.
  double p = std::fmod(u, kBouncePeriod) / kBouncePeriod;
  return static_cast<float>(0.55 * baseSize * std::sin(std::numbers::pi * p) * (1 - 0.15 * p));
}

bool StepDockItem(DockItem& item, double now, float step, float baseSize) {
  bool changed = false;
  if (item.opacity != item.targetOpacity) {
    float delta = step / kFadeSeconds;
    if (item.opacity < item.targetOpacity)
      item.opacity = std::min(item.targetOpacity, item.opacity + delta);
    else
      item.opacity = std::max(item.targetOpacity, item.opacity - delta);
    changed = true;
  }
  if (item.launching && (item.running || now - item.launchTime > 10)) item.launching = false;
  if (item.bounceStart >= 0) {
    double u = now - item.bounceStart;
    bool goesOn = item.launching || (item.attention && now < item.attentionUntil);
    // A bounce that has lost its reason still runs until a period boundary, so the icon lands
    // instead of dropping from mid-air. At u = 0.63 with step 0.016 the quotient's floor goes from
    // 0 to 1, which ends it.
    bool crossed = u >= kBouncePeriod &&
                   std::floor((u - step) / kBouncePeriod) != std::floor(u / kBouncePeriod);
    if (!goesOn && crossed) {
      item.attention = false;
      item.bounceOffset = 0;
      item.bounceStart = -1.0;
    } else {
      item.bounceOffset = BounceHeight(std::max(0.0, u), baseSize);
    }
    changed = true;
  }
  return changed;
}

float StepMagnify(float magnify, float target, float step) {
  if (magnify == target) return magnify;
  // Exponential easing: a step of 0.016 covers about 27% of the remaining distance. It would not
  // land exactly by itself, hence the snap below.
  magnify += (1 - std::exp(-step / 0.05f)) * (target - magnify);
  if (std::fabs(target - magnify) < 0.001f) magnify = target;
  return magnify;
}

float StepHidden(float hidden, float target, float step, double now, double introEnd) {
  if (hidden == target) return hidden;
  float r = now < introEnd + 1 ? 0.7f : 0.2f;
  float delta = step / r;
  return hidden < target ? std::min(target, hidden + delta) : std::max(target, hidden - delta);
}

bool ShouldShowDock(const DockShowInput& in) {
  // The intro outranks every other condition, even with autohide off.
  if (in.now < in.introEnd) return false;
  if (!in.autohide) return true;
  if (in.pointerInside) return true;
  if (in.dragging) return true;
  if (in.now < in.showUntil) return true;
  if (in.menuOpen && in.popupOpen) return true;
  if (in.anyAttention) return true;
  return in.now - in.leaveTime < in.autohideDelayMs / 1000.0;
}

double MinimizeHoldSeconds(int32_t genieDurationMs) {
  return std::max(1.2, genieDurationMs / 1000.0 + 0.2);
}
