// Stable display identity: a name for a physical monitor, built from its
// EDID, that survives changes of the GDI device name between starts and
// docking states.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/config.h"

// What the base block of an EDID says about the monitor.
struct EdidInfo {
  std::wstring manufacturer;  // three letters
  uint16_t product = 0;
  uint32_t serial = 0;
  std::wstring serialText;    // serial-number descriptors, cleaned and joined
  int week = 0;
  int year = 0;               // byte 17 + 1990
};

// False when fewer than 128 bytes are given.
bool ParseEdid(const uint8_t* data, size_t size, EdidInfo& out);
// "%ls%04X:%08X:%ls:%d-%d" (manufacturer, product, serial, serial text, year,
// week); empty when the monitor has neither a serial number nor a serial text.
std::wstring EdidDisplayKey(const EdidInfo& info);

// One adapter output and the interface path of its first active monitor.
struct MonitorInterface {
  std::wstring deviceName;  // \\.\DISPLAYn
  std::wstring deviceId;    // \\?\DISPLAY#model#instance#{guid}
};

// Where display identity comes from: the system, or a fake in tests.
class DisplayIdSource {
 public:
  virtual ~DisplayIdSource() = default;
  virtual std::vector<MonitorInterface> Monitors() = 0;
  // The EDID of DISPLAY\model\instance; false when it cannot be read or is
  // outside 128..4095 bytes.
  virtual bool ReadEdid(const std::wstring& model, const std::wstring& instance,
                        std::vector<uint8_t>& edid) = 0;
  virtual int MonitorCount() = 0;  // GetSystemMetrics(SM_CMONITORS)
  virtual uint64_t Ticks() = 0;    // GetTickCount64
};

// The system's source (EnumDisplayDevicesW and the registry).
DisplayIdSource& SystemDisplayIdSource();
// Replaces the source for this process (nullptr: the system's again) and
// empties the cache. For tests.
void SetDisplayIdSource(DisplayIdSource* source);

// The id list of these monitors, duplicates numbered "#1", "#2", ... in
// instance order.
std::vector<DisplayIdEntry> BuildDisplayIds(
    const std::vector<MonitorInterface>& monitors,
    const std::function<bool(const std::wstring&, const std::wstring&, std::vector<uint8_t>&)>&
        readEdid);

// The list from the current source, and the cached lookup behind
// Config::StableDisplayId.
std::vector<DisplayIdEntry> CurrentDisplayIds();
std::wstring LookupStableDisplayId(const std::wstring& name);
// How many times the cache was refreshed in this process (for tests).
uint64_t DisplayIdRefreshCount();
