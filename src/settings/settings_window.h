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
#include "update/update.h"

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
  // Host hooks of the notch process (the shell's launcher): the two
  // sign-ins, the demo card, removing an account.
  std::function<void()> requestGmailLogin;
  std::function<void()> requestGoogleLogin;
  std::function<void()> startNotchDemo;
  std::function<void(const std::wstring& email)> disconnectGoogleAccount;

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
  // atExit: the shell is quitting, and the window's presenter is left to the
  // process's end (SurfaceWindow::LeaveSurfaceToExit).
  void Close(bool atExit = false);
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

  // Starts the update check on a detached thread; its answer is shown in a
  // box owned by owner (none when null or no longer the settings window).
  static void CheckForUpdates(HWND owner);
  // The settings window's handle, null while it is closed.
  static HWND Current();

  // The account poll: watch the accounts for 180 s or until their number
  // differs from knownCount (-1: the number now).
  void StartAccountPoll(int64_t knownCount);
  // The sound popup of a row (category, [Sounds] key or empty, its sound) and
  // its choice.
  void ChooseSound(int cat, const std::wstring& key, const std::wstring& current);
  void SetRowSound(int cat, const std::wstring& key, const std::wstring& id);
  // The mail-opening popup of an account and its choices.
  void ChooseMailOpener(const std::wstring& email, const std::wstring& current);
  void SetRowMailOpener(const std::wstring& email, const std::wstring& choice);
  void PickMailApp(const std::wstring& email);
  // Asks, then moves the plugin's folder to the recycle bin; rebuilds.
  void RemovePlugin(const std::wstring& id, const std::wstring& name);
  // Rebuilds when this window still exists (for answers that come late).
  std::function<void()> RebuildIfOpen();

  // The page currently shown.
  std::wstring PageName() const;
  // The option type of an index of options, -1 when out of range.
  int OptionType(int option) const;

 private:
  void SetScroll(float value);
  void BuildOptionPage();
  void BuildAboutPage();
  void BuildPluginsPage();
  void AppendGeneralActions();
  void AppendSensorActions();
  void AppendNotchActions();
  void OnAccountTimer();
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

// The update check's three stages: the check on a worker thread, its answer
// on the UI thread, the installer on a worker thread.
void UpdateCheckThread(HWND owner);
void ShowUpdateResult(HWND owner, const UpdateInfo& info, bool ok, bool newer, const std::wstring& error);
void InstallUpdateThread(UpdateInfo info);
// Tests: the updater's two calls; empty functions restore the real ones.
struct UpdaterCalls {
  std::function<bool(UpdateInfo& info, bool& newer, std::wstring& error)> check;
  std::function<bool(const UpdateInfo& info, std::wstring& error)> install;
};
void SetUpdaterForTest(UpdaterCalls calls);

// Installs a plugin from a folder or a .zip the user picks, after asking;
// onDone runs afterwards whether it worked or not (not on cancel).
void PickAndInstallPlugin(HWND owner, bool fromArchive, std::function<void()> onDone);
// Picks a sound file, asks for its name and imports it; onAdded gets its id.
void AddSoundFlow(HWND owner, std::function<void(const std::wstring& id)> onAdded);

// Tests: the tick count of the account poll (empty: GetTickCount64).
void SetSettingsClockForTest(std::function<uint64_t()> tick);
uint64_t SettingsNow();
