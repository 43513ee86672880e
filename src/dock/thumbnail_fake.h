// A thumbnail implementation for tests: records every call, keeps the live
// handles, answers a fixed source size and can refuse registrations.
#pragma once
#include <windows.h>
#include <dwmapi.h>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "dock/thumbnail.h"

class RecordingThumbnails : public ThumbnailApi {
 public:
  enum class Kind { Register, Query, Update, Unregister };
  struct Call {
    Kind kind;
    HWND destination = nullptr;
    HWND source = nullptr;
    HTHUMBNAIL thumb = nullptr;
    DWM_THUMBNAIL_PROPERTIES props{};
  };

  std::vector<Call> calls;
  // Live handles: thumbnail -> (destination, source).
  std::map<HTHUMBNAIL, std::pair<HWND, HWND>> live;
  // Refuses a registration when it returns true, answering `refusal`.
  std::function<bool(HWND destination, HWND source)> refuse;
  HRESULT refusal = E_NOTIMPL;
  SIZE sourceSize{800, 600};
  // Calls that named a handle which is not registered (a size query there
  // would end the process under Wine).
  int badCalls = 0;

  HRESULT Register(HWND destination, HWND source, HTHUMBNAIL* out) override {
    *out = nullptr;
    calls.push_back({Kind::Register, destination, source, nullptr, {}});
    if (refuse && refuse(destination, source)) return refusal;
    HTHUMBNAIL t = reinterpret_cast<HTHUMBNAIL>(next_++);
    live[t] = {destination, source};
    calls.back().thumb = t;
    *out = t;
    return S_OK;
  }
  HRESULT QuerySourceSize(HTHUMBNAIL thumb, SIZE* size) override {
    calls.push_back({Kind::Query, nullptr, nullptr, thumb, {}});
    if (!live.count(thumb)) {
      ++badCalls;
      return E_INVALIDARG;
    }
    *size = sourceSize;
    return S_OK;
  }
  HRESULT UpdateProperties(HTHUMBNAIL thumb, const DWM_THUMBNAIL_PROPERTIES& props) override {
    calls.push_back({Kind::Update, nullptr, nullptr, thumb, props});
    if (!live.count(thumb)) {
      ++badCalls;
      return E_INVALIDARG;
    }
    return S_OK;
  }
  HRESULT Unregister(HTHUMBNAIL thumb) override {
    calls.push_back({Kind::Unregister, nullptr, nullptr, thumb, {}});
    if (!live.erase(thumb)) {
      ++badCalls;
      return E_INVALIDARG;
    }
    return S_OK;
  }

  int Count(Kind k) const {
    int n = 0;
    for (const Call& c : calls) n += c.kind == k;
    return n;
  }
  int LiveFor(HWND source) const {
    int n = 0;
    for (const auto& [t, ds] : live) n += ds.second == source;
    return n;
  }
  std::vector<Call> UpdatesOf(HTHUMBNAIL thumb) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.kind == Kind::Update && c.thumb == thumb) out.push_back(c);
    return out;
  }
  void ClearCalls() { calls.clear(); }

 private:
  uintptr_t next_ = 0x100;
};

// Installs a fake for the scope of a test.
struct ScopedThumbnails {
  RecordingThumbnails fake;
  ScopedThumbnails() { SetThumbnailsForTest(&fake); }
  ~ScopedThumbnails() { SetThumbnailsForTest(nullptr); }
};
