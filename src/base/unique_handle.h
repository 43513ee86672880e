// An owner for kernel handles (files, events, processes, threads, mutexes,
// mappings): closed exactly once, on every path out of a scope. COM pointers
// use Microsoft::WRL::ComPtr from <wrl/client.h>.
#pragma once
#include <windows.h>

#include <utility>

class UniqueHandle {
 public:
  UniqueHandle() = default;
  // Both null and INVALID_HANDLE_VALUE mean "no handle", so the result of
  // CreateFileW and of CreateEventW can be taken as they come.
  explicit UniqueHandle(HANDLE h) : h_(Usable(h) ? h : nullptr) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }

  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  // Gives the handle up without closing it.
  HANDLE release() { return std::exchange(h_, nullptr); }
  void reset(HANDLE h = nullptr) {
    HANDLE old = std::exchange(h_, Usable(h) ? h : nullptr);
    if (old && old != h_) CloseHandle(old);
  }
  // For functions that return a handle through a pointer: closes the one
  // held, then hands out the slot.
  HANDLE* put() {
    reset();
    return &h_;
  }

 private:
  static bool Usable(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }
  HANDLE h_ = nullptr;
};
