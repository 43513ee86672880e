// Cost of IconCache::Get, which every paint calls for every icon: a linear
// search over the entries. Reports microseconds per call for caches of 8 to
// 1024 entries (one entry per source, the loads already answered).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "desktop/icon_cache.h"

int main() {
  for (int n : {8, 64, 256, 1024}) {
    std::vector<IconRequest> requests;
    IconHooks h;
    h.now = [] { return 1.0; };
    h.graphicsReady = [] { return true; };
    h.generation = [] { return 1u; };
    h.makeBitmap = [](const IconResult&) { return static_cast<ID2D1Bitmap*>(nullptr); };
    h.markDirty = [] {};
    h.queue = [&](IconRequest r) { requests.push_back(std::move(r)); };
    IconStore store(h);
    std::vector<std::wstring> sources;
    for (int i = 0; i < n; ++i)
      sources.push_back(L"C:\\Program Files\\Contoso\\Application " + std::to_wstring(i) + L"\\app.exe");
    for (const auto& s : sources) store.Get(s, 48, nullptr, nullptr);
    for (const auto& r : requests) store.Deliver(r.id, nullptr, false);
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    const int calls = 200000;
    volatile size_t sink = 0;
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < calls; ++i)
      sink = sink + (store.Get(sources[(i * 7919) % n], 48, nullptr, nullptr) != nullptr);
    QueryPerformanceCounter(&t1);
    double us = (t1.QuadPart - t0.QuadPart) * 1e6 / f.QuadPart / calls;
    std::printf("icon cache get: %4d entries  %.3f us per call\n", n, us);
  }
  return 0;
}
