/*
 * Connects a real tracker and dock through one main window: its procedure runs posted closures
 * first, then offers messages to the tracker, whose change callback rebuilds the current dock.
 * File-wide pointers link these callbacks to the running fixture, so one fixture can be active at
 * a time. StartShell comes before MakeDock, and StopShell undoes both.
 */
#include "dock_test_support.h"

#include "support/desktop_support.h"
#include "base/util.h"

namespace docktest {
namespace {

WindowTracker* g_tracker = nullptr;
Dock* g_rebuildTarget = nullptr;

LRESULT CALLBACK ShellMainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgRunClosure && RunPostedClosure(lParam)) return 0;
  if (g_tracker && g_tracker->HandleMessage(hwnd, msg, wParam, lParam)) return 0;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void RealDockTest::StartShell() {
  main_ = desk::MakeTestWindow(mainClass_, ShellMainProc);
  ASSERT_NE(main_, nullptr);
  SetShellMainWindow(main_);
  g_tracker = &tracker_;
  tracker_.onChanged = [] {
    if (g_rebuildTarget) g_rebuildTarget->Rebuild();
  };
  tracker_.Start(main_);
  Dock::SetTrackerForTest(&tracker_);
}

void RealDockTest::StopShell() {
  DropDock();
  desk::DrainPosted();  // what the dock posted finds it gone
  tracker_.Stop();
  Dock::SetTrackerForTest(nullptr);
  g_tracker = nullptr;
  SetShellMainWindow(nullptr);
  DestroyWindow(main_);
}

void RealDockTest::MakeDock() {
  dock_ = std::make_unique<Dock>();
  ASSERT_TRUE(dock_->Create(nullptr, L"\\\\.\\DISPLAY1"));
  g_rebuildTarget = dock_.get();
  Settle();
}

void RealDockTest::DropDock() {
  // Cleared before the dock is destroyed, since a tracker change would otherwise call Rebuild
  // through a dangling pointer.
  g_rebuildTarget = nullptr;
  dock_.reset();
}

void RealDockTest::Settle(int frames) {
  for (int i = 0; i < frames; ++i) {
    desk::PumpOnce();
    // The default 40 passes of 0.05 advance the animation by 2 seconds.
    dock_->Animate(NowSeconds(), 0.05f);
  }
  dock_->UpdateLayout();
}

void ResetConfigWithNotepadPinned() {
  g_config.ResetToDefaults();
  g_config.Pinned = {PinnedApp{L"C:\\windows\\notepad.exe", L"", L"c:\\windows\\notepad.exe", L"",
                               L"Bloc de notas"}};
  g_config.Icons.clear();
}

}  // namespace docktest
