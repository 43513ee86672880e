// Cost of one dock layout with full magnification for 8, 32, 128 and 1024
// items. The layout runs every frame while the pointer moves over the dock,
// so it must stay linear in the number of items.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "dock/dock_layout.h"

int main() {
  DockMetricsInput options;
  options.IconSize = 48;
  options.MagnifiedSize = 96;
  DockMetrics m = ComputeDockMetrics(options, 1);
  double perItem8 = 0;
  for (int n : {8, 32, 128, 1024}) {
    std::vector<DockItem> items(n);
    for (DockItem& it : items) it.opacity = it.targetOpacity = 1;
    DockLayoutInput in;
    in.m = m;
    in.W = static_cast<float>(n * 60 + 200);
    in.H = 158;
    in.amount = 1;
    const int rounds = 200000 / n + 50;
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
      in.pointerX = in.W * (r % 97) / 97.f;
      LayoutDockItems(in, items);
    }
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                rounds;
    double perItem = us / n;
    if (n == 8) perItem8 = perItem;
    std::printf("bench_dock_layout: %4d items: %8.2f us per layout, %.3f us per item (x%.1f of 8 items)\n", n,
                us, perItem, perItem8 > 0 ? perItem / perItem8 : 1.0);
  }
  return 0;
}
