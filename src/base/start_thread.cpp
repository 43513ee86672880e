/*
 * Starts a detached worker and turns a std::system_error from the thread's start into a log line
 * and false; the test flag throws the same type, so both refusals take one path.
 */
#include "base/start_thread.h"

#include <atomic>
#include <system_error>
#include <thread>

#include "base/log.h"

namespace {
std::atomic<bool> g_refuseForTest{false};
}  // namespace

bool StartDetachedThread(const wchar_t* what, std::function<void()> fn) {
  try {
    if (g_refuseForTest) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    // The catch below covers the start alone, not exceptions thrown later by fn on its own thread.
    std::thread(std::move(fn)).detach();
    return true;
  } catch (const std::system_error& e) {
    Log(L"%ls: the thread could not start (%hs)", what, e.what());
    return false;
  }
}

void SetThreadStartsRefusedForTest(bool refused) { g_refuseForTest = refused; }
