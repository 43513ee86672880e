// Cost of one menu bar layout with the real text measurer (it runs every
// second while the clock shows seconds) for 40 titles, 20 tray icons and 4
// plugin items, and of both screen samplers on a 3840-pixel bar. Each should
// stay well under a millisecond.
#include <windows.h>
#include <objbase.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "gfx/gfx.h"
#include "menubar/menubar.h"
#include "menubar/menubar_layout.h"

namespace {
template <typename F>
double MicrosPerRun(int rounds, F&& f) {
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) f(r);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / rounds;
}
}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (!Gfx::Get().Init()) {
    std::printf("bench_menubar: no graphics context\n");
    return 1;
  }
  {
    MenuBar bar;  // no window: the measurer only needs the text formats
    bar.config = g_config;
    std::vector<PluginItem> plugins(4);
    for (int i = 0; i < 4; ++i) {
      plugins[i].plugin = L"bench";
      plugins[i].id = L"item" + std::to_wstring(i);
      plugins[i].text = i % 2 ? L"" : L"CPU 12 %";
      plugins[i].icon = L"\u2605";
    }
    MenuBarLayoutInput in;
    in.s = 1;
    in.width = 3840;
    in.height = 24;
    in.controlCenter = in.search = in.temps = in.volume = in.network = in.battery = true;
    in.tempText = L"CPU 45\u00B0  GPU 51\u00B0";
    in.plugins = &plugins;
    in.tray = in.trayOverflow = true;
    for (int i = 0; i < 20; ++i) in.trayIcons.push_back({i, nullptr, static_cast<uint32_t>(i)});
    in.appName = L"Visual Studio Code";
    for (int i = 0; i < 40; ++i) in.win32Titles.push_back({L"Título " + std::to_wstring(i), nullptr, i});
    in.hasTarget = true;
    BarMeasureFn measure = [&bar](const std::wstring& text, BarFont font) { return bar.MeasureSlotText(text, font); };
    size_t slots = 0;
    in.clockText = L"mié 4 feb  09:05:00 PM";
    double cold = MicrosPerRun(1, [&](int) { slots = LayOutMenuBar(in, measure).size(); });
    std::printf("bench_menubar: first layout (every text measured): %8.1f us\n", cold);
    double layout = MicrosPerRun(300, [&](int r) {
      in.clockText = L"mié 4 feb  09:05:" + std::to_wstring(10 + r % 50) + L" PM";
      slots = LayOutMenuBar(in, measure).size();
    });
    std::printf("bench_menubar: layout with the real measurer, %zu slots, a new clock text each time: %8.1f us\n", slots, layout);
  }

  const int W = 3840, H = 24;
  std::vector<uint32_t> row(W), area(static_cast<size_t>(W) * H);
  for (int x = 0; x < W; ++x) row[x] = (x * 2654435761u) % 7 == 0 ? 0x101010u : 0xC82020u + (x % 3);
  for (size_t i = 0; i < area.size(); ++i) area[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFFu;
  uint32_t sink = 0;
  double dominant = MicrosPerRun(2000, [&](int) { sink += DominantRowColor(row.data(), W); });
  double median = MicrosPerRun(2000, [&](int) { sink += static_cast<uint32_t>(BackdropMedian(area.data(), W, H)); });
  std::printf("bench_menubar: maximized-window sampler, one %d-pixel row: %8.1f us\n", W, dominant);
  std::printf("bench_menubar: backdrop sampler, %dx%d: %8.1f us (%u)\n", W, H, median, sink & 1);
  Gfx::Get().ReleaseAll();
  CoUninitialize();
  return 0;
}
