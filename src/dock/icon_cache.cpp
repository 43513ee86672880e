/*
 * Forwards the IconCache functions to one process-wide IconStore, built on first use. Its lookups
 * return null and its other operations do nothing, so callers must be able to draw without a
 * bitmap.
 */
#include "dock/icon_cache.h"

IconResult::~IconResult() {
  if (icon) DestroyIcon(icon);
}

IconStore::IconStore(IconHooks hooks) : hooks_(std::move(hooks)) {}
IconStore::~IconStore() { Shutdown(); }
IconStore& IconStore::Instance() {
  static IconStore store;
  return store;
}
ID2D1Bitmap* IconStore::Get(const std::wstring&, int, HWND, bool* loading) {
  // The out flag is optional; false beside the null result reports no load under way.
  if (loading) *loading = false;
  return nullptr;
}
ID2D1Bitmap* IconStore::BestLoaded(const std::wstring&) { return nullptr; }
void IconStore::Invalidate(const std::wstring&) {}
void IconStore::Trim(double) {}
void IconStore::Shutdown() {}
void IconStore::Deliver(uint64_t, const std::shared_ptr<IconResult>&, bool) {}
void IconStore::Request(Entry&, HWND) {}
void IconStore::Release(Entry&) {}

ID2D1Bitmap* IconCache::Get(const std::wstring& source, int size, HWND window, bool* loading) {
  return IconStore::Instance().Get(source, size, window, loading);
}
ID2D1Bitmap* IconCache::BestLoaded(const std::wstring& source) {
  return IconStore::Instance().BestLoaded(source);
}
void IconCache::Invalidate(const std::wstring& source) { IconStore::Instance().Invalidate(source); }
void IconCache::Trim(double maxIdleSeconds) { IconStore::Instance().Trim(maxIdleSeconds); }
void IconCache::Shutdown() { IconStore::Instance().Shutdown(); }
// Rounds up to the next bucket, capped at 256: 33 gives 64, 300 gives 256, zero gives 32.
int IconCache::Bucket(int size) {
  return size <= 32 ? 32 : size <= 64 ? 64 : size <= 128 ? 128 : 256;
}
