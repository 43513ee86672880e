// A real dock following a real window tracker under Wine, shared by the dock
// suites that drive the dock's own window (its size and region, its clicks,
// its minimized items). Each suite keeps its own graphics and settings set-up
// and calls StartShell/StopShell around it.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "config/config.h"
#include "desktop/window_tracker.h"
#include "dock/dock.h"

namespace docktest {

class RealDockTest : public ::testing::Test {
 protected:
  // `mainClass` names the shell main window's class for this suite.
  explicit RealDockTest(const wchar_t* mainClass) : mainClass_(mainClass) {}

  // The shell main window and the tracker the dock follows; every change the
  // tracker sees rebuilds the dock made by MakeDock. Call with
  // ASSERT_NO_FATAL_FAILURE from SetUp.
  void StartShell();
  // Deletes the dock, stops the tracker and destroys the main window.
  void StopShell();

  void MakeDock();
  // Deletes the dock now, before a rebuild posted for it can run.
  void DropDock();
  // Frames until the fades, the slide and the magnification are done.
  void Settle(int frames = 40);

  HWND main_ = nullptr;
  WindowTracker tracker_;
  std::unique_ptr<Dock> dock_;

 private:
  const wchar_t* mainClass_;
};

// The settings the window and click suites start from: the defaults with
// Notepad as the only pin and no custom icons.
void ResetConfigWithNotepadPinned();

}  // namespace docktest
