/*
 * Turns the display names Windows hands out into ids built from the monitor's own EDID data, so an
 * id does not hang on the \\.\DISPLAYn number. A source lists the monitor interfaces and reads
 * their EDID blocks; BuildDisplayIds parses each block into a key and falls back to the model or
 * the path when there is none. LookupStableDisplayId answers from a cache guarded by one mutex and
 * rebuilds it when stale, while CurrentDisplayIds builds a new list and leaves the cache alone.
 */
#include "config/display_id.h"

#include <windows.h>

#include <algorithm>
#include <mutex>

#include "base/log.h"
#include "base/owners.h"
#include "base/strings.h"
#include "base/util.h"

namespace {

class SystemSource : public DisplayIdSource {
 public:
  std::vector<MonitorInterface> Monitors() override {
    std::vector<MonitorInterface> out;
    for (DWORD i = 0;; ++i) {
      DISPLAY_DEVICEW adapter{};
      adapter.cb = sizeof(adapter);
      if (!EnumDisplayDevicesW(nullptr, i, &adapter, 0)) break;
      if (!(adapter.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP)) continue;
      for (DWORD j = 0;; ++j) {
        DISPLAY_DEVICEW mon{};
        mon.cb = sizeof(mon);
        if (!EnumDisplayDevicesW(adapter.DeviceName, j, &mon, EDD_GET_DEVICE_INTERFACE_NAME))
          break;
        if (!(mon.StateFlags & DISPLAY_DEVICE_ACTIVE) || mon.DeviceID[0] == 0) continue;
        out.push_back({adapter.DeviceName, mon.DeviceID});
        // One entry per adapter: the first active monitor with an interface name stands for the
        // whole desktop area, even when further monitors share it.
        break;
      }
    }
    return out;
  }

  bool ReadEdid(const std::wstring& model, const std::wstring& instance,
                std::vector<uint8_t>& edid) override {
    std::wstring sub = L"SYSTEM\\CurrentControlSet\\Enum\\DISPLAY\\" + model + L"\\" + instance +
                       L"\\Device Parameters";
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
      return false;
    DWORD size = 0;
    bool ok = false;
    // The first query only asks for the size, so that odd sizes are refused before anything is
    // allocated.
    if (RegQueryValueExW(key.get(), L"EDID", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS &&
        size >= 128 && size <= 4095) {
      edid.assign(size, 0);
      DWORD got = size;
      ok = RegQueryValueExW(key.get(), L"EDID", nullptr, nullptr, edid.data(), &got) ==
               ERROR_SUCCESS &&
           got >= 128;
      // The value may have changed between the two queries, so the buffer is cut to what was
      // really read, or emptied on failure.
      edid.resize(ok ? got : 0);
    }
    return ok;
  }

  int MonitorCount() override { return GetSystemMetrics(SM_CMONITORS); }
  uint64_t Ticks() override { return GetTickCount64(); }
};

struct Cache {
  std::mutex lock;
  DisplayIdSource* source = nullptr;  // null: the system's
  std::vector<DisplayIdEntry> list;
  // The source's MonitorCount at the last refresh, which need not equal list.size().
  int count = 0;
  uint64_t refreshedAt = 0;
  uint64_t refreshes = 0;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// Call with c.lock held, since SetDisplayIdSource can replace the pointer.
DisplayIdSource& SourceLocked(Cache& c) { return c.source ? *c.source : SystemDisplayIdSource(); }

bool StartsWith(const std::wstring& s, const wchar_t* prefix) {
  return s.rfind(prefix, 0) == 0;
}

}  // namespace

bool ParseEdid(const uint8_t* d, size_t size, EdidInfo& out) {
  if (!d || size < 128) return false;
  out = EdidInfo{};
  // Three 5-bit letters, 1 for A, are packed big-endian into bytes 8 and 9. Bytes 0x04 0x43 give
  // 1, 2, 3, and OR with 0x40 makes "ABC".
  const wchar_t letters[3] = {
      static_cast<wchar_t>(((d[8] >> 2) & 0x1F) | 0x40),
      static_cast<wchar_t>((((d[8] & 0x03) << 3) | (d[9] >> 5)) | 0x40),
      static_cast<wchar_t>((d[9] & 0x1F) | 0x40)};
  out.manufacturer.assign(letters, 3);
  out.product = static_cast<uint16_t>(d[10] | (d[11] << 8));
  out.serial = static_cast<uint32_t>(d[12]) | (static_cast<uint32_t>(d[13]) << 8) |
               (static_cast<uint32_t>(d[14]) << 16) | (static_cast<uint32_t>(d[15]) << 24);
  out.week = d[16];
  out.year = d[17] + 1990;
  // The four 18-byte descriptors. The last byte touched is 108 + 17 = 125, within the 128 checked
  // above.
  for (size_t off : {54u, 72u, 90u, 108u}) {
    const uint8_t* desc = d + off;
    if (desc[0] != 0 || desc[1] != 0 || desc[2] != 0 || desc[3] != 0xFF) continue;
    std::wstring text;
    for (size_t k = 5; k < 18; ++k) {
      uint8_t b = desc[k];
      if (b == 0x00 || b == 0x0A) break;
      // Anything else becomes '_', which keeps ':' and '#' out of the text; the id uses them as
      // separators.
      bool keep = b < 0x7F && ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                               (b >= '0' && b <= '9') || b == ' ' || b == '-' || b == '.');
      text.push_back(keep ? static_cast<wchar_t>(b) : L'_');
    }
    while (!text.empty() && text.back() == L' ') text.pop_back();
    out.serialText += text;
  }
  return true;
}

std::wstring EdidDisplayKey(const EdidInfo& info) {
  // Without any serial, two monitors of one model could not be told apart, so the caller gets an
  // empty key and uses its ":noserial" form.
  if (info.serial == 0 && info.serialText.empty()) return {};
  return FormatW(L"%ls%04X:%08X:%ls:%d-%d", info.manufacturer.c_str(),
                 static_cast<unsigned>(info.product), static_cast<unsigned>(info.serial),
                 info.serialText.c_str(), info.year, info.week);
}

std::vector<DisplayIdEntry> BuildDisplayIds(
    const std::vector<MonitorInterface>& monitors,
    const std::function<bool(const std::wstring&, const std::wstring&, std::vector<uint8_t>&)>&
        readEdid) {
  std::vector<DisplayIdEntry> list;
  std::vector<std::wstring> instances;
  for (const MonitorInterface& m : monitors) {
    // With no "#{" find returns npos and the whole string stays.
    // \\?\DISPLAY#ABC1234#5&1&UID1#{...} splits into the prefix, the model ABC1234 and the
    // instance 5&1&UID1.
    std::wstring devicePath = m.deviceId.substr(0, m.deviceId.find(L"#{"));
    std::vector<std::wstring> pieces = SplitString(devicePath, L'#');
    std::wstring key;
    if (pieces.size() >= 3 && readEdid) {
      std::vector<uint8_t> edid;
      EdidInfo info;
      if (readEdid(pieces[1], pieces[2], edid) && edid.size() >= 128 && edid.size() <= 4095 &&
          ParseEdid(edid.data(), edid.size(), info))
        key = EdidDisplayKey(info);
    }
    std::wstring id;
    if (!key.empty()) id = L"MON:" + key;
    else if (pieces.size() >= 2) id = L"MON:" + pieces[1] + L":noserial";
    else id = devicePath;
    list.push_back({m.deviceName, devicePath, id});
    instances.push_back(pieces.size() >= 3 ? pieces[2] : devicePath);
  }
  // Number equal ids in instance order; groups are taken from the ids as
  // built, before any suffix is added.
  const std::vector<DisplayIdEntry> original = list;
  std::vector<bool> done(list.size(), false);
  for (size_t i = 0; i < list.size(); ++i) {
    if (done[i]) continue;
    std::vector<size_t> group;
    for (size_t j = i; j < list.size(); ++j)
      if (!done[j] && original[j].id == original[i].id) group.push_back(j);
    for (size_t j : group) done[j] = true;
    if (group.size() < 2) continue;
    // Sorting by instance makes the suffixes independent of enumeration order: if "5&b" is listed
    // before "5&a", "5&a" still gets #1 and "5&b" #2.
    std::stable_sort(group.begin(), group.end(),
                     [&](size_t a, size_t b) { return instances[a] < instances[b]; });
    for (size_t k = 0; k < group.size(); ++k)
      list[group[k]].id = original[group[k]].id + L"#" + std::to_wstring(k + 1);
  }
  return list;
}

DisplayIdSource& SystemDisplayIdSource() {
  static SystemSource source;
  return source;
}

void SetDisplayIdSource(DisplayIdSource* source) {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> guard(c.lock);
  c.source = source;
  // An empty list forces the next lookup to refresh from the new source. The refresh counter keeps
  // running.
  c.list.clear();
  c.count = 0;
  c.refreshedAt = 0;
}

std::vector<DisplayIdEntry> CurrentDisplayIds() {
  DisplayIdSource* source;
  {
    Cache& c = TheCache();
    std::lock_guard<std::mutex> guard(c.lock);
    source = &SourceLocked(c);
  }
  return BuildDisplayIds(source->Monitors(),
                         [source](const std::wstring& model, const std::wstring& instance,
                                  std::vector<uint8_t>& edid) {
                           return source->ReadEdid(model, instance, edid);
                         });
}

std::wstring LookupStableDisplayId(const std::wstring& name) {
  // Already an id, so converting twice is harmless and costs no lock.
  if (StartsWith(name, L"MON:")) return name;
  std::vector<DisplayIdEntry> list;
  {
    Cache& c = TheCache();
    // Held through the whole refresh, so other callers wait for the new list. A source must not
    // call back into these functions, as the mutex is not recursive.
    std::lock_guard<std::mutex> guard(c.lock);
    DisplayIdSource& source = SourceLocked(c);
    uint64_t now = source.Ticks();
    int n = source.MonitorCount();
    // The age limit catches a monitor swapped for another while the count stays the same; such a
    // change can go unnoticed for up to 3000 ms.
    if (n != c.count || now - c.refreshedAt > 3000 || c.list.empty()) {
      std::vector<DisplayIdEntry> fresh = BuildDisplayIds(
          source.Monitors(), [&source](const std::wstring& model, const std::wstring& instance,
                                       std::vector<uint8_t>& edid) {
            return source.ReadEdid(model, instance, edid);
          });
      bool changed = fresh.size() != c.list.size();
      for (size_t i = 0; !changed && i < fresh.size(); ++i)
        changed = fresh[i].deviceName != c.list[i].deviceName || fresh[i].id != c.list[i].id;
      c.list = std::move(fresh);
      c.count = n;
      c.refreshedAt = now;
      ++c.refreshes;
      if (changed && LogEnabled())
        for (const DisplayIdEntry& e : c.list)
          Log(L"screens: %ls -> %ls", e.deviceName.c_str(), e.id.c_str());
    }
    list = c.list;
  }
  const bool byPath = StartsWith(name, L"\\\\?\\");
  for (const DisplayIdEntry& e : list)
    if ((byPath ? e.devicePath : e.deviceName) == name) return e.id;
  return name;
}

uint64_t DisplayIdRefreshCount() {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.refreshes;
}
