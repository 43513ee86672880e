// Owners for the handles that are not kernel handles (registry keys, hooks,
// service handles, find and change-notification handles, GDI objects, icons, device contexts, loaded
// libraries, global memory), and the one way a raw COM pointer is taken into
// a ComPtr. Each frees exactly once, on every path out of a scope. Kernel
// handles use UniqueHandle (unique_handle.h), which this header includes.
#pragma once
#include <windows.h>
#include <winsvc.h>
#include <wrl/client.h>

#include <type_traits>
#include <utility>

#include "base/unique_handle.h"

// One owner for a handle type T freed by Free; a null handle is "none".
// Find handles take INVALID_HANDLE_VALUE as "none" too.
template <class T, void (*Free)(T)>
class UniqueOwner {
 public:
  UniqueOwner() = default;
  explicit UniqueOwner(T h) : h_(Usable(h) ? h : T{}) {}
  ~UniqueOwner() { reset(); }
  UniqueOwner(const UniqueOwner&) = delete;
  UniqueOwner& operator=(const UniqueOwner&) = delete;
  UniqueOwner(UniqueOwner&& o) noexcept : h_(o.release()) {}
  UniqueOwner& operator=(UniqueOwner&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }

  T get() const { return h_; }
  explicit operator bool() const { return h_ != T{}; }
  // Gives the handle up without freeing it (e.g. a region SetWindowRgn took).
  T release() { return std::exchange(h_, T{}); }
  void reset(T h = T{}) {
    T old = std::exchange(h_, Usable(h) ? h : T{});
    if (old != T{} && old != h_) Free(old);
  }
  // For functions that return a handle through a pointer: frees the one held,
  // then hands out the slot.
  T* put() {
    reset();
    return &h_;
  }

 private:
  static bool Usable(T h) {
    if constexpr (std::is_same_v<T, HANDLE>) return h && h != INVALID_HANDLE_VALUE;
    return h != T{};
  }
  T h_ = T{};
};

namespace owners_detail {
inline void CloseKey(HKEY k) { RegCloseKey(k); }
inline void Unhook(HHOOK h) { UnhookWindowsHookEx(h); }
inline void UnhookEvent(HWINEVENTHOOK h) { UnhookWinEvent(h); }
inline void CloseService(SC_HANDLE h) { CloseServiceHandle(h); }
inline void CloseFind(HANDLE h) { FindClose(h); }
inline void CloseChangeNotification(HANDLE h) { FindCloseChangeNotification(h); }
template <class G>
inline void DeleteGdi(G g) { DeleteObject(g); }
inline void DeleteIcon(HICON h) { DestroyIcon(h); }
inline void DeleteMemoryDc(HDC dc) { DeleteDC(dc); }
inline void UnloadLibrary(HMODULE m) { FreeLibrary(m); }
inline void FreeGlobal(HGLOBAL g) { GlobalFree(g); }
}  // namespace owners_detail

using UniqueRegKey = UniqueOwner<HKEY, &owners_detail::CloseKey>;
using UniqueHook = UniqueOwner<HHOOK, &owners_detail::Unhook>;
using UniqueWinEventHook = UniqueOwner<HWINEVENTHOOK, &owners_detail::UnhookEvent>;
using UniqueServiceHandle = UniqueOwner<SC_HANDLE, &owners_detail::CloseService>;
// FindFirstFileW's handle, taken as it comes (INVALID_HANDLE_VALUE is "none").
using UniqueFindHandle = UniqueOwner<HANDLE, &owners_detail::CloseFind>;
// FindFirstChangeNotificationW's handle, taken as it comes likewise.
using UniqueChangeNotification = UniqueOwner<HANDLE, &owners_detail::CloseChangeNotification>;
using UniqueBitmap = UniqueOwner<HBITMAP, &owners_detail::DeleteGdi<HBITMAP>>;
using UniqueRegion = UniqueOwner<HRGN, &owners_detail::DeleteGdi<HRGN>>;
using UniqueFont = UniqueOwner<HFONT, &owners_detail::DeleteGdi<HFONT>>;
using UniqueBrush = UniqueOwner<HBRUSH, &owners_detail::DeleteGdi<HBRUSH>>;
using UniquePen = UniqueOwner<HPEN, &owners_detail::DeleteGdi<HPEN>>;
using UniqueIcon = UniqueOwner<HICON, &owners_detail::DeleteIcon>;
// A memory device context from CreateCompatibleDC.
using UniqueMemoryDc = UniqueOwner<HDC, &owners_detail::DeleteMemoryDc>;
using UniqueLibrary = UniqueOwner<HMODULE, &owners_detail::UnloadLibrary>;
using UniqueGlobal = UniqueOwner<HGLOBAL, &owners_detail::FreeGlobal>;

// A window's device context from GetDC, given back to that window.
class WindowDc {
 public:
  explicit WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  // The whole window's context, frame included (GetWindowDC).
  struct WholeWindow {};
  WindowDc(HWND hwnd, WholeWindow) : hwnd_(hwnd), dc_(GetWindowDC(hwnd)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(hwnd_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// Takes a COM pointer that already carries its own reference (a creation
// function's result) into a ComPtr without adding one. MinGW's ComPtr::Attach
// adds a reference, unlike Microsoft's, so Attach would leak the object.
template <class T>
Microsoft::WRL::ComPtr<T> AdoptCom(T* raw) {
  Microsoft::WRL::ComPtr<T> p;
  *p.ReleaseAndGetAddressOf() = raw;
  return p;
}
template <class T>
void AdoptCom(Microsoft::WRL::ComPtr<T>& p, T* raw) {
  *p.ReleaseAndGetAddressOf() = raw;
}
