// The menu bar's popups: hidden icons, calendar, control center.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "config/config.h"

#include "menubar/calendar.h"
#include "menubar/controls/control_center.h"
#include "menubar/tray/tray_host.h"
#include "menubar/tray/tray_panel.h"

class SysStatus;
