// Cost of the tray host's work per icon record (read a record, apply it to a
// list of 50 icons), of Wine's own layout with a 16x16 icon's bits, and of
// one snapshot of 50 icons (each icon handle copied, as the tray thread
// publishes it, then taken over by the UI side). A few microseconds per
// record is the aim.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "menubar/tray/tray_record.h"

namespace {
template <typename F>
double MicrosPerRun(int rounds, F&& f) {
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) f(r);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / rounds;
}

std::vector<uint8_t> WindowsRecord(uint32_t message, uint32_t owner, uint32_t id, uint32_t flags) {
  std::vector<uint8_t> b(964, 0);
  auto put = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
  put(0, kTrayRecordSignature);
  put(4, message);
  put(8, 956);
  put(12, owner);
  put(16, id);
  put(20, flags);
  put(24, 0x8123);
  const wchar_t tip[] = L"Sincronizando 3 archivos";
  std::memcpy(b.data() + 32, tip, sizeof tip);
  return b;
}

HICON NoCopy(HICON h) { return h; }
void NoDestroy(HICON) {}
}  // namespace

int main() {
  const TrayIconOps ops{NoCopy, NoDestroy};
  std::vector<TrayIcon> icons;
  uint64_t serial = 0;
  for (uint32_t i = 0; i < 50; ++i) {
    TrayNotifyRecord r;
    ParseTrayNotifyRecord(WindowsRecord(kTrayAdd, 0x10000 + i * 4, i, 0x5).data(), 964, r);
    ApplyTrayRecord(icons, r, serial, ops);
  }
  std::vector<std::vector<uint8_t>> records;
  for (uint32_t i = 0; i < 50; ++i) records.push_back(WindowsRecord(kTrayModify, 0x10000 + i * 4, i, 0x4));
  size_t handled = 0;
  const double windows = MicrosPerRun(100000, [&](int n) {
    TrayNotifyRecord r;
    const std::vector<uint8_t>& b = records[static_cast<size_t>(n) % records.size()];
    if (ParseTrayNotifyRecord(b.data(), b.size(), r)) handled += ApplyTrayRecord(icons, r, serial, ops).handled;
  });
  std::printf("bench_tray: Windows record, read and applied (50 icons): %8.3f us\n", windows);

  std::vector<uint8_t> wine(kWineNotifyHead + 32 + 1024, 0);
  auto put = [&](size_t at, uint32_t v) { std::memcpy(wine.data() + at, &v, 4); };
  put(0, 0x10000 + 49 * 4);
  put(4, 49);
  put(8, 0x7);
  put(944, 16);
  put(948, 16);
  put(952, 1);
  put(956, 32);
  const double wineBlock = MicrosPerRun(100000, [&](int) {
    WineNotifyBlock b;
    if (ParseWineNotifyBlock(kTrayModify, wine.data(), wine.size(), 0x10000 + 49 * 4, b)) {
      b.record.flags &= ~kTrayFlagIcon;  // the icon is made from the bits by the host
      handled += ApplyTrayRecord(icons, b.record, serial, ops).handled;
    }
  });
  std::printf("bench_tray: Wine's layout, read and applied (50 icons):  %8.3f us\n", wineBlock);

  // The snapshot: real icon handles, copied as the tray thread does.
  // A 16x16 icon as programs hand them in (made from bits, as Wine's layout
  // gives them).
  std::vector<uint8_t> maskBits(32, 0), colourBits(1024, 0x80);
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmMask = CreateBitmap(16, 16, 1, 1, maskBits.data());
  ii.hbmColor = CreateBitmap(16, 16, 1, 32, colourBits.data());
  HICON base = CreateIconIndirect(&ii);
  DeleteObject(ii.hbmMask);
  DeleteObject(ii.hbmColor);
  for (TrayIcon& t : icons) t.icon = CopyIcon(base);
  std::vector<HICON> copies(50);
  const double copyOnly = MicrosPerRun(20, [&](int) {
    for (HICON& h : copies) h = CopyIcon(base);
    for (HICON h : copies) DestroyIcon(h);
  });
  std::printf("bench_tray: CopyIcon + DestroyIcon of 50 icons:          %8.1f us\n", copyOnly);
  std::vector<TrayIcon> ui;
  const double snapshot = MicrosPerRun(200, [&](int) {
    std::vector<TrayIcon> copy;
    copy.reserve(icons.size());
    for (const TrayIcon& t : icons) {
      TrayIcon c;
      c.owner = t.owner;
      c.id = t.id;
      c.guid = t.guid;
      c.hasGuid = t.hasGuid;
      c.callbackMessage = t.callbackMessage;
      c.version = t.version;
      c.icon = t.icon ? CopyIcon(t.icon) : nullptr;
      c.tip = t.tip;
      c.hidden = t.hidden;
      c.serial = t.serial;
      copy.push_back(std::move(c));
    }
    TakeOverTrayIcons(copy, ui);
    for (TrayIcon& t : ui)
      if (t.icon) DestroyIcon(t.icon);
    ui = std::move(copy);
  });
  std::printf("bench_tray: snapshot of 50 icons, copied and taken over:  %8.1f us (%.2f us per icon)\n", snapshot,
              snapshot / 50);
  for (TrayIcon& t : ui)
    if (t.icon) DestroyIcon(t.icon);
  for (TrayIcon& t : icons)
    if (t.icon) DestroyIcon(t.icon);
  DestroyIcon(base);
  return handled ? 0 : 1;
}
