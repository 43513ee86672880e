// The gates every start of the region picker shares: no picker while the
// notch is off or its graphics fail, and an open picker stays the one open.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "capture/region_picker.h"
#include "config/config.h"
#include "notch/queue/controller.h"

namespace cardtest {

// START is the controller's way into the picker (StartShot, StartScrollShot).
inline void ExpectPickerGates(NotchController& ctl, void (NotchController::*start)()) {
  struct Case {
    const char* what;
    uint8_t enabled;
    bool graphics;
  } cases[] = {{"notch off", 0, true}, {"graphics fail", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_config.NotchEnabled = c.enabled;
    const bool graphics = c.graphics;
    ctl.graphicsHook = [graphics] { return graphics; };
    (ctl.*start)();
    EXPECT_FALSE(ctl.picker);
  }
  g_config.NotchEnabled = 1;
  ctl.graphicsHook = nullptr;
  auto open = std::make_unique<RegionPicker>();
  RegionPicker* first = open.get();
  ctl.picker = std::move(open);
  (ctl.*start)();
  EXPECT_EQ(ctl.picker.get(), first);
}

}  // namespace cardtest
