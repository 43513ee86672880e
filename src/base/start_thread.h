// Detached worker threads started without letting a refused start end the
// process: std::thread throws std::system_error when the system has no
// thread or memory left, and an uncaught exception calls std::terminate.
#pragma once
#include <functional>

// Runs fn on a new detached thread. A start the system refuses is logged
// with what (the log line's prefix, e.g. L"notch: toast activator") and
// answers false; fn is then not run.
bool StartDetachedThread(const wchar_t* what, std::function<void()> fn);

// Tests: while set, every start is refused as the system refuses one.
void SetThreadStartsRefusedForTest(bool refused);
