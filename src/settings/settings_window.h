// The settings window: a sidebar of six pages and a scrolling list of rows
// that edit every option, for all displays or for one. One object lives in
// the shell for the whole run; its window exists only while it is open.
// UI thread only.
#pragma once
#include <windows.h>
#include <dwrite.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "desktop/appbar.h"
#include "gfx/surface.h"
#include "settings/settings_layout.h"

class SettingsWindow : public SurfaceWindow {
 public:
  SettingsWindow();
  ~SettingsWindow() override;

  void Paint(ID2D1DeviceContext* dc) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Host hooks: apply the global configuration everywhere, quit, restart.
  std::function<void()> onApplied;
  std::function<void()> onQuit;
  std::function<void()> onRestart;

  std::vector<OptionDesc> options;  // bound to the configuration being edited
  std::wstring screen;              // display whose own settings are edited; empty = all
  Config edited;                    // effective copy for screen in per-display mode
  std::vector<std::wstring> pages;
  int page = 0;
  int lastPage = -1;
  std::wstring lastScreen;
  std::wstring accountsState;
  uint64_t pollCount = 0;
  uint64_t pollUntil = 0;
  std::vector<SettingsRow> rows;
  std::vector<RectF> tabRects;
  float scroll = 0;
  float contentHeight = 0;
  int sliderRow = -1;
  bool scopeChosen = false;
  bool draggingScrollbar = false;
  float grabOffset = 0;
  bool perDisplay = false;  // per-display mode of the last BuildRows

  // Shows the window, creating it on first use; a non-empty display device
  // name edits that display on "Dock".
  void Open(const std::wstring& displayName);
  // Saves the configuration and destroys the window; the object stays.
  void Close();
  void BuildRows();
  float Layout();
  int RowAt(float x, float y) const;
  bool ScrollbarRects(RectF& track, RectF& thumb) const;
  void CloseGroup(size_t first);
  void ChooseScope();

  // Another part of the shell applied a change: rebuild from fresh values
  // (not for this window's own changes, nor during a slider drag).
  void OnConfigApplied();

  // Editing option rows.
  void ApplyChange();
  void FlipToggle(int row);
  void DragSlider(int row, float x);
  void ChooseRow(int row);
  void PickColour(int row);

  // Starts the update check on a worker thread (the updater comes later).
  static void CheckForUpdates(HWND owner);

  // The page currently shown.
  std::wstring PageName() const;
  // The option type of an index of options, -1 when out of range.
  int OptionType(int option) const;

 private:
  void SetScroll(float value);
  void BuildOptionPage();
  bool applying = false;  // inside this window's own onApplied call
  std::shared_ptr<char> alive_ = std::make_shared<char>('1');  // for posted closures
};

// The object without a window (page 0, no hooks).
std::unique_ptr<SettingsWindow> MakeSettingsWindow();

// One switch in r (pill and knob) with its caption 64 units left of it.
void DrawSettingsToggle(ID2D1DeviceContext* dc, const RectF& r, bool on,
                        const std::wstring& caption, const RectF& row, float s,
                        IDWriteTextFormat* format);

// Identification windows: each display's number and label on it for 2.8 s.
void IdentifyScreens(const std::vector<DisplayInfo>& displays);
// The window's outer size into window.ini (not when minimised or maximised).
void SaveSettingsWindowSize(HWND hwnd);
std::wstring WindowIniPath();
RECT PrimaryWorkArea();
// A summary of the connected online accounts; changes show as a rebuild.
std::wstring AccountsFingerprint();
